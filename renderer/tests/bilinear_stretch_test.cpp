#include "renderer/bilinear_stretch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace korvelle {
namespace {

using Kernel = CBilinearStretch::Kernel;

// A picture of its own exact size (so that a read past its last pixel is a read past the
// allocation), with a source rectangle inside it.
struct Picture {
  int width, height;
  std::vector<std::uint32_t> pixels;
  Picture(int w, int h, std::uint32_t fill)
      : width(w), height(h), pixels(std::size_t(w) * h, fill) {}
  std::uint32_t& At(int x, int y) { return pixels[std::size_t(y) * width + x]; }
};

struct Case {
  int srcW, srcH, dstW, dstH;
  int originX = 0, originY = 0;  // of the source rectangle in a picture that far larger
};

std::string Name(const Case& c) {
  return std::to_string(c.srcW) + "x" + std::to_string(c.srcH) + " at " +
         std::to_string(c.originX) + "," + std::to_string(c.originY) + " -> " +
         std::to_string(c.dstW) + "x" + std::to_string(c.dstH);
}

// Odd and one-pixel sizes, up and down by small and large ratios, the renderer's own sizes,
// sources inside a larger picture.
const Case kCases[] = {
    {720, 576, 800, 584},   {720, 576, 400, 295},   {720, 480, 800, 584, 0, 0},
    {720, 576, 720, 584},   {720, 576, 800, 576},   {352, 240, 801, 587, 3, 5},
    {1, 1, 9, 7},           {1, 9, 5, 4},           {9, 1, 4, 5},
    {2, 2, 17, 3},          {3, 5, 1, 1},           {5, 3, 13, 11, 1, 2},
    {7, 7, 3, 3},           {10, 4, 3, 9, 2, 1},    {100, 50, 37, 21, 17, 9},
    {33, 17, 65, 35, 1, 1}, {64, 64, 64, 64, 5, 5}, {200, 10, 101, 10},
    {4, 4, 8, 8},           {4, 4, 7, 9, 1, 3},     {13, 13, 26, 5},
};

// The source of a case: pattern inside the rectangle, outside colour around it.
Picture Source(const Case& c, std::uint32_t outside, std::uint32_t (*inside)(int x, int y)) {
  Picture p(c.originX + c.srcW + (c.originX ? 3 : 0), c.originY + c.srcH + (c.originY ? 2 : 0),
            outside);
  for (int y = 0; y < c.srcH; ++y) {
    for (int x = 0; x < c.srcW; ++x) p.At(c.originX + x, c.originY + y) = inside(x, y);
  }
  return p;
}

// Stretches the case's source rectangle onto a dstW x dstH picture.
Picture Stretch(CBilinearStretch& stretch, const Case& c, Picture& src) {
  Picture out(c.dstW, c.dstH, 0);
  stretch.Stretch(&src.At(c.originX, c.originY), src.width * 4, c.srcW, c.srcH, c.dstW, c.dstH,
                  QRect(0, 0, c.dstW, c.dstH), out.pixels.data(), c.dstW * 4);
  return out;
}

std::uint32_t Noise(int x, int y) {
  std::uint32_t v = std::uint32_t(x) * 73856093u ^ std::uint32_t(y) * 19349663u;
  v ^= v >> 13;
  v *= 0x5bd1e995u;
  return 0xFF000000u | ((v & 0xFFFFFF) ^ (v >> 8));
}

const Kernel kLevels[] = {Kernel::Best, Kernel::Avx512, Kernel::Avx2, Kernel::Ssse3};

TEST(BilinearStretchTest, EverySimdLevelAndAnyBandingGivesThePlainBytes) {
  for (const Case& c : kCases) {
    Picture src = Source(c, 0xFF00FF00u, Noise);
    CBilinearStretch plain(Kernel::Plain);
    const Picture expected = Stretch(plain, c, src);
    for (const Kernel level : kLevels) {
      CBilinearStretch stretch(level);
      EXPECT_EQ(Stretch(stretch, c, src).pixels, expected.pixels)
          << Name(c) << " level " << static_cast<int>(stretch.Used());
      // A part of the output in bands of rows, from an odd column: the same pixels.
      const int left = c.dstW / 3 | 1, right = c.dstW - c.dstW / 5;
      if (left >= right) continue;
      Picture part(right - left, c.dstH, 0);
      ASSERT_TRUE(stretch.Start(&src.At(c.originX, c.originY), src.width * 4, c.srcW, c.srcH,
                                c.dstW, c.dstH, left, right));
      for (int top = 0; top < c.dstH; top += 7) {
        stretch.Rows(top, top + 7, &part.At(0, top), part.width * 4);
      }
      for (int y = 0; y < c.dstH; ++y) {
        for (int x = left; x < right; ++x) {
          ASSERT_EQ(part.At(x - left, y), expected.pixels[std::size_t(y) * c.dstW + x])
              << Name(c) << " level " << static_cast<int>(stretch.Used()) << " at " << x << ","
              << y;
        }
      }
    }
  }
}

// A flat source stays exactly its colour everywhere (weights add up, rounding is exact, the
// edges read no pixel of another colour), and the contrasting pixels around the source
// rectangle never bleed in.
TEST(BilinearStretchTest, FlatSourceStaysItsColourAndNothingAroundItBleedsIn) {
  for (const Case& c : kCases) {
    for (const std::uint32_t colour : {0xFF000000u, 0xFFFFFFFFu, 0xFF7F3A01u}) {
      static std::uint32_t flat;
      flat = colour;
      Picture src = Source(c, ~colour | 0xFF000000u, [](int, int) { return flat; });
      for (const Kernel level : {Kernel::Best, Kernel::Avx2, Kernel::Ssse3, Kernel::Plain}) {
        CBilinearStretch stretch(level);
        const Picture out = Stretch(stretch, c, src);
        for (std::size_t i = 0; i < out.pixels.size(); ++i) {
          ASSERT_EQ(out.pixels[i], colour)
              << Name(c) << " pixel " << i << " level " << static_cast<int>(stretch.Used());
        }
      }
    }
  }
}

// The X byte of the output is always 0xFF, whatever the source holds there.
TEST(BilinearStretchTest, OutputIsOpaque) {
  const Case c{9, 7, 20, 15};
  Picture src = Source(c, 0, [](int x, int y) -> std::uint32_t { return (x * 40 + y) & 0xFF; });
  for (const Kernel level : {Kernel::Best, Kernel::Plain}) {
    CBilinearStretch stretch(level);
    for (const std::uint32_t p : Stretch(stretch, c, src).pixels) EXPECT_EQ(p >> 24, 0xFFu);
  }
}

// Ramps along each axis stay monotonic and within 1 of the exact bilinear value, with pixel
// centres mapped onto pixel centres.
TEST(BilinearStretchTest, RampsMatchTheExactInterpolationWithinOne) {
  const Case cases[] = {{720, 8, 800, 8},   {720, 8, 400, 8},  {5, 4, 17, 4}, {9, 3, 4, 3, 2, 1},
                        {8, 576, 8, 584},   {8, 576, 8, 295},  {4, 5, 4, 23}, {3, 11, 3, 6, 1, 3},
                        {64, 64, 800, 584}, {300, 200, 41, 33}};
  for (const Case& c : cases) {
    for (const bool across : {true, false}) {
      static int span;
      static bool horizontal;
      span = (across ? c.srcW : c.srcH) - 1;
      horizontal = across;
      // Red rises, blue falls along the axis.
      Picture src = Source(c, 0xFF00FF00u, [](int x, int y) {
        const int v = ((horizontal ? x : y) * 255 + span / 2) / span;
        return 0xFF000000u | std::uint32_t(v) << 16 | std::uint32_t(255 - v);
      });
      const int srcN = span + 1, dstN = across ? c.dstW : c.dstH;
      for (const Kernel level : {Kernel::Best, Kernel::Plain}) {
        CBilinearStretch stretch(level);
        const Picture out = Stretch(stretch, c, src);
        for (int y = 0; y < c.dstH; ++y) {
          int previous = -1;
          for (int x = 0; x < c.dstW; ++x) {
            const int i = across ? x : y;
            const double pos =
                std::clamp((i + 0.5) * srcN / dstN - 0.5, 0.0, static_cast<double>(srcN - 1));
            const int k = std::min(static_cast<int>(pos), srcN - 2);
            auto value = [&](int j) { return static_cast<double>((j * 255 + span / 2) / span); };
            const double exact = value(k) + (value(k + 1) - value(k)) * (pos - k);
            const std::uint32_t p = out.pixels[std::size_t(y) * c.dstW + x];
            const int red = (p >> 16) & 0xFF, blue = p & 0xFF;
            ASSERT_NEAR(red, exact, 1.0)
                << Name(c) << (across ? " across" : " down") << " at " << x << "," << y;
            ASSERT_NEAR(blue, 255 - exact, 1.0) << Name(c) << " at " << x << "," << y;
            if (across) {
              ASSERT_GE(red, previous) << Name(c) << " at " << x << "," << y;
              previous = red;
            }
          }
        }
        if (!across) {
          for (int x = 0; x < c.dstW; ++x) {
            for (int y = 1; y < c.dstH; ++y) {
              ASSERT_GE((out.pixels[std::size_t(y) * c.dstW + x] >> 16) & 0xFF,
                        (out.pixels[std::size_t(y - 1) * c.dstW + x] >> 16) & 0xFF)
                  << Name(c) << " down at " << x << "," << y;
            }
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace korvelle
