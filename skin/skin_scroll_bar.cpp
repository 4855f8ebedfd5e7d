/*
 * Draws a vertical scroll bar from four bitmaps and turns left-button presses, drags and releases
 * into a clamped position. That position is reported through ScrollerPosition only on release. The
 * constructor derives the part sizes and the thumb's travel from the bitmaps. SetPos and Step map
 * a position to a thumb top through PlaceThumb, and a drag maps the thumb back through
 * PositionFromThumb. captured_ holds from a press to the left release and blocks further presses.
 * The leave timer, started by uncaptured moves and by the release, resets the part states once the
 * pointer is off the bar.
 */
#include "skin/skin_scroll_bar.h"

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QPainter>

#include "skin/skin_bitmaps.h"

namespace korvelle {
namespace {

// Resource numbers for LoadSkinBitmap; the default constructor passes them in the order track, up,
// down, thumb, not in numeric order.
constexpr int kTrackBitmap = 331;
constexpr int kDownBitmap = 332;
constexpr int kThumbBitmap = 334;
constexpr int kUpBitmap = 335;

}  // namespace

CSkinScrollBar::CSkinScrollBar(QWidget* parent)
    : CSkinScrollBar(parent, LoadSkinBitmap(kTrackBitmap), LoadSkinBitmap(kUpBitmap),
                     LoadSkinBitmap(kDownBitmap), LoadSkinBitmap(kThumbBitmap)) {}

CSkinScrollBar::CSkinScrollBar(QWidget* parent, const QPixmap& track, const QPixmap& up,
                               const QPixmap& down, const QPixmap& thumb)
    : QWidget(parent), track_(track) {
  // Only the left half of the track bitmap is drawn; the parts hold four frames each.
  trackWidth_ = track_.width() / 2;
  trackHeight_ = track_.height();
  // Each part keeps a copy of its bitmap; a 60-pixel wide arrow bitmap gives 15-pixel frames, and
  // paintEvent reads frame n from x = n * frameWidth.
  for (auto [part, bitmap] : {std::pair{&up_, &up}, {&down_, &down}, {&thumb_, &thumb}}) {
    part->bitmap = *bitmap;
    part->frameWidth = bitmap->width() / 4;
    part->height = bitmap->height();
  }
  up_.top = 0;
  // The down arrow sits flush with the track's bottom edge.
  down_.top = trackHeight_ - down_.height;
  // The thumb travels with a one-pixel gap below the up arrow and above the down arrow: a
  // 117-pixel track with 15-pixel arrows and a 34-pixel thumb gives limits 16 and 67.
  topLimit_ = up_.height + 1;
  bottomLimit_ = trackHeight_ - thumb_.height - down_.height - 1;
  thumb_.top = topLimit_;

  // Moves must arrive without a button held, for the hover frames and to start the leave timer.
  setMouseTracking(true);
  leaveTimer_.setInterval(kLeaveInterval);
  // The tick goes through OnTimer with its id, so the leave check can also be driven by a direct
  // call.
  connect(&leaveTimer_, &QTimer::timeout, this, [this] { OnTimer(kLeaveTimer); });
  // Where the focus came from, to give it back after a press.
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
    if (now == this) previousFocus_ = old;
  });
}

// Always returns true; owner_ is the focus target on release when no earlier focus holder is
// known.
bool CSkinScrollBar::Create(QWidget* owner, const QRect& rect, int controlId, bool visible) {
  owner_ = owner;
  controlId_ = controlId;
  setParent(owner);
  setGeometry(rect);
  setVisible(visible);
  return true;
}

// Neither position_ nor the thumb is touched, so position_ may lie outside the new range until the
// next SetPos or Step clamps it.
void CSkinScrollBar::SetRange(int minimum, int maximum) {
  minimum_ = minimum;
  maximum_ = maximum;
}

// With range 0..8, 11 gives 8 and -3 gives 0.
int CSkinScrollBar::Clamp(int position) const {
  // Written without std::clamp: an inverted range must not be undefined.
  if (position < minimum_) return minimum_;
  if (position > maximum_) return maximum_;
  return position;
}

void CSkinScrollBar::SetPos(int position) {
  // With an empty range there is nothing to divide by, so the thumb is parked at the bottom limit
  // and position_ keeps its old value.
  if (minimum_ == maximum_) {
    thumb_.top = bottomLimit_;
  } else {
    position_ = Clamp(position);
    PlaceThumb();
  }
  update();
}

// Linear map from position to pixels, truncated: with limits 16 and 67 and range 0..8, position 4
// gives 16 + 51 * 4 / 8 = 41.
void CSkinScrollBar::PlaceThumb() {
  if (maximum_ == minimum_) return;
  thumb_.top = topLimit_ + (bottomLimit_ - topLimit_) * (position_ - minimum_) /
                               (maximum_ - minimum_);
}

// The inverse map, also truncated: thumb top 41 with the same limits gives 8 * 25 / 51 = 3.
int CSkinScrollBar::PositionFromThumb() const {
  // Missing or mis-sized bitmaps leave no room for the thumb to travel.
  if (bottomLimit_ <= topLimit_) return minimum_;
  return minimum_ + (maximum_ - minimum_) * (thumb_.top - topLimit_) / (bottomLimit_ - topLimit_);
}

