// Frames per second of reelfeed ! avdec_mpeg4 ! fakesink over a generated 720 x 576 channel,
// against filesrc ! mpeg4videoparse ! avdec_mpeg4 ! fakesink over the same frames written out
// as an elementary stream, in the same process. The source's per-pass pause is switched off
// and the sinks do not sync, so both measure how fast frames can go through.
//
//   reelfeed_bench [seconds of recording, default 40] [rounds, default 3]
#include <gst/gst.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/backup_record.h"
#include "common/ireelfeed_control.h"
#include "common/playback_time_block.h"
#include "common/testing/fake_vaultkeeper.h"
#include "common/vol_header_table.h"
#include "platform/media_element.h"
#include "source/reelfeed_filter.h"
#include "source/reelfeed_pin_support.h"
#include "source/tests/generated_file.h"
#include "source/tests/manifest_script.h"
#include "tools/mediagen/mediagen.h"

namespace {

using namespace korvelle;
using Clock = std::chrono::steady_clock;

struct Counter {
  long frames = 0;
};

void OnHandoff(GstElement*, GstBuffer*, GstPad*, gpointer data) {
  ++static_cast<Counter*>(data)->frames;
}

// Plays a pipeline to the end of stream, a completion or a size change; answers the seconds
// it took (the sink counts the decoded frames).
double RunToEnd(GstElement* pipeline) {
  GstBus* bus = gst_element_get_bus(pipeline);
  // A run ends on the first of its end of stream and its completion; drop the other.
  while (GstMessage* stale = gst_bus_pop(bus)) gst_message_unref(stale);
  const auto t0 = Clock::now();
  gst_element_set_state(pipeline, GST_STATE_PLAYING);
  for (bool done = false; !done;) {
    GstMessage* m = gst_bus_timed_pop(bus, GST_SECOND);
    if (!m) continue;
    long code = 0;
    if (GST_MESSAGE_TYPE(m) == GST_MESSAGE_EOS) done = true;
    if (GST_MESSAGE_TYPE(m) == GST_MESSAGE_ERROR) {
      std::fprintf(stderr, "pipeline error\n");
      std::exit(1);
    }
    if (ParseGraphEvent(m, &code, nullptr, nullptr) &&
        (code == EC_COMPLETE || code == EC_VIDEO_SIZE_CHANGED)) {
      done = true;
    }
    gst_message_unref(m);
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
  gst_element_set_state(pipeline, GST_STATE_READY);
  gst_object_unref(bus);
  return seconds;
}

GstElement* CountingSink(Counter* counter) {
  GstElement* sink = gst_element_factory_make("fakesink", nullptr);
  g_object_set(sink, "sync", FALSE, "signal-handoffs", TRUE, nullptr);
  g_signal_connect(sink, "handoff", G_CALLBACK(OnHandoff), counter);
  return sink;
}

GstElement* Decoder() {
  GstElement* decoder = gst_element_factory_make("avdec_mpeg4", nullptr);
  g_object_set(decoder, "max-threads", 1, nullptr);
  return decoder;
}

}  // namespace

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 40;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
  gst_init(&argc, &argv);
  char folderTemplate[] = "/tmp/reelfeed-bench-XXXXXX";
  const std::string folder = mkdtemp(folderTemplate);

  // One channel at 720 x 576, 25 frames a second, in the long layout.
  mediagen::ChannelSpec channel;
  channel.channel = 0;
  channel.sizes = {{0, 5}};
  channel.fps = 25;
  channel.audio = false;
  const mediagen::MediumSpec mediumSpec = mediagen::OneFileMedium(
      mediagen::Layout::Long, 1710410400 /* 2024-03-14 10:00:00 */, seconds, {channel});
  std::string error;
  const auto generated = korvelle::testing::GenerateOneFile(mediumSpec, folder, &error);
  if (!generated) {
    std::fprintf(stderr, "generate: %s\n", error.c_str());
    return 1;
  }
  const mediagen::ManifestFile& mf = generated->file;
  const std::string& path = generated->path;
  const std::vector<std::uint8_t>& bytes = generated->bytes;

