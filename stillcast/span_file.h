#pragma once
// The span side file of a backup file ("<path>.eve"): whitespace-separated tokens of any
// length. A token beginning with "S" or "E" opens an entry of three tokens (the letter token,
// one skipped, the recording time); any other token stands alone. The span runs from the
// first "S" entry's time to the last "E" entry's time.
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvelle::stillcast {

struct SpanFile {
  // No "S" entry leaves the start at its largest value and no "E" entry the end at its
  // smallest, so that no interval finds data in an empty span.
  std::int32_t SpanStart = std::numeric_limits<std::int32_t>::max();
  std::int32_t SpanEnd = std::numeric_limits<std::int32_t>::min();

  // The span that the side file's text gives.
  static SpanFile Parse(std::string_view text);
  // The side file names tried for a backup file, in order: the exact "<path>.eve", then, for
  // a drive-letter name only ("d:..."), the same name on the drives from the name's own
  // letter (upper case) up to "X". Other names are never rewritten.
  static std::vector<std::string> CandidateNames(const std::string& backupPath);
  // Reads the first candidate that is a regular file that opens (its first 16 MB); nothing
  // when there is none.
  static std::optional<SpanFile> Read(const std::string& backupPath);
};

// A token's decimal value: optional sign and leading digits, cut to the 32-bit range; 0 when
// it starts with no digit.
std::int32_t DecimalValue(std::string_view token);

}  // namespace korvelle::stillcast
