#pragma once
// One recorded interval of one channel, and the two conversions between a time of day and
// hours on the day's 0..24 scale that every comparison with the time bar goes through.
#include <cstdint>

namespace korvelle::hourline {

struct RecordingSegment {
  std::int32_t channel = 0;
  std::uint8_t startHour = 0;
  std::uint8_t startMinute = 0;
  std::uint8_t startSecond = 0;
  std::uint8_t endHour = 0;
  std::uint8_t endMinute = 0;
  std::uint8_t endSecond = 0;
  char type = 0;
  float startHours = 0.0f;
  float endHours = 0.0f;
};

// Hours in single precision. The time bar and the segments both go through this one routine,
// so a time bar set to a segment's start or end compares equal to it.
inline float HoursOf(int hour, int minute, int second) {
  constexpr float kPerSecond = 1.0f / 3600.0f;
  constexpr float kPerMinute = 1.0f / 60.0f;
  const float fraction = static_cast<float>(second) * kPerSecond +
                         static_cast<float>(minute) * kPerMinute;
  return fraction + static_cast<float>(hour);
}

struct TimeOfDay {
  int hour = 0;
  int minute = 0;
  int second = 0;
  friend bool operator==(const TimeOfDay&, const TimeOfDay&) = default;
};

// Hours back to hour, minute, second, rounding to the nearest second with carries; never
// above 24:00:00.
TimeOfDay SplitHours(float hours);

}  // namespace korvelle::hourline
