/*
 * Each ITiledeck member is passed to the panel through Guard, so a ComError thrown inside the
 * panel becomes that member's HRESULT. Until GetWidget has made the window and the view, the
 * panel's View() throws E_POINTER, so view members return E_POINTER. The panel reports back
 * through the lambda given at construction, and OnMessage turns those messages into events on the
 * connection point.
 */
#include "tiledeck/tiledeck_ctrl.h"

#include "tiledeck/com_error.h"

namespace korvelle::tiledeck {
namespace {

// Runs a panel operation; a failure raised by the view is the member's result.
template <class Fn>
HRESULT Guard(Fn&& fn) {
  try {
    // Only ComError is caught here; any other exception leaves the member.
    return fn();
  } catch (const ComError& e) {
    return e.hr;
  }
}

}  // namespace

// The panel holds a callback that captures this, so the panel must be destroyed before the control
// is.
CTiledeckCtrl::CTiledeckCtrl(TiledeckServices services)
    : panel_(std::make_unique<CTiledeckPanel>(
          std::move(services), [this](unsigned m, long l) { OnMessage(m, l); })) {}

// The panel goes first (views cleared, the export object released), then the window.
CTiledeckCtrl::~CTiledeckCtrl() {
  // Reset first, so that no panel callback reaches OnMessage while the control is being torn down.
  panel_.reset();
  // The QPointer is null if the window was already deleted, for example with its parent, and
  // deleting null does nothing.
  delete window_.data();
}

QWidget* CTiledeckCtrl::GetWidget(QWidget* parent) {
  if (window_) {
    // A null parent, or the same parent, keeps the window where it is.
    if (parent && window_->parentWidget() != parent) window_->setParent(parent);
    return window_;
  }
  window_ = new CTiledeckWindow(parent);
  // The first call also creates the export object and the single view, placed in cell 0 of view
  // mode 1.
  panel_->InitViews(window_);
  return window_;
}

void CTiledeckCtrl::OnMessage(unsigned message, long lParam) {
  switch (message) {
    case WM_FIRE_RELOAD:
      events_.Fire([](_ITiledeckEvents* s) { s->Reload(); });
      break;
    case WM_FIRE_ENDOFSTREAM:
      events_.Fire([](_ITiledeckEvents* s) { s->EndOfStream(); });
      break;
    case WM_FIRE_AUDIOSELECT:
      // lParam carries the audio selection, for example 2 when Play switches audio on.
      events_.Fire([&](_ITiledeckEvents* s) { s->AudioSelect(static_cast<int>(lParam)); });
      break;
    default:
      break;
  }
}

HRESULT CTiledeckCtrl::put_FileData(const std::string& newVal) {
  return Guard([&] {
    panel_->ParseFileData(newVal);
    return S_OK;
  });
}

HRESULT CTiledeckCtrl::put_PlaybackMode(int newVal) {
  return Guard([&] {
    panel_->PlaybackMode(newVal);
    return S_OK;
  });
}

HRESULT CTiledeckCtrl::get_VisibleChannelGroup(std::uint32_t* pVal) {
  // Checked before Guard, so a null pointer never reaches the panel.
  if (!pVal) return E_POINTER;
  return Guard([&] {
    *pVal = panel_->VisibleChannelGroup();
    return S_OK;
  });
}

HRESULT CTiledeckCtrl::put_ChannelSelect(int newVal) {
  return Guard([&] {
    panel_->ChannelSelect(newVal);
    return S_OK;
  });
}

HRESULT CTiledeckCtrl::SetVaultkeeperObject(IUnknown* pUnk) {
  return Guard([&] {
    panel_->SetVaultkeeperObject(pUnk);
    return S_OK;
  });
}

HRESULT CTiledeckCtrl::Connect() {
  return Guard([&] {
    panel_->Connect();
    return S_OK;
  });
}

HRESULT CTiledeckCtrl::Disconnect() {
  return Guard([&] {
    panel_->Disconnect();
    return S_OK;
  });
}

HRESULT CTiledeckCtrl::Play() {
  // A panel result of 0, for example when nothing is loaded, becomes S_FALSE.
  return Guard([&] { return panel_->Play() ? S_OK : S_FALSE; });
}

HRESULT CTiledeckCtrl::Pause() {
  return Guard([&] { return panel_->Pause() ? S_OK : S_FALSE; });
}

HRESULT CTiledeckCtrl::Stop() {
  return Guard([&] { return panel_->Stop() ? S_OK : S_FALSE; });
}

HRESULT CTiledeckCtrl::SetViewMode(int nViewMode) {
  return Guard([&] {
    // The panel normalises the mode before it lays out the view.
    panel_->LayoutViews(nViewMode);
    return S_OK;
  });
}

HRESULT CTiledeckCtrl::ShowNextChannels() {
  return Guard([&] {
    panel_->ShowNextChannels();
    return S_OK;
  });
}

HRESULT CTiledeckCtrl::VideoPropertyIncrement(int nProperty, int nIncrement, int* pVal) {
  if (!pVal) return E_POINTER;
  return Guard([&] {
    *pVal = panel_->VideoPropertyIncrement(nProperty, nIncrement);
    return S_OK;
  });
}

HRESULT CTiledeckCtrl::AudioPropertyIncrement(int nProperty, int nIncrement, int* pVal) {
  if (!pVal) return E_POINTER;
  return Guard([&] {
    *pVal = panel_->AudioPropertyIncrement(nProperty, nIncrement);
    return S_OK;
  });
}

HRESULT CTiledeckCtrl::put_DvrType(std::int32_t newVal) {
  return Guard([&] {
    panel_->DvrType(newVal);
    return S_OK;
  });
}

HRESULT CTiledeckCtrl::Print() {
  return Guard([&] {
    panel_->PrintCapture();
    return S_OK;
  });
}

HRESULT CTiledeckCtrl::Save() {
  return Guard([&] {
    panel_->SaveCurrentFrame();
    return S_OK;
  });
}

HRESULT CTiledeckCtrl::Advise(_ITiledeckEvents* sink, std::uint32_t* cookie) {
  return events_.Advise(sink, cookie);
}

HRESULT CTiledeckCtrl::Unadvise(std::uint32_t cookie) { return events_.Unadvise(cookie); }

HRESULT CTiledeckCtrl::GetShownTime(std::int32_t* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = 0;
  return Guard([&] { return panel_->ShownTime(pVal) ? S_OK : S_FALSE; });
}

}  // namespace korvelle::tiledeck
