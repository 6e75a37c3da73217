// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QWidget>
#include <optional>
#include <utility>

#include "PixelImage.h"

namespace quorvel {

/// A picture at a whole-number zoom, pixels as sharp squares (nearest neighbour), a
/// checkerboard under transparent pixels, the pixel grid from 8x on and one marked pixel.
/// "Fit" takes the largest zoom at which the whole picture fits the area it is given, and
/// shrinks the picture where even 1x does not fit.
class TPixelView : public QWidget {
  Q_OBJECT
 public:
  /// The zoom steps: 1x to 32x.
  static constexpr int Zooms[] = {1, 2, 3, 4, 6, 8, 12, 16, 24, 32};
  static constexpr int Fit = 0;
  static constexpr int GridFromZoom = 8;

  explicit TPixelView(QWidget* parent = nullptr);

  /// Shows image (none: an empty view). An opaque image is painted from its own pixels, so it
  /// must stay alive and unchanged until the next SetPicture.
  void SetPicture(const pixels::PixelImage* image);
  bool HasPicture() const { return !image_.isNull(); }
  QSize PictureSize() const { return image_.size(); }

  /// Fit or one of Zooms.
  void SetZoom(int zoom);
  int Zoom() const { return zoom_; }
  /// Screen pixels per picture pixel as shown: the zoom, or what Fit chose.
  double Scale() const;
  /// The area Fit fills (the scroll area's viewport).
  void SetFitArea(const QSize& area);
  /// The zoom step after (up) or before the scale shown; Fit when going below what fits.
  int NextZoom(bool up) const;

  /// The picture pixel under a point of this widget, if any.
  std::optional<QPoint> PixelAt(const QPoint& position) const;
  /// Where a picture pixel is drawn, in this widget's coordinates.
  QRect PixelRect(const QPoint& pixel) const;

  void SetMarkedPixel(std::optional<QPoint> pixel);
  std::optional<QPoint> MarkedPixel() const { return marked_; }
  /// The pixel under the mouse, outlined more lightly than the marked one.
  void SetHoverPixel(std::optional<QPoint> pixel);
  std::optional<QPoint> HoverPixel() const { return hover_; }

  /// The pixel grid (from GridFromZoom on) and the checkerboard under transparent pixels.
  void SetGridShown(bool shown);
  void SetCheckerShown(bool shown);
  /// The checkerboard's two colours (lighter first), chosen for the palette's lightness.
  std::pair<QColor, QColor> CheckerColours() const { return checkerColours_; }
  /// Where the last Ctrl + wheel turn happened, in this widget's coordinates.
  QPoint WheelPosition() const { return wheelPosition_; }

 signals:
  void PixelHovered(QPoint pixel);
  void HoverLeft();
  void PixelClicked(QPoint pixel);
  /// Ctrl + wheel: +1 per notch towards the user's "zoom in", -1 away; a touchpad's pinch
  /// likewise, a step per quarter of the size it asks for.
  void ZoomStepped(int steps);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  bool event(QEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void ApplySize();
  void ApplyPalette();

  QImage image_;   // the picture's own pixels when opaque, else a premultiplied copy
  QImage shrunk_;  // image_ at the widget's size where Fit shrinks it, made once per size
  int zoom_ = Fit;
  QSize fitArea_{256, 256};
  std::optional<QPoint> marked_;
  std::optional<QPoint> hover_;
  bool grid_ = true;
  bool checkerShown_ = true;
  QPoint wheelPosition_;
  QPixmap checker_;
  std::pair<QColor, QColor> checkerColours_;
  int wheelAngle_ = 0;
  double pinch_ = 0;  // a pinch's zoom not yet made a step
};

}  // namespace quorvel
