// The pane end to end: the real graph with the stream source, the video decoder, the video
// renderer and a fakesink audio output, over generated media, offscreen. What the renderer is
// given is read back through the identity burned into every generated picture.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <QLineEdit>
#include <QWidget>
#include <gst/video/video.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <mutex>
#include <optional>

#include "common/ipixelsink_control.h"
#include "common/ireelfeed_control.h"
#include "common/playback_time_block.h"
#include "monopane/filters/divx_decoder.h"
#include "monopane/monopane_ctrl.h"
#include "platform/component.h"
#include "platform/testing/pump_until.h"
#include "platform/testing/test_environment.h"
#include "source/tests/reelfeed_test_support.h"

namespace korvelle::mediagen {
// Readable failures: second, frame within it, channel.
inline void PrintTo(const FrameIdentity& id, std::ostream* os) {
  *os << "{ch " << id.channel << ", t " << id.recordTime << ", f " << id.frameNumber << "}";
}
}  // namespace korvelle::mediagen

namespace monopane::testing {
namespace {

using korvelle::ComPtr;
using korvelle::mediagen::FrameIdentity;
using korvelle::mediagen::Layout;
namespace kt = korvelle::testing;

std::int64_t Start() { return kt::UtcTime(2024, 3, 14, 10, 0, 0); }

// Identities of the frames that reach the video renderer, in order.
struct FrameLog {
  std::mutex lock;
  std::vector<FrameIdentity> frames;
  int unreadable = 0;
  std::pair<int, int> lastSize;  // of the last picture

  static GstPadProbeReturn OnBuffer(GstPad* pad, GstPadProbeInfo* info, gpointer self) {
    auto* log = static_cast<FrameLog*>(self);
    GstCaps* caps = gst_pad_get_current_caps(pad);
    GstVideoInfo vi;
    if (caps && gst_video_info_from_caps(&vi, caps) &&
        GST_VIDEO_INFO_FORMAT(&vi) == GST_VIDEO_FORMAT_BGRx) {
      GstVideoFrame frame;
      if (gst_video_frame_map(&frame, &vi, GST_PAD_PROBE_INFO_BUFFER(info), GST_MAP_READ)) {
        // BGRx to the reader's 24-bit rows.
        const int w = GST_VIDEO_FRAME_WIDTH(&frame), h = GST_VIDEO_FRAME_HEIGHT(&frame);
        std::vector<std::uint8_t> bgr(static_cast<std::size_t>(w) * h * 3);
        for (int y = 0; y < h; ++y) {
          const auto* row = static_cast<const std::uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0)) +
                            y * GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0);
          for (int x = 0; x < w; ++x) {
            for (int c = 0; c < 3; ++c) bgr[(y * w + x) * 3 + c] = row[x * 4 + c];
          }
        }
        gst_video_frame_unmap(&frame);
        const auto id = korvelle::mediagen::ReadFrameIdentity(bgr.data(), w, h, w * 3, false);
        std::lock_guard l(log->lock);
        log->lastSize = {w, h};
        if (id) {
          log->frames.push_back(*id);
        } else {
          ++log->unreadable;
        }
      }
    }
    if (caps) gst_caps_unref(caps);
    return GST_PAD_PROBE_OK;
  }
  std::vector<FrameIdentity> Take() {
    std::lock_guard l(lock);
    return frames;
  }
  std::pair<int, int> LastSize() {
    std::lock_guard l(lock);
    return lastSize;
  }
  void Clear() {
    std::lock_guard l(lock);
    frames.clear();
  }
};

// Holds the frames that reach the video renderer while armed, until opened (or for at most
// ten seconds): a frame on its way, at a chosen point of the host's calls.
struct FrameGate {
  std::mutex lock;
  std::condition_variable changed;
  bool armed = false;
  bool open = false;
  bool held = false;

  static GstPadProbeReturn OnBuffer(GstPad*, GstPadProbeInfo*, gpointer self) {
    auto* gate = static_cast<FrameGate*>(self);
    std::unique_lock l(gate->lock);
    if (!gate->armed) return GST_PAD_PROBE_OK;
    gate->held = true;
    gate->changed.notify_all();
    gate->changed.wait_for(l, std::chrono::seconds(10), [&] { return gate->open; });
    return GST_PAD_PROBE_OK;
  }
  void Arm() {
    std::lock_guard l(lock);
    armed = true;
    open = held = false;
  }
  bool WaitHeld() {
    std::unique_lock l(lock);
    return changed.wait_for(l, std::chrono::seconds(10), [&] { return held; });
  }
  void Open() {
    std::lock_guard l(lock);
    armed = false;
    open = true;
    changed.notify_all();
  }
};

