/*
 * Defines an identifier as one 32-bit, two 16-bit and eight 8-bit fields, compared field by field,
 * and converts the registry text form into it at compile time or run time. ParseGuid checks the
 * dash positions and hex pairs, collects 16 bytes and assembles the first eight big-endian into
 * Data1 to Data3. MakeGuid wraps the parser in consteval, and GuidToString writes the text form
 * back.
 */
#pragma once
// Class and interface identifiers, written and read in the registry form
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

struct GUID {
  std::uint32_t Data1 = 0;
  std::uint16_t Data2 = 0;
  std::uint16_t Data3 = 0;
  std::array<std::uint8_t, 8> Data4{};

  friend constexpr bool operator==(const GUID&, const GUID&) = default;
  // The defaulted ordering compares Data1, then Data2, Data3 and Data4, so identifiers can key
  // ordered containers.
  friend constexpr auto operator<=>(const GUID&, const GUID&) = default;
};
using IID = GUID;
using CLSID = GUID;
using REFIID = const IID&;
using REFCLSID = const CLSID&;

namespace guid_detail {
constexpr int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace guid_detail

// Parses the registry form, braces optional; nothing on any malformed input.
constexpr std::optional<GUID> ParseGuid(std::string_view s) {
  // 38 characters means the 36-character body plus both braces; any other length skips brace
  // stripping.
  if (s.size() == 38) {
    if (s.front() != '{' || s.back() != '}') return std::nullopt;
    s = s.substr(1, 36);
  }
  if (s.size() != 36) return std::nullopt;
  std::uint8_t bytes[16] = {};
  int n = 0;
  for (std::size_t i = 0; i < s.size();) {
    // The dashes sit at offsets 8, 13, 18 and 23 of the 8-4-4-4-12 layout.
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (s[i] != '-') return std::nullopt;
      ++i;
      continue;
    }
    const int hi = guid_detail::HexValue(s[i]);
    const int lo = i + 1 < s.size() ? guid_detail::HexValue(s[i + 1]) : -1;
    if (hi < 0 || lo < 0 || (i + 1 == 8 || i + 1 == 13 || i + 1 == 18 || i + 1 == 23))
      return std::nullopt;
    // Two hex digits form one byte; "4F" gives 4*16+15 = 79.
    bytes[n++] = static_cast<std::uint8_t>(hi * 16 + lo);
    i += 2;
  }
  if (n != 16) return std::nullopt;
  GUID g;
  // The text is read big-endian, so "00000001-..." yields bytes 0,0,0,1 and Data1 = 1.
  g.Data1 = (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
            (std::uint32_t{bytes[2]} << 8) | bytes[3];
  g.Data2 = static_cast<std::uint16_t>((bytes[4] << 8) | bytes[5]);
  g.Data3 = static_cast<std::uint16_t>((bytes[6] << 8) | bytes[7]);
  for (int i = 0; i < 8; ++i) g.Data4[i] = bytes[8 + i];
  return g;
}

// For identifiers written in the source: a malformed literal fails the build.
consteval GUID MakeGuid(const char* text) {
  const auto g = ParseGuid(std::string_view(text));
  if (!g) throw std::logic_error("malformed GUID literal");
  return *g;
}

// Upper-case registry form with braces.
std::string GuidToString(const GUID& g);
