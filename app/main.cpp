#include <QApplication>

#include "Startup.h"

int main(int argc, char** argv) {
  // Window sizes are pixels at any display density.
  if (!qEnvironmentVariableIsSet("QT_ENABLE_HIGHDPI_SCALING")) qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
  QApplication app(argc, argv);
  quorvel::InitializeApplication();
  quorvel::CreateForms();
  quorvel::ShowMainForm();
  app.exec();
  quorvel::DestroyForms();
  return 0;
}
