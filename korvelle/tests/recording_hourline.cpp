/*
 * Wraps an IHourline so each call is written to the shared CallLog and then handed to the real
 * control, whose HRESULT is returned unchanged. Setters and commands log their arguments before
 * forwarding. The three position getters and IsTimeBarPositionValid forward first and then log the
 * values the real control wrote, so their entry comes after the call. Advise and Unadvise pass
 * straight through and leave no entry.
 */
#include "korvelle/tests/recording_hourline.h"

#include <cstdio>

namespace korvelle::app::testing {

namespace {

// Formats a clock time without padding the hour: (9, 5, 3) gives "9:05:03". The buffer leaves room
// for three full ints.
std::string Time(int h, int m, int s) {
  char text[40];
  std::snprintf(text, sizeof text, "%d:%02d:%02d", h, m, s);
  return text;
}

// Upper-case hex with a 0x prefix: 255 gives "0xFF". The widest 32-bit value, "0xFFFFFFFF", needs
// 11 of the 16 bytes.
std::string Hex(std::uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", v);
  return text;
}

}  // namespace

HRESULT RecordingHourline::put_TimeState(const std::string& newVal) {
  // The time-state string is logged through the label function given at construction, not as it
  // stands.
  log_.Add("hourline.put_TimeState(" + label_(newVal) + ")");
  return real_->put_TimeState(newVal);
}
HRESULT RecordingHourline::get_VisibleChannelGroup(std::uint32_t* pVal) {
  log_.Add("hourline.get_VisibleChannelGroup");
  return real_->get_VisibleChannelGroup(pVal);
}
HRESULT RecordingHourline::put_VisibleChannelGroup(std::uint32_t newVal) {
  log_.Add("hourline.put_VisibleChannelGroup(" + Hex(newVal) + ")");
  return real_->put_VisibleChannelGroup(newVal);
}
HRESULT RecordingHourline::get_FirstChannel(int* pVal) {
  log_.Add("hourline.get_FirstChannel");
  return real_->get_FirstChannel(pVal);
}
HRESULT RecordingHourline::put_FirstChannel(int newVal) {
  log_.Add("hourline.put_FirstChannel(" + std::to_string(newVal) + ")");
  return real_->put_FirstChannel(newVal);
}
HRESULT RecordingHourline::put_PlaybackMode(int newVal) {
  log_.Add("hourline.put_PlaybackMode(" + std::to_string(newVal) + ")");
  return real_->put_PlaybackMode(newVal);
}
HRESULT RecordingHourline::GetTimeBarPosition(int* pHour, int* pMin, int* pSec) {
  // Forwarding before logging lets the entry show the hour, minute and second the real control
  // wrote back.
  const HRESULT hr = real_->GetTimeBarPosition(pHour, pMin, pSec);
  log_.Add("hourline.GetTimeBarPosition -> " + Time(*pHour, *pMin, *pSec));
  return hr;
}
HRESULT RecordingHourline::SetTimeBarPosition(int nHour, int nMin, int nSec) {
  log_.Add("hourline.SetTimeBarPosition(" + Time(nHour, nMin, nSec) + ")");
  return real_->SetTimeBarPosition(nHour, nMin, nSec);
}
HRESULT RecordingHourline::GoToFirst() {
  log_.Add("hourline.GoToFirst");
  return real_->GoToFirst();
}
HRESULT RecordingHourline::GoToLast() {
  log_.Add("hourline.GoToLast");
  return real_->GoToLast();
}
HRESULT RecordingHourline::GetNextStartPosition(int* pHour, int* pMin, int* pSec) {
  const HRESULT hr = real_->GetNextStartPosition(pHour, pMin, pSec);
  log_.Add("hourline.GetNextStartPosition -> " + Time(*pHour, *pMin, *pSec));
  return hr;
}
HRESULT RecordingHourline::GetPrevEndPosition(int* pHour, int* pMin, int* pSec) {
  const HRESULT hr = real_->GetPrevEndPosition(pHour, pMin, pSec);
  log_.Add("hourline.GetPrevEndPosition -> " + Time(*pHour, *pMin, *pSec));
  return hr;
}
HRESULT RecordingHourline::IsTimeBarPositionValid(int PlayDirection, std::int32_t* pIsValid) {
  // The entry shows both the direction asked about and the validity flag the real control
  // returned.
  const HRESULT hr = real_->IsTimeBarPositionValid(PlayDirection, pIsValid);
  log_.Add("hourline.IsTimeBarPositionValid(" + std::to_string(PlayDirection) + ") -> " +
           std::to_string(*pIsValid));
  return hr;
}
HRESULT RecordingHourline::EnableControl(std::int32_t bEnable) {
  log_.Add("hourline.EnableControl(" + std::to_string(bEnable) + ")");
  return real_->EnableControl(bEnable);
}
HRESULT RecordingHourline::SetDvrType(std::int32_t DvrType) {
  log_.Add("hourline.SetDvrType(" + std::to_string(DvrType) + ")");
  return real_->SetDvrType(DvrType);
}
HRESULT RecordingHourline::SetDate(int nDate) {
  log_.Add("hourline.SetDate(" + std::to_string(nDate) + ")");
  return real_->SetDate(nDate);
}
// Event subscriptions are not logged, so sink wiring never appears among the recorded calls.
HRESULT RecordingHourline::Advise(_IHourlineEvents* sink, std::uint32_t* cookie) {
  return real_->Advise(sink, cookie);
}
HRESULT RecordingHourline::Unadvise(std::uint32_t cookie) { return real_->Unadvise(cookie); }

}  // namespace korvelle::app::testing
