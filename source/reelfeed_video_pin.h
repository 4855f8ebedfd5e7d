#pragma once
// The source's video pad "1" ("Video Output"): MPEG-4 frames of the loaded channel, each
// time-stamped from the recorded interval to the next frame. Its task runs one buffer loop per
// run; the loop ends at the end of the data, at a picture size change or when a step run
// reaches its frame, and the task then waits for the run's end.
#include <gst/gst.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/hresult.h"
#include "source/backup_stream_reader.h"

namespace korvelle {

class CReelfeedVideoPin {
 public:
  CReelfeedVideoPin(CBackupStreamReader* reader, GstElement* element, GstPad* pad);
  CReelfeedVideoPin(const CReelfeedVideoPin&) = delete;
  CReelfeedVideoPin& operator=(const CReelfeedVideoPin&) = delete;

  // Run start, as the pipeline leaves READY (before the task starts): opens the file, takes
  // the play mode and the step target, and finds the start position. S_FALSE when the run
  // reads on from where the last one stopped or cannot open the file.
  HRESULT OnThreadCreate();
  // One pass of the buffer loop; the pad's task calls it. The first pass of a run sends the
  // run's opening events.
  void Pass();
  // Run end, after the task has stopped: closes the file.
  HRESULT OnThreadDestroy();

  // Another file is loaded: no frame of it is on screen yet.
  void ForgetShownFrame();

  // Caps of the picture size the reader has now.
  GstCaps* CurrentCaps() const;

  // The time given with SetTimeOffset (0 after Load): the shown day's year and month come
  // from it, whatever a size change did to the reader's time since.
  void SetGivenTime(std::int32_t seconds) { givenTime_.store(seconds, std::memory_order_relaxed); }

 private:
  void BeginLoop();
  void EndLoop();
  void EndOfData();
  void PictureSizeChange();
  // Whether the frame read last is to be seen: a step's from its target on; forward and
  // backward play only after (before) the frame on screen when a run of this file left one.
  bool Shows() const;
  // The frame read last, in milliseconds after the frame on screen.
  std::int32_t SinceShownFrame() const;
  bool BeforeShownFrame() const { return SinceShownFrame() < 0; }
  // Hands the frame read last on; false when the loop must end.
  bool DeliverFrame();
  // The milliseconds value and second of the frame the renderer presented last in the last
  // loop, when it answers and the frame is one the loop handed on.
  bool PresentedFrame(int* milliseconds, std::int32_t* second) const;

  CBackupStreamReader* reader_;
  GstElement* element_;
  GstPad* pad_;
  std::mutex pinLock_;

  // The picture size the run's caps carry.
  int formatWidth_ = 720;
  int formatHeight_ = 480;
  std::vector<std::uint8_t> frame_;
  int playMode_ = 0;
  int length_ = 0;
  int frameKind_ = 0;
  int seconds_ = 0;
  int milliseconds_ = 0;
  int delay_ = 0;
  int stepTarget_ = 0;
  // The milliseconds value and second of the frame on screen, when a run of this file put it
  // there, and whether this run starts at it.
  int shownFrame_ = 0;
  std::int32_t shownSecond_ = 0;
  bool hasShownFrame_ = false;
  bool fromShownFrame_ = false;
  bool shownInLoop_ = false;  // the loop handed on a frame to be seen
  // A step back that tries the key frame of the second on screen first, and where it reads
  // on when that is the frame on screen itself.
  bool stepBackFallback_ = false;
  std::int64_t fallbackPosition_ = 0;
  bool fallbackAtKeyFrame_ = true;
  GstClockTime streamTime_ = 0;
  bool firstSample_ = true;
  bool passedOnce_ = false;

  // Per run: where the run started (for the shown day), the shown day copied at loop start,
  // whether the loop has begun, whether it delivered a frame, and whether the run had no
  // start position at all and must end at once.
  std::int32_t runStart_ = 0;
  std::int32_t shownDay_ = 0;
  bool hasShownDay_ = false;
  bool loopBegun_ = false;
  bool deliveredAny_ = false;
  bool endAtOnce_ = false;
  // A completion went out after the last frame (no position left).
  bool completedAfterFrame_ = false;
  // The last loop ended at its own size change before it delivered anything: the next run
  // starts as that one did, with the same step target.
  bool repeatRun_ = false;
  std::atomic<std::int32_t> givenTime_{0};
  // The last frames the loop handed on, newest last: the renderer names the one it
  // presented by its time stamp and recording second.
  struct HandedOn {
    GstClockTime pts;
    std::int32_t seconds;
    int milliseconds;
  };
  static constexpr std::size_t kHandedOnKept = 16;
  std::array<HandedOn, kHandedOnKept> handedOn_{};
  std::size_t handedOnCount_ = 0;
};

}  // namespace korvelle
