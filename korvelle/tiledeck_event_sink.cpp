/*
 * Registers this sink with one viewer control and passes the control's events on: a reload goes to
 * the playback controller, and end of stream and audio selection go to the button handlers.
 */
#include "korvelle/tiledeck_event_sink.h"

namespace korvelle::app {

HRESULT CTiledeckEventSink::Advise(ITiledeck* control) {
  // Any earlier registration is dropped first. control_ is kept only when Advise succeeds, so
  // Unadvise undoes only a registration that actually took.
  Unadvise();
  if (!control) return E_POINTER;
  const HRESULT hr = control->Advise(this, &cookie_);
  if (SUCCEEDED(hr)) control_ = ComPtr<ITiledeck>(control);
  return hr;
}

void CTiledeckEventSink::Unadvise() {
  if (!control_) return;
  control_->Unadvise(cookie_);
  control_.Reset();
  cookie_ = 0;
}

void CTiledeckEventSink::Reload() { controller_.ReloadDay(); }

void CTiledeckEventSink::EndOfStream() { handlers_.OnEndOfStream(); }

void CTiledeckEventSink::AudioSelect(int nAudioSelect) { handlers_.OnAudioSelect(nAudioSelect); }

}  // namespace korvelle::app
