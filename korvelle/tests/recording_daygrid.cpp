/*
 * Forwards each IDaygrid call to the wrapped control and adds a line to the shared CallLog for the
 * property and enable calls, naming the value set, or for get_CurrentDay the value read; Advise
 * and Unadvise are not logged.
 */
#include "korvelle/tests/recording_daygrid.h"

#include <cstdio>

namespace korvelle::app::testing {

HRESULT RecordingDaygrid::get_DayState(std::uint32_t* pVal) {
  log_.Add("daygrid.get_DayState");
  return real_->get_DayState(pVal);
}
HRESULT RecordingDaygrid::put_DayState(std::uint32_t newVal) {
  // 48 bytes hold the fixed text, up to eight hex digits of a 32-bit value and the closing
  // parenthesis, e.g. 0x10 logs "daygrid.put_DayState(0x10)".
  char text[48];
  std::snprintf(text, sizeof text, "daygrid.put_DayState(0x%X)", newVal);
  log_.Add(text);
  return real_->put_DayState(newVal);
}
// The getters that fire log before the call, so that the event comes after them.
HRESULT RecordingDaygrid::get_CurrentYear(std::int32_t* pVal) {
  log_.Add("daygrid.get_CurrentYear");
  return real_->get_CurrentYear(pVal);
}
HRESULT RecordingDaygrid::put_CurrentYear(std::int32_t newVal) {
  log_.Add("daygrid.put_CurrentYear(" + std::to_string(newVal) + ")");
  return real_->put_CurrentYear(newVal);
}
HRESULT RecordingDaygrid::get_CurrentDay(std::int32_t* pVal) {
  // Calls first so the entry can carry the day read back, e.g. "daygrid.get_CurrentDay -> 14".
  const HRESULT hr = real_->get_CurrentDay(pVal);
  log_.Add("daygrid.get_CurrentDay -> " + std::to_string(*pVal));
  return hr;
}
HRESULT RecordingDaygrid::EnableControl(std::int32_t bEnable) {
  log_.Add("daygrid.EnableControl(" + std::to_string(bEnable) + ")");
  return real_->EnableControl(bEnable);
}
HRESULT RecordingDaygrid::get_CurrentMonth(std::int32_t* pVal) {
  log_.Add("daygrid.get_CurrentMonth");
  return real_->get_CurrentMonth(pVal);
}
HRESULT RecordingDaygrid::put_CurrentMonth(std::int32_t newVal) {
  log_.Add("daygrid.put_CurrentMonth(" + std::to_string(newVal) + ")");
  return real_->put_CurrentMonth(newVal);
}
// Sink and cookie go straight to the real control, so events come from it directly.
HRESULT RecordingDaygrid::Advise(_IDaygridEvents* sink, std::uint32_t* cookie) {
  return real_->Advise(sink, cookie);
}
HRESULT RecordingDaygrid::Unadvise(std::uint32_t cookie) { return real_->Unadvise(cookie); }

}  // namespace korvelle::app::testing
