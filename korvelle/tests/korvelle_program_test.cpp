// The program as a user meets it: one instance at a time (whatever session a second start
// comes from), a start without the guard when its lock cannot be made, and the whole window
// over a generated medium with the real components: connect and disconnect looks, the CD/DVD
// wait cancelled or ended by the file manager's preparation, and connect, pick a day, Play
// with the right frame on the screen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>
#include <sys/wait.h>
#include <unistd.h>

#include "common/ihourline.h"
#include "common/itiledeck.h"
#include "common/playback_time_block.h"
#include "common/testing/fake_vaultkeeper.h"
#include "korvelle/control_ids.h"
#include "korvelle/korvelle_bitmaps.h"
#include "korvelle/korvelle_dlg.h"
#include "korvelle/main_skin_table.h"
#include "korvelle/tests/namespace_objects.h"
#include "korvelle/tests/program_guard.h"
#include "korvelle/tests/view_picture.h"
#include "korvelle/tests/x_display_driver.h"
#include "korvelle/wait_copy_done_thread.h"
#include "korvelle/wait_dlg.h"
#include "platform/component.h"
#include "platform/named_event.h"
#include "platform/object_names.h"
#include "platform/registry.h"
#include "platform/shared_memory_block.h"
#include "platform/single_instance_lock.h"
#include "platform/testing/pump_until.h"
#include "platform/testing/test_environment.h"
#include "tools/mediagen/mediagen.h"

namespace korvelle {
namespace {

using namespace app;
namespace mg = mediagen;

constexpr std::int64_t kStart = 1710403200;  // 2024-03-14 08:00:00
constexpr const char* kMediaKey = "Software\\Velmora\\Vaultkeeper";

QString ProgramPath() { return QString::fromStdString(testing::BuildDir() + "/bin/korvelle"); }

// The test's environment with XDG_RUNTIME_DIR set to `dir`, or removed.
QProcessEnvironment SessionEnvironment(const std::optional<std::string>& dir) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  if (dir) {
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString(*dir));
  } else {
    env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
  }
  return env;
}

// A second start in the same namespace ends at once with 0, silently, whatever session it
// comes from, and leaves the first one's playback time (the day its timeline shows) alone.
TEST(KorvelleProgram, SecondInstanceEndsAtOnceWithZero) {
  auto first = SingleInstanceLock::TryAcquire("Velmora DVR Korvelle 1.0");
  ASSERT_TRUE(first);
  PlaybackTimeBlock* time = OpenPlaybackTimeBlock();
  ASSERT_NE(time, nullptr);
  WriteField(time->ShownDay, 14);
  const std::string otherSession = testing::TempDir() + "/other-session";
  std::filesystem::create_directories(otherSession);
  const std::optional<std::string> sameSession =
      std::getenv("XDG_RUNTIME_DIR") ? std::optional<std::string>(std::getenv("XDG_RUNTIME_DIR"))
                                     : std::nullopt;
  struct Case {
    const char* what;
    std::optional<std::string> runtimeDir;
  };
  for (const Case& c : {Case{"this session", sameSession},
                        Case{"another runtime folder", otherSession},
                        Case{"no runtime folder", std::nullopt}}) {
    SCOPED_TRACE(c.what);
    QProcess second;
    second.setProcessEnvironment(SessionEnvironment(c.runtimeDir));
    second.start(ProgramPath(), {});
    EXPECT_TRUE(second.waitForFinished(10000)) << "the second start runs";
    if (second.state() != QProcess::NotRunning) {
      second.kill();
      second.waitForFinished();
      continue;
    }
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(second.readAllStandardOutput().isEmpty());
    EXPECT_TRUE(second.readAllStandardError().isEmpty());
    EXPECT_EQ(ReadField(time->ShownDay), 14);
  }
}

