#pragma once
// A time of day as the controls pass it: hour (0-24), minute, second; -1, -1, -1 is no
// position.
namespace korvelle::app {

struct TimeOfDay {
  int hour = -1;
  int minute = -1;
  int second = -1;

  // A real position: no -1 in it.
  bool IsPosition() const { return hour != -1 && minute != -1 && second != -1; }
  friend bool operator==(const TimeOfDay&, const TimeOfDay&) = default;
};

inline constexpr TimeOfDay kNoPosition{};

}  // namespace korvelle::app
