#include "source/reelfeed_video_pin.h"

#include <algorithm>

#include "common/playback_time_block.h"
#include "common/presented_frame_query.h"
#include "platform/media_element.h"
#include "source/record_time.h"
#include "source/reelfeed_pin_support.h"

namespace korvelle {
namespace {

// A gap in the recording shows as a pause of at most three seconds.
constexpr int kMaxDelayMs = 3000;

bool IsForward(int mode) { return mode == 1 || mode == 3 || mode == 5; }
bool IsBackward(int mode) { return mode == 2 || mode == 4; }

}  // namespace

CReelfeedVideoPin::CReelfeedVideoPin(CBackupStreamReader* reader, GstElement* element,
                                     GstPad* pad)
    : reader_(reader),
      element_(element),
      pad_(pad),
      frame_(CBackupStreamReader::kFrameBufferSize) {}

GstCaps* CReelfeedVideoPin::CurrentCaps() const {
  return gst_caps_new_simple("video/mpeg", "mpegversion", G_TYPE_INT, 4, "systemstream",
                             G_TYPE_BOOLEAN, FALSE, "width", G_TYPE_INT, reader_->GetWidth(),
                             "height", G_TYPE_INT, reader_->GetHeight(), nullptr);
}

HRESULT CReelfeedVideoPin::OnThreadCreate() {
  std::lock_guard pin(pinLock_);
  loopBegun_ = false;
  endAtOnce_ = false;
  completedAfterFrame_ = false;
  runStart_ = givenTime_.load(std::memory_order_relaxed);

  PlaybackTimeBlock* block = PlaybackTimeView();
  // After a drag of the time bar a step shows the first frame at the time; otherwise it
  // goes on past the frame the last run ended on. A run that ended at its own size change
  // before showing anything has not used its target up. A run that played (not a step) was
  // stopped with the source a frame or so ahead of the screen: the step goes on past the
  // frame on screen.
  if (block && ReadField(block->SeekFlag)) {
    stepTarget_ = 0;
    hasShownFrame_ = false;
  } else if (!repeatRun_) {
    stepTarget_ = milliseconds_;
    int shown = 0;
    std::int32_t shownSecond = 0;
    if (playMode_ == 5 && shownInLoop_) {
      // A step ends on the frame it showed.
      shownFrame_ = milliseconds_;
      shownSecond_ = seconds_;
      hasShownFrame_ = true;
    } else if (playMode_ != 5 && PresentedFrame(&shown, &shownSecond)) {
      stepTarget_ = shown;
      shownFrame_ = shown;
      shownSecond_ = shownSecond;
      hasShownFrame_ = true;
    } else if (hasShownFrame_) {
      // The last loop put nothing of its own on screen: the frame there stays the one known
      // before it, and a step goes on past it (the loop's last read, at the end of the data,
      // read none).
      stepTarget_ = shownFrame_;
    }
    // Otherwise nothing on screen is known of this file: the step goes on from the last read.
  }
  repeatRun_ = false;
  deliveredAny_ = false;
  shownInLoop_ = false;
  playMode_ = reader_->GetPlaybackMode();
  if (block) WriteField(block->SeekFlag, 0);

  if (!reader_->OpenFile()) {
    // Whatever position the last run left, a file that does not open ends this run.
    endAtOnce_ = true;
    return S_FALSE;
  }

  const std::int32_t time = reader_->GetCurrentTime();
  // A run that starts at the frame on screen (its second, or the one next to it: after a step
  // into the next second, or backward from a recording's end) goes on from it. From anywhere
  // else (the bar moved since, into a gap) it plays what lies there.
  fromShownFrame_ = hasShownFrame_ && time >= shownSecond_ - 1 && time <= shownSecond_ + 1;
  std::int64_t p = reader_->LookupPositionAtTime(time);
  bool atKeyFrame = true;
  if (p < 0) {
    // Position 0 is the file's first record; only the reset after Load names no place.
    const bool placed = reader_->HasVideoPosition();
    const std::int64_t base = placed ? reader_->GetVideoPosition() : p;
    if (playMode_ == 1 || playMode_ == 3) {
      p = reader_->LookupNextPosition(time, base);
      // From a place a run left, the next position is any frame: one after a key frame
      // (after a size change restart at a second without one, a file cut inside the next
      // key frame) has no picture to decode against.
      atKeyFrame = !placed;
    } else if (IsBackward(playMode_)) {
      p = reader_->LookupPreviousPosition(time, base);
    }
    if ((playMode_ >= 1 && playMode_ <= 4) && p == kNoPosition) {
      // No position at all: a later run reads on from where the last one stopped, but a
      // run right after Load has nowhere to read from and ends with the end of the data.
      if (!placed) endAtOnce_ = true;
      return S_FALSE;
    }
  }
  // A step back shows the key frame before the frame on screen: the one of the second on
  // screen when that is earlier than the frame, else the one at the time asked (the second
  // before). Asked for the second on screen itself (the second before lies in another
  // file), it shows nothing else.
  stepBackFallback_ = false;
  if (playMode_ == 6 && fromShownFrame_ &&
      (time == shownSecond_ - 1 || time == shownSecond_)) {
    const std::int64_t own = reader_->LookupPositionAtTime(shownSecond_);
    if (own >= 0) {
      stepBackFallback_ = true;
      fallbackPosition_ = time == shownSecond_ ? kNoPosition : p;
      fallbackAtKeyFrame_ = atKeyFrame;
      p = own;
      atKeyFrame = true;
    }
  }
  reader_->SetVideoPosition(p, atKeyFrame);
  if (block) WriteField(block->ShowFrames, 0);
  return S_OK;
}

bool CReelfeedVideoPin::PresentedFrame(int* milliseconds, std::int32_t* second) const {
  if (handedOnCount_ == 0) return false;
  GstQuery* query = NewPresentedFrameQuery();
  GstClockTime pts = GST_CLOCK_TIME_NONE;
  std::int32_t seconds = 0;
  const bool answered = gst_pad_peer_query(pad_, query) && ParsePresentedFrame(query, &pts, &seconds);
  gst_query_unref(query);
  if (!answered) return false;
  const std::size_t kept = std::min(handedOnCount_, kHandedOnKept);
  for (std::size_t i = 0; i < kept; ++i) {
    const HandedOn& f = handedOn_[(handedOnCount_ - 1 - i) % kHandedOnKept];
    if (f.pts == pts && f.seconds == seconds) {
      *milliseconds = f.milliseconds;
      *second = f.seconds;
      return true;
    }
  }
  return false;
}

HRESULT CReelfeedVideoPin::OnThreadDestroy() {
  std::lock_guard pin(pinLock_);
  reader_->Close();
  return S_OK;
}

void CReelfeedVideoPin::BeginLoop() {
  loopBegun_ = true;
  PlaybackTimeBlock* block = PlaybackTimeView();
  hasShownDay_ = block != nullptr;
  shownDay_ = block ? ReadField(block->ShownDay) : 0;
  firstSample_ = true;
  passedOnce_ = false;
  streamTime_ = 0;
  handedOnCount_ = 0;
  length_ = frameKind_ = milliseconds_ = delay_ = seconds_ = 0;
  formatWidth_ = reader_->GetWidth();
  formatHeight_ = reader_->GetHeight();
  PushRunStart(pad_, element_, "video", CurrentCaps());
}

void CReelfeedVideoPin::EndLoop() { gst_pad_pause_task(pad_); }

void CReelfeedVideoPin::Pass() {
  if (!loopBegun_) BeginLoop();
  if (endAtOnce_) {
    EndOfData();
    return;
  }
  // The pause keeps later passes from spinning; the run's first read need not wait for it.
  if (passedOnce_) SleepOnePass();
  passedOnce_ = true;
  HRESULT r = reader_->ReadVideoFrame(frame_.data(), &length_, &frameKind_, &seconds_,
                                      &milliseconds_, &delay_);
  // A read that yields nothing carries no time and never ends the day. Backward, a frame of
  // an earlier day ends it too: the day's first frame was the last one to show.
  if (r == S_OK && hasShownDay_ &&
      (IsFrameAfterShownDay(seconds_, runStart_, shownDay_) ||
       (IsBackward(playMode_) && IsFrameBeforeShownDay(seconds_, runStart_, shownDay_)))) {
    r = E_FAIL;
  }
  if (delay_ > kMaxDelayMs) {
    // The time cut off still counts for the step target. Unsigned: the counter may wrap.
    milliseconds_ = static_cast<int>(static_cast<std::uint32_t>(milliseconds_) +
                                     static_cast<std::uint32_t>(delay_ - kMaxDelayMs));
    delay_ = kMaxDelayMs;
  }
  if (r == S_FALSE) {
    length_ = 0;
    if (reader_->GetVideoPosition() < 0) {
      // Nothing left to read in this run: one completion (none again when one followed the
      // last frame), and the loop rests instead of waking every millisecond.
      if (!completedAfterFrame_) PostGraphEvent(element_, EC_COMPLETE, playMode_, 0);
      EndLoop();
      return;
    }
  } else if (r != S_OK) {
    EndOfData();
    return;
  }
  if (formatWidth_ != reader_->GetWidth() || formatHeight_ != reader_->GetHeight()) {
    PictureSizeChange();
    return;
  }
  // An empty pass hands nothing on: the decoder expects whole frames.
  if (length_ == 0) return;
  // Backward the key frames are read one by one: one not before the frame on screen is
  // passed over.
  if (IsBackward(playMode_) && !Shows()) return;
  if (stepBackFallback_) {
    stepBackFallback_ = false;
    if (!BeforeShownFrame()) {
      // The frame on screen is its second's key frame: the step shows the one before.
      reader_->SetVideoPosition(fallbackPosition_, fallbackAtKeyFrame_);
      return;
    }
  }
  if (!DeliverFrame()) return;

  if (playMode_ >= 6) PostGraphEvent(element_, EC_COMPLETE, playMode_, 0);
  if (playMode_ == 5 && milliseconds_ > stepTarget_) {
    PostGraphEvent(element_, EC_COMPLETE, 5, 0);
    EndLoop();
    return;
  }
  completedAfterFrame_ = false;
  // Position 0 is a place to read (a file's first record, backward), not the end.
  if (reader_->GetVideoPosition() < 0) {
    PostGraphEvent(element_, EC_COMPLETE, playMode_, 0);
    completedAfterFrame_ = true;
  }
}

bool CReelfeedVideoPin::Shows() const {
  if (playMode_ == 5) return milliseconds_ > stepTarget_;
  if (!fromShownFrame_ || playMode_ < 1 || playMode_ > 4) return true;
  return IsForward(playMode_) ? SinceShownFrame() > 0 : BeforeShownFrame();
}

std::int32_t CReelfeedVideoPin::SinceShownFrame() const {
  // By the counter's difference, so that a wrap of it between the two changes nothing.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(milliseconds_) -
                                   static_cast<std::uint32_t>(shownFrame_));
}

