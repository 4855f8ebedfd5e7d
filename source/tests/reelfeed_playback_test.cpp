// The stream source in a pipeline over generated media of both layouts, against the
// generator's manifest: what each run pushes (bytes, times, flags, caps), what it writes into
// the playback block, which graph events it posts, and that the frames decode.
#include <gtest/gtest.h>

#include "source/reelfeed_filter.h"
#include "source/tests/reelfeed_test_support.h"

namespace korvelle {
namespace {

using mediagen::Layout;
using testing::Block;
using testing::ExpectedFrame;
using testing::GraphEvent;
using testing::Medium;
using testing::PadLog;
using testing::SourcePipeline;

testing::Reelfeed MakeSource() {
  testing::InitGstForTests();
  ComPtr<IMediaElement> media;
  EXPECT_EQ(CreateMediaElementObject<CReelfeedFilter>(IID_IMediaElement, media.PutVoid()), S_OK);
  return testing::FromObject(std::move(media));
}

int DayOf(std::int64_t t) {
  std::tm tm{};
  const std::time_t tt = t;
  gmtime_r(&tt, &tm);
  return tm.tm_mday;
}

std::string SizeCaps(int w, int h) {
  return "caps video/mpeg, mpegversion=(int)4, systemstream=(boolean)false, width=(int)" +
         std::to_string(w) + ", height=(int)" + std::to_string(h);
}

// A fixture that plays one generated channel: the file manager scripted from the manifest,
// the shown day that of the file's start.
struct Played {
  Medium medium;
  ComPtr<testing::FakeVaultkeeper> vault = testing::FakeVaultkeeper::Create();
  testing::Reelfeed source = MakeSource();
  std::unique_ptr<SourcePipeline> pipeline;

