// The renderer's speaker icons (21 x 20): a loudspeaker seen from the side, facing right,
// outlined in RGB(0, 50, 75), on a transparent background (the renderer also treats the
// key colour RGB(255, 0, 255) as transparent).
#include <QLinearGradient>
#include <QPainterPath>

#include "tools/bitmapgen/bitmap_table.h"

namespace {

const QColor kOutline(0, 50, 75);

// Fill with a soft top-to-bottom sheen so the small icon reads as a solid object.
QBrush Sheen(const QColor& base, double top, double bottom) {
  QLinearGradient g(0, 2, 0, 18);
  g.setColorAt(0, base.lighter(static_cast<int>(100 * top)));
  g.setColorAt(1, base.darker(static_cast<int>(100 * bottom)));
  return g;
}

void Speaker(QPainter& p, const QColor& fill) {
  p.setRenderHint(QPainter::Antialiasing);
  QPen pen(kOutline, 1.2);
  pen.setJoinStyle(Qt::RoundJoin);
  p.setPen(pen);
  // Cone first, then the magnet box over its narrow end.
  QPainterPath cone;
  cone.moveTo(5.5, 6.5);
  cone.lineTo(10.5, 2.5);
  cone.lineTo(10.5, 17.5);
  cone.lineTo(5.5, 13.5);
  cone.closeSubpath();
  p.setBrush(Sheen(fill, 1.18, 1.08));
  p.drawPath(cone);
  p.setBrush(Sheen(fill, 1.05, 1.2));
  p.drawRoundedRect(QRectF(1.6, 6.5, 4.4, 7.0), 0.8, 0.8);
}

void DrawSoundOn(QPainter& p, const QSize&) {
  Speaker(p, QColor(253, 245, 93));
  QPen pen(kOutline, 1.15);
  pen.setCapStyle(Qt::RoundCap);
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  // Waves one pixel wide with one-pixel gaps, each taller than the one before.
  const QPointF centre(10.5, 10.0);
  const struct { double radius; int halfSpan; } waves[] = {{4.0, 45}, {6.5, 40}, {9.0, 34}};
  for (const auto& w : waves) {
    const QRectF box(centre.x() - w.radius, centre.y() - w.radius, 2 * w.radius, 2 * w.radius);
    p.drawArc(box, -w.halfSpan * 16, 2 * w.halfSpan * 16);
  }
}

void DrawSoundOff(QPainter& p, const QSize&) { Speaker(p, QColor(255, 255, 255)); }

void DrawNoSound(QPainter& p, const QSize&) {
  Speaker(p, QColor(120, 121, 129));
  // The cross-out line, with a light rim so it stands out against the grey speaker.
  QPen rim(QColor(255, 255, 255, 200), 3.2);
  rim.setCapStyle(Qt::RoundCap);
  p.setPen(rim);
  p.drawLine(QPointF(19.0, 2.0), QPointF(2.0, 18.0));
  QPen line(kOutline, 1.6);
  line.setCapStyle(Qt::RoundCap);
  p.setPen(line);
  p.drawLine(QPointF(19.0, 2.0), QPointF(2.0, 18.0));
}

const bitmapgen::BitmapRegistrar kRenderer({
    {"renderer", 101, 21, 20, "speaker, sound on", &DrawSoundOn},
    {"renderer", 102, 21, 20, "speaker, no sound", &DrawNoSound},
    {"renderer", 103, 21, 20, "speaker, sound off", &DrawSoundOff},
});

}  // namespace
