#pragma once
// The control in a window of its own with the real single-channel viewer, stream source and
// renderer, found in a class registry of the test's own (a copy of the build's, plus the fake
// export object), over a generated medium, driven as the main program drives it.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QCoreApplication>
#include <QImage>
#include <filesystem>
#include <optional>

#include "common/export_folders.h"
#include "common/testing/jpeg_file_reader.h"
#include "platform/component.h"
#include "platform/testing/pump_until.h"
#include "source/tests/reelfeed_test_support.h"
#include "tiledeck/tests/fake_stillcast.h"
#include "tiledeck/tiledeck_ctrl.h"

namespace korvelle::tiledeck::testing {

namespace fs = std::filesystem;
namespace kt = korvelle::testing;
using korvelle::mediagen::FrameIdentity;
using korvelle::mediagen::Layout;

inline std::int64_t Start() { return kt::UtcTime(2024, 3, 14, 10, 0, 0); }

// The view's video rectangle in mode 1: the viewer's video window one pixel inside the cell.
inline const QRect kVideoRect(1, 1, 800, 584);

inline std::optional<FrameIdentity> IdentityIn(const QImage& picture) {
  const QImage bgr = picture.convertToFormat(QImage::Format_BGR888);
  return korvelle::mediagen::ReadFrameIdentity(bgr.constBits(), bgr.width(), bgr.height(),
                                               static_cast<int>(bgr.bytesPerLine()), false);
}

// The class registry of the test: the build's components, and the fake export object.
inline void UseOwnClassRegistry() {
  const std::string classes = kt::TempDir() + "/classes.ini";
  fs::copy_file(kt::BuildDir() + "/lib/korvelle-classes.ini", classes,
                fs::copy_options::overwrite_existing);
  setenv("KORVELLE_CLASSES", classes.c_str(), 1);
  ASSERT_EQ(RegisterComponentLibrary(FAKE_STILLCAST_PATH), S_OK);
}

class Player final : public _ITiledeckEvents {
 public:
  explicit Player(const kt::Medium& medium, QWidget* host = nullptr)
      : medium_(medium), host_(host ? host : &ownHost_) {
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
    if (host_ == &ownHost_) ownHost_.resize(802, 586);
    QWidget* w = ctrl_->GetWidget(host_);
    EXPECT_NE(w, nullptr);
    w->setGeometry(0, 0, 802, 586);
    host_->show();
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
    // Without a record of the shown channel: another channel's only.
    const std::string fileData = std::string(withRecord ? "0" : "1") + "\x1e" + medium_.path +
                                 "\x1e" + std::to_string(time) + "\x1e";
    ctrl_->Stop();
    EXPECT_EQ(ctrl_->put_FileData(fileData), S_OK);
    EXPECT_EQ(ctrl_->put_PlaybackMode(mode), S_OK);
    return ctrl_->Play();
  }

  QImage Screen() { return ctrl_->Window()->grab().toImage(); }
  QWidget* Widget() { return ctrl_->Window(); }
  std::optional<FrameIdentity> Shown() { return IdentityIn(Screen().copy(kVideoRect)); }

  bool PumpUntil(const std::function<bool()>& done, int ms) {
    return korvelle::testing::PumpUntil(done, ms);
  }
  bool Shows(const FrameIdentity& f, int ms = 8000) {
    if (PumpUntil([&] { return Shown() == f; }, ms)) return true;
    const auto shown = Shown();
    ADD_FAILURE() << "on screen: "
                  << (shown ? std::to_string(shown->recordTime - f.recordTime) + " s from the frame, frame " +
                                  std::to_string(shown->frameNumber)
                            : std::string("no frame"));
    return false;
  }
  FrameIdentity Key(int second) const { return {0, Start() + second, 0}; }

  int ends = 0;
  std::vector<int> audioSelects;
  std::vector<std::string> boxes;

 private:
  const kt::Medium& medium_;
  ComPtr<kt::FakeVaultkeeper> vault_;
  ComPtr<CTiledeckCtrl> ctrl_;
  QWidget ownHost_;
  QWidget* host_;
  std::uint32_t cookie_ = 0;
};

inline kt::Medium Media(Layout layout, const char* name) {
  return kt::Generate(kt::OneFile(layout, Start(), 4, {kt::OneChannel(0, {{0, 0}})}),
                      std::string(name) + (layout == Layout::Long ? "-long" : "-short"));
}

}  // namespace korvelle::tiledeck::testing
