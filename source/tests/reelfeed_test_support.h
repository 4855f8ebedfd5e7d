#pragma once
// Shared by the stream source's tests: generated media with the file manager scripted from the
// manifest, the frames a channel should give, and a pipeline around one reelfeed element that
// records everything the source pushes and every graph event it posts.
#include <gst/gst.h>
#include <gst/video/video.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <algorithm>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "common/backup_record.h"
#include "common/ireelfeed_control.h"
#include "common/playback_time_block.h"
#include "common/presented_frame_query.h"
#include "common/vol_header_table.h"
#include "platform/media_element.h"
#include "platform/unknown.h"
#include "platform/testing/gst_test_environment.h"
#include "platform/testing/test_environment.h"
#include "source/tests/manifest_script.h"
#include "tools/mediagen/mediagen.h"

namespace korvelle::testing {

inline PlaybackTimeBlock& Block() {
  PlaybackTimeBlock* block = OpenPlaybackTimeBlock();
  if (!block) ADD_FAILURE() << "no playback time block";
  return *block;
}

inline std::int64_t UtcTime(int y, int m, int d, int hh, int mm, int ss) {
  std::tm tm{};
  tm.tm_year = y - 1900;
  tm.tm_mon = m - 1;
  tm.tm_mday = d;
  tm.tm_hour = hh;
  tm.tm_min = mm;
  tm.tm_sec = ss;
  return ::timegm(&tm);
}

inline mediagen::ChannelSpec OneChannel(int channel, std::vector<mediagen::SizeChange> sizes,
                                        int fps = 10) {
  mediagen::ChannelSpec c;
  c.channel = channel;
  c.sizes = std::move(sizes);
  c.fps = fps;
  return c;
}

// A medium of one file, generated into its own folder of the test's temporary folder.
struct Medium {
  mediagen::Manifest manifest;
  mediagen::Layout layout = mediagen::Layout::Long;
  std::string path;  // the backup file
  std::vector<std::uint8_t> bytes;

  const mediagen::ManifestFile& File() const { return manifest.files[0]; }
  int DvrType() const { return manifest.dvrType; }
  RecordLayout Records() const {
    return layout == mediagen::Layout::Long ? RecordLayout::Long : RecordLayout::Short;
  }
};

inline Medium Generate(const mediagen::MediumSpec& mediumSpec, const std::string& name) {
  Medium m;
  m.layout = mediumSpec.layout;
  const std::string folder = TempDir() + "/" + name;
  std::string error;
  if (!mediagen::GenerateMedium(mediumSpec, folder, &m.manifest, &error)) {
    ADD_FAILURE() << error;
    return m;
  }
  m.path = folder + "/" + m.manifest.files[0].path;
  std::ifstream in(m.path, std::ios::binary);
  m.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return m;
}

inline mediagen::MediumSpec OneFile(mediagen::Layout layout, std::int64_t start, int seconds,
                                    std::vector<mediagen::ChannelSpec> channels,
                                    int blockSeconds = 2) {
  return mediagen::OneFileMedium(layout, start, seconds, std::move(channels), blockSeconds);
}

// Scripts the file manager for one channel: at any second the channel's key frame of that
// second (the first record otherwise); backward from a second the key frame of the second
// before (none before the first); forward after a block end as the manifest gives it.
inline void ScriptChannel(FakeVaultkeeper* vault, const Medium& m, int channel) {
  const auto frames = ChannelFrames(m.File(), channel);
  const mediagen::ManifestRecord* previousKey = nullptr;
  for (const auto* f : frames) {
    if (!f->keyFrame) continue;
    PositionRule at;
    at.Method = VaultCall::GetPositionAtTime;
    at.Channel = channel;
    at.Time = static_cast<std::int32_t>(f->recordTime);
    at.Answer = static_cast<std::int64_t>(f->offset);
    vault->AddPositionRule(at);
    PositionRule back;
    back.Method = VaultCall::GetPreviousPosition;
    back.Channel = channel;
    back.Time = static_cast<std::int32_t>(f->recordTime);
    back.Answer = previousKey ? static_cast<std::int64_t>(previousKey->offset) : kNoPosition;
    vault->AddPositionRule(back);
    previousKey = f;
  }
  ScriptFromManifest(vault, m.File(), m.layout, channel);
}

// One frame as the source should hand it on.
struct ExpectedFrame {
  const mediagen::ManifestRecord* record = nullptr;
  std::vector<std::uint8_t> data;
  int durationMs = 0;  // play mode 1, with the 3000 ms cut and never below 0
};

// The channel's frames in file order with their bytes (a VOL header in front where due) and
// the forward-play durations.
inline std::vector<ExpectedFrame> ExpectedFrames(const Medium& m, int channel) {
  const auto frames = ChannelFrames(m.File(), channel);
  std::vector<ExpectedFrame> out;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const auto& r = *frames[i];
    ExpectedFrame e;
    e.record = &r;
    const FrameFlags flags = FrameFlags::Decode(m.Records(), r.frameFlags);
    if (flags.NeedsVolHeader())
      e.data.assign(VolHeaderTable[r.code].begin(), VolHeaderTable[r.code].end());
    const std::size_t head = VideoHeaderSize(m.Records());
    const std::uint64_t stored = StoredPayloadLength(m.Records(), r.payloadLength);
    e.data.insert(e.data.end(), m.bytes.begin() + static_cast<std::ptrdiff_t>(r.offset + head),
                  m.bytes.begin() + static_cast<std::ptrdiff_t>(r.offset + head + stored));
    if (i + 1 < frames.size()) {
      const std::uint32_t cur = r.tickMs, next = frames[i + 1]->tickMs;
      std::int64_t delay;
      if (m.layout == mediagen::Layout::Long) {
        delay = static_cast<std::int32_t>(next - cur);
      } else {
        const std::int64_t c = static_cast<std::int32_t>(cur), n = static_cast<std::int32_t>(next);
        delay = n > c ? n - c : 1;
      }
      delay = std::min<std::int64_t>(delay, 15000);
      e.durationMs = static_cast<int>(std::clamp<std::int64_t>(delay, 0, 3000));
    }
    out.push_back(std::move(e));
  }
  return out;
}

