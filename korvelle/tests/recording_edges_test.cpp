// The program as a user drives it at a recording's edges, with pointer input, read back from
// the X screen: a Stop in the day's first second, on a file's last frame and on a recording's
// first frame after a gap leaves the readout on the time of the frame on screen, and every
// mode goes on from that frame; steps past the day's last frame leave it on screen.
#include <gtest/gtest.h>

#include <QTest>
#include <algorithm>
#include <optional>
#include <string>
#include <utility>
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
using testing::HasViewer;
using testing::kFps;
using testing::kStart;
using testing::ProgramAtTheFirstFrame;
namespace mg = mediagen;

const char* LayoutName(mg::Layout layout) {
  return layout == mg::Layout::Long ? "long layout" : "short layout";
}

// Frames in the order of their recording times, at any frame rate.
std::int64_t Order(const mg::FrameIdentity& f) { return f.recordTime * 1000 + f.frameNumber; }

// Two files of channel 1 at `fps`, two seconds each, the second `gap` seconds after the first.
mg::MediumSpec TwoFiles(mg::Layout layout, int gap, int fps = kFps) {
  mg::MediumSpec description;
  description.layout = layout;
  for (const int at : {0, 2 + gap}) {
    mg::ChannelSpec c;
    c.fps = fps;
    mg::FileSpec f;
    f.startTime = kStart + at;
    f.seconds = 2;
    f.channels = {c};
    description.files.push_back(f);
  }
  return description;
}

// Waits for the screen to show a frame that `reached` accepts; what it showed last.
std::optional<mg::FrameIdentity> ShownOnceReached(
    const ProgramAtTheFirstFrame& program,
    const std::function<bool(const mg::FrameIdentity&)>& reached, int ms) {
  std::optional<mg::FrameIdentity> shown;
  testing::PumpUntil([&] {
    shown = program.Shown();
    return shown && reached(*shown);
  }, ms);
  return shown;
}

// Stopped in the day's first second (the frame on screen later than the second's key frame,
// which is the day's first frame), Reverse and fast backward show that first frame.
TEST(StopInTheDaysFirstSecond, BackwardReachesTheFirstFrame) {
  if (!HasViewer()) GTEST_SKIP() << "the multi-channel viewer is not in this build";
  for (mg::Layout layout : {mg::Layout::Long, mg::Layout::Short}) {
    for (int command : {app::kCmdReversePlay, app::kCmdFastBackward}) {
      SCOPED_TRACE(std::string(LayoutName(layout)) +
                   (command == app::kCmdReversePlay ? ", reverse" : ", fast backward"));
      std::string error;
      ProgramAtTheFirstFrame program(layout, {}, &error);
      ASSERT_EQ(error, "");
      // A click reaches the program some frames after it is sent: again until the Stop lands
      // inside the first second.
      std::optional<mg::FrameIdentity> stopped;
      std::string rounds;
      for (int round = 0; round < 6 && !(stopped && Count(*stopped) > 0 &&
                                         Count(*stopped) < kFps);
           ++round) {
        program.Click(app::kCmdGoToFirst);
        ShownOnceReached(program, [](const auto& f) { return Count(f) == 0; }, 10000);
        QTest::qWait(300);
        program.Click(app::kCmdPlay);
        ShownOnceReached(program, [](const auto& f) { return Count(f) >= 2; }, 10000);
        stopped = program.Stop();
        rounds += " " + Describe(stopped);
      }
      ASSERT_TRUE(stopped && Count(*stopped) > 0 && Count(*stopped) < kFps)
          << "stopped on" << rounds;
      SCOPED_TRACE("stopped on " + Describe(stopped));
      const std::optional<std::int64_t> readout = program.Readout(AroundFrame(*stopped));
      EXPECT_TRUE(readout == kStart) << "the readout says " << DescribeTime(readout);

      program.Click(command);
      const std::vector<mg::FrameIdentity> seen = program.Watch(
          *stopped, 3000, [](const mg::FrameIdentity& f) { return Count(f) == 0; });
      EXPECT_TRUE(!seen.empty() && Count(seen.back()) == 0)
          << "backward shows" << Describe(seen);
      for (const mg::FrameIdentity& f : seen) {
        EXPECT_LT(Count(f), Count(*stopped)) << "backward shows" << Describe(seen);
      }
      EXPECT_TRUE(program.Running());
    }
  }
}