  Played(const mediagen::MediumSpec& mediumSpec, const std::string& name, int channel,
         SourcePipeline::Options options = {}) {
    medium = testing::Generate(mediumSpec, name);
    testing::ScriptChannel(vault.Get(), medium, channel);
    pipeline = std::make_unique<SourcePipeline>(source.Element(), options);
    source.control->SetVaultkeeperObject(vault.Get());
    WriteField(Block().ShownDay, DayOf(medium.File().startTime));
    WriteField(Block().SeekFlag, 0);
  }
  void Setup(std::int64_t time, int channel, int mode, int audioSelect = 0) {
    pipeline->Setup(source.file.Get(), source.control.Get(), medium.path,
                    static_cast<std::int32_t>(time), channel, medium.DvrType(), mode,
                    audioSelect);
  }
};

// Checks the pushed buffers against the expected frames, run by run: bytes, the time stamps
// that restart at 0 with every run, durations and the sync-point marks.
void ExpectFrames(const PadLog& log, const std::vector<const ExpectedFrame*>& want) {
  ASSERT_GE(log.buffers.size() + 1, want.size());
  ASSERT_LE(log.buffers.size(), want.size());
  GstClockTime expectedPts = 0;
  for (std::size_t i = 0; i < log.buffers.size(); ++i) {
    SCOPED_TRACE("buffer " + std::to_string(i));
    const auto& b = log.buffers[i];
    const auto& e = *want[i];
    const bool firstOfRun = i == 0 || log.buffers[i - 1].run != b.run;
    if (firstOfRun) expectedPts = 0;
    EXPECT_EQ(b.data, e.data);
    EXPECT_EQ(b.pts, expectedPts);
    EXPECT_EQ(b.delta, !(firstOfRun && e.record->keyFrame));
    EXPECT_EQ(b.discont, firstOfRun);
    EXPECT_EQ(b.currentTime, e.record->recordTime);
    EXPECT_EQ(b.showFrames, 1);
    // The last frame of the file has no next frame to time it by.
    if (i + 1 < want.size()) {
      EXPECT_EQ(b.duration, e.durationMs * GST_MSECOND);
    }
    expectedPts += b.duration;
  }
}

TEST(ReelfeedPlayback, ForwardPlayDeliversDecodableFramesAsTheManifestHasThem) {
  for (const Layout layout : {Layout::Long, Layout::Short}) {
    SCOPED_TRACE(layout == Layout::Long ? "long" : "short");
    // 352 x 240 from the start, 720 x 480 from second 3: the first run (720 x 480 after Load)
    // meets a size change before its first frame and must not skip the first second; the
    // change at second 3 restarts one second later.
    Played p(mediagen::TinyMedium(layout), layout == Layout::Long ? "tiny-long" : "tiny-short",
             0, {.decode = true});
    const std::int64_t start = p.medium.File().startTime;
    p.Setup(start, 0, 1);
    EXPECT_EQ(p.pipeline->PlayThrough(), 2);

    const auto all = testing::ExpectedFrames(p.medium, 0);
    std::vector<const ExpectedFrame*> want;
    for (const auto& e : all) {
      if (e.record->recordTime != start + 3) want.push_back(&e);
    }
    const PadLog video = p.pipeline->Video();
    ExpectFrames(video, want);
    ASSERT_FALSE(video.buffers.empty());
    EXPECT_EQ(video.buffers.front().run, 1);
    EXPECT_EQ(video.buffers.back().run, 2);

    // Every run opens with stream-start, its caps and a segment from 0; the end of stream
    // comes once, at the end of the data.
    const std::vector<std::string> opening = {"stream-start", SizeCaps(720, 480), "segment 0",
                                              "stream-start", SizeCaps(352, 240), "segment 0",
                                              "stream-start", SizeCaps(720, 480), "segment 0",
                                              "eos"};
    EXPECT_EQ(video.events, opening);
    EXPECT_EQ(ReadField(Block().CurrentTime), -1);
    const std::vector<GraphEvent> events = p.pipeline->Events();
    const std::vector<GraphEvent> wantEvents = {{EC_VIDEO_SIZE_CHANGED, 352 | (240 << 16), 0},
                                                {EC_VIDEO_SIZE_CHANGED, 720 | (480 << 16), 0},
                                                {EC_COMPLETE, 1, 0}};
    EXPECT_EQ(events, wantEvents);

    // The decoder shows each delivered frame's own picture, in order.
    std::vector<mediagen::FrameIdentity> delivered;
    for (std::size_t i = 0; i < video.buffers.size(); ++i) {
      const auto& r = *want[i]->record;
      delivered.push_back({r.channel, r.recordTime, r.frameNumber});
    }
    EXPECT_EQ(p.pipeline->Decoded(), delivered);
    EXPECT_EQ(p.pipeline->UndecodedPictures(), 0);
  }
}

// Where a forward run stops by the shown day: a frame past it is not delivered, and the run
// ends as at the end of the data.
TEST(ReelfeedPlayback, RunEndsAtTheFirstFrameAfterTheShownDay) {
  struct Case {
    const char* name;
    std::int64_t start;
    int shownDay;        // -1: the day of the start
    int lastDelivered;   // second (from the start) of the last frame delivered; -1: none
    Layout layout = Layout::Long;
    int seconds = 6;
    std::vector<mediagen::SizeChange> sizes = {{0, 0}};
  };
  const Case cases[] = {
      {"next day", testing::UtcTime(2024, 3, 14, 23, 59, 57), -1, 2},
      {"month end", testing::UtcTime(2024, 3, 31, 23, 59, 57), -1, 2},
      {"year end", testing::UtcTime(2024, 12, 31, 23, 59, 58), -1, 1},
      {"shown day 0", testing::UtcTime(2024, 3, 14, 10, 0, 0), 0, -1},
      // The size change at 23:59:59 moves the reader's time into the next month; the day
      // still ends where the time given says.
      {"size change in the month's last second", testing::UtcTime(2024, 3, 31, 23, 59, 57), -1,
       1, Layout::Long, 6, {{0, 0}, {2, 2}}},
      {"size change in the month's last second, short layout",
       testing::UtcTime(2024, 3, 31, 23, 59, 57), -1, 1, Layout::Short, 6, {{0, 0}, {2, 2}}},
      // The last frame of the day is the file's last: delivered, then the end.
      {"file ends with the day", testing::UtcTime(2024, 3, 14, 23, 59, 57), -1, 2, Layout::Long,
       3},
      {"file ends with the day, short layout", testing::UtcTime(2024, 3, 14, 23, 59, 57), -1, 2,
       Layout::Short, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Played p(testing::OneFile(c.layout, c.start, c.seconds, {testing::OneChannel(0, c.sizes)}),
             std::string("day-") + std::to_string(c.start) + "-" + std::to_string(c.seconds) +
                 (c.layout == Layout::Long ? "-long" : "-short") +
                 std::to_string(c.sizes.size()),
             0);
    if (c.shownDay >= 0) WriteField(Block().ShownDay, c.shownDay);
    p.Setup(c.start, 0, 1);
    // 720 x 480 after Load: the first run changes size before its first frame.
    p.pipeline->PlayThrough();
    const PadLog video = p.pipeline->Video();
    if (c.lastDelivered < 0) {
      EXPECT_TRUE(video.buffers.empty());
    } else {
      ASSERT_FALSE(video.buffers.empty());
      EXPECT_EQ(video.buffers.back().currentTime, c.start + c.lastDelivered);
      // Every frame up to then came.
      const auto frames = testing::ChannelFrames(p.medium.File(), 0);
      std::size_t upTo = 0;
      for (const auto* f : frames) upTo += f->recordTime <= c.start + c.lastDelivered;
      EXPECT_EQ(video.buffers.size(), upTo);
      EXPECT_EQ(video.buffers.back().data, testing::ExpectedFrames(p.medium, 0)[upTo - 1].data);
    }
    EXPECT_EQ(video.eosCount, 1);
    EXPECT_EQ(ReadField(Block().CurrentTime), -1);
    const auto events = p.pipeline->Events();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back(), (GraphEvent{EC_COMPLETE, 1, 0}));
  }
}

// Backward, a frame of the day before the shown one ends the run the same way: the shown day's
// first frame was the last one delivered.
TEST(ReelfeedPlayback, BackwardRunEndsAtTheFirstFrameBeforeTheShownDay) {
  const std::int64_t start = testing::UtcTime(2024, 3, 14, 23, 59, 58);
  for (const int mode : {2, 4}) {
    SCOPED_TRACE(mode);
    Played p(testing::OneFile(Layout::Long, start, 4,
                              {testing::OneChannel(0, {{0, 2}}), testing::OneChannel(1, {{0, 2}})}),
             "day-before" + std::to_string(mode), 1);
    WriteField(Block().ShownDay, 15);
    p.Setup(start + 3, 1, mode);
    p.pipeline->PlayThrough();
    const PadLog video = p.pipeline->Video();
    std::vector<std::int32_t> seconds;
    for (const auto& b : video.buffers) seconds.push_back(b.currentTime);
    EXPECT_EQ(seconds, (std::vector<std::int32_t>{static_cast<std::int32_t>(start + 3),
                                                  static_cast<std::int32_t>(start + 2)}));
    EXPECT_EQ(video.eosCount, 1);
    EXPECT_EQ(ReadField(Block().CurrentTime), -2);
  }
}

TEST(ReelfeedPlayback, GapsAndCounterStepsTimeTheFramesWithoutRunningBack) {
  // A 20 s gap after second 2; the counter steps back by 700 ms at frame 2 of second 4.
  auto channel = testing::OneChannel(0, {{0, 2}});
  channel.gaps = {{2, 20}};
  channel.tickAnomalies = {{mediagen::TickAnomaly::Kind::StepBack, 24, 2}};
  const std::int64_t start = testing::UtcTime(2024, 3, 14, 10, 0, 0);
  Played p(testing::OneFile(Layout::Long, start, 26, {channel}), "gap", 0);
  p.Setup(start, 0, 1);
  EXPECT_EQ(p.pipeline->PlayThrough(), 0);
  const PadLog video = p.pipeline->Video();
  const auto all = testing::ExpectedFrames(p.medium, 0);
  std::vector<const ExpectedFrame*> want;
  for (const auto& e : all) want.push_back(&e);
  ExpectFrames(video, want);
  int cut = 0, zero = 0;
  for (std::size_t i = 0; i + 1 < video.buffers.size(); ++i) {
    cut += video.buffers[i].duration == 3000 * GST_MSECOND;
    zero += video.buffers[i].duration == 0;
    EXPECT_LE(video.buffers[i].pts, video.buffers[i + 1].pts);
  }
  EXPECT_EQ(cut, 1);
  EXPECT_EQ(zero, 1);
}

TEST(ReelfeedPlayback, SizeChangeInForwardPlayRestartsOneSecondLater) {
  const std::int64_t start = testing::UtcTime(2024, 3, 14, 10, 0, 0);
  Played p(testing::OneFile(Layout::Long, start, 5, {testing::OneChannel(0, {{0, 2}, {2, 5}})}),
           "size", 0, {.decode = true});
  p.Setup(start, 0, 1);
  EXPECT_EQ(p.pipeline->PlayThrough(), 1);
  const auto events = p.pipeline->Events();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.front(), (GraphEvent{EC_VIDEO_SIZE_CHANGED, 720 | (576 << 16), 0}));
  const PadLog video = p.pipeline->Video();
  std::vector<std::int32_t> seconds;
  for (const auto& b : video.buffers) {
    if (seconds.empty() || seconds.back() != b.currentTime) seconds.push_back(b.currentTime);
  }
  const std::vector<std::int32_t> want = {static_cast<std::int32_t>(start),
                                          static_cast<std::int32_t>(start + 1),
                                          static_cast<std::int32_t>(start + 3),
                                          static_cast<std::int32_t>(start + 4)};
  EXPECT_EQ(seconds, want);
  EXPECT_EQ(video.events[4], SizeCaps(720, 576));
  EXPECT_EQ(p.pipeline->UndecodedPictures(), 0);
  EXPECT_EQ(p.pipeline->Decoded().size(), video.buffers.size());
}

// Playing backward, a size change moves the time a second back: the next run starts before
// the frame that changed. The first run's change (720 x 480 after Load) moves nothing.
TEST(ReelfeedPlayback, SizeChangeInReversePlayRestartsOneSecondEarlier) {
  const std::int64_t start = testing::UtcTime(2024, 3, 14, 10, 0, 0);
  for (const int mode : {2, 4}) {
    SCOPED_TRACE(mode);
    // Channel 1, so that its first key frame does not lie at offset 0 (no position).
    Played p(testing::OneFile(Layout::Long, start, 5,
                              {testing::OneChannel(0, {{0, 2}}),
                               testing::OneChannel(1, {{0, 2}, {2, 5}})}),
             "size-reverse" + std::to_string(mode), 1);
    p.Setup(start + 4, 1, mode);
    EXPECT_EQ(p.pipeline->PlayThrough(), 2);
    const auto events = p.pipeline->Events();
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events[0], (GraphEvent{EC_VIDEO_SIZE_CHANGED, 720 | (576 << 16), 0}));
    EXPECT_EQ(events[1], (GraphEvent{EC_VIDEO_SIZE_CHANGED, 720 | (480 << 16), 0}));
    std::vector<std::int32_t> seconds;
    for (const auto& b : p.pipeline->Video().buffers) seconds.push_back(b.currentTime);
    const std::vector<std::int32_t> want = {
        static_cast<std::int32_t>(start + 4), static_cast<std::int32_t>(start + 3),
        static_cast<std::int32_t>(start + 2), static_cast<std::int32_t>(start)};
    EXPECT_EQ(seconds, want);
  }
}

