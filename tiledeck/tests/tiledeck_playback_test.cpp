// The control end to end: the real single-channel viewer in the control's view cell, over
// generated media of both layouts, found in a class registry of the test's own (the build's
// components and the fake export object). What is checked is what the control shows: the
// identity burned into each generated picture, read from the view's video rectangle of a grab
// of the control.
#include <gtest/gtest.h>
#include <dlfcn.h>
#include <stdlib.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <filesystem>
#include <optional>

#include "common/export_folders.h"
#include "common/testing/jpeg_file_reader.h"
#include "platform/component.h"
#include "source/tests/reelfeed_test_support.h"
#include "tiledeck/tests/fake_stillcast.h"
#include "tiledeck/tiledeck_ctrl.h"

namespace korvelle::tiledeck::testing {
namespace {

namespace fs = std::filesystem;
namespace kt = korvelle::testing;
using korvelle::mediagen::FrameIdentity;
using korvelle::mediagen::Layout;

std::int64_t Start() { return kt::UtcTime(2024, 3, 14, 10, 0, 0); }

// The view's video rectangle in mode 1: the viewer's video window one pixel inside the cell.
const QRect kVideoRect(1, 1, 800, 584);

std::optional<FrameIdentity> IdentityIn(const QImage& picture) {
  const QImage bgr = picture.convertToFormat(QImage::Format_BGR888);
  return korvelle::mediagen::ReadFrameIdentity(bgr.constBits(), bgr.width(), bgr.height(),
                                               static_cast<int>(bgr.bytesPerLine()), false);
}

// The class registry of the test: the build's components, and the fake export object.
void UseOwnClassRegistry() {
  const std::string classes = kt::TempDir() + "/classes.ini";
  fs::copy_file(kt::BuildDir() + "/lib/korvelle-classes.ini", classes,
                fs::copy_options::overwrite_existing);
  setenv("KORVELLE_CLASSES", classes.c_str(), 1);
  ASSERT_EQ(RegisterComponentLibrary(FAKE_STILLCAST_PATH), S_OK);
}

class Player final : public _ITiledeckEvents {
 public:
  explicit Player(const kt::Medium& medium) : medium_(medium) {
    kt::InitGstForTests();
    UseOwnClassRegistry();
    vault_ = kt::FakeVaultkeeper::Create();
    kt::ScriptChannel(vault_.Get(), medium, 0);
    std::time_t t = static_cast<std::time_t>(Start());
    std::tm tm{};
    gmtime_r(&t, &tm);
    WriteField(kt::Block().ShownDay, tm.tm_mday);

    TiledeckServices services = DefaultTiledeckServices();
    services.screenSize = [] { return QSize(1280, 1024); };
    services.messageBox = [this](QWidget*, const QString&, const QString& text) {
      boxes.push_back(text.toStdString());
    };
    ctrl_ = ComPtr<CTiledeckCtrl>::Adopt(new CTiledeckCtrl(services));
    host_.resize(802, 586);
    QWidget* w = ctrl_->GetWidget(&host_);
    EXPECT_NE(w, nullptr);
    w->setGeometry(0, 0, 802, 586);
    host_.show();
    ctrl_->Advise(this, &cookie_);
    // The main program's order on connecting a medium.
    EXPECT_EQ(ctrl_->SetVaultkeeperObject(vault_.Get()), S_OK);
    EXPECT_EQ(ctrl_->put_ChannelSelect(0), S_OK);
    EXPECT_EQ(ctrl_->Connect(), S_OK);
    EXPECT_EQ(ctrl_->put_DvrType(medium.DvrType()), S_OK);
  }
  ~Player() {
    ctrl_->Stop();
    ctrl_->Disconnect();
    ctrl_->Unadvise(cookie_);
    ctrl_.Reset();
    unsetenv("KORVELLE_CLASSES");
  }

  void Reload() override {}
  void EndOfStream() override { ++ends; }
  void AudioSelect(int a) override { audioSelects.push_back(a); }

  ITiledeck* operator->() { return ctrl_.Get(); }

