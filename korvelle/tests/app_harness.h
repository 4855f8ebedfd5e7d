#pragma once
// AppHarness: the controller, the button handlers and the three event sinks wired to the real
// timeline and calendar controls (without widgets, behind logging proxies), a fake viewer, the
// scripted file manager and a recording window, all logging into one CallLog.
//
// The medium is described per day: each interval of a channel becomes a TimeState record, a
// bit of the month's day mask and a file named in the FileData of each of its seconds.
#include <map>
#include <string>
#include <vector>

#include "common/testing/fake_vaultkeeper.h"
#include "daygrid/daygrid_ctrl.h"
#include "hourline/hourline_ctrl.h"
#include "korvelle/button_handlers.h"
#include "korvelle/daygrid_event_sink.h"
#include "korvelle/hourline_event_sink.h"
#include "korvelle/playback_controller.h"
#include "korvelle/tests/call_log.h"
#include "korvelle/tests/event_recorder.h"
#include "korvelle/tests/fake_tiledeck.h"
#include "korvelle/tests/recording_daygrid.h"
#include "korvelle/tests/recording_hourline.h"
#include "korvelle/tests/recording_view.h"
#include "korvelle/tiledeck_event_sink.h"

namespace korvelle::app::testing {

// One recorded interval of a channel, times of day [start, end) in seconds of the day.
struct Interval {
  int channel = 0;
  int start = 0;
  int end = 0;
  std::string file;
};

inline int At(int h, int m, int s) { return (h * 60 + m) * 60 + s; }

class AppHarness {
 public:
  // The calendar's "current month" is 2024-03.
  AppHarness();
  ~AppHarness();

  // Describes a recorded day of the medium to the file manager.
  void AddDay(int year, int month, int day, const std::vector<Interval>& intervals);
  // The record date the file manager reports (seconds since 1970 of that day's midnight).
  void SetRecordDate(int year, int month, int day);
  // Connects the medium and clears the log.
  void Connect(int mediaIndex = 0);

  // The calls on the controls and the file manager, the events and the sent commands.
  std::vector<std::string> Controls() const {
    return log.Only({"tiledeck.", "hourline.", "daygrid.", "vault.", "event.", "view.SendCommand"});
  }

  CallLog log;
  ComPtr<korvelle::testing::FakeVaultkeeper> vault;
  ComPtr<korvelle::hourline::CHourlineCtrl> hourlineCtrl;
  ComPtr<daygrid::CDaygridCtrl> daygridCtrl;
  ComPtr<RecordingHourline> hourline;
  ComPtr<RecordingDaygrid> daygrid;
  ComPtr<FakeTiledeck> tiledeck;
  EventRecorder events{log};
  RecordingView view{log};
  CPlaybackController controller;
  CButtonHandlers handlers{controller, view};
  CDaygridEventSink daygridSink{controller};
  CHourlineEventSink hourlineSink{controller, handlers, view};
  CTiledeckEventSink tiledeckSink{controller, handlers};

 private:
  std::string Label(const std::string& text) const;

  std::map<std::string, std::string> labels_;
  std::map<std::pair<int, int>, std::uint32_t> masks_;
  std::uint32_t recorderCookies_[3] = {};
};

}  // namespace korvelle::app::testing