// Position 0 that a run leaves is the file's first record, a place to read on from; only the
// reset after Load names none. Short layout, channel 0 (its first key frame at offset 0),
// second 1 not recorded, the picture changing size at 10:00:03: backward from 10:00:04 the
// change at 10:00:02's key frame ends the run with the position already back at offset 0,
// and the next run starts in the gap, where this file manager answers no position at all
// (only each key frame's second has one, and a previous one). That run reads on from offset 0
// and shows the recording's first frame.
TEST(ReelfeedPlayback, ARunWithoutAPositionReadsOnFromTheFilesFirstRecordALastRunLeft) {
  const std::int64_t start = testing::UtcTime(2024, 3, 14, 10, 0, 0);
  for (const int mode : {2, 4}) {
    SCOPED_TRACE(mode);
    auto channel = testing::OneChannel(0, {{0, 2}, {3, 5}});
    channel.gaps = {{1, 1}};
    channel.audio = false;
    Played p(testing::OneFile(Layout::Short, start, 5, {channel}),
             "first-record" + std::to_string(mode), 0);
    ASSERT_EQ(testing::ChannelFrames(p.medium.File(), 0).front()->offset, 0u);
    p.vault->ClearPositionRules();
    std::int64_t previous = kNoPosition;
    for (const auto* f : testing::ChannelFrames(p.medium.File(), 0)) {
      if (!f->keyFrame) continue;
      const auto time = static_cast<std::int32_t>(f->recordTime);
      p.vault->AnswerPositionAtTime(time, 0, static_cast<std::int64_t>(f->offset));
      testing::PositionRule back;
      back.Method = testing::VaultCall::GetPreviousPosition;
      back.Time = time;
      back.Answer = previous;
      p.vault->AddPositionRule(back);
      previous = static_cast<std::int64_t>(f->offset);
    }
    p.Setup(start + 4, 0, mode);
    EXPECT_EQ(p.pipeline->PlayThrough(), 2);
    std::vector<std::int32_t> seconds;
    for (const auto& b : p.pipeline->Video().buffers) seconds.push_back(b.currentTime);
    const std::vector<std::int32_t> want = {static_cast<std::int32_t>(start + 4),
                                            static_cast<std::int32_t>(start + 3),
                                            static_cast<std::int32_t>(start)};
    EXPECT_EQ(seconds, want);
  }
}

