#pragma once
// CTiledeckPanel: the multi-channel viewer's logic. It owns the view (one hosted
// single-channel viewer) and the frame export object; reads the file data of a time and
// gives the shown channel's file to the view, lays the view out in the cells of the view
// modes, moves it between channels, passes the play commands on, turns the view's events into
// the control's, and prints or saves what the control shows.
//
// Operations raise ComError when the view fails (or there is none); the control turns that
// into its member's result.
#include <QImage>
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/istillcast.h"
#include "tiledeck/monopane_host.h"
#include "tiledeck/tiledeck_services.h"

namespace korvelle::tiledeck {

// The control window's private messages: the panel sends them, the control fires the event
// before the send returns.
inline constexpr unsigned kWmUser = 0x0400;
inline constexpr unsigned WM_FIRE_RELOAD = kWmUser + 1;
inline constexpr unsigned WM_FIRE_ENDOFSTREAM = kWmUser + 2;
inline constexpr unsigned WM_FIRE_AUDIOSELECT = kWmUser + 3;

inline constexpr int kViewControlId = 301;
// Recorder type before the first DvrType: counts 8 channels.
inline constexpr std::int32_t kInitialDvrType = 0;

class CTiledeckPanel {
 public:
  using SendMessageFn = std::function<void(unsigned message, long lParam)>;

  CTiledeckPanel(TiledeckServices services, SendMessageFn sendMessage);
  virtual ~CTiledeckPanel();
  CTiledeckPanel(const CTiledeckPanel&) = delete;
  CTiledeckPanel& operator=(const CTiledeckPanel&) = delete;

  int InitViews(QWidget* controlWindow);
  void ClearViews();
  void ParseFileData(const std::string& fileData);
  void PlaybackMode(int mode);
  void Connect();
  void Disconnect();
  int Play();
  int Pause();
  int Stop();
  // The time of the frame the view shows from its last run; false when none.
  bool ShownTime(std::int32_t* seconds);
  std::uint32_t VisibleChannelGroup();
  void ChannelSelect(int channel);
  void SetVaultkeeperObject(IUnknown* vault);
  void LayoutViews(int viewMode);
  void ShowNextChannels();
  int VideoPropertyIncrement(int property, int increment);
  int AudioPropertyIncrement(int property, int increment);
  void DvrType(std::int32_t type);
  void SelectView(int channel, int selection);
  void OnViewAudioSelect(int channel, int audioSelect);
  void OnViewEndOfStream();
  void FillBackground();

  int PrintCapture();
  void SaveCurrentFrame();

  // The control window's client area as it shows on the screen, cut to the screen's size.
  QImage Capture() const;

  int ViewMode() const { return viewMode_; }
  bool Loaded() const { return loaded_; }
  int PlaybackModeValue() const { return playbackMode_; }
  std::int32_t RecorderType() const { return dvrType_; }
  IStillcast* Stillcast() const { return stillcast_.Get(); }
  CMonopaneHost* ViewHost() const { return views_.empty() ? nullptr : views_.front().get(); }

 private:
  CMonopaneHost& View();
  void PlaceView(CMonopaneHost& view, const QRect& rect, int viewIndex);

  TiledeckServices services_;
  SendMessageFn sendMessage_;
  std::int32_t dvrType_ = kInitialDvrType;
  QPointer<QWidget> controlWindow_;
  std::vector<std::unique_ptr<CMonopaneHost>> views_;
  int viewMode_ = 1;
  bool loaded_ = false;
  int playbackMode_ = 0;
  ComPtr<IStillcast> stillcast_;
};

}  // namespace korvelle::tiledeck
