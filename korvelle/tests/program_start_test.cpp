// Starts of the real program at the edges: one that cannot open its display, and one made
// while the last instance is closing. Each runs in a namespace of its own, so the test sees
// exactly what the programs leave in /dev/shm; the program is driven by pointer input.
#include <gtest/gtest.h>

#include <QProcess>
#include <csignal>
#include <memory>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <sys/types.h>

#include "common/playback_time_block.h"
#include "korvelle/control_ids.h"
#include "korvelle/main_skin_table.h"
#include "korvelle/tests/namespace_objects.h"
#include "korvelle/tests/program_guard.h"
#include "korvelle/tests/x_display_driver.h"
#include "platform/object_names.h"
#include "platform/registry.h"
#include "platform/shared_memory_block.h"
#include "platform/testing/lock_waiters.h"
#include "platform/testing/pump_until.h"
#include "platform/testing/test_environment.h"
#include "tools/mediagen/mediagen.h"

namespace korvelle {
namespace {

using app::kCmdClose;
using app::kCmdConnect;
using testing::Joined;
using testing::ObjectsOf;

QString ProgramPath() { return QString::fromStdString(testing::BuildDir() + "/bin/korvelle"); }

// The process's state letter ('T' stopped by a signal, 'Z' ended); 0 once it is gone.
char StateOf(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  std::getline(in, stat);
  const auto name = stat.rfind(") ");
  return name != std::string::npos && name + 2 < stat.size() ? stat[name + 2] : 0;
}

// Stops the process; true once it has stopped, false when it ended first.
bool Stop(pid_t pid) {
  ::kill(pid, SIGSTOP);
  char state = 0;
  testing::PumpUntil([&] {
    state = StateOf(pid);
    return state == 'T' || state == 'Z' || state == 'X' || state == 0;
  }, 60000);
  return state == 'T';
}

QProcessEnvironment EnvironmentOf(const std::string& ns) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("KORVELLE_NAMESPACE"), QString::fromStdString(ns));
  return env;
}

// A start whose display cannot be opened says so, ends with 1 (not Qt's abort) and leaves
// neither the instance lock nor the shared playback time behind.
TEST(KorvelleProgramStart, WithoutItsDisplayItSaysWhyAndLeavesNothing) {
  const std::string ns = NamespaceSuffix() + "-no-display";
  const testing::NamespaceSweep sweep{ns};
  QProcessEnvironment env = EnvironmentOf(ns);
  env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":4093"));  // no X server there
  env.remove(QStringLiteral("WAYLAND_DISPLAY"));
  QProcess program;
  testing::ProgramGuard guard(program);
  program.setProcessEnvironment(env);
  program.start(ProgramPath(), {});
  ASSERT_TRUE(program.waitForFinished(60000)) << "the start did not end";
  const std::string errors = program.readAllStandardError().toStdString();
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << errors;
  EXPECT_EQ(program.exitCode(), 1) << errors;
  EXPECT_NE(errors.find("korvelle: cannot start: the display \":4093\" cannot be opened"),
            std::string::npos)
      << errors;
  EXPECT_EQ(Joined(ObjectsOf(ns)), Joined({})) << "after the start";
}

class ProgramOnScreen {
 public:
  ProgramOnScreen(testing::XDisplayDriver& display, const QProcessEnvironment& env)
      : display_(display), guard_(program_) {
    program_.setProcessEnvironment(env);
    program_.start(ProgramPath(), {});
  }

  QProcess& Process() { return program_; }
  pid_t Pid() { return static_cast<pid_t>(program_.processId()); }

  // The main window once it is shown; nothing when the program ended first.
  std::optional<QRect> WaitForWindow() {
    std::optional<QRect> window;
    testing::PumpUntil([&] {
      return program_.state() == QProcess::NotRunning ||
             (window = display_.ShownWindowOf(Pid(), {1024, 768}));
    }, 120000);  // a loaded machine may take long to start it
    return window;
  }

  // Its close button and the confirmation's OK, as a user closes it; true once the
  // confirmation has gone (the close is confirmed).
  bool CloseByItsButton(const QRect& window) {
    const MainSkinRow& close = MainSkinTable()[MainSkinRowOf(kCmdClose)];
    display_.Click(window.topLeft() +
                   QPoint(close.x + close.width / 2, close.y + close.height / 2));
    std::optional<QRect> box;
    if (!testing::PumpUntil([&] {
          return (box = display_.ShownWindowOf(Pid(), {300, 130})).has_value();
        }, 20000))
      return false;
    display_.Click(box->topLeft() + QPoint(64 + 38, 75 + 18));  // its OK
    return testing::PumpUntil([&] {
      return program_.state() == QProcess::NotRunning ||
             !display_.ShownWindowOf(Pid(), {300, 130});
    }, 20000);
  }

 private:
  testing::XDisplayDriver& display_;
  QProcess program_;
  testing::ProgramGuard guard_;
};

