// The export dialog's bitmaps: its background and the faces of OK, STOP and x. The dialog's
// palette (black on light grey) framed in the calendar's slate and navy, with slate buttons.
#include <QPainterPath>

#include "tools/bitmapgen/bitmap_style.h"
#include "tools/bitmapgen/bitmap_table.h"

namespace bitmapgen {
namespace {

// The dialog stretches the background's area from (1, 1), 440 x 349, over its 385 x 350
// client area; drawing through this transform puts every line where the dialog shows it.
constexpr double kClientWidth = 385, kClientHeight = 350;

// An etched rounded outline: a dark line with a light one inside.
void Etched(QPainter& p, const QRectF& r, double radius) {
  p.setPen(QPen(QColor(176, 180, 188), 1));
  p.drawRoundedRect(r, radius, radius);
  p.setPen(QPen(QColor(255, 255, 255), 1));
  p.drawRoundedRect(r.adjusted(1, 1, -1, -1), radius, radius);
}

void DrawBackground(QPainter& p, const QSize& size) {
  p.fillRect(QRect(QPoint(0, 0), size), kDialogGrey);
  p.save();
  p.translate(1, 1);
  p.scale(440.0 / kClientWidth, 349.0 / kClientHeight);
  p.setRenderHint(QPainter::Antialiasing, true);
  const QRectF client(0, 0, kClientWidth, kClientHeight);
  const QRectF shape = client.adjusted(3, 3, -3, -3);

  // The title band across the top, clipped by the window's rounded shape.
  QPainterPath outline;
  outline.addRoundedRect(shape, 10, 10);
  p.setClipPath(outline);
  const QRectF band(3, 3, kClientWidth - 6, 25);
  QLinearGradient g(band.topLeft(), band.bottomLeft());
  g.setColorAt(0, kSlate.lighter(130));
  g.setColorAt(0.5, kSlate);
  g.setColorAt(1, kNavy.lighter(120));
  p.fillRect(band, g);
  p.fillRect(QRectF(3, 3, kClientWidth - 6, 10), QColor(255, 255, 255, 34));
  p.setPen(QPen(kNavy.darker(130), 1));
  p.drawLine(QPointF(3, 28.5), QPointF(kClientWidth - 3, 28.5));

  // A still-picture mark at the left of the band: a framed picture with a hill and a sun.
  const QRectF mark(14, 8, 20, 15);
  p.setPen(QPen(QColor(235, 238, 242), 1.4));
  p.setBrush(QColor(52, 70, 94));
  p.drawRoundedRect(mark, 2, 2);
  QPainterPath hill;
  hill.moveTo(mark.left() + 2, mark.bottom() - 2);
  hill.lineTo(mark.left() + 8, mark.top() + 6);
  hill.lineTo(mark.left() + 12, mark.top() + 10);
  hill.lineTo(mark.left() + 14, mark.top() + 8);
  hill.lineTo(mark.right() - 2, mark.bottom() - 2);
  hill.closeSubpath();
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(150, 190, 140));
  p.drawPath(hill);
  p.setBrush(QColor(250, 214, 120));
  p.drawEllipse(QPointF(mark.right() - 5, mark.top() + 4.5), 2.2, 2.2);
  // Three film holes on the right of the band.
  p.setBrush(QColor(255, 255, 255, 70));
  for (int i = 0; i < 3; ++i) p.drawRoundedRect(QRectF(kClientWidth - 52 + i * 12, 11, 7, 9), 1.5, 1.5);

  // The two groups: the saved frame (top) and the interval export with its status (below).
  p.setBrush(Qt::NoBrush);
  Etched(p, QRectF(7.5, 32.5, kClientWidth - 15, 55), 5);
  Etched(p, QRectF(7.5, 91.5, kClientWidth - 15, 193), 5);

  // The button bar: a soft slate-tinted strip under an etched rule.
  const QRectF bar(3, 288, kClientWidth - 6, kClientHeight - 291);
  QLinearGradient bg(bar.topLeft(), bar.bottomLeft());
  bg.setColorAt(0, QColor(222, 225, 230));
  bg.setColorAt(1, QColor(200, 205, 214));
  p.fillRect(bar, bg);
  p.setPen(QPen(QColor(176, 180, 188), 1));
  p.drawLine(QPointF(3, 288.5), QPointF(kClientWidth - 3, 288.5));
  p.setPen(QPen(Qt::white, 1));
  p.drawLine(QPointF(3, 289.5), QPointF(kClientWidth - 3, 289.5));