// A lock that cannot be made (its name taken, and no usable runtime folder either) is no
// second instance: the program starts without the guard and says why on stderr.
TEST(KorvelleProgram, StartsWithoutTheGuardWhenItsLockCannotBeMade) {
  const std::string lockName = "/dev/shm/" + ObjectFileName("Velmora DVR Korvelle 1.0") + ".lock";
  std::filesystem::create_directories(lockName);
  QProcess program;
  program.setProcessEnvironment(SessionEnvironment(testing::TempDir() + "/no-such-folder"));
  program.start(ProgramPath(), {});
  ASSERT_TRUE(program.waitForStarted(10000));
  // The window's controls hold the shared playback time once the window is made.
  const bool windowMade = testing::PumpUntil([&] {
    auto block = SharedMemoryBlock::Open(kPlaybackTimeBlockName, sizeof(PlaybackTimeBlock));
    return (block && !block->zeroed()) || program.state() == QProcess::NotRunning;
  }, 30000) && program.state() == QProcess::Running;
  program.kill();
  program.waitForFinished();
  const QString errors = QString::fromLocal8Bit(program.readAllStandardError());
  std::filesystem::remove(lockName);
  EXPECT_TRUE(windowMade) << "exit code " << program.exitCode();
  EXPECT_TRUE(errors.contains(QStringLiteral("single-instance"))) << errors.toStdString();
  EXPECT_TRUE(errors.contains(QString::fromStdString(ObjectFileName("Velmora DVR Korvelle 1.0"))))
      << errors.toStdString();
}

using testing::Joined;
using testing::ObjectsOf;

// A start leaves its instance lock and shared playback time in /dev/shm while it runs; a
// second start, and a process that opens the playback time and closes it, take none of them
// from it (a third start still ends at once, and an opener still finds the day the first one
// shows). Closed by its close button and the confirmation's OK, the program leaves nothing.
TEST(KorvelleProgram, ACleanCloseLeavesNoSharedObjects) {
  auto display = testing::XDisplayDriver::Connect();
  if (!display) GTEST_SKIP() << "no X display with XTEST";
  mg::ChannelSpec c;
  c.channel = 0;
  c.fps = 5;
  const std::string medium = testing::TempDir() + "/close";
  std::string error;
  ASSERT_TRUE(mg::GenerateMedium(mg::OneFileMedium(mg::Layout::Long, kStart, 4, {c}), medium,
                                 nullptr, &error))
      << error;
  Registry::SetString(Hive::CurrentUser, kMediaKey, "ExternalHdd", medium);
  // A namespace of the started programs alone: this process holds none of its objects.
  const std::string ns = NamespaceSuffix() + "-close";
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("KORVELLE_NAMESPACE"), QString::fromStdString(ns));
  const auto otherStartEndsAtOnce = [&] {
    QProcess other;
    other.setProcessEnvironment(env);
    other.start(ProgramPath(), {});
    const bool ended = other.waitForFinished(10000);
    if (!ended) {
      other.kill();
      other.waitForFinished();
    }
    return ended && other.exitStatus() == QProcess::NormalExit && other.exitCode() == 0;
  };
  // The day the first program's timeline shows, as another opener of the block finds it.
  const auto shownDay = [&] {
    testing::ScopedEnvironmentVariable scope("KORVELLE_NAMESPACE", ns);
    auto block = SharedMemoryBlock::Open(kPlaybackTimeBlockName, sizeof(PlaybackTimeBlock));
    return block ? ReadField(static_cast<PlaybackTimeBlock*>(block->data())->ShownDay) : -1;
  };

  // Whatever the outcome, nothing of the namespace stays behind the test.
  const testing::NamespaceSweep sweep{ns};
  QProcess program;
  testing::ProgramGuard guard(program);
  program.setProcessEnvironment(env);
  program.start(ProgramPath(), {});
  ASSERT_TRUE(program.waitForStarted(10000));
  std::optional<QRect> window;
  ASSERT_TRUE(testing::PumpUntil([&] {
    return program.state() != QProcess::Running ||
           (window = display->ShownWindowOf(program.processId(), {1024, 768}));
  }, 30000) && window) << "no window";
  const auto click = [&](QPoint at) { display->Click(at); };
  const MainSkinRow& connect = MainSkinTable()[MainSkinRowOf(kCmdConnect)];
  click(window->topLeft() + QPoint(connect.x + connect.width / 2, connect.y + connect.height / 2));
  ASSERT_TRUE(testing::PumpUntil([&] { return shownDay() == 14; }, 20000))
      << "the day shown: " << shownDay();
  const std::vector<std::string> running = ObjectsOf(ns);
  EXPECT_EQ(running.size(), 2u) << "while it runs:" << Joined(running);

  EXPECT_TRUE(otherStartEndsAtOnce()) << "a second start";
  EXPECT_EQ(ObjectsOf(ns), running) << "after a second start";
  const int status = [&] {
    const pid_t pid = fork();
    if (pid == 0) {
      setenv("KORVELLE_NAMESPACE", ns.c_str(), 1);
      _exit(SharedMemoryBlock::Open(kPlaybackTimeBlockName, sizeof(PlaybackTimeBlock)) ? 0 : 1);
    }
    int st = -1;
    waitpid(pid, &st, 0);
    return st;
  }();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "an opener of the block";
  EXPECT_EQ(ObjectsOf(ns), running) << "after an opener of the block";
  EXPECT_TRUE(otherStartEndsAtOnce()) << "a third start: the first still holds the guard";
  EXPECT_EQ(shownDay(), 14) << "the first program's playback time";

  const MainSkinRow& close = MainSkinTable()[MainSkinRowOf(kCmdClose)];
  click(window->topLeft() + QPoint(close.x + close.width / 2, close.y + close.height / 2));
  std::optional<QRect> box;
  ASSERT_TRUE(testing::PumpUntil([&] {
    return (box = display->ShownWindowOf(program.processId(), {300, 130})).has_value();
  }, 10000)) << "no confirmation";
  click(box->topLeft() + QPoint(64 + 38, 75 + 18));  // its OK
  ASSERT_TRUE(program.waitForFinished(20000)) << "the program did not end";
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program.exitCode(), 0);
  EXPECT_EQ(Joined(ObjectsOf(ns)), Joined({})) << "after the clean close";
}

