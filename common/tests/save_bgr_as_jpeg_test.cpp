/*
 * Exercises SaveBgrAsJpeg, which takes a packed B, G, R buffer, its width and height, a target
 * path and a bottom-up flag, and answers 1 when it wrote a JPEG and 0 otherwise. Each test writes
 * into the test environment's temp folder, reads the file back with the JPEG reader helper, and
 * checks header fields and sampled pixels with tolerances for lossy coding. Temp names are reused
 * between cases, so each save has to replace what the previous one left.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/save_bgr_as_jpeg.h"
#include "common/testing/jpeg_file_reader.h"
#include "platform/testing/test_environment.h"

namespace {

using korvelle::SaveBgrAsJpeg;

using Decoded = korvelle::testing::DecodedJpeg;

Decoded Decode(const std::string& path) { return korvelle::testing::ReadJpegFile(path); }

std::string TempPath(const std::string& name) {
  return korvelle::testing::TempDir() + "/" + name;
}

// The size is computed in size_t, and every pixel gets the same three bytes in B, G, R order.
std::vector<std::uint8_t> Solid(int width, int height, std::uint8_t b, std::uint8_t g,
                                std::uint8_t r) {
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 3);
  for (std::size_t i = 0; i < pixels.size(); i += 3) {
    pixels[i] = b;
    pixels[i + 1] = g;
    pixels[i + 2] = r;
  }
  return pixels;
}

TEST(SaveBgrAsJpeg, WritesBaselineYCbCrAtQuality75With2x2Luma) {
  // 64 x 48 is a whole number of 16 x 16 blocks at 2 x 2 luma sampling, and a solid colour leaves
  // subsampling nothing to blur.
  std::vector<std::uint8_t> pixels = Solid(64, 48, 30, 120, 200);
  const std::string path = TempPath("plain.jpg");
  ASSERT_EQ(SaveBgrAsJpeg(pixels.data(), 64, 48, path, 0), 1);
  const Decoded d = Decode(path);
  EXPECT_EQ(d.width, 64);
  EXPECT_EQ(d.height, 48);
  EXPECT_EQ(d.colorSpace, JCS_YCbCr);
  EXPECT_FALSE(d.progressive);
  EXPECT_TRUE(d.baselineMarker);
  EXPECT_EQ(d.lumaH, 2);
  EXPECT_EQ(d.lumaV, 2);
  // The factors are positive, so a product of 1 means each chroma component is sampled once per 2
  // x 2 luma block.
  EXPECT_EQ(d.cbH * d.cbV * d.crH * d.crV, 1);
  // Quality 75 scales the standard luminance table by one half: its first entry 16 becomes 8.
  EXPECT_EQ(d.firstLumaQuant, 8);
  // The channel index of At follows the input order, so 0 is blue and 2 is red.
  EXPECT_NEAR(d.At(10, 10, 0), 30, 4);
  EXPECT_NEAR(d.At(10, 10, 1), 120, 4);
  EXPECT_NEAR(d.At(10, 10, 2), 200, 4);
}

// Only 720 x 240 and 720 x 288 are halved, to their even columns 0 to 702.
TEST(SaveBgrAsJpeg, HalvesOnlyThe720x240And720x288Sizes) {
  struct Case {
    int width, height, expectedWidth;
  };
  const Case cases[] = {{720, 288, 352}, {720, 240, 352}, {720, 576, 720},
                        {704, 288, 704}, {720, 480, 720}, {352, 288, 352}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    // Even columns carry a green ramp over x, odd columns are black.
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(c.width) * c.height * 3);
    for (int y = 0; y < c.height; ++y) {
      for (int x = 0; x < c.width; x += 2) {
        std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * c.width + x) * 3];
        p[0] = 255;
        // For example, column 702 gets green 702 * 255 / 720 = 248, and blue and red are 255.
        p[1] = static_cast<std::uint8_t>(x * 255 / 720);
        p[2] = 255;
      }
    }
    const std::string path = TempPath("halving.jpg");
    // Every row is the same here, so the bottom-up flag cannot change the result.
    ASSERT_EQ(SaveBgrAsJpeg(pixels.data(), c.width, c.height, path, 1), 1);
    const Decoded d = Decode(path);
    EXPECT_EQ(d.width, c.expectedWidth);
    EXPECT_EQ(d.height, c.height);
    if (c.expectedWidth != c.width) {
      // Every output pixel comes from an even column: bright, with the ramp of column 2x.
      for (int x : {0, 100, 200, 351}) {
        EXPECT_GT(d.At(x, c.height / 2, 0), 230) << "column " << x;
        EXPECT_NEAR(d.At(x, c.height / 2, 1), 2 * x * 255 / 720, 8) << "column " << x;
      }
    } else {
      // Unhalved: the one-pixel stripes stay, even columns bright and odd ones dark.
      const int y = c.height / 2;
      long contrast = 0;
      for (int x = 0; x + 1 < d.width; x += 2) {
        // An ideal even and odd pair differs by 510 in blue plus red. The threshold leaves room
        // for chroma subsampling, which averages neighbouring columns.
        contrast += d.At(x, y, 0) + d.At(x, y, 2) - d.At(x + 1, y, 0) - d.At(x + 1, y, 2);
      }
      EXPECT_GT(contrast / (d.width / 2), 200);
    }
  }
}

TEST(SaveBgrAsJpeg, BottomUpPutsTheLastBufferRowOnTop) {
  // First half of the buffer white, second half black.
  const int width = 64, height = 64;
  std::vector<std::uint8_t> pixels = Solid(width, height, 0, 0, 0);
  // Rows 0 to 31 become white in all channels, and rows 32 to 63 stay black.
  std::fill(pixels.begin(), pixels.begin() + pixels.size() / 2, 255);
  for (int bottomUp : {0, 1}) {
    SCOPED_TRACE(bottomUp);
    std::vector<std::uint8_t> copy = pixels;
    const std::string path = TempPath("rows.jpg");
    ASSERT_EQ(SaveBgrAsJpeg(copy.data(), width, height, path, bottomUp), 1);
    const Decoded d = Decode(path);
    // Rows 2 and 61 lie well away from the edge at row 32, so smoothing around it does not reach
    // them. With bottomUp set, black buffer row 63 becomes the top.
    const int top = d.At(5, 2, 1);
    const int bottom = d.At(5, height - 3, 1);
    if (bottomUp) {
      EXPECT_LT(top, 20);
      EXPECT_GT(bottom, 235);
    } else {
      EXPECT_GT(top, 235);
      EXPECT_LT(bottom, 20);
    }
  }
}

TEST(SaveBgrAsJpeg, FailuresAnswerZeroAndLeaveNoFile) {
  std::vector<std::uint8_t> pixels = Solid(32, 32, 1, 2, 3);
  const std::string missingFolder = TempPath("no-such-folder/frame.jpg");
  // The save does not create the missing folder.
  EXPECT_EQ(SaveBgrAsJpeg(pixels.data(), 32, 32, missingFolder, 1), 0);
  EXPECT_FALSE(std::filesystem::exists(missingFolder));

  const std::string folder = TempPath("a-folder");
  std::filesystem::create_directory(folder);
  // An existing directory as the target is a failure, and the directory survives.
  EXPECT_EQ(SaveBgrAsJpeg(pixels.data(), 32, 32, folder, 1), 0);
  EXPECT_TRUE(std::filesystem::is_directory(folder));

  const std::string zero = TempPath("zero.jpg");
  // Zero or negative sizes, a null buffer and an empty path each answer 0 before any file appears.
  EXPECT_EQ(SaveBgrAsJpeg(pixels.data(), 0, 32, zero, 1), 0);
  EXPECT_EQ(SaveBgrAsJpeg(pixels.data(), 32, 0, zero, 1), 0);
  EXPECT_EQ(SaveBgrAsJpeg(pixels.data(), -4, 32, zero, 1), 0);
  EXPECT_EQ(SaveBgrAsJpeg(nullptr, 32, 32, zero, 1), 0);
  EXPECT_EQ(SaveBgrAsJpeg(pixels.data(), 32, 32, "", 1), 0);
  EXPECT_FALSE(std::filesystem::exists(zero));
}

TEST(SaveBgrAsJpeg, AWriteErrorIsAFailureAndTheDeviceStays) {
  // Opening /dev/full succeeds, but every write to it fails for lack of space. After the failure
  // it must still be the character device and not a regular file.
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  std::vector<std::uint8_t> pixels = Solid(32, 32, 9, 9, 9);
  EXPECT_EQ(SaveBgrAsJpeg(pixels.data(), 32, 32, "/dev/full", 0), 0);
  struct stat status {};
  ASSERT_EQ(stat("/dev/full", &status), 0);
  EXPECT_TRUE(S_ISCHR(status.st_mode));
}

TEST(SaveBgrAsJpeg, ReplacesAnExistingFile) {
  const std::string path = TempPath("again.jpg");
  { std::ofstream(path) << std::string(200000, 'x'); }
  std::vector<std::uint8_t> pixels = Solid(16, 16, 50, 50, 50);
  ASSERT_EQ(SaveBgrAsJpeg(pixels.data(), 16, 16, path, 0), 1);
  EXPECT_LT(std::filesystem::file_size(path), 200000u);
  EXPECT_EQ(Decode(path).width, 16);
}

}  // namespace