struct Counter {
  std::atomic<int> buffers{0};
  static GstPadProbeReturn OnBuffer(GstPad*, GstPadProbeInfo*, gpointer self) {
    ++static_cast<Counter*>(self)->buffers;
    return GST_PAD_PROBE_OK;
  }
};

class Player : public _IMonopaneEvents {
 public:
  explicit Player(const kt::Medium& medium, int channel = 0) : medium_(medium) {
    kt::InitGstForTests();
    vault_ = kt::FakeVaultkeeper::Create();
    kt::ScriptChannel(vault_.Get(), medium, channel);
    std::time_t t = static_cast<std::time_t>(Start());
    std::tm tm{};
    gmtime_r(&t, &tm);
    korvelle::WriteField(kt::Block().ShownDay, tm.tm_mday);
    EXPECT_EQ(korvelle::CreateInstanceByProgId(kMonopaneProgId, IID_IMonopane, pane_.PutVoid()),
              S_OK);
    host_.resize(402, 297);
    auto widgets = pane_.As<IWidgetControl>();
    QWidget* w = widgets->GetWidget(&host_);
    EXPECT_NE(w, nullptr);
    w->setGeometry(0, 0, 402, 297);
    paneWidget_ = w;
    host_.show();
    pane_->Advise(this, &cookie_);
    pane_->SetVaultkeeperObject(vault_.Get());
    pane_->put_DvrType(medium.DvrType());
    pane_->put_ChannelIndex(channel);
    pane_->put_ViewIndex(0);
    pane_->SetDisplaySize(402, 297);
  }
  virtual ~Player() {
    pane_->Disconnect();
    pane_->Unadvise(cookie_);
    ProbeOff();
  }

  void ViewSelect(int) override {}
  void AudioSelect(int) override {}
  void EndOfStream() override { ++ends; }

  IMonopane* operator->() { return pane_.Get(); }
  IMonopane* Pane() { return pane_.Get(); }

  // The element of the filter that answers I.
  template <class I>
  GstElement* ElementWith() {
    auto graph = ComPtr<IGraphBuilder>(dynamic_cast<CMonopaneCtrl*>(pane_.Get())->Graph());
    std::vector<ComPtr<IUnknown>> filters;
    graph->EnumFilters(&filters);
    for (auto& f : filters) {
      if (f.As<I>()) return f.As<IMediaElement>()->GetElement();
    }
    return nullptr;
  }
  GstElement* ElementNamed(const char* role) {
    auto graph = ComPtr<IGraphBuilder>(dynamic_cast<CMonopaneCtrl*>(pane_.Get())->Graph());
    std::vector<ComPtr<IUnknown>> filters;
    graph->EnumFilters(&filters);
    for (auto& f : filters) {
      if (f.As<IBasicAudio>() && std::string(role) == "audio") {
        return f.As<IMediaElement>()->GetElement();
      }
    }
    return nullptr;
  }

  void WatchFrames() {
    GstElement* sink = ElementWith<IPixelsinkControl>();
    ASSERT_NE(sink, nullptr);
    videoPad_ = gst_element_get_static_pad(sink, "sink");
    videoProbe_ = gst_pad_add_probe(videoPad_, GST_PAD_PROBE_TYPE_BUFFER, &FrameLog::OnBuffer,
                                    &frames, nullptr);
  }
  void WatchAudio() {
    GstElement* renderer = ElementNamed("audio");
    ASSERT_NE(renderer, nullptr);
    audioPad_ = gst_element_get_static_pad(renderer, "sink");
    audioProbe_ = gst_pad_add_probe(audioPad_, GST_PAD_PROBE_TYPE_BUFFER, &Counter::OnBuffer,
                                    &audio, nullptr);
  }
  void HoldFrames(FrameGate* gate) {
    GstElement* sink = ElementWith<IPixelsinkControl>();
    ASSERT_NE(sink, nullptr);
    gatePad_ = gst_element_get_static_pad(sink, "sink");
    gateProbe_ = gst_pad_add_probe(gatePad_, GST_PAD_PROBE_TYPE_BUFFER, &FrameGate::OnBuffer,
                                   gate, nullptr);
  }
  void ProbeOff() {
    if (gatePad_) {
      gst_pad_remove_probe(gatePad_, gateProbe_);
      gst_object_unref(gatePad_);
      gatePad_ = nullptr;
    }
    if (videoPad_) {
      gst_pad_remove_probe(videoPad_, videoProbe_);
      gst_object_unref(videoPad_);
      videoPad_ = nullptr;
    }
    if (audioPad_) {
      gst_pad_remove_probe(audioPad_, audioProbe_);
      gst_object_unref(audioPad_);
      audioPad_ = nullptr;
    }
  }