bool SameImage(const QPixmap& a, const QPixmap& b) {
  return !a.isNull() && a.toImage().convertToFormat(QImage::Format_ARGB32) ==
                            b.toImage().convertToFormat(QImage::Format_ARGB32);
}

class ProgramRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CLSID clsid;
    if (FAILED(CLSIDFromProgID(kTiledeckProgId, &clsid))) {
      GTEST_SKIP() << "the multi-channel viewer is not in this build";
    }
  }

  // A medium of one 30-second file with channels 1 and 2 (indexes 0 and 1), in `layout`.
  std::string MakeMedium(const std::string& name, mg::Layout layout) {
    const std::string folder = testing::TempDir() + "/" + name;
    mg::ChannelSpec a, b;
    a.channel = 0;
    a.fps = 10;
    b.channel = 1;
    b.fps = 10;
    std::string error;
    mg::Manifest manifest;
    EXPECT_TRUE(mg::GenerateMedium(mg::OneFileMedium(layout, kStart, 30, {a, b}), folder,
                                   &manifest, &error))
        << error;
    return folder;
  }

  // A disc whose one recording (MakeMedium's) is found under 800 names (hard links), as
  // many files as a disc holds: its preparation from a cold cache outlasts the connect's
  // first look at the day's first frame several times over.
  std::string MakeDisc(const std::string& name, mg::Layout layout) {
    const std::string folder = MakeMedium(name, layout);
    std::filesystem::path original;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder)) {
      if (e.path().extension() == ".dvr") original = e.path();
    }
    EXPECT_FALSE(original.empty());
    for (int i = 1; i < 800; ++i) {
      const std::filesystem::path link =
          original.parent_path() / ("copy" + std::to_string(1000 + i) + ".dvr");
      std::filesystem::create_hard_link(original, link);
      std::filesystem::create_hard_link(original.string() + ".eve", link.string() + ".eve");
    }
    return folder;
  }

  void StartWindow() {
    window_ = std::make_unique<CKorvelleDlg>();
    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  }

  void Click(int id) { QTest::mouseClick(window_->Button(id), Qt::LeftButton); }

  bool ShowsBitmap(int id, int bitmap) {
    return SameImage(window_->Button(id)->PickedBitmap(), LoadKorvelleBitmap(bitmap));
  }

  std::unique_ptr<CKorvelleDlg> window_;
};

