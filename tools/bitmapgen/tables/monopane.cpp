// The single-channel viewer's pictures: the idle picture (202) and the No Data picture (201),
// both 400 x 295 and stretched over the pane, and the control's 16 x 16 toolbox bitmap (101).
#include <QLinearGradient>
#include <QPainterPath>
#include <QRadialGradient>

#include "tools/bitmapgen/bitmap_table.h"

namespace {

const QColor kIdleBack(22, 43, 102);
const QColor kNoDataBack(47, 52, 82);
const QColor kLightGrey(194, 193, 194);

// A camera lens seen from the front: rings of the background's blue, lighter towards the glass.
void DrawIdle(QPainter& p, const QSize& size) {
  p.fillRect(QRect(QPoint(0, 0), size), kIdleBack);
  p.setRenderHint(QPainter::Antialiasing);
  const QPointF c(size.width() / 2.0, size.height() / 2.0 - 12);
  QRadialGradient glow(c, 150);
  glow.setColorAt(0, kIdleBack.lighter(135));
  glow.setColorAt(1, kIdleBack);
  p.fillRect(QRect(QPoint(0, 0), size), glow);
  const struct { double r; QColor colour; } rings[] = {
      {70, kIdleBack.lighter(150)}, {58, kIdleBack.darker(140)}, {46, kIdleBack.lighter(120)},
      {32, QColor(10, 18, 44)}};
  for (const auto& ring : rings) {
    p.setPen(QPen(kIdleBack.lighter(170), 1.5));
    p.setBrush(ring.colour);
    p.drawEllipse(c, ring.r, ring.r);
  }
  // Highlight on the glass.
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(255, 255, 255, 70));
  p.drawEllipse(QPointF(c.x() - 11, c.y() - 11), 9, 6);
  QFont font("DejaVu Sans");
  font.setPixelSize(18);
  font.setBold(true);
  p.setFont(font);
  p.setPen(kIdleBack.lighter(190));
  p.drawText(QRect(0, static_cast<int>(c.y() + 82), size.width(), 30), Qt::AlignCenter,
             "Korvelle");
}

// A 3.5-inch diskette, crossed out, above the words No Data.
void DrawNoData(QPainter& p, const QSize& size) {
  p.fillRect(QRect(QPoint(0, 0), size), kNoDataBack);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF disk(size.width() / 2.0 - 45, 62, 90, 90);
  QPainterPath body;
  body.moveTo(disk.left() + 4, disk.top());
  body.lineTo(disk.right() - 14, disk.top());
  body.lineTo(disk.right(), disk.top() + 14);
  body.lineTo(disk.right(), disk.bottom() - 4);
  body.quadTo(disk.right(), disk.bottom(), disk.right() - 4, disk.bottom());
  body.lineTo(disk.left() + 4, disk.bottom());
  body.quadTo(disk.left(), disk.bottom(), disk.left(), disk.bottom() - 4);
  body.lineTo(disk.left(), disk.top() + 4);
  body.quadTo(disk.left(), disk.top(), disk.left() + 4, disk.top());
  p.setPen(QPen(kLightGrey, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  p.drawPath(body);
  // Shutter with its window, and the label.
  p.drawRect(QRectF(disk.left() + 22, disk.top(), 44, 28));
  p.setBrush(kLightGrey);
  p.drawRect(QRectF(disk.left() + 50, disk.top() + 5, 9, 18));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(QRectF(disk.left() + 14, disk.top() + 46, 62, 40), 3, 3);
  // The cross-out.
  p.setPen(QPen(kLightGrey, 6, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(disk.left() - 14, disk.bottom() + 14), QPointF(disk.right() + 14, disk.top() - 14));
  QFont font("DejaVu Sans");
  font.setPixelSize(30);
  font.setBold(true);
  p.setFont(font);
  p.setPen(kLightGrey);
  p.drawText(QRect(0, 182, size.width(), 44), Qt::AlignCenter, "No Data");
}

// A small monitor with one picture on it.
void DrawToolbox(QPainter& p, const QSize&) {
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setPen(QColor(40, 40, 40));
  p.setBrush(QColor(200, 200, 200));
  p.drawRect(1, 2, 13, 10);
  p.fillRect(3, 4, 10, 7, kIdleBack);
  p.fillRect(4, 7, 4, 3, QColor(158, 224, 30));
  p.fillRect(6, 13, 4, 1, QColor(40, 40, 40));
  p.fillRect(4, 14, 8, 1, QColor(40, 40, 40));
}

const bitmapgen::BitmapRegistrar kMonopane({
    {"monopane", 101, 16, 16, "toolbox bitmap: a small monitor", &DrawToolbox},
    {"monopane", 201, 400, 295, "No Data: crossed-out diskette above the words", &DrawNoData},
    {"monopane", 202, 400, 295, "idle picture: a camera lens on blue", &DrawIdle},
});

}  // namespace
