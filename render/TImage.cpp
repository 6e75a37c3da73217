// SPDX-License-Identifier: GPL-3.0-or-later
#include "TImage.h"

#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>

namespace quorvel {

namespace {

// Wraps the surface's words without copying: SurfaceSize * 4 bytes a line, and Format_RGBX8888
// reads the bytes R, G, B, X in memory order as Surface stores them. The image does not own the
// bits, so the surface must exist and outlive it.
QImage WrapSurface(Surface& surface) {
  return QImage(reinterpret_cast<uchar*>(surface.Bits()), SurfaceSize, SurfaceSize, SurfaceSize * 4,
                QImage::Format_RGBX8888);
}

// Splits r + 256 g + 65536 b into its bytes; e.g. 0x0000FF gives red 255, green 0, blue 0.
QColor ToQColor(std::uint32_t color) { return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF); }

}  // namespace

TImage::TImage(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent, false);
  width_ = QWidget::width();
  height_ = QWidget::height();
}

void TImage::SetWidth(std::int32_t width) {
  width_ = width;
  ApplySize();
}

void TImage::SetHeight(std::int32_t height) {
  height_ = height;
  ApplySize();
}

void TImage::ApplySize() {
  // The stored width and height stay as set; only the widget's size is clamped, so a width of -5
  // gives a widget 0 wide while Width() still returns -5.
  resize(std::clamp<std::int32_t>(width_, 0, QWIDGETSIZE_MAX), std::clamp<std::int32_t>(height_, 0, QWIDGETSIZE_MAX));
}

void TImage::TextOut(int x, int y, const QString& text) {
  surface_.EnsureCreated();
  QImage image = WrapSurface(surface_);
  QPainter painter(&image);
  QFont font(QStringLiteral("MS Sans Serif"));
  font.setPointSize(8);
  font.setStyleStrategy(QFont::NoAntialias);
  painter.setFont(font);
  painter.setPen(ToQColor(surface_.TextColor));
  painter.setBackgroundMode(Qt::OpaqueMode);
  painter.setBackground(ToQColor(surface_.BrushColor));
  const QFontMetrics metrics(font);
  // The cells span the text's advance by the font's line height; filling them with the brush
  // colour first makes the background behind the glyphs that colour.
  const QRect cells(x, y, metrics.horizontalAdvance(text), metrics.height());
  painter.fillRect(cells, ToQColor(surface_.BrushColor));
  painter.drawText(cells, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
}

void TImage::paintEvent(QPaintEvent* event) {
  // Before the first drawing nothing is painted and the window background shows.
  if (!surface_.Exists()) return;
  // Parts of the widget beyond the 2048 x 2048 surface are left unpainted.
  const QRect visible = event->rect() & QRect(0, 0, SurfaceSize, SurfaceSize);
  if (visible.isEmpty()) return;
  QPainter painter(this);
  painter.drawImage(visible.topLeft(), WrapSurface(surface_), visible);
}

}  // namespace quorvel
