#include "hourline/recording_segment.h"

#include <limits>

namespace korvelle::hourline {

TimeOfDay SplitHours(float hours) {
  const double x = hours;
  // A time bar put far outside the day (no range check on the way in) cannot be cut into a
  // 32-bit hour; it reads as whole hours at the limit.
  if (!(x > -2147483648.0 && x < 2147483648.0)) {
    return {x > 0 ? 24 : std::numeric_limits<int>::min(), 0, 0};
  }
  int hour = static_cast<int>(x);
  const double m = (x - hour) * 60.0;
  int minute = static_cast<int>(m);
  int second = static_cast<int>((m - minute) * 60.0 + 0.5);
  if (second == 60) {
    second = 0;
    ++minute;
  }
  if (minute == 60) {
    minute = 0;
    ++hour;
  }
  if (hour > 24) hour = 24;
  return {hour, minute, second};
}

}  // namespace korvelle::hourline
