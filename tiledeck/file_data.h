#pragma once
// The FileData string of a time: records of channel, path and start time, every field closed
// by the byte 0x1E. Numbers read as strtol does from the start of their field (no digits: 0).
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvelle::tiledeck {

inline constexpr char kFieldEnd = '\x1e';
inline constexpr int kChannelSlots = 16;

struct FileRecord {
  std::string path;  // whole, never cut
  std::int32_t time = -1;
};

// One slot per channel 0..15. A record of a channel outside 0..15 is dropped; a channel given
// twice keeps its last record. A record whose path field is not closed is not taken; one whose
// time field is not closed is taken and ends the string.
using FileRecords = std::array<std::optional<FileRecord>, kChannelSlots>;
FileRecords ParseFileRecords(std::string_view fileData);

// What the view of `channel` is given: its record, or "null" and -1 when it has none (or an
// empty path).
FileRecord RecordForChannel(const FileRecords& records, int channel);

}  // namespace korvelle::tiledeck
