// The timeline's zoom buttons: 11 x 11 faces in the timeline's navy and slate, a light frame
// around a solid triangle pointing left (scroll the zoom window earlier) or right (later).
#include "hourline/hourline_palette.h"
#include "tools/bitmapgen/bitmap_style.h"
#include "tools/bitmapgen/bitmap_table.h"

namespace bitmapgen {
namespace {

using korvelle::hourline::Rgb;

QColor Q(Rgb c) { return QColor(c.r, c.g, c.b); }

enum class State { Normal, Pressed, Hover, Disabled };

// A pixel-exact triangle, tip column 3 (left) or 7 (right), four columns deep, centred on
// row 5; pressed faces sit one pixel lower and to the right.
void Triangle(QPainter& p, bool left, int shift, const QColor& colour) {
  for (int step = 0; step < 4; ++step) {
    const int x = (left ? 3 + step : 7 - step) + shift;
    p.fillRect(QRect(x, 5 - step + shift, 1, 2 * step + 1), colour);
  }
}

void Face(QPainter& p, const QSize& size, bool left, State state) {
  p.setRenderHint(QPainter::Antialiasing, false);
  const QRect all(QPoint(0, 0), size);
  const QColor navy = Q(korvelle::hourline::kNavy);
  const QColor slate = Q(korvelle::hourline::kSlate);
  const QColor accent = Q(korvelle::hourline::kTimeBar);
  QColor top, bottom, frame, mark;
  switch (state) {
    case State::Normal:
      top = slate.lighter(125);
      bottom = slate.darker(115);
      frame = QColor(205, 215, 228);
      mark = QColor(240, 244, 248);
      break;
    case State::Hover:
      top = slate.lighter(150);
      bottom = slate;
      frame = QColor(255, 255, 255);
      mark = accent;
      break;
    case State::Pressed:
      top = navy;
      bottom = navy.lighter(150);
      frame = accent;
      mark = QColor(240, 244, 248);
      break;
    case State::Disabled:
      top = slate.darker(130);
      bottom = slate.darker(140);
      frame = QColor(118, 128, 142);
      mark = QColor(128, 138, 152);
      break;
  }
  FillVertical(p, all, top, bottom);
  p.setPen(frame);
  p.setBrush(Qt::NoBrush);
  p.drawRect(all.adjusted(0, 0, -1, -1));
  Triangle(p, left, state == State::Pressed ? 1 : 0, mark);
}

template <bool kLeft, State kState>
void Draw(QPainter& p, const QSize& size) {
  Face(p, size, kLeft, kState);
}

const BitmapRegistrar kHourline({
    {"hourline", 214, 11, 11, "zoom left, disabled", &Draw<true, State::Disabled>},
    {"hourline", 215, 11, 11, "zoom left, pressed", &Draw<true, State::Pressed>},
    {"hourline", 216, 11, 11, "zoom left, normal", &Draw<true, State::Normal>},
    {"hourline", 217, 11, 11, "zoom left, hover", &Draw<true, State::Hover>},
    {"hourline", 218, 11, 11, "zoom right, disabled", &Draw<false, State::Disabled>},
    {"hourline", 219, 11, 11, "zoom right, pressed", &Draw<false, State::Pressed>},
    {"hourline", 220, 11, 11, "zoom right, normal", &Draw<false, State::Normal>},
    {"hourline", 221, 11, 11, "zoom right, hover", &Draw<false, State::Hover>},
});

}  // namespace
}  // namespace bitmapgen
