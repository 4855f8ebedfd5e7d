// The playback logic over the real components on a generated two-day medium: the real file
// manager, viewer, timeline and calendar, found by class id in the build's class registry, in
// one window on the X display. What plays is read back from the viewer's picture.
#include <gtest/gtest.h>

#include <vector>

#include "korvelle/control_ids.h"
#include "korvelle/tests/end_to_end_fixture.h"
#include "platform/testing/test_environment.h"
#include "tools/mediagen/mediagen.h"

namespace korvelle::app::testing {
namespace {

namespace mg = korvelle::mediagen;

mg::ChannelSpec Channel0(std::vector<mg::Gap> gaps = {}) {
  mg::ChannelSpec c;
  c.channel = 0;
  c.fps = 10;
  c.gaps = std::move(gaps);
  return c;
}

mg::FileSpec File(std::int64_t start, int seconds, mg::ChannelSpec channel) {
  mg::FileSpec f;
  f.startTime = start;
  f.seconds = seconds;
  f.channels = {std::move(channel)};
  return f;
}

// The 13th of March 2024: channel 0 from 10:00:00 for 4 s. The 14th: one file from 10:00:00
// recording 10:00:00-10:00:03 and, after a gap that makes two intervals, 10:00:20-10:00:23;
// the next file goes on at 10:00:23 for 3 s.
const mg::Manifest& Medium() {
  static const mg::Manifest manifest = [] {
    mg::MediumSpec description;
    description.layout = mg::Layout::Long;
    description.files = {File(Utc(13, 10, 0, 0), 4, Channel0()),
                  File(Utc(14, 10, 0, 0), 23, Channel0({{3, 17}})),
                  File(Utc(14, 10, 0, 23), 3, Channel0())};
    mg::Manifest m;
    std::string error;
    EXPECT_TRUE(mg::GenerateMedium(description, korvelle::testing::TempDir() + "/two-days", &m, &error))
        << error;
    return m;
  }();
  return manifest;
}

class EndToEnd : public EndToEndFixture {
 protected:
  void SetUp() override {
    Medium();
    origin_ = Utc(14, 10, 0, 0);
    SetUpWith(korvelle::testing::TempDir() + "/two-days");
  }
};

TEST_F(EndToEnd, ConnectShowsTheDaysTheIntervalsAndTheFirstFrame) {
  Connect();
  std::uint32_t days = 0;
  daygrid->get_DayState(&days);
  EXPECT_EQ(days, (1u << 12) | (1u << 13));
  std::int32_t day = 0;
  daygrid->get_CurrentDay(&day);
  EXPECT_EQ(day, 14);
  EXPECT_EQ(Bar(), "10:00:00");
  EXPECT_TRUE(Shows(Utc(14, 10, 0, 0), 0));

  // The timeline: two intervals in the first file, one in the second.
  struct Probe {
    int h, m, s;
    int valid;
  };
  hourline->put_PlaybackMode(0);
  for (Probe p : {Probe{10, 0, 2, 1}, Probe{10, 0, 10, 0}, Probe{10, 0, 21, 1}, Probe{10, 0, 25, 1},
                  Probe{10, 0, 27, 0}}) {
    hourline->SetTimeBarPosition(p.h, p.m, p.s);
    std::int32_t valid = -1;
    hourline->IsTimeBarPositionValid(0, &valid);
    EXPECT_EQ(valid, p.valid) << p.h << ":" << p.m << ":" << p.s;
  }

  // The other day.
  PickDay(13);
  EXPECT_TRUE(Shows(Utc(13, 10, 0, 0), 0));
}

// Forward play goes through the gap inside the first file (the stream source reads on) and
// on into the next file (the controller's end-of-stream continuation), and stops at the
// day's last end.
TEST_F(EndToEnd, ForwardPlayCrossesTheGapAndTheFileEnd) {
  Connect();
  ASSERT_TRUE(Shows(Utc(14, 10, 0, 0), 0));
  Settle();  // the renderer's first size change rebuilds the graph after this frame
  Request(kCmdPlay);
  ASSERT_EQ(controller.PlayState(), kPlay);
  EXPECT_TRUE(ShowsFrom(Utc(14, 10, 0, 20), 15000)) << "across the gap";
  EXPECT_TRUE(ShowsFrom(Utc(14, 10, 0, 23), 15000)) << "into the next file";
  EXPECT_EQ(controller.PlayState(), kPlay);
  EXPECT_TRUE(PumpUntil([&] { return controller.PlayState() == kStopped; }, 15000));
  EXPECT_TRUE(view.Enabled(kCmdPlay));
}

// Fast forward runs through the same gap and file end, frames in order.
TEST_F(EndToEnd, FastForwardGoesOnInOrderToTheDaysEnd) {
  Connect();
  ASSERT_TRUE(Shows(Utc(14, 10, 0, 0), 0));
  Settle();  // the renderer's first size change rebuilds the graph after this frame
  Follow follow = FollowFromNow();
  Request(kCmdFastForward);
  ASSERT_EQ(controller.PlayState(), kFastForward);
  std::vector<mg::FrameIdentity> seen;
  auto look = [&] {
    for (const Picture& f : Take(follow))
      if (f && (seen.empty() || !(seen.back() == *f))) seen.push_back(*f);
  };
  EXPECT_TRUE(PumpUntil([&] {
    look();
    return controller.PlayState() == kStopped;
  }, 20000));
  look();
  ASSERT_GE(seen.size(), 2u);
  for (std::size_t i = 1; i < seen.size(); ++i) {
    const auto& a = seen[i - 1];
    const auto& b = seen[i];
    EXPECT_TRUE(b.recordTime > a.recordTime ||
                (b.recordTime == a.recordTime && b.frameNumber > a.frameNumber))
        << i;
  }
  EXPECT_GE(seen.back().recordTime, Utc(14, 10, 0, 23)) << "into the next file";
}

// Reverse play shows key frames only, each earlier than the one before, across the gap.
TEST_F(EndToEnd, ReversePlayWalksKeyFramesBackward) {
  Connect();
  ASSERT_TRUE(Shows(Utc(14, 10, 0, 0), 0));
  Settle();  // the renderer's first size change rebuilds the graph after this frame
  PutBar(10, 0, 22);
  Request(kCmdReversePlay);
  ASSERT_EQ(controller.PlayState(), kReversePlay);
  ASSERT_TRUE(ShowsFrom(Utc(14, 10, 0, 20), 8000));
  Follow follow = FollowFromNow();
  std::vector<mg::FrameIdentity> seen;
  auto look = [&] {
    for (const Picture& f : Take(follow))
      if (f && (seen.empty() || !(seen.back() == *f))) seen.push_back(*f);
  };
  PumpUntil([&] {
    look();
    return controller.PlayState() == kStopped;
  }, 15000);
  look();
  ASSERT_GE(seen.size(), 2u);
  for (std::size_t i = 0; i < seen.size(); ++i) {
    EXPECT_EQ(seen[i].frameNumber, 0) << i;
    if (i > 0) {
      EXPECT_LT(seen[i].recordTime, seen[i - 1].recordTime) << i;
    }
  }
  // Backward over the gap: the timeline's boundary at the interval's start moves play on to
  // the previous interval's end.
  EXPECT_LE(seen.back().recordTime, Utc(14, 10, 0, 2));
}

// Go to last shows the key frame of the last recorded second; step backward the key frame of
// the second before, step forward the frame after the one shown; go to first the day's first
// frame.
TEST_F(EndToEnd, StepsLandOnTheirFrames) {
  Connect();
  ASSERT_TRUE(Shows(Utc(14, 10, 0, 0), 0));
  Settle();  // the renderer's first size change rebuilds the graph after this frame
  Request(kCmdGoToLast);
  EXPECT_TRUE(Shows(Utc(14, 10, 0, 25), 0));
  Settle();
  Request(kCmdStepBackward);
  EXPECT_TRUE(Shows(Utc(14, 10, 0, 24), 0));
  Settle();
  Request(kCmdStepForward);
  EXPECT_TRUE(Shows(Utc(14, 10, 0, 24), 1));
  Settle();
  Request(kCmdGoToFirst);
  EXPECT_TRUE(Shows(Utc(14, 10, 0, 0), 0));
}

// A drag of the time bar that ends on a recorded second shows that second's first frame.
TEST_F(EndToEnd, DragShowsTheFirstFrameOfTheSecond) {
  Connect();
  ASSERT_TRUE(Shows(Utc(14, 10, 0, 0), 0));
  Settle();  // the renderer's first size change rebuilds the graph after this frame
  DragTo(10, 0, 21);
  EXPECT_TRUE(Shows(Utc(14, 10, 0, 21), 0));
  EXPECT_EQ(controller.PlayState(), kStepForward);
  DragTo(10, 0, 1);
  EXPECT_TRUE(Shows(Utc(14, 10, 0, 1), 0));
}

}  // namespace
}  // namespace korvelle::app::testing
