// The calendar's bitmaps: its background, the month buttons and its toolbox icon, in the
// timeline's navy and slate so that the two controls read as one product.
#include <QPainterPath>

#include "tools/bitmapgen/bitmap_style.h"
#include "tools/bitmapgen/bitmap_table.h"

namespace bitmapgen {
namespace {

// Where the control draws: the title line, the weekday row and the 6 x 7 day cells.
const QRect kTitleBand(4, 4, 179, 25);
const QRect kWeekdayBand(17, 31, 157, 19);
constexpr int kCellLeft = 20, kCellTop = 51, kCellWidth = 21, kCellPitchX = 22, kCellPitchY = 16;
// Day tiles: contrast at least 3:1 against the recorded-day numbers (255, 60, 60) and the
// selection frame (160, 0, 0), whatever the tile.
const QColor kDayTile(44, 54, 68);
const QColor kSundayTile(58, 42, 64);
const QColor kTileRing(150, 162, 178);

void DrawBackground(QPainter& p, const QSize& size) {
  const QRect all(QPoint(0, 0), size);
  FillVertical(p, all, kNavy.lighter(135), kNavy.darker(125));
  p.setRenderHint(QPainter::Antialiasing, true);

  // The title band: a raised slate strip that carries the month buttons.
  QPainterPath band;
  band.addRoundedRect(QRectF(kTitleBand).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
  QLinearGradient g(kTitleBand.topLeft(), kTitleBand.bottomLeft());
  g.setColorAt(0, kSlate.lighter(125));
  g.setColorAt(0.5, kSlate);
  g.setColorAt(1, kSlate.darker(130));
  p.fillPath(band, g);
  p.setPen(QPen(kNavy.darker(160), 1));
  p.drawPath(band);
  p.setPen(QPen(QColor(255, 255, 255, 60), 1));
  p.drawLine(QPointF(kTitleBand.left() + 4, kTitleBand.top() + 1.5),
             QPointF(kTitleBand.right() - 4, kTitleBand.top() + 1.5));

  // The weekday row: a darker strip with a fine rule under it.
  QPainterPath row;
  row.addRoundedRect(QRectF(kWeekdayBand).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
  p.fillPath(row, kNavy.darker(140));
  p.setPen(QPen(kSlate.lighter(110), 1));
  p.setRenderHint(QPainter::Antialiasing, false);
  p.drawLine(kWeekdayBand.left() + 2, kWeekdayBand.bottom() + 1, kWeekdayBand.right() - 2,
             kWeekdayBand.bottom() + 1);
  p.setRenderHint(QPainter::Antialiasing, true);

  // One tile under every day cell, exactly the cell's hit rectangle: a dark face that the
  // red numbers of recorded days stand out from, and a light one-pixel ring on the edge
  // where the dark red selection frame is drawn, so that the frame shows on any tile.
  p.setRenderHint(QPainter::Antialiasing, false);
  for (int r = 0; r < 6; ++r) {
    for (int c = 0; c < 7; ++c) {
      const QRect tile(kCellLeft + kCellPitchX * c, kCellTop + kCellPitchY * r, kCellWidth,
                       kCellPitchY);
      p.fillRect(tile, kTileRing);
      p.fillRect(tile.adjusted(1, 1, -1, -1), c == 0 ? kSundayTile : kDayTile);
    }
  }

  // A thin frame around the whole control.
  p.setRenderHint(QPainter::Antialiasing, false);
  Bevel(p, all.adjusted(0, 0, -1, -1), false, kSlate);
}

void DrawMonthButton(QPainter& p, const QSize& size, char direction, bool pressed, bool hover,
                     bool disabled) {
  const QRect r(QPoint(0, 0), size);
  ButtonFace(p, r, kSlate, pressed, hover, disabled, 3);
  const QColor arrow = disabled ? QColor(98, 104, 116) : hover ? QColor(255, 255, 235)
                                                                : QColor(239, 240, 196);
  // A pixel-exact triangle, five columns deep and nine rows high, centred on the face and
  // clear of its frame; pressed faces sit one pixel lower and to the right.
  const int shift = pressed ? 1 : 0;
  const int cx = r.width() / 2, cy = r.height() / 2;
  p.setRenderHint(QPainter::Antialiasing, false);
  for (int step = 0; step < 5; ++step) {
    const int x = (direction == 'l' ? cx - 2 + step : cx + 2 - step) + shift;
    p.fillRect(QRect(x, cy - step + shift, 1, 2 * step + 1), arrow);
  }
}

template <char kDirection, bool kPressed, bool kHover, bool kDisabled>
void DrawButton(QPainter& p, const QSize& size) {
  DrawMonthButton(p, size, kDirection, kPressed, kHover, kDisabled);
}

// Toolbox icon: a calendar leaf with a navy head and one day marked.
void DrawToolboxIcon(QPainter& p, const QSize&) {
  p.setRenderHint(QPainter::Antialiasing, false);
  p.fillRect(QRect(1, 2, 14, 13), QColor(245, 245, 240));
  p.fillRect(QRect(1, 2, 14, 4), kNavy);
  p.setPen(kNavy.darker(130));
  p.drawRect(QRect(1, 2, 13, 12));
  p.fillRect(QRect(4, 1, 1, 3), kSlate);
  p.fillRect(QRect(11, 1, 1, 3), kSlate);
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 4; ++c) p.fillRect(QRect(3 + 3 * c, 7 + 2 * r + r, 2, 2), kSlate);
  }
  p.fillRect(QRect(9, 10, 2, 2), QColor(220, 40, 40));
}

const BitmapRegistrar kDaygrid({
    {"daygrid", 101, 16, 16, "toolbox icon: a calendar leaf", &DrawToolboxIcon},
    {"daygrid", 201, 187, 151, "calendar background: title band, weekday row, day tiles",
     &DrawBackground},
    {"daygrid", 202, 15, 13, "previous month, disabled", &DrawButton<'l', false, false, true>},
    {"daygrid", 203, 15, 13, "previous month, pressed", &DrawButton<'l', true, false, false>},
    {"daygrid", 204, 15, 13, "previous month, normal", &DrawButton<'l', false, false, false>},
    {"daygrid", 205, 15, 13, "previous month, hover", &DrawButton<'l', false, true, false>},
    {"daygrid", 206, 15, 13, "next month, disabled", &DrawButton<'r', false, false, true>},
    {"daygrid", 207, 15, 13, "next month, pressed", &DrawButton<'r', true, false, false>},
    {"daygrid", 208, 15, 13, "next month, normal", &DrawButton<'r', false, false, false>},
    {"daygrid", 209, 15, 13, "next month, hover", &DrawButton<'r', false, true, false>},
});

}  // namespace
}  // namespace bitmapgen
