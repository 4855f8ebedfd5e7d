// The program as a user meets it: one instance at a time, and the whole window over a
// generated medium with the real components: connect and disconnect looks, the CD/DVD wait
// cancelled during the file manager's preparation, and connect, pick a day, Play with the
// right frame on the screen.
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

#include "common/ihourline.h"
#include "common/itiledeck.h"
#include "common/testing/fake_vaultkeeper.h"
#include "korvelle/control_ids.h"
#include "korvelle/korvelle_bitmaps.h"
#include "korvelle/korvelle_dlg.h"
#include "korvelle/wait_copy_done_thread.h"
#include "korvelle/wait_dlg.h"
#include "platform/component.h"
#include "platform/named_event.h"
#include "platform/registry.h"
#include "platform/single_instance_lock.h"
#include "platform/testing/test_environment.h"
#include "tools/mediagen/mediagen.h"

namespace korvelle {
namespace {

using namespace app;
namespace mg = mediagen;

constexpr std::int64_t kStart = 1710403200;  // 2024-03-14 08:00:00
constexpr const char* kMediaKey = "Software\\Velmora\\Vaultkeeper";

TEST(KorvelleProgram, SecondInstanceEndsAtOnceWithZero) {
  auto first = SingleInstanceLock::TryAcquire("Velmora DVR Korvelle 1.0");
  ASSERT_TRUE(first);
  QProcess second;
  second.start(QString::fromStdString(testing::BuildDir() + "/bin/korvelle"), {});
  ASSERT_TRUE(second.waitForFinished(10000));
  EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second.exitCode(), 0);
  EXPECT_TRUE(second.readAllStandardOutput().isEmpty());
  EXPECT_TRUE(second.readAllStandardError().isEmpty());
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

// The bounding box of what is not black inside the view's one-pixel frame (the picture).
QRect PictureRect(const QImage& image) {
  QRect box;
  for (int y = 2; y < image.height() - 2; ++y) {
    for (int x = 2; x < image.width() - 2; ++x) {
      if (qGray(image.pixel(x, y)) > 24) box |= QRect(x, y, 1, 1);
    }
  }
  return box;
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
  mg::MediumSpec spec;
  spec.layout = mg::Layout::Long;
  spec.files = {day};
  std::string error;
  EXPECT_TRUE(mg::GenerateMedium(spec, folder, nullptr, &error)) << error;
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
  const QImage screen = viewer->grab().toImage().convertToFormat(QImage::Format_BGR888);
  const QImage picture = screen.copy(PictureRect(screen));
  ASSERT_FALSE(picture.isNull());
  const auto identity = mg::ReadFrameIdentity(picture.constBits(), picture.width(),
                                              picture.height(), picture.bytesPerLine(), false);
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

}  // namespace
}  // namespace korvelle
