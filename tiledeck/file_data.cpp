/*
 * Splits the FileData string into one optional record per channel slot. ReadNumber reads a leading
 * integer the way strtol does, clamped to 32 bits. ParseFileRecords walks the string one channel,
 * path and time field at a time by finding each field end, and RecordForChannel reads a slot back
 * with a fallback.
 */
#include "tiledeck/file_data.h"

#include <algorithm>
#include <cctype>
#include <limits>

namespace korvelle::tiledeck {
namespace {

// Leading white space, an optional sign, then digits; saturates at 32 bits.
std::int64_t ReadNumber(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  std::int64_t value = 0;
  constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    // Capping at 2^31 keeps value * 10 within 64 bits: "99999999999" stops at 2147483648, which a
    // minus sign turns into INT32_MIN and which clamps to INT32_MAX with no sign.
    value = std::min(value * 10 + (text[i] - '0'), kLimit);
  }
  value = negative ? -value : value;
  return std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                  std::numeric_limits<std::int32_t>::max());
}

}  // namespace

FileRecords ParseFileRecords(std::string_view s) {
  FileRecords slots;
  std::int64_t channel = ReadNumber(s);
  std::size_t position = 0;
  for (;;) {
    const std::size_t channelEnd = s.find(kFieldEnd, position);
    if (channelEnd == std::string_view::npos) break;
    const std::size_t pathStart = channelEnd + 1;
    const std::size_t pathEnd = s.find(kFieldEnd, pathStart);
    if (pathEnd == std::string_view::npos) break;
    const std::size_t timeStart = pathEnd + 1;
    // ReadNumber stops at the first non-digit, so the field end closes the time; a field with no
    // digits gives 0.
    const auto time = static_cast<std::int32_t>(ReadNumber(s.substr(timeStart)));
    if (channel >= 0 && channel < kChannelSlots) {
      slots[static_cast<std::size_t>(channel)] =
          FileRecord{std::string(s.substr(pathStart, pathEnd - pathStart)), time};
    }
    // The end of the time field is looked for only after the record is stored, so an unclosed time
    // still yields a record.
    const std::size_t timeEnd = s.find(kFieldEnd, timeStart);
    if (timeEnd == std::string_view::npos) break;
    position = timeEnd + 1;
    channel = ReadNumber(s.substr(position));
  }
  return slots;
}

FileRecord RecordForChannel(const FileRecords& records, int channel) {
  if (channel >= 0 && channel < kChannelSlots) {
    const auto& r = records[static_cast<std::size_t>(channel)];
    if (r && !r->path.empty()) return *r;
  }
  return FileRecord{"null", -1};
}

}  // namespace korvelle::tiledeck
