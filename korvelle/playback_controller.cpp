#include "korvelle/playback_controller.h"

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <string>
#include <thread>

#include "common/playback_time_block.h"
#include "korvelle/control_ids.h"

namespace korvelle::app {

namespace {

constexpr std::chrono::milliseconds kRetryPause{20};

bool IsForward(int state) {
  return state == kPlay || state == kFastForward || state == kStepForward || state == kGoToFirst;
}

bool IsRunningMode(int state) { return state >= kPlay && state <= kFastBackward; }

// The viewer counts 16 channels for recorder type 1 and 8 for any other.
int ChannelCount(int dvrType) { return dvrType == 1 ? 16 : 8; }

// One second on; hour 24 is past the day.
void SecondOn(TimeOfDay& t) {
  if (++t.second >= 60) {
    t.second = 0;
    if (++t.minute >= 60) {
      t.minute = 0;
      ++t.hour;
    }
  }
}

// One second back; a negative hour is before the day.
void SecondBack(TimeOfDay& t) {
  if (--t.second < 0) {
    t.second = 59;
    if (--t.minute < 0) {
      t.minute = 59;
      --t.hour;
    }
  }
}

int Seconds(const TimeOfDay& t) { return (t.hour * 60 + t.minute) * 60 + t.second; }

TimeOfDay TimeOfSeconds(int s) { return {s / 3600, s / 60 % 60, s % 60}; }

// The lowest channel of a channel mask; -1 for none.
int LowestChannel(std::uint32_t mask) {
  for (int c = 0; c < 32; ++c) {
    if (mask & (1u << c)) return c;
  }
  return -1;
}

// The path that a file data string gives for a channel (records of channel, path and time,
// each field closed by 0x1E); empty when it names none.
std::string PathOfChannel(const std::string& fileData, int channel) {
  std::size_t at = 0;
  for (;;) {
    const std::size_t channelEnd = fileData.find('\x1e', at);
    if (channelEnd == std::string::npos) return {};
    const std::size_t pathEnd = fileData.find('\x1e', channelEnd + 1);
    if (pathEnd == std::string::npos) return {};
    const std::size_t timeEnd = fileData.find('\x1e', pathEnd + 1);
    if (std::atoi(fileData.substr(at, channelEnd - at).c_str()) == channel) {
      return fileData.substr(channelEnd + 1, pathEnd - channelEnd - 1);
    }
    if (timeEnd == std::string::npos) return {};
    at = timeEnd + 1;
  }
}

// Whether a channel's path from file data names a file ("null" where it has none).
bool IsFilePath(const std::string& path) { return !path.empty() && path != "null"; }

// Keeps a counter raised for as long as it lives.
class DepthGuard {
 public:
  explicit DepthGuard(int& depth) : depth_(depth) { ++depth_; }
  ~DepthGuard() { --depth_; }
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;

