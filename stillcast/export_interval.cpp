/*
 * Turns the dialog's date and list times into seconds by UTC rules and back into a date, and
 * clamps a requested interval to the backup span.
 */
#include "stillcast/export_interval.h"

#include <algorithm>
#include <ctime>

namespace korvelle::stillcast {
namespace {

// Days from 1970-01-01 of a proleptic Gregorian date.
std::int64_t DaysFromCivil(std::int64_t y, int m, int d) {
  // Years are counted from March, so January and February belong to the year before and the leap
  // day ends a year.
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // Example: 1970-01-01 gives y=1969, era 4 and doe 135080, so 584388 + 135080 - 719468 = 0.
  return era * 146097 + doe - 719468;
}

}  // namespace

std::int64_t DialogTimeToSeconds(const DialogDate& date, int hour, int minute, int second) {
  return DaysFromCivil(date.Year, date.Month, date.Day) * 86400 + std::int64_t{hour} * 3600 +
         std::int64_t{minute} * 60 + second;
}

bool DialogDateOf(std::int32_t time, DialogDate* date) {
  if (time < 0) return false;
  const std::time_t seconds = time;
  std::tm parts{};
  if (gmtime_r(&seconds, &parts) == nullptr) return false;
  *date = {parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday};
  return true;
}

ExportInterval CheckExportInterval(std::int64_t start, std::int64_t end, const SpanFile& span) {
  ExportInterval out;
  // This is checked before clamping, so an end equal to the start is refused even inside the span.
  if (end - start <= 0) {
    out.Result = ExportInterval::Outcome::EndNotLater;
    return out;
  }
  if (start <= span.SpanStart) start = span.SpanStart;
  if (end >= span.SpanEnd) end = span.SpanEnd;
  // An empty or reversed span finds no data either.
  if (start > span.SpanEnd || end < span.SpanStart || start > end) {
    out.Result = ExportInterval::Outcome::NoBackupData;
    return out;
  }
  out.Start = static_cast<std::int32_t>(start);
  out.End = static_cast<std::int32_t>(end);
  return out;
}

}  // namespace korvelle::stillcast
