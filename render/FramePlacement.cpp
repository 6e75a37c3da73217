#include "FramePlacement.h"

#include <QResizeEvent>
#include <QWidget>
#include <algorithm>

namespace quorvel {

namespace {
// The window manager's framing is looked for this often and this long after a placement; a
// window that has no frame by then never gets one (no window manager). A window manager on a
// busy machine may take several seconds to frame a window: given up on too early, the window
// would keep the client area where the frame was meant to go.
constexpr int kPollMilliseconds = 20;
constexpr int kWaitForFrameMilliseconds = 30000;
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
  connect(&poll_, &QTimer::timeout, this, [this] { Check(true); });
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
  // Until the window manager has given the framed window the size asked for, a size it never
  // asked for is still the framing's (a size shown with, fitted to the screen). After that, it is
  // the user's resize, wherever the frame stands.
  const bool sizeAsked = !clientSize_ || window_->size() == clientSize_();
  if (!sizeAsked && sizeReached_ && std::find(ownSizes_.begin(), ownSizes_.end(), window_->size()) == ownSizes_.end())
    return false;
  // What the framing makes of a placement: the client area where the frame was asked for, or
  // the frame there but grown by the decoration (a centring then has to be made again), or the
  // client area at a size the window had before (a late answer to an earlier request). Anywhere
  // else the window was moved by someone else.
  return window_->geometry().topLeft() == asked_ || window_->frameGeometry().topLeft() == asked_ || !sizeAsked;
}

void FramePlacement::NoteOwnSize(QSize size) {
  if (std::find(ownSizes_.begin(), ownSizes_.end(), size) == ownSizes_.end()) ownSizes_.push_back(size);
}

void FramePlacement::Place(Target target, ClientSize clientSize) {
  pending_ = std::move(target);
  clientSize_ = std::move(clientSize);
  moves_ = 0;
  sizeReached_ = false;
  ownSizes_.clear();
  NoteOwnSize(window_->size());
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
  ownSizes_.clear();
  poll_.stop();
  settle_.stop();
}

void FramePlacement::Check(bool observed) {
  if (!pending_) return;
  if (!window_->isVisible() || !HasFrame()) {
    if (since_.hasExpired(kWaitForFrameMilliseconds)) Cancel();
    return;
  }
  // Framed: from here on the window's own geometry events drive the checks, once one of them
  // has been read from the window system (the show's own events come before any answer).
  if (observed) poll_.stop();
  const bool atSize = !clientSize_ || window_->size() == clientSize_();
  if (!InPlace()) {
    if (!OwnOutcome() || moves_ >= kMaxMoves) return Cancel();  // the user's move or resize stands
    ++moves_;
    Apply();
  }
  if (observed && atSize) sizeReached_ = true;
  settle_.start();
}

bool FramePlacement::eventFilter(QObject* watched, QEvent* event) {
  // The program's own resizes arrive at once and not spontaneously; the window system's answers
  // (and the user's resizes through the window manager) come spontaneously, later.
  if (pending_ && watched == window_ && event->type() == QEvent::Resize && !event->spontaneous())
    NoteOwnSize(static_cast<QResizeEvent*>(event)->size());
  // The window manager's reparenting usually arrives as a move of the client area; the polling
  // covers framings that change no geometry Qt reports.
  if (pending_ && watched == window_ &&
      (event->type() == QEvent::Move || event->type() == QEvent::Resize || event->type() == QEvent::Show))
    Check(event->spontaneous());
  return QObject::eventFilter(watched, event);
}

}  // namespace quorvel
