/*
 * Reads the side file that sits next to a backup, capped at 16 MiB, and turns its S and E entries
 * into per-channel spans sorted by start. Parse splits the text on whitespace, walks entries of
 * three tokens, and keeps for each channel the index of the span still waiting for its E.
 */
#include "vaultkeeper/span_file.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <sstream>

#include "platform/regular_file.h"

namespace korvelle::vault {
namespace {

constexpr std::size_t kMaxSideFileBytes = 16u << 20;

bool IsLetter(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }

}  // namespace

std::vector<SideSpan> SpanFile::Parse(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> tokens;
  // Tokens are cut to 255 characters.
  for (std::string t; in >> t;) tokens.push_back(t.substr(0, 255));
  std::vector<SideSpan> spans;
  std::vector<std::size_t> open(16, SIZE_MAX);  // per channel: the span waiting for its E
  for (std::size_t i = 0; i < tokens.size();) {
    const char c = tokens[i][0];
    // A stray token, or an entry without two tokens after it, skips only one token, so parsing
    // picks up again at the next one.
    if ((c != 'S' && c != 'E') || i + 2 >= tokens.size()) {
      ++i;
      continue;
    }
    const std::string& tt = tokens[i + 1];
    const long long time = std::strtoll(tokens[i + 2].c_str(), nullptr, 10);
    i += 3;
    std::size_t digits = 0;
    while (digits < tt.size() && std::isdigit(static_cast<unsigned char>(tt[digits]))) ++digits;
    // One or two leading digits give the channel: "03T" gives channel 3 and letter 'T'; "123" is
    // dropped.
    if (digits == 0 || digits > 2) continue;
    const int channel = std::atoi(tt.substr(0, digits).c_str());
    if (channel < 0 || channel >= 16) continue;
    if (c == 'S') {
      SideSpan s;
      s.channel = channel;
      s.start = s.end = time;
      s.letter = digits < tt.size() && IsLetter(tt[digits]) ? tt[digits] : 'N';
      // A second S before an E replaces the waiting span, so the earlier one keeps end equal to
      // start.
      open[static_cast<std::size_t>(channel)] = spans.size();
      spans.push_back(s);
    } else if (std::size_t& o = open[static_cast<std::size_t>(channel)]; o != SIZE_MAX) {
      // An E earlier than its S is clamped: S at 100 and E at 90 give end 100.
      spans[o].end = std::max(spans[o].start, static_cast<std::int64_t>(time));
      o = SIZE_MAX;
    }
  }
  // Spans with equal starts stay in file order.
  std::stable_sort(spans.begin(), spans.end(),
                   [](const SideSpan& a, const SideSpan& b) { return a.start < b.start; });
  return spans;
}

std::vector<SideSpan> SpanFile::Read(const std::string& backupPath) {
  const auto text = ReadRegularFile(backupPath + ".eve", kMaxSideFileBytes);
  // When the file cannot be read, the result is an empty list.
  return text ? Parse(*text) : std::vector<SideSpan>();
}

}  // namespace korvelle::vault