  // The window's edge: a slate rim inside the rounded shape.
  p.setClipping(false);
  p.setPen(QPen(kNavy.lighter(110), 2));
  p.drawRoundedRect(shape.adjusted(1, 1, -1, -1), 9, 9);
  p.setPen(QPen(QColor(255, 255, 255, 90), 1));
  p.drawRoundedRect(shape.adjusted(2.5, 2.5, -2.5, -2.5), 7.5, 7.5);
  p.restore();
}

enum class Glyph { Check, Stop, Cross };

// A face of the button bar: the kit's rounded face with a glyph and a word, pressed faces one
// pixel lower and to the right.
void DrawFace(QPainter& p, const QSize& size, const QColor& base, Glyph glyph, const QString& word,
              bool pressed, bool hover, bool disabled) {
  const QRect face(2, 3, size.width() - 5, size.height() - 7);
  // A soft shadow under raised faces.
  if (!pressed && !disabled) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 50, 64, 60));
    p.drawRoundedRect(QRectF(face).translated(1, 1.5), 5, 5);
    p.restore();
  }
  ButtonFace(p, face, base, pressed, hover, disabled, 5);
  p.save();
  p.setRenderHint(QPainter::Antialiasing, true);
  // A gloss on the upper half of a raised face.
  if (!pressed) {
    QPainterPath gloss;
    gloss.addRoundedRect(QRectF(face.left() + 2, face.top() + 1.5, face.width() - 4, face.height() * 0.42), 4, 4);
    p.fillPath(gloss, QColor(255, 255, 255, disabled ? 20 : 42));
  }
  const QColor ink = disabled ? QColor(118, 120, 126) : hover ? QColor(255, 255, 236) : Qt::white;
  const int shift = pressed ? 1 : 0;
  QFont f(QStringLiteral("Liberation Sans"));
  f.setPixelSize(12);
  f.setBold(true);
  p.setFont(f);
  const int textWidth = QFontMetrics(f).horizontalAdvance(word);
  const int glyphSize = 9;
  const int total = glyphSize + 5 + textWidth;
  const int left = face.left() + (face.width() - total) / 2 + shift;
  const int cy = face.center().y() + shift;
  const QRectF g(left, cy - glyphSize / 2.0, glyphSize, glyphSize);
  switch (glyph) {
    case Glyph::Check: {
      QPainterPath tick;
      tick.moveTo(g.left(), g.center().y());
      tick.lineTo(g.left() + 3.5, g.bottom() - 1);
      tick.lineTo(g.right(), g.top() + 1);
      p.setPen(QPen(ink, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      p.drawPath(tick);
      break;
    }
    case Glyph::Stop:
      p.setPen(Qt::NoPen);
      p.setBrush(ink);
      p.drawRoundedRect(g.adjusted(0.5, 0.5, -0.5, -0.5), 1.5, 1.5);
      break;
    case Glyph::Cross:
      p.setPen(QPen(ink, 2.2, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(g.topLeft() + QPointF(1, 1), g.bottomRight() - QPointF(1, 1));
      p.drawLine(g.topRight() + QPointF(-1, 1), g.bottomLeft() + QPointF(1, -1));
      break;
  }
  // Text with a faint dark shadow, so it reads on the gradient.
  const QRect textBox(left + glyphSize + 5, face.top(), textWidth + 2, face.height());
  if (!disabled) {
    p.setPen(QColor(0, 0, 0, 90));
    p.drawText(textBox.translated(0, 1), Qt::AlignLeft | Qt::AlignVCenter, word);
  }
  p.setPen(ink);
  p.drawText(textBox.translated(0, shift), Qt::AlignLeft | Qt::AlignVCenter, word);
  p.restore();
}

const QColor kOkBase(64, 112, 160);
const QColor kStopBase(168, 64, 56);
const QColor kCloseBase = kSlate;

#define STILLCAST_FACES(Name, Base, GlyphKind, Word)                                          \
  void Name##Normal(QPainter& p, const QSize& s) { DrawFace(p, s, Base, GlyphKind, Word, false, false, false); } \
  void Name##Pressed(QPainter& p, const QSize& s) { DrawFace(p, s, Base, GlyphKind, Word, true, false, false); } \
  void Name##Hover(QPainter& p, const QSize& s) { DrawFace(p, s, Base, GlyphKind, Word, false, true, false); }  \
  void Name##Disabled(QPainter& p, const QSize& s) { DrawFace(p, s, Base, GlyphKind, Word, false, false, true); }

STILLCAST_FACES(Ok, kOkBase, Glyph::Check, QStringLiteral("OK"))
STILLCAST_FACES(Stop, kStopBase, Glyph::Stop, QStringLiteral("STOP"))
STILLCAST_FACES(Close, kCloseBase, Glyph::Cross, QStringLiteral("Close"))
#undef STILLCAST_FACES

const BitmapRegistrar kStillcast({
    {"stillcast", 210, 441, 350, "export dialog background", &DrawBackground},
    {"stillcast", 215, 74, 36, "STOP, hover", &StopHover},
    {"stillcast", 216, 74, 36, "STOP, disabled", &StopDisabled},
    {"stillcast", 217, 74, 36, "STOP, pressed", &StopPressed},
    {"stillcast", 218, 74, 36, "STOP, normal", &StopNormal},
    {"stillcast", 235, 76, 36, "x, hover", &CloseHover},
    {"stillcast", 236, 76, 36, "x, disabled", &CloseDisabled},
    {"stillcast", 237, 76, 36, "x, pressed", &ClosePressed},
    {"stillcast", 238, 76, 36, "x, normal", &CloseNormal},
    {"stillcast", 239, 76, 36, "OK, hover", &OkHover},
    {"stillcast", 240, 76, 36, "OK, disabled", &OkDisabled},
    {"stillcast", 241, 76, 36, "OK, pressed", &OkPressed},
    {"stillcast", 242, 76, 36, "OK, normal", &OkNormal},
});

}  // namespace
}  // namespace bitmapgen
