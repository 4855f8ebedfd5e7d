/*
 * Implements the calendar control's IDaygrid and IWidgetControl methods by passing each one to
 * DaygridModel, which owns all the state. The widget is made lazily by GetWidget and reached
 * through a QPointer, so the model's redraw and button callbacks do nothing once the widget is
 * gone. Reading the year also repaints and fires MonthSelect.
 */
#include "daygrid/daygrid_ctrl.h"

namespace daygrid {

CDaygridCtrl::CDaygridCtrl(DaygridModel::Clock clock) : model_(std::move(clock)) {
  // The handlers check window_ because they can run before GetWidget or after Qt has destroyed the
  // widget, when the QPointer reads null.
  model_.SetRedrawHandler([this] {
    if (window_) window_->update();
  });
  model_.SetButtonsHandler([this] {
    if (window_) window_->SyncButtons();
  });
}

// The widget is deleted explicitly even when it has a parent; if it is already gone, data() is
// null and delete does nothing.
CDaygridCtrl::~CDaygridCtrl() { delete window_.data(); }

HRESULT CDaygridCtrl::get_DayState(std::uint32_t* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = model_.DayState();
  return S_OK;
}

HRESULT CDaygridCtrl::put_DayState(std::uint32_t newVal) {
  model_.PutDayState(newVal);
  return S_OK;
}

HRESULT CDaygridCtrl::get_CurrentYear(std::int32_t* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = model_.Year();
  // The main program reads the year to have MonthSelect run for the shown month.
  model_.AnnounceMonth();
  return S_OK;
}

HRESULT CDaygridCtrl::put_CurrentYear(std::int32_t newVal) {
  model_.PutYear(newVal);
  return S_OK;
}

HRESULT CDaygridCtrl::get_CurrentDay(std::int32_t* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = model_.CurrentDay();
  return S_OK;
}

HRESULT CDaygridCtrl::EnableControl(std::int32_t bEnable) {
  model_.EnableControl(bEnable);
  return S_OK;
}

HRESULT CDaygridCtrl::get_CurrentMonth(std::int32_t* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = model_.Month();
  return S_OK;
}

HRESULT CDaygridCtrl::put_CurrentMonth(std::int32_t newVal) {
  model_.PutMonth(newVal);
  return S_OK;
}

HRESULT CDaygridCtrl::Advise(_IDaygridEvents* sink, std::uint32_t* cookie) {
  return model_.Events().Advise(sink, cookie);
}

HRESULT CDaygridCtrl::Unadvise(std::uint32_t cookie) { return model_.Events().Unadvise(cookie); }

QWidget* CDaygridCtrl::GetWidget(QWidget* parent) {
  if (!window_) {
    window_ = new DaygridWindow(model_, parent);
  } else if (parent && window_->parentWidget() != parent) {
    window_->setParent(parent);
  }
  return window_;
}

}  // namespace daygrid