// Stopped with a file's last frame on screen as play crosses into the next file (directly
// after it, and after a gap): the readout says that frame's time, and Play shows the next
// file's first frame next. The Stop is sent earlier or later each round until it lands there.
TEST(StopOnAFilesLastFrame, TheReadoutSaysItsTimeAndPlayGoesOnIntoTheNextFile) {
  if (!HasViewer()) GTEST_SKIP() << "the multi-channel viewer is not in this build";
  const mg::FrameIdentity lastOfFirst{0, kStart + 1, kFps - 1};
  for (const int gap : {0, 2}) {
    for (mg::Layout layout : {mg::Layout::Long, mg::Layout::Short}) {
      SCOPED_TRACE(std::string(LayoutName(layout)) + ", gap " + std::to_string(gap));
      const mg::FrameIdentity firstOfNext{0, kStart + 2 + gap, 0};
      std::string error;
      ProgramAtTheFirstFrame program(TwoFiles(layout, gap), &error);
      ASSERT_EQ(error, "");
      std::string rounds;
      int landed = 0;
      int afterMs = 200;  // after the frame ten before the first file's last shows
      for (int round = 0; round < 24 && landed < 2; ++round) {
        program.Click(app::kCmdGoToFirst);
        ShownOnceReached(program, [](const auto& f) { return Count(f) == 0; }, 10000);
        QTest::qWait(300);
        program.Click(app::kCmdPlay);
        ShownOnceReached(
            program, [&](const auto& f) { return Count(f) >= Count(lastOfFirst) - 10; },
            10000);
        QTest::qWait(afterMs);
        const std::optional<mg::FrameIdentity> stopped = program.Stop();
        rounds += "\n  +" + std::to_string(afterMs) + " ms: " + Describe(stopped);
        ASSERT_TRUE(stopped) << rounds;
        if (Count(*stopped) < Count(lastOfFirst)) {
          afterMs += 10;
          continue;
        }
        if (*stopped != lastOfFirst) {
          afterMs = std::max(0, afterMs - 10);
          continue;
        }
        ++landed;
        const std::optional<std::int64_t> readout = program.Readout(AroundFrame(*stopped));
        EXPECT_TRUE(readout == lastOfFirst.recordTime)
            << "the readout says " << DescribeTime(readout) << rounds;
        program.Click(app::kCmdPlay);
        const std::vector<mg::FrameIdentity> seen = program.Watch(lastOfFirst, 1500);
        rounds += ", play:" + Describe(seen);
        EXPECT_TRUE(!seen.empty() && seen.front() == firstOfNext)
            << "play shows " << Describe(seen) << ", not first " << Describe(firstOfNext)
            << rounds;
        program.Click(app::kCmdStop);
        QTest::qWait(300);
      }
      RecordProperty(std::string(LayoutName(layout)) + " gap " + std::to_string(gap), rounds);
      EXPECT_GE(landed, 1) << "the Stop never landed on " << Describe(lastOfFirst) << rounds;
      EXPECT_TRUE(program.Running());
    }
  }
}

