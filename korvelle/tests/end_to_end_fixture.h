#pragma once
// The program's playback over the real components: the build's file manager, viewer,
// timeline and calendar, found by class id in the build's class registry, in one window on
// the X display, driven through the program's controller, handlers and event sinks. What
// plays is read back from the viewer's picture (the frame identity the generator draws).
#include <gtest/gtest.h>

#include <QWidget>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/idaygrid.h"
#include "common/ihourline.h"
#include "common/itiledeck.h"
#include "common/ivaultkeeper.h"
#include "korvelle/button_handlers.h"
#include "korvelle/daygrid_event_sink.h"
#include "korvelle/hourline_event_sink.h"
#include "korvelle/playback_controller.h"
#include "korvelle/tests/call_log.h"
#include "korvelle/tests/paint_log.h"
#include "korvelle/tests/recording_view.h"
#include "korvelle/tiledeck_event_sink.h"
#include "tools/mediagen/mediagen.h"

namespace korvelle::app::testing {

// Seconds since 1970 (UTC) of a time on day `d` of March 2024, the media's month.
inline std::int64_t Utc(int d, int hh, int mm, int ss) {
  std::tm tm{};
  tm.tm_year = 2024 - 1900;
  tm.tm_mon = 2;
  tm.tm_mday = d;
  tm.tm_hour = hh;
  tm.tm_min = mm;
  tm.tm_sec = ss;
  return timegm(&tm);
}

// Counts the ends of the viewer's runs, as the program's own handlers received them.
class RunEndCount final : public _ITiledeckEvents {
 public:
  void Reload() override {}
  void EndOfStream() override { ++ends; }
  void AudioSelect(int) override {}
  std::size_t ends = 0;
};

class EndToEndFixture : public ::testing::Test {
 protected:
  // Puts the window up with the medium in `folder` as the external disk.
  void SetUpWith(const std::string& folder);
  void TearDown() override;

  bool PumpUntil(const std::function<bool()>& done, int ms);
  // The frame the viewer shows, read from its picture; empty for a picture without one
  // (black, or no frame yet).
  std::optional<mediagen::FrameIdentity> Shown();
  // Waits until the viewer shows the frame; the failure says what it shows instead, seconds
  // counted from `origin_`.
  ::testing::AssertionResult Shows(std::int64_t time, int frame, int ms = 8000);
  bool ShowsFrom(std::int64_t time, int ms);

  using Picture = std::optional<mediagen::FrameIdentity>;
  // Follows what the viewer shows from now on: the picture on the screen, then each picture
  // painted after it, in order and as painted, so that a test's thread that runs late misses
  // none. Begun before a command, it sees the frame that the command goes on from.
  struct Follow {
    std::vector<Picture> first;  // the picture on the screen when it began, until taken
    std::size_t next = 0;        // the paint log's next picture
    std::optional<Picture> last;  // the last picture taken
  };
  Follow FollowFromNow();
  // The pictures shown since the last take, in order, a picture that repeats the one before
  // it left out.
  std::vector<Picture> Take(Follow& follow);
  std::string Bar();
  // The end of a drag of the time bar: the timeline sets SeekFlag, then fires StepPlay.
  void DragTo(int h, int m, int s);
  // Moves the time bar while nothing plays, as the timeline's keys or a drag would before
  // their event.
  void PutBar(int h, int m, int s);
  // Gives a button's command to the handlers, as its click would.
  void Request(int command);
  // Picks a day on the calendar.
  void PickDay(int day);
  // Waits until the viewer's run that the last request (or the connect) started has ended:
  // a step's, or the one the first size change starts after the first frame. The next
  // request is then not one made during it.
  void Settle();
  void Connect();
  std::string Describe(const std::optional<mediagen::FrameIdentity>& f) const;

  std::int64_t origin_ = 0;  // the time failures count from
  ComPtr<IVaultkeeper> vault;
  ComPtr<ITiledeck> tiledeck;
  ComPtr<IHourline> hourline;
  ComPtr<IDaygrid> daygrid;
  QWidget window;
  QWidget* viewer = nullptr;
  std::unique_ptr<korvelle::testing::PaintLog> paints;
  RunEndCount runEnds;
  std::uint32_t runEndsCookie = 0;
  std::size_t endsBeforeRequest = 0;
  CallLog log;
  RecordingView view{log};
  CPlaybackController controller;
  CButtonHandlers handlers{controller, view};
  CDaygridEventSink daygridSink{controller};
  CHourlineEventSink hourlineSink{controller, handlers, view};
  CTiledeckEventSink tiledeckSink{controller, handlers};
};

}  // namespace korvelle::app::testing
