// SPDX-License-Identifier: GPL-3.0-or-later
#include "Startup.h"

#include <QApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QScreen>
#include <QString>
#include <QTimer>
#include <QWindow>
#include <functional>
#include <utility>

#include "FramePlacement.h"
#include "QuorvelResources.h"
#include "TApplication.h"
#include "Unit1.h"
#include "Unit2.h"
#include "ValueStore.h"

namespace quorvel {

namespace {

/// Runs an action once, when a window is first exposed, and then removes itself.
class FirstExposure : public QObject {
public:
  FirstExposure(QWindow* window, std::function<void()> action) : QObject(window), action_(std::move(action)) {
    if (window->isExposed()) Fire();
    else window->installEventFilter(this);
  }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed()) Fire();
    return QObject::eventFilter(watched, event);
  }

private:
  void Fire() {
    if (action_) std::exchange(action_, nullptr)();
    deleteLater();
  }

  std::function<void()> action_;
};

}  // namespace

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
  // Centred by the outer frame, which a window manager adds only once the window is shown.
  const auto centre = [](QSize outer) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return MForm->frameGeometry().topLeft();
    const QRect area = screen->geometry();
    return QPoint(area.x() + (area.width() - outer.width()) / 2, area.y() + (area.height() - outer.height()) / 2);
  };
  auto* placement = new FramePlacement(MForm);
  placement->Place(centre);
  MForm->show();
  placement->Place(centre);  // again: where the platform frames the window at once, it is exact now
  MForm->activateWindow();
  // Without a window manager nothing may hand the new window the focus; being on screen counts
  // as its activation all the same. Waiting for the exposure rather than for the show keeps the
  // first activation after a window manager's framing, so the render window is placed by the
  // main window's final frame.
  new FirstExposure(MForm->windowHandle(), [] {
    QTimer::singleShot(0, MForm, [] {
      if (MForm->FirstActivationPending()) Application->Run([] { MForm->FormActivate(MForm); });
    });
  });
}

bool LoadStartupFile(const QString& fileName) {
  bool exists = true;  // a file that exists but fails to load is reported by the error box
  Application->Run([&] {
    MForm->OpenDialog.FileName = fileName;
    MForm->PageControl->setCurrentIndex(1);
    exists = MForm->LoadFromFile(fileName);
  });
  return exists;
}

void DestroyForms() {
  delete ImageForm;
  ImageForm = nullptr;
  delete MForm;
  MForm = nullptr;
  Store().SourceText = std::u16string();
}

}  // namespace quorvel
