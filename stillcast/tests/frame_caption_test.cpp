#include <gtest/gtest.h>

#include <vector>

#include "stillcast/frame_caption.h"

namespace {

using korvelle::stillcast::FrameCaption;

TEST(FrameCaption, TextCarriesChannelDateAndTime) {
  // 2024-03-01 09:05:07 UTC, whatever the local time zone.
  EXPECT_EQ(FrameCaption::Text(0, 1709283907).toStdString(), "Ch[1] : 2024-03-01 09:05:07");
  EXPECT_EQ(FrameCaption::Text(15, 0).toStdString(), "Ch[16] : 1970-01-01 00:00:00");
}

// White text with a black outline, only those two colours (no antialiasing), its cell's
// top-left at (10, 10) so that the outline starts one pixel before, about 16 pixels high.
TEST(FrameCaption, WhiteTextWithBlackOutlineFromTenTen) {
  constexpr int kWidth = 352, kHeight = 240;
  std::vector<std::uint8_t> picture(kWidth * kHeight * 3, 128);
  FrameCaption caption;
  caption.Draw(picture.data(), kWidth, kHeight, kWidth * 3, FrameCaption::Text(0, 1709283907));

  int left = kWidth, top = kHeight, right = -1, bottom = -1, white = 0, black = 0, other = 0;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const std::uint8_t* p = &picture[(y * kWidth + x) * 3];
      if (p[0] == 128 && p[1] == 128 && p[2] == 128) continue;
      if (p[0] == 255 && p[1] == 255 && p[2] == 255) {
        ++white;
      } else if (p[0] == 0 && p[1] == 0 && p[2] == 0) {
        ++black;
      } else {
        ++other;
      }
      left = std::min(left, x);
      top = std::min(top, y);
      right = std::max(right, x);
      bottom = std::max(bottom, y);
    }
  }
  EXPECT_EQ(other, 0);
  EXPECT_GT(white, 100);
  EXPECT_GT(black, white);
  // The outline starts a pixel before the glyph, which may keep a pixel of side bearing.
  EXPECT_GE(left, 9);
  EXPECT_LE(left, 11);
  EXPECT_GE(top, 9);
  EXPECT_LE(top, 14);
  EXPECT_LE(bottom - 9, 20);
  EXPECT_GT(right - left, 150) << "27 characters of text";
  EXPECT_LT(right, kWidth - 1);
}

// A picture narrower than the caption is clipped, not overrun.
TEST(FrameCaption, ClipsToSmallPictures) {
  constexpr int kWidth = 40, kHeight = 16;
  std::vector<std::uint8_t> picture(kWidth * kHeight * 3 + 64, 77);
  FrameCaption caption;
  caption.Draw(picture.data(), kWidth, kHeight, kWidth * 3, FrameCaption::Text(3, 1709283907));
  for (std::size_t i = kWidth * kHeight * 3; i < picture.size(); ++i) ASSERT_EQ(picture[i], 77);
}

}  // namespace
