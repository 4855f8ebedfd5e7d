/*
 * Draws the common bitmap shapes: gradient fills, bevels, rounded button faces, triangles and
 * centred text. Each helper that changes the pen, brush, font or render hints saves the painter
 * first and restores it after. This lets callers chain helpers on one painter without leaking
 * state.
 */
#include "tools/bitmapgen/bitmap_style.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainterPath>
#include <QPolygon>

namespace bitmapgen {

void FillVertical(QPainter& p, const QRect& r, const QColor& top, const QColor& bottom) {
  // The gradient runs along r's left edge, so every row has one colour from top to bottom.
  QLinearGradient g(r.topLeft(), r.bottomLeft());
  g.setColorAt(0, top);
  g.setColorAt(1, bottom);
  p.fillRect(r, g);
}

void Bevel(QPainter& p, const QRect& r, bool sunken, const QColor& base) {
  const QColor light = base.lighter(150);
  const QColor dark = base.darker(170);
  p.save();
  // Antialiasing is off so that each one-pixel line lands on whole pixels.
  p.setRenderHint(QPainter::Antialiasing, false);
  // When sunken, the light and dark edges swap: the top and left turn dark, and the bottom and
  // right turn light.
  p.setPen(sunken ? dark : light);
  p.drawLine(r.topLeft(), r.topRight());
  p.drawLine(r.topLeft(), r.bottomLeft());
  p.setPen(sunken ? light : dark);
  p.drawLine(r.bottomLeft(), r.bottomRight());
  p.drawLine(r.topRight(), r.bottomRight());
  p.restore();
}

void ButtonFace(QPainter& p, const QRect& r, const QColor& base, bool pressed, bool hover,
                bool disabled, int radius) {
  QColor c = base;
  // A disabled face quarters the saturation and moves the value halfway toward 160; for example, a
  // value of 120 becomes 140.
  if (disabled) c = QColor::fromHsv(c.hue(), c.saturation() / 4, (c.value() + 160) / 2);
  else if (hover) c = c.lighter(118);
  // Pressed faces reverse the gradient, dark at the top and lighter at the bottom, so the face
  // looks pushed in.
  const QColor top = pressed ? c.darker(125) : c.lighter(130);
  const QColor bottom = pressed ? c.lighter(105) : c.darker(125);
  p.save();
  p.setRenderHint(QPainter::Antialiasing, true);
  QPainterPath path;
  // The half-pixel inset keeps the antialiased one-pixel outline inside r.
  path.addRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
  QLinearGradient g(r.topLeft(), r.bottomLeft());
  g.setColorAt(0, top);
  g.setColorAt(1, bottom);
  p.fillPath(path, g);
  // Disabled faces get a softer outline, darker by 130 instead of 190.
  p.setPen(QPen(c.darker(disabled ? 130 : 190), 1));
  p.drawPath(path);
  p.restore();
}

void Arrow(QPainter& p, const QRect& r, char direction, const QColor& colour) {
  // s is a third of the shorter side. For a 15 x 13 rect, s = 4: the tip sits 2 pixels from the
  // centre, and the base is 8 pixels tall.
  const int s = std::min(r.width(), r.height()) / 3;
  const QPoint c = r.center();
  QPolygon poly;
  switch (direction) {
    case 'l': poly << QPoint(c.x() - s / 2, c.y()) << QPoint(c.x() + s / 2, c.y() - s) << QPoint(c.x() + s / 2, c.y() + s); break;
    case 'r': poly << QPoint(c.x() + s / 2, c.y()) << QPoint(c.x() - s / 2, c.y() - s) << QPoint(c.x() - s / 2, c.y() + s); break;
    case 'u': poly << QPoint(c.x(), c.y() - s / 2) << QPoint(c.x() - s, c.y() + s / 2) << QPoint(c.x() + s, c.y() + s / 2); break;
    // Any character other than 'l', 'r' or 'u' draws a triangle pointing down.
    default: poly << QPoint(c.x(), c.y() + s / 2) << QPoint(c.x() - s, c.y() - s / 2) << QPoint(c.x() + s, c.y() - s / 2); break;
  }
  p.save();
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setPen(Qt::NoPen);
  p.setBrush(colour);
  p.drawPolygon(poly);
  p.restore();
}

void CentredText(QPainter& p, const QRect& r, const QString& text, int pixelSize,
                 const QColor& colour, bool bold) {
  QFont f(QStringLiteral("Liberation Sans"));
  f.setPixelSize(pixelSize);
  f.setBold(bold);
  p.save();
  p.setFont(f);
  p.setPen(colour);
  p.drawText(r, Qt::AlignCenter, text);
  p.restore();
}

}  // namespace bitmapgen
