// SPDX-License-Identifier: GPL-3.0-or-later
#include "Startup.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QScreen>
#include <QString>
#include <QTimer>
#include <QWindow>
#include <fstream>
#include <functional>
#include <utility>

#include "ArrayCatalog.h"
#include "FramePlacement.h"
#include "PictureSniffer.h"
#include "QuorvelResources.h"
#include "TApplication.h"
#include "TWorkspace.h"
#include "Unit1.h"
#include "Unit2.h"
#include "Utf8SourceReader.h"
#include "ValueStore.h"

namespace quorvel {

namespace {

/// Runs an action once, when a window is first exposed, and then removes itself.
class FirstExposure : public QObject {
 public:
  FirstExposure(QWindow* window, std::function<void()> action) : QObject(window), action_(std::move(action)) {
    if (window->isExposed())
      Fire();
    else
      window->installEventFilter(this);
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

/// Collects a source's editor text, to read it before any window has it.
class StringTextSink : public Utf8TextSink {
 public:
  std::string Text;
  void Expect(std::size_t bytes) override { Text.reserve(bytes); }
  void Append(std::string_view utf8) override { Text.append(utf8); }
  void Truncate(std::size_t size) override { Text.resize(size); }
};

}  // namespace

bool OpensInWorkspace(const QString& fileName) {
  if (!QFileInfo(fileName).isFile()) return false;
  const std::string name = QFile::encodeName(fileName).toStdString();
  std::vector<std::uint8_t> head(csource::PictureSniffBytes);
  {
    std::ifstream file(name, std::ios::binary);
    file.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<std::size_t>(std::max<std::streamsize>(file.gcount(), 0)));
  }
  if (!csource::SniffPictureFile(head, name).empty()) return true;
  StringTextSink sink;
  try {
    LoadSourceFileUtf8(name, sink);
  } catch (const std::exception&) {
    return false;  // the main window reports it, as it always has
  }
  return ArrayCatalog(std::move(sink.Text)).StatesOtherThanRgbBytes();
}

void ShowWorkspaceOn(const QString& fileName) {
  TWorkspace* workspace = ShowWorkspace();
  if (fileName.isEmpty()) return;
  QTimer::singleShot(0, workspace, [workspace, fileName] {
    bool opened = true;
    Application->Run([&] {
      if (!QFileInfo(fileName).isFile())
        opened = false;
      else
        workspace->OpenFile(fileName);
    });
    if (!opened)
      std::fprintf(stderr, "quorvel: %s: no such file; starting without it\n", QFile::encodeName(fileName).constData());
  });
}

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
  delete Workspace;
  Workspace = nullptr;
  delete ImageForm;
  ImageForm = nullptr;
  delete MForm;
  MForm = nullptr;
  Store().SourceText = std::u16string();
}

}  // namespace quorvel
