// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>
#include <cstdint>

#include "Surface.h"

namespace quorvel {

/// The image control that shows the drawing surface at 1:1 from its top-left corner. Its
/// width and height are kept as set, zero and negative values included; the widget itself
/// takes the nearest size the toolkit allows. Where it reaches beyond the surface, nothing is
/// painted, so the window background shows.
class TImage : public QWidget {
  Q_OBJECT
public:
  explicit TImage(QWidget* parent = nullptr);

  std::int32_t Width() const { return width_; }
  std::int32_t Height() const { return height_; }
  void SetWidth(std::int32_t width);
  void SetHeight(std::int32_t height);

  /// The drawing surface. Drawing through it marks nothing: call update() or repaint().
  Surface& Canvas() { return surface_; }
  const Surface& Canvas() const { return surface_; }

  /// Writes text with its top-left corner at (x, y) in the surface's text colour on cells
  /// filled with its brush colour, in the surface's 8-point default font.
  void TextOut(int x, int y, const QString& text);

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  void ApplySize();

  std::int32_t width_ = 0;
  std::int32_t height_ = 0;
  Surface surface_;
};

}  // namespace quorvel