// Used by presses only; a step redraws but emits nothing, and the release reports the result.
void CSkinScrollBar::Step(int amount) {
  position_ = Clamp(position_ + amount);
  PlaceThumb();
  update();
}

void CSkinScrollBar::SetAllStates(int state) {
  up_.state = state;
  down_.state = state;
  thumb_.state = state;
}

// Accepted so the press does not propagate to the owner.
void CSkinScrollBar::mousePressEvent(QMouseEvent* event) {
  event->accept();
  // The second press of a double click is a double click, which the bar does not handle.
  if (event->button() != Qt::LeftButton ||
      event->flags().testFlag(Qt::MouseEventCreatedDoubleClick))
    return;
  // captured_ stays set until a left release, so a second button pressed meanwhile is ignored.
  if (minimum_ == maximum_ || captured_) return;
  // Stopped so a tick during the press cannot reset the pressed frames.
  leaveTimer_.stop();
  captured_ = true;
  const QPoint at = event->position().toPoint();
  const int y = at.y();
  if (up_.Rect().contains(at)) {
    up_.state = kPressed;
    Step(-lineStep_);
  } else {
    up_.state = kNormal;
  }
  if (down_.Rect().contains(at)) {
    down_.state = kPressed;
    Step(lineStep_);
  } else {
    down_.state = kNormal;
  }
  if (thumb_.Rect().contains(at)) {
    thumb_.state = kPressed;
    // A drag moves the thumb by the pointer's offset from this point.
    anchor_ = at;
  } else {
    thumb_.state = kNormal;
  }
  // A press in the track between the up arrow and the thumb pages up: with the thumb top at 41, y
  // = 30 steps by -4.
  if (y > up_.height && y < thumb_.top) Step(-pageStep_);
  // With the thumb where the step above may have moved it.
  if (y > thumb_.top + thumb_.height && y < trackHeight_ - down_.height) Step(pageStep_);
  update();
}

void CSkinScrollBar::mouseMoveEvent(QMouseEvent* event) {
  event->accept();
  // QTimer::start restarts a running timer, so each uncaptured move begins a new 100 ms wait.
  if (!captured_) leaveTimer_.start();
  const QPoint at = event->position().toPoint();
  if (thumb_.state == kPressed) {
    const int top = thumb_.top + (at.y() - anchor_.y());
    // At a limit the thumb is pinned and anchor_ stays put, so the pointer must come back past the
    // anchor before the thumb moves again.
    if (top < topLimit_) {
      thumb_.top = topLimit_;
    } else if (top > bottomLimit_) {
      thumb_.top = bottomLimit_;
    } else {
      thumb_.top = top;
      anchor_ = at;
    }
    // The position follows the thumb on every move but is only reported at release.
    position_ = PositionFromThumb();
  } else {
    for (Part* part : {&up_, &down_, &thumb_})
      part->state = part->Rect().contains(at) ? kHover : kNormal;
  }
  update();
}

void CSkinScrollBar::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  // Other buttons end nothing and report nothing.
  if (event->button() != Qt::LeftButton) return;
  if (captured_) {
    captured_ = false;
    // Restarted so the states reset once the pointer has left the bar.
    leaveTimer_.start();
    // Focus is handed back only when the bar has taken it. The earlier holder comes first, and the
    // owner is used when there is none. QPointer reads as null once its widget is deleted.
    if (hasFocus()) {
      QWidget* back = previousFocus_ && previousFocus_ != this ? previousFocus_.data()
                                                               : owner_.data();
      if (back) back->setFocus(Qt::OtherFocusReason);
    }
    // Parts go back to normal even under the pointer; the next move sets the hover frame again.
    SetAllStates(kNormal);
  }
  // Every release reports, also one after a press that changed nothing.
  emit ScrollerPosition(controlId_, position_);
  update();
}

void CSkinScrollBar::mouseDoubleClickEvent(QMouseEvent* event) {
  // Not handled: a double click on an arrow steps once and reports at both releases.
  event->accept();
}

// Both rectangles are in global coordinates, since QCursor::pos is global.
void CSkinScrollBar::OnTimer(int timerId) {
  if (timerId != kLeaveTimer) return;
  const QRect onScreen(mapToGlobal(QPoint(0, 0)), size());
  if (!onScreen.contains(QCursor::pos())) {
    leaveTimer_.stop();
    SetAllStates(kNormal);
    update();
  }
}

void CSkinScrollBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // isEnabledTo the parent looks at this widget's own flag only, so a disabled parent alone does
  // not bring the disabled frame.
  const bool disabled = !isEnabledTo(parentWidget());
  // Source rectangle limited to the left half of the track bitmap.
  p.drawPixmap(0, 0, track_, 0, 0, trackWidth_, trackHeight_);
  for (const Part* part : {&up_, &down_, &thumb_}) {
    const int frame = disabled ? kDisabledFrame : part->state;
    // Pressed state 2 with 15-pixel frames reads source columns 30 to 44.
    p.drawPixmap(0, part->top, part->bitmap, frame * part->frameWidth, 0, part->frameWidth,
                 part->height);
  }
}

}  // namespace korvelle
