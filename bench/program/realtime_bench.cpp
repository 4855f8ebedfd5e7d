// Whether the program plays in real time: bin/korvelle over a one-channel medium of 25 frames
// a second, connected and played by pointer clicks (XTEST), and the frame identity burned into
// each picture read from the X screen. Over a stretch of wall time (60 s unless told), the
// frames the picture moved on per wall second against the recorded rate (goal: at least 0.99
// on a quiet machine, 0.98 beside `stress -c 4`), and how many distinct frames the sampling
// saw. With --unmapped the program's windows are unmapped for the stretch (as on another
// workspace) and mapped again to read where play got to. With --starts N, after the stretch:
// N times Stop, then Play, and how long the stopped frame stood after each Play.
//
//   xvfb-run -a -s "-screen 0 1280x1024x24" realtime_bench [seconds] [--unmapped] [--starts N]
#include <QApplication>
#include <algorithm>
#include <vector>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QThread>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "korvelle/tests/view_picture.h"
#include "korvelle/tests/program_guard.h"
#include "korvelle/tests/x_display_driver.h"
#include "platform/registry.h"
#include "platform/testing/pump_until.h"
#include "platform/testing/test_environment.h"
#include "tools/mediagen/mediagen.h"

namespace {

using namespace korvelle;
namespace mg = mediagen;

constexpr std::int64_t kStart = 1710403200;  // 2024-03-14 08:00:00
constexpr int kFps = 25;

std::optional<mg::FrameIdentity> FrameOnScreen(const QRect& view) {
  return testing::FrameInView(QGuiApplication::primaryScreen()
                                  ->grabWindow(0, view.x(), view.y(), view.width(), view.height())
                                  .toImage());
}

// Frames from the recording's first.
long long Index(const mg::FrameIdentity& f) {
  return (f.recordTime - kStart) * kFps + f.frameNumber;
}

// Runs xdotool with `arguments`; its output.
QString XDoTool(const QStringList& arguments) {
  QProcess p;
  p.start(QStringLiteral("xdotool"), arguments);
  p.waitForFinished(10000);
  return QString::fromLocal8Bit(p.readAllStandardOutput());
}

int Fail(const char* why) {
  std::fprintf(stderr, "realtime_bench: %s\n", why);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  int seconds = 60;
  bool unmapped = false;
  int starts = 0;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--unmapped") == 0) {
      unmapped = true;
    } else if (std::strcmp(argv[i], "--starts") == 0 && i + 1 < argc) {
      starts = std::max(0, std::atoi(argv[++i]));
    } else {
      seconds = std::max(5, std::atoi(argv[i]));
    }
  }
  testing::TempDir();  // a private registry, namespace and cache for this run
  setenv("QT_QPA_PLATFORM", "xcb", 0);
  QApplication app(argc, argv);

  auto display = testing::XDisplayDriver::Connect();
  if (!display) return Fail("no X display with XTEST");
  const std::string medium = testing::TempDir() + "/realtime";
  mg::ChannelSpec channel;
  channel.channel = 0;
  channel.fps = kFps;
  std::string error;
  if (!mg::GenerateMedium(mg::OneFileMedium(mg::Layout::Long, kStart, seconds + 30, {channel}),
                          medium, nullptr, &error)) {
    return Fail(error.c_str());
  }
  Registry::SetString(Hive::CurrentUser, "Software\\Velmora\\Vaultkeeper", "ExternalHdd", medium);

  QProcess program;
  program.start(QString::fromStdString(testing::BuildDir() + "/bin/korvelle"), {});
  if (!program.waitForStarted(10000)) return Fail("bin/korvelle does not start");
  const testing::ProgramGuard guard(program);

  std::optional<QRect> window;
  if (!testing::PumpUntil([&] {
        window = display->ShownWindowOf(program.processId(), {1024, 768});
        return window.has_value();
      }, 30000)) {
    return Fail("no window");
  }
  const QRect view(window->topLeft() + QPoint(13, 38), QSize(802, 586));
  display->Click(window->topLeft() + QPoint(827 + 18, 126 + 14));  // Connect
  std::optional<mg::FrameIdentity> shown;
  if (!testing::PumpUntil([&] { return (shown = FrameOnScreen(view)).has_value(); }, 30000)) {
    return Fail("connecting shows no frame");
  }
  const QPoint play = window->topLeft() + QPoint(921 + 47, 630 + 23);
  const QPoint stopButton = window->topLeft() + QPoint(875 + 46, 677 + 20);
  display->Click(play);
  // From the first frame after the second one shown, so that the start of play is left out.
  if (!testing::PumpUntil([&] {
        shown = FrameOnScreen(view);
        return shown && Index(*shown) >= kFps;
      }, 30000)) {
    return Fail("play does not go on");
  }
  const long long first = Index(*shown);
  QElapsedTimer wall;
  wall.start();
  long long distinct = 1, last = first;
  QStringList windows;
  if (unmapped) {
    windows = XDoTool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                       QStringLiteral("--pid"), QString::number(program.processId())})
                  .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (windows.isEmpty()) return Fail("no window of the program to unmap (xdotool)");
    for (const QString& w : windows) XDoTool({QStringLiteral("windowunmap"), w});
    QThread::msleep(static_cast<unsigned long>(seconds) * 1000);
    for (const QString& w : windows) XDoTool({QStringLiteral("windowmap"), w});
    // The picture comes back with the window: the first frame read after it.
    testing::PumpUntil([&] { return (shown = FrameOnScreen(view)).has_value(); }, 10000);
    if (shown) last = Index(*shown);
  } else {
    while (wall.elapsed() < seconds * 1000LL) {
      shown = FrameOnScreen(view);
      if (shown && Index(*shown) != last) {
        ++distinct;
        last = Index(*shown);
      }
      QCoreApplication::processEvents();
    }
  }
  const double elapsed = wall.elapsed() / 1000.0;
  const double rate = (last - first) / elapsed;
  std::printf("%s: %lld frames in %.2f s of wall time: %.2f frames/s, %.3f of the recorded %d\n",
              unmapped ? "unmapped" : "on screen", last - first, elapsed, rate, rate / kFps, kFps);
  if (!unmapped) std::printf("distinct frames seen by sampling the screen: %lld\n", distinct);
  // Play after Stop: how long the frame on screen stands after the click.
  std::vector<double> stood;
  for (int i = 0; i < starts; ++i) {
    display->Click(stopButton);
    testing::PumpUntil([] { return false; }, 500);
    const std::optional<mg::FrameIdentity> stopped = FrameOnScreen(view);
    QElapsedTimer start;
    start.start();
    display->Click(play);
    testing::PumpUntil([&] {
      shown = FrameOnScreen(view);
      return shown && (!stopped || Index(*shown) != Index(*stopped));
    }, 10000);
    stood.push_back(start.elapsed() / 1000.0);
    testing::PumpUntil([] { return false; }, 1000);
  }
  if (!stood.empty()) {
    std::sort(stood.begin(), stood.end());
    std::printf("Play after Stop, %zu starts: the stopped frame stood %.2f s (median), %.2f s "
                "(longest)\n", stood.size(), stood[stood.size() / 2], stood.back());
  }
  if (program.state() != QProcess::Running) return Fail("the program ended");
  return 0;
}
