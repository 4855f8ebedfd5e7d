/*
 * GdiTextOut moves y down by the font's ascent to reach the baseline. GdiFrameRect fills four
 * one-pixel strips along the rectangle's inner edges and skips empty rectangles.
 */
#include "skin/gdi_text.h"

#include <QFontMetrics>

namespace korvelle {

void GdiTextOut(QPainter& painter, int x, int y, const QString& text) {
  painter.drawText(QPoint(x, y + painter.fontMetrics().ascent()), text);
}

void GdiFrameRect(QPainter& painter, const QRect& rect, const QColor& colour) {
  if (rect.width() <= 0 || rect.height() <= 0) return;
  const QRect r = rect.normalized();
  painter.fillRect(QRect(r.left(), r.top(), r.width(), 1), colour);
  painter.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), colour);
  painter.fillRect(QRect(r.left(), r.top(), 1, r.height()), colour);
  painter.fillRect(QRect(r.right(), r.top(), 1, r.height()), colour);
}

}  // namespace korvelle
