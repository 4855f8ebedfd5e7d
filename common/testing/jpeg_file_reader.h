#pragma once
// Reads a JPEG file back for tests: the picture as top-down BGR and the encoding choices
// that the writer is expected to make.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <jpeglib.h>  // after <cstdio>: it needs FILE and size_t

namespace korvelle::testing {

struct DecodedJpeg {
  bool ok = false;
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> bgr;  // top row first
  int lumaH = 0, lumaV = 0, cbH = 0, cbV = 0, crH = 0, crV = 0;
  int firstLumaQuant = 0;
  bool progressive = true;
  J_COLOR_SPACE colorSpace = JCS_UNKNOWN;
  bool baselineMarker = false;  // a baseline start-of-frame (FFC0) is present

  std::uint8_t At(int x, int y, int c) const { return bgr[(y * width + x) * 3 + c]; }
};

// A file that cannot be read or decoded gives ok == false.
DecodedJpeg ReadJpegFile(const std::string& path);

}  // namespace korvelle::testing
