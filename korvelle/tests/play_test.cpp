// Play requests: the start position, the play sequence with its retries, the button sets, the
// steps and go-tos, and stop.
#include <gtest/gtest.h>

#include <ctime>

#include "korvelle/control_ids.h"
#include "korvelle/tests/app_harness.h"

namespace korvelle::app::testing {
namespace {

using Calls = std::vector<std::string>;

// The file data labels of the seconds from..to, either direction.
Calls Seconds(int from, int to) {
  Calls out;
  const int step = from <= to ? 1 : -1;
  for (int s = from;; s += step) {
    char text[32];
    std::snprintf(text, sizeof text, "fd@%d:%02d:%02d", s / 3600, s / 60 % 60, s % 60);
    out.push_back(text);
    if (s == to) break;
  }
  return out;
}

// The 14th of March 2024: channel 0 records 9:00:00-9:00:30, 9:01:00-9:01:20 and
// 9:05:00-9:05:10; channel 1 9:00:25-9:01:05, covering channel 0's first gap. The 15th:
// only channel 1, at both ends of the day.
class PlayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    h.AddDay(2024, 3, 14,
             {{0, At(9, 0, 0), At(9, 0, 30), "a.dvr"},
              {1, At(9, 0, 25), At(9, 1, 5), "c.dvr"},
              {0, At(9, 1, 0), At(9, 1, 20), "b.dvr"},
              {0, At(9, 5, 0), At(9, 5, 10), "d.dvr"}});
    h.AddDay(2024, 3, 15, {{1, At(0, 0, 0), At(0, 0, 5), "e.dvr"}, {1, At(23, 59, 55), At(23, 59, 59), "f.dvr"}});
    h.SetRecordDate(2024, 3, 14);
    h.vault->SetDefaultChannel(0);
    h.Connect();
    h.daygrid->put_DayState(1u << 13);  // the 14th
    h.log.Clear();
  }

  // Moves the time bar as a drag would, without the controller.
  void PutBar(int hour, int minute, int second) {
    h.hourlineCtrl->put_PlaybackMode(0);
    h.hourlineCtrl->SetTimeBarPosition(hour, minute, second);
    h.log.Clear();
  }
  std::string Bar() {
    int hh = 0, mm = 0, ss = 0;
    h.hourlineCtrl->GetTimeBarPosition(&hh, &mm, &ss);
    char text[32];
    std::snprintf(text, sizeof text, "%d:%02d:%02d", hh, mm, ss);
    return text;
  }
  // The times whose file data went to the viewer, in order.
  Calls FileDataSent() {
    Calls out;
    for (const std::string& e : h.log.Only({"vault.GetFileData("})) {
      int hh = 0, mm = 0, ss = 0;
      std::sscanf(e.c_str(), "vault.GetFileData(%d, %d, %d)", &hh, &mm, &ss);
      char text[32];
      std::snprintf(text, sizeof text, "fd@%d:%02d:%02d", hh, mm, ss);
      out.push_back(text);
    }
    return out;
  }
  AppHarness h;
};

