#pragma once
// The export dialog's times: the dialog date with the hour, minute and second of its lists as
// a recording time, and the check of a requested interval against the backup file's span.
#include <cstdint>

#include "stillcast/span_file.h"

namespace korvelle::stillcast {

struct DialogDate {
  int Year = 1970;
  int Month = 1;  // 1-12
  int Day = 1;
};

// Seconds since 1970 with UTC rules, whatever the machine's time zone (recording times carry
// the recorder's wall clock).
std::int64_t DialogTimeToSeconds(const DialogDate& date, int hour, int minute, int second);

// The date of a recording time, broken down with UTC rules; nothing for a negative time.
bool DialogDateOf(std::int32_t time, DialogDate* date);

struct ExportInterval {
  enum class Outcome {
    Export,           // Start..End, both inside the span
    EndNotLater,      // "End Time must be later than StartTime"
    NoBackupData,     // "There are no backup data"
  };
  Outcome Result = Outcome::Export;
  std::int32_t Start = 0;
  std::int32_t End = 0;
};

// Clamps the interval to the span. An interval that clamps to one second exports it.
ExportInterval CheckExportInterval(std::int64_t start, std::int64_t end, const SpanFile& span);

}  // namespace korvelle::stillcast
