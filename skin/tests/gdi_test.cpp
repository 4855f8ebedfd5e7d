/*
 * Checks that MakeGdiFont reads a positive height as the cell and a negative one as the character
 * size, its family fallback and em size. Also checks where GdiTextOut and GdiFrameRect put their
 * ink.
 */
#include <gtest/gtest.h>

#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include "skin/gdi_font.h"
#include "skin/gdi_text.h"

namespace korvelle {
namespace {

// The cell is ascent plus descent, without leading.
int CellOf(const QFont& f) {
  const QFontMetrics fm(f);
  return fm.ascent() + fm.descent();
}

// A positive height picks the largest pixel size whose cell still fits: that cell is at most the
// height, and one pixel more exceeds it. A negative height becomes the pixel size itself.
TEST(GdiFont, PositiveHeightIsTheCellNegativeTheCharacter) {
  const struct {
    const char* face;
    int height;
    int weight;
  } cases[] = {{"Arial", 21, 700}, {"Verdana", 21, 700}, {"Verdana", 30, 700},
               {"Tahoma", 16, 700}, {"Arial", 12, 400}, {"Arial", 40, 400}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.face) + " " + std::to_string(c.height));
    const QFont f = MakeGdiFont(QString::fromLatin1(c.face), c.height, c.weight);
    EXPECT_LE(CellOf(f), c.height);
    QFont bigger = f;
    bigger.setPixelSize(f.pixelSize() + 1);
    EXPECT_GT(CellOf(bigger), c.height);
    EXPECT_EQ(f.weight(), c.weight);

    const QFont g = MakeGdiFont(QString::fromLatin1(c.face), -c.height, c.weight);
    EXPECT_EQ(g.pixelSize(), c.height);
  }
}

TEST(GdiFont, ArialIsMetricCompatibleAndMissingFacesFallBack) {
  // With the fonts the tests run on, both Arial and an unknown face resolve to Liberation Sans.
  EXPECT_EQ(QFontInfo(MakeGdiFont(QStringLiteral("Arial"), 20)).family(),
            QStringLiteral("Liberation Sans"));
  EXPECT_EQ(QFontInfo(MakeGdiFont(QStringLiteral("No Such Face 123"), 20)).family(),
            QStringLiteral("Liberation Sans"));
  // Arial's cell is 1.117 em: height 21 gives an em of about 18.8 pixels.
  const int em = MakeGdiFont(QStringLiteral("Arial"), 21).pixelSize();
  // Either rounding of 18.8 is accepted.
  EXPECT_TRUE(em == 18 || em == 19) << em;
}

// First row with ink (any pixel not white), or -1.
int FirstInkedRow(const QImage& img) {
  // Rows are scanned from the top, so the first hit is the topmost inked row.
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (img.pixelColor(x, y) != Qt::white) return y;
  return -1;
}

TEST(GdiText, TextOutPlacesTheTopOfTheCell) {
  // Includes y = 0, where a baseline reading would put the glyph above the image.
  for (int y : {0, 7, 20}) {
    SCOPED_TRACE(y);
    QImage img(120, 80, QImage::Format_RGB32);
    img.fill(Qt::white);
    const QFont f = MakeGdiFont(QStringLiteral("Arial"), 21, 700);
    {
      QPainter p(&img);
      p.setFont(f);
      p.setPen(Qt::black);
      // y is the top of the cell, not the baseline.
      GdiTextOut(p, 5, y, QStringLiteral("H"));
    }
    const QFontMetrics fm(f);
    // The capital's top lies below the cell's top by ascent minus cap height.
    const int expected = y + fm.ascent() + fm.tightBoundingRect(QStringLiteral("H")).top();
    // One pixel of tolerance for antialiasing.
    EXPECT_NEAR(FirstInkedRow(img), expected, 1);
    EXPECT_GT(FirstInkedRow(img), y);
  }
}

TEST(GdiText, FrameRectLiesInsideTheRectangle) {
  QImage img(12, 10, QImage::Format_RGB32);
  img.fill(Qt::white);
  {
    QPainter p(&img);
    // Right and bottom are exclusive: GdiRect(2, 2, 8, 6) frames columns 2 to 7 and rows 2 to 5.
    // The table checks those corners inked, and column 8, row 6, column 1 and the interior blank.
    GdiFrameRect(p, GdiRect(2, 2, 8, 6), Qt::black);
  }
  const struct {
    int x, y;
    bool ink;
  } pixels[] = {{2, 2, true},  {7, 2, true},  {2, 5, true},  {7, 5, true}, {4, 3, false},
                {8, 2, false}, {2, 6, false}, {1, 2, false}, {8, 6, false}};
  for (const auto& px : pixels) {
    SCOPED_TRACE(std::to_string(px.x) + "," + std::to_string(px.y));
    EXPECT_EQ(img.pixelColor(px.x, px.y) == Qt::black, px.ink);
  }
}

}  // namespace
}  // namespace korvelle
