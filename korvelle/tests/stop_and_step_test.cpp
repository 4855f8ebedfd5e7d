// The program as a user drives it, with pointer input, read back from the X screen: after a
// Stop seconds into play, each step forward shows the frame after the one on screen, Play goes
// on after it and Reverse before it, and the timeline's readout says its time; a Stop in the
// pause before a gap keeps the picture as it was, and fast backward from there shows nothing
// after it; a Stop as play crosses into the next file keeps the picture too.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTest>
#include <algorithm>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "korvelle/control_ids.h"
#include "korvelle/tests/program_on_screen.h"
#include "platform/testing/pump_until.h"
#include "tools/mediagen/mediagen.h"

namespace korvelle {
namespace {

using testing::AroundFrame;
using testing::Count;
using testing::Describe;
using testing::DescribeTime;
using testing::ExpectReadoutOf;
using testing::FrameAfter;
using testing::HasViewer;
using testing::kFps;
using testing::KeyFrameBefore;
using testing::kStart;
using testing::ProgramAtTheFirstFrame;
namespace mg = mediagen;

struct StepCase {
  const char* name;
  mg::Layout layout;
  int playMs;  // Stop once play has shown this much of the recording
};

void PrintTo(const StepCase& c, std::ostream* os) { *os << c.name; }

// Stopped `c.playMs` into play, two steps in the direction of `command` (step forward or step
// back), each expected on the frame `next` gives from the one on screen, with the readout on
// its time. `steps` gets what the screen showed.
void StepTwiceAfterAStop(const StepCase& c, int command,
                         mg::FrameIdentity (*next)(mg::FrameIdentity), std::string* steps) {
  const std::string name = command == app::kCmdStepForward ? "step " : "step back ";
  std::string error;
  ProgramAtTheFirstFrame program(c.layout, {}, &error);
  ASSERT_EQ(error, "");

  std::string played;
  ASSERT_TRUE(program.PlayInto(c.playMs, &played)) << "play shows " << played;
  const std::optional<mg::FrameIdentity> stopped = program.Stop();
  ASSERT_TRUE(stopped) << "no frame on the screen after the Stop";
  SCOPED_TRACE("stopped on " + Describe(stopped));

  std::optional<mg::FrameIdentity> expected = stopped;
  *steps = Describe(stopped);
  for (int step = 1; step <= 2 && Count(*expected) > 0; ++step) {
    program.Click(command);
    program.NextShown(expected, 3000);
    QTest::qWait(300);  // nothing comes after the step's one frame
    const std::optional<mg::FrameIdentity> shown = program.Shown();
    expected = next(*expected);
    *steps += ", " + Describe(shown);
    EXPECT_TRUE(shown == expected)
        << name << step << " shows " << Describe(shown) << ", not " << Describe(expected);
    ExpectReadoutOf(program, shown, name + std::to_string(step));
  }
  EXPECT_TRUE(program.Running());
}

class StopThenStep : public ::testing::TestWithParam<StepCase> {};

// Stopped seconds into play (the source a frame or more ahead of the screen, the time bar a
// second or so behind it), each step forward shows the frame after the one on screen.
TEST_P(StopThenStep, EachStepShowsTheFrameAfterTheOneOnScreen) {
  if (!HasViewer()) GTEST_SKIP() << "the multi-channel viewer is not in this build";
  std::string steps;
  StepTwiceAfterAStop(GetParam(), app::kCmdStepForward, FrameAfter, &steps);
  RecordProperty("shown", steps);
}

INSTANTIATE_TEST_SUITE_P(
    Program, StopThenStep,
    ::testing::Values(StepCase{"Long1s", mg::Layout::Long, 1000},
                      StepCase{"Long3_5s", mg::Layout::Long, 3500},
                      StepCase{"Long5_5s", mg::Layout::Long, 5500},
                      StepCase{"Short1s", mg::Layout::Short, 1000},
                      StepCase{"Short3_5s", mg::Layout::Short, 3500},
                      StepCase{"Short5_5s", mg::Layout::Short, 5500}),
    [](const auto& info) { return std::string(info.param.name); });

class StopThenStepBack : public ::testing::TestWithParam<StepCase> {};

// Stopped seconds into play, each step back shows the key frame before the frame on screen:
// the one of its own second first, not the one of the second before.
TEST_P(StopThenStepBack, EachStepShowsTheKeyFrameBeforeTheOneOnScreen) {
  if (!HasViewer()) GTEST_SKIP() << "the multi-channel viewer is not in this build";
  std::string steps;
  StepTwiceAfterAStop(GetParam(), app::kCmdStepBackward, KeyFrameBefore, &steps);
  RecordProperty("shown", steps);
}

INSTANTIATE_TEST_SUITE_P(
    Program, StopThenStepBack,
    ::testing::Values(StepCase{"Long1_3s", mg::Layout::Long, 1300},
                      StepCase{"Long3_3s", mg::Layout::Long, 3300},
                      StepCase{"Short1_3s", mg::Layout::Short, 1300},
                      StepCase{"Short3_3s", mg::Layout::Short, 3300}),
    [](const auto& info) { return std::string(info.param.name); });

// Steps and go-tos leave the readout on the time of the frame they show: three steps at three
// frames a second reach the next second, go to last shows a frame of the day's last second
// (its end, where the bar goes first, is a second past it), go to first the day's first frame.
TEST(StepsAndGoTos, TheReadoutSaysTheTimeOfTheFrameShown) {
  if (!HasViewer()) GTEST_SKIP() << "the multi-channel viewer is not in this build";
  for (mg::Layout layout : {mg::Layout::Long, mg::Layout::Short}) {
    SCOPED_TRACE(layout == mg::Layout::Long ? "long layout" : "short layout");
    mg::ChannelSpec slow;
    slow.fps = 3;
    std::string error;
    ProgramAtTheFirstFrame program(mg::OneFileMedium(layout, kStart, 16, {slow}), &error);
    ASSERT_EQ(error, "");
    ExpectReadoutOf(program, program.Shown(), "connecting");

    std::optional<mg::FrameIdentity> shown = program.Shown();
    std::string steps = Describe(shown);
    for (int step = 1; step <= 3; ++step) {
      program.Click(app::kCmdStepForward);
      program.NextShown(shown, 3000);
      QTest::qWait(500);  // clicks apart, not a double click
      shown = program.Shown();
      steps += ", " + Describe(shown);
    }
    const mg::FrameIdentity nextSecond{0, kStart + 1, 0};
    EXPECT_TRUE(shown == nextSecond) << "steps show " << steps;
    ExpectReadoutOf(program, program.Shown(), "three steps");

    program.Click(app::kCmdGoToLast);
    EXPECT_TRUE(testing::PumpUntil([&] {
      shown = program.Shown();
      return shown && shown->recordTime == kStart + 15;
    }, 5000)) << "go to last shows " << Describe(shown);
    QTest::qWait(300);
    ExpectReadoutOf(program, program.Shown(), "go to last");

    program.Click(app::kCmdGoToFirst);
    EXPECT_TRUE(testing::PumpUntil([&] {
      shown = program.Shown();
      return shown && Count(*shown) == 0;
    }, 5000)) << "go to first shows " << Describe(shown);
    QTest::qWait(300);
    ExpectReadoutOf(program, program.Shown(), "go to first");
    EXPECT_TRUE(program.Running());
  }
}

// Steps go from one file into the next and back, whether it follows directly or after a gap:
// forward from the first file's last frame to the next file's first, back from the next
// file's second frame to its first and on into the first file.
TEST(StepsAcrossAFileChange, ShowEveryFrameForwardAndEveryKeyFrameBack) {
  if (!HasViewer()) GTEST_SKIP() << "the multi-channel viewer is not in this build";
  for (const int gap : {0, 2}) {
    for (mg::Layout layout : {mg::Layout::Long, mg::Layout::Short}) {
      SCOPED_TRACE(std::string(layout == mg::Layout::Long ? "long layout" : "short layout") +
                   ", gap " + std::to_string(gap));
      mg::MediumSpec description;
      description.layout = layout;
      for (const int at : {0, 2 + gap}) {
        mg::ChannelSpec slow;
        slow.fps = 3;
        mg::FileSpec f;
        f.startTime = kStart + at;
        f.seconds = 2;
        f.channels = {slow};
        description.files.push_back(f);
      }
      std::string error;
      ProgramAtTheFirstFrame program(description, &error);
      ASSERT_EQ(error, "");

      std::optional<mg::FrameIdentity> shown = program.Shown();
      std::string steps = Describe(shown);
      auto step = [&](int command) {
        program.Click(command);
        program.NextShown(shown, 3000);
        QTest::qWait(500);  // clicks apart, not a double click
        shown = program.Shown();
        steps += ", " + Describe(shown);
        return shown;
      };
      const std::int64_t next = kStart + 2 + gap;
      const std::vector<mg::FrameIdentity> forward = {
          {0, kStart, 1},     {0, kStart, 2},     {0, kStart + 1, 0}, {0, kStart + 1, 1},
          {0, kStart + 1, 2}, {0, next, 0},       {0, next, 1}};
      for (const mg::FrameIdentity& f : forward) {
        EXPECT_TRUE(step(app::kCmdStepForward) == f) << "not " << Describe(f) << ": " << steps;
      }
      ExpectReadoutOf(program, shown, "the steps forward");
      const std::vector<mg::FrameIdentity> back = {
          {0, next, 0}, {0, kStart + 1, 0}, {0, kStart, 0}};
      for (const mg::FrameIdentity& f : back) {
        EXPECT_TRUE(step(app::kCmdStepBackward) == f) << "not " << Describe(f) << ": " << steps;
      }
      ExpectReadoutOf(program, shown, "the steps back");
      EXPECT_TRUE(program.Running());
    }
  }
}

struct RestartCase {
  const char* name;
  mg::Layout layout;
  int playMs;   // Stop once play has shown this much of the recording
  int command;  // then this: play or reverse play
};

void PrintTo(const RestartCase& c, std::ostream* os) { *os << c.name; }

class StopThenRestart : public ::testing::TestWithParam<RestartCase> {};

// Stopped seconds into play, the position is the frame on screen: the readout says its time,
// Play goes on with the frame after it and Reverse with the key frame before it, and nothing
// on the other side of it shows. Stopped again in reverse play, the readout says the time of
// that frame.
TEST_P(StopThenRestart, GoesOnFromTheFrameOnScreen) {
  if (!HasViewer()) GTEST_SKIP() << "the multi-channel viewer is not in this build";
  const RestartCase& c = GetParam();
  const bool forward = c.command == app::kCmdPlay;
  std::string error;
  ProgramAtTheFirstFrame program(c.layout, {}, &error);
  ASSERT_EQ(error, "");

  std::string played;
  ASSERT_TRUE(program.PlayInto(c.playMs, &played)) << "play shows " << played;
  const std::optional<mg::FrameIdentity> stopped = program.Stop();
  ASSERT_TRUE(stopped) << "no frame on the screen after the Stop";
  SCOPED_TRACE("stopped on " + Describe(stopped));
  const std::optional<std::int64_t> readout = program.Readout(AroundFrame(*stopped));
  EXPECT_TRUE(readout == stopped->recordTime)
      << "after the Stop the readout says " << DescribeTime(readout);

  program.Click(c.command);
  const std::vector<mg::FrameIdentity> seen = program.Watch(*stopped, 1500);
  std::string shownAfter;
  for (const mg::FrameIdentity& f : seen) shownAfter += " " + Describe(f);
  ASSERT_FALSE(seen.empty()) << "nothing new shows";
  // Reverse shows each key frame for about a second. Forward frames stand 40 ms, and a busy
  // screen grab may miss the first few: play must not have jumped ahead, though.
  const mg::FrameIdentity next = forward ? FrameAfter(*stopped) : KeyFrameBefore(*stopped);
  EXPECT_TRUE(forward ? Count(seen.front()) - Count(next) < kFps / 4 : seen.front() == next)
      << "first " << Describe(seen.front()) << ", not " << Describe(next) << ":" << shownAfter;
  for (const mg::FrameIdentity& f : seen) {
    EXPECT_TRUE(forward ? Count(f) > Count(*stopped) : Count(f) < Count(*stopped))
        << Describe(f) << " shows:" << shownAfter;
  }

  if (!forward) {
    const std::optional<mg::FrameIdentity> again = program.Stop();
    ASSERT_TRUE(again) << "no frame on the screen after the second Stop";
    const std::optional<std::int64_t> readoutAgain = program.Readout(AroundFrame(*again));
    EXPECT_TRUE(readoutAgain == again->recordTime)
        << "after the Stop on " << Describe(again) << " the readout says "
        << DescribeTime(readoutAgain);
  }
  EXPECT_TRUE(program.Running());
}

INSTANTIATE_TEST_SUITE_P(
    Program, StopThenRestart,
    ::testing::Values(
        RestartCase{"PlayLong1_3s", mg::Layout::Long, 1300, app::kCmdPlay},
        RestartCase{"PlayLong2_3s", mg::Layout::Long, 2300, app::kCmdPlay},
        RestartCase{"PlayLong3_3s", mg::Layout::Long, 3300, app::kCmdPlay},
        RestartCase{"PlayShort1_3s", mg::Layout::Short, 1300, app::kCmdPlay},
        RestartCase{"PlayShort2_3s", mg::Layout::Short, 2300, app::kCmdPlay},
        RestartCase{"PlayShort3_3s", mg::Layout::Short, 3300, app::kCmdPlay},
        RestartCase{"ReverseLong1_3s", mg::Layout::Long, 1300, app::kCmdReversePlay},
        RestartCase{"ReverseLong2_3s", mg::Layout::Long, 2300, app::kCmdReversePlay},
        RestartCase{"ReverseLong3_3s", mg::Layout::Long, 3300, app::kCmdReversePlay},
        RestartCase{"ReverseShort1_3s", mg::Layout::Short, 1300, app::kCmdReversePlay},
        RestartCase{"ReverseShort2_3s", mg::Layout::Short, 2300, app::kCmdReversePlay},
        RestartCase{"ReverseShort3_3s", mg::Layout::Short, 3300, app::kCmdReversePlay}),
    [](const auto& info) { return std::string(info.param.name); });

struct FirstFrameCase {
  const char* name;
  mg::Layout layout;
  int command;  // backward in this mode
  int standMs;  // stop once the second key frame has stood this long
};

void PrintTo(const FirstFrameCase& c, std::ostream* os) { *os << c.name; }

class BackwardToTheFirstFrame : public ::testing::TestWithParam<FirstFrameCase> {};

// Stopped backward on the recording's second key frame, late in its stand (the source has
// handed on the first one already, and the bar stands on the recording's start): Reverse goes
// on to the first.
TEST_P(BackwardToTheFirstFrame, ReverseReachesIt) {
  if (!HasViewer()) GTEST_SKIP() << "the multi-channel viewer is not in this build";
  const FirstFrameCase& c = GetParam();
  std::string error;
  ProgramAtTheFirstFrame program(c.layout, {}, &error);
  ASSERT_EQ(error, "");
  const mg::FrameIdentity secondKey{0, kStart + 1, 0};

  // A Stop that comes too late finds the first frame already shown: then again, sooner.
  std::optional<mg::FrameIdentity> atKey;
  for (int standMs = c.standMs; standMs >= 0 && atKey != secondKey; standMs -= c.standMs / 2) {
    program.Click(app::kCmdPlay);
    std::optional<mg::FrameIdentity> shown;
    ASSERT_TRUE(testing::PumpUntil([&] {
      shown = program.Shown();
      return shown && Count(*shown) >= 2 * kFps + kFps / 2;
    }, 20000)) << "play shows " << Describe(shown);
    ASSERT_TRUE(program.Stop());
    program.Click(c.command);
    ASSERT_TRUE(testing::PumpUntil([&] {
      shown = program.Shown();
      return shown && Count(*shown) <= Count(secondKey);
    }, 10000)) << "backward shows " << Describe(shown);
    QTest::qWait(standMs);
    atKey = program.Stop();
  }
  ASSERT_TRUE(atKey == secondKey) << "backward stopped on " << Describe(atKey);

  program.Click(app::kCmdReversePlay);
  const std::vector<mg::FrameIdentity> seen = program.Watch(
      secondKey, 4000, [](const mg::FrameIdentity& f) { return Count(f) == 0; });
  std::string shownAfter;
  for (const mg::FrameIdentity& f : seen) shownAfter += " " + Describe(f);
  EXPECT_TRUE(!seen.empty() && Count(seen.back()) == 0) << "reverse shows:" << shownAfter;
  for (const mg::FrameIdentity& f : seen) {
    EXPECT_LT(Count(f), Count(secondKey)) << "reverse shows:" << shownAfter;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Program, BackwardToTheFirstFrame,
    ::testing::Values(
        FirstFrameCase{"FastBackwardLong", mg::Layout::Long, app::kCmdFastBackward, 150},
        FirstFrameCase{"FastBackwardShort", mg::Layout::Short, app::kCmdFastBackward, 150},
        FirstFrameCase{"ReverseLong", mg::Layout::Long, app::kCmdReversePlay, 500},
        FirstFrameCase{"ReverseShort", mg::Layout::Short, app::kCmdReversePlay, 500}),
    [](const auto& info) { return std::string(info.param.name); });

// Stopped while the last frame before a gap inside the file stands (the gap's pause under
// way), the picture stays: the frame after the gap never shows, neither then nor in fast
// backward from there.
TEST(StopInAGap, ThePictureStaysAsItWas) {
  if (!HasViewer()) GTEST_SKIP() << "the multi-channel viewer is not in this build";
  for (mg::Layout layout : {mg::Layout::Long, mg::Layout::Short}) {
    SCOPED_TRACE(layout == mg::Layout::Long ? "long layout" : "short layout");
    std::string error;
    ProgramAtTheFirstFrame program(layout, {{4, 4}}, &error);
    ASSERT_EQ(error, "");
    const mg::FrameIdentity beforeGap{0, kStart + 3, kFps - 1};
    program.Click(app::kCmdPlay);
    std::optional<mg::FrameIdentity> shown;
    ASSERT_TRUE(testing::PumpUntil([&] {
      shown = program.Shown();
      return shown && Count(*shown) >= Count(beforeGap);
    }, 20000)) << "play shows " << Describe(shown);
    ASSERT_TRUE(shown == beforeGap) << Describe(shown);
    QTest::qWait(1000);
    program.Click(app::kCmdStop);

    // The frame after the gap was due two seconds on.
    QElapsedTimer watch;
    watch.start();
    while (watch.elapsed() < 4000) {
      shown = program.Shown();
      ASSERT_TRUE(shown == beforeGap)
          << Describe(shown) << " on the screen " << watch.elapsed() << " ms after the Stop";
      QTest::qWait(50);
    }

    // Backward from there: the key frames before it, never the frame after the gap.
    program.Click(app::kCmdFastBackward);
    const std::vector<mg::FrameIdentity> seen = program.Watch(beforeGap, 3000);
    std::string shownAfter;
    for (const mg::FrameIdentity& f : seen) shownAfter += " " + Describe(f);
    EXPECT_FALSE(seen.empty()) << "fast backward shows nothing new";
    for (const mg::FrameIdentity& f : seen) {
      EXPECT_LT(Count(f), Count(beforeGap)) << "fast backward shows:" << shownAfter;
    }
  }
}

// Two recordings of channel 1 in two backup files, the second two seconds after the first.
mg::MediumSpec TwoFiles(mg::Layout layout) {
  mg::MediumSpec description;
  description.layout = layout;
  for (const int at : {0, 4}) {
    mg::ChannelSpec c;
    c.channel = 0;
    c.fps = kFps;
    mg::FileSpec f;
    f.startTime = kStart + at;
    f.seconds = 2;
    f.channels = {c};
    description.files.push_back(f);
  }
  return description;
}

// Stopped as play goes from one file to the next (the first file's last frame on the screen,
// the next file loading), the picture stays as it was: never black, the last frame shown
// standing. A click reaches the program a few frames after it is sent, so the Stop is sent
// earlier or later each time until it lands between the two files' frames a few times.
TEST(StopAtAFileChange, ThePictureStaysAsItWas) {
  if (!HasViewer()) GTEST_SKIP() << "the multi-channel viewer is not in this build";
  const mg::FrameIdentity lastOfFirst{0, kStart + 1, kFps - 1};
  const int firstOfNext = Count({0, kStart + 4, 0});
  for (mg::Layout layout : {mg::Layout::Short, mg::Layout::Long}) {
    SCOPED_TRACE(layout == mg::Layout::Long ? "long layout" : "short layout");
    std::string error;
    ProgramAtTheFirstFrame program(TwoFiles(layout), &error);
    ASSERT_EQ(error, "");
    std::string rounds;
    int between = 0;
    // The Stop is sent this long after the frame `lead` before the first file's last shows; a
    // loaded machine that delivers the click late needs it sent from an earlier frame.
    int afterMs = 160;
    int lead = 10;
    for (int round = 0; round < 16 && between < 3; ++round) {
      program.Click(app::kCmdGoToFirst);
      std::optional<mg::FrameIdentity> shown;
      ASSERT_TRUE(testing::PumpUntil([&] {
        shown = program.Shown();
        return shown && Count(*shown) == 0;
      }, 10000)) << "Go to first shows " << Describe(shown);
      QTest::qWait(200);
      program.Click(app::kCmdPlay);
      ASSERT_TRUE(testing::PumpUntil([&] {
        shown = program.Shown();
        return shown && Count(*shown) >= Count(lastOfFirst) - lead;
      }, 10000)) << "play shows " << Describe(shown);
      if (afterMs > 0) QTest::qWait(afterMs);
      shown = program.Shown();
      program.Click(app::kCmdStop);
      std::string seen = Describe(shown) + " [stop]";
      int black = 0;
      std::optional<mg::FrameIdentity> last = shown;
      QElapsedTimer watch;
      watch.start();
      while (watch.elapsed() < 1000) {
        const std::optional<mg::FrameIdentity> now = program.Shown();
        if (!now) ++black;
        if (now != last) seen += " " + Describe(now);
        last = now;
        QTest::qWait(20);
      }
      rounds += "\n  " + std::to_string(lead) + " before, +" + std::to_string(afterMs) +
                " ms: " + seen;
      EXPECT_EQ(black, 0) << "black after the Stop:" << rounds;
      ASSERT_TRUE(last) << "the viewer stays black:" << rounds;
      EXPECT_TRUE(program.Shown() == last) << "now " << Describe(program.Shown()) << rounds;
      if (Count(*last) < Count(lastOfFirst)) {
        afterMs += 20;  // stopped inside the first file
      } else if (Count(*last) >= firstOfNext) {
        // The next file had shown a frame.
        if (afterMs > 0) {
          afterMs = std::max(0, afterMs - 20);
        } else if (lead < 30) {
          lead += 4;
        }
      } else {
        ++between;
      }
    }
    RecordProperty(layout == mg::Layout::Long ? "long" : "short", rounds);
    // Otherwise the moment was hardly met: the test says little.
    EXPECT_GE(between, 2) << rounds;
  }
}

}  // namespace
}  // namespace korvelle
