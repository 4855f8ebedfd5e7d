// Seek latency of the single-channel viewer: the time from Play at a second of a generated
// recording to the first frame painted in the renderer's window, median over many seconds,
// against decoding the same key frame with a bare appsrc ! avdec_mpeg4 ! fakesink pipeline in
// the same run (from READY to the decoded frame). Also the process's RSS while the pane plays.
//
//   monopane_bench [seconds of recording, default 40] [rounds over the seconds, default 2]
#include <QApplication>
#include <QElapsedTimer>
#include <QWidget>
#include <gst/app/gstappsrc.h>
#include <gst/gst.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "common/backup_record.h"
#include "common/imonopane.h"
#include "common/ipixelsink_control.h"
#include "common/playback_time_block.h"
#include "common/testing/fake_vaultkeeper.h"
#include "common/vol_header_table.h"
#include "monopane/monopane_ctrl.h"
#include "platform/component.h"
#include "platform/media_element.h"
#include "platform/widget_control.h"
#include "source/tests/generated_file.h"
#include "source/tests/manifest_script.h"
#include "tools/mediagen/mediagen.h"

namespace {

using namespace korvelle;
using Clock = std::chrono::steady_clock;

constexpr std::int64_t kStart = 1710410400;  // 2024-03-14 10:00:00

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

long RssKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return 0;
}

void Pump(const std::function<bool()>& done, int ms) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Notes the first paint of one widget after a frame reached the renderer.
class PaintWatch : public QObject {
 public:
  QWidget* target = nullptr;
  std::atomic<bool> arrived{false};
  bool painted = false;
  Clock::time_point paintedAt;

  bool eventFilter(QObject* object, QEvent* event) override {
    if (event->type() == QEvent::Paint && object == target && arrived && !painted) {
      painted = true;
      paintedAt = Clock::now();
    }
    return false;
  }
  static GstPadProbeReturn OnBuffer(GstPad*, GstPadProbeInfo*, gpointer self) {
    static_cast<PaintWatch*>(self)->arrived = true;
    return GST_PAD_PROBE_OK;
  }
};

// The first buffer of a run through one pad (the stages on the way to the renderer).
struct FirstBuffer {
  std::atomic<bool> seen{false};
  Clock::time_point at;
  static GstPadProbeReturn OnBuffer(GstPad*, GstPadProbeInfo*, gpointer self) {
    auto* me = static_cast<FirstBuffer*>(self);
    if (!me->seen) {
      me->at = Clock::now();
      me->seen = true;
    }
    return GST_PAD_PROBE_OK;
  }
};

// Watches the video output of the graph's element made by factory (inside bins too).
bool WatchFirstBuffer(GstElement* pipeline, const char* factory, FirstBuffer* watch) {
  bool found = false;
  GstIterator* it = gst_bin_iterate_recurse(GST_BIN(pipeline));
  GValue v = G_VALUE_INIT;
  while (!found && gst_iterator_next(it, &v) == GST_ITERATOR_OK) {
    auto* e = GST_ELEMENT(g_value_get_object(&v));
    GstElementFactory* f = gst_element_get_factory(e);
    if (f && std::string(GST_OBJECT_NAME(f)) == factory) {
      GstPad* pad = gst_element_get_static_pad(e, "1");  // the stream source's video pin
      if (!pad) pad = gst_element_get_static_pad(e, "src");
      if (pad) {
        gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BUFFER, &FirstBuffer::OnBuffer, watch, nullptr);
        gst_object_unref(pad);
        found = true;
      }
    }
    g_value_reset(&v);
  }
  g_value_unset(&v);
  gst_iterator_free(it);
  return found;
}

// The key frame of each second as the decoder gets it (with the layer header in front where
// the recorder left it out).
std::vector<std::vector<std::uint8_t>> KeyFrames(const mediagen::ManifestFile& mf,
                                                 const std::vector<std::uint8_t>& bytes) {
  std::vector<std::vector<std::uint8_t>> out;
  for (const auto* r : testing::ChannelFrames(mf, 0)) {
    if (!r->keyFrame) continue;
    std::vector<std::uint8_t> frame;
    const FrameFlags flags = FrameFlags::Decode(RecordLayout::Long, r->frameFlags);
    if (flags.NeedsVolHeader()) {
      frame.assign(VolHeaderTable[r->code].begin(), VolHeaderTable[r->code].end());
    }
    const std::size_t from = r->offset + LongLayout::kVideoHeaderSize;
    if (from >= bytes.size()) continue;  // a frame cut off by the file's end
    const std::size_t length = std::min<std::size_t>(r->payloadLength, bytes.size() - from);
    const auto payload = bytes.begin() + static_cast<std::ptrdiff_t>(from);
    frame.insert(frame.end(), payload, payload + static_cast<std::ptrdiff_t>(length));
    out.push_back(std::move(frame));
  }
  return out;
}

