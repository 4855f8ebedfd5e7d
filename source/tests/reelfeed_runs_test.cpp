// The stream source's runs as the viewer drives them: loading, the control calls and the
// playback block, runs that have nowhere to start, the pads and their caps, and many stops
// and restarts in a row.
#include <gtest/gtest.h>

#include <gst/base/gstbasesrc.h>

#include "source/reelfeed_filter.h"
#include "source/tests/reelfeed_test_support.h"

namespace korvelle {
namespace {

using mediagen::Layout;
using testing::Block;
using testing::GraphEvent;
using testing::PadLog;
using testing::SourcePipeline;

testing::Reelfeed MakeSource() {
  testing::InitGstForTests();
  ComPtr<IMediaElement> media;
  EXPECT_EQ(CreateMediaElementObject<CReelfeedFilter>(IID_IMediaElement, media.PutVoid()), S_OK);
  return testing::FromObject(std::move(media));
}

std::int64_t Start() { return testing::UtcTime(2024, 3, 14, 10, 0, 0); }

testing::Medium SmallMedium(Layout layout, const std::string& name, int seconds = 4) {
  auto channel = testing::OneChannel(0, {{0, 2}});
  return testing::Generate(testing::OneFile(layout, Start(), seconds, {channel}), name);
}

TEST(ReelfeedRuns, FileLoadingCallsAndTheirResets) {
  testing::Reelfeed source = MakeSource();
  EXPECT_EQ(source.file->Load(nullptr, nullptr), E_POINTER);
  EXPECT_EQ(source.file->GetCurFile(nullptr, nullptr), E_POINTER);
  char* name = reinterpret_cast<char*>(&source);
  EXPECT_EQ(source.file->GetCurFile(&name, nullptr), S_OK);
  EXPECT_EQ(name, nullptr);
  EXPECT_EQ(source.control->GetAudioSelect(nullptr), E_POINTER);

  source.control->SetAudioSelect(2);
  int audio = 0;
  source.control->GetAudioSelect(&audio);
  EXPECT_EQ(audio, 2);
  // Load answers S_OK for a file that is not there, and resets the audio selection.
  EXPECT_EQ(source.file->Load((testing::TempDir() + "/missing.dvr").c_str(), nullptr), S_OK);
  source.control->GetAudioSelect(&audio);
  EXPECT_EQ(audio, 0);
}

TEST(ReelfeedRuns, SetTimeOffsetWritesTheBlockAndARunClearsTheSeekFlag) {
  testing::Reelfeed source = MakeSource();
  PlaybackTimeBlock& block = Block();
  WriteField(block.ShowFrames, 0);
  EXPECT_EQ(source.control->SetTimeOffset(1710410400), S_OK);
  EXPECT_EQ(ReadField(block.CurrentTime), 1710410400);
  EXPECT_EQ(ReadField(block.ShowFrames), 1);

  // A run over a file without any position: the run start still takes the seek flag, also
  // when the file does not open.
  const testing::Medium m = SmallMedium(Layout::Long, "flag");
  auto vault = testing::FakeVaultkeeper::Create();
  source.control->SetVaultkeeperObject(vault.Get());
  SourcePipeline pipeline(source.Element(), {});
  for (const std::string& path : {m.path, m.path + ".missing"}) {
    SCOPED_TRACE(path);
    pipeline.Setup(source.file.Get(), source.control.Get(), path, 1710410400, 0, 1, 7);
    WriteField(block.SeekFlag, 1);
    pipeline.Play();
    // A completion where the file opened, the end of the data where it did not.
    EXPECT_TRUE(pipeline.WaitFor([&] {
      return !pipeline.EventsLocked().empty() || pipeline.VideoLocked().eosCount > 0;
    }));
    pipeline.Stop();
    EXPECT_EQ(ReadField(block.SeekFlag), 0);
    pipeline.ClearEvents();
  }
}

// A run with nothing to read (a step or go-to at a second without a key frame of the
// channel) delivers nothing and completes once, then rests.
TEST(ReelfeedRuns, AnEmptyRunCompletesOnce) {
  testing::Reelfeed source = MakeSource();
  const testing::Medium m = SmallMedium(Layout::Long, "empty");
  auto vault = testing::FakeVaultkeeper::Create();
  source.control->SetVaultkeeperObject(vault.Get());
  SourcePipeline pipeline(source.Element(), {});
  for (const int mode : {5, 6, 7, 8}) {
    SCOPED_TRACE(mode);
    pipeline.Setup(source.file.Get(), source.control.Get(), m.path, 1710410400, 0, 1, mode);
    pipeline.Play();
    EXPECT_TRUE(pipeline.WaitFor([&] { return !pipeline.EventsLocked().empty(); }));
    // A second completion of the same run would have come by now.
    pipeline.WaitFor([] { return false; }, std::chrono::milliseconds(200));
    pipeline.Stop();
    EXPECT_TRUE(pipeline.Video().buffers.empty());
    EXPECT_EQ(pipeline.Events(), (std::vector<GraphEvent>{{EC_COMPLETE, mode, 0}}));
    EXPECT_EQ(ReadField(Block().ShowFrames), 0);
    pipeline.ClearEvents();
  }
}

// Runs that cannot read anything end at once with the end of the data, by play mode.
TEST(ReelfeedRuns, RunsWithNothingToReadEndAtOnce) {
  struct Case {
    const char* name;
    bool fileThere;
    bool positions;  // the file manager knows the channel
    int mode;
    std::int32_t currentTime;        // CurrentTime after the run
    std::vector<GraphEvent> events;  // posted by the run
  };
  const Case cases[] = {
      {"missing file", false, true, 1, -1, {{EC_COMPLETE, 1, 0}}},
      {"missing file, reverse", false, true, 2, -2, {}},
      {"no position after Load", true, false, 1, -1, {{EC_COMPLETE, 1, 0}}},
      {"no position after Load, fast forward", true, false, 3, -1, {{EC_COMPLETE, 3, 0}}},
      {"no position after Load, reverse", true, false, 2, -2, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const testing::Medium m = SmallMedium(Layout::Long, std::string("none-") + c.name);
    auto vault = testing::FakeVaultkeeper::Create();
    if (c.positions) testing::ScriptChannel(vault.Get(), m, 0);
    testing::Reelfeed source = MakeSource();
    source.control->SetVaultkeeperObject(vault.Get());
    SourcePipeline pipeline(source.Element(), {.decode = true});
    const std::string path = c.fileThere ? m.path : testing::TempDir() + "/not-there.dvr";
    pipeline.Setup(source.file.Get(), source.control.Get(), path,
                   static_cast<std::int32_t>(Start()), 0, 1, c.mode);
    WriteField(Block().ShownDay, 14);
    pipeline.Play();
    EXPECT_TRUE(pipeline.WaitFor([&] { return pipeline.VideoLocked().eosCount > 0; }));
    pipeline.WaitFor([] { return false; }, std::chrono::milliseconds(50));
    pipeline.Stop();
    const PadLog video = pipeline.Video();
    EXPECT_TRUE(video.buffers.empty());
    const std::vector<std::string> events = {
        "stream-start",
        "caps video/mpeg, mpegversion=(int)4, systemstream=(boolean)false, width=(int)720, "
        "height=(int)480",
        "segment 0", "eos"};
    EXPECT_EQ(video.events, events);
    EXPECT_EQ(ReadField(Block().CurrentTime), c.currentTime);
    EXPECT_EQ(pipeline.Events(), c.events);
  }
}

TEST(ReelfeedRuns, PadsOfferTheReadersPictureSize) {
  testing::Reelfeed source = MakeSource();
  GstElement* element = source.Element();
  EXPECT_FALSE(GST_IS_BASE_SRC(element));
  EXPECT_STREQ(gst_element_factory_get_metadata(gst_element_get_factory(element),
                                                GST_ELEMENT_METADATA_LONGNAME),
               "Reelfeed");
  for (const char* name : {"1", "2"}) {
    GstPad* pad = gst_element_get_static_pad(element, name);
    ASSERT_NE(pad, nullptr) << name;
    EXPECT_EQ(GST_PAD_DIRECTION(pad), GST_PAD_SRC);
    EXPECT_EQ(GST_PAD_TEMPLATE_PRESENCE(GST_PAD_PAD_TEMPLATE(pad)), GST_PAD_ALWAYS);
    gst_object_unref(pad);
  }
  auto widthOffered = [&] {
    GstPad* pad = gst_element_get_static_pad(element, "1");
    GstCaps* caps = gst_pad_query_caps(pad, nullptr);
    int w = 0, h = 0;
    gst_structure_get_int(gst_caps_get_structure(caps, 0), "width", &w);
    gst_structure_get_int(gst_caps_get_structure(caps, 0), "height", &h);
    gst_caps_unref(caps);
    gst_object_unref(pad);
    return std::pair(w, h);
  };
  EXPECT_EQ(widthOffered(), std::pair(720, 480));

  // After a run that met 720 x 576 the new size is offered.
  const testing::Medium m = testing::Generate(
      testing::OneFile(Layout::Short, Start(), 2, {testing::OneChannel(0, {{0, 5}})}), "pal");
  auto vault = testing::FakeVaultkeeper::Create();
  testing::ScriptChannel(vault.Get(), m, 0);
  source.control->SetVaultkeeperObject(vault.Get());
  SourcePipeline pipeline(element, {});
  pipeline.Setup(source.file.Get(), source.control.Get(), m.path,
                 static_cast<std::int32_t>(Start()), 0, 2, 1);
  WriteField(Block().ShownDay, 14);
  pipeline.Play();
  EXPECT_TRUE(pipeline.WaitFor([&] { return !pipeline.EventsLocked().empty(); }));
  pipeline.Stop();
  EXPECT_EQ(pipeline.Events().front(), (GraphEvent{EC_VIDEO_SIZE_CHANGED, 720 | (576 << 16), 0}));
  EXPECT_EQ(widthOffered(), std::pair(720, 576));
}

// Stops at any point of a run, pauses that never play, and teardown while streaming: no
// hang, no leak, and every run opens afresh.
TEST(ReelfeedRuns, ManyStopsAndRestartsInARow) {
  for (const Layout layout : {Layout::Long, Layout::Short}) {
    SCOPED_TRACE(layout == Layout::Long ? "long" : "short");
    const testing::Medium m = testing::Generate(
        testing::OneFile(layout, Start(), 8, {testing::OneChannel(0, {{0, 0}})}),
        layout == Layout::Long ? "cycles-long" : "cycles-short");
    auto vault = testing::FakeVaultkeeper::Create();
    testing::ScriptChannel(vault.Get(), m, 0);
    testing::Reelfeed source = MakeSource();
    source.control->SetVaultkeeperObject(vault.Get());
    auto pipeline =
        std::make_unique<SourcePipeline>(source.Element(), SourcePipeline::Options{true, true});
    WriteField(Block().ShownDay, 14);
    pipeline->Setup(source.file.Get(), source.control.Get(), m.path,
                    static_cast<std::int32_t>(Start()), 0, m.DvrType(), 1, 2);
    // The first run meets 352 x 240; the rest are offered it.
    pipeline->PlayThrough(std::chrono::seconds(5));
    constexpr int kCycles = 40;
    for (int i = 0; i < kCycles; ++i) {
      source.control->SetPlaybackMode(1);
      source.control->SetTimeOffset(static_cast<std::int32_t>(Start() + i % 7));
      const std::size_t before = pipeline->Video().buffers.size();
      const bool pauseOnly = i % 5 == 4;
      // Paused, the source stays at most a frame ahead of the sink that holds the first.
      const std::size_t want = before + (pauseOnly ? 1 : 1 + i % 3);
      if (pauseOnly) {
        // A pause that never plays: the sink holds the first frame until the stop.
        gst_element_set_state(pipeline->Pipeline(), GST_STATE_PAUSED);
      } else {
        pipeline->Play();
      }
      EXPECT_TRUE(pipeline->WaitFor([&] { return pipeline->VideoLocked().buffers.size() >= want; }))
          << "cycle " << i;
      pipeline->Stop();
    }
    const PadLog video = pipeline->Video();
    int starts = 0;
    for (const auto& e : video.events) starts += e == "stream-start";
    EXPECT_EQ(starts, kCycles + 2);
    EXPECT_EQ(pipeline->UndecodedPictures(), 0);
    EXPECT_FALSE(pipeline->Audio().buffers.empty());
    // Torn down while streaming.
    pipeline->Play();
    pipeline->WaitFor([&] { return !pipeline->VideoLocked().buffers.empty(); });
    pipeline.reset();
    // The pipeline gave its reference back: the filter's own is the only one left. A message
    // that a stopping task posted may still hold one for a moment.
    int references = GST_OBJECT_REFCOUNT_VALUE(source.Element());
    for (int i = 0; i < 2000 && references != 1; ++i) {
      g_usleep(1000);
      references = GST_OBJECT_REFCOUNT_VALUE(source.Element());
    }
    EXPECT_EQ(references, 1);
  }
}

// A run after a Stop goes on from the frame the renderer presented last (the source read a few
// frames past it): forward, the frames from its second's key frame up to it are decoded unseen
// and take no time, so the frame after it is due at the run's start; backward, a key frame
// not before it (its own) is passed over, and the key frame before it comes first.
TEST(ReelfeedRuns, ARunAfterAStopGoesOnFromTheFramePresented) {
  struct Case {
    const char* name;
    int mode;
    int presentedSecond;  // of the frame presented, after the start
    int presentedFrame;
  };
  const Case cases[] = {{"forward", 1, 3, 5}, {"backward", 2, 2, 0}};
  for (const Layout layout : {Layout::Long, Layout::Short}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (layout == Layout::Long ? ", long" : ", short"));
      const testing::Medium m =
          SmallMedium(layout, std::string("presented-") + c.name + std::to_string(int(layout)));
      auto vault = testing::FakeVaultkeeper::Create();
      testing::ScriptChannel(vault.Get(), m, 0);
      testing::Reelfeed source = MakeSource();
      source.control->SetVaultkeeperObject(vault.Get());
      SourcePipeline pipeline(source.Element(), {});
      WriteField(Block().ShownDay, 14);
      WriteField(Block().SeekFlag, 0);
      // Played from the end's side of the file to its other end.
      const std::int64_t from = c.mode == 1 ? Start() : Start() + 3;
      pipeline.Setup(source.file.Get(), source.control.Get(), m.path,
                     static_cast<std::int32_t>(from), 0, m.DvrType(), c.mode);
      pipeline.PlayThrough();
      const PadLog played = pipeline.Video();
      ASSERT_FALSE(played.buffers.empty());
      // The frame presented: the one of that second at that place, in the run's last frames.
      const std::int32_t second = static_cast<std::int32_t>(Start() + c.presentedSecond);
      std::size_t presented = played.buffers.size();
      int inSecond = 0;
      for (std::size_t i = 0; i < played.buffers.size(); ++i) {
        const auto& b = played.buffers[i];
        if (b.run != played.buffers.back().run || b.currentTime != second) continue;
        if (inSecond++ == c.presentedFrame) presented = i;
      }
      ASSERT_LT(presented, played.buffers.size());
      pipeline.PresentVideoBuffer(presented);

      // The Stop put the bar on that frame's second; the same mode plays from there.
      source.control->SetTimeOffset(second);
      source.control->SetPlaybackMode(c.mode);
      pipeline.Play();
      const std::size_t before = played.buffers.size();
      EXPECT_TRUE(pipeline.WaitFor([&] {
        return pipeline.VideoLocked().buffers.size() >= before + c.presentedFrame + 2 ||
               pipeline.VideoLocked().eosCount > played.eosCount;
      }));
      pipeline.Stop();
      const PadLog video = pipeline.Video();
      std::vector<testing::PushedBuffer> run(video.buffers.begin() + before,
                                             video.buffers.end());
      ASSERT_GE(run.size(), static_cast<std::size_t>(c.presentedFrame + 1));
      if (c.mode == 1) {
        // The key frame and the frames after it up to the one presented: unseen, no time.
        for (int i = 0; i <= c.presentedFrame; ++i) {
          SCOPED_TRACE("unseen frame " + std::to_string(i));
          EXPECT_EQ(run[i].currentTime, second);
          EXPECT_EQ(run[i].showFrames, 0);
          EXPECT_EQ(run[i].duration, 0u);
        }
        const testing::PushedBuffer& next = run[c.presentedFrame + 1];
        EXPECT_EQ(next.showFrames, 1);
        EXPECT_EQ(next.pts, 0u) << "the frame after the one presented is due "
                                << next.pts / GST_MSECOND << " ms into the run";
      } else {
        EXPECT_EQ(run.front().currentTime, second - 1)
            << "the run begins with the key frame of second "
            << run.front().currentTime - Start() << ", not the one before the frame presented";
        EXPECT_EQ(run.front().showFrames, 1);
      }
    }
  }
}

}  // namespace
}  // namespace korvelle