  // Serves the GUI thread until done() or the time runs out.
  bool PumpUntil(const std::function<bool()>& done, int ms) {
    return korvelle::testing::PumpUntil(done, ms);
  }
  void Pump(int ms) {
    PumpUntil([] { return false; }, ms);
  }

  std::int64_t Second(int s) const { return Start() + s; }

  QWidget& Host() { return host_; }

  // What the screen shows inside the pane's frame, as the user sees it: a grab of the pane
  // with the video window in it, read back by the identity burned into the picture. Black
  // (or anything else without an identity) reads as nothing.
  std::optional<FrameIdentity> Shown() {
    const QImage picture =
        paneWidget_->grab(QRect(1, 1, 400, 295)).toImage().convertToFormat(QImage::Format_BGR888);
    return korvelle::mediagen::ReadFrameIdentity(picture.constBits(), picture.width(),
                                                 picture.height(),
                                                 static_cast<int>(picture.bytesPerLine()), false);
  }
  // Everything the screen showed while serving the GUI thread until done().
  bool WatchScreenUntil(const std::function<bool()>& done, int ms,
                        std::vector<std::optional<FrameIdentity>>* seen) {
    return PumpUntil(
        [&] {
          const auto shown = Shown();
          if (seen->empty() || seen->back() != shown) seen->push_back(shown);
          return done();
        },
        ms);
  }

  int ends = 0;
  FrameLog frames;
  Counter audio;

 private:
  const kt::Medium& medium_;
  ComPtr<kt::FakeVaultkeeper> vault_;
  ComPtr<IMonopane> pane_;
  QWidget host_;
  QWidget* paneWidget_ = nullptr;
  std::uint32_t cookie_ = 0;
  GstPad* videoPad_ = nullptr;
  GstPad* audioPad_ = nullptr;
  GstPad* gatePad_ = nullptr;
  gulong videoProbe_ = 0, audioProbe_ = 0, gateProbe_ = 0;
};

std::vector<FrameIdentity> ManifestFrames(const kt::Medium& m, int channel) {
  std::vector<FrameIdentity> out;
  for (const auto* r : korvelle::testing::ChannelFrames(m.File(), channel)) {
    out.push_back({r->channel, r->recordTime, r->frameNumber});
  }
  return out;
}

// The frames of the last run: a rebuild after the renderer's first size starts again.
std::vector<FrameIdentity> LastRun(const std::vector<FrameIdentity>& shown,
                                   const FrameIdentity& first) {
  auto it = std::find(shown.rbegin(), shown.rend(), first);
  if (it == shown.rend()) return shown;
  return {it.base() - 1, shown.end()};
}

// Every frame of the file, the last one included: the data ends after it.
std::vector<FrameIdentity> ForwardFrames(const kt::Medium& m, int channel) {
  return ManifestFrames(m, channel);
}

TEST(MonopanePlayback, ForwardToTheEndShowsEveryFrameAndEndsOnce) {
  for (Layout layout : {Layout::Long, Layout::Short}) {
    SCOPED_TRACE(layout == Layout::Long ? "long" : "short");
    const kt::Medium m = kt::Generate(
        kt::OneFile(layout, Start(), 3, {kt::OneChannel(0, {{0, 0}})}),
        layout == Layout::Long ? "fwd-long" : "fwd-short");
    Player p(m);
    p->SetFileData(m.path, static_cast<std::int32_t>(Start()));
    p.WatchFrames();
    p->SetPlaybackMode(1);
    p->Play();
    ASSERT_TRUE(p.PumpUntil([&] { return p.ends > 0; }, 20000));
    p.Pump(600);  // a second completion of the same end would arrive by now
    EXPECT_EQ(p.ends, 1);
    const auto expected = ForwardFrames(m, 0);
    EXPECT_EQ(LastRun(p.frames.Take(), expected.front()), expected);
    EXPECT_EQ(p.frames.unreadable, 0);
    EXPECT_EQ(korvelle::ReadField(kt::Block().CurrentTime), -1);
  }
}

