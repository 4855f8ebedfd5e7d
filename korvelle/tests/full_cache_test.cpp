// The program started with its cache folder on a full disk: the window comes up, connects a
// medium and plays it. The folder is a small tmpfs, filled up, mounted in a mount namespace
// of the program's own (as root, or in a user namespace where that is allowed); the test is
// skipped, saying so, where neither can be made. The program is driven by pointer input and
// read back from the X screen.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <filesystem>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

#include "common/itiledeck.h"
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

// Mounts a 256 kB tmpfs over the folder "$1", fills it up, and runs "$2" there.
constexpr const char* kOnFullTmpfs =
    "mount -t tmpfs -o size=256k korvelle-full \"$1\" || exit 1\n"
    "cat /dev/zero > \"$1/filler\" 2>/dev/null\n"
    "exec \"$2\"\n";

// The first way of making a mount namespace that can mount a tmpfs here, as arguments of
// unshare(1); none when there is none.
std::optional<QStringList> MountNamespace(const QString& folder) {
  std::vector<QStringList> ways;
  if (geteuid() == 0) ways.push_back({QStringLiteral("--mount")});
  ways.push_back({QStringLiteral("--user"), QStringLiteral("--map-root-user"),
                  QStringLiteral("--mount")});
  for (const QStringList& way : ways) {
    QProcess probe;
    probe.start(QStringLiteral("unshare"),
                way + QStringList{QStringLiteral("sh"), QStringLiteral("-c"),
                                  QStringLiteral("mount -t tmpfs -o size=256k korvelle-full \"$1\""),
                                  QStringLiteral("sh"), folder});
    if (probe.waitForFinished(10000) && probe.exitStatus() == QProcess::NormalExit &&
        probe.exitCode() == 0) {
      return way;
    }
  }
  return std::nullopt;
}

// The frame that the screen shows in the viewer's rectangle `view`; nothing while it is black.
std::optional<mg::FrameIdentity> FrameOnScreen(const QRect& view) {
  return testing::FrameInView(
      QGuiApplication::primaryScreen()
          ->grabWindow(0, view.x(), view.y(), view.width(), view.height())
          .toImage());
}

std::string Describe(const std::optional<mg::FrameIdentity>& f) {
  if (!f) return "no frame";
  return "channel " + std::to_string(f->channel) + " at " +
         std::to_string(f->recordTime - kStart) + "s frame " + std::to_string(f->frameNumber);
}

std::string HowItEnded(const QProcess& program) {
  if (program.state() != QProcess::NotRunning) return "running";
  if (program.exitStatus() == QProcess::CrashExit) return "ended by a signal (a crash)";
  return "ended with exit code " + std::to_string(program.exitCode());
}

TEST(KorvelleProgramStart, ConnectsAndPlaysWithTheCacheFolderOnAFullDisk) {
  CLSID clsid;
  if (FAILED(CLSIDFromProgID(kTiledeckProgId, &clsid))) {
    GTEST_SKIP() << "the multi-channel viewer is not in this build";
  }
  auto display = testing::XDisplayDriver::Connect();
  ASSERT_NE(display, nullptr) << "no X display with XTEST";
  const QString cache = QString::fromStdString(testing::TempDir() + "/full-cache");
  std::filesystem::create_directories(cache.toStdString());
  const std::optional<QStringList> mountNamespace = MountNamespace(cache);
  if (!mountNamespace) {
    GTEST_SKIP() << "no tmpfs can be mounted here (neither as root nor in a user namespace)";
  }

  const std::string medium = testing::TempDir() + "/hdd";
  mg::ChannelSpec a, b;
  a.channel = 0;
  a.fps = 10;
  b.channel = 1;
  b.fps = 10;
  std::string error;
  ASSERT_TRUE(mg::GenerateMedium(mg::OneFileMedium(mg::Layout::Long, kStart, 30, {a, b}), medium,
                                 nullptr, &error))
      << error;
  Registry::SetString(Hive::CurrentUser, "Software\\Velmora\\Vaultkeeper", "ExternalHdd", medium);

  QProcess program;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("XDG_CACHE_HOME"), cache);
  program.setProcessEnvironment(env);
  program.start(QStringLiteral("unshare"),
                *mountNamespace + QStringList{QStringLiteral("sh"), QStringLiteral("-c"),
                                              QString::fromLatin1(kOnFullTmpfs),
                                              QStringLiteral("sh"), cache,
                                              QString::fromStdString(testing::BuildDir() +
                                                                     "/bin/korvelle")});
  ASSERT_TRUE(program.waitForStarted(10000));
  struct Stop {
    QProcess& p;
    ~Stop() {
      p.kill();
      p.waitForFinished();
    }
  } stop{program};
  const auto running = [&] { return program.state() == QProcess::Running; };

  std::optional<QRect> window;
  ASSERT_TRUE(testing::PumpUntil([&] {
    return !running() || (window = display->ShownWindowOf(program.processId(), {1024, 768}));
  }, 30000)) << "no window";
  ASSERT_TRUE(window) << "the program " << HowItEnded(program) << " before its window showed: "
                      << program.readAllStandardError().toStdString();

  // Connect (the media list stands on "External HDD"): the day's first frame shows.
  const QRect view(window->topLeft() + QPoint(13, 38), QSize(802, 586));
  display->Click(window->topLeft() + QPoint(827 + 18, 126 + 14));
  std::optional<mg::FrameIdentity> shown;
  EXPECT_TRUE(testing::PumpUntil([&] {
    shown = FrameOnScreen(view);
    return !running() || (shown && shown->recordTime == kStart && shown->frameNumber == 0);
  }, 20000)) << "shows " << Describe(shown);
  ASSERT_TRUE(running()) << "the program " << HowItEnded(program) << " after connecting: "
                         << program.readAllStandardError().toStdString();

  // Play: the recording goes on on the screen.
  display->Click(window->topLeft() + QPoint(921 + 47, 630 + 23));
  EXPECT_TRUE(testing::PumpUntil([&] {
    shown = FrameOnScreen(view);
    return !running() || (shown && shown->recordTime >= kStart + 3);
  }, 20000)) << "shows " << Describe(shown);
  EXPECT_TRUE(running()) << "the program " << HowItEnded(program) << " while playing: "
                         << program.readAllStandardError().toStdString();
}

}  // namespace
}  // namespace korvelle