// Connecting a list medium and opening a single file give their looks; disconnecting and
// closing the file give back the look of nothing connected.
TEST_F(ProgramRunTest, ConnectAndFileLooks) {
  const std::string medium = MakeMedium("hdd", mg::Layout::Long);
  Registry::SetString(Hive::CurrentUser, kMediaKey, "ExternalHdd", medium);
  std::string file;
  for (const auto& e : std::filesystem::recursive_directory_iterator(medium)) {
    if (e.path().extension() == ".dvr") file = e.path().string();
  }
  ASSERT_FALSE(file.empty());
  Registry::SetString(Hive::CurrentUser, kMediaKey, "OpenFile", file);
  StartWindow();
  CKorvelleDlg& w = *window_;

  Click(kCmdConnect);
  ASSERT_TRUE(w.Controller().Connected());
  EXPECT_EQ(w.Button(kCmdConnect)->ToolTipText(), QStringLiteral("disconnect"));
  EXPECT_TRUE(ShowsBitmap(kCmdConnect, 207));
  EXPECT_TRUE(w.Button(kCmdConnect)->isEnabled());
  EXPECT_FALSE(w.MediaList().isEnabled());
  EXPECT_FALSE(w.Button(kCmdFile)->isEnabled());
  EXPECT_NE(w.ReadOut(kIdBrightnessReadout)->text(), QStringLiteral("-"));

  Click(kCmdConnect);
  EXPECT_FALSE(w.Controller().Connected());
  EXPECT_EQ(w.Button(kCmdConnect)->ToolTipText(), QStringLiteral("connect"));
  EXPECT_TRUE(ShowsBitmap(kCmdConnect, 233));
  EXPECT_TRUE(w.MediaList().isEnabled());
  EXPECT_TRUE(w.Button(kCmdFile)->isEnabled());
  EXPECT_EQ(w.ReadOut(kIdBrightnessReadout)->text(), QStringLiteral("-"));
  EXPECT_EQ(w.ReadOut(kIdContrastReadout)->text(), QStringLiteral("-"));

  Click(kCmdFile);
  ASSERT_TRUE(w.Controller().Connected());
  EXPECT_EQ(w.Button(kCmdFile)->ToolTipText(), QStringLiteral("file close"));
  EXPECT_TRUE(ShowsBitmap(kCmdFile, 373));
  EXPECT_FALSE(w.Button(kCmdConnect)->isEnabled());
  EXPECT_TRUE(ShowsBitmap(kCmdConnect, 229));
  EXPECT_FALSE(w.MediaList().isEnabled());

  Click(kCmdFile);
  EXPECT_FALSE(w.Controller().Connected());
  EXPECT_EQ(w.Button(kCmdFile)->ToolTipText(), QStringLiteral("file open"));
  EXPECT_TRUE(ShowsBitmap(kCmdFile, 360));
  EXPECT_TRUE(w.Button(kCmdConnect)->isEnabled());
  EXPECT_TRUE(ShowsBitmap(kCmdConnect, 233));
  EXPECT_TRUE(w.MediaList().isEnabled());
}

// A CD/DVD of recorder type 2 shows the wait box; Cancel there disconnects, and the window
// is left with nothing connected and its read-outs at "-".
TEST_F(ProgramRunTest, CancelledCdDvdWaitLeavesNothingConnected) {
  const std::string medium = MakeMedium("cd", mg::Layout::Short);
  Registry::SetString(Hive::CurrentUser, kMediaKey, "CdDvd", medium);
  StartWindow();
  CKorvelleDlg& w = *window_;
  w.MediaList().setCurrentIndex(2);

  bool boxSeen = false;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (CWaitDlg* box = w.WaitBox(); box && box->isVisible()) {
      boxSeen = true;
      poll.stop();
      QTest::mouseClick(&box->CancelButton(), Qt::LeftButton);
    }
  });
  poll.start(20);
  Click(kCmdConnect);
  poll.stop();

  EXPECT_TRUE(boxSeen);
  EXPECT_EQ(w.WaitBox(), nullptr);
  EXPECT_FALSE(w.Controller().Connected());
  EXPECT_EQ(w.Button(kCmdConnect)->ToolTipText(), QStringLiteral("connect"));
  EXPECT_TRUE(w.Button(kCmdConnect)->isEnabled());
  EXPECT_TRUE(w.MediaList().isEnabled());
  EXPECT_TRUE(w.Button(kCmdFile)->isEnabled());
  EXPECT_EQ(w.ReadOut(kIdBrightnessReadout)->text(), QStringLiteral("-"));
  EXPECT_EQ(w.ReadOut(kIdContrastReadout)->text(), QStringLiteral("-"));
}