// A start made while the last instance closes (its close confirmed with a medium connected,
// the process still ending; held there as a loaded machine holds it) waits for it to end and
// then runs; meanwhile, as while an instance runs, other starts end at once. Closed in turn,
// it leaves nothing.
TEST(KorvelleProgramStart, AStartWhileTheLastInstanceClosesRunsOnceItHasEnded) {
  auto display = testing::XDisplayDriver::Connect();
  if (!display) GTEST_SKIP() << "no X display with XTEST";
  mediagen::ChannelSpec c;
  c.channel = 0;
  c.fps = 5;
  const std::string medium = testing::TempDir() + "/closing";
  std::string error;
  ASSERT_TRUE(mediagen::GenerateMedium(
      mediagen::OneFileMedium(mediagen::Layout::Long, 1710403200, 4, {c}), medium, nullptr,
      &error))
      << error;
  Registry::SetString(Hive::CurrentUser, "Software\\Velmora\\Vaultkeeper", "ExternalHdd", medium);
  const std::string ns = NamespaceSuffix() + "-closing";
  const testing::NamespaceSweep sweep{ns};
  const QProcessEnvironment env = EnvironmentOf(ns);
  std::string lock;  // the instance lock's object
  {
    testing::ScopedEnvironmentVariable scope("KORVELLE_NAMESPACE", ns);
    lock = "/dev/shm/" + ObjectFileName("Velmora DVR Korvelle 1.0") + ".lock";
  }
  // The day the running program's timeline shows, as another opener of the block finds it.
  const auto shownDay = [&] {
    testing::ScopedEnvironmentVariable scope("KORVELLE_NAMESPACE", ns);
    auto block = SharedMemoryBlock::Open(kPlaybackTimeBlockName, sizeof(PlaybackTimeBlock));
    return block ? ReadField(static_cast<PlaybackTimeBlock*>(block->data())->ShownDay) : -1;
  };
  const auto otherStartEndsAtOnce = [&] {
    QProcess other;
    testing::ProgramGuard guard(other);
    other.setProcessEnvironment(env);
    other.start(ProgramPath(), {});
    return other.waitForFinished(20000) && other.exitStatus() == QProcess::NormalExit &&
           other.exitCode() == 0;
  };

  // The first program, caught closing: a close that ends before the test can hold it is
  // tried again.
  std::unique_ptr<ProgramOnScreen> first;
  for (int attempt = 0; attempt < 3 && !first; ++attempt) {
    first = std::make_unique<ProgramOnScreen>(*display, env);
    const std::optional<QRect> window = first->WaitForWindow();
    ASSERT_TRUE(window) << "the first start shows no window";
    const MainSkinRow& connect = MainSkinTable()[MainSkinRowOf(kCmdConnect)];
    display->Click(window->topLeft() +
                   QPoint(connect.x + connect.width / 2, connect.y + connect.height / 2));
    ASSERT_TRUE(testing::PumpUntil([&] { return shownDay() == 14; }, 60000))
        << "the day shown: " << shownDay();
    ASSERT_TRUE(first->CloseByItsButton(*window)) << "the close was not confirmed";
    if (!Stop(first->Pid()) || !std::filesystem::exists(lock)) {
      ::kill(first->Pid(), SIGCONT);
      first->Process().waitForFinished(30000);
      first.reset();
    }
  }
  if (!first) GTEST_SKIP() << "each close ended before the test could hold it";
  struct Resume {
    pid_t pid;
    ~Resume() { ::kill(pid, SIGCONT); }
  } resume{first->Pid()};

  ProgramOnScreen second(*display, env);
  ASSERT_TRUE(testing::PumpUntil([&] {
    return second.Process().state() == QProcess::NotRunning || testing::SomeoneWaitsToLock(lock);
  }, 60000)) << "the second start neither ended nor waited";
  ASSERT_EQ(second.Process().state(), QProcess::Running)
      << "the start made while the last instance closed ended at once (exit code "
      << second.Process().exitCode() << "): nothing runs";
  EXPECT_TRUE(otherStartEndsAtOnce()) << "a third start while the second waits";

  ::kill(first->Pid(), SIGCONT);
  ASSERT_TRUE(first->Process().waitForFinished(30000)) << "the first program did not end";
  EXPECT_EQ(first->Process().exitCode(), 0);
  const std::optional<QRect> secondWindow = second.WaitForWindow();
  ASSERT_TRUE(secondWindow) << "the second start shows no window";
  EXPECT_EQ(shownDay(), 0) << "the second program's playback time is its own";
  EXPECT_TRUE(otherStartEndsAtOnce()) << "a third start while the second runs";

  ASSERT_TRUE(second.CloseByItsButton(*secondWindow)) << "the close was not confirmed";
  ASSERT_TRUE(second.Process().waitForFinished(30000)) << "the second program did not end";
  EXPECT_EQ(second.Process().exitCode(), 0);
  EXPECT_EQ(Joined(ObjectsOf(ns)), Joined({})) << "after both closed";
}

}  // namespace
}  // namespace korvelle
