#include "daygrid/daygrid_model.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace daygrid {
namespace {

// Records the events in order; a handler may act on the control, as the main program does.
class RecordingSink : public _IDaygridEvents {
 public:
  void MonthSelect(std::int32_t year, std::int32_t month) override {
    log.push_back(Indent() + "MonthSelect " + std::to_string(year) + " " + std::to_string(month));
    ++depth;
    if (onMonthSelect) onMonthSelect(year, month);
    --depth;
  }
  void DaySelect(std::int32_t day) override {
    log.push_back(Indent() + "DaySelect " + std::to_string(day));
  }
  std::string Indent() const { return std::string(2 * depth, ' '); }

  std::vector<std::string> log;
  int depth = 0;
  std::function<void(int, int)> onMonthSelect;
};

// A model whose clock reads a fixed month, with a sink and counters for the callbacks.
struct Fixture {
  explicit Fixture(YearMonth now = {2024, 3}) : clockNow(now), model([this] { return clockNow; }) {
    std::uint32_t cookie = 0;
    model.Events().Advise(&sink, &cookie);
    model.SetRedrawHandler([this] { ++redraws; });
    model.SetButtonsHandler([this] { ++buttonChanges; });
  }
  // The centre of the hit rectangle of the cell that holds a day (laid out first).
  std::pair<int, int> PointOfDay(int day) {
    model.LayoutDays();
    for (const DayCell& c : model.Cells()) {
      if (c.date.day == day) return {(c.hit.left + c.hit.right) / 2, (c.hit.top + c.hit.bottom) / 2};
    }
    ADD_FAILURE() << "day " << day << " not laid out";
    return {0, 0};
  }

  YearMonth clockNow;
  DaygridModel model;
  RecordingSink sink;
  int redraws = 0;
  int buttonChanges = 0;
};

using Log = std::vector<std::string>;

// The zone switches its clocks at midnight: 2023-03-12 has no midnight and 2023-11-05
// lives through 00:00-01:00 twice, so stepping 86,400 s from a local midnight repeats a day.
class ZoneSwitchingAtMidnight : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* old = std::getenv("TZ");
    hadTz_ = old != nullptr;
    if (old) oldTz_ = old;
    setenv("TZ", "America/Havana", 1);
    tzset();
  }
  void TearDown() override {
    if (hadTz_) setenv("TZ", oldTz_.c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }

 private:
  bool hadTz_ = false;
  std::string oldTz_;
};

TEST_F(ZoneSwitchingAtMidnight, ZoneIsInEffect) {
  // Midnight of the long day plus one day of seconds is still that day here.
  std::tm t{};
  t.tm_year = 2023 - 1900;
  t.tm_mon = 10;
  t.tm_mday = 5;
  t.tm_isdst = -1;
  const std::time_t midnight = std::mktime(&t);
  const std::time_t next = midnight + 86400;
  std::tm out{};
  localtime_r(&next, &out);
  EXPECT_EQ(out.tm_mday, 5) << "the time zone data for America/Havana is missing";
}

TEST_F(ZoneSwitchingAtMidnight, DayGridOfMonths) {
  struct Case {
    int year, month, firstWeekday, days;
  };
  const Case cases[] = {
      {2023, 11, 3, 30},  // a 25-hour day starting at midnight
      {2023, 3, 3, 31},   // a day without its midnight
      {2024, 2, 4, 29},   // leap year
      {2023, 2, 3, 28},
      {1900, 2, 4, 28},   // a century that is not a leap year
      {2000, 2, 2, 29},   // one that is
      {2015, 2, 0, 28},   // begins on Sunday: four rows exactly
      {2022, 10, 6, 31},  // begins on Saturday: reaches the sixth row
      {1, 1, 1, 31},      // the first drawn year
      {9999, 12, 3, 31},  // the last
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.year) + "-" + std::to_string(c.month));
    Fixture f;
    f.model.PutYear(c.year);
    f.model.PutMonth(c.month);
    f.model.LayoutDays();
    for (int p = 0; p < kGridCells; ++p) {
      const DayCell& cell = f.model.Cells()[p];
      const int day = p - c.firstWeekday + 1;
      if (day < 1 || day > c.days) {
        EXPECT_TRUE(cell.hit.IsEmpty()) << "position " << p;
        EXPECT_EQ(cell.date, DayDate{}) << "position " << p;
      } else {
        EXPECT_EQ(cell.date, (DayDate{c.year, c.month, day})) << "position " << p;
        EXPECT_EQ(cell.hit, DayHitRect(p / 7, p % 7)) << "position " << p;
      }
    }
  }
}

