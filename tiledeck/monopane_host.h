#pragma once
// CMonopaneHost: one hosted single-channel viewer in its cell window, with the cached
// picture and volume settings. Every operation that reaches the viewer raises E_POINTER when
// there is none; the play and file calls raise the viewer's failure; property gets and puts
// pass on what the viewer answers and ignore its result.
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <memory>
#include <string>

#include "common/imonopane.h"
#include "platform/unknown.h"

namespace korvelle::tiledeck {

class CMonopaneSink;
class CTiledeckPanel;
struct TiledeckServices;

class CMonopaneHost {
 public:
  // Makes the cell window in `parent` at `cell` (shown), creates the viewer inside it and
  // advises the sink. Without a viewer the window still exists.
  CMonopaneHost(CTiledeckPanel* panel, const TiledeckServices& services, QWidget* parent,
                const QRect& cell, int controlId);
  virtual ~CMonopaneHost();
  CMonopaneHost(const CMonopaneHost&) = delete;
  CMonopaneHost& operator=(const CMonopaneHost&) = delete;

  void Move(const QRect& rect);
  void Show(bool show);
  // The window's own hidden flag: a view shown inside a control not yet on screen counts.
  bool IsVisible() const;

  int ChannelIndex();
  void SetChannelIndex(int c);
  int ViewIndex();
  void SetViewIndex(int v);
  int ViewSelect();
  void SetViewSelect(int v);
  int AudioSelect();
  void SetAudioSelect(int a);
  std::int32_t TimeOffset();
  void SetDvrType(std::int32_t t);
  std::string FilePath();

  void SetVaultkeeperObject(IUnknown* vault);
  void SetFileData(const std::string& path, std::int32_t time);
  void SetPlaybackMode(int mode);
  void Connect();
  void Disconnect();
  void Play();
  void Pause();
  void Stop();
  void SetDisplaySize(int width, int height);

  int GetVideoProperty(int n);
  int SetVideoProperty(int n, int value);
  int GetAudioProperty(int n);
  int SetAudioProperty(int n, int value);

  QWidget* Window() const { return window_; }
  QWidget* PaneWidget() const { return paneWidget_; }
  IMonopane* Monopane() const { return monopane_.Get(); }
  int ControlId() const { return controlId_; }

 private:
  IMonopane* Pane();

  CTiledeckPanel* panel_;
  QPointer<QWidget> window_;
  QPointer<QWidget> paneWidget_;
  ComPtr<IMonopane> monopane_;
  std::unique_ptr<CMonopaneSink> sink_;
  int videoProperty0_ = -1;
  int videoProperty1_ = -1;
  int audioProperty0_ = -1;
  int controlId_;
};

}  // namespace korvelle::tiledeck
