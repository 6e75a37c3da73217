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

FramePlacement::FramePlacement(QWidget* window) : QObject(window), window_(window) {
  window->installEventFilter(this);
  poll_.setInterval(kPollMilliseconds);
  connect(&poll_, &QTimer::timeout, this, &FramePlacement::Check);
  settle_.setSingleShot(true);
  settle_.setInterval(kSettleMilliseconds);
  connect(&settle_, &QTimer::timeout, this, &FramePlacement::Cancel);
}

bool FramePlacement::HasFrame() const { return window_->frameGeometry() != window_->geometry(); }

bool FramePlacement::InPlace() const {
  if (clientSize_ && window_->size() != clientSize_()) return false;
  return window_->frameGeometry().topLeft() == pending_(window_->frameGeometry().size());
}

void FramePlacement::Apply() {
  // A move sends the size Qt last heard of along; after a framing that may be the size the
  // window was shown with rather than the one it has asked for since.
  if (clientSize_ && window_->size() != clientSize_()) window_->resize(clientSize_());
  const QPoint outer = pending_(window_->frameGeometry().size());
  if (window_->frameGeometry().topLeft() != outer) window_->move(outer);  // move() places the frame
  asked_ = outer;
}

bool FramePlacement::OwnOutcome() const {
  // What the framing makes of a placement: the client area where the frame was asked for, or
  // the frame there but grown by the decoration (a centring then has to be made again), or the
  // client area not at the size asked for. Anywhere else the window was moved by someone else.
  return window_->geometry().topLeft() == asked_ || window_->frameGeometry().topLeft() == asked_ ||
         (clientSize_ && window_->size() != clientSize_());
}

void FramePlacement::Place(Target target, ClientSize clientSize) {
  pending_ = std::move(target);
  clientSize_ = std::move(clientSize);
  moves_ = 0;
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
  if (!InPlace()) {
    if (!OwnOutcome() || moves_ >= kMaxMoves) return Cancel();  // the user's move stands
    ++moves_;
    Apply();
  }
  settle_.start();
}

bool FramePlacement::eventFilter(QObject* watched, QEvent* event) {
  // The window manager's reparenting usually arrives as a move of the client area; the polling
  // covers framings that change no geometry Qt reports.
  if (pending_ && watched == window_ &&
      (event->type() == QEvent::Move || event->type() == QEvent::Resize || event->type() == QEvent::Show))
    Check();
  return QObject::eventFilter(watched, event);
}

}  // namespace quorvel
