// SPDX-License-Identifier: GPL-3.0-or-later
#include "TPixelView.h"

#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace quorvel {

namespace {

constexpr int CheckerSquare = 8;

QPixmap CheckerTile(const QColor& light, const QColor& dark) {
  QPixmap tile(2 * CheckerSquare, 2 * CheckerSquare);
  tile.fill(light);
  QPainter p(&tile);
  p.fillRect(0, 0, CheckerSquare, CheckerSquare, dark);
  p.fillRect(CheckerSquare, CheckerSquare, CheckerSquare, CheckerSquare, dark);
  return tile;
}

/// For timing what a user waits for: with QUORVEL_FIRST_PICTURE_LOG set, the wall clock (ns
/// since the epoch) of the program's first paint of a picture is written to that file.
void NoteFirstPicture() {
  static bool noted = false;
  if (noted) return;
  noted = true;
  const QByteArray path = qgetenv("QUORVEL_FIRST_PICTURE_LOG");
  if (path.isEmpty()) return;
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  if (std::FILE* file = std::fopen(path.constData(), "w")) {
    std::fprintf(file, "%lld\n", static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
    std::fclose(file);
  }
}

}  // namespace

TPixelView::TPixelView(QWidget* parent) : QWidget(parent) {
  setMouseTracking(true);
  setAttribute(Qt::WA_OpaquePaintEvent);
  ApplyPalette();
  ApplySize();
}

void TPixelView::ApplyPalette() {
  // The checkerboard in the desktop's lightness: a white one glares in a dark window, and
  // transparent pixels then read as the picture's own white.
  if (palette().color(QPalette::Base).lightness() >= 128)
    checkerColours_ = {QColor(255, 255, 255), QColor(204, 204, 204)};
  else
    checkerColours_ = {QColor(0x5a, 0x5a, 0x5a), QColor(0x3c, 0x3c, 0x3c)};
  checker_ = CheckerTile(checkerColours_.first, checkerColours_.second);
  update();
}

void TPixelView::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::PaletteChange) ApplyPalette();
}

void TPixelView::SetPicture(const pixels::PixelImage* image) {
  if (image == nullptr || image->Width <= 0 || image->Height <= 0 ||
      image->Pixels.size() < static_cast<std::size_t>(image->Width) * static_cast<std::size_t>(image->Height)) {
    image_ = QImage();
  } else {
    // Rgba packs R, G, B, A into bytes in that order on a little-endian machine, which is the
    // toolkit's RGBA8888. An opaque picture is painted from its own pixels, without a copy
    // (straight and premultiplied alpha are the same at 255); one with alpha is premultiplied
    // once here rather than at every paint.
    const auto* bits = reinterpret_cast<const uchar*>(image->Pixels.data());
    const qsizetype stride = static_cast<qsizetype>(image->Width) * 4;
    bool opaque = true;
    for (pixels::Rgba c : image->Pixels) opaque &= (c >> 24) == 0xFF;
    if (opaque) {
      image_ = QImage(bits, image->Width, image->Height, stride, QImage::Format_RGBX8888);
    } else {
      image_ = QImage(bits, image->Width, image->Height, stride, QImage::Format_RGBA8888)
                   .convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    }
  }
  shrunk_ = QImage();
  if (marked_ && !QRect(QPoint(0, 0), image_.size()).contains(*marked_)) marked_.reset();
  ApplySize();
  update();
}

void TPixelView::SetZoom(int zoom) {
  if (zoom != Fit && std::find(std::begin(Zooms), std::end(Zooms), zoom) == std::end(Zooms)) return;
  zoom_ = zoom;
  ApplySize();
  update();
}

void TPixelView::SetFitArea(const QSize& area) {
  fitArea_ = area;
  if (zoom_ == Fit) {
    ApplySize();
    update();
  }
}

double TPixelView::Scale() const {
  if (zoom_ != Fit) return zoom_;
  if (image_.isNull()) return 1;
  const double sx = static_cast<double>(std::max(1, fitArea_.width())) / image_.width();
  const double sy = static_cast<double>(std::max(1, fitArea_.height())) / image_.height();
  const double s = std::min(sx, sy);
  if (s < 1) return s;
  // Within the zoom steps, so that every pixel stays a square of the same size.
  int best = 1;
  for (int z : Zooms)
    if (z <= s) best = z;
  return best;
}

int TPixelView::NextZoom(bool up) const {
  const double scale = Scale();
  if (up) {
    for (int z : Zooms)
      if (z > scale + 1e-9) return z;
    return Zooms[std::size(Zooms) - 1];
  }
  for (auto it = std::rbegin(Zooms); it != std::rend(Zooms); ++it)
    if (*it < scale - 1e-9) return *it;
  // Below 1x only Fit shrinks, and only a picture larger than its area.
  return Fit;
}

void TPixelView::ApplySize() {
  if (image_.isNull()) {
    resize(1, 1);
    return;
  }
  const double s = Scale();
  resize(std::max(1, static_cast<int>(std::ceil(image_.width() * s))),
         std::max(1, static_cast<int>(std::ceil(image_.height() * s))));
}

std::optional<QPoint> TPixelView::PixelAt(const QPoint& position) const {
  if (image_.isNull() || position.x() < 0 || position.y() < 0) return std::nullopt;
  const double s = Scale();
  const QPoint pixel(static_cast<int>(position.x() / s), static_cast<int>(position.y() / s));
  if (pixel.x() >= image_.width() || pixel.y() >= image_.height()) return std::nullopt;
  return pixel;
}

