/*
 * Tests the date and time helpers and the interval check behind the export dialog.
 * DialogTimeToSeconds turns a dialog date and h:m:s into seconds; it is checked under several TZ
 * settings, so its result must not depend on the local zone. DialogDateOf maps seconds back to a
 * date and refuses negative times. CheckExportInterval compares a requested start and end with a
 * SpanFile's SpanStart and SpanEnd and returns EndNotLater, NoBackupData, or Export with the
 * bounds clamped into the span.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <ctime>
#include <string>

#include "stillcast/export_interval.h"

namespace {

using korvelle::stillcast::CheckExportInterval;
using korvelle::stillcast::DialogDate;
using korvelle::stillcast::DialogDateOf;
using korvelle::stillcast::DialogTimeToSeconds;
using korvelle::stillcast::ExportInterval;
using korvelle::stillcast::SpanFile;
using Outcome = ExportInterval::Outcome;

// Recording times are the recorder's wall clock with UTC rules: no zone of the PC shifts them.
TEST(ExportInterval, DialogTimeIsUtcWhateverTheZone) {
  struct Case {
    DialogDate date;
    int h, m, s;
    std::int64_t seconds;
  };
  const Case cases[] = {
      {{2024, 3, 1}, 10, 0, 5, 1709287205},
      {{1970, 1, 1}, 0, 0, 0, 0},
      {{2024, 2, 29}, 23, 59, 59, 1709251199},
      {{2038, 1, 19}, 3, 14, 7, 2147483647},
      {{2024, 3, 31}, 2, 30, 0, 1711852200},  // a gap in Central Europe's clocks
  };
  const char* const old = std::getenv("TZ");
  // getenv's pointer may be overwritten by the setenv calls below, so the value is copied; old
  // still records whether TZ was set at all.
  const std::string saved = old ? old : "";
  for (const char* zone : {"UTC", "Europe/Berlin", "America/Los_Angeles", "Asia/Kolkata"}) {
    setenv("TZ", zone, 1);
    // setenv alone does not make the C library re-read the zone, so without tzset a case could run
    // in the previous zone.
    tzset();
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(zone) + " " + std::to_string(c.date.Year));
      EXPECT_EQ(DialogTimeToSeconds(c.date, c.h, c.m, c.s), c.seconds);
      DialogDate back;
      // DialogDateOf takes 32-bit seconds, so only values that fit are converted back; 2147483647
      // is INT_MAX itself and is still checked.
      if (c.seconds <= INT_MAX) {
        ASSERT_TRUE(DialogDateOf(static_cast<std::int32_t>(c.seconds), &back));
        EXPECT_EQ(back.Year, c.date.Year);
        EXPECT_EQ(back.Month, c.date.Month);
        EXPECT_EQ(back.Day, c.date.Day);
      }
    }
  }
  // Puts TZ back, or removes it if it was absent, so later tests run in the zone they started
  // with.
  if (old) setenv("TZ", saved.c_str(), 1); else unsetenv("TZ");
  tzset();
}

TEST(ExportInterval, ANegativeTimeHasNoDate) {
  DialogDate date{2000, 5, 6};
  EXPECT_FALSE(DialogDateOf(-1, &date));
  EXPECT_FALSE(DialogDateOf(INT_MIN, &date));
  // Zero is the epoch, which still has a date; only negative times are refused.
  EXPECT_TRUE(DialogDateOf(0, &date));
}

TEST(ExportInterval, ChecksAndClampsToTheSpan) {
  // Span 10:00:00 - 11:00:00.
  const std::int64_t t = 1709287200;
  SpanFile span;
  span.SpanStart = static_cast<std::int32_t>(t);
  span.SpanEnd = static_cast<std::int32_t>(t + 3600);
  struct Case {
    const char* name;
    std::int64_t start, end;
    Outcome outcome;
    std::int64_t clampedStart = 0, clampedEnd = 0;
  };
  // The span end is inclusive: t + 3600 exports [t + 3600, t + 3600], while t + 3601 finds
  // nothing. "The whole day" (00:00:00-23:59:59) clamps to [10:00:00, 11:00:00].
  const Case cases[] = {
      {"end before start", t, t - 3600, Outcome::EndNotLater},
      {"end equals start", t, t, Outcome::EndNotLater},
      {"inside", t + 10, t + 20, Outcome::Export, t + 10, t + 20},
      {"begins before, ends inside", t - 600, t + 20, Outcome::Export, t, t + 20},
      {"the whole day", t - 36000, t + 46799, Outcome::Export, t, t + 3600},
      {"wholly after", t + 3601, t + 4000, Outcome::NoBackupData},
      {"wholly before", t - 100, t - 1, Outcome::NoBackupData},
      {"clamps to the first second", t - 100, t, Outcome::Export, t, t},
      {"clamps to the last second", t + 3600, t + 4000, Outcome::Export, t + 3600, t + 3600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ExportInterval r = CheckExportInterval(c.start, c.end, span);
    EXPECT_EQ(r.Result, c.outcome);
    if (c.outcome == Outcome::Export) {
      EXPECT_EQ(r.Start, c.clampedStart);
      EXPECT_EQ(r.End, c.clampedEnd);
    }
  }
  // A side file without an "E" (or without an "S") finds no data for any interval.
  for (const SpanFile empty : {SpanFile{static_cast<std::int32_t>(t), INT_MIN},
                               SpanFile{INT_MAX, static_cast<std::int32_t>(t)}, SpanFile{}}) {
    // The last pair, 0 to INT_MAX, covers every non-negative 32-bit time, so even an interval
    // covering everything finds no data.
    for (const auto& [start, end] : {std::pair{t - 100, t + 100}, std::pair{t, t + 1},
                                     std::pair{std::int64_t{0}, std::int64_t{INT_MAX}}}) {
      EXPECT_EQ(CheckExportInterval(start, end, empty).Result, Outcome::NoBackupData);
    }
  }
}

}  // namespace
