// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QTimer>
#include <functional>
#include <optional>

class QWidget;

namespace quorvel {

/// A framed window's geometry as a placement in progress sees it.
struct PlacementReading {
  QRect client;                     // the client area on the screen
  QRect frame;                      // the outer frame on the screen
  QPoint target;                    // where the frame belongs for its present size
  QPoint asked;                     // where the last move asked the frame to go
  std::optional<QSize> wantedSize;  // the client size the placement gives the window, if any
  QSize shownSize;                  // the client size the window had when it was placed
  QSize framedSize;                 // the client size the first reading since the framing found
  bool firstSinceFramed = false;    // the first reading since the window manager framed it
};

enum class PlacementVerdict {
  InPlace,    // nothing to do; the placement holds until the geometry is still
  Framing,    // the window manager's answer to the placement: made again
  UserChange  // someone else moved or resized the window: the placement ends, the change stands
};

/// Tells the window manager's answers to a placement from a user's move or resize. The framing
/// may answer with the client area where the frame was asked for, the frame there but grown by
/// the decoration, or the size the window was shown with instead of the one asked for since; the
/// first geometry after the framing is the window manager's whatever it is (and so is its size
/// when it comes again). Any other size or position is somebody's choice and must not be undone.
PlacementVerdict JudgePlacement(const PlacementReading& reading);

/// Places a top-level window by its outer frame, also before the window manager has framed it.
/// Qt moves a window by its frame only once it knows the frame: on X11 that is after the window
/// manager has reparented the shown window, so a move made while the window is hidden, or just
/// shown, places the client area there and the frame lands a border width to the left and a
/// title bar higher. The placement is therefore made at once and made again as soon as the
/// window has a frame, until its geometry has been still for a moment (requests the window made
/// before it was framed may still be answered). A move, resize or close that is not the
/// framing's doing (the user's) ends the placement. Without a window manager there is never a
/// frame and the first move is already exact.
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
  void Apply();
  void Check();

  QWidget* window_;
  Target pending_;
  QPoint asked_;  // where the last move asked the frame to go
  ClientSize clientSize_;
  QSize shownSize_;      // the client size when placed
  QSize framedSize_;     // the client size at the first reading since the framing
  bool framed_ = false;  // the window's frame has been seen since the placement began
  QTimer poll_;          // looks for the frame until it comes
  QTimer settle_;        // ends the placement once the framed window's geometry is still
  QElapsedTimer since_;  // since the last Place
  int moves_ = 0;
};

}  // namespace quorvel