// appsrc ! avdec_mpeg4 ! fakesink: from READY, one key frame in, one picture out.
class BareDecode {
 public:
  BareDecode(int width, int height) {
    pipeline_ = gst_pipeline_new(nullptr);
    src_ = gst_element_factory_make("appsrc", nullptr);
    GstElement* decoder = gst_element_factory_make("avdec_mpeg4", nullptr);
    GstElement* sink = gst_element_factory_make("fakesink", nullptr);
    GstCaps* caps = gst_caps_new_simple("video/mpeg", "mpegversion", G_TYPE_INT, 4,
                                        "systemstream", G_TYPE_BOOLEAN, FALSE, "width",
                                        G_TYPE_INT, width, "height", G_TYPE_INT, height, nullptr);
    g_object_set(src_, "caps", caps, "format", GST_FORMAT_TIME, nullptr);
    gst_caps_unref(caps);
    g_object_set(decoder, "max-threads", 1, nullptr);
    g_object_set(sink, "sync", FALSE, "signal-handoffs", TRUE, nullptr);
    g_signal_connect(sink, "handoff", G_CALLBACK(&BareDecode::OnHandoff), this);
    gst_bin_add_many(GST_BIN(pipeline_), src_, decoder, sink, nullptr);
    gst_element_link_many(src_, decoder, sink, nullptr);
    gst_element_set_state(pipeline_, GST_STATE_READY);
  }
  ~BareDecode() {
    gst_element_set_state(pipeline_, GST_STATE_NULL);
    gst_object_unref(pipeline_);
  }
  // Milliseconds to the decoded picture; negative when none came.
  double Decode(const std::vector<std::uint8_t>& frame) {
    decoded_ = false;
    const auto t0 = Clock::now();
    gst_element_set_state(pipeline_, GST_STATE_PLAYING);
    GstBuffer* buffer = gst_buffer_new_memdup(frame.data(), frame.size());
    GST_BUFFER_PTS(buffer) = 0;
    GST_BUFFER_DURATION(buffer) = 33 * GST_MSECOND;
    gst_app_src_push_buffer(GST_APP_SRC(src_), buffer);
    const auto deadline = t0 + std::chrono::seconds(5);
    while (!decoded_ && Clock::now() < deadline) g_usleep(50);
    const double ms = decoded_ ? Ms(decodedAt_ - t0) : -1;
    gst_element_set_state(pipeline_, GST_STATE_READY);
    return ms;
  }

 private:
  static void OnHandoff(GstElement*, GstBuffer*, GstPad*, gpointer self) {
    auto* me = static_cast<BareDecode*>(self);
    if (me->decoded_) return;
    me->decodedAt_ = Clock::now();
    me->decoded_ = true;
  }
  GstElement* pipeline_ = nullptr;
  GstElement* src_ = nullptr;
  std::atomic<bool> decoded_{false};
  Clock::time_point decodedAt_;
};

struct NoEvents : _IMonopaneEvents {
  void ViewSelect(int) override {}
  void AudioSelect(int) override {}
  void EndOfStream() override {}
};

}  // namespace