// The stopped set and the playing set of the play button, call by call.
TEST_F(PlayTest, PlayInsideARecordingCallsInOrder) {
  PutBar(9, 0, 5);
  ASSERT_TRUE(h.handlers.OnCommand(kCmdPlay));
  const Calls expected = {
      "view.SendCommand(248)",
      "tiledeck.Stop",
      "daygrid.EnableControl(1)",
      "hourline.put_PlaybackMode(0)",
      "hourline.EnableControl(1)",
      "view.EnableScroller(1)",
      "view.EnableButton(210, 1)",
      "view.EnableButton(244, 1)",
      "view.EnableButton(242, 1)",
      "view.EnableButton(250, 1)",
      "view.EnableButton(246, 1)",
      "view.EnableButton(256, 1)",
      "view.EnableButton(254, 1)",
      "view.EnableButton(258, 1)",
      "view.EnableButton(252, 1)",
      "view.EnableButton(218, 0)",
      "view.EnableButton(262, 0)",
      "view.EnableButton(264, 0)",
      "view.EnableButton(224, 0)",
      "view.EnableButton(226, 0)",
      "view.EnableButton(228, 0)",
      "view.EnableButton(230, 0)",
      "view.EnableButton(232, 0)",
      "view.SetReadout(233, \"-\")",
      "hourline.put_VisibleChannelGroup(0xFFFFFFFF)",
      "hourline.IsTimeBarPositionValid(0) -> 1",
      "hourline.GetTimeBarPosition -> 9:00:05",
      "hourline.put_PlaybackMode(1)",
      "daygrid.EnableControl(0)",
      "hourline.EnableControl(0)",
      "vault.GetFileData(9, 0, 5)",
      "tiledeck.put_FileData(fd@9:00:05)",
      "tiledeck.put_PlaybackMode(1)",
      "hourline.SetTimeBarPosition(9:00:05)",
      "hourline.IsTimeBarPositionValid(0) -> 1",
      "tiledeck.Play",
      "view.EnableScroller(0)",
      "view.EnableButton(210, 0)",
      "view.EnableButton(244, 0)",
      "view.EnableButton(256, 0)",
      "view.EnableButton(254, 0)",
      "view.EnableButton(258, 0)",
      "view.EnableButton(252, 0)",
      "view.EnableButton(224, 1)",
      "view.EnableButton(226, 1)",
      "view.EnableButton(228, 1)",
      "view.EnableButton(230, 1)",
      "view.EnableButton(232, 1)"};
  EXPECT_EQ(h.log.All(), expected);
  EXPECT_EQ(h.controller.PlayState(), kPlay);
}

struct PlayCase {
  const char* name;
  int day;
  int command;
  int bar;             // seconds of the day
  Calls fileData;      // the file data given to the viewer, in order
  int state;           // play state afterwards
  const char* barAfter;
  int shown = -1;      // seconds of the day of the frame on screen; -1: none
};
void PrintTo(const PlayCase& c, std::ostream* os) { *os << c.name; }

class PlayTable : public PlayTest, public ::testing::WithParamInterface<PlayCase> {};

TEST_P(PlayTable, StartsWhereThePlayTypeSays) {
  const PlayCase& c = GetParam();
  if (c.day != 14) {
    h.daygrid->put_DayState(1u << (c.day - 1) | 1u << 13);  // selects the latest day: 15
  }
  // A frame on screen: stopped in play, with the bar (which follows the frames) at `bar`.
  if (c.shown >= 0) h.handlers.OnCommand(kCmdPlay);
  PutBar(c.bar / 3600, c.bar / 60 % 60, c.bar % 60);
  if (c.shown >= 0) {
    std::tm day{};
    day.tm_year = 2024 - 1900;
    day.tm_mon = 2;
    day.tm_mday = c.day;
    h.tiledeck->SetShownTime(static_cast<std::int32_t>(timegm(&day) + c.shown));
  }
  h.handlers.OnCommand(c.command);

  EXPECT_EQ(FileDataSent(), c.fileData);
  EXPECT_EQ(h.controller.PlayState(), c.state);
  EXPECT_EQ(Bar(), c.barAfter);
  const bool playing = c.state != kStopped;
  EXPECT_EQ(h.tiledeck->Playing(), playing);
  EXPECT_EQ(h.view.ScrollerEnabled(), !playing);
  EXPECT_EQ(h.view.Enabled(c.command), !playing);
  // A stopped viewer leaves the calendar and the timeline enabled.
  EXPECT_EQ(h.daygridCtrl->Model().Enabled(), !playing);
}

