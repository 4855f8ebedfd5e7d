/*
 * Checks CClockPanel::FormatTexts against a table of broken-down times, and that a new panel shows
 * its construction time and paints its background and light time text.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QTest>

#include "skin/clock_panel.h"

namespace korvelle {
namespace {

// Fields are set directly and nothing is normalised, so the weekday is taken as given, even when
// it is out of range.
std::tm At(int year, int month, int day, int weekday, int hour, int minute, int second) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_wday = weekday;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  return t;
}

// Hour 0 shows AM 00:05 rather than 12, and hour 13 shows PM 01:07; weekday 7 or -1 leaves the
// date ending at its dot.
TEST(ClockPanel, TextsForATableOfTimes) {
  const struct {
    std::tm time;
    const char *date, *amPm, *hm, *sec;
  } cases[] = {
      {At(2002, 3, 15, 5, 0, 5, 9), "2002.03.15.FRI", "AM", "00:05", ".09"},
      {At(2002, 3, 15, 5, 12, 0, 0), "2002.03.15.FRI", "PM", "12:00", ".00"},
      {At(2002, 3, 15, 5, 23, 59, 59), "2002.03.15.FRI", "PM", "11:59", ".59"},
      {At(2002, 3, 15, 5, 13, 7, 30), "2002.03.15.FRI", "PM", "01:07", ".30"},
      {At(2002, 3, 15, 5, 11, 59, 59), "2002.03.15.FRI", "AM", "11:59", ".59"},
      {At(1999, 12, 31, 0, 1, 0, 0), "1999.12.31.SUN", "AM", "01:00", ".00"},
      {At(2030, 1, 1, 6, 9, 9, 9), "2030.01.01.SAT", "AM", "09:09", ".09"},
      {At(2002, 3, 15, 7, 9, 9, 9), "2002.03.15.", "AM", "09:09", ".09"},  // no weekday
      {At(2002, 3, 15, -1, 9, 9, 9), "2002.03.15.", "AM", "09:09", ".09"},
  };
  for (const auto& c : cases) {
    // Names the failing row by its date and time.
    SCOPED_TRACE(std::string(c.date) + " " + c.hm);
    const CClockPanel::Texts t = CClockPanel::FormatTexts(c.time);
    EXPECT_EQ(t.date, QLatin1String(c.date));
    EXPECT_EQ(t.amPm, QLatin1String(c.amPm));
    EXPECT_EQ(t.hoursMinutes, QLatin1String(c.hm));
    EXPECT_EQ(t.seconds, QLatin1String(c.sec));
  }
}

TEST(ClockPanel, StartsWithTheConstructionTimeAndDrawsWhole) {
  const std::time_t before = std::time(nullptr);
  CClockPanel panel;
  const std::time_t after = std::time(nullptr);
  // A copy, because mktime takes a non-const tm and reads it as local time.
  std::tm shown = panel.shownTime;
  const std::time_t shownAt = std::mktime(&shown);
  // One second of slack on either side of the construction.
  EXPECT_GE(shownAt, before - 1);
  EXPECT_LE(shownAt, after + 1);

  panel.resize(CClockPanel::kWidth, CClockPanel::kHeight);
  // A fixed time makes the drawn text independent of the clock.
  panel.shownTime = At(2002, 3, 15, 5, 0, 5, 9);
  const QImage img = panel.grab().toImage();
  // The background's corner and some light text pixels in the time area.
  EXPECT_EQ(img.pixelColor(0, 0), QColor(125, 125, 125));
  int light = 0;
  // Counts pixels lighter than 230 in the time area; more than 50 means text was drawn there.
  for (int y = 41; y < 75; ++y)
    for (int x = 56; x < 130; ++x)
      if (img.pixelColor(x, y).lightness() > 230) ++light;
  EXPECT_GT(light, 50);
}

}  // namespace
}  // namespace korvelle