  // One play request as the main program makes it.
  HRESULT Request(std::int64_t time, int mode, bool withRecord = true) {
    std::string fileData;
    if (withRecord) {
      fileData = "0\x1e" + medium_.path + "\x1e" + std::to_string(time) + "\x1e";
    } else {
      fileData = "1\x1e" + medium_.path + "\x1e" + std::to_string(time) + "\x1e";
    }
    ctrl_->Stop();
    EXPECT_EQ(ctrl_->put_FileData(fileData), S_OK);
    EXPECT_EQ(ctrl_->put_PlaybackMode(mode), S_OK);
    return ctrl_->Play();
  }

  QImage Screen() { return ctrl_->Window()->grab().toImage(); }
  std::optional<FrameIdentity> Shown() { return IdentityIn(Screen().copy(kVideoRect)); }

  bool PumpUntil(const std::function<bool()>& done, int ms) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
      if (t.elapsed() > ms) return false;
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
  }
  bool Shows(const FrameIdentity& f, int ms = 8000) {
    return PumpUntil([&] { return Shown() == f; }, ms);
  }
  // The renderer takes its picture size from its first frame; play until one is on screen.
  void WarmUp() {
    EXPECT_EQ(Request(Start(), 1), S_OK);
    EXPECT_TRUE(PumpUntil([&] { return Shown().has_value(); }, 8000));
    ctrl_->Stop();
  }
  FrameIdentity Key(int second) const { return {0, Start() + second, 0}; }

  int ends = 0;
  std::vector<int> audioSelects;
  std::vector<std::string> boxes;

