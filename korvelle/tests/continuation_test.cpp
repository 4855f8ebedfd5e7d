// Playing on across recording boundaries: the timeline's boundary events and the viewer's end
// of stream at the end of a backup file.
#include <gtest/gtest.h>

#include <ctime>

#include "korvelle/control_ids.h"
#include "korvelle/tests/app_harness.h"

namespace korvelle::app::testing {
namespace {

using Calls = std::vector<std::string>;

// The 14th of March 2024. Channel 0: a.dvr 9:00:00-9:00:30, then b.dvr 9:00:30-9:00:50 (the
// next backup file, no gap), e.dvr 9:01:00-9:01:20, d.dvr 9:05:00-9:05:10. Channel 1: c.dvr
// 9:00:45-9:01:05 over channel 0's gap, g.dvr 9:10:00-9:10:02, the day's last recording.
class ContinuationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    h.AddDay(2024, 3, 14,
             {{0, At(9, 0, 0), At(9, 0, 30), "a.dvr"},
              {0, At(9, 0, 30), At(9, 0, 50), "b.dvr"},
              {1, At(9, 0, 45), At(9, 1, 5), "c.dvr"},
              {0, At(9, 1, 0), At(9, 1, 20), "e.dvr"},
              {0, At(9, 5, 0), At(9, 5, 10), "d.dvr"},
              {1, At(9, 10, 0), At(9, 10, 2), "g.dvr"}});
    h.SetRecordDate(2024, 3, 14);
    h.Connect();
  }

  // Starts a play command with the bar at a time, then lets the bar follow the frames to
  // another, as the timeline's follow timer does; the log starts after that.
  void PlayThenFollow(int command, int start, int followTo) {
    h.hourlineCtrl->put_PlaybackMode(0);
    h.hourlineCtrl->SetTimeBarPosition(start / 3600, start / 60 % 60, start % 60);
    h.handlers.OnCommand(command);
    ASSERT_NE(h.controller.PlayState(), kStopped);
    h.hourlineCtrl->SetTimeBarPosition(followTo / 3600, followTo / 60 % 60, followTo % 60);
    h.log.Clear();
  }

  AppHarness h;
};

struct BoundaryCase {
  const char* name;
  int command;
  int start;
  int followTo;
  int kind;
  Calls calls;  // on the controls, the file manager and the window's command path
  int state;
};
void PrintTo(const BoundaryCase& c, std::ostream* os) { *os << c.name; }

class BoundaryTable : public ContinuationTest, public ::testing::WithParamInterface<BoundaryCase> {};

TEST_P(BoundaryTable, PlaysOnOnce) {
  const BoundaryCase& c = GetParam();
  PlayThenFollow(c.command, c.start, c.followTo);
  h.hourlineSink.BoundaryPosition(c.kind);
  EXPECT_EQ(h.Controls(), c.calls);
  EXPECT_EQ(h.controller.PlayState(), c.state);
}

Calls PlayOnAt(const char* vaultTime, const char* label, int mode) {
  return {std::string("vault.GetFileData(") + vaultTime + ")",
          std::string("tiledeck.put_FileData(") + label + ")",
          "tiledeck.put_PlaybackMode(" + std::to_string(mode) + ")", "tiledeck.Play"};
}

