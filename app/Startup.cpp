#include "Startup.h"

#include <QApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QScreen>
#include <QTimer>

#include "QuorvelResources.h"
#include "TApplication.h"
#include "Unit1.h"
#include "Unit2.h"
#include "ValueStore.h"

namespace quorvel {

void InitializeApplication() {
  InitQuorvelResources();
  RegisterFontSubstitutes();
  static TApplication application;
  Application = &application;
  QGuiApplication::setApplicationName(QStringLiteral("Quorvel"));
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/quorvel.png")));
}

void CreateForms() {
  new TMForm;
  new TImageForm;
}

void ShowMainForm() {
  const auto centre = [] {
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
      const QRect area = screen->geometry();
      const QSize outer = MForm->frameGeometry().size();
      MForm->move(area.x() + (area.width() - outer.width()) / 2, area.y() + (area.height() - outer.height()) / 2);
    }
  };
  centre();
  MForm->show();
  centre();  // again, now that the frame is known
  MForm->activateWindow();
  // Without a window manager nothing may hand the new window the focus; showing it counts
  // as its activation all the same.
  QTimer::singleShot(0, MForm, [] {
    if (MForm->FirstActivationPending()) Application->Run([] { MForm->FormActivate(MForm); });
  });
}

void DestroyForms() {
  delete ImageForm;
  ImageForm = nullptr;
  delete MForm;
  MForm = nullptr;
  Store().SourceText = std::u16string();
}

}  // namespace quorvel
