// Plays one channel of a backup medium in a single-channel viewer: the demo of the player
// until the main window exists. The medium folder is given to the file manager as the
// external disk; the channel's first recording of the newest recorded day plays.
//   kvplay <medium folder> [channel 1-16]
#include <QApplication>
#include <QMessageBox>
#include <QString>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "common/imonopane.h"
#include "common/ivaultkeeper.h"
#include "platform/media_element.h"
#include "common/playback_time_block.h"
#include "platform/component.h"
#include "platform/registry.h"
#include "platform/widget_control.h"

namespace {

using korvelle::ComPtr;

constexpr char kFieldEnd = '\x1e';

// The path and start time of a channel in a FileData string; empty when it has none.
std::pair<std::string, std::int32_t> ChannelFile(const std::string& fileData, int channel) {
  std::size_t at = 0;
  for (;;) {
    std::string field[3];
    for (auto& f : field) {
      const std::size_t end = fileData.find(kFieldEnd, at);
      if (end == std::string::npos) return {};
      f = fileData.substr(at, end - at);
      at = end + 1;
    }
    if (std::atoi(field[0].c_str()) == channel && field[1] != "null")
      return {field[1], static_cast<std::int32_t>(std::atol(field[2].c_str()))};
  }
}

class EndWatcher final : public _IMonopaneEvents {
 public:
  void ViewSelect(int) override {}
  void AudioSelect(int) override {}
  void EndOfStream() override { std::printf("kvplay: end of the recording\n"); }
};

int Fail(const char* what) {
  std::fprintf(stderr, "kvplay: %s\n", what);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 2) return Fail("usage: kvplay MEDIUM_FOLDER [CHANNEL 1-16]");
  const int channel = argc > 2 ? std::atoi(argv[2]) - 1 : 0;
  if (channel < 0 || channel > 15) return Fail("the channel is 1 to 16");

  korvelle::Registry::SetString(korvelle::Hive::CurrentUser, "Software\\Velmora\\Vaultkeeper",
                                "ExternalHdd", argv[1]);
  ComPtr<IVaultkeeper> vault;
  if (FAILED(korvelle::CreateInstance(CLSID_Vaultkeeper, &vault)))
    return Fail("the file manager is not registered (build the project first)");
  std::int32_t dvrType = 0, recordDate = 0;
  vault->GetDvrType(0, &dvrType);
  if (vault->ConnectMedia(0) != S_OK) return Fail("no backup files in that folder");
  vault->GetRecordDate(&recordDate);
  const std::time_t t = recordDate;
  std::tm day{};
  gmtime_r(&t, &day);
  std::uint32_t dayState = 0;
  std::string timeState;
  vault->GetDayState(day.tm_year + 1900, day.tm_mon + 1, &dayState);
  vault->GetTimeState(day.tm_mday, &timeState);

  // The first second of the day at which the channel has a recording.
  std::pair<std::string, std::int32_t> file;
  for (int s = 0; s < 86400 && file.first.empty(); ++s) {
    std::string fileData;
    vault->GetFileData(s / 3600, s / 60 % 60, s % 60, &fileData);
    file = ChannelFile(fileData, channel);
  }
  if (file.first.empty()) return Fail("the channel has no recording on the newest day");

  // The timeline would tell the source which day it shows.
  korvelle::PlaybackTimeBlockModuleScope block;
  if (auto* view = korvelle::PlaybackTimeView()) korvelle::WriteField(view->ShownDay, day.tm_mday);

  QWidget window;
  window.setWindowTitle(QStringLiteral("Korvelle - channel %1").arg(channel + 1));
  window.resize(722, 482);
  ComPtr<IMonopane> pane;
  if (FAILED(korvelle::CreateInstanceByProgId(kMonopaneProgId, IID_IMonopane, pane.PutVoid())))
    return Fail("the single-channel viewer is not registered");
  auto control = pane.As<IWidgetControl>();
  QWidget* paneWidget = control ? control->GetWidget(&window) : nullptr;
  if (!paneWidget) return Fail("the viewer could not build its graph");
  paneWidget->setGeometry(0, 0, 722, 482);
  EndWatcher watcher;
  std::uint32_t cookie = 0;
  pane->Advise(&watcher, &cookie);
  pane->put_DvrType(dvrType);
  pane->put_ChannelIndex(channel);
  pane->put_ViewIndex(0);
  pane->SetVaultkeeperObject(vault.Get());
  pane->SetDisplaySize(722, 482);
  pane->SetFileData(file.first, file.second);
  pane->SetPlaybackMode(1);
  window.show();
  pane->Play();
  const int rc = app.exec();
  pane->Stop();
  pane->Unadvise(cookie);
  // The graph goes, and its streaming threads with it, while Qt is still there.
  control.Reset();
  pane.Reset();
  korvelle::EndMediaThreads();
  return rc;
}
