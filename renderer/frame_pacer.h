#pragma once
// When the renderer's element draws each frame: the timing rule in one place, beside the
// clock. A frame is due at its time stamp on the clock (the base sink waits for that); here
// is what comes on top of it:
// - A run's first frame shown (frames decoded unseen before it belong to no run) stands its
//   whole time on screen (at least kFirstStand): once a run
//   (after a stream start, a flush or a segment), its times are re-based to the moment its
//   first frame was painted (when that moves them more than kLateBy; the wait for the paint
//   is at most kFirstPaintWait),
//   so a run that started late (or whose first paint came late) is late as a whole, by that
//   much, and keeps the clock's pace from there. Nothing else ever moves the times.
// - A later frame whose predecessor the window has not painted yet waits for that paint, but
//   never past its own time (when the frame after it is due, at most kPaintWait): a busy GUI
//   thread shows frames late, by at most a frame, and moves none after them. Within the same
//   bound, a frame that opened an interval (after a pause in the recording) stands its time
//   from its paint, as a run's first does.
// - Nothing waits for a paint while the window is not exposed (hidden, unmapped), nothing at
//   all without a clock (sync off) or outside PLAYING. A flush, pause or stop ends any wait,
//   and the frame that waited is not drawn.
#include <gst/base/gstbasesink.h>
#include <gst/gst.h>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace korvelle {

class CFramePacer : public std::enable_shared_from_this<CFramePacer> {
 public:
  // Made in a shared_ptr (the clock's notifications hold it weakly). `awaitsPaint` tells
  // whether a picture presented has not been painted yet (any thread).
  explicit CFramePacer(std::function<bool()> awaitsPaint);
  ~CFramePacer();
  CFramePacer(const CFramePacer&) = delete;
  CFramePacer& operator=(const CFramePacer&) = delete;

  // Streaming thread (a stream start, flush stop or segment): the next frame opens a run,
  // which keeps to its own times until its first paint.
  void BeginRun(GstBaseSink* sink);
  // GUI thread: whether the window can be painted (shown, and its top level exposed).
  void SetExposed(bool exposed);
  // Streaming thread: a frame was drawn (at preroll too), `shown` when it was put on screen
  // (not while ShowFrames is 0, as in a step's run up to its frame).
  void Drawn(GstElement* sink, bool shown);
  // GUI thread: a paint showed every picture presented.
  void Painted();
  // The base sink's unlock and unlock_stop: a flush or state change ends waits meanwhile.
  void Unlock();
  void UnlockStop();

  // Streaming thread, in render after the base sink's wait for the frame's time, with the
  // preroll lock held (released while waiting). `draw`: whether to draw the frame now (not
  // when an unlock ended its wait); GST_FLOW_FLUSHING when a flush came meanwhile.
  GstFlowReturn BeforeDrawing(GstBaseSink* sink, GstBuffer* buffer, bool* draw);

  // How long a frame waits at most for the window to paint the one before.
  static constexpr GstClockTime kPaintWait = 250 * GST_MSECOND;
  // A run's first frame: how long its paint is awaited at most, and how long it stands at
  // least (a fast run's frames stand a tenth of a second or less: too short to be seen on a
  // busy machine, and a recording's first frame must be).
  static constexpr GstClockTime kFirstPaintWait = 1000 * GST_MSECOND;
  static constexpr GstClockTime kFirstStand = 250 * GST_MSECOND;
  // A first paint later than this re-bases the run.
  static constexpr GstClockTimeDiff kLateBy = 20 * GST_MSECOND;

 private:
  enum class WaitEnd { kDone, kUnlocked, kFlushing };
  // Waits until `at` on `clock`, until a paint when `forPaint`, or until an unlock; releases
  // the sink's preroll lock meanwhile.
  WaitEnd WaitUntil(GstBaseSink* sink, GstClock* clock, GstClockTime at, bool forPaint);
  void WakeLocked(bool paintOnly);
  static gboolean OnTimeReached(GstClock* clock, GstClockTime time, GstClockID id,
                                gpointer data);
  // When the frame drawn last reached the screen, on `clock`; none when it was drawn before
  // the clock ran.
  GstClockTime ShownAt(GstClock* clock);

  const std::function<bool()> awaitsPaint_;
  std::mutex mutex_;  // a leaf lock: nothing under it waits or calls back
  bool exposed_ = false;
  bool unlocked_ = false;
  GstClockID waiting_ = nullptr;  // the wait under way, if any
  bool waitingForPaint_ = false;
  bool woken_ = false;
  bool wokenByUnlock_ = false;
  std::condition_variable wake_;
  // The frame drawn last: the clock then, when it was drawn and first painted on it.
  GstClock* clock_ = nullptr;
  GstClockTime drawnAt_ = GST_CLOCK_TIME_NONE;
  GstClockTime paintedAt_ = GST_CLOCK_TIME_NONE;
  bool shown_ = false;
  // Streaming thread only.
  bool runOpen_ = true;       // the next frame is a run's first
  bool runShown_ = false;     // the run has put a frame on screen
  bool baseOpen_ = false;     // the run's first frame is drawn; its base is still open
  // The run before's base time while the sink still holds it (none: the run's own is known).
  GstClockTime runBase_ = GST_CLOCK_TIME_NONE;
  GstClockTime lastBase_ = GST_CLOCK_TIME_NONE;  // the base the frames played on last
  // A second frame drawn before the run had its own base: its running time, and when it was
  // drawn (none: nothing to re-base by).
  GstClockTime heldRunning_ = 0;
  GstClockTime heldAt_ = GST_CLOCK_TIME_NONE;
  GstClockTime firstRunning_ = 0;     // the running time of the run's first frame
  GstClockTime lastDuration_ = GST_CLOCK_TIME_NONE;  // of the frame drawn last
  bool lastOpened_ = false;  // that frame opened an interval
};

}  // namespace korvelle
