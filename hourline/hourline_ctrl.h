#pragma once
// CHourlineCtrl: the timeline control object. It answers IHourline (events through its
// connection point) and IWidgetControl; its window is made on the host's first request and
// every member works on the model, with or without the window.
#include <QPointer>

#include "common/ihourline.h"
#include "hourline/hourline_model.h"
#include "hourline/hourline_view.h"
#include "platform/widget_control.h"

namespace korvelle::hourline {

class CHourlineCtrl : public ComObject<IHourline, IWidgetControl> {
 public:
  HRESULT put_TimeState(const std::string& newVal) override;
  HRESULT get_VisibleChannelGroup(std::uint32_t* pVal) override;
  HRESULT put_VisibleChannelGroup(std::uint32_t newVal) override;
  HRESULT get_FirstChannel(int* pVal) override;
  HRESULT put_FirstChannel(int newVal) override;
  HRESULT put_PlaybackMode(int newVal) override;
  HRESULT GetTimeBarPosition(int* pHour, int* pMin, int* pSec) override;
  HRESULT SetTimeBarPosition(int nHour, int nMin, int nSec) override;
  HRESULT GoToFirst() override;
  HRESULT GoToLast() override;
  HRESULT GetNextStartPosition(int* pHour, int* pMin, int* pSec) override;
  HRESULT GetPrevEndPosition(int* pHour, int* pMin, int* pSec) override;
  HRESULT IsTimeBarPositionValid(int PlayDirection, std::int32_t* pIsValid) override;
  HRESULT EnableControl(std::int32_t bEnable) override;
  HRESULT SetDvrType(std::int32_t DvrType) override;
  HRESULT SetDate(int nDate) override;
  HRESULT Advise(_IHourlineEvents* sink, std::uint32_t* cookie) override;
  HRESULT Unadvise(std::uint32_t cookie) override;

  QWidget* GetWidget(QWidget* parent) override;

  HourlineModel& Model() { return model_; }
  HourlineView* View() const { return view_; }

 protected:
  ~CHourlineCtrl() override;

 private:
  HourlineModel model_;
  QPointer<HourlineView> view_;
};

}  // namespace korvelle::hourline
