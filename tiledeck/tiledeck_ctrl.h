#pragma once
// CTiledeckCtrl: the multi-channel viewer control. It answers ITiledeck (events through its
// connection point) and IWidgetControl; its window is made on the host's first request, which
// also creates the view and the frame export object. Every member is carried out by the
// panel; a failure of the hosted viewer (E_POINTER when there is none) is the member's result.
#include <QPointer>
#include <memory>

#include "common/itiledeck.h"
#include "platform/connection_point.h"
#include "platform/widget_control.h"
#include "tiledeck/tiledeck_panel.h"
#include "tiledeck/tiledeck_window.h"

namespace korvelle::tiledeck {

class CTiledeckCtrl final : public ComObject<ITiledeck, IWidgetControl> {
 public:
  explicit CTiledeckCtrl(TiledeckServices services = DefaultTiledeckServices());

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

  // IWidgetControl: the control's window, made (with its view) on the first call.
  QWidget* GetWidget(QWidget* parent) override;

  CTiledeckPanel& Panel() { return *panel_; }
  CTiledeckWindow* Window() const { return window_; }

 private:
  ~CTiledeckCtrl() override;

  // The window's private messages: each fires its event before it returns.
  void OnMessage(unsigned message, long lParam);

  korvelle::ConnectionPoint<_ITiledeckEvents> events_;
  std::unique_ptr<CTiledeckPanel> panel_;
  QPointer<CTiledeckWindow> window_;
};

}  // namespace korvelle::tiledeck