TEST(DaygridModel, MonthsWithoutAGridLayOutNoDays) {
  const std::pair<int, int> cases[] = {{0, 5},     {10000, 5},  {INT_MIN, 1}, {INT_MAX, 12},
                                       {2024, 0},  {2024, 13},  {2024, -3},   {2024, INT_MIN}};
  for (auto [year, month] : cases) {
    SCOPED_TRACE(std::to_string(year) + "-" + std::to_string(month));
    Fixture f;
    f.model.PutYear(year);
    f.model.PutMonth(month);
    f.model.LayoutDays();
    for (const DayCell& cell : f.model.Cells()) EXPECT_TRUE(cell.hit.IsEmpty());
    EXPECT_EQ(f.model.Year(), year);
    EXPECT_EQ(f.model.Month(), month);
  }
}

TEST(DaygridModel, PagingAtTheEndsOfTheIntegerRangeStaysPut) {
  Fixture f;
  f.model.PutYear(INT_MIN);
  f.model.PutMonth(1);
  f.model.PreviousMonth();
  EXPECT_EQ(f.model.Year(), INT_MIN);
  EXPECT_EQ(f.model.Month(), 12);
  f.model.PutYear(INT_MAX);
  f.model.PutMonth(12);
  f.model.NextMonth();
  EXPECT_EQ(f.model.Year(), INT_MAX);
  EXPECT_EQ(f.model.Month(), 1);
}