// With a file manager that prepares a CD/DVD of recorder type 2: "COPY_DONE" ends the wait
// box and leaves the medium connected; a Cancel whose disconnect the file manager refuses
// (still connected) runs the connect command inside the box without a second box.
TEST_F(ProgramRunTest, OneWaitBoxAtATime) {
  for (bool refuseDisconnect : {false, true}) {
    SCOPED_TRACE(refuseDisconnect ? "Cancel, disconnect refused" : "COPY_DONE");
    auto vault = korvelle::testing::FakeVaultkeeper::Create();
    vault->SetDvrType(2, 2);
    if (refuseDisconnect) vault->SetResult(korvelle::testing::VaultCall::DisconnectMedia, S_FALSE);
    auto copyDone = NamedEvent::Open(WaitCopyDoneThread::kEventName);
    ASSERT_TRUE(copyDone);
    copyDone->Reset();
    window_ = std::make_unique<CKorvelleDlg>(ComPtr<IVaultkeeper>(vault.Get()));
    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    CKorvelleDlg& w = *window_;
    w.MediaList().setCurrentIndex(2);

    int boxesSeen = 0, mostAtOnce = 0;
    CWaitDlg* last = nullptr;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      int up = 0;
      for (QWidget* top : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<CWaitDlg*>(top); box && box->isVisible()) {
          ++up;
          if (box != last) {
            last = box;
            ++boxesSeen;
            if (refuseDisconnect) {
              QTest::mouseClick(&box->CancelButton(), Qt::LeftButton);
            } else {
              QTimer::singleShot(150, [&] { copyDone->Set(); });
            }
          }
        }
      }
      mostAtOnce = std::max(mostAtOnce, up);
    });
    poll.start(10);
    Click(kCmdConnect);
    poll.stop();

    EXPECT_EQ(boxesSeen, 1);
    EXPECT_EQ(mostAtOnce, 1);
    EXPECT_EQ(w.WaitBox(), nullptr);
    EXPECT_TRUE(w.Controller().Connected());
    EXPECT_EQ(w.Button(kCmdConnect)->ToolTipText(), QStringLiteral("disconnect"));
    EXPECT_TRUE(w.Button(kCmdConnect)->isEnabled());
    EXPECT_FALSE(w.MediaList().isEnabled());
    EXPECT_FALSE(copyDone->IsSet());
    window_.reset();
  }
}

// Closing while connected disconnects the medium before the window goes; a Cancel at the
// question leaves it connected.
TEST_F(ProgramRunTest, CloseWhileConnectedDisconnectsFirst) {
  auto vault = korvelle::testing::FakeVaultkeeper::Create();
  window_ = std::make_unique<CKorvelleDlg>(ComPtr<IVaultkeeper>(vault.Get()));
  window_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  Click(kCmdConnect);
  ASSERT_TRUE(vault->Connected());

  QTimer::singleShot(0, [&] {
    QTimer::singleShot(50, [] {
      QTest::keyClick(QApplication::activeModalWidget(), Qt::Key_Escape);
    });
    window_->close();
  });
  QTest::qWait(300);
  EXPECT_TRUE(vault->Connected());
  EXPECT_FALSE(window_->IsClosed());

  QTimer::singleShot(0, [&] {
    QTimer::singleShot(50, [] {
      QTest::keyClick(QApplication::activeModalWidget(), Qt::Key_Return);
    });
    window_->close();
  });
  EXPECT_EQ(QApplication::exec(), 0);
  EXPECT_TRUE(window_->IsClosed());
  EXPECT_FALSE(vault->Connected());
  EXPECT_EQ(vault->CallCount(korvelle::testing::VaultCall::DisconnectMedia), 1);
}

// The rest of a day for the README's picture, so that its timeline shows recordings: eight
// channels recording on and off from 08:01 until 20:00 (one picture a second, no sound,
// every recording type), after the 30-second file the test plays.
void AddTheRestOfTheDay(const std::string& folder) {
  mg::FileSpec day;
  day.startTime = kStart + 60;
  day.seconds = 12 * 3600 - 60;
  day.blockSeconds = 60;
  const char* types = "NMAPSV";
  for (int ch = 0; ch < 8; ++ch) {
    mg::ChannelSpec c;
    c.channel = ch;
    c.fps = 1;
    c.audio = false;
    // From a channel's own first minute, recordings of 10 to 70 minutes with gaps of 20 to
    // 90 minutes between them.
    c.fromSecond = (ch * 37 % 100) * 60;
    int at = c.fromSecond;
    while (at < day.seconds) {
      const int recording = (10 + (at / 60 + ch * 13) % 61) * 60;
      const int gap = (20 + (at / 60 * 7 + ch * 11) % 71) * 60;
      if (at + recording >= day.seconds) break;
      c.gaps.push_back({at + recording, std::min(gap, day.seconds - at - recording)});
      at += recording + gap;
    }
    for (std::size_t i = 0; i <= c.gaps.size(); ++i) c.typeLetters += types[(ch + i) % 6];
    day.channels.push_back(c);
  }
  mg::MediumSpec dayMedium;
  dayMedium.layout = mg::Layout::Long;
  dayMedium.files = {day};
  std::string error;
  EXPECT_TRUE(mg::GenerateMedium(dayMedium, folder, nullptr, &error)) << error;
}