QRect TPixelView::PixelRect(const QPoint& pixel) const {
  const double s = Scale();
  const int left = static_cast<int>(std::floor(pixel.x() * s));
  const int top = static_cast<int>(std::floor(pixel.y() * s));
  const int right = static_cast<int>(std::floor((pixel.x() + 1) * s));
  const int bottom = static_cast<int>(std::floor((pixel.y() + 1) * s));
  return QRect(left, top, std::max(1, right - left), std::max(1, bottom - top));
}

void TPixelView::SetMarkedPixel(std::optional<QPoint> pixel) {
  if (pixel && !QRect(QPoint(0, 0), image_.size()).contains(*pixel)) pixel.reset();
  if (marked_ == pixel) return;
  if (marked_) update(PixelRect(*marked_).adjusted(-3, -3, 3, 3));
  marked_ = pixel;
  if (marked_) update(PixelRect(*marked_).adjusted(-3, -3, 3, 3));
}

void TPixelView::SetHoverPixel(std::optional<QPoint> pixel) {
  if (pixel && !QRect(QPoint(0, 0), image_.size()).contains(*pixel)) pixel.reset();
  if (hover_ == pixel) return;
  if (hover_) update(PixelRect(*hover_).adjusted(-3, -3, 3, 3));
  hover_ = pixel;
  if (hover_) update(PixelRect(*hover_).adjusted(-3, -3, 3, 3));
}

void TPixelView::SetGridShown(bool shown) {
  grid_ = shown;
  update();
}

void TPixelView::SetCheckerShown(bool shown) {
  checkerShown_ = shown;
  update();
}

void TPixelView::paintEvent(QPaintEvent* event) {
  QPainter p(this);
  const QRect exposed = event->rect();
  p.fillRect(exposed, palette().color(QPalette::Window));
  if (image_.isNull()) return;
  const QRect shown = rect() & exposed;
  if (checkerShown_)
    p.fillRect(shown, QBrush(checker_));
  else
    p.fillRect(shown, palette().color(QPalette::Base));
  const double s = Scale();
  if (s < 1) {
    // Shrunk: nearest neighbour as well, the whole picture into the widget. Shrunk once per
    // size: drawn scaled, a large picture would be converted whole at every paint.
    if (shrunk_.size() != size()) shrunk_ = image_.scaled(size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
    p.drawImage(QPoint(0, 0), shrunk_);
  } else {
    const int z = static_cast<int>(s);
    const int x0 = shown.left() / z, y0 = shown.top() / z;
    const int x1 = std::min(image_.width(), shown.right() / z + 1);
    const int y1 = std::min(image_.height(), shown.bottom() / z + 1);
    if (x1 > x0 && y1 > y0) {
      p.drawImage(QRect(x0 * z, y0 * z, (x1 - x0) * z, (y1 - y0) * z), image_, QRect(x0, y0, x1 - x0, y1 - y0));
      if (grid_ && z >= GridFromZoom) {
        p.setPen(QPen(QColor(128, 128, 128, 160), 0));
        for (int x = x0; x <= x1; ++x) p.drawLine(x * z, y0 * z, x * z, y1 * z);
        for (int y = y0; y <= y1; ++y) p.drawLine(x0 * z, y * z, x1 * z, y * z);
      }
    }
  }
  if (hover_ && hover_ != marked_) {
    const QRect r = PixelRect(*hover_);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(255, 255, 255, 200), 1, Qt::DotLine));
    p.drawRect(r.adjusted(-1, -1, 0, 0));
  }
  if (marked_) {
    // Black outside, white inside: visible on any colour.
    const QRect r = PixelRect(*marked_);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Qt::black, 1));
    p.drawRect(r.adjusted(-2, -2, 1, 1));
    p.setPen(QPen(Qt::white, 1));
    p.drawRect(r.adjusted(-1, -1, 0, 0));
  }
  NoteFirstPicture();
}

void TPixelView::mouseMoveEvent(QMouseEvent* event) {
  if (const auto pixel = PixelAt(event->position().toPoint()))
    emit PixelHovered(*pixel);
  else
    emit HoverLeft();
}

void TPixelView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  if (const auto pixel = PixelAt(event->position().toPoint())) emit PixelClicked(*pixel);
}

void TPixelView::leaveEvent(QEvent*) { emit HoverLeft(); }

bool TPixelView::event(QEvent* event) {
  if (event->type() != QEvent::NativeGesture) return QWidget::event(event);
  const auto* gesture = static_cast<QNativeGestureEvent*>(event);
  if (gesture->gestureType() == Qt::BeginNativeGesture) pinch_ = 0;
  if (gesture->gestureType() != Qt::ZoomNativeGesture) return QWidget::event(event);
  wheelPosition_ = gesture->position().toPoint();
  pinch_ += gesture->value();
  const int steps = static_cast<int>(pinch_ / 0.25);
  if (steps != 0) {
    pinch_ -= steps * 0.25;
    emit ZoomStepped(steps);
  }
  return true;
}

void TPixelView::wheelEvent(QWheelEvent* event) {
  if (!(event->modifiers() & Qt::ControlModifier)) return event->ignore();  // the scroll area scrolls
  event->accept();
  wheelPosition_ = event->position().toPoint();
  wheelAngle_ += event->angleDelta().y();
  const int steps = wheelAngle_ / 120;
  if (steps == 0) return;
  wheelAngle_ -= steps * 120;
  emit ZoomStepped(steps);
}

}  // namespace quorvel
