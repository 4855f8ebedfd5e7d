// The skinned-control kit's bitmaps for the main window: clock panel, channel scroller and
// the medium list's drop arrow. Mid grey surroundings with light text.
#include <QPainterPath>

#include "tools/bitmapgen/bitmap_style.h"
#include "tools/bitmapgen/bitmap_table.h"

namespace bitmapgen {
namespace {

const QColor kControl(150, 150, 150);    // faces of arrows and thumb
const QColor kGlyph(235, 235, 235);      // arrow glyphs
const QColor kGlyphOff(118, 118, 118);   // disabled glyphs

// The clock panel: a dark glass plate that carries a date line (top) and the time in large
// figures with AM/PM and seconds (bottom); texts are light with a dark shadow.
void DrawClockPanel(QPainter& p, const QSize& s) {
  const QRect all(0, 0, s.width(), s.height());
  p.fillRect(all, kPanelGrey);
  p.setRenderHint(QPainter::Antialiasing, true);
  QPainterPath plate;
  plate.addRoundedRect(QRectF(all).adjusted(2.5, 2.5, -2.5, -2.5), 7, 7);
  QLinearGradient g(0, 0, 0, s.height());
  g.setColorAt(0, QColor(92, 100, 116));
  g.setColorAt(0.45, QColor(66, 72, 86));
  g.setColorAt(1, QColor(44, 48, 58));
  p.fillPath(plate, g);
  // A soft gloss over the upper half.
  QPainterPath gloss;
  gloss.addRoundedRect(QRectF(4, 4, s.width() - 8, s.height() * 0.40), 5, 5);
  QLinearGradient gg(0, 4, 0, 4 + s.height() * 0.40);
  gg.setColorAt(0, QColor(255, 255, 255, 46));
  gg.setColorAt(1, QColor(255, 255, 255, 6));
  p.fillPath(gloss, gg);
  p.setPen(QPen(QColor(30, 32, 38), 1));
  p.drawPath(plate);
  p.setPen(QPen(QColor(170, 170, 170), 1));
  p.drawRoundedRect(QRectF(all).adjusted(1.5, 1.5, -1.5, -1.5), 8, 8);
  // Separator between the date line and the time.
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setPen(QColor(34, 38, 46));
  p.drawLine(14, 40, s.width() - 15, 40);
  p.setPen(QColor(108, 116, 132));
  p.drawLine(14, 41, s.width() - 15, 41);
}

// The scroller's track: a sunken groove in the left half; the right half repeats it. The
// groove is centred under the 13-pixel thumb, which is drawn from the bar's left edge.
void DrawTrack(QPainter& p, const QSize& s) {
  const int w = s.width() / 2;
  constexpr int kThumbWidth = 13;
  for (int half = 0; half < 2; ++half) {
    const QRect r(half * w, 0, w, s.height());
    p.fillRect(r, kPanelGrey);
    const QRect groove(r.left() + 2, 0, kThumbWidth - 4, s.height());
    QLinearGradient g(groove.topLeft(), groove.topRight());
    g.setColorAt(0, QColor(78, 78, 78));
    g.setColorAt(0.5, QColor(98, 98, 98));
    g.setColorAt(1, QColor(88, 88, 88));
    p.fillRect(groove, g);
    Bevel(p, groove, true, QColor(110, 110, 110));
  }
}

// Four frames side by side: normal, hover, pressed, disabled.
template <typename Frame>
void DrawFrames(QPainter& p, const QSize& s, Frame frame) {
  const int w = s.width() / 4;
  for (int n = 0; n < 4; ++n) {
    const QRect r(n * w, 0, w, s.height());
    p.fillRect(r, kPanelGrey);
    frame(p, r, n == 2, n == 1, n == 3);
  }
}

void ArrowFrame(QPainter& p, const QRect& r, char direction, bool pressed, bool hover,
                bool disabled) {
  ButtonFace(p, r, kControl, pressed, hover, disabled, 2);
  QRect glyph = r.adjusted(0, direction == 'u' ? -1 : 1, 0, direction == 'u' ? -1 : 1);
  if (pressed) glyph.translate(1, 1);
  Arrow(p, glyph.adjusted(-2, -2, 2, 2), direction, disabled ? kGlyphOff : kGlyph);
}

void DrawUpArrow(QPainter& p, const QSize& s) {
  DrawFrames(p, s, [](QPainter& q, const QRect& r, bool pr, bool ho, bool di) {
    ArrowFrame(q, r, 'u', pr, ho, di);
  });
}

void DrawDownArrow(QPainter& p, const QSize& s) {
  DrawFrames(p, s, [](QPainter& q, const QRect& r, bool pr, bool ho, bool di) {
    ArrowFrame(q, r, 'd', pr, ho, di);
  });
}

// The thumb: a raised bar with three grip lines in the middle.
void DrawThumb(QPainter& p, const QSize& s) {
  DrawFrames(p, s, [](QPainter& q, const QRect& r, bool pr, bool ho, bool di) {
    ButtonFace(q, r, kControl, pr, ho, di, 3);
    if (di) return;
    q.save();
    q.setRenderHint(QPainter::Antialiasing, false);
    const int cy = r.center().y();
    for (int dy = -4; dy <= 4; dy += 4) {
      q.setPen(QColor(95, 95, 95));
      q.drawLine(r.left() + 3, cy + dy, r.right() - 3, cy + dy);
      q.setPen(QColor(205, 205, 205));
      q.drawLine(r.left() + 3, cy + dy + 1, r.right() - 3, cy + dy + 1);
    }
    q.restore();
  });
}

// A square button face, so that no corner of another colour shows between the white field
// and the box's right edge; the glyph has the scroller arrows' size.
void ComboArrow(QPainter& p, const QSize& s, bool pressed, bool hover, bool disabled) {
  const QRect r(0, 0, s.width(), s.height());
  ButtonFace(p, r, kControl, pressed, hover, disabled, 0);
  QRect glyph = r.adjusted(1, 1, -1, 0);
  if (pressed) glyph.translate(1, 1);
  Arrow(p, glyph, 'd', disabled ? kGlyphOff : kGlyph);
}

void DrawComboHover(QPainter& p, const QSize& s) { ComboArrow(p, s, false, true, false); }
void DrawComboDisabled(QPainter& p, const QSize& s) { ComboArrow(p, s, false, false, true); }
void DrawComboPressed(QPainter& p, const QSize& s) { ComboArrow(p, s, true, false, false); }
void DrawComboNormal(QPainter& p, const QSize& s) { ComboArrow(p, s, false, false, false); }

const BitmapRegistrar kSkin({
    {"skin", 330, 188, 82, "clock panel background", &DrawClockPanel},
    {"skin", 331, 30, 117, "channel scroller track (left half drawn)", &DrawTrack},
    {"skin", 332, 60, 15, "channel scroller down arrow: normal, hover, pressed, disabled",
     &DrawDownArrow},
    {"skin", 333, 20, 21, "medium list drop arrow, hover", &DrawComboHover},
    {"skin", 334, 52, 34, "channel scroller thumb: normal, hover, pressed, disabled",
     &DrawThumb},
    {"skin", 335, 60, 15, "channel scroller up arrow: normal, hover, pressed, disabled",
     &DrawUpArrow},
    {"skin", 336, 20, 21, "medium list drop arrow, disabled", &DrawComboDisabled},
    {"skin", 337, 20, 21, "medium list drop arrow, pressed", &DrawComboPressed},
    {"skin", 338, 20, 21, "medium list drop arrow, normal", &DrawComboNormal},
});

}  // namespace
}  // namespace bitmapgen
