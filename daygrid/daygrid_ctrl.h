#pragma once
// CDaygridCtrl: the calendar control object. It answers IDaygrid (events through its
// connection point) and IWidgetControl; its widget is made on the host's first request.
// Properties work with or without the widget; without one a redraw request does nothing.
#include <QPointer>

#include "common/idaygrid.h"
#include "daygrid/daygrid_model.h"
#include "daygrid/daygrid_window.h"
#include "platform/widget_control.h"

namespace daygrid {

class CDaygridCtrl : public korvelle::ComObject<IDaygrid, IWidgetControl> {
 public:
  explicit CDaygridCtrl(DaygridModel::Clock clock = LocalYearMonth);

  HRESULT get_DayState(std::uint32_t* pVal) override;
  HRESULT put_DayState(std::uint32_t newVal) override;
  HRESULT get_CurrentYear(std::int32_t* pVal) override;
  HRESULT put_CurrentYear(std::int32_t newVal) override;
  HRESULT get_CurrentDay(std::int32_t* pVal) override;
  HRESULT EnableControl(std::int32_t bEnable) override;
  HRESULT get_CurrentMonth(std::int32_t* pVal) override;
  HRESULT put_CurrentMonth(std::int32_t newVal) override;
  HRESULT Advise(_IDaygridEvents* sink, std::uint32_t* cookie) override;
  HRESULT Unadvise(std::uint32_t cookie) override;

  QWidget* GetWidget(QWidget* parent) override;

  DaygridModel& Model() { return model_; }
  DaygridWindow* Window() const { return window_; }

 protected:
  ~CDaygridCtrl() override;

 private:
  DaygridModel model_;
  QPointer<DaygridWindow> window_;
};

}  // namespace daygrid