// Backward from second 2 one key frame a second, down to the first second's key frame, which
// has no previous position: it is shown, the source ends the stream, and the renderer's end
// completes.
TEST(MonopanePlayback, ReversePlayRunsBackKeyFrameByKeyFrameAndEndsOnce) {
  struct Case {
    Layout layout;
    std::vector<int> seconds;  // of the key frames shown, in order, after the last restart
    std::int32_t currentTime;  // in the playback block at the end, from the start
  };
  const Case cases[] = {
      {Layout::Long, {2, 1, 0}, -2},
      {Layout::Short, {2, 1, 0}, -2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layout == Layout::Long ? "long" : "short");
    const kt::Medium m = kt::Generate(
        kt::OneFile(c.layout, Start(), 3,
                    {kt::OneChannel(0, {{0, 0}}), kt::OneChannel(1, {{0, 0}})}),
        c.layout == Layout::Long ? "reverse-long" : "reverse-short");
    Player p(m, 1);
    p->SetFileData(m.path, static_cast<std::int32_t>(Start() + 2));
    p.WatchFrames();
    p->SetPlaybackMode(2);
    p->Play();
    ASSERT_TRUE(p.PumpUntil([&] { return p.ends > 0; }, 20000));
    p.Pump(600);
    EXPECT_EQ(p.ends, 1);
    std::vector<FrameIdentity> want;
    for (int s : c.seconds) want.push_back({1, Start() + s, 0});
    EXPECT_EQ(LastRun(p.frames.Take(), want.front()), want);
    EXPECT_EQ(p.frames.unreadable, 0);
    const std::int32_t time = korvelle::ReadField(kt::Block().CurrentTime);
    EXPECT_EQ(time, c.currentTime < 0 ? c.currentTime : Start() + c.currentTime);
  }
}

// A step after a drag of the time bar shows the first frame at the time, and its completion
// ends it. The renderer takes its first picture size (and raises its size event) when the first
// frame reaches it, so a pause gives it one first: a medium of the size the source offers after
// loading, so that the pause's first frame goes to the renderer (of another size the source's
// own size change would end that run first). Out of a view cell the rebuild that answers the
// event leaves the graph stopped.
TEST(MonopanePlayback, StepAfterADragShowsTheFrameAtTheTime) {
  const kt::Medium m = kt::Generate(
      kt::OneFile(Layout::Long, Start(), 3, {kt::OneChannel(0, {{0, 2}})}), "step");
  Player p(m);
  p->put_ViewIndex(-1);
  p->SetFileData(m.path, static_cast<std::int32_t>(Start()));
  p->Pause();
  p.Pump(500);
  p->Stop();
  p.WatchFrames();
  korvelle::WriteField(kt::Block().SeekFlag, 1);
  p->SetFileData(m.path, static_cast<std::int32_t>(Start() + 1));
  p->SetPlaybackMode(5);
  p->Play();
  ASSERT_TRUE(p.PumpUntil([&] { return p.ends > 0; }, 10000));
  p.Pump(300);
  EXPECT_EQ(p.ends, 1);
  const auto shown = p.frames.Take();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], (FrameIdentity{0, Start() + 1, 0}));
}

std::string Describe(const std::vector<std::optional<FrameIdentity>>& seen) {
  std::string out;
  for (const auto& id : seen) {
    out += id ? std::to_string(id->recordTime - Start()) + "." + std::to_string(id->frameNumber)
              : std::string("none");
    out += " ";
  }
  return out;
}

// Steps as the main program makes them, in a view cell, on a picture that is not the size
// the source offers after loading: the first after Connect follows a drag (the frame at the
// time), the next ones step on from the frame shown. The screen goes from one picture to the
// next, never through black.
TEST(MonopanePlayback, StepsInAViewCellShowTheFramesAskedForWithoutBlack) {
  for (Layout layout : {Layout::Long, Layout::Short}) {
    SCOPED_TRACE(layout == Layout::Long ? "long" : "short");
    const kt::Medium m = kt::Generate(
        kt::OneFile(layout, Start(), 3, {kt::OneChannel(0, {{0, 0}})}),
        layout == Layout::Long ? "steps-long" : "steps-short");
    Player p(m);
    korvelle::WriteField(kt::Block().SeekFlag, 1);
    p->SetFileData(m.path, static_cast<std::int32_t>(Start() + 1));
    p->SetPlaybackMode(5);
    p->Play();
    ASSERT_TRUE(p.PumpUntil([&] { return p.ends > 0; }, 10000));
    p.Pump(200);
    EXPECT_EQ(p.ends, 1);
    EXPECT_EQ(p.Shown(), (FrameIdentity{0, Start() + 1, 0}));

    for (int frame = 1; frame <= 2; ++frame) {
      SCOPED_TRACE(frame);
      const int before = p.ends;
      std::vector<std::optional<FrameIdentity>> seen;
      p->SetFileData(m.path, static_cast<std::int32_t>(Start() + 1));
      p->SetPlaybackMode(5);
      p->Play();
      ASSERT_TRUE(p.WatchScreenUntil([&] { return p.ends > before; }, 10000, &seen));
      p.WatchScreenUntil([] { return false; }, 200, &seen);
      const std::vector<std::optional<FrameIdentity>> want = {
          FrameIdentity{0, Start() + 1, frame - 1}, FrameIdentity{0, Start() + 1, frame}};
      EXPECT_EQ(seen, want) << Describe(seen);
    }
  }
}

