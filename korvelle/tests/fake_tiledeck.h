#pragma once
// FakeTiledeck: a viewer that logs every call and answers from a small model. Play answers
// S_OK when the last file data names a file for the shown channel and S_FALSE when it names
// none ("null" or no record), unless the test scripts the answer; picture settings exist
// while connected, the volume while the test says audio is on.
#include <functional>
#include <optional>

#include "common/itiledeck.h"
#include "korvelle/tests/call_log.h"
#include "platform/connection_point.h"

namespace korvelle::app::testing {

class FakeTiledeck final : public ComObject<ITiledeck> {
 public:
  using Label = std::function<std::string(const std::string&)>;
  FakeTiledeck(CallLog& log, Label label) : log_(log), label_(std::move(label)) {}

  // ---- Scripting ----
  void SetVisibleChannelGroup(std::uint32_t group) { group_ = group; }
  // Replaces the model's answer of Play; it runs inside Play (it may fire events).
  void SetPlayAnswer(std::function<HRESULT()> answer) { playAnswer_ = std::move(answer); }
  // Play fires AudioSelect(n) before answering S_OK in play mode 1.
  void SetAudioOnPlay(std::optional<int> n) { audioOnPlay_ = n; }
  void SetAudioAvailable(bool on) { audioOn_ = on; }
  void SetVolume(int v) { volume_ = v; }
  void FireEndOfStream() { events_.Fire([](_ITiledeckEvents* s) { s->EndOfStream(); }); }
  void FireAudioSelect(int n) { events_.Fire([&](_ITiledeckEvents* s) { s->AudioSelect(n); }); }
  void FireReload() { events_.Fire([](_ITiledeckEvents* s) { s->Reload(); }); }
  // The time of the frame on screen that GetShownTime answers; none: S_FALSE.
  void SetShownTime(std::optional<std::int32_t> t) { shownTime_ = t; }

  // ---- Inspection ----
  int Channel() const { return channel_; }
  int Volume() const { return volume_; }
  int PlaybackMode() const { return mode_; }
  bool Playing() const { return playing_; }
  bool IsConnected() const { return connected_; }
  IUnknown* VaultkeeperObject() const { return vaultkeeper_; }

  // ---- ITiledeck ----
  HRESULT put_FileData(const std::string& newVal) override;
  HRESULT put_PlaybackMode(int newVal) override;
  HRESULT get_VisibleChannelGroup(std::uint32_t* pVal) override;
  HRESULT put_ChannelSelect(int newVal) override;
  HRESULT SetVaultkeeperObject(IUnknown* pUnk) override;
  HRESULT Connect() override;
  HRESULT Disconnect() override;
  HRESULT Play() override;
  HRESULT Pause() override;
  HRESULT Stop() override;
  HRESULT SetViewMode(int nViewMode) override;
  HRESULT ShowNextChannels() override;
  HRESULT VideoPropertyIncrement(int nProperty, int nIncrement, int* pVal) override;
  HRESULT AudioPropertyIncrement(int nProperty, int nIncrement, int* pVal) override;
  HRESULT put_DvrType(std::int32_t newVal) override;
  HRESULT Print() override;
  HRESULT Save() override;
  HRESULT Advise(_ITiledeckEvents* sink, std::uint32_t* cookie) override;
  HRESULT Unadvise(std::uint32_t cookie) override;
  HRESULT GetShownTime(std::int32_t* pVal) override;

 private:
  bool ShownChannelHasFile() const;

  CallLog& log_;
  Label label_;
  ConnectionPoint<_ITiledeckEvents> events_;
  std::uint32_t group_ = 0xFF;
  std::function<HRESULT()> playAnswer_;
  std::optional<int> audioOnPlay_;
  bool audioOn_ = false;
  std::string fileData_;
  int channel_ = 0;
  int mode_ = 0;
  bool playing_ = false;
  bool connected_ = false;
  int brightness_ = 5;
  int contrast_ = 5;
  int volume_ = 7;
  IUnknown* vaultkeeper_ = nullptr;
  std::optional<std::int32_t> shownTime_;
};

}  // namespace korvelle::app::testing
