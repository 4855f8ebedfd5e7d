#pragma once
// Frame sizes of the recorders and the MPEG-4 video object layer headers that go with them.
// Key frames are often stored without their VOL header; a decoder needs the entry of the
// frame's `ResolutionCode` put in front.
#include <array>
#include <cstddef>
#include <cstdint>

namespace korvelle {

// `ResolutionCode` 0-5: 352x240, 720x240, 720x480 (30000/1001 fps) and 352x288, 720x288,
// 720x576 (25 fps). 6 stands for "no size" where a reader needs such a value.
inline constexpr std::int32_t kResolutionCodeCount = 6;
inline constexpr std::int32_t kNoResolutionCode = 6;

struct FrameSize {
  std::int32_t Width;
  std::int32_t Height;
};
inline constexpr std::array<FrameSize, kResolutionCodeCount> kFrameSizes = {{
    {352, 240}, {720, 240}, {720, 480}, {352, 288}, {720, 288}, {720, 576}}};

// Sets width and height for codes 0-5 and returns true; any other code leaves both as they
// are and returns false.
constexpr bool ResolutionFromCode(std::int32_t code, std::int32_t* width, std::int32_t* height) {
  if (code < 0 || code >= kResolutionCodeCount) return false;
  *width = kFrameSizes[static_cast<std::size_t>(code)].Width;
  *height = kFrameSizes[static_cast<std::size_t>(code)].Height;
  return true;
}

inline constexpr std::size_t kVolHeaderSize = 19;
using VolHeader = std::array<std::uint8_t, kVolHeaderSize>;

// One entry per `ResolutionCode`, in code order: video object 1 and video object layer 1
// start codes, then a simple-profile VOL header (4:2:0, low delay, rectangular, time
// increment resolution 30000 or 25, not fixed rate, no interlace, H.263 quantisation, no
// resync markers, no data partitioning), stuffed to the byte boundary.
inline constexpr std::array<VolHeader, kResolutionCodeCount> VolHeaderTable = {{
    {0x00, 0x00, 0x01, 0x01, 0x00, 0x00, 0x01, 0x21, 0x00, 0xc4, 0x8d, 0x8b, 0xa9, 0x85, 0x0b,
     0x04, 0x1e, 0x14, 0x63},
    {0x00, 0x00, 0x01, 0x01, 0x00, 0x00, 0x01, 0x21, 0x00, 0xc4, 0x8d, 0x8b, 0xa9, 0x85, 0x16,
     0x84, 0x1e, 0x14, 0x63},
    {0x00, 0x00, 0x01, 0x01, 0x00, 0x00, 0x01, 0x21, 0x00, 0xc4, 0x8d, 0x8b, 0xa9, 0x85, 0x16,
     0x84, 0x3c, 0x14, 0x63},
    {0x00, 0x00, 0x01, 0x01, 0x00, 0x00, 0x01, 0x21, 0x00, 0xc4, 0x8d, 0x88, 0x00, 0xcd, 0x0b,
     0x04, 0x24, 0x14, 0x63},
    {0x00, 0x00, 0x01, 0x01, 0x00, 0x00, 0x01, 0x21, 0x00, 0xc4, 0x8d, 0x88, 0x00, 0xcd, 0x16,
     0x84, 0x24, 0x14, 0x63},
    {0x00, 0x00, 0x01, 0x01, 0x00, 0x00, 0x01, 0x21, 0x00, 0xc4, 0x8d, 0x88, 0x00, 0xcd, 0x16,
     0x84, 0x48, 0x14, 0x63},
}};

}  // namespace korvelle
