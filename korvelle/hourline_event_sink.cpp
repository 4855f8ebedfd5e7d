/*
 * Routes the timeline control's events. Channel changes go to the scroller and the button
 * handlers, and step play and boundaries go to the playback controller. The end of play becomes a
 * stop command sent through the view. Advise and Unadvise keep the control and its cookie paired.
 */
#include "korvelle/hourline_event_sink.h"

#include "korvelle/control_ids.h"

namespace korvelle::app {

HRESULT CHourlineEventSink::Advise(IHourline* control) {
  Unadvise();
  if (!control) return E_POINTER;
  const HRESULT hr = control->Advise(this, &cookie_);
  if (SUCCEEDED(hr)) control_ = ComPtr<IHourline>(control);
  return hr;
}

void CHourlineEventSink::Unadvise() {
  if (!control_) return;
  control_->Unadvise(cookie_);
  control_.Reset();
  cookie_ = 0;
}

void CHourlineEventSink::FirstChannelChange(int nChannelIndex) {
  view_.SetScrollerPos(nChannelIndex);
}

void CHourlineEventSink::ChannelSelect(int nChannelIndex) {
  handlers_.OnChannelSelect(nChannelIndex);
}

// A step shows a single frame, so any running play is stopped before it.
void CHourlineEventSink::StepPlay(int nHour, int nMin, int nSec) {
  controller_.StopPlayback();
  controller_.ShowFrameAt(nHour, nMin, nSec);
}

void CHourlineEventSink::BoundaryPosition(int nState) { controller_.ContinueAtBoundary(nState); }

void CHourlineEventSink::EndPosition(int nState) {
  if (nState == 0) return;
  // Forward play shows the day's last second out before it stops.
  if (nState == 2 && controller_.PlaysOnToTheDaysEnd()) return;
  // Backward play shows the day's first frame before it stops.
  if (nState == 1 && controller_.PlaysOnToTheDaysStart()) return;
  // The stop goes through the window's OnCommand, the same path a button press takes.
  view_.SendCommand(kCmdStop);
}

}  // namespace korvelle::app