// Connect, pick the day on the calendar, Play: the screen shows the selected channel at the
// time bar's second, read back from the picture's burned-in identity.
TEST_F(ProgramRunTest, ConnectPickADayPlayShowsTheRightFrame) {
  const char* screenshot = std::getenv("KORVELLE_SCREENSHOT");
  const std::string medium = MakeMedium("run", mg::Layout::Long);
  if (screenshot && *screenshot) AddTheRestOfTheDay(medium);
  Registry::SetString(Hive::CurrentUser, kMediaKey, "ExternalHdd", medium);
  StartWindow();
  CKorvelleDlg& w = *window_;

  Click(kCmdConnect);
  ASSERT_TRUE(w.Controller().Connected());
  const int channel = w.Controller().Client().GetDefaultChannel();

  // 14 March 2024: the month begins on a Friday, so the day sits in row 2, column 4.
  QWidget* calendar = w.HostedWidget(kIdDaygrid);
  ASSERT_NE(calendar, nullptr);
  QTest::mouseClick(calendar, Qt::LeftButton, {}, QPoint(20 + 22 * 4 + 10, 51 + 16 * 2 + 8));

  Click(kCmdPlay);
  EXPECT_EQ(w.Controller().PlayState(), kPlay);
  EXPECT_FALSE(w.Button(kCmdPlay)->isEnabled());
  QTest::qWait(2500);

  // The viewer as it paints itself (other tests' windows may cover the X screen).
  QWidget* viewer = w.HostedWidget(kIdTiledeck);
  ASSERT_NE(viewer, nullptr);
  const auto identity = testing::FrameInView(viewer->grab().toImage());
  ASSERT_TRUE(identity) << "no frame identity on the screen";
  EXPECT_EQ(identity->channel, channel);

  ComPtr<IHourline> hourline;
  w.HostedControl(kIdHourline)->QueryInterface(IID_IHourline, hourline.PutVoid());
  int h = -1, m = -1, s = -1;
  hourline->GetTimeBarPosition(&h, &m, &s);
  const std::int64_t timeBar = kStart - 8 * 3600 + h * 3600 + m * 60 + s;
  EXPECT_GT(identity->recordTime, kStart) << "playback moved on from the first second";
  EXPECT_LE(std::abs(identity->recordTime - timeBar), 1)
      << "frame at " << identity->recordTime << ", time bar at " << timeBar;

  // scripts/screenshot.sh: the whole window as the README shows it (a 256-colour PNG).
  if (const char* out = screenshot; out && *out) {
    const QPoint corner = w.mapToGlobal(QPoint(0, 0));
    const QImage shot = QGuiApplication::primaryScreen()
                            ->grabWindow(0, corner.x(), corner.y(), w.width(), w.height())
                            .toImage()
                            .convertToFormat(QImage::Format_Indexed8, Qt::DiffuseDither);
    EXPECT_TRUE(shot.save(QString::fromLocal8Bit(out), "PNG", 9)) << out;
  }
}

// The frame the viewer shows, read from its picture; nothing while it is black.
std::optional<mg::FrameIdentity> ShownFrame(CKorvelleDlg& w) {
  QWidget* viewer = w.HostedWidget(kIdTiledeck);
  if (!viewer) return std::nullopt;
  return testing::FrameInView(viewer->grab().toImage());
}

std::string Describe(const std::optional<mg::FrameIdentity>& f) {
  if (!f) return "no frame";
  return "channel " + std::to_string(f->channel) + " at " + std::to_string(f->recordTime - kStart) +
         "s frame " + std::to_string(f->frameNumber);
}

