#pragma once
// The day's recordings as the file manager gives them: records of four fields (channel,
// start, end, type letter), every field closed by the byte 0x1E, records back to back.
#include <array>
#include <cstdint>
#include <string_view>

#include "hourline/segment_list.h"

namespace korvelle::hourline {

inline constexpr int kChannelCount = 16;
inline constexpr char kFieldSeparator = '\x1E';

using ChannelSegments = std::array<SegmentList, kChannelCount>;

// A plain decimal read from pos: blanks skipped, an optional sign, digits up to the first
// non-digit; no digits read as 0. Long digit runs saturate at the 32-bit limits.
std::int32_t ParseDecimal(std::string_view text, std::size_t pos);

// The time of day of a recording time (seconds since 1970, UTC rules); the date is dropped.
TimeOfDay TimeOfDayOf(std::int64_t recordingTime);

// Appends the records of text to the lists of their channels (the lists are not emptied
// here). A missing start, end or type separator ends parsing and drops that record; a
// missing closing separator ends parsing after it. Records of a channel outside 0..15 or
// with a negative start or end are skipped.
void ParseTimeState(std::string_view text, ChannelSegments& lists);

}  // namespace korvelle::hourline
