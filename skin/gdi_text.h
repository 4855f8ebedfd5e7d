#pragma once
// GDI-style placement for the skinned windows' drawing.
//
// The designs give text positions as the top-left corner of the text's cell (GDI's
// TextOut), rectangles as left, top, right, bottom with the right and bottom edges outside
// (GDI's RECT), and frames drawn one pixel wide just inside the rectangle (GDI's FrameRect).
// Qt places text by its baseline and draws a 1-pixel rectangle outline one pixel larger,
// so every module goes through these helpers instead.
#include <QColor>
#include <QPainter>
#include <QRect>
#include <QString>

namespace korvelle {

// Draws text with the painter's font and pen so that the top of its cell is at y.
void GdiTextOut(QPainter& painter, int x, int y, const QString& text);

// The rectangle from left, top to right, bottom with right and bottom outside.
inline QRect GdiRect(int left, int top, int right, int bottom) {
  return QRect(left, top, right - left, bottom - top);
}

// A one-pixel frame in colour along the inside edge of rect.
void GdiFrameRect(QPainter& painter, const QRect& rect, const QColor& colour);

}  // namespace korvelle
