#include <gtest/gtest.h>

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

}  // namespace
}  // namespace korvelle