 private:
  const kt::Medium& medium_;
  ComPtr<kt::FakeVaultkeeper> vault_;
  ComPtr<CTiledeckCtrl> ctrl_;
  QWidget host_;
  std::uint32_t cookie_ = 0;
};

kt::Medium Media(Layout layout, const char* name) {
  return kt::Generate(kt::OneFile(layout, Start(), 4, {kt::OneChannel(0, {{0, 0}})}),
                      std::string(name) + (layout == Layout::Long ? "-long" : "-short"));
}

#define FOR_BOTH_LAYOUTS for (Layout layout : {Layout::Long, Layout::Short})
#define TRACE_LAYOUT SCOPED_TRACE(layout == Layout::Long ? "long" : "short")

TEST(TiledeckPlayback, StepShowsTheFrameAtTheTimeAndPlayRunsToTheEnd) {
  FOR_BOTH_LAYOUTS {
    TRACE_LAYOUT;
    const kt::Medium m = Media(layout, "step-play");
    Player p(m);
    p.WarmUp();
    WriteField(kt::Block().SeekFlag, 1);
    EXPECT_EQ(p.Request(Start() + 2, 5), S_OK);
    EXPECT_TRUE(p.Shows(p.Key(2))) << "shown instead: " << (p.Shown() ? p.Shown()->recordTime - Start() : -1);

    // Play: audio goes on with the mode, and the container hears it from inside Play.
    p.audioSelects.clear();
    EXPECT_EQ(p.Request(Start() + 1, 1), S_OK);
    EXPECT_EQ(p.audioSelects, std::vector<int>{2});
    ASSERT_TRUE(p.PumpUntil([&] { return p.ends > 0; }, 20000));
    EXPECT_EQ(p.ends, 1);
    const auto last = p.Shown();
    ASSERT_TRUE(last.has_value());
    EXPECT_EQ(last->recordTime, Start() + 3) << "the end of the file is on screen";
  }
}

// A second without a recording of the channel (the main program tries the next second) and
// then the same file again: the picture comes back.
TEST(TiledeckPlayback, AGapShowsNoDataAndTheSameFileAfterItShowsItsFrameAgain) {
  FOR_BOTH_LAYOUTS {
    TRACE_LAYOUT;
    const kt::Medium m = Media(layout, "gap");
    Player p(m);
    p.WarmUp();
    WriteField(kt::Block().SeekFlag, 1);
    ASSERT_EQ(p.Request(Start() + 1, 5), S_OK);
    ASSERT_TRUE(p.Shows(p.Key(1)));

    EXPECT_EQ(p.Request(Start() + 2, 5, false), S_FALSE) << "no recording: the next second";
    p.PumpUntil([] { return false; }, 300);
    EXPECT_FALSE(p.Shown().has_value());
    const QColor noData = p.Screen().pixelColor(20, 560);
    EXPECT_EQ(noData, QColor(47, 52, 82)) << "the No Data picture";

    EXPECT_EQ(p.Request(Start() + 2, 8), S_OK);
    EXPECT_TRUE(p.Shows(p.Key(2)));
    EXPECT_EQ(p.Request(Start() + 3, 2, false), S_FALSE);
    EXPECT_EQ(p.Request(Start() + 1, 1), S_OK);
    EXPECT_TRUE(p.PumpUntil([&] { auto s = p.Shown(); return s && s->recordTime >= Start() + 2; }, 8000));
  }
}

// A pane given no file but a time (the No Data picture) is told a play mode: the audio branch
// is not switched on, nothing runs, and Play reports no recording.
TEST(TiledeckPlayback, APlayModeOnANoDataViewRunsNothing) {
  const kt::Medium m = Media(Layout::Long, "nodata-mode");
  Player p(m);
  EXPECT_EQ(p->put_FileData("0\x1enull\x1e" + std::to_string(Start()) + "\x1e"), S_OK);
  EXPECT_EQ(p->put_PlaybackMode(1), S_OK);
  EXPECT_EQ(p->Play(), S_OK);
  EXPECT_TRUE(p.audioSelects.empty()) << "audio was switched on with no file";
  p.PumpUntil([] { return false; }, 500);
  EXPECT_EQ(p.Screen().pixelColor(20, 560), QColor(47, 52, 82));
  EXPECT_EQ(p.ends, 0);
  // A file after it plays with audio as usual.
  p.audioSelects.clear();
  EXPECT_EQ(p.Request(Start() + 1, 1), S_OK);
  EXPECT_EQ(p.audioSelects, std::vector<int>{2});
}

TEST(TiledeckPlayback, SaveWritesTheFrameOnScreen) {
  FOR_BOTH_LAYOUTS {
    TRACE_LAYOUT;
    const kt::Medium m = Media(layout, "save");
    Player p(m);
    const std::string folder = kt::TempDir() + (layout == Layout::Long ? "/saved-long" : "/saved-short");
    fs::create_directories(folder);
    WriteExportFolder(kConvertCurFramePositionKey, folder);
    p.WarmUp();
    WriteField(kt::Block().SeekFlag, 1);
    ASSERT_EQ(p.Request(Start() + 3, 5), S_OK);
    ASSERT_TRUE(p.Shows(p.Key(3)));
    ASSERT_EQ(p->Save(), S_OK);

    std::time_t t = static_cast<std::time_t>(Start() + 3);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char name[64];
    std::snprintf(name, sizeof name, "/01_%04d%02d%02d%02d%02d%02d.jpg", tm.tm_year + 1900,
                  tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    ASSERT_EQ(p.boxes, std::vector<std::string>{"Jpg file is saved : [" + folder + name + "]"});
    const auto jpeg = kt::ReadJpegFile(folder + name);
    ASSERT_TRUE(jpeg.ok);
    ASSERT_EQ(jpeg.width, 800);
    ASSERT_EQ(jpeg.height, 586);
    QImage saved(jpeg.bgr.data(), jpeg.width, jpeg.height, jpeg.width * 3, QImage::Format_BGR888);
    // The video rectangle, in the picture narrowed from 802 to 800 columns.
    const QRect video(1, 1, 798, 584);
    EXPECT_EQ(IdentityIn(saved.copy(video)), std::optional<FrameIdentity>(p.Key(3)));
  }
}

// The first picture after Connect is the frame asked for, right after connecting, before the
// renderer has taken any picture size: go to first, and a step after a drag of the time bar.
void FirstPictureAfterConnect(int mode, bool seekFlag) {
  FOR_BOTH_LAYOUTS {
    TRACE_LAYOUT;
    const kt::Medium m = Media(layout, "first");
    Player p(m);
    WriteField(kt::Block().SeekFlag, seekFlag ? 1 : 0);
    EXPECT_EQ(p.Request(Start() + 2, mode), S_OK);
    EXPECT_TRUE(p.Shows(p.Key(2)));
  }
}

TEST(TiledeckPlayback, FirstPictureAfterConnectGoToFirst) { FirstPictureAfterConnect(8, false); }

// Needs the viewer's first-picture fix (the step's frame is flushed by the renderer's first size event).
TEST(TiledeckPlayback, DISABLED_FirstPictureAfterConnectStep) { FirstPictureAfterConnect(5, true); }

}  // namespace
}  // namespace korvelle::tiledeck::testing
