// SPDX-License-Identifier: GPL-3.0-or-later
#include <unistd.h>
#include <QApplication>
#include <QFile>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ProgramArguments.h"
#include "Startup.h"
#include "Unit1.h"

namespace {

/// Qt's messages while it connects to the display: held back, since a failure there ends in an
/// abort after several lines that tell a user little. Replayed when the connection succeeds.
std::vector<std::pair<QtMsgType, std::string>> heldMessages;
QtMessageHandler qtHandler = nullptr;
bool argumentNamesPlatform = false;

/// One line on what is missing and how to get it, then status 1 (no abort, no core dump).
[[noreturn]] void NoDisplay() {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  const char* display = std::getenv("DISPLAY");
  std::string what;
  if (argumentNamesPlatform || (platform && *platform))
    what =
        "the Qt platform " + std::string(platform && *platform ? platform : "named by -platform") + " could not start";
  else if (display && *display)
    what = "the X display " + std::string(display) + " cannot be reached";
  else
    what = "there is no display (DISPLAY is not set)";
  std::fprintf(stderr, "quorvel: %s; run it in a desktop session, or in a virtual display: xvfb-run -a quorvel\n",
               what.c_str());
  std::fflush(stderr);
  _exit(1);
}

void HoldMessage(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type == QtFatalMsg) NoDisplay();
  heldMessages.emplace_back(type, message.toStdString());
}

}  // namespace

int main(int argc, char** argv) {
  // --help and --version answer without a display.
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--") break;
    if (arg == "-h" || arg == "--help" || arg == "--version") {
      std::fputs((arg == "--version" ? quorvel::ProgramVersion() : quorvel::ProgramUsage()).c_str(), stdout);
      return 0;
    }
    if (arg == "-platform") argumentNamesPlatform = true;
  }
  // Window sizes are pixels at any display density.
  if (!qEnvironmentVariableIsSet("QT_ENABLE_HIGHDPI_SCALING")) qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
  qtHandler = qInstallMessageHandler(HoldMessage);
  QApplication app(argc, argv);
  qInstallMessageHandler(qtHandler);
  for (const auto& [type, text] : heldMessages) qtHandler(type, QMessageLogContext(), QString::fromStdString(text));
  heldMessages.clear();

  const quorvel::ProgramArguments args =
      quorvel::ProgramArguments::Parse(std::vector<std::string>(argv + 1, argv + argc));  // Qt's options are gone
  if (!args.Error.empty()) {
    std::fprintf(stderr, "quorvel: %s\nTry 'quorvel --help'.\n", args.Error.c_str());
    return 2;
  }
  quorvel::InitializeApplication();
  quorvel::CreateForms();
  const QString startFile = QFile::decodeName(args.File.c_str());
  const bool toWorkspace = args.Arrays || (!args.File.empty() && quorvel::OpensInWorkspace(startFile));
  if (toWorkspace) {
    // A C image the Compile path would not draw, or asked for: the workspace alone.
    quorvel::ShowWorkspaceOn(startFile);
  } else {
    quorvel::ShowMainForm();
  }
  if (!args.File.empty() && !toWorkspace) {
    // Loaded once the event loop runs, so that an error box has the main window to stand on.
    const QString file = QFile::decodeName(args.File.c_str());
    QTimer::singleShot(0, quorvel::MForm, [file] {
      if (!quorvel::LoadStartupFile(file))
        std::fprintf(stderr, "quorvel: %s: no such file; starting without it\n", QFile::encodeName(file).constData());
    });
  }
  app.exec();
  quorvel::DestroyForms();
  return 0;
}