  // The same frames as an elementary stream, VOL headers where the source puts them.
  const std::string esPath = folder + "/channel.m4v";
  {
    std::ofstream es(esPath, std::ios::binary);
    for (const auto* r : korvelle::testing::ChannelFrames(mf, 0)) {
      const FrameFlags flags = FrameFlags::Decode(RecordLayout::Long, r->frameFlags);
      if (flags.NeedsVolHeader()) {
        es.write(reinterpret_cast<const char*>(VolHeaderTable[r->code].data()),
                 static_cast<std::streamsize>(VolHeaderTable[r->code].size()));
      }
      es.write(reinterpret_cast<const char*>(bytes.data() + r->offset +
                                             LongLayout::kVideoHeaderSize),
               r->payloadLength);
    }
  }

  // Reference.
  Counter refCount;
  GstElement* ref = gst_pipeline_new(nullptr);
  GstElement* filesrc = gst_element_factory_make("filesrc", nullptr);
  GstElement* parse = gst_element_factory_make("mpeg4videoparse", nullptr);
  if (!parse) {
    std::fprintf(stderr, "mpeg4videoparse is missing (gstreamer1.0-plugins-bad)\n");
    return 1;
  }
  g_object_set(filesrc, "location", esPath.c_str(), nullptr);
  GstElement* refSink = CountingSink(&refCount);
  GstElement* refDecoder = Decoder();
  gst_bin_add_many(GST_BIN(ref), filesrc, parse, refDecoder, refSink, nullptr);
  gst_element_link_many(filesrc, parse, refDecoder, refSink, nullptr);

  // The source, with its file manager scripted from the manifest.
  PlaybackTimeBlock* block = OpenPlaybackTimeBlock();
  if (block) WriteField(block->ShownDay, 14);
  SetReelfeedPassSleep(false);
  auto vault = korvelle::testing::FakeVaultkeeper::Create();
  korvelle::testing::ScriptFromManifest(vault.Get(), mf, mediagen::Layout::Long, 0);
  ComPtr<IMediaElement> media;
  if (FAILED(CreateMediaElementObject<CReelfeedFilter>(IID_IMediaElement, media.PutVoid()))) {
    std::fprintf(stderr, "no reelfeed\n");
    return 1;
  }
  auto control = media.As<IReelfeedControl>();
  auto loader = media.As<IFileSourceFilter>();
  control->SetVaultkeeperObject(vault.Get());
  loader->Load(path.c_str(), nullptr);
  control->SetChannelIndex(0);
  control->SetDvrType(1);
  Counter srcCount;
  GstElement* src = gst_pipeline_new(nullptr);
  GstElement* srcDecoder = Decoder();
  GstElement* srcSink = CountingSink(&srcCount);
  // The bin takes its own reference of the filter's element.
  gst_bin_add_many(GST_BIN(src), media->GetElement(), srcDecoder, srcSink, nullptr);
  gst_element_link_pads(media->GetElement(), "1", srcDecoder, "sink");
  gst_element_link(srcDecoder, srcSink);
  // The first run meets 720 x 576 after Load's 720 x 480 and ends at once; from then on the
  // size is offered.
  control->SetTimeOffset(static_cast<std::int32_t>(mf.startTime));
  control->SetPlaybackMode(1);
  RunToEnd(src);

  double bestRef = 0, bestSrc = 0;
  long refFrames = 0, srcFrames = 0;
  for (int i = 0; i < rounds; ++i) {
    refCount.frames = 0;
    const double r = RunToEnd(ref);
    refFrames = refCount.frames;
    if (refFrames / r > bestRef) bestRef = refFrames / r;

    srcCount.frames = 0;
    control->SetTimeOffset(static_cast<std::int32_t>(mf.startTime));
    control->SetPlaybackMode(1);
    const double s = RunToEnd(src);
    srcFrames = srcCount.frames;
    if (srcFrames / s > bestSrc) bestSrc = srcFrames / s;
    std::printf("round %d: reference %ld frames %.3f s, source %ld frames %.3f s\n", i + 1,
                refFrames, r, srcFrames, s);
  }
  std::printf("720x576, %d s: reference %.1f frames/s, reelfeed %.1f frames/s, ratio %.3f\n",
              seconds, bestRef, bestSrc, bestSrc / bestRef);

  gst_element_set_state(ref, GST_STATE_NULL);
  gst_element_set_state(src, GST_STATE_NULL);
  gst_object_unref(ref);
  gst_object_unref(src);
  std::string cleanup = "rm -rf '" + folder + "'";
  return std::system(cleanup.c_str()) == 0 ? 0 : 1;
}