// Backward one key frame a second down to the file's first, which is shown too (channel 1: its
// first key frame has a previous position to ask for, none; channel 0's lies at offset 0, where
// nothing is asked); the end of stream follows, with no completion from the source.
TEST(ReelfeedPlayback, ReverseShowsTheFirstKeyFrameThenEndsTheStream) {
  const std::int64_t start = testing::UtcTime(2024, 3, 14, 10, 0, 0);
  for (const Layout layout : {Layout::Long, Layout::Short}) {
    for (const int channel : {0, 1}) {
      for (const int mode : {2, 4}) {
        SCOPED_TRACE(::testing::Message() << (layout == Layout::Long ? "long" : "short")
                                          << " channel " << channel << " mode " << mode);
        Played p(testing::OneFile(layout, start, 4,
                                  {testing::OneChannel(0, {{0, 2}}),
                                   testing::OneChannel(1, {{0, 2}})}),
                 "reverse" + std::to_string(static_cast<int>(layout)) +
                     std::to_string(channel) + std::to_string(mode),
                 channel);
        p.Setup(start + 3, channel, mode);
        EXPECT_EQ(p.pipeline->PlayThrough(), 0);
        const PadLog video = p.pipeline->Video();
        std::vector<std::int32_t> seconds;
        for (const auto& b : video.buffers) seconds.push_back(b.currentTime);
        const std::vector<std::int32_t> want = {
            static_cast<std::int32_t>(start + 3), static_cast<std::int32_t>(start + 2),
            static_cast<std::int32_t>(start + 1), static_cast<std::int32_t>(start)};
        EXPECT_EQ(seconds, want);
        EXPECT_EQ(video.eosCount, 1);
        EXPECT_EQ(ReadField(Block().CurrentTime), -2);
        EXPECT_TRUE(p.pipeline->Events().empty());
      }
    }
  }
}

