// The program started on full file systems. With its cache folder on a full disk the window
// comes up, connects a medium and plays it; with a full /dev/shm it says why it cannot start
// and ends (no signal). The folder is a small tmpfs, filled up, mounted in a mount namespace
// of the program's own (as root, or in a user namespace where that is allowed); the tests are
// skipped, saying so, where neither can be made. The program is driven by pointer input and
// read back from the X screen.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QElapsedTimer>
#include <QProcess>
#include <QScreen>
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "common/itiledeck.h"
#include "korvelle/tests/view_picture.h"
#include "korvelle/tests/program_guard.h"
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

// The processor time the process has used so far (clock ticks); nothing once it is gone.
std::optional<long long> CpuTicks(qint64 pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  const std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::size_t name = stat.rfind(')');
  if (name == std::string::npos) return std::nullopt;
  std::istringstream fields(stat.substr(name + 1));  // from the state, field 3
  std::string skip;
  for (int field = 3; field < 14; ++field) fields >> skip;
  long long user = 0, system = 0;
  if (!(fields >> user >> system)) return std::nullopt;
  return user + system;
}

// Serves the GUI thread until done() holds or the program ends. There is no time-out of its
// own: a loaded machine may take long to start the program. It gives up only when the program
// has used no processor time for a minute (it hangs).
bool WaitWhileTheProgramWorks(QProcess& program, const std::function<bool()>& done) {
  constexpr qint64 kHang = 60000;
  std::optional<long long> used;
  QElapsedTimer still;
  still.start();
  return testing::PumpUntil([&] {
    if (done() || program.state() != QProcess::Running) return true;
    const auto now = CpuTicks(program.processId());
    if (now != used) used = now, still.restart();
    return still.elapsed() > kHang;
  }, INT_MAX) && (done() || program.state() != QProcess::Running);
}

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
  const testing::ProgramGuard guard(program);
  const auto running = [&] { return program.state() == QProcess::Running; };

  std::optional<QRect> window;
  ASSERT_TRUE(WaitWhileTheProgramWorks(program, [&] {
    return (window = display->ShownWindowOf(program.processId(), {1024, 768})).has_value();
  })) << "no window, and the program has used no processor time for a minute";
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

// /dev/shm full (a filled 64 kB tmpfs): the shared playback time cannot be made. The program
// says so and ends; before, the first write to the block's page was a SIGBUS.
TEST(KorvelleProgramStart, SaysWhyAndEndsWhenDevShmIsFull) {
  const std::optional<QStringList> mountNamespace = MountNamespace(QStringLiteral("/dev/shm"));
  if (!mountNamespace) {
    GTEST_SKIP() << "no tmpfs can be mounted here (neither as root nor in a user namespace)";
  }
  QProcess program;
  const QString onFullShm = QStringLiteral(
      "mount -t tmpfs -o size=64k korvelle-full /dev/shm || exit 1\n"
      "cat /dev/zero > /dev/shm/filler 2>/dev/null\n"
      "exec \"$1\"\n");
  program.start(QStringLiteral("unshare"),
                *mountNamespace + QStringList{QStringLiteral("sh"), QStringLiteral("-c"), onFullShm,
                                              QStringLiteral("sh"),
                                              QString::fromStdString(testing::BuildDir() +
                                                                     "/bin/korvelle")});
  ASSERT_TRUE(program.waitForStarted(10000));
  const testing::ProgramGuard guard(program);
  ASSERT_TRUE(WaitWhileTheProgramWorks(program, [] { return false; }));
  ASSERT_NE(program.state(), QProcess::Running) << "the program hangs";
  const std::string errors = program.readAllStandardError().toStdString();
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit)
      << "the program " << HowItEnded(program) << ": " << errors;
  EXPECT_EQ(program.exitCode(), 1) << errors;
  EXPECT_NE(errors.find("/dev/shm/"), std::string::npos) << errors;
  EXPECT_NE(errors.find(std::strerror(ENOSPC)), std::string::npos) << errors;
}

}  // namespace
}  // namespace korvelle
