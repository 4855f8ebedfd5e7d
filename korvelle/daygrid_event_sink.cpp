/*
 * Forwards the calendar control's month and day selections to the playback controller. Advise
 * drops any earlier connection first and keeps the control and its cookie only when the control
 * accepts the sink.
 */
#include "korvelle/daygrid_event_sink.h"

namespace korvelle::app {

HRESULT CDaygridEventSink::Advise(IDaygrid* control) {
  Unadvise();
  if (!control) return E_POINTER;
  const HRESULT hr = control->Advise(this, &cookie_);
  if (SUCCEEDED(hr)) control_ = ComPtr<IDaygrid>(control);
  return hr;
}

void CDaygridEventSink::Unadvise() {
  if (!control_) return;
  control_->Unadvise(cookie_);
  control_.Reset();
  cookie_ = 0;
}

void CDaygridEventSink::MonthSelect(std::int32_t nYear, std::int32_t nMonth) {
  controller_.OnMonthSelect(nYear, nMonth);
}

void CDaygridEventSink::DaySelect(std::int32_t nDay) { controller_.OnDaySelect(nDay); }

}  // namespace korvelle::app
