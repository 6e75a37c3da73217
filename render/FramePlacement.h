// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPoint>
#include <QSize>
#include <QTimer>
#include <functional>

class QWidget;

namespace quorvel {

/// Places a top-level window by its outer frame, also before the window manager has framed it.
/// Qt moves a window by its frame only once it knows the frame: on X11 that is after the window
/// manager has reparented the shown window, so a move made while the window is hidden, or just
/// shown, places the client area there and the frame lands a border width to the left and a
/// title bar higher. The placement is therefore made at once and made again as soon as the
/// window has a frame, until its geometry has been still for a moment (requests the window made
/// before it was framed may still be answered). A move that is not the framing's doing (the
/// user's) ends the placement. Without a window manager there is never a frame and the first
/// move is already exact.
class FramePlacement : public QObject {
  Q_OBJECT
 public:
  /// Watches `window` (a top-level widget that outlives this object's use) for its framing.
  explicit FramePlacement(QWidget* window);

  /// Where the outer frame's top-left corner goes, for the window's present outer size.
  using Target = std::function<QPoint(QSize outerSize)>;

  /// The client size the window is meant to have; empty: whatever it has.
  using ClientSize = std::function<QSize()>;

  /// Moves the outer frame to target(outer size) now, and again when the frame becomes known,
  /// then also giving the client area clientSize() where one is given.
  void Place(Target target, ClientSize clientSize = {});
  /// Forgets a placement still waiting for the frame.
  void Cancel();
  bool Pending() const { return static_cast<bool>(pending_); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool HasFrame() const;
  bool InPlace() const;
  bool OwnOutcome() const;
  void Apply();
  void Check();

  QWidget* window_;
  Target pending_;
  QPoint asked_;  // where the last move asked the frame to go
  ClientSize clientSize_;
  QTimer poll_;          // looks for the frame until it comes
  QTimer settle_;        // ends the placement once the framed window's geometry is still
  QElapsedTimer since_;  // since the last Place
  int moves_ = 0;
};

}  // namespace quorvel