// A Reelfeed object's three faces.
struct Reelfeed {
  ComPtr<IMediaElement> media;
  ComPtr<IReelfeedControl> control;
  ComPtr<IFileSourceFilter> file;
  GstElement* Element() const { return media->GetElement(); }
};

inline Reelfeed FromObject(ComPtr<IMediaElement> media) {
  Reelfeed r;
  r.media = std::move(media);
  if (!r.media) return r;
  r.control = r.media.As<IReelfeedControl>();
  r.file = r.media.As<IFileSourceFilter>();
  return r;
}

// What the source pushed on one pad.
struct PushedBuffer {
  std::vector<std::uint8_t> data;
  GstClockTime pts = GST_CLOCK_TIME_NONE;
  GstClockTime duration = GST_CLOCK_TIME_NONE;
  bool delta = false;
  bool discont = false;
  int run = 0;             // which run (0-based) pushed it
  std::int32_t showFrames = 0;   // the block's ShowFrames as the buffer went out
  std::int32_t currentTime = 0;  // the block's CurrentTime as the buffer went out
};

struct GraphEvent {
  long code = 0;
  std::int64_t param1 = 0;
  std::int64_t param2 = 0;
  bool operator==(const GraphEvent&) const = default;
};

struct PadLog {
  std::vector<PushedBuffer> buffers;
  std::vector<std::string> events;  // "stream-start", "caps <caps>", "segment <start>", "eos"
  int eosCount = 0;
};

// A pipeline: reelfeed ! [avdec_mpeg4 max-threads=1 !] fakesink, and, when asked,
// reelfeed.2 ! fakesink. The test thread drives it like the viewer: set the source up,
// Play, wait, Stop.
class SourcePipeline {
 public:
  struct Options {
    bool decode = false;
    bool audio = false;
  };

