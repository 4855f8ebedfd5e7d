#pragma once
// CDaygridEventSink: the calendar's month and day selections into the controller.
#include <cstdint>

#include "common/idaygrid.h"
#include "korvelle/playback_controller.h"

namespace korvelle::app {

class CDaygridEventSink final : public _IDaygridEvents {
 public:
  explicit CDaygridEventSink(CPlaybackController& controller) : controller_(controller) {}
  ~CDaygridEventSink() { Unadvise(); }

  // Connects to the control's events; Unadvise (or destruction) disconnects.
  HRESULT Advise(IDaygrid* control);
  void Unadvise();

  void MonthSelect(std::int32_t nYear, std::int32_t nMonth) override;
  void DaySelect(std::int32_t nDay) override;

 private:
  CPlaybackController& controller_;
  ComPtr<IDaygrid> control_;
  std::uint32_t cookie_ = 0;
};

}  // namespace korvelle::app
