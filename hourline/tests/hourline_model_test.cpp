/*
 * Drives HourlineModel through its property puts, pointer and key handlers and follow timer, with
 * a fake host and an event recorder, and checks the time bar, the fired events and the host calls.
 * Each test opens the shared playback block in SetUp and wires the host and the event sink before
 * OnCreate and OnSize. Most tests then put a day through Day and set up the bar through BarAt
 * before the call under test. Each event is recorded as a string with its arguments, so the
 * expected sequences compare as plain string lists.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "common/playback_time_block.h"
#include "hourline/hourline_model.h"

namespace korvelle::hourline {
namespace {

// Every record time is an offset from this day start in seconds, and the follow-timer test writes
// times relative to it into the shared block.
constexpr std::int64_t kDay = 1710460800;  // 2024-03-15 00:00:00 UTC, day of month 15
// Written after each field of a record.
const std::string S = "\x1E";

// Channel, absolute start and end seconds, and the type letter, each followed by S; seconds within
// the minute are always zero, and an end of 0:00 lies before any start that day.
std::string Rec(int channel, int h1, int m1, int h2, int m2, char type = 'A') {
  return std::to_string(channel) + S + std::to_string(kDay + h1 * 3600 + m1 * 60) + S +
         std::to_string(kDay + h2 * 3600 + m2 * 60) + S + type + S;
}

// The reference day: 08:00-09:00 and 10:00-11:00 on channel 0.
const std::string kTwoIntervals = Rec(0, 8, 0, 9, 0) + Rec(0, 10, 0, 11, 0);

// onEvent runs after the event is stored, so a test can call back into the model from inside an
// event and still see the outer event first.
struct EventLog : _IHourlineEvents {
  void FirstChannelChange(int n) override { Add("First(" + std::to_string(n) + ")"); }
  void ChannelSelect(int n) override { Add("Select(" + std::to_string(n) + ")"); }
  void StepPlay(int h, int m, int s) override {
    Add("Step(" + std::to_string(h) + "," + std::to_string(m) + "," + std::to_string(s) + ")");
  }
  void BoundaryPosition(int n) override { Add("Boundary(" + std::to_string(n) + ")"); }
  void EndPosition(int n) override { Add("End(" + std::to_string(n) + ")"); }
  void Add(const std::string& e) {
    events.push_back(e);
    if (onEvent) onEvent(e);
  }
  std::vector<std::string> events;
  std::function<void(const std::string&)> onEvent;
};

// Counts redraws and timer sets and mirrors the last state asked for; buttonsEnabled starts true.
struct FakeHost : HourlineHost {
  void RequestRedraw() override { ++redraws; }
  void SetFollowTimer() override {
    timerActive = true;
    ++timerSets;
  }
  void KillFollowTimer() override { timerActive = false; }
  void EnableZoomButtons(bool e) override { buttonsEnabled = e; }
  void ShowZoomButtons(bool s) override { buttonsShown = s; }
  int redraws = 0;
  int timerSets = 0;
  bool timerActive = false;
  bool buttonsEnabled = true;
  bool buttonsShown = false;
};

using Events = std::vector<std::string>;

class HourlineModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    block = OpenPlaybackTimeBlock();
    ASSERT_NE(block, nullptr);
    model.SetHost(&host);
    std::uint32_t cookie = 0;
    // The cookie is not read again.
    model.events().Advise(&log, &cookie);
    model.OnCreate();
    model.OnSize(kWindowWidth, kWindowHeight);
  }
  // Puts the day with the given mask (set first, as the main program does).
  void Day(const std::string& timeState, std::uint32_t mask = 1) {
    // The mask must come first: the first and last segment are taken from the visible page when
    // the day is put, so the reverse order would pick them under the old mask.
    model.put_VisibleChannelGroup(mask);
    model.put_TimeState(timeState);
    // Drops events caused by the puts themselves, such as a First(n) from the mask.
    log.events.clear();
  }
  // Moves the bar freely (mode 0), then sets the mode under test.
  void BarAt(int h, int m, int s, int mode) {
    // Mode 0 moves the bar with no rules or events, so the start position is reached whatever the
    // mode under test would allow.
    model.put_PlaybackMode(0);
    model.SetTimeBarPosition(h, m, s);
    model.put_PlaybackMode(mode);
    log.events.clear();
  }
  std::string Bar() { return model.TimeBarText(); }
  static std::string Text(int h, int m, int s) {
    char t[40];
    std::snprintf(t, sizeof t, "%02d:%02d:%02d", h, m, s);
    return t;
  }
  std::string Next() {
    int h, m, s;
    EXPECT_EQ(model.GetNextStartPosition(&h, &m, &s), S_OK);
    // A negative hour means there is no result.
    return h < 0 ? "none" : Text(h, m, s);
  }
  std::string Prev() {
    int h, m, s;
    EXPECT_EQ(model.GetPrevEndPosition(&h, &m, &s), S_OK);
    return h < 0 ? "none" : Text(h, m, s);
  }
  int Valid(int direction) {
    std::int32_t v = -1;
    EXPECT_EQ(model.IsTimeBarPositionValid(direction, &v), S_OK);
    return v;
  }
  // Client pixel of a view point in the 735 x 117 window.
  static int Px(float x) { return static_cast<int>(std::lround((x + 3.0f) * 735.0f / 27.05f)); }
  static int Py(float y) { return static_cast<int>(std::lround((9.0f - y) * 117.0f / 9.0f)); }

  PlaybackTimeBlock* block = nullptr;
  HourlineModel model;
  FakeHost host;
  EventLog log;
};

struct Move {
  const char* name;
  int mode;
  int dvrType;
  int from[3];
  int to[3];
  std::string bar;
  Events events;
};

// With intervals 08-09 and 10-11: forward modes 1, 3 and 5 with recorder type 1 fire Boundary(2)
// on reaching an end and Boundary(1) on reaching a start, and End(2) at or past the last end, or
// for any move made while the bar sits there. A forward move to an earlier time is refused inside
// the day and before the first start, but taken from the last end. Recorder type 0 keeps only the
// End events.
TEST_F(HourlineModelTest, TimeBarRulesPerPlayMode) {
  // Backward modes 2 and 4 fire boundaries whatever the recorder type, fire End(1) at or before
  // the first start, and refuse later times. Mode 6 stops on the first start, and modes 0, 7, 8
  // and unknown ones move freely.
  const std::vector<Move> moves = {
      // Forward, recorder type 1: boundaries.
      {"fwd to an end", 1, 1, {8, 30, 0}, {9, 0, 0}, "09:00:00", {"Boundary(2)"}},
      {"fwd to a start", 1, 1, {9, 0, 0}, {10, 0, 0}, "10:00:00", {"Boundary(1)"}},
      {"fwd inside", 1, 1, {8, 30, 0}, {8, 45, 0}, "08:45:00", {}},
      {"fwd in a gap", 1, 1, {9, 0, 0}, {9, 30, 0}, "09:30:00", {}},
      {"fwd to the last end", 1, 1, {10, 30, 0}, {11, 0, 0}, "11:00:00", {"End(2)"}},
      {"fwd past the last end", 1, 1, {10, 30, 0}, {12, 0, 0}, "12:00:00", {"End(2)"}},
      {"fwd same time at the end", 1, 1, {11, 0, 0}, {11, 0, 0}, "11:00:00", {"End(2)"}},
      {"fwd earlier from the last end", 1, 1, {11, 0, 0}, {10, 30, 0}, "10:30:00", {"End(2)"}},
      {"fwd earlier inside the day", 1, 1, {10, 30, 0}, {10, 0, 0}, "10:30:00", {}},
      {"fwd before the first start", 1, 1, {7, 0, 0}, {7, 30, 0}, "07:30:00", {}},
      {"fwd onto the first start", 1, 1, {7, 0, 0}, {8, 0, 0}, "08:00:00", {}},
      {"fwd earlier before the first start", 1, 1, {7, 0, 0}, {6, 0, 0}, "07:00:00", {}},
      {"mode 3 like 1", 3, 1, {8, 30, 0}, {9, 0, 0}, "09:00:00", {"Boundary(2)"}},
      {"mode 5 like 1", 5, 1, {9, 0, 0}, {10, 0, 0}, "10:00:00", {"Boundary(1)"}},
      // Forward, recorder type 0: no boundaries, the end still reported.
      {"type 0 to an end", 1, 0, {8, 30, 0}, {9, 0, 0}, "09:00:00", {}},
      {"type 0 to a start", 1, 0, {9, 0, 0}, {10, 0, 0}, "10:00:00", {}},
      {"type 0 to the last end", 1, 0, {10, 30, 0}, {11, 0, 0}, "11:00:00", {"End(2)"}},
      {"type 0 earlier from the end", 1, 0, {11, 0, 0}, {10, 30, 0}, "10:30:00", {"End(2)"}},
      // Backward: boundaries whatever the recorder type.
      {"bwd to a start", 2, 0, {10, 30, 0}, {10, 0, 0}, "10:00:00", {"Boundary(1)"}},
      {"bwd to an end", 2, 0, {9, 30, 0}, {9, 0, 0}, "09:00:00", {"Boundary(2)"}},
      {"bwd inside", 4, 1, {10, 30, 0}, {10, 15, 0}, "10:15:00", {}},
      {"bwd before the first start", 2, 1, {10, 30, 0}, {7, 0, 0}, "07:00:00", {"End(1)"}},
      {"bwd onto the first start", 4, 1, {8, 30, 0}, {8, 0, 0}, "08:00:00", {"End(1)"}},
      {"bwd later stays", 2, 1, {10, 30, 0}, {10, 45, 0}, "10:30:00", {}},
      {"bwd same time at the first start", 2, 1, {8, 0, 0}, {8, 0, 0}, "08:00:00", {"End(1)"}},
      {"bwd same time inside", 2, 1, {8, 30, 0}, {8, 30, 0}, "08:30:00", {}},
      {"bwd after the last end", 2, 1, {12, 0, 0}, {11, 30, 0}, "11:30:00", {}},
      // Step backward.
      {"step bwd at the first start", 6, 1, {8, 0, 0}, {7, 0, 0}, "08:00:00", {"End(1)"}},
      {"step bwd inside the first", 6, 1, {8, 30, 0}, {7, 0, 0}, "08:00:00", {}},
      {"step bwd one second", 6, 1, {9, 0, 0}, {8, 59, 59}, "08:59:59", {}},
      // Other modes move freely.
      {"mode 0", 0, 1, {10, 30, 0}, {7, 0, 0}, "07:00:00", {}},
      {"mode 7", 7, 1, {10, 30, 0}, {11, 0, 0}, "11:00:00", {}},
      {"mode 8", 8, 1, {10, 30, 0}, {9, 0, 0}, "09:00:00", {}},
      {"unknown mode", 42, 1, {1, 0, 0}, {23, 0, 0}, "23:00:00", {}},
  };
  Day(kTwoIntervals);
  for (const Move& m : moves) {
    // The recorder type is set before BarAt, which clears the log, so only the events of the move
    // under test remain.
    model.SetDvrType(m.dvrType);
    BarAt(m.from[0], m.from[1], m.from[2], m.mode);
    const int redraws = host.redraws;
    EXPECT_EQ(model.SetTimeBarPosition(m.to[0], m.to[1], m.to[2]), S_OK);
    EXPECT_EQ(Bar(), m.bar) << m.name;
    EXPECT_EQ(log.events, m.events) << m.name;
    // Every move redraws, refused ones included.
    EXPECT_GT(host.redraws, redraws) << m.name;
  }
}

// A fresh model has recorder type 0, so a forward move onto an end fires no Boundary.
TEST_F(HourlineModelTest, RecorderTypeStartsAtZero) {
  EXPECT_EQ(model.dvrType(), 0);
  Day(kTwoIntervals);
  BarAt(8, 30, 0, 1);
  model.SetTimeBarPosition(9, 0, 0);
  EXPECT_TRUE(log.events.empty());
}

TEST_F(HourlineModelTest, OverlapOnAnotherVisibleChannelGivesBoundaryThree) {
  // At 09:00 channel 0 ends while channel 1's 08:30-09:30 continues, which gives Boundary(3).
  Day(kTwoIntervals + Rec(1, 8, 30, 9, 30), 0b11);
  model.SetDvrType(1);
  BarAt(8, 45, 0, 1);
  model.SetTimeBarPosition(9, 0, 0);
  EXPECT_EQ(log.events, Events{"Boundary(3)"});
  // A start on any channel beats an end.
  Day(Rec(0, 8, 0, 9, 0) + Rec(1, 9, 0, 9, 30) + Rec(0, 12, 0, 13, 0), 0b11);
  BarAt(8, 30, 0, 1);
  model.SetTimeBarPosition(9, 0, 0);
  EXPECT_EQ(log.events, Events{"Boundary(1)"});
  // The same overlap on a channel whose mask bit is clear does not count.
  Day(kTwoIntervals + Rec(1, 8, 30, 9, 30), 0b01);
  BarAt(8, 45, 0, 1);
  model.SetTimeBarPosition(9, 0, 0);
  EXPECT_EQ(log.events, Events{"Boundary(2)"});
}

TEST_F(HourlineModelTest, ForwardMovesWithNothingOnThePageReportTheEnd) {
  // One day with no records at all, and one whose only record is on channel 3, which mask bit 0
  // leaves hidden.
  for (const std::string& day : {std::string(), Rec(3, 8, 0, 9, 0)}) {
    Day(day, 1);
    BarAt(0, 0, 0, 1);
    model.SetTimeBarPosition(5, 0, 0);
    model.SetTimeBarPosition(5, 0, 0);
    // Each forward move reports End(2) and still moves the bar.
    EXPECT_EQ(log.events, (Events{"End(2)", "End(2)"}));
    EXPECT_EQ(Bar(), "05:00:00");
  }
}

TEST_F(HourlineModelTest, SinksMayCallBackFromInsideTheEvents) {
  Day(kTwoIntervals);
  model.SetDvrType(1);
  // The forward end before an earlier time fires first; the bar is moved after the sinks.
  BarAt(11, 0, 0, 1);
  // std::exchange lets the sink call back only once, so the nested call fires no second callback.
  bool once = true;
  log.onEvent = [&](const std::string&) {
    if (std::exchange(once, false)) model.SetTimeBarPosition(9, 30, 0);
  };
  model.SetTimeBarPosition(10, 30, 0);
  // The nested 09:30 is overwritten by the outer call's 10:30.
  EXPECT_EQ(Bar(), "10:30:00");
  log.onEvent = nullptr;

  // A boundary handler that plays on from the next start: nested events arrive in order.
  BarAt(8, 30, 0, 1);
  log.onEvent = [&](const std::string& e) {
    if (e == "Boundary(2)") model.SetTimeBarPosition(10, 0, 0);
  };
  model.SetTimeBarPosition(9, 0, 0);
  // The nested move from 09:00 to 10:00 reaches a start, so Boundary(1) follows Boundary(2) and
  // the bar stays on the nested target.
  EXPECT_EQ(log.events, (Events{"Boundary(2)", "Boundary(1)"}));
  EXPECT_EQ(Bar(), "10:00:00");
  log.onEvent = nullptr;

  // Step backward past the first start: one End(1), then the bar is put on the start again
  // through the same call; a stop from the sink (mode 0) does not change where it ends.
  BarAt(8, 0, 0, 6);
  log.onEvent = [&](const std::string&) { model.put_PlaybackMode(0); };
  model.SetTimeBarPosition(7, 0, 0);
  EXPECT_EQ(log.events, Events{"End(1)"});
  EXPECT_EQ(Bar(), "08:00:00");
}

TEST_F(HourlineModelTest, GoToFirstAndLastFollowTheModeRules) {
  // Before any TimeState the all-zero segments count as valid.
  BarAt(5, 0, 0, 8);
  model.GoToFirst();
  EXPECT_EQ(Bar(), "00:00:00");

  Day(kTwoIntervals);
  // Modes 8 and 7 move freely, so GoToFirst and GoToLast land on the first start and the last end
  // without events.
  BarAt(10, 30, 0, 8);
  model.GoToFirst();
  EXPECT_EQ(Bar(), "08:00:00");
  model.put_PlaybackMode(7);
  model.GoToLast();
  EXPECT_EQ(Bar(), "11:00:00");
  EXPECT_TRUE(log.events.empty());

  // GoToLast in mode 1 and GoToFirst in mode 2 fire the same End events as a move to those points
  // would.
  BarAt(10, 30, 0, 1);
  model.GoToLast();
  EXPECT_EQ(log.events, Events{"End(2)"});
  BarAt(10, 30, 0, 2);
  model.GoToFirst();
  EXPECT_EQ(log.events, Events{"End(1)"});
  EXPECT_EQ(Bar(), "08:00:00");

  // Nothing on the page when the day was put: both do nothing.
  Day(kTwoIntervals, 0b10);
  BarAt(12, 0, 0, 8);
  model.GoToFirst();
  model.GoToLast();
  EXPECT_EQ(Bar(), "12:00:00");
}

TEST_F(HourlineModelTest, FirstAndLastSegmentComeFromTheVisiblePageWhenTheDayIsPut) {
  // Two records on channel 2, one on channel 9; mask bit 2, first page.
  Day(Rec(2, 9, 0, 9, 30) + Rec(9, 1, 0, 23, 0) + Rec(2, 7, 15, 8, 0), 1u << 2);
  EXPECT_EQ(model.segments()[2].size(), 2u);
  EXPECT_EQ(model.segments()[9].size(), 1u);
  // Channel 9 lies off page 0..7, so only channel 2's two records count: the earliest start is
  // 07:15 and the latest end 09:30.
  EXPECT_EQ(model.firstSegment().startHour, 7);
  EXPECT_EQ(model.firstSegment().startMinute, 15);
  EXPECT_EQ(model.lastSegment().endHour, 9);
  EXPECT_EQ(model.lastSegment().endMinute, 30);

  // Ties go to the lower channel; an end at 00:00:00 is never the last.
  Day(Rec(3, 6, 0, 7, 0, 'M') + Rec(1, 6, 0, 8, 0, 'S') + Rec(4, 20, 0, 0, 0), 0b11010);
  // Mask 0b11010 shows channels 1, 3 and 4; channels 1 and 3 both start at 06:00, and channel 4's
  // end at 00:00 loses to channel 1's 08:00.
  EXPECT_EQ(model.firstSegment().channel, 1);
  EXPECT_EQ(model.lastSegment().channel, 1);
  Day(Rec(4, 20, 0, 0, 0), 0b10000);
  // With only that record there is no last segment and endHours stays -1, while its start is still
  // taken as the first.
  EXPECT_EQ(model.lastSegment().endHours, -1.0f);
  EXPECT_EQ(model.firstSegment().startHour, 20);

  // A later mask change keeps them; the searches follow the new mask.
  Day(Rec(0, 8, 0, 9, 0) + Rec(1, 12, 0, 13, 0), 0b01);
  model.put_VisibleChannelGroup(0b10);
  EXPECT_EQ(model.firstSegment().startHour, 8);
  EXPECT_EQ(model.lastSegment().endHour, 9);
  BarAt(8, 30, 0, 0);
  // Only channel 1 is visible now, so 08:30 is not valid and 12:30 inside channel 1's recording
  // is.
  EXPECT_EQ(Valid(0), 0);
  BarAt(12, 30, 0, 0);
  EXPECT_EQ(Valid(0), 1);
  EXPECT_EQ(Prev(), "08:00:00") << "no end on the page before the bar after F";
}

// For this day the table shows Next as one second past the first start at or after the bar, and
// Prev as the latest end before the bar, or the first start when there is none. Valid(0) counts
// the start but not the end; Valid(1) and Valid(6) count both.
TEST_F(HourlineModelTest, SearchesAroundTheTimeBar) {
  Day(kTwoIntervals);
  const struct {
    int bar[3];
    const char* next;
    const char* prev;
    int valid0;
    int valid1;
  } cases[] = {
      {{7, 0, 0}, "08:00:01", "08:00:00", 0, 0},
      {{8, 0, 0}, "08:00:01", "08:00:00", 1, 1},
      {{8, 30, 0}, "10:00:01", "08:00:00", 1, 1},
      {{9, 0, 0}, "10:00:01", "08:00:00", 0, 1},
      {{9, 30, 0}, "10:00:01", "09:00:00", 0, 0},
      {{10, 0, 0}, "10:00:01", "09:00:00", 1, 1},
      {{10, 30, 0}, "none", "09:00:00", 1, 1},
      {{11, 0, 0}, "none", "09:00:00", 0, 1},
      {{11, 30, 0}, "none", "11:00:00", 0, 0},
  };
  for (const auto& c : cases) {
    BarAt(c.bar[0], c.bar[1], c.bar[2], 0);
    const std::string at = Bar();
    EXPECT_EQ(Next(), c.next) << at;
    EXPECT_EQ(Prev(), c.prev) << at;
    EXPECT_EQ(Valid(0), c.valid0) << at;
    EXPECT_EQ(Valid(1), c.valid1) << at;
    EXPECT_EQ(Valid(6), c.valid1) << at;
  }
}

// The day is put on page 2, so the first segment is fixed at channel 9's 10:00. The expected Prev
// values follow that fixed segment as well as the page and mask in effect at the time of the
// search.
TEST_F(HourlineModelTest, SearchesLookOnlyAtVisibleChannelsOfThePage) {
  // Channels 0 and 9 recorded; the day is put on page 2..9 with both mask bits set.
  const std::string day = Rec(0, 8, 0, 9, 0) + Rec(0, 14, 0, 15, 0) + Rec(9, 10, 0, 11, 0) +
                          Rec(9, 16, 0, 17, 0);
  model.put_VisibleChannelGroup((1u << 0) | (1u << 9));
  model.put_FirstChannel(2);
  model.put_TimeState(day);
  EXPECT_EQ(model.firstSegment().startHour, 10) << "channel 0 is off the page";
  EXPECT_EQ(model.lastSegment().endHour, 17);
  const struct {
    int firstChannel;
    std::uint32_t mask;
    int barHour;
    const char* next;
    const char* prev;
  } cases[] = {
      {2, (1u << 0) | (1u << 9), 9, "10:00:01", "10:00:00"},
      {2, (1u << 0) | (1u << 9), 12, "16:00:01", "11:00:00"},
      {0, (1u << 0) | (1u << 9), 12, "14:00:01", "10:00:00"},  // channel 9 now off the page
      {0, 1u << 0, 16, "none", "15:00:00"},
      {2, 1u << 0, 12, "none", "10:00:00"},  // nothing visible on the page
  };
  for (const auto& c : cases) {
    model.put_VisibleChannelGroup(c.mask);
    ASSERT_EQ(model.put_FirstChannel(c.firstChannel), S_OK);
    // Mode 0, so the bar is placed without any boundary rule.
    BarAt(c.barHour, 0, 0, 0);
    EXPECT_EQ(Next(), c.next) << c.firstChannel << " " << c.mask << " " << c.barHour;
    EXPECT_EQ(Prev(), c.prev) << c.firstChannel << " " << c.mask << " " << c.barHour;
  }

  // An empty day: no next, no previous, nothing valid.
  Day("", 1);
  // Nothing valid at 12:00 either, even with the closed test of direction 1.
  BarAt(12, 0, 0, 0);
  EXPECT_EQ(Next(), "none");
  EXPECT_EQ(Prev(), "none");
  EXPECT_EQ(Valid(1), 0);
}

// A put moves the page only when the lowest set bit lies off it: bit 10 gives page 3 (channels
// 3..10), bit 8 from page 0 gives page 1, bit 15 gives page 8, and bit 2 from page 8 gives page 2.
// An all-ones mask, an empty mask, or bit 7 on page 0 leaves the page and fires nothing.
TEST_F(HourlineModelTest, MaskPutMovesThePage) {
  const struct {
    std::uint32_t mask;
    int page;
    Events events;
  } steps[] = {
      {0x400, 3, {"First(3)"}},
      {0x1, 0, {"First(0)"}},
      {0xFFFFFFFF, 0, {}},
      {0x0, 0, {}},
      {0x80, 0, {}},
      {0x100, 1, {"First(1)"}},
      {0x8000, 8, {"First(8)"}},
      // No channel bit counts as channel 16: the last page, reported again.
      {0x10000, 8, {"First(8)"}},
      {0x4, 2, {"First(2)"}},
  };
  for (const auto& s : steps) {
    log.events.clear();
    EXPECT_EQ(model.put_VisibleChannelGroup(s.mask), S_OK);
    EXPECT_EQ(model.firstChannel(), s.page) << std::hex << s.mask;
    EXPECT_EQ(log.events, s.events) << std::hex << s.mask;
  }
  std::uint32_t mask = 0;
  EXPECT_EQ(model.get_VisibleChannelGroup(&mask), S_OK);
  // The getter returns the last mask put, not one derived from the page.
  EXPECT_EQ(mask, 0x4u);
}

// Refused values return E_INVALIDARG and leave page 5; accepted puts fire no First event either.
TEST_F(HourlineModelTest, FirstChannelPutAcceptsOnlyZeroToEight) {
  const struct {
    int value;
    HRESULT hr;
    int page;
  } cases[] = {{8, S_OK, 8}, {0, S_OK, 0}, {5, S_OK, 5}, {9, E_INVALIDARG, 5},
               {-1, E_INVALIDARG, 5}, {1000000, E_INVALIDARG, 5}};
  for (const auto& c : cases) {
    EXPECT_EQ(model.put_FirstChannel(c.value), c.hr) << c.value;
    int page = -1;
    EXPECT_EQ(model.get_FirstChannel(&page), S_OK);
    EXPECT_EQ(page, c.page) << c.value;
  }
  EXPECT_TRUE(log.events.empty());
}

TEST_F(HourlineModelTest, NullOutPointersAreRefused) {
  int a = 0;
  std::int32_t v = 0;
  EXPECT_EQ(model.get_VisibleChannelGroup(nullptr), E_POINTER);
  EXPECT_EQ(model.get_FirstChannel(nullptr), E_POINTER);
  EXPECT_EQ(model.GetTimeBarPosition(nullptr, &a, &a), E_POINTER);
  EXPECT_EQ(model.GetTimeBarPosition(&a, &a, nullptr), E_POINTER);
  EXPECT_EQ(model.GetNextStartPosition(&a, nullptr, &a), E_POINTER);
  EXPECT_EQ(model.GetPrevEndPosition(nullptr, &a, &a), E_POINTER);
  EXPECT_EQ(model.IsTimeBarPositionValid(0, nullptr), E_POINTER);
  // A real pointer is accepted even with no day put.
  EXPECT_EQ(model.IsTimeBarPositionValid(0, &v), S_OK);
}

// EnableControl(0) sets the timer and its flag, however often it comes; EnableControl(1) clears
// both when the flag is set and sets both again when it is clear. The zoom buttons follow the
// enable value each time.
TEST_F(HourlineModelTest, EnableControlTogglesTheFollowTimer) {
  const struct {
    std::int32_t enable;
    bool running;
    bool active;
  } steps[] = {{0, true, true}, {0, true, true}, {1, false, false}, {1, true, true}};
  for (const auto& s : steps) {
    model.EnableControl(s.enable);
    EXPECT_EQ(model.followTimerRunning(), s.running);
    EXPECT_EQ(host.timerActive, s.active);
    EXPECT_EQ(host.buttonsEnabled, s.enable != 0);
    EXPECT_EQ(model.enabled(), s.enable != 0);
  }
}

TEST_F(HourlineModelTest, PressAndReleaseRestartTheTimerWithoutTheFlag) {
  model.EnableControl(0);
  model.EnableControl(1);  // stopped, flag clear
  ASSERT_FALSE(host.timerActive);
  model.OnLButtonDown(Px(12.0f), Py(4.5f));
  // The release sets the host's timer but leaves the model's flag clear, so the next
  // EnableControl(1) takes the set branch.
  model.OnLButtonUp();
  EXPECT_TRUE(host.timerActive);
  EXPECT_FALSE(model.followTimerRunning());
  const int sets = host.timerSets;
  model.EnableControl(1);  // flag clear: sets the timer again and the flag
  EXPECT_EQ(host.timerSets, sets + 1);
  EXPECT_TRUE(model.followTimerRunning());
  // A press kills it; the flag stays.
  model.OnLButtonDown(Px(12.0f), Py(4.5f));
  EXPECT_FALSE(host.timerActive);
  EXPECT_TRUE(model.followTimerRunning());
}

TEST_F(HourlineModelTest, DragMovesTheBarSetsSeekFlagAndStepsOnRecordedTimes) {
  Day(kTwoIntervals);
  const struct {
    const char* name;
    float pressX;
    float releaseX;
    bool leftOnly;
    bool stepPlay;
    bool seek;
    float barAfter;
  } cases[] = {
      {"onto a recording", 8.5f, 10.5f, true, true, true, 10.5f},
      {"onto a gap", 8.5f, 9.5f, true, false, true, 9.5f},
      {"pressed too far from the bar", 9.0f, 10.5f, true, false, false, 8.5f},
      {"with Ctrl or another button", 8.5f, 10.5f, false, true, true, 8.5f},
  };
  for (const auto& c : cases) {
    // Cleared before each case, so the check reads only what this drag wrote.
    WriteField(block->SeekFlag, 0);
    // Bar at 08:30 in mode 5; the press must land near it to arm the drag.
    BarAt(8, 30, 0, 5);
    model.OnLButtonDown(Px(c.pressX), Py(4.0f));
    model.OnMouseMove(Px(c.releaseX), Py(4.0f), c.leftOnly);
    EXPECT_TRUE(log.events.empty()) << c.name << ": nothing fires while dragging";
    model.OnLButtonUp();
    EXPECT_EQ(ReadField(block->SeekFlag), c.seek ? 1 : 0) << c.name;
    EXPECT_FALSE(model.dragArmed()) << c.name;
    // The tolerance covers pixel rounding: one pixel is 27.05 / 735 ≈ 0.037 view units, half of
    // which is below 0.02.
    EXPECT_NEAR(model.timeBar(), c.barAfter, 0.02f) << c.name;
    if (c.stepPlay) {
      int h, m, s;
      model.GetTimeBarPosition(&h, &m, &s);
      EXPECT_EQ(log.events, Events{"Step(" + std::to_string(h) + "," + std::to_string(m) +
                                   "," + std::to_string(s) + ")"})
          << c.name;
    } else {
      EXPECT_TRUE(log.events.empty()) << c.name;
    }
  }

  // Dragging past the grid's ends limits the bar to the day.
  BarAt(23, 55, 0, 0);
  model.OnLButtonDown(Px(23.9f), Py(4.0f));
  model.OnMouseMove(Px(24.15f), Py(4.0f), true);
  EXPECT_EQ(model.timeBar(), 24.0f);
  model.OnMouseMove(Px(24.6f), Py(4.0f), true);  // outside: ignored
  EXPECT_EQ(model.timeBar(), 24.0f);
  model.OnLButtonUp();
}

TEST_F(HourlineModelTest, DragWhileZoomedUsesTheZoomWindow) {
  BarAt(13, 12, 0, 0);
  // 12.5 is 0.7 from the bar at 13.2, close enough to zoom; the centre becomes the bar's hour, 13,
  // so the window is 12..14.
  model.OnLButtonDblClk(Px(12.5f), Py(4.0f));
  ASSERT_TRUE(model.zoomed());
  ASSERT_EQ(model.zoomCentre(), 13);
  // The bar at 13:12 is drawn at x = (13.2 - 12) * 12 = 14.4.
  model.OnLButtonDown(Px(14.4f), Py(4.0f));
  ASSERT_TRUE(model.dragArmed());
  // View x 18 is 18 / 12 = 1.5 hours into the window, so the bar moves to 13.5.
  model.OnMouseMove(Px(18.0f), Py(4.0f), true);
  EXPECT_NEAR(model.timeBar(), 13.5f, 0.01f);
  model.OnLButtonUp();
}

TEST_F(HourlineModelTest, ChannelLabelPressSelectsTheRowsChannel) {
  // Page 4, so row 3 is channel 7 and row 7 is channel 11; a press in the header selects nothing.
  model.put_FirstChannel(4);
  model.OnLButtonDown(Px(-2.0f), Py(4.5f));  // row 3
  model.OnLButtonDown(Px(-2.0f), Py(8.5f));  // header, no label
  model.OnLButtonDown(Px(-2.0f), Py(0.5f));  // row 7
  EXPECT_EQ(log.events, (Events{"Select(7)", "Select(11)"}));
}

// Left and Right step one second and Up and Down one minute, limited to 00:00:00..24:00:00; each
// fires Step with the new time and leaves SeekFlag clear.
TEST_F(HourlineModelTest, ArrowKeysStepTheBarAndReport) {
  const struct {
    int bar[3];
    ArrowKey key;
    const char* step;
  } cases[] = {
      {{0, 0, 0}, ArrowKey::Left, "Step(0,0,0)"},
      {{10, 0, 0}, ArrowKey::Left, "Step(9,59,59)"},
      {{10, 0, 0}, ArrowKey::Right, "Step(10,0,1)"},
      {{23, 59, 59}, ArrowKey::Right, "Step(24,0,0)"},
      {{23, 59, 30}, ArrowKey::Up, "Step(24,0,0)"},
      {{10, 0, 0}, ArrowKey::Up, "Step(10,1,0)"},
      {{10, 0, 0}, ArrowKey::Down, "Step(9,59,0)"},
      {{0, 0, 30}, ArrowKey::Down, "Step(0,0,0)"},
  };
  for (const auto& c : cases) {
    BarAt(c.bar[0], c.bar[1], c.bar[2], 1);
    WriteField(block->SeekFlag, 0);
    model.OnKeyDown(c.key);
    EXPECT_EQ(log.events, Events{c.step});
    EXPECT_GE(model.timeBar(), 0.0f);
    EXPECT_LE(model.timeBar(), 24.0f);
    EXPECT_EQ(ReadField(block->SeekFlag), 0);
  }
}

// A press on the channel labels is ignored too, and so is the press and release that would
// otherwise set the timer.
TEST_F(HourlineModelTest, DisabledControlIgnoresKeysAndPointer) {
  BarAt(12, 0, 0, 0);
  model.EnableControl(0);
  const int sets = host.timerSets;
  model.OnKeyDown(ArrowKey::Up);
  model.OnLButtonDown(Px(12.0f), Py(4.0f));
  model.OnMouseMove(Px(13.0f), Py(4.0f), true);
  model.OnLButtonUp();
  model.OnLButtonDblClk(Px(12.0f), Py(4.0f));
  model.OnLButtonDown(Px(-2.0f), Py(4.5f));
  EXPECT_TRUE(log.events.empty());
  EXPECT_EQ(Bar(), "12:00:00");
  EXPECT_FALSE(model.zoomed());
  EXPECT_EQ(host.timerSets, sets);
}

// Each case uses its own model and host without OnCreate. The bar at 0.7 from the click zooms and
// at 1.1 does not; the centre is the bar's hour limited to 1..23, and a click at 8.6 in the header
// misses the grid.
TEST_F(HourlineModelTest, DoubleClickZoomsNearTheBarAndUnzooms) {
  const struct {
    const char* name;
    int bar[3];
    float x, y;
    bool zoomed;
    int centre;
  } cases[] = {
      {"near the bar", {13, 12, 0}, 12.5f, 4.0f, true, 13},
      {"too far", {13, 36, 0}, 12.5f, 4.0f, false, 1},
      {"centre limited", {0, 6, 0}, 0.5f, 4.0f, true, 1},
      {"centre limited at the end", {23, 54, 0}, 23.5f, 4.0f, true, 23},
      {"outside the grid", {13, 12, 0}, 12.5f, 8.6f, false, 1},
  };
  for (const auto& c : cases) {
    HourlineModel m;
    FakeHost h;
    m.SetHost(&h);
    m.SetTimeBarPosition(c.bar[0], c.bar[1], c.bar[2]);
    m.OnLButtonDblClk(Px(c.x), Py(c.y));
    EXPECT_EQ(m.zoomed(), c.zoomed) << c.name;
    EXPECT_EQ(m.zoomCentre(), c.centre) << c.name;
    EXPECT_EQ(h.buttonsShown, c.zoomed) << c.name;
    if (c.zoomed) {
      m.OnLButtonDblClk(Px(3.0f), Py(2.0f));  // anywhere on the grid
      EXPECT_FALSE(m.zoomed()) << c.name;
      EXPECT_FALSE(h.buttonsShown) << c.name;
    }
  }
}

TEST_F(HourlineModelTest, ZoomButtonsAndPlaybackModeMoveTheCentre) {
  // Not zoomed yet, so the centre stays at its initial 1.
  model.OnZoomButtonClicked(kRightZoomButtonId);
  EXPECT_EQ(model.zoomCentre(), 1) << "not zoomed: the buttons do nothing";
  BarAt(13, 12, 0, 0);
  model.OnLButtonDblClk(Px(13.2f), Py(4.0f));
  ASSERT_TRUE(model.zoomed());
  model.OnZoomButtonClicked(kRightZoomButtonId);
  EXPECT_EQ(model.zoomCentre(), 14);
  model.OnZoomButtonClicked(kLeftZoomButtonId);
  model.OnZoomButtonClicked(kLeftZoomButtonId);
  EXPECT_EQ(model.zoomCentre(), 12);
  // Thirty steps stop at the limit 23.
  for (int i = 0; i < 30; ++i) model.ScrollZoom(+1);
  EXPECT_EQ(model.zoomCentre(), 23);

  // The mode put recentres only when the bar lies outside the window.
  model.put_PlaybackMode(1);
  // The bar at 13:12 lies outside window 22..24, so the mode put recentres on 13.
  EXPECT_EQ(model.zoomCentre(), 13);
  BarAt(13, 50, 0, 0);
  model.put_PlaybackMode(1);
  EXPECT_EQ(model.zoomCentre(), 13);
  BarAt(24, 0, 0, 0);
  model.put_PlaybackMode(2);
  // With the bar at 24:00 the recentre gives 24, unlimited, until ClampZoomCentre (which paintGL
  // calls before drawing) brings it to 23.
  EXPECT_EQ(model.zoomCentre(), 24) << "kept as computed";
  model.ClampZoomCentre();
  EXPECT_EQ(model.zoomCentre(), 23) << "drawn at the limit, and stays there";
}

TEST_F(HourlineModelTest, FollowTimerMovesTheBarWithThePlaybackTime) {
  Day(kTwoIntervals);
  // The day of month is written into the shared block's ShownDay.
  model.SetDate(15);
  EXPECT_EQ(ReadField(block->ShownDay), 15);
  BarAt(10, 0, 0, 1);
  // In mode 1 the bar follows a same-day CurrentTime; the markers -1 and -2, zero and another day
  // leave it, and reaching the last end fires End(2) as a move would.
  const struct {
    const char* name;
    std::int64_t now;
    const char* bar;
    Events events;
  } ticks[] = {
      {"same day", kDay + 10 * 3600 + 30 * 60 + 5, "10:30:05", {}},
      {"end marker forward", -1, "10:30:05", {}},
      {"end marker backward", -2, "10:30:05", {}},
      {"zero", 0, "10:30:05", {}},
      {"another day", kDay + 86400 + 10 * 3600 + 45 * 60, "10:30:05", {}},
      {"the last end", kDay + 11 * 3600, "11:00:00", {"End(2)"}},
  };
  for (const auto& t : ticks) {
    log.events.clear();
    WriteField(block->CurrentTime, static_cast<std::int32_t>(t.now));
    model.OnTimer(kFollowTimerId);
    EXPECT_EQ(Bar(), t.bar) << t.name;
    EXPECT_EQ(log.events, t.events) << t.name;
  }
  WriteField(block->CurrentTime, static_cast<std::int32_t>(kDay + 5 * 3600));
  model.OnTimer(kFollowTimerId + 1);
  EXPECT_EQ(Bar(), "11:00:00") << "other timer ids are ignored";
}

TEST_F(HourlineModelTest, FollowTimerMovesTheZoomCentreEveryTick) {
  // -1 leaves the bar where it is, so only the zoom centre can change on a tick.
  WriteField(block->CurrentTime, -1);
  const struct {
    int bar[3];
    int centreBefore;
    int centreAfter;
  } cases[] = {
      {{9, 12, 0}, 5, 10}, {{0, 18, 0}, 5, 1}, {{5, 30, 0}, 5, 5}, {{23, 59, 0}, 5, 23},
  };
  // The table shows the centre kept while the bar is in the window (05:30 with centre 5) and moved
  // otherwise, limited to 1..23, even though the model was unzoomed first.
  for (const auto& c : cases) {
    HourlineModel m;
    m.SetTimeBarPosition(c.centreBefore, 0, 0);
    m.OnLButtonDblClk(Px(static_cast<float>(c.centreBefore)), Py(4.0f));
    ASSERT_EQ(m.zoomCentre(), c.centreBefore);
    m.OnLButtonDblClk(Px(static_cast<float>(c.centreBefore)), Py(4.0f));  // unzoomed again
    m.SetTimeBarPosition(c.bar[0], c.bar[1], c.bar[2]);
    m.OnTimer(kFollowTimerId);
    EXPECT_EQ(m.zoomCentre(), c.centreAfter) << c.bar[0] << ":" << c.bar[1];
  }
}

TEST_F(HourlineModelTest, WithoutTheSharedBlockTheTimerAndDateDoNothing) {
  // The timer does nothing without the block, SetDate still returns S_OK, and press and release
  // still run.
  ReleasePlaybackTimeBlock();
  BarAt(9, 12, 0, 0);
  model.OnTimer(kFollowTimerId);
  EXPECT_EQ(model.zoomCentre(), 1);
  EXPECT_EQ(model.SetDate(3), S_OK);
  model.OnLButtonDown(Px(9.2f), Py(4.0f));
  model.OnLButtonUp();
  // Reopened so the fixture's block pointer is valid again.
  block = OpenPlaybackTimeBlock();
  ASSERT_NE(block, nullptr);
}

TEST_F(HourlineModelTest, FarOffTimeBarValuesStayDefined) {
  WriteField(block->CurrentTime, -1);
  // SplitHours turns a bar far past the day into 24 whole hours, and the follow tick then limits
  // the centre to 23.
  BarAt(2147483647, 0, 0, 0);
  int h, m, s;
  model.GetTimeBarPosition(&h, &m, &s);
  EXPECT_EQ(h, 24);
  model.OnLButtonDblClk(Px(12.0f), Py(4.0f));
  model.OnTimer(kFollowTimerId);
  EXPECT_EQ(model.zoomCentre(), 23);
  // A large negative bar gives the lower limit, 1.
  BarAt(-2147483647, 0, 0, 0);
  model.OnTimer(kFollowTimerId);
  EXPECT_EQ(model.zoomCentre(), 1);
}

TEST_F(HourlineModelTest, ChannelNamesAndRedraws) {
  // Names are CHANNEL followed by the channel number plus one, in two digits.
  EXPECT_EQ(model.channelName(0), "CHANNEL01");
  EXPECT_EQ(model.channelName(15), "CHANNEL16");
  const int before = host.redraws;
  model.put_TimeState(kTwoIntervals);
  model.put_FirstChannel(1);
  model.put_VisibleChannelGroup(0);
  model.put_PlaybackMode(1);
  // Each of the four puts redraws at least once.
  EXPECT_GE(host.redraws, before + 4);
}

}  // namespace
}  // namespace korvelle::hourline