// Reverse into a recording after a gap, stopped with its first frame on screen (the earlier
// recording's file loads as it is shown, its last key frame still to come): the readout
// says that frame's time, and Play goes on from the frame after it, showing nothing of the
// earlier recording. The moment of the Stop moves through the load, a few milliseconds wide.
TEST(StopOnARecordingsFirstFrameBackward, TheReadoutSaysItsTimeAndPlayGoesOnAfterIt) {
  if (!HasViewer()) GTEST_SKIP() << "the multi-channel viewer is not in this build";
  const mg::FrameIdentity firstOfLast{0, kStart + 4, 0};
  // At 10 fps in the short layout, as the fault was first seen, and at kFps in the long.
  const std::pair<mg::Layout, int> cases[] = {{mg::Layout::Long, kFps}, {mg::Layout::Short, 10}};
  for (const auto& [layout, fps] : cases) {
    SCOPED_TRACE(std::string(LayoutName(layout)) + ", " + std::to_string(fps) + " fps");
    std::string error;
    ProgramAtTheFirstFrame program(TwoFiles(layout, 2, fps), &error);
    ASSERT_EQ(error, "");
    std::string rounds;
    int landed = 0;
    // The Stop comes this long after the recording's first frame shows: later by 50 ms each
    // round until the earlier recording shows, then again from 40 ms before that by 5 ms.
    int afterMs = 0;
    int step = 50;
    for (int round = 0; round < 60 && afterMs <= 1500; ++round, afterMs += step) {
      program.Click(app::kCmdGoToLast);
      ShownOnceReached(
          program, [&](const auto& f) { return f.recordTime == kStart + 5; }, 10000);
      QTest::qWait(300);
      program.Click(app::kCmdReversePlay);
      const std::optional<mg::FrameIdentity> first = ShownOnceReached(
          program, [&](const auto& f) { return Order(f) <= Order(firstOfLast); }, 10000);
      QTest::qWait(afterMs);
      const std::optional<mg::FrameIdentity> stopped = program.Stop();
      rounds += "\n  +" + std::to_string(afterMs) + " ms: " + Describe(first) + " ... " +
                Describe(stopped);
      ASSERT_TRUE(stopped) << rounds;
      if (Order(*stopped) > Order(firstOfLast)) continue;
      if (*stopped != firstOfLast) {
        if (step == 5) break;
        step = 5;
        afterMs = std::max(0, afterMs - 40) - step;
        continue;
      }
      ++landed;
      const std::optional<std::int64_t> readout = program.Readout(AroundFrame(*stopped));
      EXPECT_TRUE(readout == firstOfLast.recordTime)
          << "the readout says " << DescribeTime(readout) << rounds;
      program.Click(app::kCmdPlay);
      const std::vector<mg::FrameIdentity> seen = program.Watch(firstOfLast, 1500);
      rounds += ", play:" + Describe(seen);
      EXPECT_FALSE(seen.empty()) << "play shows nothing new" << rounds;
      EXPECT_TRUE(std::all_of(seen.begin(), seen.end(), [&](const mg::FrameIdentity& f) {
        return Order(f) > Order(firstOfLast);
      })) << "play shows" << Describe(seen) << rounds;
      program.Click(app::kCmdStop);
      QTest::qWait(300);
    }
    RecordProperty(std::string(LayoutName(layout)) + std::to_string(fps), rounds);
    EXPECT_GE(landed, 1) << "the Stop never landed on " << Describe(firstOfLast) << rounds;
    EXPECT_TRUE(program.Running());
  }
}

// Steps forward past the day's last frame show nothing new: each run reads to the end of the
// data and shows nothing, and the frame on screen stays the last one, never its second's key
// frame again.
TEST(StepsPastTheDaysLastFrame, KeepTheLastFrame) {
  if (!HasViewer()) GTEST_SKIP() << "the multi-channel viewer is not in this build";
  for (mg::Layout layout : {mg::Layout::Long, mg::Layout::Short}) {
    SCOPED_TRACE(LayoutName(layout));
    mg::ChannelSpec slow;
    slow.fps = 3;
    std::string error;
    ProgramAtTheFirstFrame program(mg::OneFileMedium(layout, kStart, 4, {slow}), &error);
    ASSERT_EQ(error, "");
    const mg::FrameIdentity last{0, kStart + 3, 2};
    program.Click(app::kCmdGoToLast);
    std::optional<mg::FrameIdentity> shown = ShownOnceReached(
        program, [&](const auto& f) { return f.recordTime == last.recordTime; }, 10000);
    ASSERT_TRUE(shown && shown->recordTime == last.recordTime) << Describe(shown);
    std::string steps = "go to last: " + Describe(shown);
    auto step = [&] {
      QTest::qWait(500);  // clicks apart, not a double click
      program.Click(app::kCmdStepForward);
      program.NextShown(shown, 1500);
      QTest::qWait(300);
      shown = program.Shown();
      steps += ", " + Describe(shown);
    };
    for (int n = 0; n < 3 && shown != last; ++n) step();
    ASSERT_TRUE(shown == last) << steps;
    for (int n = 0; n < 3; ++n) {
      step();
      EXPECT_TRUE(shown == last) << "a step past the last frame: " << steps;
    }
    EXPECT_TRUE(program.Running());
  }
}

}  // namespace
}  // namespace korvelle
