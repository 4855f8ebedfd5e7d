/*
 * Event sink for at most one viewer control at a time. Advise stores the control and the cookie it
 * was given, Unadvise returns the cookie and clears both, and the destructor unadvises. The
 * controller and handlers are held by reference and must outlive the sink.
 */
#pragma once
// CTiledeckEventSink: the viewer's events into the controller and the button handlers.
#include <cstdint>

#include "common/itiledeck.h"
#include "korvelle/button_handlers.h"
#include "korvelle/playback_controller.h"

namespace korvelle::app {

class CTiledeckEventSink final : public _ITiledeckEvents {
 public:
  CTiledeckEventSink(CPlaybackController& controller, CButtonHandlers& handlers)
      : controller_(controller), handlers_(handlers) {}
  ~CTiledeckEventSink() { Unadvise(); }

  HRESULT Advise(ITiledeck* control);
  void Unadvise();

  void Reload() override;
  void EndOfStream() override;
  void AudioSelect(int nAudioSelect) override;

 private:
  CPlaybackController& controller_;
  CButtonHandlers& handlers_;
  ComPtr<ITiledeck> control_;
  // The cookie from the control's Advise. It is 0 whenever control_ is empty.
  std::uint32_t cookie_ = 0;
};

}  // namespace korvelle::app
