// The program as a user drives it, with pointer input, read back from the X screen: after a
// Stop seconds into play, each step forward shows the frame after the one on screen; a Stop in
// the pause before a gap keeps the picture as it was.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "common/itiledeck.h"
#include "korvelle/control_ids.h"
#include "korvelle/main_skin_table.h"
#include "korvelle/tests/view_picture.h"
#include "korvelle/tests/x_display_driver.h"
#include "platform/component.h"
#include "platform/registry.h"
#include "platform/testing/pump_until.h"
#include "platform/testing/test_environment.h"
#include "tools/mediagen/mediagen.h"

namespace korvelle {
namespace {

namespace mg = mediagen;

constexpr std::int64_t kStart = 1710403200;  // 2024-03-14 08:00:00
constexpr int kFps = 25;

mg::FrameIdentity FrameAfter(mg::FrameIdentity f) {
  if (++f.frameNumber == kFps) {
    f.frameNumber = 0;
    ++f.recordTime;
  }
  return f;
}

// Frames counted from the recording's start: what a user reads off the picture.
int Count(const mg::FrameIdentity& f) {
  return static_cast<int>(f.recordTime - kStart) * kFps + f.frameNumber;
}

std::string Describe(const std::optional<mg::FrameIdentity>& f) {
  if (!f) return "no frame";
  return std::to_string(f->recordTime - kStart) + "s f" + std::to_string(f->frameNumber) +
         " (" + std::to_string(Count(*f)) + ")";
}

// bin/korvelle over a medium of one file of channel 1 at 25 fps, connected, the day's first
// frame on the screen.
class ProgramAtTheFirstFrame {
 public:
  // `error` stays empty when the first frame shows.
  ProgramAtTheFirstFrame(mg::Layout layout, std::vector<mg::Gap> gaps, std::string* error) {
    display_ = testing::XDisplayDriver::Connect();
    if (!display_) {
      *error = "no X display with XTEST";
      return;
    }
    const std::string medium =
        testing::TempDir() + (layout == mg::Layout::Long ? "/long" : "/short");
    mg::ChannelSpec c;
    c.channel = 0;
    c.fps = kFps;
    c.gaps = std::move(gaps);
    if (!mg::GenerateMedium(mg::OneFileMedium(layout, kStart, 16, {c}), medium, nullptr, error)) {
      return;
    }
    Registry::SetString(Hive::CurrentUser, "Software\\Velmora\\Vaultkeeper", "ExternalHdd", medium);
    program_.start(QString::fromStdString(testing::BuildDir() + "/bin/korvelle"), {});
    if (!program_.waitForStarted(10000)) {
      *error = "the program did not start";
      return;
    }
    std::optional<QRect> window;
    const auto shownWindow = [&] {
      return !Running() || (window = display_->ShownWindowOf(program_.processId(), {1024, 768}));
    };
    if (!testing::PumpUntil(shownWindow, 30000) || !window) {
      *error = "no window";
      return;
    }
    corner_ = window->topLeft();
    // The media list stands on "External HDD".
    Click(app::kCmdConnect);
    std::optional<mg::FrameIdentity> shown;
    if (!testing::PumpUntil([&] {
          shown = Shown();
          return !Running() || (shown && Count(*shown) == 0);
        }, 20000)) {
      *error = "after connecting the screen shows " + Describe(shown);
    } else if (!Running()) {
      *error = "the program ended after connecting";
    }
  }

  ~ProgramAtTheFirstFrame() {
    program_.kill();
    program_.waitForFinished();
  }

  bool Running() const { return program_.state() == QProcess::Running; }

  // A click in the middle of a button of the main window.
  void Click(int id) {
    const MainSkinRow& b = MainSkinTable()[MainSkinRowOf(id)];
    display_->Click(corner_ + QPoint(b.x + b.width / 2, b.y + b.height / 2));
  }

  // The frame that the screen shows in the viewer; nothing while it is black.
  std::optional<mg::FrameIdentity> Shown() const {
    const QRect view(corner_ + QPoint(13, 38), QSize(802, 586));
    return testing::FrameInView(QGuiApplication::primaryScreen()
                                    ->grabWindow(0, view.x(), view.y(), view.width(), view.height())
                                    .toImage());
  }

  // Waits until the screen shows a frame other than `now`, or `ms` have passed.
  void NextShown(const std::optional<mg::FrameIdentity>& now, int ms) {
    testing::PumpUntil([&] {
      const std::optional<mg::FrameIdentity> shown = Shown();
      return shown && shown != now;
    }, ms);
  }

 private:
  std::unique_ptr<testing::XDisplayDriver> display_;
  QProcess program_;
  QPoint corner_;
};

bool HasViewer() {
  CLSID clsid;
  return SUCCEEDED(CLSIDFromProgID(kTiledeckProgId, &clsid));
}

struct StepCase {
  const char* name;
  mg::Layout layout;
  int playMs;  // Stop once play has shown this much of the recording
};

void PrintTo(const StepCase& c, std::ostream* os) { *os << c.name; }

class StopThenStep : public ::testing::TestWithParam<StepCase> {};

// Stopped seconds into play (the source a frame or more ahead of the screen, the time bar a
// second or so behind it), each step forward shows the frame after the one on screen.
TEST_P(StopThenStep, EachStepShowsTheFrameAfterTheOneOnScreen) {
  if (!HasViewer()) GTEST_SKIP() << "the multi-channel viewer is not in this build";
  const StepCase& c = GetParam();
  std::string error;
  ProgramAtTheFirstFrame program(c.layout, {}, &error);
  ASSERT_EQ(error, "");

  program.Click(app::kCmdPlay);
  std::optional<mg::FrameIdentity> shown;
  ASSERT_TRUE(testing::PumpUntil([&] {
    shown = program.Shown();
    return shown && Count(*shown) * 1000 >= c.playMs * kFps;
  }, 20000)) << "play shows " << Describe(shown);
  program.Click(app::kCmdStop);
  QTest::qWait(800);
  const std::optional<mg::FrameIdentity> stopped = program.Shown();
  ASSERT_TRUE(stopped) << "no frame on the screen after the Stop";
  SCOPED_TRACE("stopped on " + Describe(stopped));

  std::optional<mg::FrameIdentity> expected = stopped;
  std::string steps = Describe(stopped);
  for (int step = 1; step <= 2; ++step) {
    program.Click(app::kCmdStepForward);
    program.NextShown(expected, 3000);
    QTest::qWait(300);  // nothing comes after the step's one frame
    shown = program.Shown();
    expected = FrameAfter(*expected);
    steps += ", " + Describe(shown);
    EXPECT_TRUE(shown == expected)
        << "step " << step << " shows " << Describe(shown) << ", not " << Describe(expected);
  }
  EXPECT_TRUE(program.Running());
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

// Stopped while the last frame before a gap inside the file stands (the gap's pause under
// way), the picture stays: the frame after the gap never shows.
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
  }
}

}  // namespace
}  // namespace korvelle
