#include <gtest/gtest.h>

#include <QImage>

#include "skin/skin_bitmaps.h"

namespace korvelle {
namespace {

TEST(SkinBitmaps, EveryBitmapLoadsAtItsSize) {
  const struct {
    int number, width, height;
  } table[] = {{330, 188, 82}, {331, 30, 117}, {332, 60, 15}, {333, 20, 21}, {334, 52, 34},
               {335, 60, 15},  {336, 20, 21},  {337, 20, 21}, {338, 20, 21}};
  for (const auto& b : table) {
    SCOPED_TRACE(b.number);
    const QPixmap p = LoadSkinBitmap(b.number);
    ASSERT_FALSE(p.isNull());
    EXPECT_EQ(p.size(), QSize(b.width, b.height));
  }
  EXPECT_TRUE(LoadSkinBitmap(339).isNull());
  EXPECT_TRUE(LoadModuleBitmap(QStringLiteral("skin"), 0).isNull());
}

// The drop arrow's glyph must read as a triangle, not as a dash: light glyph pixels over at
// least 5 rows and 9 columns, on a face whose corners are the face itself (no white corners
// beside the box's dark right edge).
TEST(SkinBitmaps, ComboArrowGlyphIsALegibleTriangle) {
  for (const int number : {333, 337, 338}) {
    SCOPED_TRACE(number);
    const QImage arrow = LoadSkinBitmap(number).toImage();
    QRect glyph;
    for (int y = 2; y < arrow.height() - 2; ++y)
      for (int x = 2; x < arrow.width() - 2; ++x) {
        const QColor c = arrow.pixelColor(x, y);
        if (c.red() >= 225 && c.green() >= 225 && c.blue() >= 225) glyph |= QRect(x, y, 1, 1);
      }
    EXPECT_GE(glyph.height(), 5);
    EXPECT_GE(glyph.width(), 9);
    for (const QPoint corner : {QPoint(0, 0), QPoint(19, 0), QPoint(0, 20), QPoint(19, 20)})
      EXPECT_LT(arrow.pixelColor(corner).lightness(), 200) << corner.x() << "," << corner.y();
  }
}

// The track's groove sits centred under the thumb (13 of the bar's 15 pixels, drawn from
// its left edge): as much panel on either side of the groove inside the thumb's columns.
TEST(SkinBitmaps, ScrollerGrooveIsCentredUnderTheThumb) {
  const QImage track = LoadSkinBitmap(331).toImage();
  const int thumbWidth = LoadSkinBitmap(334).width() / 4;
  ASSERT_EQ(thumbWidth, 13);
  const int y = track.height() / 2;
  const QColor panel = track.pixelColor(0, y);
  int first = -1, last = -1;
  for (int x = 0; x < track.width() / 2; ++x) {
    if (track.pixelColor(x, y) != panel) {
      if (first < 0) first = x;
      last = x;
    }
  }
  ASSERT_GE(first, 0);
  EXPECT_EQ(first, thumbWidth - 1 - last) << "groove " << first << ".." << last;
}

}  // namespace
}  // namespace korvelle