// Play after Stop goes on from the picture shown to the run's frames without a black picture.
TEST(MonopanePlayback, PlayAfterStopShowsNoBlack) {
  const kt::Medium m = kt::Generate(
      kt::OneFile(Layout::Long, Start(), 4, {kt::OneChannel(0, {{0, 2}})}), "replay");
  Player p(m);
  p->SetFileData(m.path, static_cast<std::int32_t>(Start()));
  p->SetPlaybackMode(1);
  p->Play();
  ASSERT_TRUE(p.PumpUntil([&] { return p.Shown().has_value(); }, 10000));
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    p->Stop();
    p.Pump(100);
    const auto stopped = p.Shown();
    ASSERT_TRUE(stopped);
    std::vector<std::optional<FrameIdentity>> seen;
    p->SetFileData(m.path, static_cast<std::int32_t>(Start() + 1));
    p->Play();
    ASSERT_TRUE(p.WatchScreenUntil(
        [&] { return seen.size() > 2 && seen.back() && seen.back()->recordTime > Start() + 1; },
        10000, &seen));
    EXPECT_TRUE(std::all_of(seen.begin(), seen.end(), [](const auto& id) { return id.has_value(); }))
        << Describe(seen);
  }
}

// A step after forward play, as the main program makes it: the mode change switches the audio
// branch off, and in a view cell that switch runs the graph, so the step's run is going before
// the host's Play. The step's frame is held at the renderer's input until Play has returned:
// the frame asked for is drawn, whether the play reached the data's end or just showed its
// first picture.
TEST(MonopanePlayback, AStepAfterPlayShowsItsFrameThoughItsRunStartedBeforePlay) {
  // The test counts on an audio output being there.
  const korvelle::testing::ScopedEnvironmentVariable audioSink("KORVELLE_AUDIO_SINK", "fakesink");
  struct Case {
    const char* name;
    bool toTheEnd;  // else the step follows the play's first picture
  };
  const Case cases[] = {{"after the end", true}, {"after the first picture", false}};
  for (Layout layout : {Layout::Long, Layout::Short}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(layout == Layout::Long ? "long, " : "short, ") + c.name);
      const kt::Medium m = kt::Generate(
          kt::OneFile(layout, Start(), 3, {kt::OneChannel(0, {{0, 0}})}),
          layout == Layout::Long ? "step-after-play-long" : "step-after-play-short");
      Player p(m);
      p->SetFileData(m.path, static_cast<std::int32_t>(Start() + (c.toTheEnd ? 2 : 0)));
      p->SetPlaybackMode(1);
      p->Play();
      ASSERT_TRUE(p.PumpUntil(
          [&] { return c.toTheEnd ? p.ends > 0 : p.Shown().has_value(); }, 20000));
      FrameGate gate;
      p.HoldFrames(&gate);
      gate.Arm();
      korvelle::WriteField(kt::Block().SeekFlag, 1);
      p->Stop();
      p->SetFileData(m.path, static_cast<std::int32_t>(Start() + 1));
      p->SetPlaybackMode(5);
      const bool held = gate.WaitHeld();
      p->Play();
      gate.Open();
      ASSERT_TRUE(held) << "the audio switch ran no step";
      EXPECT_EQ(korvelle::ReadField(kt::Block().SeekFlag), 0);
      const FrameIdentity want{0, Start() + 1, 0};
      EXPECT_TRUE(p.PumpUntil([&] { return p.Shown() == want; }, 10000))
          << "on screen: " << Describe({p.Shown()});
      p.ProbeOff();
    }
  }
}

