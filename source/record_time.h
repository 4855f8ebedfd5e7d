#pragma once
// Recording times: seconds since 1970 of the recorder's wall clock, broken down with UTC rules
// and never shifted by this computer's time zone.
#include <cstdint>
#include <ctime>

namespace korvelle {

// Breaks a recording time down into a date and a time of day; false for a time that has no
// date (a negative one).
bool BreakDownRecordTime(std::int32_t seconds, std::tm* out);

// The recording time of a UTC date and time of day; -1 when it does not fit 32 bits.
std::int32_t MakeRecordTime(int year, int month, int day, int hour, int minute, int second);

// Whether a frame of this recording time belongs to a later day of month than `shownDay`.
// A time without a date counts as later, so that a run ends there instead of playing it.
bool IsFrameOfLaterDay(std::int32_t seconds, std::int32_t shownDay);

// Whether a frame lies past the shown day: the day `shownDay` of the year and month of
// `runStart` (the time a run started from). Dates are compared whole, so a month end (31st,
// then the 1st) ends a run as well. A shown day of 0 or less puts every frame past it; a frame
// time without a date counts as past; a run start without a date falls back to comparing the
// day of month alone.
bool IsFrameAfterShownDay(std::int32_t seconds, std::int32_t runStart, std::int32_t shownDay);

// Whether a frame lies before the shown day (of the year and month of `runStart`). False when
// the run start has no date or no day is shown.
bool IsFrameBeforeShownDay(std::int32_t seconds, std::int32_t runStart, std::int32_t shownDay);

}  // namespace korvelle