  // `source`: the element of a Reelfeed object, which owns it; adding it to the pipeline takes
  // the pipeline's own reference (the element is not floating).
  SourcePipeline(GstElement* source, Options options) {
    InitGstForTests();
    pipeline_ = gst_pipeline_new(nullptr);
    source_ = source;
    GstElement* sink = gst_element_factory_make("fakesink", "video-sink");
    g_object_set(sink, "sync", FALSE, nullptr);
    gst_bin_add_many(GST_BIN(pipeline_), source_, sink, nullptr);
    if (options.decode) {
      GstElement* decoder = gst_element_factory_make("avdec_mpeg4", nullptr);
      if (!decoder) {
        ADD_FAILURE() << "no avdec_mpeg4";
        return;
      }
      g_object_set(decoder, "max-threads", 1, nullptr);
      g_object_set(sink, "signal-handoffs", TRUE, nullptr);
      g_signal_connect(sink, "handoff", G_CALLBACK(&SourcePipeline::OnDecoded), this);
      gst_bin_add(GST_BIN(pipeline_), decoder);
      EXPECT_TRUE(gst_element_link_pads(source_, "1", decoder, "sink"));
      EXPECT_TRUE(gst_element_link(decoder, sink));
    } else {
      EXPECT_TRUE(gst_element_link_pads(source_, "1", sink, "sink"));
    }
    if (options.audio) {
      GstElement* audioSink = gst_element_factory_make("fakesink", "audio-sink");
      // The audio pad may hand on nothing at all (audio off, any mode but 1): a sink that
      // waited for a first buffer would hold the pipeline in PAUSED.
      g_object_set(audioSink, "sync", FALSE, "async", FALSE, nullptr);
      gst_bin_add(GST_BIN(pipeline_), audioSink);
      EXPECT_TRUE(gst_element_link_pads(source_, "2", audioSink, "sink"));
    }
    Watch("1", &video_);
    Watch("2", &audio_);
    bus_ = gst_element_get_bus(pipeline_);
  }

  ~SourcePipeline() {
    if (pipeline_) gst_element_set_state(pipeline_, GST_STATE_NULL);
    if (bus_) gst_object_unref(bus_);
    if (pipeline_) gst_object_unref(pipeline_);
  }

  GstElement* Source() const { return source_; }
  GstElement* Pipeline() const { return pipeline_; }

  // Sets the source up the viewer's way: Load, SetTimeOffset, SetChannelIndex, SetDvrType,
  // then the play mode and the audio selection.
  void Setup(IFileSourceFilter* file, IReelfeedControl* control, const std::string& path,
             std::int32_t time, int channel, int dvrType, int mode, int audioSelect = 0) {
    EXPECT_EQ(file->Load(path.c_str(), nullptr), S_OK);
    EXPECT_EQ(control->SetTimeOffset(time), S_OK);
    EXPECT_EQ(control->SetChannelIndex(channel), S_OK);
    EXPECT_EQ(control->SetDvrType(dvrType), S_OK);
    EXPECT_EQ(control->SetPlaybackMode(mode), S_OK);
    EXPECT_EQ(control->SetAudioSelect(audioSelect), S_OK);
  }

  void Play() {
    {
      std::lock_guard lock(mutex_);
      ++run_;
    }
    EXPECT_NE(gst_element_set_state(pipeline_, GST_STATE_PLAYING), GST_STATE_CHANGE_FAILURE);
  }
  void Stop() {
    EXPECT_NE(gst_element_set_state(pipeline_, GST_STATE_READY), GST_STATE_CHANGE_FAILURE);
  }