// Connecting and running keep the keyboard focus where it was: keys meant for the host (the
// timeline's arrow keys) must not stop at the picture.
TEST(MonopanePlayback, FocusStaysWhereItWasAfterConnectAndPlay) {
  const kt::Medium m = kt::Generate(
      kt::OneFile(Layout::Long, Start(), 2, {kt::OneChannel(0, {{0, 2}})}), "focus");
  Player p(m);
  auto* edit = new QLineEdit(&p.Host());
  edit->setGeometry(0, 297, 100, 20);
  edit->show();
  p.Host().resize(402, 320);
  edit->setFocus();
  p.Pump(50);
  // The window's focus widget: the one keys go to whenever the window is active.
  ASSERT_EQ(p.Host().focusWidget(), edit);
  p->SetFileData(m.path, static_cast<std::int32_t>(Start()));
  p.Pump(100);
  EXPECT_EQ(p.Host().focusWidget(), edit);
  p->SetPlaybackMode(3);
  p->Play();
  ASSERT_TRUE(p.PumpUntil([&] { return p.Shown().has_value(); }, 10000));
  EXPECT_EQ(p.Host().focusWidget(), edit);
  // Hidden and shown again by the next run.
  p->SetFileData("null", static_cast<std::int32_t>(Start()));
  p->SetFileData(m.path, static_cast<std::int32_t>(Start()));
  p->Play();
  p.Pump(300);
  EXPECT_EQ(p.Host().focusWidget(), edit);
}

TEST(MonopanePlayback, AudioSwitchedOnAndOffWhileRunning) {
  // The test counts on an audio output being there.
  const korvelle::testing::ScopedEnvironmentVariable audioSink("KORVELLE_AUDIO_SINK", "fakesink");
  const kt::Medium m = kt::Generate(
      kt::OneFile(Layout::Long, Start(), 8, {kt::OneChannel(0, {{0, 0}})}), "audio");
  Player p(m);
  int audio = 0;
  p->get_AudioSelect(&audio);
  ASSERT_EQ(audio, 1) << "the tests' fakesink is an audio output";
  p->SetFileData(m.path, static_cast<std::int32_t>(Start()));
  p.WatchAudio();
  p->SetPlaybackMode(1);  // audio on, and running
  p->Play();
  ASSERT_TRUE(p.PumpUntil([&] { return p.audio.buffers >= 3; }, 8000));
  EXPECT_EQ(p->SetPlaybackMode(3), S_OK);  // audio off, still running
  p->get_AudioSelect(&audio);
  EXPECT_EQ(audio, 1);
  const int before = p.audio.buffers;
  p.Pump(800);
  EXPECT_EQ(p.audio.buffers, before);
  EXPECT_EQ(p->SetPlaybackMode(1), S_OK);  // on again
  ASSERT_TRUE(p.PumpUntil([&] { return p.audio.buffers >= before + 2; }, 8000));
  int level = -1;
  p->GetAudioProperty(0, &level);
  EXPECT_EQ(level, 10);
  p->SetAudioProperty(0, 3);
  p->GetAudioProperty(0, &level);
  EXPECT_EQ(level, 3);
}

// A size change at second 2's key frame: that frame is not delivered, and the run after the
// rebuild starts a second beyond it. Second 3 plays at the new size to the file's end.
TEST(MonopanePlayback, SizeChangeMidFileKeepsPlayingToTheEnd) {
  const kt::Medium m = kt::Generate(
      kt::OneFile(Layout::Long, Start(), 4, {kt::OneChannel(0, {{0, 0}, {2, 2}})}), "sizes");
  Player p(m);
  p->SetFileData(m.path, static_cast<std::int32_t>(Start()));
  p.WatchFrames();
  p->SetPlaybackMode(1);
  p->Play();
  ASSERT_TRUE(p.PumpUntil([&] { return p.ends > 0; }, 20000));
  p.Pump(300);
  EXPECT_EQ(p.ends, 1);
  const auto shown = p.frames.Take();
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(p.frames.unreadable, 0);
  const auto forward = ForwardFrames(m, 0);
  EXPECT_EQ(shown.back(), forward.back());
  EXPECT_TRUE(std::none_of(shown.begin(), shown.end(),
                           [&](const FrameIdentity& f) { return f.recordTime == Start() + 2; }));
  // Second 3 whole, at 720 x 480.
  std::vector<FrameIdentity> third;
  for (const auto& f : forward) {
    if (f.recordTime == Start() + 3) third.push_back(f);
  }
  EXPECT_EQ(LastRun(shown, third.front()), third);
  EXPECT_EQ(p.frames.LastSize(), (std::pair<int, int>{720, 480}));
}

