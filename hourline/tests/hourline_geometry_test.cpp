/*
 * Checks the pure geometry helpers: where a segment's bar lies in view x with and without zoom,
 * and the mappings between pixels, view coordinates and hours.
 */
#include <gtest/gtest.h>

#include <optional>

#include "hourline/hourline_geometry.h"

namespace korvelle::hourline {
namespace {

// Fills only startHours and endHours, through HoursOf, so the values equal what HoursOf gives for
// the same times.
RecordingSegment Seg(int h1, int m1, int s1, int h2, int m2, int s2) {
  RecordingSegment s;
  s.startHours = HoursOf(h1, m1, s1);
  s.endHours = HoursOf(h2, m2, s2);
  return s;
}

// Zoomed with centre 10 the window is 9..11 at 12 view units per hour. A bar narrower than 0.1 is
// widened to 0.1 around its midpoint: 10:00:00 to 10:00:20 has its middle at 10.002778 hours,
// which is (1.002778) * 12 = 12.0333.
TEST(HourlineGeometry, SegmentBarsPlainAndZoomed) {
  const struct {
    const char* name;
    RecordingSegment segment;
    bool zoomed;
    int centre;
    std::optional<BarExtent> bar;
  } cases[] = {
      {"plain", Seg(8, 0, 0, 9, 30, 0), false, 1, BarExtent{8.0f, 9.5f}},
      {"one second widened", Seg(10, 0, 0, 10, 0, 1), false, 1,
       BarExtent{10.000139f - 0.05f, 10.000139f + 0.05f}},
      {"across midnight not drawn", Seg(23, 0, 0, 1, 0, 0), false, 1, std::nullopt},
      {"zoomed, cut at the left", Seg(8, 30, 0, 9, 30, 0), true, 10, BarExtent{0.0f, 6.0f}},
      {"zoomed, touching the right end", Seg(11, 0, 0, 12, 0, 0), true, 10,
       BarExtent{23.95f, 24.05f}},
      {"zoomed, just past the window", Seg(12, 0, 1, 13, 0, 0), true, 10, std::nullopt},
      {"zoomed, spanning the window", Seg(6, 0, 0, 18, 0, 0), true, 10, BarExtent{0.0f, 24.0f}},
      {"zoomed, 20 seconds widened", Seg(10, 0, 0, 10, 0, 20), true, 10,
       BarExtent{12.033333f - 0.05f, 12.033333f + 0.05f}},
  };
  for (const auto& c : cases) {
    const auto bar = SegmentBar(c.segment, c.zoomed, c.centre);
    // An ASSERT here, because the extent checks below would read an empty optional.
    ASSERT_EQ(bar.has_value(), c.bar.has_value()) << c.name;
    if (!bar) continue;
    EXPECT_NEAR(bar->x1, c.bar->x1, 1e-4f) << c.name;
    EXPECT_NEAR(bar->x2, c.bar->x2, 1e-4f) << c.name;
  }
}

// In a 735 x 117 window, x = -3 + px * 27.05 / 735 and y = 9 - py * 9 / 117.
TEST(HourlineGeometry, PixelsAndViewCoordinates) {
  const ViewPoint corner = PixelToView(0, 0, 735, 117);
  EXPECT_FLOAT_EQ(corner.x, -3.0f);
  EXPECT_FLOAT_EQ(corner.y, 9.0f);
  const ViewPoint far = PixelToView(735, 117, 735, 117);
  EXPECT_NEAR(far.x, 24.05f, 1e-4f);
  EXPECT_NEAR(far.y, 0.0f, 1e-4f);
  // Negative positions read as large unsigned ones: far outside the grid.
  EXPECT_GT(PixelToView(-1, 10, 735, 117).x, 100.0f);
  const ViewPoint back = ViewToPixel(PixelToView(300, 50, 735, 117), 735, 117);
  EXPECT_NEAR(back.x, 300.0f, 1e-3f);
  EXPECT_NEAR(back.y, 50.0f, 1e-3f);
  // With centre 10 the window starts at 9, so view x 6 is half an hour in.
  EXPECT_FLOAT_EQ(TimeOfViewX(6.0f, true, 10), 9.5f);
  EXPECT_FLOAT_EQ(ViewXOfHours(9.5f, true, 10), 6.0f);
  EXPECT_FLOAT_EQ(ViewXOfHours(9.5f, false, 10), 9.5f);
  // LabelRect(3) covers row 3, y 4..5; a point on its lower edge counts as outside.
  EXPECT_TRUE(LabelRect(3).Contains({-2.0f, 4.5f}));
  EXPECT_FALSE(LabelRect(3).Contains({-2.0f, 4.0f}));
}

}  // namespace
}  // namespace korvelle::hourline
