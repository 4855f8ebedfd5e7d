// When the renderer draws each frame, on a clock the test moves (GstTestClock): frames at
// their time stamps, late ones moving nothing after them, a run's first frame standing its
// time from its paint, and no wait for a window that is not exposed. A pipeline of the test's
// own feeds the element from a streaming thread; the window lies in a shown owner widget.
#include <gst/check/gsttestclock.h>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTest>
#include <QWidget>
#include <atomic>
#include <chrono>
#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "common/ivideo_window.h"
#include "platform/testing/pump_until.h"
#include "renderer/pixelsink_element.h"
#include "renderer/pixelsink_renderer.h"
#include "renderer/pixelsink_video_widget.h"
#include "renderer/pixelsink_window.h"
#include "renderer/tests/renderer_test_support.h"

namespace korvelle {
namespace {

using testing::Block;
using testing::PumpUntil;

constexpr GstClockTime kFrame = 40 * GST_MSECOND;
constexpr GstClockTime kMs = GST_MSECOND;

QColor ColourOf(int frame) { return QColor(10 + 6 * frame, 220 - 5 * frame, 60); }

// A frame of the feed: its number (its time stamp is number * kFrame), and the clock time
// before which the streaming thread does not hand it on (none: at once).
struct Frame {
  int number;
  GstClockTime handedOnAt = GST_CLOCK_TIME_NONE;
  bool opensRun = false;  // a new stream start and segment go first
  GstClockTime duration = kFrame;
  bool unseen = false;  // decoded without being shown (ShowFrames 0)
};

class FramePacing : public ::testing::Test {
 protected:
  void SetUp() override {
    stop_ = false;
    testing::InitGstForTests();
    ASSERT_TRUE(RegisterPixelsink());
    WriteField(Block().ShowFrames, 1);
    WriteField(Block().CurrentTime, 1016182732);
    sink_ = gst_element_factory_make("pixelsink", nullptr);
    ASSERT_NE(sink_, nullptr);
    renderer_ = PixelsinkRendererOf(sink_);
    clock_ = gst_test_clock_new();
    pipeline_ = gst_pipeline_new(nullptr);
    gst_pipeline_use_clock(GST_PIPELINE(pipeline_), clock_);
    gst_bin_add(GST_BIN(pipeline_), sink_);
    src_ = gst_pad_new("src", GST_PAD_SRC);
    gst_pad_set_active(src_, TRUE);
    GstPad* sinkPad = gst_element_get_static_pad(sink_, "sink");
    ASSERT_EQ(gst_pad_link(src_, sinkPad), GST_PAD_LINK_OK);
    gst_object_unref(sinkPad);

    owner_.resize(402, 302);
    owner_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner_));
    CPixelsinkWindow& window = renderer_->Window();
    window.put_Owner(&owner_);
    window.put_WindowStyle(WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN);
    window.SetWindowPosition(1, 1, 400, 300);
  }

  void TearDown() override {
    stop_ = true;
    if (pipeline_) gst_element_set_state(pipeline_, GST_STATE_NULL);
    if (feed_.joinable()) feed_.join();
    if (src_) gst_object_unref(src_);
    if (pipeline_) gst_object_unref(pipeline_);
    if (clock_) gst_object_unref(clock_);
    src_ = nullptr;
    pipeline_ = nullptr;
    clock_ = nullptr;
    sink_ = nullptr;
    renderer_ = nullptr;
  }

  // Plays `frames` from a streaming thread of the test's own; the first opens a run.
  void Play(std::vector<Frame> frames) {
    frames.front().opensRun = true;
    // Each frame lasts until the next one's time (a pause in the recording where numbers skip).
    for (std::size_t i = 0; i + 1 < frames.size(); ++i) {
      if (frames[i + 1].number > frames[i].number && !frames[i + 1].opensRun) {
        frames[i].duration = (frames[i + 1].number - frames[i].number) * kFrame;
      }
    }
    // The sink's pad is active once this returns (the preroll is still to come).
    gst_element_set_state(pipeline_, GST_STATE_PLAYING);
    Feed(frames);
  }