// Releasing the pane releases its graph: the pipeline and every filter's element are
// finalised, with the audio branch wired and after a size-change rebuild.
TEST(MonopanePlayback, ReleasingThePaneFreesEveryElement) {
  // The test counts on an audio output being there.
  const korvelle::testing::ScopedEnvironmentVariable audioSink("KORVELLE_AUDIO_SINK", "fakesink");
  const kt::Medium m = kt::Generate(
      kt::OneFile(Layout::Long, Start(), 3, {kt::OneChannel(0, {{0, 0}})}), "release");
  std::vector<GstElement*> watched;
  int alive = 0;
  auto watch = [&](GstElement* e) {
    ++alive;
    watched.push_back(e);
    g_object_weak_ref(G_OBJECT(e), [](gpointer count, GObject*) { --*static_cast<int*>(count); },
                      &alive);
  };
  {
    Player p(m);
    p->SetFileData(m.path, static_cast<std::int32_t>(Start()));
    p->SetPlaybackMode(1);  // audio on, and running
    p->Play();
    p.Pump(800);
    GstElement* source = p.ElementWith<IReelfeedControl>();
    ASSERT_NE(source, nullptr);
    watch(GST_ELEMENT(GST_ELEMENT_PARENT(source)));
    auto graph = ComPtr<IGraphBuilder>(dynamic_cast<CMonopaneCtrl*>(p.Pane())->Graph());
    std::vector<ComPtr<IUnknown>> filters;
    graph->EnumFilters(&filters);
    EXPECT_EQ(filters.size(), 5u);
    for (auto& f : filters) watch(f.As<IMediaElement>()->GetElement());
  }
  for (int i = 0; i < 20 && alive > 0; ++i) QCoreApplication::processEvents();
  EXPECT_EQ(alive, 0);
}

// Watches the frames, plays the file from its start for a second and a half, and stops.
void PlayFromTheStartThenStop(Player& p, const kt::Medium& m) {
  p->SetFileData(m.path, static_cast<std::int32_t>(Start()));
  p.WatchFrames();
  p->SetPlaybackMode(1);
  p->Play();
  ASSERT_TRUE(p.PumpUntil([&] { return !p.frames.Take().empty(); }, 10000));
  p.Pump(1500);
  p->Stop();
}

// A stop ends the run's streaming threads and keeps the decoding branch open for the next run:
// nothing is drawn while stopped, even when the graph is taken apart and put together again
// meanwhile; and the next run plays at the recording's pace from its own start, not hurried
// to catch up with the time the graph ran before.
TEST(MonopanePlayback, StopKeepsTheDecoderOpenAndTheNextRunPlaysInRealTime) {
  constexpr int kSeconds = 6;
  const kt::Medium m = kt::Generate(
      kt::OneFile(Layout::Long, Start(), kSeconds, {kt::OneChannel(0, {{0, 0}})}), "restart");
  const int perSecond = static_cast<int>(ManifestFrames(m, 0).size()) / kSeconds;
  ASSERT_GE(perSecond, 10);
  Player p(m);
  ASSERT_NO_FATAL_FAILURE(PlayFromTheStartThenStop(p, m));
  auto state = [](GstElement* e) {
    GstState current = GST_STATE_VOID_PENDING;
    gst_element_get_state(e, &current, nullptr, 0);
    return current;
  };
  auto graph = ComPtr<IGraphBuilder>(dynamic_cast<CMonopaneCtrl*>(p.Pane())->Graph())
                   .As<IMediaControl>();
  ASSERT_TRUE(graph);
  OAFilterState graphState = State_Running;
  EXPECT_EQ(graph->GetState(0, &graphState), S_OK);
  EXPECT_EQ(graphState, State_Stopped);
  EXPECT_EQ(state(p.ElementWith<IReelfeedControl>()), GST_STATE_READY);
  EXPECT_EQ(state(p.ElementWith<IPixelsinkControl>()), GST_STATE_READY);
  EXPECT_EQ(state(p.ElementWith<IDivxDecoderSettings>()), GST_STATE_PAUSED);

  struct Case {
    const char* name;
    bool rebuilt;  // the pane disconnects in between: its graph is taken apart and rebuilt
    int second;
  };
  for (const Case& c : {Case{"same file", false, 2}, Case{"rebuilt", true, 3}}) {
    SCOPED_TRACE(c.name);
    if (c.rebuilt) p->Disconnect();
    p->SetFileData(m.path, static_cast<std::int32_t>(Start() + c.second));
    p.frames.Clear();
    p.Pump(300);
    EXPECT_TRUE(p.frames.Take().empty());
    EXPECT_EQ(state(p.ElementWith<IReelfeedControl>()), GST_STATE_READY);
    EXPECT_EQ(state(p.ElementWith<IPixelsinkControl>()), GST_STATE_READY);
    p->Play();
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(p.PumpUntil([&] { return !p.frames.Take().empty(); }, 10000));
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - started);
    p.Pump(std::max(0, 500 - static_cast<int>(waited.count())));
    const auto run = p.frames.Take();
    EXPECT_EQ(run.front(), (FrameIdentity{0, Start() + c.second, 0}));
    // Half a second at the recording's pace; a run hurried along would have drawn the time
    // the graph had run before (over a second of frames) at once.
    EXPECT_LT(static_cast<int>(run.size()), perSecond) << run.size() << " frames";
    p->Stop();
  }

  // Paused from stopped, the graph prerolls the run's first frame and then plays on from it.
  p->SetFileData(m.path, static_cast<std::int32_t>(Start() + 4));
  p.frames.Clear();
  ASSERT_TRUE(graph = ComPtr<IGraphBuilder>(dynamic_cast<CMonopaneCtrl*>(p.Pane())->Graph())
                          .As<IMediaControl>());
  graph->Pause();
  ASSERT_TRUE(p.PumpUntil(
      [&] { return graph->GetState(0, &graphState) == S_OK && graphState == State_Paused; },
      10000));
  ASSERT_TRUE(p.PumpUntil([&] { return !p.frames.Take().empty(); }, 10000));
  EXPECT_EQ(p.frames.Take().front(), (FrameIdentity{0, Start() + 4, 0}));
  graph->Run();
  EXPECT_TRUE(p.PumpUntil([&] { return p.frames.Take().size() > 2; }, 10000));
  p->Stop();
}

