/*
 * Finds the span side file of a backup file and turns its text into a start and end time. Read
 * tries the names from CandidateNames in order and hands the first file that reads to Parse. Parse
 * walks the whitespace tokens and takes each entry's time through DecimalValue.
 */
#include "stillcast/span_file.h"

#include <algorithm>
#include <cctype>

#include "platform/regular_file.h"

namespace korvelle::stillcast {
namespace {

// A side file holds a few lines per recorded interval; one far larger is not read further.
constexpr std::size_t kMaxSideFileBytes = 16u << 20;

bool IsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// Splits at whitespace; tokens keep their full length.
std::vector<std::string_view> Tokens(std::string_view text) {
  std::vector<std::string_view> tokens;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && IsSpace(text[i])) ++i;
    const std::size_t begin = i;
    while (i < text.size() && !IsSpace(text[i])) ++i;
    if (i > begin) tokens.push_back(text.substr(begin, i - begin));
  }
  return tokens;
}

}  // namespace

std::int32_t DecimalValue(std::string_view token) {
  std::size_t i = 0;
  bool negative = false;
  if (i < token.size() && (token[i] == '+' || token[i] == '-')) negative = token[i++] == '-';
  std::int64_t value = 0;
  constexpr std::int64_t kLimit = std::int64_t{1} << 31;
  for (; i < token.size() && std::isdigit(static_cast<unsigned char>(token[i])); ++i) {
    // Capping at 2^31 keeps the product from overflowing however many digits follow: "99999999999"
    // stops at 2147483648, which a minus sign turns into exactly the 32-bit minimum and a plus
    // sign clamps to the maximum.
    value = std::min(value * 10 + (token[i] - '0'), kLimit);
  }
  if (negative) value = -value;
  return static_cast<std::int32_t>(
      std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                               std::numeric_limits<std::int32_t>::max()));
}

SpanFile SpanFile::Parse(std::string_view text) {
  SpanFile span;
  bool haveStart = false;
  const std::vector<std::string_view> tokens = Tokens(text);
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    // Tokens never returns an empty token, so the first character is always there.
    const char letter = tokens[i][0];
    if (letter != 'S' && letter != 'E') continue;
    if (i + 2 >= tokens.size()) break;  // an entry cut short ends the reading
    const std::int32_t time = DecimalValue(tokens[i + 2]);
    if (letter == 'S' && !haveStart) {
      span.SpanStart = time;
      haveStart = true;
    } else if (letter == 'E') {
      span.SpanEnd = time;
    }
    // Skips the entry's other two tokens, so a skipped token beginning with "S" or "E" never opens
    // an entry of its own.
    i += 2;
  }
  return span;
}

std::vector<std::string> SpanFile::CandidateNames(const std::string& backupPath) {
  std::string name = backupPath + ".eve";
  std::vector<std::string> names{name};
  const bool driveLetter = backupPath.size() >= 2 && backupPath[1] == ':' &&
                           std::isalpha(static_cast<unsigned char>(backupPath[0]));
  if (!driveLetter) return names;
  // The drive's own letter in upper case, then the letters after it, up to "X".
  for (char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
       letter < 'Y'; ++letter) {
    // Only the first character changes, because `name` begins with the path. For "d:/a" the names
    // are "d:/a.eve", then "D:/a.eve" through "X:/a.eve"; a drive letter of "Y" or "Z" adds none.
    name[0] = letter;
    names.push_back(name);
  }
  return names;
}

std::optional<SpanFile> SpanFile::Read(const std::string& backupPath) {
  for (const std::string& name : CandidateNames(backupPath)) {
    if (const std::optional<std::string> text = ReadRegularFile(name, kMaxSideFileBytes))
      return Parse(*text);
  }
  return std::nullopt;
}

}  // namespace korvelle::stillcast
