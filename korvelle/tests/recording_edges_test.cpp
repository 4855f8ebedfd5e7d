// The program as a user drives it at a recording's edges, with pointer input, read back from
// the X screen: after a Stop in the day's first second, backward play reaches its first frame.
#include <gtest/gtest.h>

#include <QTest>
#include <algorithm>
#include <optional>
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
using testing::HasViewer;
using testing::kFps;
using testing::kStart;
using testing::ProgramAtTheFirstFrame;
namespace mg = mediagen;

const char* LayoutName(mg::Layout layout) {
  return layout == mg::Layout::Long ? "long layout" : "short layout";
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

}  // namespace
}  // namespace korvelle