 private:
  int& depth_;
};

}  // namespace

CPlaybackController::~CPlaybackController() {
  // The viewer's streaming threads use the file manager until the window is gone; it goes
  // first here, then the controls.
  client_.ReleaseServer();
  tiledeck_.Reset();
  hourline_.Reset();
  daygrid_.Reset();
}

void CPlaybackController::InitControls(IMainWindowView* owner, Controls controls) {
  client_.CreateServer();
  InitControls(owner, std::move(controls), client_.GetServer());
}

void CPlaybackController::InitControls(IMainWindowView* owner, Controls controls,
                                       ComPtr<IVaultkeeper> server) {
  owner_ = owner;
  client_.SetServer(std::move(server));
  daygrid_ = std::move(controls.daygrid);
  hourline_ = std::move(controls.hourline);
  tiledeck_ = std::move(controls.tiledeck);
  // The viewer hands it down to the stream source, which keeps it without a reference.
  if (tiledeck_) {
    if (ComPtr<IVaultkeeper> s = client_.GetServer()) tiledeck_->SetVaultkeeperObject(s.Get());
  }
}

void CPlaybackController::DisconnectAtExit() {
  if (Connected()) ToggleConnection(kMediaAtExit);
}

bool CPlaybackController::ToggleConnection(int mediaIndex) {
  // Without all three controls there is nothing to show a medium in: it stays unconnected.
  if (!daygrid_ || !hourline_ || !tiledeck_) return false;
  if (owner_) owner_->SendCommand(kCmdStop);
  if (client_.ToggleMedia(mediaIndex)) {
    if (mediaIndex == kMediaSingleFile) dvrType_ = client_.GetDvrType(kMediaSingleFile);
    int channel = client_.GetDefaultChannel();
    const int recordDate = client_.GetRecordDate();
    // A channel the recorder does not have would leave the viewer on nothing.
    if (channel < 0 || channel >= ChannelCount(dvrType_)) channel = 0;
    SelectChannel(channel);
    tiledeck_->Connect();
    tiledeck_->put_DvrType(dvrType_);
    tiledeck_->get_VisibleChannelGroup(&visibleGroup_);
    hourline_->put_VisibleChannelGroup(visibleGroup_);
    std::int32_t year = 0;
    std::int32_t month = 0;
    if (recordDate > 0) {
      const std::time_t t = recordDate;
      std::tm broken{};
      gmtime_r(&t, &broken);
      year = broken.tm_year + 1900;
      month = broken.tm_mon + 1;
      daygrid_->put_CurrentYear(year);
      daygrid_->put_CurrentMonth(month);  // fires MonthSelect
    } else {
      daygrid_->get_CurrentYear(&year);  // fires MonthSelect
      daygrid_->get_CurrentMonth(&month);
    }
    daygrid_->put_DayState(client_.GetDayState(year, month));  // may fire DaySelect
    return true;
  }
  tiledeck_->Disconnect();
  hourline_->put_VisibleChannelGroup(0);
  daygrid_->put_DayState(0);
  hourline_->put_TimeState("");
  return false;
}

void CPlaybackController::NextChannels() {
  if (!Connected()) return;
  tiledeck_->ShowNextChannels();
  ReloadDay();
}

void CPlaybackController::ReloadDay() {
  if (!Connected()) return;
  tiledeck_->get_VisibleChannelGroup(&visibleGroup_);
  hourline_->put_VisibleChannelGroup(visibleGroup_);
  std::int32_t day = 0;
  daygrid_->get_CurrentDay(&day);
  if (day == 0) {
    hourline_->put_TimeState("");
    tiledeck_->Connect();
    return;
  }
  hourline_->put_TimeState(client_.GetTimeState(day));
  TimeOfDay bar{0, 0, 0};
  hourline_->GetTimeBarPosition(&bar.hour, &bar.minute, &bar.second);
  // Only the seconds go back: 12:00:00 becomes 12:00:-1, which the timeline reads as the
  // second before the minute.
  ShowFrameAt(bar.hour, bar.minute, bar.second - 1);
}

void CPlaybackController::ChangeViewMode(int mode) {
  if (IsRunningMode(playState_) || !tiledeck_) return;
  tiledeck_->SetViewMode(mode);
  ReloadDay();
}

TimeOfDay CPlaybackController::GetStartPosition(int type) {
  if (!Connected()) return kNoPosition;
  stepBackInto_ = kNoPosition;
  stepOnFromFilesEnd_ = false;
  hourline_->put_VisibleChannelGroup(0xFFFFFFFFu);

  TimeOfDay p = kNoPosition;
  bool fromTheDaysFirstSecond = false;
  const KeptFrame kept = keptFrame_;
  keptFrame_ = {};
  auto timeBar = [&] {
    TimeOfDay t{0, 0, 0};
    hourline_->GetTimeBarPosition(&t.hour, &t.minute, &t.second);
    return t;
  };
  switch (type) {
    case kPlay:
    case kFastForward:
    case kReversePlay:
    case kFastBackward: {
      const bool forward = type == kPlay || type == kFastForward;
      if (!forward) {
        // With the bar on the day's first start (after a step back from there, the No Data
        // picture of the second before shows under it) nothing lies earlier to play: the
        // picture stays as it is. Started there, the timeline would stop play at once, and a
        // file loaded after No Data would have opened black. The timeline answers that start
        // as the previous end where no end lies before the bar.
        TimeOfDay end{0, 0, 0};
        hourline_->GetPrevEndPosition(&end.hour, &end.minute, &end.second);
        if (!end.IsPosition() || Seconds(end) >= Seconds(timeBar())) {
          // A frame on screen in that second may be later than the second's key frame, the
          // day's first: backward play shows it and stops there, the bar's move onto the
          // start notwithstanding. On that key frame itself, the run shows nothing and ends.
          ReadShownFrame();
          const bool frameInTheFirstSecond = shownFrame_.second == Seconds(timeBar());
          shownFrame_ = {};
          if (!frameInTheFirstSecond) break;
          fromTheDaysFirstSecond = true;
        }
      }
      std::int32_t valid = 0;
      hourline_->IsTimeBarPositionValid(forward ? 0 : 1, &valid);
      if (valid) {
        // The bar stands on the frame on screen (the stop put it there); the source goes on
        // from the frame after it, or backward from the key frame before it.
        p = timeBar();
      } else {
        TimeOfDay next{0, 0, 0};
        if (forward) {
          hourline_->GetNextStartPosition(&next.hour, &next.minute, &next.second);
        } else {
          hourline_->GetPrevEndPosition(&next.hour, &next.minute, &next.second);
        }
        if (next.IsPosition()) {
          hourline_->SetTimeBarPosition(next.hour, next.minute, next.second);
          p = next;
        }
      }
      break;
    }
    case kStepForward: {
      const TimeOfDay t = timeBar();
      if (t == TimeOfDay{24, 0, 0}) break;
      stepOnFromFilesEnd_ = true;
      p = t;
      if (p.second == 60) {
        p.second = 0;
        ++p.minute;
      }
      if (p.minute == 60) {
        p.minute = 0;
        ++p.hour;
      }
      hourline_->SetTimeBarPosition(p.hour, p.minute, p.second);
      break;
    }
    case kStepBackward: {
      TimeOfDay t = timeBar();
      // A step back that showed its second's own key frame leaves the bar on the second
      // before that frame until its end settles it: a step meanwhile goes on from the frame
      // on screen.
      ReadShownFrame();
      if (shownFrame_.second == Seconds(t) + 1) t = TimeOfSeconds(shownFrame_.second);
      if (t == TimeOfDay{0, 0, 0}) break;
      p = t;
      SecondBack(p);
      // The second before lies in an earlier file: the key frame of the second on screen
      // comes first, in its own file, when it is earlier than the frame; the step's end goes
      // on into the earlier file when it showed nothing.
      if (shownFrame_.second == Seconds(t)) {
        const std::string onScreen = ShownPath();
        if (IsFilePath(onScreen) && ShownPathAt(p) != onScreen) {
          stepBackInto_ = p;
          p = t;
        }
      }
      hourline_->SetTimeBarPosition(p.hour, p.minute, p.second);
      break;
    }
    case kGoToLast:
    case kGoToFirst:
      // Under the step mode a drag or step left, the timeline would not move the bar back.
      hourline_->put_PlaybackMode(type);
      if (type == kGoToLast) {
        hourline_->GoToLast();
      } else {
        hourline_->GoToFirst();
      }
      p = timeBar();
      break;
    default:
      break;
  }
  // Stopped on a kept frame, the frame after it (backward, the key frame before it) is the
  // first of the file loaded after it: from there, with the bar not moved since, as after a
  // drag. The other way, the kept frame's own file loads again.
  if (p.IsPosition() && type <= kStepBackward && kept.second >= 0 &&
      kept.second == Seconds(timeBar()) &&
      IsForward(type) == (Seconds(kept.loadedAt) > kept.second)) {
    stepBackInto_ = kNoPosition;
    p = kept.loadedAt;
    hourline_->SetTimeBarPosition(p.hour, p.minute, p.second);
    if (PlaybackTimeBlock* block = PlaybackTimeView()) WriteField(block->SeekFlag, 1);
  }
  if (!p.IsPosition()) {
    stepBackInto_ = kNoPosition;
    stepOnFromFilesEnd_ = false;
    return kNoPosition;
  }
  daysEndSecond_ = -1;
  playsToTheDaysStart_ = fromTheDaysFirstSecond;
  shownFrame_ = {};
  playState_ = type;
  hourline_->put_PlaybackMode(type);
  return p;
}

bool CPlaybackController::SeekAndPlay(TimeOfDay p) {
  DepthGuard depth(playLoopDepth_);
  if (IsRunningMode(playState_)) {
    daygrid_->EnableControl(0);
    hourline_->EnableControl(0);
  } else if (playState_ == kStepForward) {
    daygrid_->EnableControl(1);
    hourline_->EnableControl(1);
  }
  for (;;) {
    PutFileData(client_.GetFileData(p.hour, p.minute, p.second), p);
    tiledeck_->put_PlaybackMode(playState_);
    hourline_->SetTimeBarPosition(p.hour, p.minute, p.second);
    if (playState_ == kStopped) return false;
    std::int32_t valid = 0;
    hourline_->IsTimeBarPositionValid(IsForward(playState_) ? 0 : 1, &valid);
    if (!valid) return false;
    const HRESULT hr = tiledeck_->Play();
    if (hr == S_OK) return true;
    if (FAILED(hr)) {
      // A viewer that cannot play will not play a second later either.
      SendStop();
      return false;
    }
    if (playState_ == kStopped) return false;
    if (IsForward(playState_)) {
      SecondOn(p);
      if (p.hour >= 24) return false;
    } else {
      SecondBack(p);
      if (p.hour < 0) return false;
    }
    std::this_thread::sleep_for(kRetryPause);
  }
}

void CPlaybackController::ShowFrameAt(int hour, int minute, int second) {
  if (!Connected()) return;
  keptFrame_ = {};
  playState_ = kStepForward;
  stepOnFromFilesEnd_ = false;  // a time shown, not a step from the frame on screen
  hourline_->put_PlaybackMode(kStepForward);
  SeekAndPlay({hour, minute, second});
}

void CPlaybackController::StopPlayback() {
  if (!Connected()) return;
  const bool wasPlaying = IsRunningMode(playState_);
  const bool forward = IsForward(playState_);
  playState_ = kStopped;
  daysEndSecond_ = -1;
  playsToTheDaysStart_ = false;
  shownFrame_ = {};
  stepBackInto_ = kNoPosition;
  stepOnFromFilesEnd_ = false;
  tiledeck_->Stop();
  daygrid_->EnableControl(1);
  hourline_->put_PlaybackMode(kStopped);
  hourline_->EnableControl(1);
  // Stopped, the position is the frame on screen. While playing, the bar and the shared
  // playback time follow the frames the source reads, a frame or more ahead of the screen
  // (across a gap, by the gap), and twice a second only: they take that frame's time, and
  // every mode goes on from there. A step or a go-to put it there at its end already, and a
  // drag into a gap may have moved it since: the source goes on from the frame on screen by
  // itself.
  if (wasPlaying) {
    ReadShownFrame();
    NoteKeptFrame(forward);
    PutBarOnShownFrame();
  }
}

void CPlaybackController::NoteKeptFrame(bool forward) {
  keptFrame_ = {};
  if (shownFrame_.second < 0 || !fileDataAt_.IsPosition()) return;
  // Play crossed into the loaded file, which has shown nothing yet: the pane still shows the
  // last frame of the file before (backward, the first of the file after). Play inside the
  // loaded file shows frames from the time it was given for on (backward, before it).
  const int loadedAt = Seconds(fileDataAt_);
  if (forward ? loadedAt <= shownFrame_.second : loadedAt >= shownFrame_.second) return;
  const std::string loaded = ShownPath();
  if (!IsFilePath(loaded) || ShownPathAt(TimeOfSeconds(shownFrame_.second)) == loaded) return;
  keptFrame_ = {shownFrame_.second, fileDataAt_};
}

bool CPlaybackController::SettleAfterStep() {
  if (playState_ < kStepForward || playState_ > kGoToFirst) return false;
  if (!Connected()) return true;
  const TimeOfDay into = stepBackInto_;
  const bool stepOn = stepOnFromFilesEnd_;
  stepBackInto_ = kNoPosition;
  stepOnFromFilesEnd_ = false;
  shownFrame_ = {};
  ReadShownFrame();
  if (shownFrame_.second < 0) {
    // The step showed nothing: it met the end of its file (backward, the start).
    if (playState_ == kStepBackward && into.IsPosition()) {
      StepBackInto(into);
    } else if (playState_ == kStepForward && stepOn) {
      StepIntoNextFile();
    }
    return true;
  }
  // The bar may stand a second off the frame: a step into the next second, a step back that
  // showed its own second's key frame, the last end a second past the last frame. It moves
  // there as a stopped bar does, with no end or boundary events, and keeps the step's mode.
  hourline_->put_PlaybackMode(kStopped);
  PutBarOnShownFrame();
  hourline_->put_PlaybackMode(playState_);
  return true;
}

void CPlaybackController::StepIntoNextFile() {
  const std::string ended = ShownPath();
  TimeOfDay p{0, 0, 0};
  hourline_->GetTimeBarPosition(&p.hour, &p.minute, &p.second);
  SecondOn(p);
  if (!IsFilePath(ended) || p.hour >= 24) return;
  std::string next = ShownPathAt(p);
  if (!IsFilePath(next)) {
    // A gap follows: on to the next recording's start (the timeline answers a second into
    // it).
    TimeOfDay start{0, 0, 0};
    hourline_->GetNextStartPosition(&start.hour, &start.minute, &start.second);
    if (!start.IsPosition()) return;
    SecondBack(start);
    if (Seconds(start) <= Seconds(p)) return;
    p = start;
    next = ShownPathAt(p);
  }
  if (!IsFilePath(next) || next == ended) return;
  // The frame after a file's last is the first of the file that follows: the step shows the
  // first frame at that time, as after a drag, whatever the new file's millisecond counter
  // says.
  if (PlaybackTimeBlock* block = PlaybackTimeView()) WriteField(block->SeekFlag, 1);
  SeekAndPlay(p);
}

void CPlaybackController::StepBackInto(TimeOfDay p) {
  if (!IsFilePath(ShownPathAt(p))) {
    // A gap lies before: on to the earlier recording's last second (its end, before the bar,
    // is a second past it). Where none ends earlier, the second before is the day's start.
    TimeOfDay end{0, 0, 0};
    hourline_->GetPrevEndPosition(&end.hour, &end.minute, &end.second);
    if (end.IsPosition() && Seconds(end) <= Seconds(p)) {
      SecondBack(end);
      p = end;
    }
  }
  SeekAndPlay(p);
}

std::string CPlaybackController::ShownPath() const {
  return PathOfChannel(fileData_, LowestChannel(visibleGroup_));
}

std::string CPlaybackController::ShownPathAt(TimeOfDay p) {
  return PathOfChannel(client_.GetFileData(p.hour, p.minute, p.second),
                       LowestChannel(visibleGroup_));
}

void CPlaybackController::PutBarOnShownFrame() {
  if (shownFrame_.second < 0) return;
  const TimeOfDay t = TimeOfSeconds(shownFrame_.second);
  hourline_->SetTimeBarPosition(t.hour, t.minute, t.second);
  if (PlaybackTimeBlock* block = PlaybackTimeView()) {
    WriteField(block->CurrentTime, shownFrame_.time);
  }
  shownFrame_ = {};
}

void CPlaybackController::OnMonthSelect(int year, int month) {
  if (!Connected()) return;
  const std::uint32_t mask = client_.GetDayState(year, month);
  daygrid_->put_DayState(mask);  // a non-zero mask fires DaySelect
  if (mask == 0) {
    hourline_->put_TimeState("");
    tiledeck_->Connect();
  }
}

void CPlaybackController::OnDaySelect(int day) {
  if (!hourline_) return;
  const std::string timeState = client_.GetTimeState(day);
  hourline_->SetDate(day);
  hourline_->put_TimeState(timeState);
  const TimeOfDay p = GetStartPosition(kGoToFirst);
  if (p.IsPosition()) SeekAndPlay(p);
}

void CPlaybackController::ReselectDay() {
  if (!Connected()) return;
  std::int32_t day = 0;
  daygrid_->get_CurrentDay(&day);
  if (day != 0) OnDaySelect(day);
}

void CPlaybackController::SetFirstChannel(int row) {
  if (hourline_) hourline_->put_FirstChannel(row);
}

void CPlaybackController::SelectChannel(int channel) {
  if (!Connected()) return;
  tiledeck_->put_ChannelSelect(channel);
  ReloadDay();
}

void CPlaybackController::ContinueAtBoundary(int kind) {
  // The play loop (or a continuation) under us plays at the new position itself.
  if (playLoopDepth_ > 0) return;
  if (!IsRunningMode(playState_)) return;
  // Backward, the viewer walks back through its file by itself, across its gaps, and its end
  // of stream at the file's first frame plays on into the previous file. The bar follows the
  // frames the source hands on, a key frame or two (a second or two) before they are shown:
  // moving on from it would cut those frames, a recording's first among them.
  if (!IsForward(playState_)) return;
  DepthGuard depth(playLoopDepth_);
  tiledeck_->Stop();
  TimeOfDay p{0, 0, 0};
  if (kind == 1 || kind == 3) {
    hourline_->GetTimeBarPosition(&p.hour, &p.minute, &p.second);
  } else if (kind == 2) {
    hourline_->GetNextStartPosition(&p.hour, &p.minute, &p.second);
    if (!p.IsPosition()) {
      // Nothing recorded further on: the end of the day, as the timeline's end event says.
      if (owner_) owner_->SendCommand(kCmdStop);
      return;
    }
    hourline_->SetTimeBarPosition(p.hour, p.minute, p.second);
    if (playState_ == kStopped) return;
  } else {
    return;
  }
  const int state = playState_;
  PutFileData(client_.GetFileData(p.hour, p.minute, p.second), p);
  tiledeck_->put_PlaybackMode(state);
  const HRESULT hr = tiledeck_->Play();
  if (hr == S_OK || playState_ != state) return;
  // An interval's end is one second past its last frame, so the shown channel may have
  // nothing there: the play sequence retries from it; a viewer left stopped would otherwise
  // hold the playing buttons for good.
  if (hr != S_FALSE || !SeekAndPlay(p)) {
    if (playState_ == state && owner_) owner_->SendCommand(kCmdStop);
  }
}

bool CPlaybackController::ContinueAfterEnd() {
  if (!IsRunningMode(playState_)) return false;
  // The day's last recording has played out, or backward its first frame has been shown.
  if (daysEndSecond_ >= 0 || playsToTheDaysStart_) return false;
  // Forward, the loop under us goes on by itself; backward, an end met inside it stops, as
  // before the backward continuation existed.
  if (playLoopDepth_ > 0) return IsForward(playState_);
  DepthGuard depth(playLoopDepth_);
  // The file just played to its end (backward: to its first frame), or to damage inside it.
  // The bar follows the frames only twice a second, so it may stand a second or two short of
  // the frame on screen: play goes on after that frame, so that none is shown again.
  const int shown = LowestChannel(visibleGroup_);
  const std::string ended = PathOfChannel(fileData_, shown);
  const bool forward = IsForward(playState_);
  TimeOfDay bar{0, 0, 0};
  hourline_->GetTimeBarPosition(&bar.hour, &bar.minute, &bar.second);
  ReadShownFrame();
  if (shownFrame_.second >= 0 && (forward ? shownFrame_.second > Seconds(bar)
                                          : shownFrame_.second < Seconds(bar))) {
    bar = TimeOfSeconds(shownFrame_.second);
  }
  return forward ? PlayOnForward(bar, shown, ended) : PlayOnBackward(bar, shown, ended);
}

void CPlaybackController::ReadShownFrame() {
  std::int32_t time = 0;
  if (tiledeck_->GetShownTime(&time) != S_OK || time <= 0) return;
  const std::time_t t = time;
  std::tm parts{};
  if (!gmtime_r(&t, &parts)) return;
  std::int32_t day = 0;
  daygrid_->get_CurrentDay(&day);
  if (parts.tm_mday != day) return;
  shownFrame_ = {(parts.tm_hour * 60 + parts.tm_min) * 60 + parts.tm_sec, time};
}

void CPlaybackController::PassShownKeyFrame(TimeOfDay& p, bool forward, int channel,
                                            const std::string& ended) {
  if (shownFrame_.second < 0 || !IsFilePath(ended)) return;
  // A second whose own key frame damage took plays from the key frame before it.
  const std::int64_t shownKey = client_.GetPositionAtTime(ended, shownFrame_.time, channel);
  if (shownKey < 0) return;
  while (p.hour >= 0 && p.hour < 24) {
    const std::int32_t t = shownFrame_.time + (Seconds(p) - shownFrame_.second);
    if (client_.GetPositionAtTime(ended, t, channel) != shownKey) return;
    if (forward) {
      SecondOn(p);
    } else {
      SecondBack(p);
    }
  }
}

bool CPlaybackController::PlayAtIfAnotherFile(TimeOfDay p, int shown, const std::string& ended,
                                              HRESULT* hr) {
  *hr = S_FALSE;
  std::string data = client_.GetFileData(p.hour, p.minute, p.second);
  // Without the frame on screen, a second of the ended file may be one already shown.
  if (shownFrame_.second < 0 && IsFilePath(ended) &&
      PathOfChannel(data, shown) == ended) {
    return false;
  }
  const int state = playState_;
  PutFileData(data, p);
  tiledeck_->put_PlaybackMode(state);
  *hr = tiledeck_->Play();
  return *hr == S_OK || playState_ != state;
}

bool CPlaybackController::PlayOnForward(TimeOfDay p, int shown, const std::string& ended) {
  const int state = playState_;
  SecondOn(p);
  PassShownKeyFrame(p, true, shown, ended);
  // Each pass moves on to a later start, so the passes end with the day's recordings. Where
  // the shown channel has nothing, the next start is asked for rather than second after
  // second: another channel may record on for hours.
  for (;;) {
    if (p.hour >= 24) return false;
    hourline_->SetTimeBarPosition(p.hour, p.minute, p.second);  // the last end stops here
    if (playState_ != state) return true;
    std::int32_t valid = 0;
    hourline_->IsTimeBarPositionValid(0, &valid);
    HRESULT hr = S_FALSE;
    if (valid && PlayAtIfAnotherFile(p, shown, ended, &hr)) return true;
    if (FAILED(hr)) return false;
    TimeOfDay next{0, 0, 0};
    hourline_->GetNextStartPosition(&next.hour, &next.minute, &next.second);
    if (!next.IsPosition()) return false;
    // The timeline answers a second into the recording; it plays from its first frame.
    SecondBack(next);
    if (Seconds(next) <= Seconds(p)) {
      SecondOn(p);
    } else {
      p = next;
    }
  }
}

bool CPlaybackController::PlayOnBackward(TimeOfDay bar, int shown, const std::string& ended) {
  const int state = playState_;
  // Each pass tries the second before the bar, then moves the bar back to the latest end
  // before it (an end is a second past the recording's last frame, so the second before it
  // is that recording's last), until the day's first start stops.
  for (;;) {
    TimeOfDay end{0, 0, 0};
    hourline_->GetPrevEndPosition(&end.hour, &end.minute, &end.second);
    TimeOfDay p = bar;
    SecondBack(p);
    PassShownKeyFrame(p, false, shown, ended);
    if (p.hour < 0) return false;
    hourline_->SetTimeBarPosition(p.hour, p.minute, p.second);  // the first start stops here
    if (playState_ != state) return true;
    std::int32_t valid = 0;
    hourline_->IsTimeBarPositionValid(1, &valid);
    HRESULT hr = S_FALSE;
    if (valid && PlayAtIfAnotherFile(p, shown, ended, &hr)) return true;
    if (FAILED(hr) || !end.IsPosition()) return false;
    if (Seconds(end) < Seconds(p)) {
      hourline_->SetTimeBarPosition(end.hour, end.minute, end.second);
      if (playState_ != state) return true;
      bar = end;
    } else {
      bar = p;
    }
  }
}

bool CPlaybackController::PlaysOnToTheDaysEnd() {
  if (playState_ != kPlay && playState_ != kFastForward) return false;
  // A bar move of the play sequence itself: there is nothing to play there.
  if (playLoopDepth_ > 0) return false;
  // The bar follows the frames that the source reads, a frame or so ahead of the screen:
  // the last second has only begun. It has been shown once the bar moves on to a later
  // second (or at the viewer's end of stream).
  TimeOfDay bar{0, 0, 0};
  hourline_->GetTimeBarPosition(&bar.hour, &bar.minute, &bar.second);
  if (daysEndSecond_ < 0) {
    daysEndSecond_ = Seconds(bar);
    return true;
  }
  return Seconds(bar) <= daysEndSecond_;
}

bool CPlaybackController::PlaysOnToTheDaysStart() {
  if (playState_ != kReversePlay && playState_ != kFastBackward) return false;
  // A bar move of the play sequence itself: the viewer shows nothing earlier, unless play
  // started in that very second, later than its first frame.
  if (playLoopDepth_ > 0) return playsToTheDaysStart_;
  // The bar has met the frame the source handed on last, which is still to be shown (a key
  // frame stands up to a second backward). The source ends its run with it, at the first
  // frame of its file or of the day, and that end of stream stops play.
  playsToTheDaysStart_ = true;
  return true;
}

int CPlaybackController::VideoPropertyIncrement(int property, int increment) {
  int value = -1;
  if (tiledeck_) tiledeck_->VideoPropertyIncrement(property, increment, &value);
  return value;
}

int CPlaybackController::AudioPropertyIncrement(int property, int increment) {
  int value = -1;
  if (tiledeck_) tiledeck_->AudioPropertyIncrement(property, increment, &value);
  return value;
}

int CPlaybackController::QueryDvrType(int mediaIndex) {
  dvrType_ = client_.GetDvrType(mediaIndex);
  return dvrType_;
}

int CPlaybackController::Print() {
  if (tiledeck_) tiledeck_->Print();
  return 1;
}

int CPlaybackController::Save() {
  if (tiledeck_) tiledeck_->Save();
  return 1;
}

void CPlaybackController::PutFileData(const std::string& fileData, TimeOfDay at) {
  fileData_ = fileData;
  fileDataAt_ = at;
  tiledeck_->put_FileData(fileData);
}

void CPlaybackController::SendStop() {
  if (owner_) {
    owner_->SendCommand(kCmdStop);
  } else {
    StopPlayback();
  }
}

}  // namespace korvelle::app
