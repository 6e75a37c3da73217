// SPDX-License-Identifier: GPL-3.0-or-later
#include "FramePlacement.h"

#include <QEvent>
#include <QWidget>

namespace quorvel {

namespace {
// The window manager's framing is looked for this often and this long after a placement; a
// window that has no frame by then never gets one (no window manager).
constexpr int kPollMilliseconds = 20;
constexpr int kWaitForFrameMilliseconds = 3000;
// Once framed, the placement holds until the window's geometry has been still this long:
// requests the window made before the window manager took it (a resize right after the show)
// are answered after the framing, on a busy machine late, and may put the client area back
// where the frame was asked for.
constexpr int kSettleMilliseconds = 1500;
// A window manager that refuses the position is not fought for longer than this.
constexpr int kMaxMoves = 6;
}  // namespace

PlacementVerdict JudgePlacement(const PlacementReading& r) {
  const bool inPlace = (!r.wantedSize || r.client.size() == *r.wantedSize) && r.frame.topLeft() == r.target;
  if (r.firstSinceFramed) return inPlace ? PlacementVerdict::InPlace : PlacementVerdict::Framing;
  // Reparenting keeps the client area where the unframed window was moved (the frame then lands
  // off by the decoration), or puts the frame there; a frame grown by the decoration moves the
  // target of a centring away from where the frame was asked to go.
  const QPoint client = r.client.topLeft(), frame = r.frame.topLeft();
  const bool ownPosition = client == r.asked || frame == r.asked || frame == r.target;
  // A request made before the framing may be answered after it with the size the window was
  // shown with, or the one the window manager framed it at.
  const QSize size = r.client.size();
  const bool ownSize = size == r.shownSize || size == r.framedSize || (r.wantedSize && size == *r.wantedSize);
  if (!ownPosition || !ownSize) return PlacementVerdict::UserChange;
  return inPlace ? PlacementVerdict::InPlace : PlacementVerdict::Framing;
}

FramePlacement::FramePlacement(QWidget* window) : QObject(window), window_(window) {
  window->installEventFilter(this);
  poll_.setInterval(kPollMilliseconds);
  connect(&poll_, &QTimer::timeout, this, &FramePlacement::Check);
  settle_.setSingleShot(true);
  settle_.setInterval(kSettleMilliseconds);
  connect(&settle_, &QTimer::timeout, this, &FramePlacement::Cancel);
}

bool FramePlacement::HasFrame() const { return window_->frameGeometry() != window_->geometry(); }

void FramePlacement::Apply() {
  // A move sends the size Qt last heard of along; after a framing that may be the size the
  // window was shown with rather than the one it has asked for since.
  if (clientSize_ && window_->size() != clientSize_()) window_->resize(clientSize_());
  const QPoint outer = pending_(window_->frameGeometry().size());
  if (window_->frameGeometry().topLeft() != outer) window_->move(outer);  // move() places the frame
  asked_ = outer;
}

void FramePlacement::Place(Target target, ClientSize clientSize) {
  pending_ = std::move(target);
  clientSize_ = std::move(clientSize);
  moves_ = 0;
  framed_ = false;
  shownSize_ = window_->size();
  settle_.stop();
  Apply();
  if (HasFrame() && window_->isVisible()) {
    Cancel();  // the frame is known: the move was exact
    return;
  }
  since_.start();
  poll_.start();
}

void FramePlacement::Cancel() {
  pending_ = nullptr;
  clientSize_ = nullptr;
  poll_.stop();
  settle_.stop();
}

void FramePlacement::Check() {
  if (!pending_) return;
  if (!window_->isVisible() || !HasFrame()) {
    if (since_.hasExpired(kWaitForFrameMilliseconds)) Cancel();
    return;
  }
  poll_.stop();  // framed: from here on the window's own geometry events drive the checks
  if (!framed_) framedSize_ = window_->size();
  const PlacementReading reading{window_->geometry(),
                                 window_->frameGeometry(),
                                 pending_(window_->frameGeometry().size()),
                                 asked_,
                                 clientSize_ ? std::optional<QSize>(clientSize_()) : std::nullopt,
                                 shownSize_,
                                 framedSize_,
                                 !framed_};
  framed_ = true;
  switch (JudgePlacement(reading)) {
    case PlacementVerdict::UserChange:
      return Cancel();  // the user's move or resize stands
    case PlacementVerdict::Framing:
      if (moves_ >= kMaxMoves) return Cancel();
      ++moves_;
      Apply();
      break;
    case PlacementVerdict::InPlace:
      break;
  }
  settle_.start();
}

bool FramePlacement::eventFilter(QObject* watched, QEvent* event) {
  // A window closed or hidden (a window manager's close included) is nobody's to place any more;
  // showing it again is its owner's choice.
  if (pending_ && watched == window_ && event->type() == QEvent::Hide && framed_) {
    Cancel();
    return QObject::eventFilter(watched, event);
  }
  // The window manager's reparenting usually arrives as a move of the client area; the polling
  // covers framings that change no geometry Qt reports.
  if (pending_ && watched == window_ &&
      (event->type() == QEvent::Move || event->type() == QEvent::Resize || event->type() == QEvent::Show))
    Check();
  return QObject::eventFilter(watched, event);
}

}  // namespace quorvel
