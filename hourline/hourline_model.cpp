/*
 * Holds the timeline's state and rules apart from any window. put_TimeState fills the per-channel
 * segment lists and caches the page's earliest start and latest end, which the play-mode rules in
 * SetTimeBarPosition and the searches then measure against. The window's key, pointer and timer
 * handlers move the bar, the zoom window and the page, and they report through the event sinks;
 * every window effect goes through the optional host. The searches re-sort the page's lists in
 * place, so list order changes between calls.
 */
#include "hourline/hourline_model.h"

#include <QLoggingCategory>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "common/playback_time_block.h"

namespace korvelle::hourline {

namespace {

// Trace lines for whoever listens (QT_LOGGING_RULES="korvelle.hourline.debug=true"),
// silent otherwise.
Q_LOGGING_CATEGORY(lcHourline, "korvelle.hourline", QtInfoMsg)

// Whole hours, plus a half, truncated. A time bar put far outside the day (no range check on
// the way in) is held near it first: the centre ends up limited to 1..23 anyway.
int RoundHours(float hours) { return static_cast<int>(std::clamp(hours, -100.0f, 100.0f) + 0.5f); }

// A start and end of -1 fail IsValid, so GoToFirst, GoToLast and the searches treat this value as
// no segment.
RecordingSegment NoSegment() {
  RecordingSegment s;
  s.startHours = -1.0f;
  s.endHours = -1.0f;
  return s;
}

void WriteTime(const TimeOfDay& t, int* pHour, int* pMin, int* pSec) {
  *pHour = t.hour;
  *pMin = t.minute;
  *pSec = t.second;
}

}  // namespace

HourlineModel::HourlineModel() {
  for (int c = 0; c < kChannelCount; ++c) {
    char name[20];
    std::snprintf(name, sizeof name, "CHANNEL%02d", c + 1);
    names_[c] = name;
  }
}

bool HourlineModel::channelVisible(int channel) const {
  // Only the 32 mask bits can mark a channel; any index outside 0..31 counts as hidden.
  return channel >= 0 && channel < 32 && (mask_ >> channel & 1u) != 0;
}

bool HourlineModel::IsValid(const RecordingSegment& s) {
  return s.startHours >= 0.0f && s.startHours <= 24.0f && s.endHours >= 0.0f &&
         s.endHours <= 24.0f;
}

template <class Fn>
void HourlineModel::ForEachPageChannel(Fn&& fn) {
  // The page holds at most eight channels from firstChannel_ and stops at kChannelCount. Skipping
  // empty lists lets callbacks use front() and back() without checks.
  for (int c = firstChannel_; c < firstChannel_ + kPageRows && c < kChannelCount; ++c) {
    if (channelVisible(c) && !lists_[c].empty()) fn(lists_[c]);
  }
}

void HourlineModel::Redraw() {
  if (host_) host_->RequestRedraw();
}

void HourlineModel::DebugLine(const char* text) { qCDebug(lcHourline, "%s", text); }

// ---- Events -------------------------------------------------------------------------------

void HourlineModel::FireFirstChannelChange(int channel) {
  events_.Fire([&](_IHourlineEvents* s) { s->FirstChannelChange(channel); });
}
void HourlineModel::FireChannelSelect(int channel) {
  events_.Fire([&](_IHourlineEvents* s) { s->ChannelSelect(channel); });
}
void HourlineModel::FireStepPlay(int hour, int minute, int second) {
  events_.Fire([&](_IHourlineEvents* s) { s->StepPlay(hour, minute, second); });
}
void HourlineModel::FireBoundaryPosition(int state) {
  events_.Fire([&](_IHourlineEvents* s) { s->BoundaryPosition(state); });
}
void HourlineModel::FireEndPosition(int state) {
  events_.Fire([&](_IHourlineEvents* s) { s->EndPosition(state); });
}

// ---- Day's segments -----------------------------------------------------------------------

HRESULT HourlineModel::put_TimeState(const std::string& newVal) {
  // Every list is emptied first, so a new string replaces the day rather than adding to it. The
  // first and last segments are found after parsing, using the page and mask in force at this
  // moment.
  for (SegmentList& list : lists_) list.Clear();
  ParseTimeState(newVal, lists_);
  FindFirstSegment();
  FindLastSegment();
  Redraw();
  return S_OK;
}

void HourlineModel::FindFirstSegment() {
  // Because best starts at 24, only a start before 24 is taken; with no page segments, first_
  // stays as no segment.
  first_ = NoSegment();
  float best = 24.0f;
  ForEachPageChannel([&](SegmentList& list) {
    list.PutInOrder(SegmentList::Order::ByStart);
    const RecordingSegment& s = list.items().front();
    if (s.startHours < best) {
      first_ = s;
      best = s.startHours;
    }
  });
}

void HourlineModel::FindLastSegment() {
  last_ = NoSegment();
  float best = 0.0f;
  ForEachPageChannel([&](SegmentList& list) {
    list.PutInOrder(SegmentList::Order::ByEnd);
    const RecordingSegment& s = list.items().back();
    if (s.endHours > best) {
      last_ = s;
      best = s.endHours;
    }
  });
}

// ---- Page and mask ------------------------------------------------------------------------

HRESULT HourlineModel::get_VisibleChannelGroup(std::uint32_t* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = mask_;
  return S_OK;
}

HRESULT HourlineModel::put_VisibleChannelGroup(std::uint32_t newVal) {
  if (newVal != kKeepMask) mask_ = newVal;
  if (mask_ != 0) {
    int n = 0;
    while (n < kChannelCount && !channelVisible(n)) ++n;
    // The page moves only when the lowest visible channel n is off it. If n is before the page,
    // the page starts at n; if after, n becomes the bottom row. With only bit 12 set and the page
    // at 0, the page becomes 5. A zero mask leaves the page alone.
    if (n < firstChannel_) {
      firstChannel_ = std::min(n, kMaxFirstChannel);
      FireFirstChannelChange(firstChannel_);
    } else if (n >= firstChannel_ + kPageRows) {
      firstChannel_ = std::min(n - (kPageRows - 1), kMaxFirstChannel);
      FireFirstChannelChange(firstChannel_);
    }
  }
  Redraw();
  return S_OK;
}

HRESULT HourlineModel::get_FirstChannel(int* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = firstChannel_;
  return S_OK;
}

HRESULT HourlineModel::put_FirstChannel(int newVal) {
  // A page past channel 16 would read lists that do not exist.
  if (newVal < 0 || newVal > kMaxFirstChannel) return E_INVALIDARG;
  firstChannel_ = newVal;
  Redraw();
  return S_OK;
}

// ---- Time bar -----------------------------------------------------------------------------

HRESULT HourlineModel::put_PlaybackMode(int newVal) {
  playbackMode_ = newVal;
  const float centre = static_cast<float>(zoomCentre_);
  // A zoomed window that no longer holds the bar is recentred on the bar's rounded hour: bar 13.6
  // gives centre 14.
  if (zoomed_ && (timeBar_ > centre + 1.0f || timeBar_ < centre - 1.0f)) {
    zoomCentre_ = RoundHours(timeBar_);
  }
  Redraw();
  return S_OK;
}

HRESULT HourlineModel::GetTimeBarPosition(int* pHour, int* pMin, int* pSec) {
  if (!pHour || !pMin || !pSec) return E_POINTER;
  WriteTime(SplitHours(timeBar_), pHour, pMin, pSec);
  return S_OK;
}

std::string HourlineModel::TimeBarText() const {
  const TimeOfDay t = SplitHours(timeBar_);
  char text[40];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", t.hour, t.minute, t.second);
  return text;
}

int HourlineModel::TestBoundary() {
  bool atStart = false;
  bool atEnd = false;
  bool inside = false;
  const float b = timeBar_;
  ForEachPageChannel([&](SegmentList& list) {
    list.PutInOrder(SegmentList::Order::ByStart);
    for (const RecordingSegment& s : list) {
      if (s.startHours > b) break;
      if (s.startHours == b) {
        atStart = true;
        break;
      }
      if (b < s.endHours) {
        inside = true;
        break;
      }
      if (s.endHours == b) {
        atEnd = true;
        break;
      }
    }
  });
  if (atStart) return 1;
  if (atEnd) return inside ? 3 : 2;
  return 0;
}

HRESULT HourlineModel::SetTimeBarPosition(int nHour, int nMin, int nSec) {
  // F and L are the cached first start and last end, both -1 when there are no segments. The
  // requested time e is not range-checked.
  const float e = HoursOf(nHour, nMin, nSec);
  const float F = first_.startHours;
  const float L = last_.endHours;
  switch (playbackMode_) {
    case 1:
    case 3:
    case 5:
      // Forward modes never move the bar back here. Reaching L fires EndPosition(2), and
      // boundaries are reported only for recorder type 1. A backward request is ignored unless the
      // bar is past F and at or after L.
      if (e >= timeBar_) {
        timeBar_ = e;
        if (timeBar_ <= F) {
        } else if (timeBar_ >= L) {
          DebugLine("Arrive Last End Position!!");
          FireEndPosition(2);
        } else if (dvrType_ == 1) {
          if (const int r = TestBoundary(); r != 0) {
            DebugLine("Xr7700 Boundary Position!!!");
            FireBoundaryPosition(r);
          }
        }
      } else if (F < timeBar_ && timeBar_ >= L) {
        // The sinks hear of the end first; whatever they set is then overwritten.
        FireEndPosition(2);
        timeBar_ = e;
      }
      break;
    case 2:
    case 4:
      // Backward modes move only to an earlier time. Reaching F fires EndPosition(1), and
      // boundaries are reported for any recorder type. Repeating the same time at or before F
      // fires EndPosition(1) again.
      if (e < timeBar_) {
        timeBar_ = e;
        if (timeBar_ <= F) {
          FireEndPosition(1);
        } else if (timeBar_ < L) {
          if (const int r = TestBoundary(); r != 0) FireBoundaryPosition(r);
        }
      } else if (e == timeBar_ && timeBar_ <= F) {
        FireEndPosition(1);
      }
      break;
    case 6: {
      // The bar never goes before the first start. An earlier request clamps it there. If the bar
      // was already at F, EndPosition(1) fires, and the repeated call passes e >= firstStart, so
      // the recursion stops after one level.
      const float firstStart = HoursOf(first_.startHour, first_.startMinute, first_.startSecond);
      if (e >= firstStart) {
        timeBar_ = e;
      } else {
        const bool wasAtFirst = timeBar_ <= F;
        timeBar_ = firstStart;
        if (wasAtFirst) {
          FireEndPosition(1);
          SetTimeBarPosition(first_.startHour, first_.startMinute, first_.startSecond);
        }
      }
      break;
    }
    default:
      timeBar_ = e;
      break;
  }
  Redraw();
  return S_OK;
}

HRESULT HourlineModel::GoToFirst() {
  if (IsValid(first_)) {
    // The jump goes through the play-mode rules, so it may be refused or may raise events.
    SetTimeBarPosition(first_.startHour, first_.startMinute, first_.startSecond);
  }
  return S_OK;
}

HRESULT HourlineModel::GoToLast() {
  if (IsValid(last_)) SetTimeBarPosition(last_.endHour, last_.endMinute, last_.endSecond);
  return S_OK;
}

HRESULT HourlineModel::GetNextStartPosition(int* pHour, int* pMin, int* pSec) {
  if (!pHour || !pMin || !pSec) return E_POINTER;
  if (!IsValid(last_)) {
    WriteTime({-1, -1, -1}, pHour, pMin, pSec);
    return S_OK;
  }
  const float L = last_.endHours;
  // best starts at L, and each hit is stored as its start plus one second, so the earliest start
  // at or after the bar wins. With the bar at 10.0 and starts at 9.5, 10.5 and 12.0, the result is
  // 10.5 plus one second. If nothing is found, -1 is returned.
  float best = L;
  const float b = timeBar_;
  ForEachPageChannel([&](SegmentList& list) {
    list.PutInOrder(SegmentList::Order::ByStart);
    for (const RecordingSegment& s : list) {
      if (b <= s.startHours && s.startHours < best) best = s.startHours + 1.0f / 3600.0f;
    }
  });
  if (best == L) {
    WriteTime({-1, -1, -1}, pHour, pMin, pSec);
  } else {
    WriteTime(SplitHours(best), pHour, pMin, pSec);
  }
  return S_OK;
}

HRESULT HourlineModel::GetPrevEndPosition(int* pHour, int* pMin, int* pSec) {
  if (!pHour || !pMin || !pSec) return E_POINTER;
  if (!IsValid(first_)) {
    WriteTime({-1, -1, -1}, pHour, pMin, pSec);
    return S_OK;
  }
  // Returns the latest end before the bar and after the first start, or else the first start
  // itself. With first start 2.0, ends at 5.0 and 8.0 and the bar at 7.0, the result is 5.0.
  float best = first_.startHours;
  const float b = timeBar_;
  ForEachPageChannel([&](SegmentList& list) {
    list.PutInOrder(SegmentList::Order::ByEnd);
    for (const RecordingSegment& s : list) {
      if (s.endHours < b && s.endHours > best) best = s.endHours;
    }
  });
  WriteTime(SplitHours(best), pHour, pMin, pSec);
  return S_OK;
}

HRESULT HourlineModel::IsTimeBarPositionValid(int PlayDirection, std::int32_t* pIsValid) {
  if (!pIsValid) return E_POINTER;
  *pIsValid = 0;
  const float b = timeBar_;
  ForEachPageChannel([&](SegmentList& list) {
    list.PutInOrder(SegmentList::Order::ByStart);
    for (const RecordingSegment& s : list) {
      // Direction 0 excludes a segment's end and any other value includes it; one covering segment
      // on the page gives 1.
      const bool in = PlayDirection == 0 ? (s.startHours <= b && b < s.endHours)
                                         : (s.startHours <= b && b <= s.endHours);
      if (in) *pIsValid = 1;
    }
  });
  return S_OK;
}

// ---- Control ------------------------------------------------------------------------------

HRESULT HourlineModel::EnableControl(std::int32_t bEnable) {
  enabled_ = bEnable;
  if (host_) host_->EnableZoomButtons(bEnable != 0);
  // A toggle rather than a plain start or stop: disabling for playback starts the timer, and
  // the next enabling stops it when it runs and starts it when it does not.
  if (bEnable != 0 && followTimerRunning_) {
    if (host_) host_->KillFollowTimer();
    // Only this method changes followTimerRunning_; the kill and set calls in the button handlers
    // leave it as it is.
    followTimerRunning_ = false;
  } else if (!followTimerRunning_) {
    if (host_) host_->SetFollowTimer();
    followTimerRunning_ = true;
  }
  return S_OK;
}

HRESULT HourlineModel::SetDvrType(std::int32_t DvrType) {
  dvrType_ = DvrType;
  return S_OK;
}

HRESULT HourlineModel::SetDate(int nDate) {
  // OnTimer moves the bar only while the current time's UTC day of month equals this stored value.
  if (PlaybackTimeBlock* block = PlaybackTimeView()) WriteField(block->ShownDay, nDate);
  return S_OK;
}

// ---- Window side --------------------------------------------------------------------------

void HourlineModel::OnCreate() {
  zoomCentre_ = 1;
  zoomed_ = false;
  firstChannel_ = 0;
  playbackMode_ = 0;
  timeBar_ = 0.0f;
  dragArmed_ = false;
}

void HourlineModel::OnSize(int width, int height) {
  clientWidth_ = width;
  clientHeight_ = height;
}

void HourlineModel::OnKeyDown(ArrowKey key) {
  if (!enabled()) return;
  // Steps one second sideways or one minute up and down, within 0..24. This bypasses the play-mode
  // rules, and StepPlay then reports the new time.
  switch (key) {
    case ArrowKey::Left:
      timeBar_ = std::max(timeBar_ - 1.0f / 3600.0f, 0.0f);
      break;
    case ArrowKey::Right:
      timeBar_ = std::min(timeBar_ + 1.0f / 3600.0f, 24.0f);
      break;
    case ArrowKey::Up:
      timeBar_ = std::min(timeBar_ + 1.0f / 60.0f, 24.0f);
      break;
    case ArrowKey::Down:
      timeBar_ = std::max(timeBar_ - 1.0f / 60.0f, 0.0f);
      break;
  }
  Redraw();
  int h, m, s;
  GetTimeBarPosition(&h, &m, &s);
  FireStepPlay(h, m, s);
}

void HourlineModel::OnLButtonDown(int px, int py) {
  if (!enabled()) return;
  // Stops the follow timer so ticks do not move the bar during a press; OnLButtonUp starts it
  // again.
  if (host_) host_->KillFollowTimer();
  const ViewPoint p = PixelToView(px, py, clientWidth_, clientHeight_);
  // The grid is widened by 0.2 on each side. A drag is armed within 0.3 hours of the bar, which is
  // 3.6 view units when zoomed.
  if (p.x >= -0.2f && p.x <= 24.2f && p.y >= 0.0f && p.y <= 8.0f) {
    const float t = TimeOfViewX(p.x, zoomed_, zoomCentre_);
    if (std::abs(t - timeBar_) < 0.3f) dragArmed_ = true;
  }
  for (int row = 0; row < kPageRows; ++row) {
    if (LabelRect(row).Contains(p)) {
      FireChannelSelect(firstChannel_ + row);
      break;
    }
  }
}

void HourlineModel::OnMouseMove(int px, int py, bool leftButtonOnly) {
  if (!enabled() || !leftButtonOnly) return;
  const ViewPoint p = PixelToView(px, py, clientWidth_, clientHeight_);
  if (p.x >= -0.2f && p.x <= 24.2f && p.y >= 0.0f && p.y <= 8.0f) {
    // x is held to the grid first, so dragging past an edge stops the bar at that edge.
    const float x = std::clamp(p.x, 0.0f, 24.0f);
    if (dragArmed_) {
      timeBar_ = std::clamp(TimeOfViewX(x, zoomed_, zoomCentre_), 0.0f, 24.0f);
      Redraw();
    }
  }
}

void HourlineModel::OnLButtonUp() {
  if (!enabled()) return;
  if (host_) host_->SetFollowTimer();
  Redraw();
  // SeekFlag is set after every drag. StepPlay fires only if the bar lies on a recording, with
  // both ends included because 6 is non-zero.
  if (dragArmed_) {
    if (PlaybackTimeBlock* block = PlaybackTimeView()) WriteField(block->SeekFlag, 1);
    int h, m, s;
    GetTimeBarPosition(&h, &m, &s);
    std::int32_t valid = 0;
    IsTimeBarPositionValid(6, &valid);
    if (valid == 1) FireStepPlay(h, m, s);
    dragArmed_ = false;
  }
}

void HourlineModel::OnLButtonDblClk(int px, int py) {
  if (!enabled()) return;
  const ViewPoint p = PixelToView(px, py, clientWidth_, clientHeight_);
  if (!kGridRect.Contains(p)) return;
  if (zoomed_) {
    zoomed_ = false;
    if (host_) host_->ShowZoomButtons(false);
  } else if (p.x - 1.0f < timeBar_ && timeBar_ < p.x + 1.0f) {
    zoomCentre_ = std::clamp(RoundHours(timeBar_), 1, 23);
    zoomed_ = true;
    if (host_) host_->ShowZoomButtons(true);
  }
  Redraw();
}

void HourlineModel::ScrollZoom(int delta) {
  if (!zoomed_) return;
  zoomCentre_ = std::clamp(zoomCentre_ + delta, 1, 23);
  Redraw();
}

void HourlineModel::OnZoomButtonClicked(int id) {
  if (id == kLeftZoomButtonId) {
    ScrollZoom(-1);
  } else if (id == kRightZoomButtonId) {
    ScrollZoom(+1);
  } else {
    return;
  }
  Redraw();
}

void HourlineModel::ClampZoomCentre() { zoomCentre_ = std::clamp(zoomCentre_, 1, 23); }

void HourlineModel::MoveFollowingZoom() {
  const float centre = static_cast<float>(zoomCentre_);
  // When the bar leaves the window, the centre moves one hour past its rounded hour, in the bar's
  // direction: centre 5 with bar 6.2 gives 7. This runs whether or not the view is zoomed.
  if (timeBar_ > centre + 1.0f) {
    zoomCentre_ = RoundHours(timeBar_) + 1;
  } else if (timeBar_ < centre - 1.0f) {
    zoomCentre_ = RoundHours(timeBar_) - 1;
  }
  zoomCentre_ = std::clamp(zoomCentre_, 1, 23);
}

void HourlineModel::OnTimer(int id) {
  if (id != kFollowTimerId) return;
  // Without a playback time block, the tick does nothing, not even the zoom follow.
  PlaybackTimeBlock* block = PlaybackTimeView();
  if (!block) return;
  MoveFollowingZoom();
  const std::int32_t now = ReadField(block->CurrentTime);
  // The value is read as seconds since the epoch and split in UTC; zero or below is skipped.
  if (now <= 0) return;
  const std::time_t t = now;
  std::tm parts{};
  if (!gmtime_r(&t, &parts)) return;
  if (parts.tm_mday == ReadField(block->ShownDay)) {
    SetTimeBarPosition(parts.tm_hour, parts.tm_min, parts.tm_sec);
  }
}

}  // namespace korvelle::hourline