// A CD/DVD connected from a cold cache and again with a warm one, with nothing but the file
// manager and the window at "COPY_DONE": a disc of recorder type 2 (short layout) shows the
// wait box, which closes by itself once the preparation is done, also when that was before
// the box opened; then the screen shows the selected day's first frame. A disc of the long
// layout shows no box and the same frame.
TEST_F(ProgramRunTest, CdDvdWaitEndsByItselfAndTheFirstFrameShows) {
  for (mg::Layout layout : {mg::Layout::Short, mg::Layout::Long}) {
    const bool waits = layout == mg::Layout::Short;
    SCOPED_TRACE(waits ? "short layout" : "long layout");
    const std::string medium = MakeDisc(waits ? "disc-short" : "disc-long", layout);
    Registry::SetString(Hive::CurrentUser, kMediaKey, "CdDvd", medium);
    StartWindow();
    CKorvelleDlg& w = *window_;
    w.MediaList().setCurrentIndex(2);

    for (const char* pass : {"first connect, cold cache", "reconnect, warm cache"}) {
      SCOPED_TRACE(pass);
      int boxes = 0;
      bool cancelled = false;
      CWaitDlg* seen = nullptr;
      QElapsedTimer up;
      QTimer poll;
      QObject::connect(&poll, &QTimer::timeout, [&] {
        CWaitDlg* box = w.WaitBox();
        if (!box || !box->isVisible()) return;
        if (box != seen) {
          seen = box;
          ++boxes;
          up.start();
        } else if (up.elapsed() > 10000 && !cancelled) {
          cancelled = true;  // it would wait for ever
          QTest::mouseClick(&box->CancelButton(), Qt::LeftButton);
        }
      });
      poll.start(20);
      Click(kCmdConnect);
      poll.stop();

      EXPECT_EQ(boxes, waits ? 1 : 0);
      EXPECT_FALSE(cancelled) << "the wait box did not close by itself";
      ASSERT_TRUE(w.Controller().Connected());
      const mg::FrameIdentity first{w.Controller().Client().GetDefaultChannel(), kStart, 0};
      EXPECT_TRUE(testing::PumpUntil([&] { return ShownFrame(w) == first; }, 8000))
          << "shows " << Describe(ShownFrame(w));

      Click(kCmdConnect);
      ASSERT_FALSE(w.Controller().Connected());
    }
    window_.reset();
  }
}

// Another process of the same namespace from another session (a second start of the
// program, or any process that opens the shared playback time and closes it again) while
// the window shows a day: Play afterwards still shows the recording going on.
TEST_F(ProgramRunTest, AnotherProcessOfTheNamespaceLeavesPlayAlone) {
  auto instance = SingleInstanceLock::TryAcquire("Velmora DVR Korvelle 1.0");  // as the program
  ASSERT_TRUE(instance);
  const std::string medium = MakeMedium("shared", mg::Layout::Long);
  Registry::SetString(Hive::CurrentUser, kMediaKey, "ExternalHdd", medium);
  const std::string otherSession = testing::TempDir() + "/other-session";
  std::filesystem::create_directories(otherSession);

  const std::function<void()> others[] = {
      [&] {
        QProcess second;
        second.setProcessEnvironment(SessionEnvironment(otherSession));
        second.start(ProgramPath(), {});
        EXPECT_TRUE(second.waitForFinished(10000)) << "the second start runs";
      },
      [&] {
        const pid_t pid = fork();
        if (pid == 0) {
          setenv("XDG_RUNTIME_DIR", otherSession.c_str(), 1);
          const bool opened =
              SharedMemoryBlock::Open(kPlaybackTimeBlockName, sizeof(PlaybackTimeBlock)) != nullptr;
          _exit(opened ? 0 : 1);
        }
        int status = -1;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
      }};
  for (std::size_t i = 0; i < std::size(others); ++i) {
    SCOPED_TRACE(i == 0 ? "a second start" : "a process that opens the playback time");
    StartWindow();
    CKorvelleDlg& w = *window_;
    Click(kCmdConnect);
    ASSERT_TRUE(w.Controller().Connected());
    const mg::FrameIdentity first{w.Controller().Client().GetDefaultChannel(), kStart, 0};
    ASSERT_TRUE(testing::PumpUntil([&] { return ShownFrame(w) == first; }, 8000))
        << "shows " << Describe(ShownFrame(w));

    others[i]();
    Click(kCmdPlay);
    EXPECT_TRUE(testing::PumpUntil([&] {
      const auto f = ShownFrame(w);
      return f && f->recordTime >= kStart + 3;
    }, 15000)) << "shows " << Describe(ShownFrame(w));
    Click(kCmdStop);
    window_.reset();
  }
}

}  // namespace
}  // namespace korvelle