int main(int argc, char** argv) {
  const int seconds = std::max(argc > 1 ? std::atoi(argv[1]) : 40, 4);
  const int rounds = std::max(argc > 2 ? std::atoi(argv[2]) : 2, 1);
  char folderTemplate[] = "/tmp/monopane-bench-XXXXXX";
  const std::string folder = mkdtemp(folderTemplate);
  // A private registry and named objects, offscreen, sound into a fake sink.
  setenv("KORVELLE_REGISTRY", (folder + "/registry.ini").c_str(), 1);
  setenv("KORVELLE_NAMESPACE", ("monopane-bench-" + std::to_string(getpid())).c_str(), 1);
  setenv("KORVELLE_AUDIO_SINK", "fakesink", 0);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  gst_init(&argc, &argv);

  // One channel at 720 x 480, 30 frames a second, with sound, in the long layout.
  mediagen::ChannelSpec channel;
  channel.channel = 0;
  channel.sizes = {{0, 2}};
  const mediagen::MediumSpec mediumSpec =
      mediagen::OneFileMedium(mediagen::Layout::Long, kStart, seconds, {channel});
  std::string error;
  const auto generated = korvelle::testing::GenerateOneFile(mediumSpec, folder, &error);
  if (!generated) {
    std::fprintf(stderr, "generate: %s\n", error.c_str());
    return 1;
  }
  const mediagen::ManifestFile& mf = generated->file;
  const std::string& path = generated->path;
  const std::vector<std::uint8_t>& bytes = generated->bytes;
  const auto keyFrames = KeyFrames(mf, bytes);

  // The file manager: each second starts at its key frame.
  auto vault = testing::FakeVaultkeeper::Create();
  for (const auto* r : testing::ChannelFrames(mf, 0)) {
    if (!r->keyFrame) continue;
    testing::PositionRule at;
    at.Method = testing::VaultCall::GetPositionAtTime;
    at.Channel = 0;
    at.Time = static_cast<std::int32_t>(r->recordTime);
    at.Answer = static_cast<std::int64_t>(r->offset);
    vault->AddPositionRule(at);
  }
  testing::ScriptFromManifest(vault.Get(), mf, mediagen::Layout::Long, 0);
  PlaybackTimeBlock* block = OpenPlaybackTimeBlock();
  if (block) WriteField(block->ShownDay, 14);

  const long rssBefore = RssKb();
  ComPtr<IMonopane> pane;
  if (FAILED(CreateInstanceByProgId(kMonopaneProgId, IID_IMonopane, pane.PutVoid()))) {
    std::fprintf(stderr, "no viewer component (build the monopane target)\n");
    return 1;
  }
  QWidget host;
  host.resize(402, 297);
  QWidget* paneWindow = pane.As<IWidgetControl>()->GetWidget(&host);
  if (!paneWindow) {
    std::fprintf(stderr, "the viewer built no graph\n");
    return 1;
  }
  paneWindow->setGeometry(0, 0, 402, 297);
  host.show();
  NoEvents sink;
  std::uint32_t cookie = 0;
  pane->Advise(&sink, &cookie);
  pane->SetVaultkeeperObject(vault.Get());
  pane->put_DvrType(1);
  pane->put_ChannelIndex(0);
  pane->put_ViewIndex(0);
  pane->SetDisplaySize(402, 297);
  pane->SetFileData(path, static_cast<std::int32_t>(kStart));

  // The renderer's element and window.
  GstElement* renderer = nullptr;
  {
    auto* ctrl = dynamic_cast<monopane::CMonopaneCtrl*>(pane.Get());
    std::vector<ComPtr<IUnknown>> filters;
    if (ctrl && ctrl->Graph()) ctrl->Graph()->EnumFilters(&filters);
    for (auto& f : filters) {
      if (f.As<IPixelsinkControl>()) renderer = f.As<IMediaElement>()->GetElement();
    }
  }
  if (!renderer) {
    std::fprintf(stderr, "no video renderer in the graph\n");
    return 1;
  }
  PaintWatch watch;
  app.installEventFilter(&watch);
  // Where the time goes: the source's first video buffer, the decoder's first picture, the
  // converted picture (which reaches the renderer's pad).
  FirstBuffer fromSource, fromDecoder, fromConverter;
  if (GstObject* pipeline = gst_element_get_parent(renderer)) {
    WatchFirstBuffer(GST_ELEMENT(pipeline), "reelfeed", &fromSource);
    WatchFirstBuffer(GST_ELEMENT(pipeline), "avdec_mpeg4", &fromDecoder);
    WatchFirstBuffer(GST_ELEMENT(pipeline), "videoconvert", &fromConverter);
    gst_object_unref(pipeline);
  }
  GstPad* rendererPad = gst_element_get_static_pad(renderer, "sink");
  gst_pad_add_probe(rendererPad, GST_PAD_PROBE_TYPE_BUFFER, &PaintWatch::OnBuffer, &watch,
                    nullptr);

  // Play forward with sound for a few seconds: the renderer takes its size, and the RSS.
  pane->SetPlaybackMode(1);
  pane->Play();
  long rssPlaying = 0;
  Pump([&] {
    rssPlaying = std::max(rssPlaying, RssKb());
    return false;
  }, 4000);
  pane->Stop();
  for (QWidget* w : paneWindow->findChildren<QWidget*>()) {
    if (w->isVisible() && w->geometry() == QRect(1, 1, 400, 295)) watch.target = w;
  }
  if (!watch.target) {
    std::fprintf(stderr, "no video window\n");
    return 1;
  }

  // Seconds in a shuffled order, so that no seek follows from the one before.
  std::vector<int> order;
  for (int r = 0; r < rounds; ++r) {
    for (int s = 1; s + 1 < seconds; ++s) order.push_back(s);
  }
  std::mt19937 random(7);
  std::shuffle(order.begin(), order.end(), random);

  BareDecode bare(720, 480);
  std::vector<double> paneMs, bareMs, sourceMs, decoderMs, converterMs;
  int missed = 0;
  for (int s : order) {
    pane->SetFileData(path, static_cast<std::int32_t>(kStart + s));
    Pump([] { return false; }, 20);
    watch.arrived = false;
    watch.painted = false;
    for (FirstBuffer* f : {&fromSource, &fromDecoder, &fromConverter}) f->seen = false;
    const auto t0 = Clock::now();
    pane->Play();
    Pump([&] { return watch.painted; }, 5000);
    if (watch.painted) {
      paneMs.push_back(Ms(watch.paintedAt - t0));
      if (fromSource.seen) sourceMs.push_back(Ms(fromSource.at - t0));
      if (fromDecoder.seen) decoderMs.push_back(Ms(fromDecoder.at - t0));
      if (fromConverter.seen) converterMs.push_back(Ms(fromConverter.at - t0));
    } else {
      ++missed;
    }
    pane->Stop();
    const double b = bare.Decode(keyFrames[static_cast<std::size_t>(s)]);
    if (b >= 0) bareMs.push_back(b);
  }
  // A new time clicked while playing: the host's SetFileData (which stops the graph) and Play,
  // to the new second's first frame painted.
  std::vector<double> clickMs;
  pane->SetFileData(path, static_cast<std::int32_t>(kStart));
  pane->SetPlaybackMode(3);
  pane->Play();
  Pump([] { return false; }, 200);
  for (std::size_t i = 0; i < order.size() && i < 40; ++i) {
    watch.arrived = false;
    watch.painted = false;
    const auto t0 = Clock::now();
    pane->SetFileData(path, static_cast<std::int32_t>(kStart + order[i]));
    pane->Play();
    Pump([&] { return watch.painted; }, 5000);
    if (watch.painted) clickMs.push_back(Ms(watch.paintedAt - t0));
    Pump([] { return false; }, 30);
  }
  pane->Stop();
  long rssAfter = RssKb();

  const double paneMedian = Median(paneMs), bareMedian = Median(bareMs);
  std::printf("seek latency over %zu plays of a %d s 720x480 recording (%d without a picture):\n",
              paneMs.size(), seconds, missed);
  std::printf("  viewer, Play to first frame painted: median %.2f ms (min %.2f, max %.2f)\n",
              paneMedian, paneMs.empty() ? 0 : *std::min_element(paneMs.begin(), paneMs.end()),
              paneMs.empty() ? 0 : *std::max_element(paneMs.begin(), paneMs.end()));
  std::printf("    of which, medians from Play: source's first buffer %.2f ms, decoded %.2f ms, "
              "converted (at the renderer) %.2f ms\n",
              Median(sourceMs), Median(decoderMs), Median(converterMs));
  std::printf("  bare avdec_mpeg4, READY to the key frame decoded: median %.2f ms\n", bareMedian);
  std::printf("  ratio %.2f\n", bareMedian > 0 ? paneMedian / bareMedian : 0.0);
  std::printf("  a new time clicked while playing, to its frame painted: median %.2f ms "
              "(ratio %.2f)\n", Median(clickMs),
              bareMedian > 0 ? Median(clickMs) / bareMedian : 0.0);
  std::printf("RSS: %.1f MB before the viewer, %.1f MB at most while playing with sound, "
              "%.1f MB after the seeks\n",
              rssBefore / 1024.0, rssPlaying / 1024.0, rssAfter / 1024.0);

  app.removeEventFilter(&watch);
  gst_object_unref(rendererPad);
  pane->Disconnect();
  pane->Unadvise(cookie);
  pane.Reset();  // its window, with the graph
  EndMediaThreads();
  std::string cleanup = "rm -rf '" + folder + "'";
  return std::system(cleanup.c_str()) == 0 && missed == 0 ? 0 : 1;
}
