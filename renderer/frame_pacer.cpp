#include "renderer/frame_pacer.h"

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <utility>

namespace korvelle {
namespace {

// Playing, or on the way into it (a run's first frames are drawn while the sink commits its
// asynchronous change), and not on the way out: the only states in which a frame waits.
bool Playing(GstBaseSink* sink) {
  GST_OBJECT_LOCK(sink);
  const bool playing = GST_STATE_TARGET(sink) == GST_STATE_PLAYING;
  GST_OBJECT_UNLOCK(sink);
  return playing;
}

// The waits under way, by clock id, with the pacer each wakes. The clock's notification finds
// its pacer here, under a lock of ours: the clock hands an id to its own thread through locks
// the thread sanitizer cannot see, so what the waiting thread made for the notification just
// before the wait (the callback's data) would seem to race with its reading there.
std::mutex waitsMutex;
std::unordered_map<GstClockID, std::weak_ptr<CFramePacer>>& Waits() {
  static std::unordered_map<GstClockID, std::weak_ptr<CFramePacer>> waits;
  return waits;
}

}  // namespace

CFramePacer::CFramePacer(std::function<bool()> awaitsPaint)
    : awaitsPaint_(std::move(awaitsPaint)) {}

CFramePacer::~CFramePacer() {
  if (clock_) gst_object_unref(clock_);
}

void CFramePacer::BeginRun(GstBaseSink* sink) {
  gst_base_sink_set_ts_offset(sink, 0);
  runOpen_ = true;
  runShown_ = false;
  baseOpen_ = false;
  heldAt_ = GST_CLOCK_TIME_NONE;
  // A run that begins outside PLAYING gets its base time when the pipeline plays, which may be
  // before the run begins (a graph set playing anew at a file change) or after its first
  // frames (a Play or step after a Stop); until then the sink holds the base the run before
  // played on. One that begins while playing has its own already.
  GST_OBJECT_LOCK(sink);
  const bool playing =
      GST_STATE(sink) == GST_STATE_PLAYING && GST_STATE_PENDING(sink) == GST_STATE_VOID_PENDING;
  GST_OBJECT_UNLOCK(sink);
  if (playing) {
    runBase_ = GST_CLOCK_TIME_NONE;
  } else {
    runBase_ = GST_CLOCK_TIME_IS_VALID(lastBase_) ? lastBase_
                                                  : gst_element_get_base_time(GST_ELEMENT(sink));
  }
}

void CFramePacer::SetExposed(bool exposed) {
  std::lock_guard lock(mutex_);
  exposed_ = exposed;
  // No paint comes to a window that went away.
  if (!exposed) WakeLocked(true);
}

void CFramePacer::Painted() {
  std::lock_guard lock(mutex_);
  // When the frame drawn last reached the screen.
  if (clock_ && !GST_CLOCK_TIME_IS_VALID(paintedAt_)) paintedAt_ = gst_clock_get_time(clock_);
  WakeLocked(true);
}

void CFramePacer::Unlock() {
  std::lock_guard lock(mutex_);
  unlocked_ = true;
  if (waiting_) wokenByUnlock_ = true;
  WakeLocked(false);
}

void CFramePacer::UnlockStop() {
  std::lock_guard lock(mutex_);
  unlocked_ = false;
}

void CFramePacer::WakeLocked(bool paintOnly) {
  if (!waiting_ || (paintOnly && !waitingForPaint_)) return;
  woken_ = true;
  wake_.notify_all();
}

gboolean CFramePacer::OnTimeReached(GstClock*, GstClockTime, GstClockID id, gpointer) {
  std::shared_ptr<CFramePacer> pacer;
  {
    std::lock_guard lock(waitsMutex);
    const auto wait = Waits().find(id);
    if (wait != Waits().end()) pacer = wait->second.lock();
  }
  if (pacer) {
    std::lock_guard lock(pacer->mutex_);
    if (pacer->waiting_ == id) pacer->WakeLocked(false);
  }
  return TRUE;
}

void CFramePacer::Drawn(GstElement* sink, bool shown) {
  GstClock* clock = gst_element_get_clock(sink);
  std::lock_guard lock(mutex_);
  shown_ = shown;
  // Frames decoded unseen (up to the frame on screen, where play goes on from it) open no
  // run: the first one shown does.
  if (shown) {
    runShown_ = true;
  } else if (!runShown_) {
    runOpen_ = true;
  }
  if (clock_) gst_object_unref(clock_);
  clock_ = clock;  // the reference taken above
  drawnAt_ = clock ? gst_clock_get_time(clock) : GST_CLOCK_TIME_NONE;
  paintedAt_ = GST_CLOCK_TIME_NONE;
}

GstClockTime CFramePacer::ShownAt(GstClock* clock) {
  std::lock_guard lock(mutex_);
  if (!shown_) return GST_CLOCK_TIME_NONE;  // nothing reached the screen to stand there
  // Painted: then. Drawn without a clock (a preroll before the clock ran): before its time.
  // Exposed and still unpainted after the longest wait: now. Else (painted before it could be
  // timed, or never to be): when drawn.
  if (!GST_CLOCK_TIME_IS_VALID(drawnAt_)) return GST_CLOCK_TIME_NONE;
  if (GST_CLOCK_TIME_IS_VALID(paintedAt_)) return std::max(paintedAt_, drawnAt_);
  if (exposed_ && awaitsPaint_()) return gst_clock_get_time(clock);
  return drawnAt_;
}

CFramePacer::WaitEnd CFramePacer::WaitUntil(GstBaseSink* sink, GstClock* clock, GstClockTime at,
                                            bool forPaint) {
  std::unique_lock lock(mutex_);
  // Decided under the lock that a paint takes to wake the wait: a paint after this point
  // finds the wait and ends it. Most frames end here, before any clock id is made.
  if (unlocked_ || (forPaint && (!exposed_ || !awaitsPaint_()))) {
    return unlocked_ ? WaitEnd::kUnlocked : WaitEnd::kDone;
  }
  GstClockID id = gst_clock_new_single_shot_id(clock, at);
  waiting_ = id;
  waitingForPaint_ = forPaint;
  woken_ = false;
  wokenByUnlock_ = false;
  lock.unlock();
  {
    std::lock_guard waits(waitsMutex);
    Waits()[id] = weak_from_this();
  }
  // The clock's own notification ends it at `at` (a condition variable, not a blocking
  // clock wait, so that a paint just before the wait began is not lost).
  gst_clock_id_wait_async(id, &CFramePacer::OnTimeReached, nullptr, nullptr);
  // As the base sink's own clock waits do: a state change or flush need not wait for us.
  GST_BASE_SINK_PREROLL_UNLOCK(sink);
  lock.lock();
  wake_.wait(lock, [&] { return woken_; });
  waiting_ = nullptr;
  const bool unlocked = wokenByUnlock_;
  lock.unlock();
  gst_clock_id_unschedule(id);
  {
    std::lock_guard waits(waitsMutex);
    Waits().erase(id);
  }
  gst_clock_id_unref(id);
  GST_BASE_SINK_PREROLL_LOCK(sink);
  if (sink->flushing) return WaitEnd::kFlushing;  // written under the preroll lock
  return unlocked ? WaitEnd::kUnlocked : WaitEnd::kDone;
}

GstFlowReturn CFramePacer::BeforeDrawing(GstBaseSink* sink, GstBuffer* buffer, bool* draw) {
  *draw = true;
  const bool first = runOpen_;
  runOpen_ = false;
  if (first) baseOpen_ = false;
  // Whether the frame drawn last opened an interval: the one before it stood more than twice
  // as long as it did.
  const GstClockTime duration =
      GST_BUFFER_DURATION_IS_VALID(buffer) ? GST_BUFFER_DURATION(buffer) : kPaintWait;
  const bool opened = !first && lastOpened_;
  const GstClockTime lastDuration = lastDuration_;
  lastOpened_ = !first && GST_CLOCK_TIME_IS_VALID(lastDuration_) && lastDuration_ > 2 * duration;
  lastDuration_ = duration;
  if (!gst_base_sink_get_sync(sink) || !GST_BUFFER_PTS_IS_VALID(buffer) || !Playing(sink)) {
    return GST_FLOW_OK;
  }
  const GstClockTime running =
      gst_segment_to_running_time(&sink->segment, GST_FORMAT_TIME, GST_BUFFER_PTS(buffer));
  GstClock* clock = gst_element_get_clock(GST_ELEMENT(sink));
  if (!clock) return GST_FLOW_OK;
  if (!GST_CLOCK_TIME_IS_VALID(running)) {
    gst_object_unref(clock);
    return GST_FLOW_OK;
  }
  const GstClockTime base = gst_element_get_base_time(GST_ELEMENT(sink));
  lastBase_ = base;
  const GstClockTimeDiff offset = gst_base_sink_get_ts_offset(sink);
  // The frame's due time on the clock, and the end of its time there.
  const GstClockTime due = base + running + std::max<GstClockTimeDiff>(offset, 0);
  WaitEnd end = WaitEnd::kDone;
  if (first) {
    firstRunning_ = running;
    baseOpen_ = true;
  } else if (baseOpen_) {
    // The run's second frame: the run counts from the moment its first frame reached the
    // screen (waiting for that at most kFirstPaintWait from its drawing), and the first frame
    // stands its time from then, at least kFirstStand.
    baseOpen_ = false;
    GstClockTime drawnAt = GST_CLOCK_TIME_NONE;
    {
      std::lock_guard lock(mutex_);
      drawnAt = drawnAt_;
    }
    end = WaitUntil(sink, clock,
                    (GST_CLOCK_TIME_IS_VALID(drawnAt) ? drawnAt : gst_clock_get_time(clock)) +
                        kFirstPaintWait,
                    true);
    const GstClockTime shownAt = ShownAt(clock);
    const GstClockTime standEnd = GST_CLOCK_TIME_IS_VALID(shownAt)
                                      ? shownAt + std::max(lastDuration, kFirstStand)
                                      : GST_CLOCK_TIME_NONE;
    if (base == runBase_) {
      // The pipeline has not handed this run its base time yet: a run after a stop plays its
      // prerolled frame first. Measured against the run before's base, the run would count
      // late by all of that run and the time stopped since, and wait as long (a step never
      // showed). The first frame stands all the same; the run is re-based once its own base
      // comes, from the moment this frame was drawn.
      if (end == WaitEnd::kDone && GST_CLOCK_TIME_IS_VALID(standEnd)) {
        end = WaitUntil(sink, clock, standEnd, false);
        if (end == WaitEnd::kDone) {
          heldRunning_ = running;
          heldAt_ = gst_clock_get_time(clock);
        }
      }
    } else {
      const GstClockTimeDiff late =
          GST_CLOCK_TIME_IS_VALID(standEnd) ? GST_CLOCK_DIFF(due, standEnd) : 0;
      if (end == WaitEnd::kDone && late > kLateBy && Playing(sink)) {
        gst_base_sink_set_ts_offset(sink, std::max<GstClockTimeDiff>(offset, 0) + late);
        end = WaitUntil(sink, clock, due + late, false);
      }
    }
  } else if (GST_CLOCK_TIME_IS_VALID(heldAt_) && base != runBase_) {
    // The run's own base came after its second frame stood the first one's time: the run is
    // late by as much as that frame was.
    const GstClockTimeDiff late =
        GST_CLOCK_DIFF(base + heldRunning_ + std::max<GstClockTimeDiff>(offset, 0), heldAt_);
    heldAt_ = GST_CLOCK_TIME_NONE;
    if (late > kLateBy) {
      gst_base_sink_set_ts_offset(sink, std::max<GstClockTimeDiff>(offset, 0) + late);
      end = WaitUntil(sink, clock, due + late, false);
    }
  } else {
    // Never past the frame's own time: then the frame after it is due.
    const GstClockTime bound = due + std::min<GstClockTime>(duration, kPaintWait);
    end = WaitUntil(sink, clock, bound, true);
    // A frame that opened an interval (the first after a pause in the recording) stands its
    // time from its paint, as a run's first does, within the same bound.
    const GstClockTime shownAt = end == WaitEnd::kDone && opened ? ShownAt(clock)
                                                                  : GST_CLOCK_TIME_NONE;
    if (GST_CLOCK_TIME_IS_VALID(shownAt) && shownAt + lastDuration > due) {
      end = WaitUntil(sink, clock, std::min(shownAt + lastDuration, bound), false);
    }
  }
  gst_object_unref(clock);
  // A frame whose wait a flush, pause or stop ended is not drawn: the picture stays as the
  // play left it.
  *draw = end == WaitEnd::kDone;
  return end == WaitEnd::kFlushing ? GST_FLOW_FLUSHING : GST_FLOW_OK;
}

}  // namespace korvelle