void CReelfeedVideoPin::ForgetShownFrame() {
  std::lock_guard pin(pinLock_);
  hasShownFrame_ = false;
  handedOnCount_ = 0;
}

bool CReelfeedVideoPin::DeliverFrame() {
  const bool show = Shows();
  if (PlaybackTimeBlock* block = PlaybackTimeView()) {
    WriteField(block->ShowFrames, show ? 1 : 0);
    WriteField(block->CurrentTime, seconds_);
  }
  // Only a key frame that opens the run is a sync point.
  GstBuffer* buffer =
      MakeSampleBuffer(frame_.data(), length_, firstSample_ && frameKind_ == 1, firstSample_);
  firstSample_ = false;
  if (playMode_ == 5) delay_ = milliseconds_ < stepTarget_ ? 10 : 100;
  // Forward from the key frame before the frame on screen, the frames up to it are decoded
  // unseen and take no time: the frame after it is due at once.
  if (!show && playMode_ != 5) delay_ = 0;
  // A step back of the millisecond counter gives a negative delay; time never runs back.
  const GstClockTime duration = static_cast<GstClockTime>(std::max(delay_, 0)) * GST_MSECOND;
  GST_BUFFER_PTS(buffer) = streamTime_;
  GST_BUFFER_DURATION(buffer) = duration;
  handedOn_[handedOnCount_++ % kHandedOnKept] = {streamTime_, seconds_, milliseconds_};
  streamTime_ += duration;
  if (gst_pad_push(pad_, buffer) != GST_FLOW_OK) {
    gst_pad_push_event(pad_, gst_event_new_eos());
    EndLoop();
    return false;
  }
  deliveredAny_ = true;
  if (show) shownInLoop_ = true;
  return true;
}

