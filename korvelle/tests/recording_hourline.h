/*
 * Declares an IHourline whose every method forwards to a wrapped instance. Tests can put it
 * wherever the program expects the timeline control and then read the calls back from a shared
 * CallLog.
 */
#pragma once
// RecordingHourline: the real timeline control behind a proxy that logs every call.
#include <functional>

#include "common/ihourline.h"
#include "korvelle/tests/call_log.h"

namespace korvelle::app::testing {

class RecordingHourline final : public ComObject<IHourline> {
 public:
  using Label = std::function<std::string(const std::string&)>;
  // The log is held by reference and must outlive the proxy. The real control is taken over by
  // move, and label turns a time-state string into its log text.
  RecordingHourline(ComPtr<IHourline> real, CallLog& log, Label label)
      : real_(std::move(real)), log_(log), label_(std::move(label)) {}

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

 private:
  ComPtr<IHourline> real_;
  CallLog& log_;
  // Must hold a callable, because put_TimeState calls it on every use.
  Label label_;
};

}  // namespace korvelle::app::testing
