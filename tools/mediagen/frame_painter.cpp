// Frame pictures: a tinted background, large digits for people and a grid of black and white
// cells that carries the frame's identity for machines. The grid is placed by fractions of the
// picture, so any scaled copy of the whole picture reads back the same.
#include <algorithm>
#include <array>
#include <cstring>
#include <cstdio>
#include <ctime>

#include "tools/mediagen/encoders.h"
#include "tools/mediagen/mediagen.h"

namespace korvelle::mediagen {
namespace {

// The grid holds 60 cells, four of them fixed corners, which leaves 56 for the 44 data bits and
// the 12-bit check.
constexpr int kCols = 12;
constexpr int kRows = 5;
// Fractions of the picture width and height that bound the grid. At 720 x 480 the grid spans x
// 43.2 to 676.8 and y 249.6 to 451.2, so each cell is about 52.8 by 40.32 pixels.
constexpr double kGridLeft = 0.06, kGridRight = 0.94, kGridTop = 0.52, kGridBottom = 0.94;
// Cells are numbered row by row from the top-left (index = row * kCols + col); these are the
// top-left and top-right cells.
constexpr int kCornerWhiteA = 0, kCornerBlackA = kCols - 1;
// The bottom-left cell is black and the bottom-right white. Each corner row and each corner column
// therefore holds one cell of each level, which gives the reader both reference levels.
constexpr int kCornerBlackB = (kRows - 1) * kCols, kCornerWhiteB = kRows * kCols - 1;
// ReadCells only needs a measured corner contrast above 60, far below the 219 steps between these
// two levels.
constexpr uint8_t kBlack = 16, kWhite = 235;

// Corner cells carry no bits, so the reader skips them when it collects the 56 bits.
bool IsCorner(int cell) {
  return cell == kCornerWhiteA || cell == kCornerBlackA || cell == kCornerBlackB ||
         cell == kCornerWhiteB;
}

// 12-bit check over the 44 data bits (CRC with polynomial x^12 + x^11 + x^3 + x^2 + x + 1).
uint32_t Check12(uint64_t data) {
  // The register takes in one data bit per step, from bit 43 down. It starts at zero, uses no
  // final inversion and stays masked to 12 bits.
  uint32_t crc = 0;
  for (int i = 43; i >= 0; --i) {
    uint32_t bit = static_cast<uint32_t>((data >> i) & 1) ^ ((crc >> 11) & 1);
    crc = (crc << 1) & 0xFFF;
    // 0x80F is the polynomial without its x^12 term, because the mask has already shifted that bit
    // out.
    if (bit) crc ^= 0x80F;
  }
  return crc;
}

// Packs 44 bits: the channel in bits 39-43, the record time's 32 bits in 7-38 and the frame number
// in 0-6. Channel and frame wrap, so channel 33 reads back as 1 and frame 130 as 2.
uint64_t DataBits(const FrameIdentity& id) {
  return (static_cast<uint64_t>(id.channel & 0x1F) << 39) |
         (static_cast<uint64_t>(static_cast<uint32_t>(id.recordTime)) << 7) |
         static_cast<uint64_t>(id.frameNumber & 0x7F);
}

// The 56 bits in cell order (data first, then the check), most significant first.
std::array<bool, kCols * kRows> CellValues(const FrameIdentity& id) {
  std::array<bool, kCols * kRows> cells{};
  uint64_t data = DataBits(id);
  // 56 bits in all: the data sits above the 12-bit check, and cells take them most significant
  // first.
  uint64_t all = (data << 12) | Check12(data);
  // Counts down from bit 55; the 56 non-corner cells use it down to bit 0.
  int bit = 55;
  for (int cell = 0; cell < kCols * kRows; ++cell) {
    if (cell == kCornerWhiteA || cell == kCornerWhiteB) {
      cells[cell] = true;
    } else if (cell == kCornerBlackA || cell == kCornerBlackB) {
      cells[cell] = false;
    } else {
      cells[cell] = (all >> bit--) & 1;
    }
  }
  return cells;
}

struct Rect {
  int x0, y0, x1, y1;
};

// Edges come from truncating fractional positions, so neighbouring cells share an edge and never
// overlap. At width 352, cell 0 covers x 21 up to 46 (exclusive) and cell 1 starts at 46.
Rect CellRect(int cell, int width, int height) {
  int col = cell % kCols, row = cell / kCols;
  double gw = (kGridRight - kGridLeft) * width, gh = (kGridBottom - kGridTop) * height;
  double x0 = kGridLeft * width + gw * col / kCols, x1 = kGridLeft * width + gw * (col + 1) / kCols;
  double y0 = kGridTop * height + gh * row / kRows, y1 = kGridTop * height + gh * (row + 1) / kRows;
  return {static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1), static_cast<int>(y1)};
}

// 5 x 7 glyphs, one byte per row, bit 4 the leftmost pixel.
const uint8_t* Glyph(char c) {
  static const uint8_t kDigits[10][7] = {
      {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}, {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E},
      {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}, {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E},
      {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}, {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E},
      {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}, {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08},
      {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}, {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}};
  static const uint8_t kC[7] = {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E};
  static const uint8_t kH[7] = {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11};
  static const uint8_t kF[7] = {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10};
  static const uint8_t kDash[7] = {0, 0, 0, 0x1F, 0, 0, 0};
  static const uint8_t kColon[7] = {0, 0x0C, 0x0C, 0, 0x0C, 0x0C, 0};
  static const uint8_t kSpace[7] = {0, 0, 0, 0, 0, 0, 0};
  // Any character other than the digits, C, H, F, '-' and ':' draws as blank but still takes one
  // cell of width.
  if (c >= '0' && c <= '9') return kDigits[c - '0'];
  switch (c) {
    case 'C': return kC;
    case 'H': return kH;
    case 'F': return kF;
    case '-': return kDash;
    case ':': return kColon;
    default: return kSpace;
  }
}

struct Planes {
  uint8_t* y;
  uint8_t* u;
  uint8_t* v;
  int width, height;
};

// Clamps the rectangle to the picture first, so callers may pass boxes that lie partly off the
// edge; the end coordinates are exclusive.
void FillLuma(const Planes& p, int x0, int y0, int x1, int y1, uint8_t value) {
  x0 = std::clamp(x0, 0, p.width);
  x1 = std::clamp(x1, 0, p.width);
  y0 = std::clamp(y0, 0, p.height);
  y1 = std::clamp(y1, 0, p.height);
  if (x1 <= x0) return;
  for (int y = y0; y < y1; ++y) std::memset(p.y + static_cast<size_t>(y) * p.width + x0, value, x1 - x0);
}

// Maps a luma rectangle onto the half-size chroma planes. The far edges are rounded up so that odd
// luma edges stay covered: luma x 3 to 8 becomes chroma 1 to 4.
void FillChroma(const Planes& p, int x0, int y0, int x1, int y1, uint8_t u, uint8_t v) {
  int cw = p.width / 2, ch = p.height / 2;
  x0 = std::clamp(x0 / 2, 0, cw);
  x1 = std::clamp((x1 + 1) / 2, 0, cw);
  y0 = std::clamp(y0 / 2, 0, ch);
  y1 = std::clamp((y1 + 1) / 2, 0, ch);
  if (x1 <= x0) return;
  for (int y = y0; y < y1; ++y) {
    std::memset(p.u + static_cast<size_t>(y) * cw + x0, u, x1 - x0);
    std::memset(p.v + static_cast<size_t>(y) * cw + x0, v, x1 - x0);
  }
}

// Draws `text` with its top-left corner at (x, y), each glyph pixel sx by sy picture pixels.
void DrawText(const Planes& p, int x, int y, int sx, int sy, const char* text, uint8_t value) {
  // Each glyph advances six glyph pixels: five of ink and one of spacing.
  for (; *text; ++text, x += 6 * sx) {
    const uint8_t* g = Glyph(*text);
    for (int row = 0; row < 7; ++row)
      for (int col = 0; col < 5; ++col)
        if (g[row] & (0x10 >> col))
          FillLuma(p, x + col * sx, y + row * sy, x + (col + 1) * sx, y + (row + 1) * sy, value);
  }
}

void PaintBackground(const Planes& p, int channel) {
  for (int y = 0; y < p.height; ++y) {
    uint8_t* row = p.y + static_cast<size_t>(y) * p.width;
    // A ramp that starts at 70 top-left and rises by up to 99 across and 29 down, so background
    // luma stays within 70 to 198.
    for (int x = 0; x < p.width; ++x) row[x] = static_cast<uint8_t>(70 + (x * 100) / p.width + (y * 30) / p.height);
  }
  // A hue of its own per channel, so that a person tells channels apart at a glance.
  static const uint8_t kTint[16][2] = {{90, 170}, {160, 90}, {100, 100}, {170, 160}, {128, 180},
                                       {180, 128}, {80, 128}, {128, 80}, {110, 150}, {150, 110},
                                       {95, 135}, {135, 95}, {165, 140}, {140, 165}, {105, 170},
                                       {170, 105}};
  // Only the low four bits of the channel choose the tint, so channels 16 apart share a hue; the
  // tint covers the whole chroma plane.
  FillChroma(p, 0, 0, p.width, p.height, kTint[channel & 15][0], kTint[channel & 15][1]);
}

void PaintIdentity(const Planes& p, const FrameIdentity& id) {
  const int w = p.width, h = p.height;
  // Digits: three lines in the upper half, below the band where players write their own
  // caption. Glyph pixels are square on a 4:3 display.
  int sy = std::max(1, h * 9 / 700);
  // Horizontal scale is sy * (3/4) * (w/h), rounded. At 720 x 480, sy is 6 and sx is 7 (6.75
  // rounded); at 352 x 240 both are 3.
  int sx = std::max(1, static_cast<int>(sy * (w * 3.0) / (h * 4.0) + 0.5));
  time_t t = static_cast<time_t>(id.recordTime);
  std::tm tm{};
  // Record times are shown in UTC.
  gmtime_r(&t, &tm);
  char line1[32], line2[32], line3[32];
  // Channels are shown counting from 1, and both numbers keep only their last two digits.
  std::snprintf(line1, sizeof line1, "CH %02d  F %02d", (id.channel + 1) % 100, id.frameNumber % 100);
  std::snprintf(line2, sizeof line2, "%04d-%02d-%02d", (tm.tm_year + 1900) % 10000, tm.tm_mon + 1, tm.tm_mday);
  std::snprintf(line3, sizeof line3, "%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
  int lineH = 9 * sy;
  int top = h * 12 / 100;
  // Room for 12 glyph cells plus margins; the longest line, such as "CH 01  F 00", has 11
  // characters.
  int boxW = 12 * 6 * sx + 2 * sx;
  int x = std::max(0, (w - boxW) / 2);
  // A dark box with neutral chroma behind the text, one glyph pixel wider on the left and top.
  // FillLuma and FillChroma clamp it if it would leave the picture.
  FillLuma(p, x - sx, top - sy, x + boxW, top + 3 * lineH, 30);
  FillChroma(p, x - sx, top - sy, x + boxW, top + 3 * lineH, 128, 128);
  DrawText(p, x + sx, top, sx, sy, line1, 230);
  DrawText(p, x + sx, top + lineH, sx, sy, line2, 230);
  DrawText(p, x + sx, top + 2 * lineH, sx, sy, line3, 230);

  // Cells are painted after the background and the text, so nothing covers them.
  auto cells = CellValues(id);
  for (int cell = 0; cell < kCols * kRows; ++cell) {
    Rect r = CellRect(cell, w, h);
    FillLuma(p, r.x0, r.y0, r.x1, r.y1, cells[cell] ? kWhite : kBlack);
  }
  Rect first = CellRect(0, w, h), last = CellRect(kCols * kRows - 1, w, h);
  // Neutral chroma over the whole grid, so the cells read as grey levels whatever the channel's
  // tint.
  FillChroma(p, first.x0, first.y0, last.x1, last.y1, 128, 128);
}

// Reads the grid back through a luma callback, so BGR and plain luma buffers share one decoder. It
// returns nothing when the picture is too small, the corners lack contrast or the check disagrees.
template <typename LumaAt>
std::optional<FrameIdentity> ReadCells(int width, int height, LumaAt luma) {
  // Needs at least two pixels per cell in each direction.
  if (width < kCols * 2 || height < kRows * 2) return std::nullopt;
  std::array<double, kCols * kRows> level{};
  for (int cell = 0; cell < kCols * kRows; ++cell) {
    Rect r = CellRect(cell, width, height);
    // The middle half of the cell: its edges blur with compression and scaling.
    int cw = r.x1 - r.x0, ch = r.y1 - r.y0;
    // Keeps at least one pixel when the quarter margins would meet.
    int x0 = r.x0 + cw / 4, x1 = std::max(x0 + 1, r.x1 - cw / 4);
    int y0 = r.y0 + ch / 4, y1 = std::max(y0 + 1, r.y1 - ch / 4);
    double sum = 0;
    int n = 0;
    // The loops also stop at the picture edge; a cell with no pixels inside the picture averages
    // to 0.
    for (int y = y0; y < y1 && y < height; ++y)
      for (int x = x0; x < x1 && x < width; ++x, ++n) sum += luma(x, y);
    level[cell] = n ? sum / n : 0;
  }
  // Reference levels come from the picture itself, so a darker or brighter copy still decodes; the
  // threshold is their midpoint.
  double white = (level[kCornerWhiteA] + level[kCornerWhiteB]) / 2;
  double black = (level[kCornerBlackA] + level[kCornerBlackB]) / 2;
  if (white - black < 60) return std::nullopt;
  double mid = (white + black) / 2;
  uint64_t all = 0;
  for (int cell = 0; cell < kCols * kRows; ++cell) {
    if (IsCorner(cell)) continue;
    // Collects bits in the same order CellValues spent them, data first.
    all = (all << 1) | (level[cell] > mid ? 1 : 0);
  }
  uint64_t data = all >> 12;
  // The 12 low bits must equal the check over the 44 bits above them, or the read is rejected.
  if (Check12(data) != (all & 0xFFF)) return std::nullopt;
  FrameIdentity id;
  id.channel = static_cast<int>((data >> 39) & 0x1F);
  // The 32 bits come back as a signed time, which undoes the unsigned cast in DataBits.
  id.recordTime = static_cast<int32_t>(static_cast<uint32_t>((data >> 7) & 0xFFFFFFFFu));
  id.frameNumber = static_cast<int>(data & 0x7F);
  return id;
}

}  // namespace

// Codes 0-2 have 240 or 480 lines and codes 3-5 have 288 or 576. Any other code is refused and
// leaves width and height untouched.
bool SizeOfCode(int code, int* width, int* height) {
  static const int kSizes[6][2] = {{352, 240}, {720, 240}, {720, 480},
                                   {352, 288}, {720, 288}, {720, 576}};
  if (code < 0 || code > 5) return false;
  *width = kSizes[code][0];
  *height = kSizes[code][1];
  return true;
}

// Any code below 3, negative ones included, gets 30.
int DefaultFps(int code) { return code >= 3 ? 25 : 30; }

// Paints into a packed YUV 4:2:0 buffer of the code's size; `background` holds the channel's
// background when not empty, which saves repainting it for every frame.
void PaintFrameInto(int code, const FrameIdentity& id, uint8_t* yuv, const uint8_t* background) {
  int w = 0, h = 0;
  SizeOfCode(code, &w, &h);
  // Planar 4:2:0: the full luma plane, then U and V at a quarter size each. At 720 x 480 that is
  // 345600 luma bytes followed by two planes of 86400 bytes.
  Planes p{yuv, yuv + w * h, yuv + w * h + (w / 2) * (h / 2), w, h};
  if (background) {
    // The copy covers all three planes, so the stored background must have been painted at the
    // same code.
    std::memcpy(yuv, background, static_cast<size_t>(w) * h * 3 / 2);
  } else {
    PaintBackground(p, id.channel);
  }
  PaintIdentity(p, id);
}

void PaintBackgroundInto(int code, int channel, uint8_t* yuv) {
  int w = 0, h = 0;
  SizeOfCode(code, &w, &h);
  Planes p{yuv, yuv + w * h, yuv + w * h + (w / 2) * (h / 2), w, h};
  PaintBackground(p, channel);
}

// An unknown code yields an empty buffer.
std::vector<uint8_t> PaintFrameYuv(int code, const FrameIdentity& identity) {
  int w = 0, h = 0;
  if (!SizeOfCode(code, &w, &h)) return {};
  std::vector<uint8_t> yuv(static_cast<size_t>(w) * h * 3 / 2);
  PaintFrameInto(code, identity, yuv.data(), nullptr);
  return yuv;
}

std::optional<FrameIdentity> ReadFrameIdentity(const uint8_t* bgr, int width, int height,
                                               int stride, bool bottomUp) {
  if (!bgr || width <= 0 || height <= 0) return std::nullopt;
  return ReadCells(width, height, [&](int x, int y) {
    // bottomUp takes rows from the end, for bitmaps stored bottom row first. Pixels are three
    // bytes in blue, green, red order.
    const uint8_t* px = bgr + static_cast<size_t>(bottomUp ? height - 1 - y : y) * stride + x * 3;
    // Integer luma whose weights sum to 256: roughly 0.114 B, 0.587 G and 0.299 R.
    return (29 * px[0] + 150 * px[1] + 77 * px[2]) >> 8;
  });
}

std::optional<FrameIdentity> ReadFrameIdentityLuma(const uint8_t* luma, int width, int height,
                                                   int stride) {
  if (!luma || width <= 0 || height <= 0) return std::nullopt;
  return ReadCells(width, height, [&](int x, int y) { return luma[static_cast<size_t>(y) * stride + x]; });
}

}  // namespace korvelle::mediagen
