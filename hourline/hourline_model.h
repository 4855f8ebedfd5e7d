#pragma once
// Everything the timeline control knows and decides, without a window: the day's segments per
// channel, the first and last segment, the page and mask, the time bar and its rules per play
// mode, the searches, the events, and the reactions to keys, pointer and the follow timer.
// The window (HourlineView) draws this state and turns its input into calls here; what the
// model needs from the window goes through HourlineHost.
#include <array>
#include <cstdint>
#include <string>

#include "common/ihourline.h"
#include "hourline/hourline_geometry.h"
#include "hourline/time_state.h"
#include "platform/connection_point.h"

namespace korvelle::hourline {

inline constexpr int kFollowTimerId = 1000;
inline constexpr int kFollowTimerPeriodMs = 500;
inline constexpr int kLeftZoomButtonId = 1000;
inline constexpr int kRightZoomButtonId = 1001;
inline constexpr int kMaxFirstChannel = 8;
inline constexpr std::uint32_t kKeepMask = 0xFFFFFFFFu;

// The recorder type before any SetDvrType. The main program never sets it, so this alone
// decides whether forward play reports boundaries: with 1, the forward rule would re-fire at
// an interval start on every timer tick and restart playback for ever.
inline constexpr std::int32_t kInitialDvrType = 0;

enum class ArrowKey { Left, Right, Up, Down };

// What the model asks of its window. Every call may come from inside a client call.
class HourlineHost {
 public:
  virtual void RequestRedraw() = 0;
  // Starts, or restarts, the follow timer (id 1000, 500 ms).
  virtual void SetFollowTimer() = 0;
  virtual void KillFollowTimer() = 0;
  virtual void EnableZoomButtons(bool enable) = 0;
  virtual void ShowZoomButtons(bool show) = 0;

 protected:
  ~HourlineHost() = default;
};

class HourlineModel {
 public:
  HourlineModel();
  HourlineModel(const HourlineModel&) = delete;
  HourlineModel& operator=(const HourlineModel&) = delete;

  void SetHost(HourlineHost* host) { host_ = host; }
  ConnectionPoint<_IHourlineEvents>& events() { return events_; }

  // IHourline.
  HRESULT put_TimeState(const std::string& newVal);
  HRESULT get_VisibleChannelGroup(std::uint32_t* pVal);
  HRESULT put_VisibleChannelGroup(std::uint32_t newVal);
  HRESULT get_FirstChannel(int* pVal);
  HRESULT put_FirstChannel(int newVal);
  HRESULT put_PlaybackMode(int newVal);
  HRESULT GetTimeBarPosition(int* pHour, int* pMin, int* pSec);
  HRESULT SetTimeBarPosition(int nHour, int nMin, int nSec);
  HRESULT GoToFirst();
  HRESULT GoToLast();
  HRESULT GetNextStartPosition(int* pHour, int* pMin, int* pSec);
  HRESULT GetPrevEndPosition(int* pHour, int* pMin, int* pSec);
  HRESULT IsTimeBarPositionValid(int PlayDirection, std::int32_t* pIsValid);
  HRESULT EnableControl(std::int32_t bEnable);
  HRESULT SetDvrType(std::int32_t DvrType);
  HRESULT SetDate(int nDate);

  // Window side.
  // The window was created: not zoomed, centre 1, first page, mode 0, time bar 0, no drag.
  void OnCreate();
  void OnSize(int width, int height);
  void OnKeyDown(ArrowKey key);
  void OnLButtonDown(int px, int py);
  // leftButtonOnly: the left button is held with no other button, Shift or Ctrl.
  void OnMouseMove(int px, int py, bool leftButtonOnly);
  void OnLButtonUp();
  void OnLButtonDblClk(int px, int py);
  void OnTimer(int id);
  void OnZoomButtonClicked(int id);
  void ScrollZoom(int delta);
  // Keeps a stored centre outside 1..23 at the nearest bound (done before every drawing).
  void ClampZoomCentre();

  // State for drawing and tests.
  const ChannelSegments& segments() const { return lists_; }
  const RecordingSegment& firstSegment() const { return first_; }
  const RecordingSegment& lastSegment() const { return last_; }
  const std::string& channelName(int channel) const { return names_[channel]; }
  std::uint32_t mask() const { return mask_; }
  int firstChannel() const { return firstChannel_; }
  bool channelVisible(int channel) const;
  int playbackMode() const { return playbackMode_; }
  float timeBar() const { return timeBar_; }
  bool zoomed() const { return zoomed_; }
  int zoomCentre() const { return zoomCentre_; }
  bool enabled() const { return enabled_ != 0; }
  bool followTimerRunning() const { return followTimerRunning_; }
  bool dragArmed() const { return dragArmed_; }
  std::int32_t dvrType() const { return dvrType_; }
  // The time bar as "hh:mm:ss".
  std::string TimeBarText() const;

 private:
  static bool IsValid(const RecordingSegment& s);
  // Channels of the page whose mask bit is set and whose list is not empty.
  template <class Fn>
  void ForEachPageChannel(Fn&& fn);
  void FindFirstSegment();
  void FindLastSegment();
  int TestBoundary();
  void MoveFollowingZoom();
  void Redraw();
  void DebugLine(const char* text);

  void FireFirstChannelChange(int channel);
  void FireChannelSelect(int channel);
  void FireStepPlay(int hour, int minute, int second);
  void FireBoundaryPosition(int state);
  void FireEndPosition(int state);

  HourlineHost* host_ = nullptr;
  ConnectionPoint<_IHourlineEvents> events_;

  bool followTimerRunning_ = false;
  std::int32_t dvrType_ = kInitialDvrType;
  std::uint32_t mask_ = 0;
  std::array<std::string, kChannelCount> names_;
  bool zoomed_ = false;
  int zoomCentre_ = 1;
  int clientWidth_ = kWindowWidth;
  int clientHeight_ = kWindowHeight;
  bool dragArmed_ = false;
  int firstChannel_ = 0;
  int playbackMode_ = 0;
  std::int32_t enabled_ = 1;
  float timeBar_ = 0.0f;
  ChannelSegments lists_;
  RecordingSegment first_;
  RecordingSegment last_;
};

}  // namespace korvelle::hourline