void CReelfeedVideoPin::EndOfData() {
  gst_pad_push_event(pad_, gst_event_new_eos());
  const int mode = reader_->GetPlaybackMode();
  PlaybackTimeBlock* block = PlaybackTimeView();
  if (IsForward(mode)) {
    if (block) WriteField(block->CurrentTime, -1);
    reader_->SetPlaybackMode(0);
    PostGraphEvent(element_, EC_COMPLETE, playMode_, 0);
  } else if (IsBackward(mode)) {
    if (block) WriteField(block->CurrentTime, -2);
  }
  EndLoop();
}

void CReelfeedVideoPin::PictureSizeChange() {
  // The new run starts a second beyond the frame that changed, unless nothing has been shown
  // yet: then the changed frame is the run's very first and must not be skipped.
  if (deliveredAny_) {
    const std::int32_t time = reader_->GetCurrentTime();
    if (IsForward(playMode_)) reader_->SetCurrentTime(time + 1);
    if (IsBackward(playMode_)) reader_->SetCurrentTime(time - 1);
  } else {
    repeatRun_ = true;
  }
  const int width = reader_->GetWidth();
  const int height = reader_->GetHeight();
  PostGraphEvent(element_, EC_VIDEO_SIZE_CHANGED,
                 (width & 0xFFFF) | (static_cast<std::int64_t>(height & 0xFFFF) << 16), 0);
  EndLoop();
}

}  // namespace korvelle