TEST(ReelfeedPlayback, GoToLastRepeatsOneFrameWithACompletionAfterEach) {
  const std::int64_t start = testing::UtcTime(2024, 3, 14, 10, 0, 0);
  Played p(testing::OneFile(Layout::Long, start, 3, {testing::OneChannel(0, {{0, 2}})}),
           "last", 0);
  p.Setup(start + 1, 0, 7);
  p.pipeline->Play();
  EXPECT_TRUE(p.pipeline->WaitFor([&] {
    return p.pipeline->VideoLocked().buffers.size() >= 3 &&
           p.pipeline->EventsLocked().size() >= 3;
  }));
  p.pipeline->Stop();
  const PadLog video = p.pipeline->Video();
  for (const auto& b : video.buffers) {
    EXPECT_EQ(b.data, video.buffers.front().data);
    EXPECT_EQ(b.currentTime, start + 1);
    EXPECT_EQ(b.duration, 0u);
  }
  for (const auto& e : p.pipeline->Events()) EXPECT_EQ(e, (GraphEvent{EC_COMPLETE, 7, 0}));
  EXPECT_EQ(video.eosCount, 0);
}

TEST(ReelfeedPlayback, StepRunsShowTheFirstFrameAfterADragThenTheFrameAfterTheLastShown) {
  const std::int64_t start = testing::UtcTime(2024, 3, 14, 10, 0, 0);
  Played p(testing::OneFile(Layout::Long, start, 3, {testing::OneChannel(0, {{0, 2}})}),
           "step", 0, {.decode = true});
  p.Setup(start + 1, 0, 5);
  struct Step {
    bool seekFlag;
    std::vector<int> durationsMs;  // of the run's buffers
    std::vector<int> shown;        // ShowFrames as each went out
  };
  const Step steps[] = {
      {true, {100}, {1}},                // after a drag: the first frame at the time
      {false, {100, 100}, {0, 1}},       // up to the one shown last, unseen; the next shown
      {false, {10, 100, 100}, {0, 0, 1}},
  };
  std::size_t seen = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE(seen);
    WriteField(Block().SeekFlag, s.seekFlag ? 1 : 0);
    p.source.control->SetTimeOffset(static_cast<std::int32_t>(start + 1));
    const std::size_t events = p.pipeline->Events().size();
    p.pipeline->Play();
    ASSERT_TRUE(
        p.pipeline->WaitFor([&] { return p.pipeline->EventsLocked().size() > events; }));
    p.pipeline->Stop();
    EXPECT_EQ(p.pipeline->Events().back(), (GraphEvent{EC_COMPLETE, 5, 0}));
    EXPECT_EQ(ReadField(Block().SeekFlag), 0);
    const PadLog video = p.pipeline->Video();
    ASSERT_EQ(video.buffers.size(), seen + s.durationsMs.size());
    for (std::size_t i = 0; i < s.durationsMs.size(); ++i) {
      const auto& b = video.buffers[seen + i];
      EXPECT_EQ(b.duration, s.durationsMs[i] * GST_MSECOND);
      EXPECT_EQ(b.showFrames, s.shown[i]);
    }
    EXPECT_EQ(video.eosCount, 0);
    seen = video.buffers.size();
  }
  EXPECT_EQ(p.pipeline->UndecodedPictures(), 0);
}

