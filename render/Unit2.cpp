// SPDX-License-Identifier: GPL-3.0-or-later
#include "Unit2.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>

namespace quorvel {

TImageForm* ImageForm = nullptr;

TImageForm::TImageForm(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  ImageForm = this;
  setObjectName(QStringLiteral("ImageForm"));
  setWindowTitle(QStringLiteral("Rendered"));
  setBackgroundRole(QPalette::Button);
  setAutoFillBackground(true);
  // Design bounds of the outer frame; they hold only while the window is hidden.
  setGeometry(745, 105, 161, 105);

  SCREEN = new TImage(this);
  SCREEN->setObjectName(QStringLiteral("SCREEN"));
  SCREEN->move(0, 0);
  SCREEN->SetWidth(161);
  SCREEN->SetHeight(105);
  Placement = new FramePlacement(this);

  FormCreate();
}

void TImageForm::FormCreate() {
  SCREEN->SetWidth(SurfaceSize);
  SCREEN->SetHeight(SurfaceSize);
}

void TImageForm::PlaceAt(std::int32_t x, std::int32_t y) {
  Placement->Place([x, y](QSize) { return QPoint(x, y); },
                   [this] { return BoundedClientSize(SCREEN->Width(), SCREEN->Height()); });
}

void TImageForm::ShowInFront() {
  // A window manager may offer to close or minimise it all the same; it comes back here.
  if (windowState() & Qt::WindowMinimized) setWindowState(windowState() & ~Qt::WindowMinimized);
  show();
  raise();
}

QSize TImageForm::BoundedClientSize(std::int32_t width, std::int32_t height) {
  // The windowing system keeps a window at least 1 x 1 and, like desktop window managers do, no
  // larger than the desktop. Qt's own limit is far beyond that: typed sizes of 2147483647 would
  // give the window a backing store of petabytes, which no allocation survives.
  const QScreen* screen = QGuiApplication::primaryScreen();
  const QSize desktop = screen ? screen->virtualSize() : QSize(SurfaceSize, SurfaceSize);
  const int maxWidth = std::clamp(desktop.width(), 1, QWIDGETSIZE_MAX);
  const int maxHeight = std::clamp(desktop.height(), 1, QWIDGETSIZE_MAX);
  return QSize(std::clamp<std::int32_t>(width, 1, maxWidth), std::clamp<std::int32_t>(height, 1, maxHeight));
}

void TImageForm::FitToImage() {
  SCREEN->repaint();
  const QSize client = BoundedClientSize(SCREEN->Width(), SCREEN->Height());
  resize(client.width(), height());
  resize(width(), client.height());
  repaint();
}

}  // namespace quorvel
