/*
 * Converts between recording times in seconds and calendar dates with UTC rules (gmtime_r,
 * timegm), so the computer's time zone never shifts them. It also decides whether a frame lies
 * before or after a shown day of the month. The bounds of that day are built from the year and
 * month of the run start. If the run start has no date, the after-test falls back to comparing the
 * day of month and the before-test answers false.
 */
#include "source/record_time.h"

#include <limits>

namespace korvelle {

bool BreakDownRecordTime(std::int32_t seconds, std::tm* out) {
  if (seconds < 0) return false;
  const std::time_t t = seconds;
  return ::gmtime_r(&t, out) != nullptr;
}

std::int32_t MakeRecordTime(int year, int month, int day, int hour, int minute, int second) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  const std::time_t t = ::timegm(&tm);
  // timegm answers -1 when it fails, which t < 0 catches, and a date beyond the 32-bit range is
  // refused as well.
  if (t < 0 || t > std::numeric_limits<std::int32_t>::max()) return -1;
  return static_cast<std::int32_t>(t);
}

bool IsFrameAfterShownDay(std::int32_t seconds, std::int32_t runStart, std::int32_t shownDay) {
  if (shownDay <= 0 || seconds < 0) return true;
  std::tm start{};
  if (!BreakDownRecordTime(runStart, &start)) return IsFrameOfLaterDay(seconds, shownDay);
  // The first second after the shown day; timegm carries a day past the month's end over.
  std::tm end{};
  end.tm_year = start.tm_year;
  end.tm_mon = start.tm_mon;
  // Example: with a run start in a 30-day month and shownDay 30, tm_mday becomes 31. timegm turns
  // that into 00:00 on the 1st of the next month, so a frame at that very second counts as past.
  end.tm_mday = shownDay + 1;
  return static_cast<std::int64_t>(seconds) >= static_cast<std::int64_t>(::timegm(&end));
}

bool IsFrameBeforeShownDay(std::int32_t seconds, std::int32_t runStart, std::int32_t shownDay) {
  std::tm start{};
  if (shownDay <= 0 || !BreakDownRecordTime(runStart, &start)) return false;
  std::tm begin{};
  begin.tm_year = start.tm_year;
  begin.tm_mon = start.tm_mon;
  begin.tm_mday = shownDay;
  return static_cast<std::int64_t>(seconds) < static_cast<std::int64_t>(::timegm(&begin));
}

bool IsFrameOfLaterDay(std::int32_t seconds, std::int32_t shownDay) {
  std::tm tm{};
  if (!BreakDownRecordTime(seconds, &tm)) return true;
  return tm.tm_mday > shownDay;
}

}  // namespace korvelle
