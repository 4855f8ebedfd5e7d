#pragma once
// The timeline's colours, in one place: navy for the window, slate for the header band and
// the grid, and one colour per recording type. The calendar and the zoom-button bitmaps
// take their navy and slate from here too. Header only and free of Qt, so that the bitmap
// generator can use it.
#include <cstdint>

namespace korvelle::hourline {

struct Rgb {
  std::uint8_t r, g, b;
  friend constexpr bool operator==(const Rgb&, const Rgb&) = default;
};

inline constexpr Rgb kNavy{7, 36, 68};         // background of the whole window, grid lines
inline constexpr Rgb kSlate{84, 102, 124};     // header band, grid area, label boxes
inline constexpr Rgb kHourLabel{240, 240, 50};
inline constexpr Rgb kWhite{255, 255, 255};   // label box of a visible channel, other texts
inline constexpr Rgb kTimeBar{52, 201, 255};  // time bar, its triangles and its text

// Bar colour of a recording-type letter.
constexpr Rgb SegmentColour(char type) {
  switch (type) {
    case 'A': return {250, 150, 0};
    case 'M': return {50, 100, 250};
    case 'N': return {130, 220, 136};
    case 'P': return {250, 0, 0};
    case 'S': return {250, 250, 100};
    case 'V': return {250, 150, 250};
    default: return {180, 50, 50};
  }
}

}  // namespace korvelle::hourline
