/*
 * Wraps a real IDaygrid in a COM object of its own, so it can stand in for the control; each
 * override forwards to the wrapped control, and most add a line to the log.
 */
#pragma once
// RecordingDaygrid: the real calendar control behind a proxy that logs every call.
#include "common/idaygrid.h"
#include "korvelle/tests/call_log.h"

namespace korvelle::app::testing {

class RecordingDaygrid final : public ComObject<IDaygrid> {
 public:
  // The log is held by reference and must outlive this proxy; the real control is kept alive
  // through its ComPtr.
  RecordingDaygrid(ComPtr<IDaygrid> real, CallLog& log) : real_(std::move(real)), log_(log) {}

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

 private:
  ComPtr<IDaygrid> real_;
  CallLog& log_;
};

}  // namespace korvelle::app::testing
