#pragma once
// Calendar arithmetic for the month grid. Days are counted, never stepped in seconds from
// a local midnight, so a daylight-saving switch cannot repeat or drop a day.
#include <cstdint>

namespace daygrid {

inline constexpr int kFirstDrawnYear = 1;
inline constexpr int kLastDrawnYear = 9999;

struct YearMonth {
  std::int32_t year = 0;
  std::int32_t month = 0;  // 1 to 12
  friend constexpr bool operator==(const YearMonth&, const YearMonth&) = default;
};

// Years 1 to 9999 (proleptic Gregorian) and months 1 to 12 have a grid; anything else
// shows its title and no days.
constexpr bool HasDayGrid(std::int32_t year, std::int32_t month) {
  return year >= kFirstDrawnYear && year <= kLastDrawnYear && month >= 1 && month <= 12;
}

constexpr bool IsLeapYear(std::int32_t year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// Only for months with a grid.
constexpr int DaysInMonth(std::int32_t year, std::int32_t month) {
  constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// Weekday of a date, 0 = Sunday. Only for months with a grid.
constexpr int Weekday(std::int32_t year, std::int32_t month, std::int32_t day) {
  // Days since 1970-01-01 (a Thursday), counting years from March.
  const std::int64_t y = month <= 2 ? year - 1 : year;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  const std::int64_t mp = (month + 9) % 12;
  const std::int64_t doy = (153 * mp + 2) / 5 + day - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  const std::int64_t days = era * 146097 + doe - 719468;
  return static_cast<int>(((days + 4) % 7 + 7) % 7);
}

// The year and month of the local clock now.
YearMonth LocalYearMonth();

}  // namespace daygrid
