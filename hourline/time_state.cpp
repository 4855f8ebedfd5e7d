/*
 * Turns the file manager's record text into per-channel segment lists. ParseDecimal reads each
 * numeric field from just after a separator. TimeOfDayOf reduces start and end to a time of day.
 * ParseTimeState walks the separators record by record and appends each valid record to the list
 * of its channel.
 */
#include "hourline/time_state.h"

#include <limits>

namespace korvelle::hourline {

namespace {

// The same six characters that isspace accepts in the C locale, tested directly so the result
// never depends on the locale.
bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

std::int32_t ParseDecimal(std::string_view text, std::size_t pos) {
  while (pos < text.size() && IsBlank(text[pos])) ++pos;
  bool negative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
    negative = text[pos] == '-';
    ++pos;
  }
  // Accumulate in 64 bits and stop growing past the 32-bit range.
  constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
  std::int64_t value = 0;
  while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
    if (value <= kLimit) value = value * 10 + (text[pos] - '0');
    ++pos;
  }
  if (negative) {
    value = -value;
    if (value < std::numeric_limits<std::int32_t>::min()) {
      return std::numeric_limits<std::int32_t>::min();
    }
    return static_cast<std::int32_t>(value);
  }
  if (value > std::numeric_limits<std::int32_t>::max()) {
    return std::numeric_limits<std::int32_t>::max();
  }
  return static_cast<std::int32_t>(value);
}

TimeOfDay TimeOfDayOf(std::int64_t recordingTime) {
  std::int64_t s = recordingTime % 86400;
  // The % operator keeps the sign of a negative time, so -1 gives -1 here and becomes 86399, which
  // is 23:59:59.
  if (s < 0) s += 86400;
  const int seconds = static_cast<int>(s);
  return {seconds / 3600, seconds / 60 % 60, seconds % 60};
}

void ParseTimeState(std::string_view text, ChannelSegments& lists) {
  if (text.empty()) return;
  // The first record's channel is read before the loop. Each later one is read just past the
  // previous record's closing separator.
  std::int32_t channel = ParseDecimal(text, 0);
  std::size_t from = 0;
  for (;;) {
    const std::size_t startSep = text.find(kFieldSeparator, from);
    if (startSep == std::string_view::npos) break;
    const std::int32_t start = ParseDecimal(text, startSep + 1);
    const std::size_t endSep = text.find(kFieldSeparator, startSep + 1);
    if (endSep == std::string_view::npos) break;
    const std::int32_t end = ParseDecimal(text, endSep + 1);
    const std::size_t typeSep = text.find(kFieldSeparator, endSep + 1);
    if (typeSep == std::string_view::npos) break;
    // An empty type field gives the separator itself as the letter; one at the very end of
    // the text gives a terminating zero, as a C string would.
    const char type = typeSep + 1 < text.size() ? text[typeSep + 1] : '\0';
    // Found before the record is stored, so that a missing closing separator still lets this last
    // record be appended before the loop ends.
    const std::size_t closeSep = text.find(kFieldSeparator, typeSep + 1);

    // A rejected record still consumes its separators, so parsing goes on with the next record.
    if (channel >= 0 && channel < kChannelCount && start >= 0 && end >= 0) {
      const TimeOfDay s = TimeOfDayOf(start);
      const TimeOfDay e = TimeOfDayOf(end);
      RecordingSegment seg;
      seg.channel = channel;
      seg.startHour = static_cast<std::uint8_t>(s.hour);
      seg.startMinute = static_cast<std::uint8_t>(s.minute);
      seg.startSecond = static_cast<std::uint8_t>(s.second);
      seg.endHour = static_cast<std::uint8_t>(e.hour);
      seg.endMinute = static_cast<std::uint8_t>(e.minute);
      seg.endSecond = static_cast<std::uint8_t>(e.second);
      seg.type = type;
      seg.startHours = HoursOf(s.hour, s.minute, s.second);
      seg.endHours = HoursOf(e.hour, e.minute, e.second);
      // The check above keeps channel in 0..15, so the index is always in range.
      lists[static_cast<std::size_t>(channel)].Append(seg);
    }

    if (closeSep == std::string_view::npos) break;
    from = closeSep + 1;
    channel = ParseDecimal(text, from);
  }
}

}  // namespace korvelle::hourline
