/*
 * Builds the test world. The constructor wires the real controls, the logging proxies, the fake
 * viewer and the scripted file manager to the controller and sinks, then clears the log so that
 * each test sees only its own calls. AddDay translates intervals into the file manager's day
 * masks, TimeState records and per-second FileData. It also registers short labels for those long
 * strings, so the log reads ts14 or fd@9:00:05 instead of raw text. Label is the lookup the
 * proxies and the fake viewer use when they log.
 */
#include "korvelle/tests/app_harness.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <set>

namespace korvelle::app::testing {

namespace {

// Seconds since 1970 of UTC midnight of the date; timegm reads the zeroed tm as UTC, so the host's
// time zone has no effect.
std::int64_t Midnight(int year, int month, int day) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  return timegm(&t);
}

// h:mm:ss with unpadded hours, so 32405 gives 9:00:05.
std::string TimeText(int seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%d:%02d:%02d", seconds / 3600, seconds / 60 % 60, seconds % 60);
  return text;
}

}  // namespace

AppHarness::AppHarness() {
  vault = korvelle::testing::FakeVaultkeeper::Create();
  // Every file manager call is logged with a vault. prefix; the hook captures this, so the
  // destructor clears it.
  vault->SetCallHook([this](const korvelle::testing::LoggedCall& c) { log.Add("vault." + c.ToString()); });
  hourlineCtrl = ComPtr<korvelle::hourline::CHourlineCtrl>::Adopt(new korvelle::hourline::CHourlineCtrl());
  daygridCtrl = ComPtr<daygrid::CDaygridCtrl>::Adopt(
      new daygrid::CDaygridCtrl([] { return daygrid::YearMonth{2024, 3}; }));
  auto label = [this](const std::string& s) { return Label(s); };
  // The controller is given the proxies rather than the real controls, so each of its calls is
  // logged before it reaches them.
  hourline = ComPtr<RecordingHourline>::Adopt(
      new RecordingHourline(ComPtr<IHourline>(hourlineCtrl.Get()), log, label));
  daygrid = ComPtr<RecordingDaygrid>::Adopt(
      new RecordingDaygrid(ComPtr<IDaygrid>(daygridCtrl.Get()), log));
  tiledeck = ComPtr<FakeTiledeck>::Adopt(new FakeTiledeck(log, label));

  // The recorder hears every event before the program's sinks do.
  daygridCtrl->Advise(&events, &recorderCookies_[0]);
  hourlineCtrl->Advise(&events, &recorderCookies_[1]);
  tiledeck->Advise(&events, &recorderCookies_[2]);

  view.SetHandlers(&handlers);
  // InitControls runs before the sinks advise, so any events during set-up reach only the
  // recorder.
  controller.InitControls(&view,
                          {ComPtr<IDaygrid>(daygrid.Get()), ComPtr<IHourline>(hourline.Get()),
                           ComPtr<ITiledeck>(tiledeck.Get())},
                          ComPtr<IVaultkeeper>(vault.Get()));
  daygridSink.Advise(daygrid.Get());
  hourlineSink.Advise(hourline.Get());
  tiledeckSink.Advise(tiledeck.Get());
  log.Clear();
}

AppHarness::~AppHarness() {
  // Sinks first, then the recorder, then the hook: the reverse of the order they were attached.
  daygridSink.Unadvise();
  hourlineSink.Unadvise();
  tiledeckSink.Unadvise();
  daygridCtrl->Unadvise(recorderCookies_[0]);
  hourlineCtrl->Unadvise(recorderCookies_[1]);
  tiledeck->Unadvise(recorderCookies_[2]);
  vault->SetCallHook(nullptr);
}

void AppHarness::AddDay(int year, int month, int day, const std::vector<Interval>& intervals) {
  const std::int64_t midnight = Midnight(year, month, day);
  std::string timeState;
  std::set<int> channels;
  for (const Interval& i : intervals) {
    // One record per interval: channel, start and end as seconds since 1970, and an N field, each
    // followed by the separator character.
    timeState += std::to_string(i.channel) + '\x1e' + std::to_string(midnight + i.start) + '\x1e' +
                 std::to_string(midnight + i.end) + "\x1eN\x1e";
    channels.insert(i.channel);
  }
  vault->SetTimeState(day, timeState);
  // The log label for the whole day's TimeState, for example ts14.
  labels_[timeState] = "ts" + std::to_string(day);

  std::uint32_t& mask = masks_[{year, month}];
  // Days of one month accumulate in masks_, so adding day 14 after day 3 reports bits 2 and 13
  // together (0x2004).
  mask |= 1u << (day - 1);
  vault->SetDayState(year, month, mask);

  // Two seconds around each interval too, so that a retry finds "null" there.
  for (const Interval& around : intervals) {
    // The range is clamped to the day; an interval from 9:00:00 to 9:00:30 fills 8:59:58 through
    // 9:00:31.
    for (int s = std::max(0, around.start - 2); s < std::min(86400, around.end + 2); ++s) {
      std::string data;
      bool any = false;
      // Each second lists every channel of the day: recorded ones with their file and the second's
      // time, the others with null and -1.
      for (int ch : channels) {
        const Interval* hit = nullptr;
        for (const Interval& i : intervals) {
          // When intervals of one channel overlap, the last one listed wins.
          if (i.channel == ch && i.start <= s && s < i.end) hit = &i;
        }
        any = any || hit;
        data += std::to_string(ch) + '\x1e' + (hit ? hit->file : "null") + '\x1e' +
                (hit ? std::to_string(midnight + s) : "-1") + '\x1e';
      }
      // Seconds that lie in two intervals' ranges are written again with the same content, since
      // each pass builds the whole line from all intervals.
      vault->SetFileData(s / 3600, s / 60 % 60, s % 60, data);
      // fd:none marks a second where no channel has a file, such as the margins.
      labels_[data] = any ? "fd@" + TimeText(s) : "fd:none";
    }
  }
}

void AppHarness::SetRecordDate(int year, int month, int day) {
  // One hour past that day's UTC midnight.
  vault->SetRecordDate(static_cast<std::int32_t>(Midnight(year, month, day) + 3600));
}

void AppHarness::Connect(int mediaIndex) {
  // The recorder type is asked for before connecting, and the log is cleared afterwards, so tests
  // start connected with no calls logged.
  controller.QueryDvrType(mediaIndex);
  controller.ToggleConnection(mediaIndex);
  log.Clear();
}

std::string AppHarness::Label(const std::string& text) const {
  // Empty text logs as empty; text without a label shows its separators as |.
  if (text.empty()) return "";
  const auto it = labels_.find(text);
  if (it != labels_.end()) return it->second;
  std::string shown = text;
  std::replace(shown.begin(), shown.end(), '\x1e', '|');
  return shown;
}

}  // namespace korvelle::app::testing