  // Pumps the bus until `done` holds (checked under the log's lock) or the time runs out.
  bool WaitFor(const std::function<bool()>& done,
               std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      Drain(10 * GST_MSECOND);
      {
        std::lock_guard lock(mutex_);
        if (done()) return true;
      }
      if (std::chrono::steady_clock::now() > until) return false;
    }
  }

  // Plays like the viewer until the run ends: at a size change it stops and plays again,
  // at EC_COMPLETE or an end of stream on the video pad it stops. Answers the number of
  // size changes seen.
  int PlayThrough(std::chrono::milliseconds timeout = std::chrono::seconds(60)) {
    int sizeChanges = 0;
    Play();
    for (;;) {
      std::size_t seen = 0;
      {
        std::lock_guard lock(mutex_);
        seen = events_.size();
      }
      const bool ended = WaitFor(
          [&] {
            return events_.size() > seen || video_.eosCount > eosSeen_;
          },
          timeout);
      if (!ended) {
        ADD_FAILURE() << "the run did not end";
        Stop();
        return sizeChanges;
      }
      // Let a completion posted with the end of stream arrive too.
      Drain(50 * GST_MSECOND);
      std::lock_guard lock(mutex_);
      eosSeen_ = video_.eosCount;
      const bool sizeChange = events_.size() > seen && events_.back().code == EC_VIDEO_SIZE_CHANGED;
      if (!sizeChange) break;
      ++sizeChanges;
      mutex_.unlock();
      Stop();
      Play();
      mutex_.lock();
    }
    Stop();
    return sizeChanges;
  }

  // From now on the video sink answers the renderer's query for the frame it presented last
  // with buffer `index` of the video log, as a renderer that put it on screen does.
  void PresentVideoBuffer(std::size_t index) {
    {
      std::lock_guard lock(mutex_);
      presented_ = index;
    }
    if (presentedProbe_) return;
    presentedProbe_ = true;
    GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline_), "video-sink");
    GstPad* pad = gst_element_get_static_pad(sink, "sink");
    gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_QUERY_DOWNSTREAM, &SourcePipeline::OnQuery, this,
                      nullptr);
    gst_object_unref(pad);
    gst_object_unref(sink);
  }

  // Copies of the logs.
  PadLog Video() {
    Drain(0);
    std::lock_guard lock(mutex_);
    return video_;
  }
  PadLog Audio() {
    Drain(0);
    std::lock_guard lock(mutex_);
    return audio_;
  }
  std::vector<GraphEvent> Events() {
    Drain(0);
    std::lock_guard lock(mutex_);
    return events_;
  }
  void ClearEvents() {
    Drain(0);
    std::lock_guard lock(mutex_);
    events_.clear();
  }
  std::vector<mediagen::FrameIdentity> Decoded() {
    std::lock_guard lock(mutex_);
    return decoded_;
  }
  int UndecodedPictures() {
    std::lock_guard lock(mutex_);
    return undecoded_;
  }
  // Holds each video buffer on its pad until the audio pad's log shows `ready` (checked under
  // the log's lock), for at most 30 s: a video sink that does not sync lets the video loop
  // race through the file, and on a loaded machine it would reach the forward end, which
  // ends the audio loop, before the audio task had its first turn.
  void HoldVideoUntilAudio(std::function<bool(const PadLog&)> ready) {
    {
      std::lock_guard lock(mutex_);
      audioReady_ = std::move(ready);
    }
    GstPad* pad = gst_element_get_static_pad(source_, "1");
    gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BUFFER, &SourcePipeline::OnHoldVideo, this,
                      nullptr);
    gst_object_unref(pad);
  }

  // Runs `check` under the log's lock (for WaitFor predicates).
  const PadLog& VideoLocked() const { return video_; }
  const PadLog& AudioLocked() const { return audio_; }
  const std::vector<GraphEvent>& EventsLocked() const { return events_; }

 private:
  struct Watched {
    SourcePipeline* self;
    PadLog* log;
  };

  void Watch(const char* padName, PadLog* log) {
    GstPad* pad = gst_element_get_static_pad(source_, padName);
    watched_.push_back(std::make_unique<Watched>(Watched{this, log}));
    gst_pad_add_probe(pad,
                      static_cast<GstPadProbeType>(GST_PAD_PROBE_TYPE_BUFFER |
                                                   GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM),
                      &SourcePipeline::OnProbe, watched_.back().get(), nullptr);
    gst_object_unref(pad);
  }

  static GstPadProbeReturn OnHoldVideo(GstPad*, GstPadProbeInfo*, gpointer data) {
    auto* self = static_cast<SourcePipeline*>(data);
    std::unique_lock lock(self->mutex_);
    self->logged_.wait_for(lock, std::chrono::seconds(30),
                           [&] { return self->audioReady_(self->audio_); });
    return GST_PAD_PROBE_OK;
  }

  static GstPadProbeReturn OnProbe(GstPad*, GstPadProbeInfo* info, gpointer data) {
    auto* w = static_cast<Watched*>(data);
    // Whatever is logged may be what a held video buffer waits for.
    struct Tell {
      std::condition_variable& logged;
      ~Tell() { logged.notify_all(); }
    } tell{w->self->logged_};
    std::lock_guard lock(w->self->mutex_);
    if (GST_PAD_PROBE_INFO_TYPE(info) & GST_PAD_PROBE_TYPE_BUFFER) {
      GstBuffer* b = GST_PAD_PROBE_INFO_BUFFER(info);
      PushedBuffer p;
      GstMapInfo map;
      gst_buffer_map(b, &map, GST_MAP_READ);
      p.data.assign(map.data, map.data + map.size);
      gst_buffer_unmap(b, &map);
      p.pts = GST_BUFFER_PTS(b);
      p.duration = GST_BUFFER_DURATION(b);
      p.delta = GST_BUFFER_FLAG_IS_SET(b, GST_BUFFER_FLAG_DELTA_UNIT);
      p.discont = GST_BUFFER_FLAG_IS_SET(b, GST_BUFFER_FLAG_DISCONT);
      p.run = w->self->run_ - 1;
      PlaybackTimeBlock& block = Block();
      p.showFrames = ReadField(block.ShowFrames);
      p.currentTime = ReadField(block.CurrentTime);
      w->log->buffers.push_back(std::move(p));
    } else {
      GstEvent* e = GST_PAD_PROBE_INFO_EVENT(info);
      switch (GST_EVENT_TYPE(e)) {
        case GST_EVENT_STREAM_START:
          w->log->events.push_back("stream-start");
          break;
        case GST_EVENT_CAPS: {
          GstCaps* caps = nullptr;
          gst_event_parse_caps(e, &caps);
          gchar* text = gst_caps_to_string(caps);
          w->log->events.push_back(std::string("caps ") + text);
          g_free(text);
          break;
        }
        case GST_EVENT_SEGMENT: {
          const GstSegment* s = nullptr;
          gst_event_parse_segment(e, &s);
          w->log->events.push_back("segment " + std::to_string(s->start));
          break;
        }
        case GST_EVENT_EOS:
          w->log->events.push_back("eos");
          ++w->log->eosCount;
          break;
        default:
          break;
      }
    }
    return GST_PAD_PROBE_OK;
  }

  static GstPadProbeReturn OnQuery(GstPad*, GstPadProbeInfo* info, gpointer data) {
    auto* self = static_cast<SourcePipeline*>(data);
    GstQuery* query = GST_PAD_PROBE_INFO_QUERY(info);
    if (!IsPresentedFrameQuery(query)) return GST_PAD_PROBE_OK;
    std::lock_guard lock(self->mutex_);
    if (self->presented_ >= self->video_.buffers.size()) return GST_PAD_PROBE_OK;
    const PushedBuffer& b = self->video_.buffers[self->presented_];
    SetPresentedFrame(query, b.pts, b.currentTime);
    return GST_PAD_PROBE_HANDLED;
  }

  static void OnDecoded(GstElement*, GstBuffer* buffer, GstPad* pad, gpointer data) {
    auto* self = static_cast<SourcePipeline*>(data);
    GstCaps* caps = gst_pad_get_current_caps(pad);
    GstVideoInfo info;
    const bool ok = caps && gst_video_info_from_caps(&info, caps);
    if (caps) gst_caps_unref(caps);
    std::optional<mediagen::FrameIdentity> id;
    GstVideoFrame frame;
    if (ok && gst_video_frame_map(&frame, &info, buffer, GST_MAP_READ)) {
      id = mediagen::ReadFrameIdentityLuma(
          static_cast<const std::uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0)),
          GST_VIDEO_FRAME_WIDTH(&frame), GST_VIDEO_FRAME_HEIGHT(&frame),
          GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0));
      gst_video_frame_unmap(&frame);
    }
    std::lock_guard lock(self->mutex_);
    if (id) {
      self->decoded_.push_back(*id);
    } else {
      ++self->undecoded_;
    }
  }

  void Drain(GstClockTime wait) {
    for (GstMessage* m = gst_bus_timed_pop(bus_, wait); m; m = gst_bus_timed_pop(bus_, 0)) {
      GraphEvent e;
      if (ParseGraphEvent(m, &e.code, &e.param1, &e.param2)) {
        std::lock_guard lock(mutex_);
        events_.push_back(e);
      } else if (GST_MESSAGE_TYPE(m) == GST_MESSAGE_ERROR) {
        GError* error = nullptr;
        gst_message_parse_error(m, &error, nullptr);
        ADD_FAILURE() << "pipeline error: " << (error ? error->message : "?");
        if (error) g_error_free(error);
      }
      gst_message_unref(m);
    }
  }

  GstElement* pipeline_ = nullptr;
  GstElement* source_ = nullptr;
  GstBus* bus_ = nullptr;
  std::vector<std::unique_ptr<Watched>> watched_;
  std::mutex mutex_;
  std::condition_variable logged_;  // told after each entry logged
  std::function<bool(const PadLog&)> audioReady_;
  PadLog video_;
  PadLog audio_;
  std::vector<GraphEvent> events_;
  std::vector<mediagen::FrameIdentity> decoded_;
  int undecoded_ = 0;
  int run_ = 0;
  int eosSeen_ = 0;
  bool presentedProbe_ = false;
  std::size_t presented_ = 0;
};

}  // namespace korvelle::testing
