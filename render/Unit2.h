// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>
#include <cstdint>

#include "FramePlacement.h"
#include "TImage.h"

namespace quorvel {

/// The render window "Rendered": a sizeable tool window without title-bar buttons whose one
/// control, SCREEN, shows the drawing surface.
class TImageForm : public QWidget {
  Q_OBJECT
public:
  explicit TImageForm(QWidget* parent = nullptr);

  TImage* SCREEN;

  /// Moves the outer frame's top-left corner to (x, y); the size stays. Before the window
  /// manager has framed the window, the move is made again once it has.
  void PlaceAt(std::int32_t x, std::int32_t y);
  /// Shows the window, restored if it was minimised, and brings it to the front.
  void ShowInFront();
  /// Repaints SCREEN, gives the client area SCREEN's size (within what the windowing system
  /// allows) and repaints the window.
  void FitToImage();

  /// The client size the window would take for SCREEN's size.
  static QSize BoundedClientSize(std::int32_t width, std::int32_t height);

private:
  void FormCreate();

  FramePlacement* Placement;
};

/// The render window of the running program.
extern TImageForm* ImageForm;

}  // namespace quorvel
