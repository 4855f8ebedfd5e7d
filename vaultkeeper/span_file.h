#pragma once
// The span side file (the backup file's path with ".eve" appended): whitespace-separated
// tokens; "S" or "E" opens an entry of three tokens (the letter, the channel's two digits
// followed by the recording-type letter, the recording time). Only the recording-type letters
// are taken from it: each S entry is paired with the next E entry of its channel.
#include <cstdint>
#include <string>
#include <vector>

namespace korvelle::vault {

struct SideSpan {
  int channel = 0;
  std::int64_t start = 0;
  std::int64_t end = 0;  // last recorded second; start when no E entry follows
  char letter = 'N';
};

class SpanFile {
 public:
  // The spans of the side file of `backupPath`, by start; empty when there is none.
  static std::vector<SideSpan> Read(const std::string& backupPath);
  static std::vector<SideSpan> Parse(const std::string& text);
};

}  // namespace korvelle::vault
