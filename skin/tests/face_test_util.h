#pragma once
// Small fixtures shared by the kit's widget tests.
#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QWidget>

namespace korvelle::testing_skin {

inline QPixmap Solid(int w, int h, const QColor& c) {
  QPixmap p(w, h);
  p.fill(c);
  return p;
}

inline QColor PixelOf(QWidget& w, int x, int y) {
  return w.grab().toImage().pixelColor(x, y);
}

}  // namespace korvelle::testing_skin
