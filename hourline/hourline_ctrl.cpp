/*
 * Forwards each IHourline call to the single HourlineModel it owns, and Advise and Unadvise to the
 * model's connection point, so every call works with or without a window. GetWidget makes the
 * window lazily and holds it through a QPointer, which Qt sets to null if the view is destroyed
 * first, for instance along with its parent.
 */
#include "hourline/hourline_ctrl.h"

namespace korvelle::hourline {

// QPointer::data() is null once the view is gone, and deleting null does nothing, so a view its
// parent already destroyed is not freed twice.
CHourlineCtrl::~CHourlineCtrl() { delete view_.data(); }

QWidget* CHourlineCtrl::GetWidget(QWidget* parent) {
  // A view is built only on the first call or after the old one was destroyed; later calls return
  // the existing view and ignore the parent passed.
  if (!view_) view_ = new HourlineView(model_, parent);
  return view_;
}

HRESULT CHourlineCtrl::put_TimeState(const std::string& newVal) {
  return model_.put_TimeState(newVal);
}
HRESULT CHourlineCtrl::get_VisibleChannelGroup(std::uint32_t* pVal) {
  return model_.get_VisibleChannelGroup(pVal);
}
HRESULT CHourlineCtrl::put_VisibleChannelGroup(std::uint32_t newVal) {
  return model_.put_VisibleChannelGroup(newVal);
}
HRESULT CHourlineCtrl::get_FirstChannel(int* pVal) { return model_.get_FirstChannel(pVal); }
HRESULT CHourlineCtrl::put_FirstChannel(int newVal) { return model_.put_FirstChannel(newVal); }
HRESULT CHourlineCtrl::put_PlaybackMode(int newVal) { return model_.put_PlaybackMode(newVal); }
HRESULT CHourlineCtrl::GetTimeBarPosition(int* pHour, int* pMin, int* pSec) {
  return model_.GetTimeBarPosition(pHour, pMin, pSec);
}
HRESULT CHourlineCtrl::SetTimeBarPosition(int nHour, int nMin, int nSec) {
  return model_.SetTimeBarPosition(nHour, nMin, nSec);
}
HRESULT CHourlineCtrl::GoToFirst() { return model_.GoToFirst(); }
HRESULT CHourlineCtrl::GoToLast() { return model_.GoToLast(); }
HRESULT CHourlineCtrl::GetNextStartPosition(int* pHour, int* pMin, int* pSec) {
  return model_.GetNextStartPosition(pHour, pMin, pSec);
}
HRESULT CHourlineCtrl::GetPrevEndPosition(int* pHour, int* pMin, int* pSec) {
  return model_.GetPrevEndPosition(pHour, pMin, pSec);
}
HRESULT CHourlineCtrl::IsTimeBarPositionValid(int PlayDirection, std::int32_t* pIsValid) {
  return model_.IsTimeBarPositionValid(PlayDirection, pIsValid);
}
HRESULT CHourlineCtrl::EnableControl(std::int32_t bEnable) {
  return model_.EnableControl(bEnable);
}
HRESULT CHourlineCtrl::SetDvrType(std::int32_t DvrType) { return model_.SetDvrType(DvrType); }
HRESULT CHourlineCtrl::SetDate(int nDate) { return model_.SetDate(nDate); }
HRESULT CHourlineCtrl::Advise(_IHourlineEvents* sink, std::uint32_t* cookie) {
  return model_.events().Advise(sink, cookie);
}
HRESULT CHourlineCtrl::Unadvise(std::uint32_t cookie) { return model_.events().Unadvise(cookie); }

}  // namespace korvelle::hourline