  // Hands `frames` on from a streaming thread of the test's own.
  void Feed(std::vector<Frame> frames) {
    if (feed_.joinable()) feed_.join();
    feed_ = std::thread([this, frames] {
      for (const Frame& f : frames) {
        while (GST_CLOCK_TIME_IS_VALID(f.handedOnAt) && !stop_ &&
               gst_clock_get_time(clock_) < f.handedOnAt) {
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (stop_) return;
        if (f.opensRun) OpenRun();
        WriteField(Block().ShowFrames, f.unseen ? 0 : 1);
        const QImage image = testing::SolidFrame(64, 48, ColourOf(f.number));
        GstBuffer* buffer = gst_buffer_new_memdup(image.constBits(), image.sizeInBytes());
        GST_BUFFER_PTS(buffer) = f.number * kFrame;
        GST_BUFFER_DURATION(buffer) = f.duration;
        if (gst_pad_push(src_, buffer) != GST_FLOW_OK) return;
      }
    });
  }

  void OpenRun() {
    gst_pad_push_event(src_, gst_event_new_stream_start("paced"));
    gst_pad_push_event(src_, gst_event_new_caps(gst_caps_new_simple(
                                 "video/x-raw", "format", G_TYPE_STRING, "BGRx", "width",
                                 G_TYPE_INT, 64, "height", G_TYPE_INT, 48, "framerate",
                                 GST_TYPE_FRACTION, 25, 1, nullptr)));
    GstSegment segment;
    gst_segment_init(&segment, GST_FORMAT_TIME);
    gst_pad_push_event(src_, gst_event_new_segment(&segment));
  }

  // The number of the frame drawn last; -1 for none.
  int Drawn() {
    GstClockTime pts = GST_CLOCK_TIME_NONE;
    std::int32_t seconds = 0;
    return renderer_->LastPresented(&pts, &seconds) ? static_cast<int>(pts / kFrame) : -1;
  }
  bool AwaitsPaint() { return renderer_->Window().Presenter().AwaitsPaint(); }

  // The test clock ends a wait only when told: every wait whose time has come ends.
  void EndWaitsDue() {
    while (GstClockID id = gst_test_clock_process_next_clock_id(GST_TEST_CLOCK(clock_))) {
      gst_clock_id_unref(id);
    }
  }
  void SetTime(GstClockTime t) {
    gst_test_clock_set_time(GST_TEST_CLOCK(clock_), t);
    EndWaitsDue();
  }

  // Serving the GUI thread (the window paints) until `done`.
  bool Serve(const std::function<bool()>& done, int ms = 10000) {
    return PumpUntil([&] {
      EndWaitsDue();
      return done();
    }, ms);
  }
  // The same with the GUI thread busy: nothing is painted meanwhile.
  bool ServeUnpainted(const std::function<bool()>& done, int ms = 10000) {
    QElapsedTimer t;
    t.start();
    for (;;) {
      EndWaitsDue();
      if (done()) return true;
      if (t.elapsed() > ms) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  // Frame `n` comes to be drawn.
  bool Becomes(int n) { return Serve([&] { return Drawn() == n; }); }
  bool BecomesUnpainted(int n) { return ServeUnpainted([&] { return Drawn() == n; }); }
  // Frame `n` stays drawn for a moment while the clock stands.
  bool Stays(int n) {
    Serve([] { return false; }, 60);
    return Drawn() == n;
  }
  bool Painted() { return Serve([&] { return !AwaitsPaint(); }); }
  // Frame 0 drawn at preroll and painted, the pipeline playing and frame 1 waiting for its
  // time.
  void Started() {
    ASSERT_TRUE(Becomes(0));
    ASSERT_TRUE(Painted()) << "frame 0 not painted";
    ASSERT_TRUE(Serve([&] {
      return gst_test_clock_get_next_entry_time(GST_TEST_CLOCK(clock_)) == kFrame;
    })) << "frame 1 does not wait for its time; the next wait is at "
        << gst_test_clock_get_next_entry_time(GST_TEST_CLOCK(clock_));
  }

  // Moves the clock to each frame's time and sees it drawn then and not a moment before.
  void DrawnAtTheirTimes(int from, int to, GstClockTime runStart = 0) {
    for (int n = from; n <= to; ++n) {
      SCOPED_TRACE(n);
      SetTime(runStart + n * kFrame - kMs);
      ASSERT_TRUE(Stays(n - 1)) << "drawn " << Drawn() << " before its time";
      SetTime(runStart + n * kFrame);
      ASSERT_TRUE(Becomes(n)) << "drawn " << Drawn() << " at its time";
    }
  }

  void Unmap(bool unmap) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    ASSERT_NE(x11, nullptr) << "not on X";
    xcb_connection_t* c = x11->connection();
    if (unmap) {
      xcb_unmap_window(c, static_cast<xcb_window_t>(owner_.winId()));
    } else {
      xcb_map_window(c, static_cast<xcb_window_t>(owner_.winId()));
    }
    xcb_flush(c);
    ASSERT_TRUE(PumpUntil([&] { return owner_.windowHandle()->isExposed() != unmap; }, 10000));
  }

  GstElement* sink_ = nullptr;
  CPixelsinkRenderer* renderer_ = nullptr;
  GstClock* clock_ = nullptr;
  GstElement* pipeline_ = nullptr;
  GstPad* src_ = nullptr;
  QWidget owner_;
  std::thread feed_;
  std::atomic<bool> stop_{false};
};

std::vector<Frame> Frames(int count) {
  std::vector<Frame> frames;
  for (int n = 0; n < count; ++n) frames.push_back({n});
  return frames;
}

// Frames are drawn at their time stamps; one that comes 70 ms late is drawn at once, the one
// due meanwhile after its paint, and the next ones at their own times again.
TEST_F(FramePacing, FramesAtTheirTimesAndALateOneMovesNoneAfterIt) {
  std::vector<Frame> frames = Frames(10);
  frames[5].handedOnAt = 5 * kFrame + 70 * kMs;
  Play(frames);
  ASSERT_NO_FATAL_FAILURE(Started());
  DrawnAtTheirTimes(1, 4);
  SetTime(5 * kFrame + 70 * kMs);
  ASSERT_TRUE(Becomes(6)) << "the late frame and the one due meanwhile; drawn " << Drawn();
  DrawnAtTheirTimes(7, 9);
}

// A run whose frames come after its clock started (a new stream 400 ms into the clock): its
// first frame is drawn at once and stands from its paint (a late paint included) its time, at
// least a quarter second, and the run keeps the clock's pace from there.
struct LateRunCase {
  const char* name;
  GstClockTime paintedAfter;  // the first frame's paint, after the run's start
};
void PrintTo(const LateRunCase& c, std::ostream* os) { *os << c.name; }

class LateRun : public FramePacing, public ::testing::WithParamInterface<LateRunCase> {};

TEST_P(LateRun, ItsFirstFrameStandsItsTimeFromItsPaint) {
  const GstClockTime start = 400 * kMs;
  const GstClockTime paintedAt = start + GetParam().paintedAfter;
  std::vector<Frame> frames = Frames(2);
  std::vector<Frame> second = Frames(4);
  second.front().handedOnAt = start;
  second.front().opensRun = true;
  frames.insert(frames.end(), second.begin(), second.end());
  Play(frames);
  ASSERT_NO_FATAL_FAILURE(Started());
  SetTime(kFrame);
  ASSERT_TRUE(Becomes(1));
  ASSERT_TRUE(Painted());
  SetTime(start);
  ASSERT_TRUE(BecomesUnpainted(0));  // the new run's first frame, due long ago
  SetTime(paintedAt);
  ASSERT_TRUE(Painted());
  // It stands at least a quarter second; the run goes on from there.
  DrawnAtTheirTimes(1, 3, paintedAt + 250 * kMs - kFrame);
}

// Play going on from the frame on screen decodes from its second's key frame: the frames up to
// the one on screen are drawn unseen and take no time (all at time 0), and here come 100 ms
// late. The first frame shown opens the run: it stands its time from its paint, at least a
// quarter second, and the run keeps the clock's pace from there; the frames after it do not
// follow it at once.
TEST_F(FramePacing, TheFirstFrameShownAfterUnseenOnesStandsAndSetsThePace) {
  const GstClockTime start = 400 * kMs;
  const GstClockTime shownAt = start + 100 * kMs;
  std::vector<Frame> frames = Frames(2);
  std::vector<Frame> run;
  for (int n = 0; n < 6; ++n) {
    run.push_back({0, n == 0 ? start : shownAt, n == 0, 0, true});
  }
  std::vector<Frame> shown = Frames(5);
  shown.front().handedOnAt = shownAt;
  run.insert(run.end(), shown.begin(), shown.end());
  frames.insert(frames.end(), run.begin(), run.end());
  Play(frames);
  ASSERT_NO_FATAL_FAILURE(Started());
  SetTime(kFrame);
  ASSERT_TRUE(Becomes(1));
  ASSERT_TRUE(Painted());
  SetTime(start);
  ServeUnpainted([] { return false; }, 60);
  SetTime(shownAt);
  ASSERT_TRUE(BecomesUnpainted(0));  // the first frame shown, due long ago
  ASSERT_TRUE(Painted());
  DrawnAtTheirTimes(1, 4, shownAt + 250 * kMs - kFrame);
}

INSTANTIATE_TEST_SUITE_P(Paints, LateRun,
                         ::testing::Values(LateRunCase{"AtOnce", 0},
                                           LateRunCase{"NinetyMsLate", 90 * kMs}),
                         [](const auto& info) { return std::string(info.param.name); });

// While the GUI thread paints nothing, a frame waits for the paint of the one before, but not
// past its own time: frames show a frame late, and once paints come again the next frame is
// drawn at its own time.
TEST_F(FramePacing, ABusyWindowDelaysAFrameByAtMostItsTime) {
  Play(Frames(10));
  ASSERT_NO_FATAL_FAILURE(Started());
  DrawnAtTheirTimes(1, 3);
  ASSERT_TRUE(Painted());
  SetTime(4 * kFrame);
  ASSERT_TRUE(BecomesUnpainted(4));
  SetTime(5 * kFrame);
  ServeUnpainted([] { return false; }, 60);
  EXPECT_EQ(Drawn(), 4) << "frame 4 was replaced before it was painted";
  SetTime(6 * kFrame);
  ASSERT_TRUE(BecomesUnpainted(5)) << "frame 5 waited past its time";
  SetTime(7 * kFrame);
  ASSERT_TRUE(Becomes(7)) << "after the paint the frame due is drawn; drawn " << Drawn();
  DrawnAtTheirTimes(8, 9);
}

// A pause or a stop while a frame waits for the paint of the one before (the GUI thread busy)
// ends the wait, and that frame is not drawn: the picture stays as play left it.
struct EndedWaitCase {
  const char* name;
  GstState state;
};
void PrintTo(const EndedWaitCase& c, std::ostream* os) { *os << c.name; }

class EndedWait : public FramePacing, public ::testing::WithParamInterface<EndedWaitCase> {};

TEST_P(EndedWait, TheFrameThatWaitedIsNotDrawn) {
  Play(Frames(5));
  ASSERT_NO_FATAL_FAILURE(Started());
  DrawnAtTheirTimes(1, 2);
  ASSERT_TRUE(Painted());
  SetTime(3 * kFrame);
  ASSERT_TRUE(BecomesUnpainted(3));
  // Frame 4 is due; it waits for frame 3's paint, at most until frame 5 would be due.
  SetTime(4 * kFrame);
  ASSERT_TRUE(ServeUnpainted([&] {
    return gst_test_clock_get_next_entry_time(GST_TEST_CLOCK(clock_)) == 5 * kFrame;
  })) << "frame 4 does not wait for frame 3's paint; drawn " << Drawn();
  gst_element_set_state(pipeline_, GetParam().state);
  ServeUnpainted([] { return false; }, 100);
  EXPECT_EQ(Drawn(), 3) << "the frame whose wait ended was drawn";
  ASSERT_TRUE(Painted());
  EXPECT_EQ(QColor(renderer_->Window().Presenter().ScreenImage().pixel(200, 150)).name(),
            ColourOf(3).name());
}

INSTANTIATE_TEST_SUITE_P(States, EndedWait,
                         ::testing::Values(EndedWaitCase{"Pause", GST_STATE_PAUSED},
                                           EndedWaitCase{"Stop", GST_STATE_READY}),
                         [](const auto& info) { return std::string(info.param.name); });

// A run that begins while stopped (a Play after a Stop) is set going as the program's filter
// graph does: the ends (this sink and an audio sink) set to PLAYING each, while the pipeline
// waits for both to preroll. Until the audio's first buffer the pipeline has not handed the run
// its base time, and the sink plays on the run before's: the run is not measured against that
// (two seconds stopped would count as lateness and hold every later frame that long), yet its
// first frame stands its quarter second from its paint, and once the run has its own base it
// goes on at the clock's pace from its second frame.
TEST_F(FramePacing, ARunAfterAStopKeepsTheTimesOfItsOwnBase) {
  GstElement* audio = gst_element_factory_make("fakesink", nullptr);
  ASSERT_NE(audio, nullptr);
  g_object_set(audio, "sync", FALSE, nullptr);
  gst_bin_add(GST_BIN(pipeline_), audio);
  GstPad* audioSrc = gst_pad_new("audio", GST_PAD_SRC);
  gst_pad_set_active(audioSrc, TRUE);
  GstPad* audioSink = gst_element_get_static_pad(audio, "sink");
  ASSERT_EQ(gst_pad_link(audioSrc, audioSink), GST_PAD_LINK_OK);
  gst_object_unref(audioSink);
  auto pushAudio = [&] {
    gst_pad_push_event(audioSrc, gst_event_new_stream_start("audio"));
    gst_pad_push_event(audioSrc, gst_event_new_caps(gst_caps_new_empty_simple("audio/x-raw")));
    GstSegment segment;
    gst_segment_init(&segment, GST_FORMAT_TIME);
    gst_pad_push_event(audioSrc, gst_event_new_segment(&segment));
    GstBuffer* buffer = gst_buffer_new_allocate(nullptr, 64, nullptr);
    GST_BUFFER_PTS(buffer) = 0;
    return gst_pad_push(audioSrc, buffer);
  };
  const GstElement* ends[] = {sink_, audio};

  Play(Frames(10));
  ASSERT_EQ(pushAudio(), GST_FLOW_OK);
  ASSERT_NO_FATAL_FAILURE(Started());
  DrawnAtTheirTimes(1, 9);
  SetTime(2 * GST_SECOND);  // stopped on frame 9 for a while

  // The Stop: the ends locked, the pipeline paused, the streaming threads flushed out, the ends
  // stopped, the next run's time from 0.
  GstPad* videoSink = gst_element_get_static_pad(sink_, "sink");
  for (const GstElement* e : ends) gst_element_set_locked_state(GST_ELEMENT(e), TRUE);
  gst_element_set_state(pipeline_, GST_STATE_PAUSED);
  gst_pad_send_event(videoSink, gst_event_new_flush_start());
  for (const GstElement* e : ends) gst_element_set_state(GST_ELEMENT(e), GST_STATE_READY);
  gst_pad_send_event(videoSink, gst_event_new_flush_stop(TRUE));
  gst_object_unref(videoSink);
  gst_element_set_start_time(pipeline_, 0);
  feed_.join();
  ASSERT_EQ(Drawn(), 9);

  // The run after it: frames 0-5 from the new stream's start.
  for (const GstElement* e : ends) gst_element_set_locked_state(GST_ELEMENT(e), FALSE);
  gst_element_set_state(pipeline_, GST_STATE_PLAYING);
  for (const GstElement* e : ends) gst_element_set_state(GST_ELEMENT(e), GST_STATE_PLAYING);
  std::vector<Frame> run = Frames(6);
  run.front().opensRun = true;
  for (std::size_t n = 2; n < run.size(); ++n) run[n].handedOnAt = 2 * GST_SECOND + kMs;
  Feed(run);
  ASSERT_TRUE(Becomes(0));
  ASSERT_TRUE(Painted());
  const GstClockTime standEnd = 2 * GST_SECOND + 250 * kMs;
  ASSERT_TRUE(Serve([&] {
    return gst_test_clock_get_next_entry_time(GST_TEST_CLOCK(clock_)) == standEnd;
  })) << "frame 1 does not wait for frame 0's stand; drawn " << Drawn() << ", next wait at "
      << gst_test_clock_get_next_entry_time(GST_TEST_CLOCK(clock_));
  // The audio prerolls: the pipeline plays and hands the run its base time.
  ASSERT_EQ(pushAudio(), GST_FLOW_OK);
  ASSERT_TRUE(Serve([&] {
    GstState state = GST_STATE_VOID_PENDING;
    gst_element_get_state(pipeline_, &state, nullptr, 0);
    return state == GST_STATE_PLAYING;
  }));
  ASSERT_EQ(gst_element_get_base_time(sink_), 2 * GST_SECOND);
  // Frame 1 comes when frame 0 has stood its time, the others a frame apart from there.
  DrawnAtTheirTimes(1, 5, standEnd - kFrame);
  gst_object_unref(audioSrc);
}

// The first frame after a pause in the recording (frames 4-9 missing: frame 3 stands 280 ms)
// stands its time from its paint, though that came late; the frames after it keep their times.
TEST_F(FramePacing, TheFirstFrameAfterAPauseStandsItsTimeFromItsPaint) {
  std::vector<Frame> frames = Frames(4);
  for (int n : {10, 11, 12, 13}) frames.push_back({n});
  Play(frames);
  ASSERT_NO_FATAL_FAILURE(Started());
  DrawnAtTheirTimes(1, 3);
  ASSERT_TRUE(Painted());
  SetTime(10 * kFrame);
  ASSERT_TRUE(BecomesUnpainted(10));
  SetTime(10 * kFrame + 10 * kMs);
  ASSERT_TRUE(Painted());
  SetTime(11 * kFrame + 9 * kMs);
  EXPECT_TRUE(Stays(10)) << "frame 10 stood less than its time on screen; drawn " << Drawn();
  SetTime(11 * kFrame + 10 * kMs);
  ASSERT_TRUE(Becomes(11));
  DrawnAtTheirTimes(12, 13);
}

// Unmapped (as on another workspace), the window is not painted, and nothing waits for it:
// each frame is drawn while the clock stands at its time. Mapped again, it shows the last.
TEST_F(FramePacing, AWindowNotExposedHoldsNothing) {
  constexpr int kCount = 40;
  Play(Frames(kCount));
  ASSERT_NO_FATAL_FAILURE(Started());
  ASSERT_NO_FATAL_FAILURE(Unmap(true));
  QElapsedTimer walk;
  walk.start();
  for (int n = 1; n < kCount; ++n) {
    SetTime(n * kFrame);
    ASSERT_TRUE(Becomes(n)) << "drawn " << Drawn();
  }
  // Nothing is painted, and no frame waited for a paint (250 ms a frame before).
  EXPECT_TRUE(AwaitsPaint());
  EXPECT_LT(walk.elapsed(), 5000) << "frames waited for a window that cannot paint";

  ASSERT_NO_FATAL_FAILURE(Unmap(false));
  ASSERT_TRUE(Painted());
  // The expose painted the picture of the last frame.
  const QImage shown = renderer_->Window().Presenter().ScreenImage();
  EXPECT_EQ(QColor(shown.pixel(200, 150)), ColourOf(kCount - 1));
}

// A file change as the program's filter graph makes it: stopped (the ends locked and stopped,
// the streams flushed, the next run's time from 0), the ends taken out of the graph and put
// back (locked in READY), then played, the ends no further than PAUSED. The pipeline, no
// longer waiting for a sink, hands the run its base time as it plays, before the stream
// starts. The run is not taken as one still on the run before's base: its first frame stands
// its quarter second from its paint, and the run keeps the clock's pace from there.
TEST_F(FramePacing, ARunAfterAFileChangeKeepsThePaceFromItsFirstFrame) {
  Play(Frames(10));
  ASSERT_NO_FATAL_FAILURE(Started());
  DrawnAtTheirTimes(1, 9);
  SetTime(2 * GST_SECOND);

  GstPad* sinkPad = gst_element_get_static_pad(sink_, "sink");
  gst_element_set_locked_state(sink_, TRUE);
  gst_element_set_state(pipeline_, GST_STATE_PAUSED);
  gst_pad_send_event(sinkPad, gst_event_new_flush_start());
  gst_element_set_state(sink_, GST_STATE_READY);
  gst_pad_send_event(sinkPad, gst_event_new_flush_stop(TRUE));
  gst_element_set_start_time(pipeline_, 0);
  feed_.join();
  ASSERT_EQ(Drawn(), 9);
  gst_object_ref(sink_);
  gst_bin_remove(GST_BIN(pipeline_), sink_);
  gst_element_set_state(sink_, GST_STATE_NULL);
  gst_element_set_locked_state(sink_, FALSE);
  gst_bin_add(GST_BIN(pipeline_), sink_);
  gst_object_unref(sink_);
  gst_element_set_locked_state(sink_, TRUE);
  gst_element_set_state(sink_, GST_STATE_READY);
  ASSERT_EQ(gst_pad_link(src_, sinkPad), GST_PAD_LINK_OK);
  gst_object_unref(sinkPad);

  gst_element_set_locked_state(sink_, FALSE);
  gst_element_set_state(pipeline_, GST_STATE_PLAYING);
  gst_element_set_state(sink_, GST_STATE_PAUSED);
  ASSERT_EQ(gst_element_get_base_time(sink_), 2 * GST_SECOND) << "no base before the stream";
  std::vector<Frame> run = Frames(6);
  run.front().opensRun = true;
  Feed(run);
  ASSERT_TRUE(Becomes(0));
  ASSERT_TRUE(Painted());
  // Taken as a run before its base, it was never re-based: frames 2-5 followed frame 1 at once.
  DrawnAtTheirTimes(1, 5, 2 * GST_SECOND + 250 * kMs - kFrame);
}

}  // namespace
}  // namespace korvelle