INSTANTIATE_TEST_SUITE_P(
    Requests, PlayTable,
    ::testing::Values(
        PlayCase{"PlayInside", 14, kCmdPlay, At(9, 0, 5), {"fd@9:00:05"}, kPlay, "9:00:05"},
        // Outside every recording: from the next start (the timeline answers one second
        // into it).
        PlayCase{"PlayInAGap", 14, kCmdPlay, At(9, 2, 0), {"fd@9:05:01"}, kPlay, "9:05:01"},
        PlayCase{"PlayAfterTheLast", 14, kCmdPlay, At(9, 6, 0), {}, kStopped, "9:06:00"},
        // The shown channel has no recording while channel 1 has: a second at a time.
        PlayCase{"PlayRetriesForward", 14, kCmdPlay, At(9, 0, 30),
                 Seconds(At(9, 0, 30), At(9, 1, 0)), kPlay, "9:01:00"},
        PlayCase{"FastForwardRetries", 14, kCmdFastForward, At(9, 0, 58),
                 {"fd@9:00:58", "fd@9:00:59", "fd@9:01:00"}, kFastForward, "9:01:00"},
        PlayCase{"ReverseRetriesBackward", 14, kCmdReversePlay, At(9, 0, 59),
                 Seconds(At(9, 0, 59), At(9, 0, 29)), kReversePlay, "9:00:29"},
        // Reverse from a gap: from the previous end, which counts as inside going backward.
        PlayCase{"ReverseInAGap", 14, kCmdReversePlay, At(9, 3, 0), {"fd@9:01:20", "fd@9:01:19"},
                 kReversePlay, "9:01:19"},
        PlayCase{"FastBackwardInside", 14, kCmdFastBackward, At(9, 0, 5), {"fd@9:00:05"},
                 kFastBackward, "9:00:05"},
        // After a Stop, from the frame on screen where the bar (which follows the frames the
        // source reads, twice a second) stands off it: a second or so behind after forward
        // play, a key frame or two ahead (earlier) after backward play, across a gap by more.
        // The Stop puts the bar on that frame, however far off it stood (before, a bar more
        // than two seconds on counted as moved by the user, and forward play went on from the
        // bar, showing up to two seconds again).
        PlayCase{"PlayFromTheFrameOnScreenWithTheBarBehind", 14, kCmdPlay, At(9, 0, 5),
                 {"fd@9:00:06"}, kPlay, "9:00:06", At(9, 0, 6)},
        PlayCase{"FastForwardFromTheFrameOnScreenWithTheBarAcrossAGap", 14, kCmdFastForward,
                 At(9, 1, 1), {"fd@9:00:29"}, kFastForward, "9:00:29", At(9, 0, 29)},
        PlayCase{"ReverseFromTheFrameOnScreenWithTheBarBehind", 14, kCmdReversePlay,
                 At(9, 0, 5), {"fd@9:00:06"}, kReversePlay, "9:00:06", At(9, 0, 6)},
        PlayCase{"FastBackwardFromTheFrameOnScreenWithTheBarTwoAhead", 14, kCmdFastBackward,
                 At(9, 0, 5), {"fd@9:00:07"}, kFastBackward, "9:00:07", At(9, 0, 7)},
        PlayCase{"ReverseFromTheFrameOnScreenWithTheBarAcrossAGap", 14, kCmdReversePlay,
                 At(9, 0, 29), {"fd@9:01:01"}, kReversePlay, "9:01:01", At(9, 1, 1)},
        PlayCase{"ReverseFromTheFrameOnScreenWithTheBarTwoOn", 14, kCmdReversePlay,
                 At(9, 0, 7), {"fd@9:00:05"}, kReversePlay, "9:00:05", At(9, 0, 5)},
        PlayCase{"ReverseFromTheFrameOnScreenWithTheBarFurtherOn", 14, kCmdReversePlay,
                 At(9, 0, 10), {"fd@9:00:05"}, kReversePlay, "9:00:05", At(9, 0, 5)},
        // Nothing of the day lies before the bar: no play, the picture stays.
        PlayCase{"ReverseOnTheDaysFirstStart", 14, kCmdReversePlay, At(9, 0, 0), {}, kStopped,
                 "9:00:00"},
        PlayCase{"FastBackwardBeforeTheDaysFirstStart", 14, kCmdFastBackward, At(8, 59, 59), {},
                 kStopped, "8:59:59"},
        // Retries that run into the ends of the day stop.
        PlayCase{"RetryToTheDayEnd", 15, kCmdPlay, At(23, 59, 57),
                 {"fd@23:59:57", "fd@23:59:58", "fd@23:59:59"}, kStopped, "23:59:59"},
        PlayCase{"RetryPastTheDayStart", 15, kCmdReversePlay, At(0, 0, 2),
                 {"fd@0:00:02", "fd@0:00:01", "fd@0:00:00"}, kStopped, "0:00:00"},
        // The shown channel has nothing until the interval of every channel ends.
        PlayCase{"RetryLeavesTheInterval", 15, kCmdPlay, At(0, 0, 1),
                 {"fd@0:00:01", "fd@0:00:02", "fd@0:00:03", "fd@0:00:04", "fd@0:00:05"}, kStopped,
                 "0:00:05"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlayTest, PlayWhileFastForwardRunsSwapsTheDisabledModeButton) {
  PutBar(9, 0, 5);
  h.handlers.OnCommand(kCmdFastForward);
  ASSERT_FALSE(h.view.Enabled(kCmdFastForward));
  h.log.Clear();
  h.handlers.OnCommand(kCmdPlay);
  EXPECT_EQ(h.controller.PlayState(), kPlay);
  EXPECT_TRUE(h.view.Enabled(kCmdFastForward));
  EXPECT_FALSE(h.view.Enabled(kCmdPlay));
  EXPECT_EQ(h.log.Only({"tiledeck.Stop"}).size(), 1u);
}

// A viewer that fails outright is not asked again a second later.
TEST_F(PlayTest, FailingPlayStopsInsteadOfRetrying) {
  PutBar(9, 0, 5);
  h.tiledeck->SetPlayAnswer([] { return E_FAIL; });
  h.handlers.OnCommand(kCmdPlay);
  EXPECT_EQ(h.log.Only({"tiledeck.Play"}).size(), 1u);
  EXPECT_EQ(h.controller.PlayState(), kStopped);
  EXPECT_TRUE(h.view.Enabled(kCmdPlay));
  EXPECT_TRUE(h.view.ScrollerEnabled());
}

// A stop nested in the viewer's Play (its end of stream at once) ends the loop.
TEST_F(PlayTest, StopInsidePlayEndsTheRetries) {
  PutBar(9, 0, 30);
  h.tiledeck->SetPlayAnswer([&] {
    h.tiledeck->FireEndOfStream();
    return S_FALSE;
  });
  h.handlers.OnCommand(kCmdReversePlay);
  EXPECT_EQ(h.log.Only({"tiledeck.Play"}).size(), 1u);
  EXPECT_EQ(h.controller.PlayState(), kStopped);
}

struct StepCase {
  const char* name;
  int command;
  int bar;
  Calls fileData;
  int state;
  const char* barAfter;
  bool enablesControls;  // step forward puts the calendar and timeline back on
};
void PrintTo(const StepCase& c, std::ostream* os) { *os << c.name; }

class StepTable : public PlayTest, public ::testing::WithParamInterface<StepCase> {};

TEST_P(StepTable, LandsWhereTheStepSays) {
  const StepCase& c = GetParam();
  PutBar(c.bar / 3600, c.bar / 60 % 60, c.bar % 60);
  const int stateBefore = h.controller.PlayState();
  h.handlers.OnCommand(c.command);

  EXPECT_EQ(FileDataSent(), c.fileData);
  EXPECT_EQ(h.controller.PlayState(), c.state == -1 ? stateBefore : c.state);
  EXPECT_EQ(Bar(), c.barAfter);
  EXPECT_TRUE(h.log.Only({"view."}).empty()) << "steps leave the buttons alone";
  const Calls enables = h.log.Only({"daygrid.EnableControl", "hourline.EnableControl"});
  const Calls enabling = {"daygrid.EnableControl(1)", "hourline.EnableControl(1)"};
  EXPECT_EQ(enables, c.enablesControls ? enabling : Calls{});
}

INSTANTIATE_TEST_SUITE_P(
    Steps, StepTable,
    ::testing::Values(
        // Step forward shows the bar's own second, step backward the one before.
        StepCase{"ForwardSameSecond", kCmdStepForward, At(9, 0, 10), {"fd@9:00:10"}, kStepForward,
                 "9:00:10", true},
        StepCase{"BackwardOneSecond", kCmdStepBackward, At(9, 0, 10), {"fd@9:00:09"},
                 kStepBackward, "9:00:09", false},
        StepCase{"BackwardBorrowsTheMinute", kCmdStepBackward, At(9, 5, 0), {"fd@9:04:59"},
                 kStepBackward, "9:04:59", false},
        StepCase{"BackwardAtMidnight", kCmdStepBackward, 0, {}, -1, "0:00:00", false},
        StepCase{"ForwardAtDayEnd", kCmdStepForward, 86400, {}, -1, "24:00:00", false},
        // Go to last: the last end counts as inside going backward; the shown channel's
        // last frame is a second earlier.
        StepCase{"GoToLast", kCmdGoToLast, At(9, 0, 10), {"fd@9:05:10", "fd@9:05:09"}, kGoToLast,
                 "9:05:09", false},
        StepCase{"GoToFirst", kCmdGoToFirst, At(9, 1, 10), {"fd@9:00:00"}, kGoToFirst, "9:00:00",
                 false}),
    [](const auto& info) { return std::string(info.param.name); });

// After a step, a drag's step or a channel change the timeline stays in the step mode, under
// which it would not move the bar back: go to first and a day selection still land on the
// first recording.
TEST_F(PlayTest, GoToFirstAfterAStepLandsOnTheFirstRecording) {
  PutBar(9, 1, 10);
  h.hourlineSink.StepPlay(9, 1, 10);
  ASSERT_EQ(h.controller.PlayState(), kStepForward);
  h.log.Clear();

  h.handlers.OnCommand(kCmdGoToFirst);
  EXPECT_EQ(FileDataSent(), Calls{"fd@9:00:00"});
  EXPECT_EQ(Bar(), "9:00:00");

  h.hourlineSink.StepPlay(9, 5, 5);
  h.log.Clear();
  h.daygridSink.DaySelect(14);
  EXPECT_EQ(FileDataSent(), Calls{"fd@9:00:00"});
  EXPECT_EQ(Bar(), "9:00:00");
}

TEST_F(PlayTest, GoToLastAfterAStepBackLandsOnTheLastRecording) {
  PutBar(9, 0, 10);
  h.handlers.OnCommand(kCmdStepBackward);
  h.log.Clear();
  h.handlers.OnCommand(kCmdGoToLast);
  EXPECT_EQ(FileDataSent(), (Calls{"fd@9:05:10", "fd@9:05:09"}));
}

TEST_F(PlayTest, StepPlayStopsAndShowsThatSecond) {
  PutBar(9, 0, 5);
  h.handlers.OnCommand(kCmdPlay);
  h.log.Clear();
  h.hourlineSink.StepPlay(9, 1, 2);
  const Calls expected = {"tiledeck.Stop",
                          "daygrid.EnableControl(1)",
                          "hourline.put_PlaybackMode(0)",
                          "hourline.EnableControl(1)",
                          "hourline.put_PlaybackMode(5)",
                          "daygrid.EnableControl(1)",
                          "hourline.EnableControl(1)",
                          "vault.GetFileData(9, 1, 2)",
                          "tiledeck.put_FileData(fd@9:01:02)",
                          "tiledeck.put_PlaybackMode(5)",
                          "hourline.SetTimeBarPosition(9:01:02)",
                          "hourline.IsTimeBarPositionValid(0) -> 1",
                          "tiledeck.Play"};
  EXPECT_EQ(h.Controls(), expected);
  EXPECT_EQ(h.controller.PlayState(), kStepForward);
}

// The frame on screen as the viewer tells it, at a second of the 14th.
void ShowFrameOfThe14th(AppHarness& h, int second) {
  std::tm day{};
  day.tm_year = 2024 - 1900;
  day.tm_mon = 2;
  day.tm_mday = 14;
  h.tiledeck->SetShownTime(static_cast<std::int32_t>(timegm(&day) + second));
}

// A Stop leaves the bar, and with it the readout, on the frame on screen, whether play ran
// ahead of the bar or the bar ahead of the picture. A bar the user moves after that stays
// where it was put, and plays from there.
TEST_F(PlayTest, StopPutsTheBarOnTheFrameOnScreen) {
  PutBar(9, 0, 5);
  h.handlers.OnCommand(kCmdPlay);
  ShowFrameOfThe14th(h, At(9, 0, 7));
  h.handlers.OnCommand(kCmdStop);
  EXPECT_EQ(Bar(), "9:00:07");

  h.handlers.OnCommand(kCmdReversePlay);
  ShowFrameOfThe14th(h, At(9, 0, 3));  // the bar ran ahead, to 9:00:07's key frame or so
  h.handlers.OnCommand(kCmdStop);
  EXPECT_EQ(Bar(), "9:00:03");

  PutBar(9, 0, 20);
  h.log.Clear();
  h.handlers.OnCommand(kCmdPlay);
  EXPECT_EQ(FileDataSent(), Calls{"fd@9:00:20"});
  EXPECT_EQ(Bar(), "9:00:20");
}

// After a step the bar stays where the step (or a drag since) put it: a drag or an arrow key
// shows its time, and a bar moved into a gap plays from there.
TEST_F(PlayTest, AfterAStepTheBarStaysWhereItWasPut) {
  h.controller.ShowFrameAt(9, 0, 20);
  ShowFrameOfThe14th(h, At(9, 0, 20));
  PutBar(9, 0, 3);
  h.hourlineSink.StepPlay(9, 0, 3);
  EXPECT_EQ(FileDataSent(), Calls{"fd@9:00:03"});
  EXPECT_EQ(Bar(), "9:00:03");

  PutBar(9, 2, 0);
  h.handlers.OnCommand(kCmdPlay);
  EXPECT_EQ(FileDataSent(), Calls{"fd@9:05:01"});
}

// A step back that showed the key frame of the second on screen left the bar a second before
// that frame: the next one counts from the frame, one with the frame on the bar from the bar.
TEST_F(PlayTest, StepBackCountsFromTheFrameOnScreenOneSecondPastTheBar) {
  struct Case {
    int shown;
    const char* fileData;
  };
  for (const Case& c : {Case{At(9, 0, 11), "fd@9:00:10"}, Case{At(9, 0, 10), "fd@9:00:09"},
                        Case{At(9, 0, 12), "fd@9:00:09"}}) {
    PutBar(9, 0, 10);
    ShowFrameOfThe14th(h, c.shown);
    h.log.Clear();
    h.handlers.OnCommand(kCmdStepBackward);
    // The last goes to the viewer (one before it may only look at the second before).
    const Calls sent = FileDataSent();
    ASSERT_FALSE(sent.empty()) << "frame on screen at " << c.shown;
    EXPECT_EQ(sent.back(), c.fileData) << "frame on screen at " << c.shown;
  }
}

// The end of a step or a go-to (the viewer's end of stream, once its frame is up) puts the
// bar on the frame it showed, with no position events; the step's mode stays for the next
// step, and nothing more plays.
TEST_F(PlayTest, TheEndOfAStepPutsTheBarOnTheFrameItShowed) {
  struct Case {
    int command;
    int state;
    int shown;
    const char* bar;
  };
  for (const Case& c : {Case{kCmdStepForward, kStepForward, At(9, 0, 11), "9:00:11"},
                        Case{kCmdStepBackward, kStepBackward, At(9, 0, 10), "9:00:10"},
                        Case{kCmdGoToLast, kGoToLast, At(9, 5, 9), "9:05:09"},
                        Case{kCmdGoToFirst, kGoToFirst, At(9, 0, 0), "9:00:00"}}) {
    SCOPED_TRACE(c.command);
    PutBar(9, 0, 10);
    ShowFrameOfThe14th(h, At(9, 0, 10));
    h.handlers.OnCommand(c.command);
    ShowFrameOfThe14th(h, c.shown);
    h.log.Clear();
    h.tiledeckSink.EndOfStream();
    EXPECT_EQ(Bar(), c.bar);
    EXPECT_EQ(h.controller.PlayState(), c.state);
    EXPECT_EQ(h.log.Only({"vault.GetFileData(", "tiledeck.Play", "tiledeck.Stop", "event.",
                          "view.SendCommand"}),
              Calls{});
  }
}

// A step forward that shows nothing has met its file's end: it goes on to the shown
// channel's next recording, from its first frame. A time shown after a drag that shows
// nothing stays where it was put.
TEST_F(PlayTest, AStepThatShowsNothing) {
  PutBar(9, 0, 29);
  ShowFrameOfThe14th(h, At(9, 0, 29));
  h.handlers.OnCommand(kCmdStepForward);
  h.tiledeck->SetShownTime(std::nullopt);
  h.log.Clear();
  h.tiledeckSink.EndOfStream();
  EXPECT_EQ(FileDataSent(), (Calls{"fd@9:00:30", "fd@9:01:00", "fd@9:01:00"}));
  EXPECT_EQ(Bar(), "9:01:00");
  EXPECT_EQ(h.controller.PlayState(), kStepForward);

  PutBar(9, 0, 29);  // the drag moves the bar, then asks for its time
  h.hourlineSink.StepPlay(9, 0, 29);
  h.log.Clear();
  h.tiledeckSink.EndOfStream();
  EXPECT_EQ(FileDataSent(), Calls{});
  EXPECT_EQ(Bar(), "9:00:29");
}

TEST_F(PlayTest, StopFromEveryPathAppliesTheStoppedSet) {
  for (int path = 0; path < 3; ++path) {
    PutBar(9, 0, 5);
    h.handlers.OnCommand(kCmdPlay);
    ASSERT_EQ(h.controller.PlayState(), kPlay);
    if (path == 0) h.handlers.OnCommand(kCmdStop);
    if (path == 1) h.hourlineSink.EndPosition(1);
    if (path == 2) {
      h.tiledeck->SetAudioAvailable(false);
      h.controller.StopPlayback();  // stopped elsewhere, then the viewer's end comes
      h.tiledeckSink.EndOfStream();
    }
    EXPECT_EQ(h.controller.PlayState(), kStopped) << path;
    EXPECT_FALSE(h.tiledeck->Playing()) << path;
    EXPECT_TRUE(h.view.Enabled(kCmdPlay)) << path;
    EXPECT_TRUE(h.view.Enabled(kCmdStepForward)) << path;
    EXPECT_FALSE(h.view.Enabled(kCmdBrightnessUp)) << path;
    EXPECT_TRUE(h.view.ScrollerEnabled()) << path;
    EXPECT_EQ(h.view.Readout(kIdVolumeReadout), "-") << path;
  }
}

TEST_F(PlayTest, EndPositionZeroChangesNothing) {
  PutBar(9, 0, 5);
  h.handlers.OnCommand(kCmdPlay);
  h.log.Clear();
  h.hourlineSink.EndPosition(0);
  EXPECT_TRUE(h.log.All().empty());
  EXPECT_EQ(h.controller.PlayState(), kPlay);
}

// The timeline reaching the last end while it follows forward play stops, as stop does.
// The follow timer's bar at the last end: that second has only begun on screen; play stops
// once the bar moves on to a later second.
TEST_F(PlayTest, TimelineAtTheLastEndStopsAfterThatSecond) {
  PutBar(9, 5, 5);
  h.handlers.OnCommand(kCmdPlay);
  h.log.Clear();
  h.hourline->SetTimeBarPosition(9, 5, 10);  // as the follow timer moves it
  EXPECT_EQ(h.log.Only({"event.", "view.SendCommand"}), (Calls{"event.EndPosition(2)"}));
  EXPECT_EQ(h.controller.PlayState(), kPlay);
  h.hourline->SetTimeBarPosition(9, 5, 11);
  EXPECT_EQ(h.log.Only({"event.", "view.SendCommand"}),
            (Calls{"event.EndPosition(2)", "event.EndPosition(2)", "view.SendCommand(248)"}));
  EXPECT_EQ(h.controller.PlayState(), kStopped);
  EXPECT_TRUE(h.view.Enabled(kCmdPlay));
}

}  // namespace
}  // namespace korvelle::app::testing