TEST(DaygridModel, DayStatePutSelectsTheLatestDay) {
  struct Case {
    const char* what;
    std::uint32_t mask;
    int month;
    int selected;  // -1: no event
  };
  const Case cases[] = {
      {"bits 3 and 10", (1u << 3) | (1u << 10), 3, 11},
      {"day 1 only", 1u, 3, 1},
      {"every day", 0x7FFFFFFFu, 3, 31},
      {"bit 31 alone: no day", 1u << 31, 3, 0},
      {"bit 31 is never the latest", (1u << 31) | (1u << 4), 3, 5},
      {"day 31 of February", 1u << 30, 2, 31},
      {"zero", 0u, 3, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture f;
    f.model.PutMonth(c.month);
    f.sink.log.clear();
    f.redraws = 0;
    f.model.PutDayState(c.mask);
    EXPECT_EQ(f.model.DayState(), c.mask);
    EXPECT_EQ(f.redraws, 1);
    if (c.selected < 0) {
      EXPECT_EQ(f.sink.log, Log{});
      EXPECT_EQ(f.model.Selected(), DayDate{});
    } else {
      EXPECT_EQ(f.sink.log, Log{"DaySelect " + std::to_string(c.selected)});
      EXPECT_EQ(f.model.Selected(), (DayDate{2024, c.month, c.selected}));
      EXPECT_EQ(f.model.CurrentDay(), c.selected);
    }
  }
}

TEST(DaygridModel, ZeroMaskKeepsTheSelectionAndCurrentDayFollowsTheShownMonth) {
  Fixture f;
  f.model.PutDayState((1u << 3) | (1u << 10));
  f.model.PutDayState(0);
  EXPECT_EQ(f.model.CurrentDay(), 11);
  f.model.PreviousMonth();
  EXPECT_EQ(f.model.CurrentDay(), 0);
  f.model.NextMonth();
  EXPECT_EQ(f.model.CurrentDay(), 11);
  f.model.PutYear(2023);  // same month of another year
  EXPECT_EQ(f.model.CurrentDay(), 0);
}

// The main program's connect: year put, month put (its MonthSelect handler puts the mask),
// then the mask put again; reading the year fires MonthSelect each time.
TEST(DaygridModel, EventsNestInsideTheMainProgramsCalls) {
  Fixture f;
  f.sink.onMonthSelect = [&](int year, int month) {
    f.model.PutDayState(year == 2023 && month == 11 ? (1u << 6) : 0u);
  };
  f.model.PutYear(2023);
  EXPECT_EQ(f.sink.log, Log{});
  f.model.PutMonth(11);
  EXPECT_EQ(f.sink.log, (Log{"MonthSelect 2023 11", "  DaySelect 7"}));
  f.model.PutDayState(1u << 6);
  EXPECT_EQ(f.sink.log, (Log{"MonthSelect 2023 11", "  DaySelect 7", "DaySelect 7"}));

  f.sink.log.clear();
  f.model.AnnounceMonth();
  f.model.AnnounceMonth();
  EXPECT_EQ(f.sink.log, (Log{"MonthSelect 2023 11", "  DaySelect 7", "MonthSelect 2023 11",
                             "  DaySelect 7"}));
  EXPECT_EQ(f.model.Month(), 11);  // reading the month fires nothing
  EXPECT_EQ(f.sink.log.size(), 4u);
}

TEST(DaygridModel, MonthButtonsPageAcrossYears) {
  struct Case {
    YearMonth from;
    bool forward;
    YearMonth to;
  };
  const Case cases[] = {
      {{2024, 1}, false, {2023, 12}},
      {{2023, 12}, true, {2024, 1}},
      {{2023, 6}, false, {2023, 5}},
      {{2023, 6}, true, {2023, 7}},
      {{1, 1}, false, {0, 12}},  // leaves the drawn years: title only
  };
  for (const Case& c : cases) {
    Fixture f;
    f.model.PutYear(c.from.year);
    f.model.PutMonth(c.from.month);
    f.sink.log.clear();
    c.forward ? f.model.NextMonth() : f.model.PreviousMonth();
    EXPECT_EQ((YearMonth{f.model.Year(), f.model.Month()}), c.to);
    EXPECT_EQ(f.sink.log, Log{"MonthSelect " + std::to_string(c.to.year) + " " +
                              std::to_string(c.to.month)});
  }
}

TEST(DaygridModel, NextButtonIsDisabledOnlyAtTheCurrentMonth) {
  Fixture f({2024, 3});
  f.model.OnWindowCreated();
  EXPECT_TRUE(f.model.PreviousButtonEnabled());
  EXPECT_FALSE(f.model.NextButtonEnabled());
  f.model.PreviousMonth();
  EXPECT_TRUE(f.model.NextButtonEnabled());
  f.model.NextMonth();
  EXPECT_FALSE(f.model.NextButtonEnabled());
  f.model.EnableControl(1);
  EXPECT_FALSE(f.model.NextButtonEnabled());

  // The same month a year back is not the current month.
  f.model.PutYear(2023);
  f.model.EnableControl(1);
  EXPECT_TRUE(f.model.NextButtonEnabled());
  f.model.PreviousMonth();  // February 2023
  for (int i = 0; i < 12; ++i) f.model.NextMonth();
  EXPECT_EQ((YearMonth{f.model.Year(), f.model.Month()}), (YearMonth{2024, 2}));
  EXPECT_TRUE(f.model.NextButtonEnabled());
  f.model.NextMonth();
  EXPECT_FALSE(f.model.NextButtonEnabled());

  f.model.EnableControl(0);
  EXPECT_FALSE(f.model.PreviousButtonEnabled());
  EXPECT_FALSE(f.model.NextButtonEnabled());
  EXPECT_FALSE(f.model.Enabled());
}

TEST(DaygridModel, MonthPutsLeaveTheNextButtonAlone) {
  Fixture f({2024, 3});
  f.model.OnWindowCreated();
  f.model.PutMonth(1);
  EXPECT_FALSE(f.model.NextButtonEnabled());
  f.model.PreviousMonth();
  f.model.PutMonth(3);
  EXPECT_TRUE(f.model.NextButtonEnabled());
}

TEST(DaygridModel, ClicksAndDragsOnDays) {
  // March 2024 with recordings on days 5, 6 and 20.
  const std::uint32_t mask = (1u << 4) | (1u << 5) | (1u << 19);
  struct Case {
    const char* what;
    int pressDay;  // 0: a blank position; -1: outside the grid
    int releaseDay;
    Log events;
    DayDate selected;
  };
  const Case cases[] = {
      {"click a recorded day", 20, 20, {"DaySelect 20"}, {2024, 3, 20}},
      {"drag between recorded days", 5, 6, {"DaySelect 6"}, {2024, 3, 6}},
      {"drag onto a day without recordings", 6, 12, {"DaySelect 12"}, {2024, 3, 12}},
      {"press a day without recordings", 12, 20, {}, {2024, 3, 20}},
      {"press a blank position", 0, 20, {}, {2024, 3, 20}},
      {"press outside the grid", -1, 20, {}, {2024, 3, 20}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture f({2024, 3});
    f.model.PutDayState(mask);  // selects day 20
    f.model.LayoutDays();
    f.sink.log.clear();
    std::pair<int, int> press = c.pressDay > 0 ? f.PointOfDay(c.pressDay)
                                : c.pressDay == 0 ? std::pair{30, 59}  // row 0, column 0
                                                  : std::pair{100, 20};
    const bool dragging = f.model.Press(press.first, press.second);
    EXPECT_EQ(dragging, !c.events.empty());
    EXPECT_EQ(f.sink.log, Log{});  // nothing fires before the release
    const auto [x, y] = f.PointOfDay(c.releaseDay);
    f.model.Move(x, y);
    f.model.Release();
    EXPECT_EQ(f.sink.log, c.events);
    EXPECT_EQ(f.model.Selected(), c.selected);
    EXPECT_FALSE(f.model.Dragging());
  }
}

TEST(DaygridModel, DaysOfAChangedMonthCannotBeHitBeforeTheyAreDrawn) {
  Fixture f({2024, 3});
  f.model.PutDayState(1u << 19);
  const auto [x, y] = f.PointOfDay(20);
  f.model.PutMonth(3);  // same month, but the cells are emptied until the next drawing
  EXPECT_EQ(f.model.HitTestDay(x, y), nullptr);
  EXPECT_FALSE(f.model.Press(x, y));
  f.model.LayoutDays();
  EXPECT_TRUE(f.model.Press(x, y));
}

TEST(DaygridModel, HitTestEdges) {
  Fixture f({2024, 3});  // 1 March 2024 is a Friday: column 5, row 0
  f.model.LayoutDays();
  const CellRect r = DayHitRect(0, 5);
  auto dayAt = [&](int x, int y) {
    const DayCell* c = f.model.HitTestDay(x, y);
    return c ? c->date.day : -1;
  };
  EXPECT_EQ(dayAt(r.left, r.top), 1);
  EXPECT_EQ(dayAt(r.right - 1, r.bottom - 1), 1);
  // Right and bottom are exclusive; a one-pixel gap separates the columns, not the rows.
  EXPECT_EQ(dayAt(r.right, r.top), -1);
  EXPECT_EQ(dayAt(r.left - 1, r.top), -1);
  EXPECT_EQ(dayAt(r.right + 1, r.top), 2);
  EXPECT_EQ(dayAt(r.left, r.bottom), 8);
  // Below the grid area (its last row ends at 147) and left of it.
  EXPECT_EQ(dayAt(100, 148), -1);
  EXPECT_EQ(dayAt(-5, 60), -1);
}

TEST(DaygridModel, DisabledControlIgnoresTheMouse) {
  Fixture f({2024, 3});
  f.model.PutDayState(1u << 19);
  const auto [x, y] = f.PointOfDay(20);
  f.sink.log.clear();
  f.model.EnableControl(0);
  EXPECT_FALSE(f.model.Press(x, y));
  f.model.Release();
  EXPECT_EQ(f.sink.log, Log{});
}

TEST(DaygridModel, DisablingDuringADragEndsItSilently) {
  Fixture f({2024, 3});
  f.model.PutDayState((1u << 19) | (1u << 4));
  const auto [x, y] = f.PointOfDay(5);
  f.sink.log.clear();
  ASSERT_TRUE(f.model.Press(x, y));
  f.model.EnableControl(0);
  EXPECT_FALSE(f.model.Dragging());
  f.model.Release();
  f.model.EnableControl(1);
  f.model.Release();  // a late release after re-enabling does not end the old drag either
  EXPECT_EQ(f.sink.log, Log{});
}

}  // namespace
}  // namespace daygrid