Calls Join(std::initializer_list<Calls> parts) {
  Calls all;
  for (const Calls& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, BoundaryTable,
    ::testing::Values(
        // Forward at a start, or at an end inside another interval: from where the bar is.
        BoundaryCase{"ForwardStart", kCmdPlay, At(9, 0, 5), At(9, 0, 6), 1,
                     Join({{"tiledeck.Stop", "hourline.GetTimeBarPosition -> 9:00:06"},
                           PlayOnAt("9, 0, 6", "fd@9:00:06", 1)}),
                     kPlay},
        BoundaryCase{"FastForwardEndInside", kCmdFastForward, At(9, 0, 5), At(9, 0, 30), 3,
                     Join({{"tiledeck.Stop", "hourline.GetTimeBarPosition -> 9:00:30"},
                           PlayOnAt("9, 0, 30", "fd@9:00:30", 3)}),
                     kFastForward},
        // Forward at an end: from the next start (a second into it, as the timeline says).
        BoundaryCase{"ForwardEnd", kCmdPlay, At(9, 1, 10), At(9, 1, 20), 2,
                     Join({{"tiledeck.Stop", "hourline.GetNextStartPosition -> 9:05:01",
                            "hourline.SetTimeBarPosition(9:05:01)"},
                           PlayOnAt("9, 5, 1", "fd@9:05:01", 1)}),
                     kPlay},
        // Backward at a start: from the previous end; the bar's move there meets another
        // boundary, which the continuation under way answers itself.
        BoundaryCase{"ReverseStart", kCmdReversePlay, At(9, 1, 10), At(9, 1, 10), 1,
                     Join({{"tiledeck.Stop", "hourline.GetPrevEndPosition -> 9:01:05",
                            "hourline.SetTimeBarPosition(9:01:05)", "event.BoundaryPosition(3)"},
                           PlayOnAt("9, 1, 5", "fd@9:01:05", 2)}),
                     kReversePlay},
        BoundaryCase{"FastBackwardEnd", kCmdFastBackward, At(9, 1, 10), At(9, 1, 10), 2,
                     Join({{"tiledeck.Stop", "hourline.GetTimeBarPosition -> 9:01:10"},
                           PlayOnAt("9, 1, 10", "fd@9:01:10", 4)}),
                     kFastBackward},
        BoundaryCase{"UnknownKindOnlyStops", kCmdPlay, At(9, 0, 5), At(9, 0, 5), 4,
                     {"tiledeck.Stop"}, kPlay},
        // No later start: the end of the day, stopped as the timeline's end event stops.
        BoundaryCase{"ForwardEndWithoutANextStart", kCmdPlay, At(9, 5, 5), At(9, 10, 1), 2,
                     {"tiledeck.Stop", "hourline.GetNextStartPosition -> -1:-1:-1",
                      "view.SendCommand(248)", "tiledeck.Stop", "daygrid.EnableControl(1)",
                      "hourline.put_PlaybackMode(0)", "hourline.EnableControl(1)"},
                     kStopped},
        // The bar's move to the previous end reaches the first start and stops playback
        // inside the call: nothing plays after it.
        BoundaryCase{"MoveEndsTheDay", kCmdReversePlay, At(9, 0, 10), At(9, 0, 10), 1,
                     {"tiledeck.Stop", "hourline.GetPrevEndPosition -> 9:00:00",
                      "hourline.SetTimeBarPosition(9:00:00)", "event.EndPosition(1)",
                      "view.SendCommand(248)", "tiledeck.Stop", "daygrid.EnableControl(1)",
                      "hourline.put_PlaybackMode(0)", "hourline.EnableControl(1)"},
                     kStopped}),
    [](const auto& info) { return std::string(info.param.name); });

// Where the shown channel has nothing at the continuation's position (an interval's end is a
// second past its last frame), the play sequence retries from there; nothing at all stops.
TEST_F(ContinuationTest, NothingShownAtThePositionRetriesThenStops) {
  PlayThenFollow(kCmdReversePlay, At(9, 5, 5), At(9, 5, 1));
  h.hourlineSink.BoundaryPosition(1);  // back to 9:01:20, e.dvr's end
  EXPECT_EQ(h.log.Only({"vault.GetFileData"}),
            (Calls{"vault.GetFileData(9, 1, 20)", "vault.GetFileData(9, 1, 20)",
                   "vault.GetFileData(9, 1, 19)"}));
  EXPECT_EQ(h.controller.PlayState(), kReversePlay);
  EXPECT_TRUE(h.tiledeck->Playing());

  h.tiledeck->SetPlayAnswer([] { return S_FALSE; });
  h.log.Clear();
  h.hourlineSink.BoundaryPosition(2);
  EXPECT_EQ(h.controller.PlayState(), kStopped);
  EXPECT_TRUE(h.view.Enabled(kCmdReversePlay));
}

// The retry's Play fails outright: play ends through the stop command, so the buttons take
// the stopped look too.
TEST_F(ContinuationTest, FailingPlayInTheRetryStopsWithTheStoppedLook) {
  PlayThenFollow(kCmdReversePlay, At(9, 5, 5), At(9, 5, 1));
  int plays = 0;
  h.tiledeck->SetPlayAnswer([&] { return ++plays == 1 ? S_FALSE : E_FAIL; });
  h.hourlineSink.BoundaryPosition(1);  // back to 9:01:20, e.dvr's end
  EXPECT_EQ(plays, 2);
  EXPECT_EQ(h.controller.PlayState(), kStopped);
  EXPECT_FALSE(h.tiledeck->Playing());
  EXPECT_FALSE(h.log.Only({"view.SendCommand(248)"}).empty());
  EXPECT_TRUE(h.view.Enabled(kCmdReversePlay));
  EXPECT_TRUE(h.view.ScrollerEnabled());
}

TEST_F(ContinuationTest, NothingHappensOutsideTheRunningModes) {
  for (int command : {kCmdStepForward, kCmdStop}) {
    h.hourlineCtrl->SetTimeBarPosition(9, 0, 5);
    h.handlers.OnCommand(command);
    h.log.Clear();
    for (int kind = 1; kind <= 3; ++kind) h.hourlineSink.BoundaryPosition(kind);
    EXPECT_TRUE(h.Controls().empty()) << command;
  }
}

// The real timeline reports the end of an interval while it follows forward play (recorder
// type 1); the continuation moves on to the next start.
TEST_F(ContinuationTest, TimelineBoundaryDuringForwardPlay) {
  h.hourlineCtrl->SetDvrType(1);
  PlayThenFollow(kCmdPlay, At(9, 1, 10), At(9, 1, 15));
  h.hourline->SetTimeBarPosition(9, 1, 20);
  EXPECT_EQ(h.Controls(), Join({{"hourline.SetTimeBarPosition(9:01:20)", "event.BoundaryPosition(2)",
                                 "tiledeck.Stop", "hourline.GetNextStartPosition -> 9:05:01",
                                 "hourline.SetTimeBarPosition(9:05:01)"},
                                PlayOnAt("9, 5, 1", "fd@9:05:01", 1)}));
  EXPECT_TRUE(h.tiledeck->Playing());
}

// Boundaries that the play loop's own bar moves meet are left to the loop, which plays at
// that position itself: one stop (the play button's), and Play only from the loop.
TEST_F(ContinuationTest, BoundaryInsideThePlayLoopIsLeftToTheLoop) {
  h.hourlineCtrl->put_PlaybackMode(0);
  h.hourlineCtrl->SetTimeBarPosition(9, 0, 59);
  h.tiledeck->SetVisibleChannelGroup(0xFF);
  h.log.Clear();
  h.handlers.OnCommand(kCmdReversePlay);  // channel 0 has nothing 9:00:50-9:00:59
  const Calls boundaries = h.log.Only({"event.BoundaryPosition"});
  EXPECT_FALSE(boundaries.empty());
  EXPECT_EQ(h.log.Only({"tiledeck.Stop"}).size(), 1u);
  EXPECT_EQ(h.log.Only({"tiledeck.Play"}).size(), 11u);  // 9:00:59 down to b.dvr's 9:00:49
  EXPECT_EQ(h.controller.PlayState(), kReversePlay);
}

// The viewer's end of stream: the end of one backup file (backward: its start), or damage
// inside it. Play goes on from the second after the frame on screen (or the bar, when that
// is later), else from the first second of the next recording (backward: the second before,
// else the previous recording's last second), never where frames would show again: where the
// viewer cannot tell its frame, never in the file that ended. At the day's last end (first
// start) it stops.
struct EndCase {
  const char* name;
  int command;
  int start;
  int followTo;
  Calls fileData;  // the times asked for after the end of stream
  int state;
  int shown = -1;  // the second of the frame on screen, as the viewer tells it; -1 none
};
void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

class EndOfStreamTable : public ContinuationTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(EndOfStreamTable, ForwardPlayGoesOn) {
  const EndCase& c = GetParam();
  PlayThenFollow(c.command, c.start, c.followTo);
  if (c.shown >= 0) {
    std::tm day{};
    day.tm_year = 2024 - 1900;
    day.tm_mon = 2;
    day.tm_mday = 14;
    h.tiledeck->SetShownTime(static_cast<std::int32_t>(timegm(&day) + c.shown));
  }
  h.tiledeck->FireEndOfStream();
  EXPECT_EQ(h.log.Only({"vault.GetFileData"}), c.fileData);
  EXPECT_EQ(h.controller.PlayState(), c.state);
  const bool playing = c.state != kStopped;
  EXPECT_EQ(h.tiledeck->Playing(), playing);
  EXPECT_EQ(h.view.Enabled(c.command), !playing);
  EXPECT_EQ(h.view.ScrollerEnabled(), !playing);
}

Calls Asked(std::initializer_list<const char*> times) {
  Calls out;
  for (const char* t : times) out.push_back(std::string("vault.GetFileData(") + t + ")");
  return out;
}

INSTANTIATE_TEST_SUITE_P(
    Ends, EndOfStreamTable,
    ::testing::Values(
        // a.dvr ends, b.dvr goes on at the next second.
        EndCase{"IntoTheNextFile", kCmdPlay, At(9, 0, 25), At(9, 0, 29), Asked({"9, 0, 30"}),
                kPlay},
        EndCase{"FastForwardIntoTheNextFile", kCmdFastForward, At(9, 0, 25), At(9, 0, 29),
                Asked({"9, 0, 30"}), kFastForward},
        // The bar, which follows the frames twice a second, stands two seconds before a.dvr's
        // end: b.dvr's start, not a.dvr's last seconds again.
        EndCase{"BarBehindTheFileEnd", kCmdPlay, At(9, 0, 25), At(9, 0, 27),
                Asked({"9, 0, 28", "9, 0, 30"}), kPlay},
        EndCase{"FastForwardBarBehindTheFileEnd", kCmdFastForward, At(9, 0, 25), At(9, 0, 27),
                Asked({"9, 0, 28", "9, 0, 30"}), kFastForward},
        // b.dvr ends; channel 1 records on, channel 0 again from 9:01:00: from that start,
        // not second by second.
        EndCase{"OverTheShownChannelsGap", kCmdPlay, At(9, 0, 45), At(9, 0, 49),
                Asked({"9, 0, 50", "9, 1, 0"}), kPlay},
        // e.dvr ends and no channel records until d.dvr.
        EndCase{"OverAGapOfEveryChannel", kCmdPlay, At(9, 1, 15), At(9, 1, 19),
                Asked({"9, 5, 0"}), kPlay},
        // The day's last end.
        EndCase{"AtTheLastEnd", kCmdPlay, At(9, 5, 5), At(9, 10, 1), Asked({}), kStopped},
        // Backward: b.dvr's first frame; a.dvr's last second, not b.dvr's first again.
        EndCase{"ReverseIntoThePreviousFile", kCmdReversePlay, At(9, 0, 40), At(9, 0, 31),
                Asked({"9, 0, 30", "9, 0, 29"}), kReversePlay},
        EndCase{"FastBackwardIntoThePreviousFile", kCmdFastBackward, At(9, 0, 40), At(9, 0, 31),
                Asked({"9, 0, 30", "9, 0, 29"}), kFastBackward},
        // Backward in the day's first file: its first start stops.
        EndCase{"ReverseToTheDaysFirstStart", kCmdReversePlay, At(9, 0, 25), At(9, 0, 20),
                Asked({"9, 0, 19"}), kStopped},
        // The viewer tells its frame: a.dvr's last second, with the bar two behind.
        EndCase{"ShownFrameAtTheFileEnd", kCmdPlay, At(9, 0, 25), At(9, 0, 27),
                Asked({"9, 0, 30"}), kPlay, At(9, 0, 29)},
        // Damage ended the run inside a.dvr: on in a.dvr after the frame on screen, whether the
        // bar is behind it or not.
        EndCase{"DamageInsideTheFile", kCmdPlay, At(9, 0, 5), At(9, 0, 11), Asked({"9, 0, 13"}),
                kPlay, At(9, 0, 12)},
        EndCase{"FastForwardDamageInsideTheFile", kCmdFastForward, At(9, 0, 5), At(9, 0, 12),
                Asked({"9, 0, 13"}), kFastForward, At(9, 0, 12)},
        EndCase{"ReverseDamageInsideTheFile", kCmdReversePlay, At(9, 0, 25), At(9, 0, 14),
                Asked({"9, 0, 11"}), kReversePlay, At(9, 0, 12)},
        EndCase{"FastBackwardDamageInsideTheFile", kCmdFastBackward, At(9, 0, 25), At(9, 0, 12),
                Asked({"9, 0, 11"}), kFastBackward, At(9, 0, 12)}),
    [](const auto& info) { return std::string(info.param.name); });

// Channel 1 records on for hours after channel 0's file ends: the continuation finds channel
// 0's next recording from start to start, without a second-by-second walk.
TEST(EndOfStream, LongRecordingOfAnotherChannelIsNotWalkedSecondBySecond) {
  AppHarness h;
  h.AddDay(2024, 3, 14,
           {{0, At(9, 0, 0), At(9, 0, 30), "a.dvr"},
            {1, At(9, 0, 0), At(12, 0, 0), "long.dvr"},
            {0, At(11, 0, 0), At(11, 0, 30), "b.dvr"}});
  h.SetRecordDate(2024, 3, 14);
  h.Connect();
  h.hourlineCtrl->put_PlaybackMode(0);
  h.hourlineCtrl->SetTimeBarPosition(9, 0, 25);
  h.handlers.OnCommand(kCmdPlay);
  h.hourlineCtrl->SetTimeBarPosition(9, 0, 29);
  h.log.Clear();

  h.tiledeck->FireEndOfStream();
  EXPECT_EQ(h.log.Only({"vault.GetFileData"}),
            (Calls{"vault.GetFileData(9, 0, 30)", "vault.GetFileData(11, 0, 0)"}));
  EXPECT_EQ(h.controller.PlayState(), kPlay);
  EXPECT_TRUE(h.tiledeck->Playing());
}

// The timeline's day's last end while it follows forward play: the bar follows the frames the
// source reads, so the last second has only begun. Play goes on until the viewer's end of
// stream or the bar's move to a later second, then stops with the stopped look.
struct DaysEndCase {
  const char* name;
  int command;
  bool endOfStream;  // else the bar moves on to a later second
};
void PrintTo(const DaysEndCase& c, std::ostream* os) { *os << c.name; }

class DaysEndTable : public ContinuationTest, public ::testing::WithParamInterface<DaysEndCase> {};

TEST_P(DaysEndTable, ShowsTheLastSecondOutThenStops) {
  const DaysEndCase& c = GetParam();
  h.tiledeck->SetPlayAnswer([] { return S_OK; });  // g.dvr, channel 1's, as the shown channel
  PlayThenFollow(c.command, At(9, 10, 0), At(9, 10, 1));
  h.hourlineCtrl->SetTimeBarPosition(9, 10, 2);  // g.dvr's end, the day's last
  h.hourlineCtrl->SetTimeBarPosition(9, 10, 2);  // the next tick, the same second
  EXPECT_EQ(h.log.Only({"event.EndPosition"}), (Calls{"event.EndPosition(2)", "event.EndPosition(2)"}));
  EXPECT_EQ(h.controller.PlayState(), c.command == kCmdPlay ? kPlay : kFastForward);
  EXPECT_TRUE(h.tiledeck->Playing());
  EXPECT_FALSE(h.view.Enabled(c.command));

  if (c.endOfStream) {
    h.tiledeck->FireEndOfStream();
    EXPECT_TRUE(h.log.Only({"vault.GetFileData"}).empty());
  } else {
    h.hourlineCtrl->SetTimeBarPosition(9, 10, 3);
  }
  EXPECT_EQ(h.controller.PlayState(), kStopped);
  EXPECT_FALSE(h.tiledeck->Playing());
  EXPECT_TRUE(h.view.Enabled(c.command));
  EXPECT_TRUE(h.view.ScrollerEnabled());

  // The next play starts afresh: the end holds again.
  h.hourlineCtrl->put_PlaybackMode(0);
  h.hourlineCtrl->SetTimeBarPosition(9, 10, 0);
  h.handlers.OnCommand(c.command);
  h.hourlineCtrl->SetTimeBarPosition(9, 10, 2);
  EXPECT_NE(h.controller.PlayState(), kStopped);
}

INSTANTIATE_TEST_SUITE_P(
    Ends, DaysEndTable,
    ::testing::Values(DaysEndCase{"PlayToTheEndOfStream", kCmdPlay, true},
                      DaysEndCase{"PlayToALaterSecond", kCmdPlay, false},
                      DaysEndCase{"FastForwardToTheEndOfStream", kCmdFastForward, true},
                      DaysEndCase{"FastForwardToALaterSecond", kCmdFastForward, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace korvelle::app::testing