TEST(ReelfeedPlayback, AudioComesInPlayModeOneOnlyWithoutTimes) {
  const std::int64_t start = testing::UtcTime(2024, 3, 14, 10, 0, 0);
  struct Case {
    int mode;
    int audioSelect;
    bool delivers;
  };
  for (const Case c : {Case{1, 2, true}, Case{1, 1, false}, Case{3, 2, false}}) {
    SCOPED_TRACE(c.mode * 10 + c.audioSelect);
    Played p(testing::OneFile(Layout::Long, start, 4, {testing::OneChannel(0, {{0, 2}})}),
             "audio" + std::to_string(c.mode * 10 + c.audioSelect), 0, {.audio = true});
    p.Setup(start, 0, c.mode, c.audioSelect);
    // The video goes on once the audio loop has run: with its first block where it hands on
    // blocks, else once it has begun its run.
    p.pipeline->HoldVideoUntilAudio([delivers = c.delivers](const PadLog& audio) {
      return delivers ? !audio.buffers.empty() : !audio.events.empty();
    });
    p.pipeline->PlayThrough();
    const PadLog audio = p.pipeline->Audio();
    // The audio loop ends after the video's forward end, without an end of stream.
    EXPECT_EQ(audio.eosCount, 0);
    if (!c.delivers) {
      EXPECT_TRUE(audio.buffers.empty());
      continue;
    }
    ASSERT_FALSE(audio.buffers.empty());
    // Blocks of the channel, in file order, without times; only the first a sync point.
    std::vector<std::vector<std::uint8_t>> blocks;
    for (const auto& r : p.medium.File().records) {
      if (r.cls != mediagen::RecordClass::Audio || r.channel != 0) continue;
      const auto at = p.medium.bytes.begin() +
                      static_cast<std::ptrdiff_t>(r.offset + LongLayout::kAudioHeaderSize);
      blocks.emplace_back(at, at + StoredPayloadLength(RecordLayout::Long, r.payloadLength));
    }
    std::size_t next = 0;
    for (std::size_t i = 0; i < audio.buffers.size(); ++i) {
      const auto& b = audio.buffers[i];
      EXPECT_EQ(b.pts, GST_CLOCK_TIME_NONE);
      EXPECT_EQ(b.duration, GST_CLOCK_TIME_NONE);
      EXPECT_EQ(b.delta, i != 0);
      while (next < blocks.size() && blocks[next] != b.data) ++next;
      EXPECT_LT(next, blocks.size()) << "block " << i << " is not the channel's next";
      ++next;
    }
    EXPECT_EQ(audio.events.front(), "stream-start");
    EXPECT_EQ(audio.events[1],
              "caps audio/x-adpcm, layout=(string)g726, bitrate=(int)32000, rate=(int)8000, "
              "channels=(int)1");
  }
}

}  // namespace
}  // namespace korvelle
