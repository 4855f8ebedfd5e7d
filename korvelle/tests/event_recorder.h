/*
 * Turns each event of the calendar, timeline and viewer interfaces into one text line in a shared
 * CallLog, so a test can compare the order of events with the calls the program makes.
 */
#pragma once
// EventRecorder: logs every event the three controls fire. Advised before the program's own
// sinks, so each event shows in the log before the calls its handler makes.
#include "common/idaygrid.h"
#include "common/ihourline.h"
#include "common/itiledeck.h"
#include "korvelle/tests/call_log.h"

namespace korvelle::app::testing {

class EventRecorder final : public _IDaygridEvents, public _IHourlineEvents, public _ITiledeckEvents {
 public:
  // Only a reference is kept, so the CallLog must outlive the recorder.
  explicit EventRecorder(CallLog& log) : log_(log) {}

  void MonthSelect(std::int32_t nYear, std::int32_t nMonth) override {
    // For example, MonthSelect(2024, 3) adds "event.MonthSelect(2024, 3)".
    log_.Add("event.MonthSelect(" + std::to_string(nYear) + ", " + std::to_string(nMonth) + ")");
  }
  void DaySelect(std::int32_t nDay) override {
    log_.Add("event.DaySelect(" + std::to_string(nDay) + ")");
  }
  void FirstChannelChange(int n) override {
    log_.Add("event.FirstChannelChange(" + std::to_string(n) + ")");
  }
  void ChannelSelect(int n) override { log_.Add("event.ChannelSelect(" + std::to_string(n) + ")"); }
  void StepPlay(int h, int m, int s) override {
    log_.Add("event.StepPlay(" + std::to_string(h) + ", " + std::to_string(m) + ", " +
             std::to_string(s) + ")");
  }
  void BoundaryPosition(int n) override {
    log_.Add("event.BoundaryPosition(" + std::to_string(n) + ")");
  }
  void EndPosition(int n) override { log_.Add("event.EndPosition(" + std::to_string(n) + ")"); }
  // Events without arguments are logged as their bare name, without parentheses.
  void Reload() override { log_.Add("event.Reload"); }
  void EndOfStream() override { log_.Add("event.EndOfStream"); }
  void AudioSelect(int n) override { log_.Add("event.AudioSelect(" + std::to_string(n) + ")"); }

 private:
  CallLog& log_;
};

}  // namespace korvelle::app::testing
