/*
 * Declares the timeline's event sink. It holds plain references to the controller, the button
 * handlers and the window view, so all three must outlive it. Its destructor disconnects from the
 * control.
 */
#pragma once
// CHourlineEventSink: the timeline's events into the controller, the button handlers and the
// channel scroller.
#include <cstdint>

#include "common/ihourline.h"
#include "korvelle/button_handlers.h"
#include "korvelle/main_window_view.h"
#include "korvelle/playback_controller.h"

namespace korvelle::app {

class CHourlineEventSink final : public _IHourlineEvents {
 public:
  CHourlineEventSink(CPlaybackController& controller, CButtonHandlers& handlers,
                     IMainWindowView& view)
      : controller_(controller), handlers_(handlers), view_(view) {}
  ~CHourlineEventSink() { Unadvise(); }

  HRESULT Advise(IHourline* control);
  void Unadvise();

  void FirstChannelChange(int nChannelIndex) override;
  void ChannelSelect(int nChannelIndex) override;
  void StepPlay(int nHour, int nMin, int nSec) override;
  void BoundaryPosition(int nState) override;
  void EndPosition(int nState) override;

 private:
  CPlaybackController& controller_;
  CButtonHandlers& handlers_;
  IMainWindowView& view_;
  ComPtr<IHourline> control_;
  // Zero while no connection is held; the control fills it in Advise.
  std::uint32_t cookie_ = 0;
};

}  // namespace korvelle::app