// After a Stop, the next run plays against its own base time, which the pipeline hands on when
// it reaches PLAYING after the run's preroll, from another thread: on a busy machine that comes
// late (here held back: the test holds the pipeline's state lock, as a state change under way
// holds it). Until then the run waits on its first frame. Played meanwhile against the run
// before's base time, its frames rushed past, and the frame at the new base time then stood
// as long as they had taken.
TEST(MonopanePlayback, ARunAfterAStopWaitsForItsOwnBaseTime) {
  constexpr int kSeconds = 8;
  const kt::Medium m = kt::Generate(
      kt::OneFile(Layout::Long, Start(), kSeconds, {kt::OneChannel(0, {{0, 0}})}), "own-base");
  const int perSecond = static_cast<int>(ManifestFrames(m, 0).size()) / kSeconds;
  Player p(m);
  ASSERT_NO_FATAL_FAILURE(PlayFromTheStartThenStop(p, m));
  p.Pump(1000);

  p->SetFileData(m.path, static_cast<std::int32_t>(Start() + 2));
  p.frames.Clear();
  GstElement* pipeline = GST_ELEMENT_PARENT(p.ElementWith<IPixelsinkControl>());
  ASSERT_NE(pipeline, nullptr);
  GST_STATE_LOCK(pipeline);
  p->Play();
  p.Pump(800);
  const std::size_t held = p.frames.Take().size();
  GST_STATE_UNLOCK(pipeline);
  // The first frame, and the one after it waiting in the renderer.
  EXPECT_LE(held, 2u) << "frames played before the run had its base time";
  p.Pump(1000);
  const std::size_t played = p.frames.Take().size() - held;
  // A second at the recording's pace: neither hurried nor held.
  EXPECT_GE(static_cast<int>(played), perSecond / 2) << played << " frames";
  EXPECT_LE(static_cast<int>(played), perSecond + 3) << played << " frames";
  p->Stop();
}

TEST(MonopanePlayback, ManyPlayStopCycles) {
  const kt::Medium m = kt::Generate(
      kt::OneFile(Layout::Short, Start(), 3, {kt::OneChannel(0, {{0, 0}})}), "cycles");
  Player p(m);
  p->SetFileData(m.path, static_cast<std::int32_t>(Start()));
  p.WatchFrames();
  for (int i = 0; i < 15; ++i) {
    SCOPED_TRACE(i);
    const std::size_t before = p.frames.Take().size();
    p->SetFileData(m.path, static_cast<std::int32_t>(Start() + i % 2));
    p->SetPlaybackMode(i % 3 == 0 ? 1 : 3);
    p->Play();
    // Each cycle shows a frame before it is stopped, however long the machine takes.
    EXPECT_TRUE(p.PumpUntil([&] { return p.frames.Take().size() > before; }, 15000));
    i % 2 ? p->Pause() : p->Stop();
  }
  p->Stop();
  EXPECT_EQ(p.frames.unreadable, 0);
}

}  // namespace
}  // namespace monopane::testing
