// The main program's bitmaps: the main window's background, its buttons' faces, the small
// dialogs' backgrounds and buttons, and the program icon. Faces share the kit's grey faces
// with light glyphs; the transport buttons are a darker steel so that they read as one group.
#include <QPainterPath>
#include <cmath>

#include "tools/bitmapgen/bitmap_style.h"
#include "tools/bitmapgen/bitmap_table.h"

namespace bitmapgen {
namespace {

// Draws the main program's bitmaps with QPainter and registers each one, by number, pixel size and
// description, with the bitmap table. Every button face is one FaceSpec row in kFaces that pairs a
// number with a glyph, a state and a tone. The registrar points each face number at Face<number>,
// which finds that row and hands it to DrawFace. DrawFace paints the shared ButtonFace base and an
// inner edge line, then DrawGlyph twice: once as a dark offset shadow and once in the ink,
// composing the glyph from small shape helpers scaled to the face's shorter side. The window
// background, dialog backgrounds and icon are drawn directly, and all of them reuse
// DrawProgramMark.
enum class State { Normal, Pressed, Hover, Disabled };

// DrawGlyph's switch has a case for every value here; Close and DialogClose share one case and so
// draw the same cross.
enum class Glyph {
  Minimize, Close, Plug, Unplug, Next, Reload, Minus, Plus, Speaker, SpeakerMuted, Reset,
  ViewOriginal, ViewSingle, ViewQuad, ViewNine, Play, Reverse, FastForward, FastBackward,
  StepForward, StepBackward, Last, First, Stop, Print, Folder, FolderClose, Save,
  TextOk, TextCancel, DialogClose,
};

// Picks the face's base colour through FaceBase; Dialog also makes DrawFace use dark ink and skip
// the glyph shadow.
enum class Tone { Grey, Steel, Caption, Dialog };

// One row of kFaces. The number must equal the number the registrar gives Face<number>, or that
// bitmap gets no face drawn.
struct FaceSpec {
  int number;
  Glyph glyph;
  State state;
  Tone tone;
};

// Base colours handed to ButtonFace for each tone. The grey and steel values are also repeated as
// literals for the disk's face in DrawGlyph's Save case.
const QColor kGreyFace(150, 150, 150);
const QColor kSteelFace(96, 104, 116);
const QColor kCaptionFace(104, 104, 104);
const QColor kDialogFace(200, 200, 200);
// Glyph inks for the grey, steel and caption tones: normal, hover, and dimmed for disabled faces.
// Dialog faces use their own dark inks in DrawFace.
const QColor kGlyph(240, 240, 240);
const QColor kGlyphHover(255, 255, 255);
const QColor kGlyphOff(128, 128, 128);
// The accents replace the ink only when DrawGlyph is called with active set, so shadows and
// disabled faces never show them.
const QColor kAccentGreen(118, 214, 120);
const QColor kAccentRed(236, 88, 80);
const QColor kAccentBlue(96, 200, 250);

// Tone::Grey has no case of its own and takes the default grey face.
QColor FaceBase(Tone tone) {
  switch (tone) {
    case Tone::Steel: return kSteelFace;
    case Tone::Caption: return kCaptionFace;
    case Tone::Dialog: return kDialogFace;
    default: return kGreyFace;
  }
}

// ---- glyph shapes, drawn antialiased into a square-ish box ----

QPolygonF Triangle(const QRectF& r, bool right) {
  // A right-pointing triangle has its base on the box's left edge and its tip at the middle of the
  // right edge; a left-pointing one mirrors that.
  QPolygonF t;
  if (right) t << r.topLeft() << QPointF(r.right(), r.center().y()) << r.bottomLeft();
  else t << r.topRight() << QPointF(r.left(), r.center().y()) << r.bottomRight();
  return t;
}

// Fills without an outline, so a pen cannot widen the shape. The pen and brush stay changed for
// whatever the caller draws next.
void Fill(QPainter& p, const QPolygonF& poly, const QColor& c) {
  p.setPen(Qt::NoPen);
  p.setBrush(c);
  p.drawPolygon(poly);
}

// Triangles of height h, count n, pointing right or left, with an optional bar at the
// leading (barAhead) or trailing edge; the whole group centred on c.
void TriangleRow(QPainter& p, QPointF c, double h, int n, bool right, int bar,
                 const QColor& colour) {
  // The triangle is 0.78 of its height wide. Example: a 48x39 face gives h = 0.4 * 39 = 15.6, so w
  // = 12.17, the bar is max(2, 2.81) = 2.81 wide and the gap is 1.25.
  const double w = h * 0.78, barW = std::max(2.0, h * 0.18), gap = h * 0.08;
  // Adjacent triangles overlap by a quarter of their width, so n triangles span n*w less (n-1)
  // quarter widths. Example with w = 12.17 and n = 2: 24.34 - 3.04 = 21.29 before any bar and gap.
  const double total = n * w - (n - 1) * w * 0.25 + (bar ? barW + gap : 0);
  // Starting half the total left of c centres the group. x then advances past each piece as it is
  // drawn.
  double x = c.x() - total / 2;
  const double top = c.y() - h / 2;
  auto drawBar = [&] {
    p.fillRect(QRectF(x, top, barW, h), colour);
    x += barW + gap;
  };
  // bar: 0 none, 1 before the triangles (left side), 2 after them (right side)
  if (bar == 1) drawBar();
  // Each triangle starts three quarters of a width after the previous one, which gives the overlap
  // counted in total.
  for (int i = 0; i < n; ++i) {
    Fill(p, Triangle(QRectF(x, top, w, h), right), colour);
    x += w * 0.75;
  }
  // Moves x from the last triangle's start plus three quarters of a width to that triangle's right
  // edge, where a trailing bar begins.
  x += w * 0.25;
  if (bar == 2) drawBar();
}

// s is half the cross's extent along each axis. The round caps make the ends look the same at
// every stroke width.
void Cross(QPainter& p, QPointF c, double s, double width, const QColor& colour) {
  p.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(c.x() - s, c.y() - s), QPointF(c.x() + s, c.y() + s));
  p.drawLine(QPointF(c.x() - s, c.y() + s), QPointF(c.x() + s, c.y() - s));
}

// A box-and-cone speaker whose polygon spans from 0.55h left of c to 0.05h left of c. The shape
// therefore sits left of the given point, and the callers' sound waves or cross fit on its right.
void SpeakerShape(QPainter& p, QPointF c, double h, const QColor& colour) {
  QPolygonF s;
  const double x = c.x() - h * 0.55, y = c.y();
  s << QPointF(x, y - h * 0.18) << QPointF(x + h * 0.22, y - h * 0.18)
    << QPointF(x + h * 0.5, y - h * 0.45) << QPointF(x + h * 0.5, y + h * 0.45)
    << QPointF(x + h * 0.22, y + h * 0.18) << QPointF(x, y + h * 0.18);
  Fill(p, s, colour);
}

// Qt measures arc angles in sixteenths of a degree, counterclockwise from three o'clock. The arc
// starts at 100 degrees and runs 290 degrees to 30 degrees, leaving the gap at the upper right.
void ArcArrow(QPainter& p, QPointF c, double r, const QColor& colour) {
  p.setPen(QPen(colour, 2.2, Qt::SolidLine, Qt::FlatCap));
  p.setBrush(Qt::NoBrush);
  const QRectF box(c.x() - r, c.y() - r, 2 * r, 2 * r);
  p.drawArc(box, 100 * 16, 290 * 16);
  // Arrow head at the arc's start (top, pointing left-down to show the turn).
  const double a = 100 * M_PI / 180;
  // Start point of the arc on the circle. The sine is subtracted because screen y grows downward.
  const QPointF tip(c.x() + r * std::cos(a), c.y() - r * std::sin(a));
  QPolygonF head;
  // Head triangle with its base 4.5 px right of the tip point and its point 2.5 px left of it.
  head << QPointF(tip.x() + 4.5, tip.y() - 4) << QPointF(tip.x() + 4.5, tip.y() + 4)
       << QPointF(tip.x() - 2.5, tip.y());
  Fill(p, head, colour);
}

// An outlined rectangle cut into cells by cells-1 inner lines each way. With cells = 1 the loop
// does not run and only the frame is drawn.
void GridGlyph(QPainter& p, const QRectF& r, int cells, const QColor& colour) {
  p.setPen(QPen(colour, 1.4));
  p.setBrush(Qt::NoBrush);
  p.drawRect(r);
  const double cw = r.width() / cells, ch = r.height() / cells;
  for (int i = 1; i < cells; ++i) {
    p.drawLine(QPointF(r.left() + cw * i, r.top()), QPointF(r.left() + cw * i, r.bottom()));
    p.drawLine(QPointF(r.left(), r.top() + ch * i), QPointF(r.right(), r.top() + ch * i));
  }
}

// Parts from left to right: cable, rounded plug body, two prongs, the gap, then the socket body
// and its lead. The socket and its lead are filled in accent.
void PlugShape(QPainter& p, QPointF c, double h, bool apart, const QColor& colour,
               const QColor& accent) {
  // Plug on the left (prongs pointing right), socket on the right; apart leaves a gap.
  const double gap = apart ? h * 0.45 : 0.0;
  const double bodyW = h * 0.55, bodyH = h * 0.62;
  // Places the prong tips gap/2 left of c, so the joint or gap is centred on c. Example with h =
  // 15 and apart: gap = 6.75, and the prongs end at c.x - 3.375.
  const double left = c.x() - bodyW - h * 0.28 - gap / 2;
  QPainterPath plug;
  plug.addRoundedRect(QRectF(left, c.y() - bodyH / 2, bodyW, bodyH), 2, 2);
  p.setPen(Qt::NoPen);
  p.setBrush(colour);
  p.drawPath(plug);
  // fillRect uses its colour argument directly, so the NoPen and brush settings above do not
  // affect these strips.
  p.fillRect(QRectF(left - h * 0.3, c.y() - 1.2, h * 0.3, 2.4), colour);  // cable
  const double prongX = left + bodyW;
  p.fillRect(QRectF(prongX, c.y() - bodyH * 0.3, h * 0.28, 2.2), colour);
  p.fillRect(QRectF(prongX, c.y() + bodyH * 0.3 - 2.2, h * 0.28, 2.2), colour);
  // Socket.
  const double sx = prongX + h * 0.28 + gap;
  QPainterPath socket;
  // The socket is 2 px taller than the plug body and 0.8 of its width.
  socket.addRoundedRect(QRectF(sx, c.y() - bodyH / 2 - 1, bodyW * 0.8, bodyH + 2), 2, 2);
  p.setBrush(accent);
  p.drawPath(socket);
  p.fillRect(QRectF(sx + bodyW * 0.8, c.y() - 1.2, h * 0.3, 2.4), accent);
}

// Shapes are placed as fractions of r: a paper tray at the top (0 to 0.3 of the height), the body
// (0.3 to 0.72), and an output sheet (0.62 to the bottom) that overlaps the body's lower edge.
void PrinterShape(QPainter& p, const QRectF& r, const QColor& colour) {
  const double w = r.width(), h = r.height();
  p.setPen(Qt::NoPen);
  p.setBrush(colour);
  // paper in, body, paper out
  p.drawRect(QRectF(r.left() + w * 0.22, r.top(), w * 0.56, h * 0.3));
  QPainterPath body;
  body.addRoundedRect(QRectF(r.left(), r.top() + h * 0.3, w, h * 0.42), 2.5, 2.5);
  p.drawPath(body);
  p.drawRect(QRectF(r.left() + w * 0.22, r.top() + h * 0.62, w * 0.56, h * 0.38));
  // Two translucent dark strokes on the output sheet stand for printed lines. They are drawn after
  // the sheet so they show on top of it.
  p.setBrush(QColor(70, 70, 70, 160));
  p.drawRect(QRectF(r.left() + w * 0.3, r.top() + h * 0.72, w * 0.4, 1.3));
  p.drawRect(QRectF(r.left() + w * 0.3, r.top() + h * 0.84, w * 0.4, 1.3));
}

// The back panel with its tab is drawn first, in a darker shade of the colour. The front flap is
// drawn over it in the colour itself.
void FolderShape(QPainter& p, const QRectF& r, const QColor& colour) {
  const double w = r.width(), h = r.height();
  QPainterPath back;
  back.moveTo(r.left(), r.top() + h * 0.12);
  back.lineTo(r.left() + w * 0.38, r.top() + h * 0.12);
  back.lineTo(r.left() + w * 0.48, r.top() + h * 0.26);
  back.lineTo(r.right(), r.top() + h * 0.26);
  back.lineTo(r.right(), r.bottom());
  back.lineTo(r.left(), r.bottom());
  back.closeSubpath();
  p.setPen(Qt::NoPen);
  p.setBrush(colour.darker(125));
  p.drawPath(back);
  QPainterPath front;
  front.moveTo(r.left() + w * 0.1, r.top() + h * 0.42);
  // The flap's top edge runs 0.06 of the width past the right edge, and its left side starts 0.1
  // in, so the flap leans like an open folder.
  front.lineTo(r.right() + w * 0.06, r.top() + h * 0.42);
  front.lineTo(r.right(), r.bottom());
  front.lineTo(r.left(), r.bottom());
  front.closeSubpath();
  p.setBrush(colour);
  p.drawPath(front);
}

// The body's top-right corner is cut off by 0.16 of each side. The shutter and label are drawn in
// face, and the slot inside the shutter is drawn in colour.
void DiskShape(QPainter& p, const QRectF& r, const QColor& colour, const QColor& face) {
  const double w = r.width(), h = r.height();
  QPainterPath body;
  body.moveTo(r.topLeft());
  body.lineTo(r.right() - w * 0.16, r.top());
  body.lineTo(r.right(), r.top() + h * 0.16);
  body.lineTo(r.bottomRight());
  body.lineTo(r.bottomLeft());
  body.closeSubpath();
  p.setPen(Qt::NoPen);
  p.setBrush(colour);
  p.drawPath(body);
  p.setBrush(face);
  p.drawRect(QRectF(r.left() + w * 0.22, r.top(), w * 0.5, h * 0.3));
  p.setBrush(colour);
  // The small slot lies inside the shutter's area (x from 0.52 to 0.64, y from 0.05 to 0.25), so
  // it must come after the shutter.
  p.drawRect(QRectF(r.left() + w * 0.52, r.top() + h * 0.05, w * 0.12, h * 0.2));
  p.setBrush(face);
  p.drawRect(QRectF(r.left() + w * 0.14, r.top() + h * 0.5, w * 0.72, h * 0.42));
}

// A short caption in the face's lower part, so that the tools read without a tooltip.
void SmallLabel(QPainter& p, const QRectF& r, const char* text, const QColor& colour) {
  // Uses CentredText from the style header at a 9 px size. The caller passes the strip at the
  // face's bottom where the label goes.
  CentredText(p, r.toRect(), QString::fromLatin1(text), 9, colour, true);
}

// ---- faces ----

void DrawGlyph(QPainter& p, const QRect& face, Glyph g, State state, const QColor& ink,
               bool active) {
  // The adjustment by zeros leaves the rectangle as it is; f is the face as floating-point
  // coordinates.
  const QRectF f = QRectF(face).adjusted(0, 0, 0, 0);
  const QPointF c(f.center().x() + 0.5, f.center().y() + 0.5);
  // Glyphs scale with the shorter side. Example: the 94x47 play face gives h = 47, and the 41x28
  // reload face gives h = 28.
  const double h = std::min(f.width(), f.height());
  // When inactive (the shadow pass, or a disabled face) the accents fall back to the ink, so those
  // passes draw in one colour.
  const QColor accentGreen = active ? kAccentGreen : ink;
  const QColor accentRed = active ? kAccentRed : ink;
  switch (g) {
    case Glyph::Minimize:
      p.fillRect(QRectF(c.x() - 5, c.y() + 2, 10, 2.5), ink);
      break;
    case Glyph::Close:
    case Glyph::DialogClose:
      Cross(p, c, 3.8, 2.2, ink);
      break;
    // Both plug cases draw at 0.62 of h. Example: on a 37x28 face the plug's h is 17.36.
    case Glyph::Plug:  // apart: nothing connected, a press plugs in
      PlugShape(p, c, h * 0.62, true, ink, ink);
      break;
    case Glyph::Unplug:  // joined and lit: connected, a press pulls the plug
      PlugShape(p, c, h * 0.62, false, ink, accentGreen);
      break;
    case Glyph::Next:
      // "CH" fills the left half of the face, inset 3 px, and the double arrow is centred at 72%
      // of the width on the right.
      CentredText(p, QRectF(f.left() + 3, f.top(), f.width() * 0.5, f.height()).toRect(),
                  QStringLiteral("CH"), 11, ink);
      // Triangles of height 0.42 * 28 = 11.76 on the 41x28 face.
      TriangleRow(p, QPointF(f.left() + f.width() * 0.72, c.y()), h * 0.42, 2, true, 0, ink);
      break;
    case Glyph::Reload:
      ArcArrow(p, c, h * 0.26, ink);
      break;
    case Glyph::Minus:
      p.fillRect(QRectF(c.x() - 4.5, c.y() - 1.25, 9, 2.5), ink);
      break;
    case Glyph::Plus:
      p.fillRect(QRectF(c.x() - 4.5, c.y() - 1.25, 9, 2.5), ink);
      p.fillRect(QRectF(c.x() - 1.25, c.y() - 4.5, 2.5, 9), ink);
      break;
    case Glyph::Speaker: {
      // The speaker is drawn 4 px left of centre to leave room on the right for the waves or the
      // cross.
      const QPointF s(c.x() - 4, c.y());
      SpeakerShape(p, s, h * 0.62, ink);
      p.setBrush(Qt::NoBrush);
      p.setPen(QPen(accentGreen, 1.8, Qt::SolidLine, Qt::RoundCap));
      // Two wave arcs with radii 6.6 and 10.2, each spanning 90 degrees around three o'clock (-45
      // to +45). Their centre is 2 px right of the speaker's anchor point.
      for (int i = 1; i <= 2; ++i) {
        const double r = 3.0 + 3.6 * i;
        p.drawArc(QRectF(s.x() - r + 2, s.y() - r, 2 * r, 2 * r), -45 * 16, 90 * 16);
      }
      break;
    }
    case Glyph::SpeakerMuted: {
      const QPointF s(c.x() - 4, c.y());
      SpeakerShape(p, s, h * 0.62, ink);
      // The cross sits 10.5 px right of the speaker's anchor point, where the waves would be, and
      // is red only on active faces.
      Cross(p, QPointF(s.x() + 10.5, s.y()), 3.5, 2.0, accentRed);
      break;
    }
    case Glyph::Reset:
      // Same arrow as Reload, at a radius of 0.28 instead of 0.26 of h. Example: 7.56 px on a
      // 42x27 face.
      ArcArrow(p, QPointF(c.x(), c.y()), h * 0.28, ink);
      break;
    case Glyph::ViewOriginal: {
      // A fixed 22x16 frame with a smaller solid block inside, regardless of face size.
      const QRectF r(c.x() - 11, c.y() - 8, 22, 16);
      p.setPen(QPen(ink, 1.4));
      p.setBrush(Qt::NoBrush);
      p.drawRect(r);
      p.fillRect(QRectF(c.x() - 5, c.y() - 3.5, 10, 7), ink);
      break;
    }
    case Glyph::ViewSingle:
      // A one-cell grid draws only the frame. The translucent fill inset 2 px marks the single
      // view.
      GridGlyph(p, QRectF(c.x() - 11, c.y() - 8, 22, 16), 1, ink);
      p.fillRect(QRectF(c.x() - 9, c.y() - 6, 18, 12),
                 QColor(ink.red(), ink.green(), ink.blue(), 90));
      break;
    case Glyph::ViewQuad:
      GridGlyph(p, QRectF(c.x() - 11, c.y() - 8, 22, 16), 2, ink);
      break;
    case Glyph::ViewNine:
      GridGlyph(p, QRectF(c.x() - 11, c.y() - 8, 22, 16), 3, ink);
      break;
    case Glyph::Play:
      // Play and Reverse are single triangles at 0.46 of h. Example: 21.6 px high on the 94x47
      // faces.
      TriangleRow(p, c, h * 0.46, 1, true, 0, accentGreen);
      break;
    case Glyph::Reverse:
      TriangleRow(p, c, h * 0.46, 1, false, 0, accentGreen);
      break;
    case Glyph::FastForward:
      TriangleRow(p, c, h * 0.4, 2, true, 0, ink);
      break;
    case Glyph::FastBackward:
      TriangleRow(p, c, h * 0.4, 2, false, 0, ink);
      break;
    case Glyph::StepForward:
      // The bar argument is 2 to put the bar after forward triangles and 1 to put it before
      // backward triangles.
      TriangleRow(p, c, h * 0.4, 1, true, 2, ink);
      break;
    case Glyph::StepBackward:
      TriangleRow(p, c, h * 0.4, 1, false, 1, ink);
      break;
    case Glyph::Last:
      TriangleRow(p, c, h * 0.4, 2, true, 2, ink);
      break;
    case Glyph::First:
      TriangleRow(p, c, h * 0.4, 2, false, 1, ink);
      break;
    case Glyph::Stop:
      // The stop square is 0.4 of h per side, centred. It takes a fixed red only on active faces.
      p.fillRect(QRectF(c.x() - h * 0.2, c.y() - h * 0.2, h * 0.4, h * 0.4),
                 active ? QColor(240, 120, 100) : ink);
      break;
    case Glyph::Print:
      // The tool glyphs sit in the upper part of the face, from 6 or 7 px below the top, so
      // SmallLabel's strip 14 px above the bottom stays clear.
      PrinterShape(p, QRectF(c.x() - 11, f.top() + 6, 22, 21), ink);
      SmallLabel(p, QRectF(f.left(), f.bottom() - 14, f.width(), 12), "PRINT", ink);
      break;
    case Glyph::Folder:
      FolderShape(p, QRectF(c.x() - 11, f.top() + 7, 21, 18), ink);
      SmallLabel(p, QRectF(f.left(), f.bottom() - 14, f.width(), 12), "OPEN", ink);
      break;
    case Glyph::FolderClose:
      FolderShape(p, QRectF(c.x() - 11, f.top() + 7, 21, 18), ink);
      // The red cross sits at the folder's upper right to turn the open icon into a close icon.
      Cross(p, QPointF(c.x() + 8, f.top() + 9), 3.2, 2.0, accentRed);
      SmallLabel(p, QRectF(f.left(), f.bottom() - 14, f.width(), 12), "CLOSE", ink);
      break;
    case Glyph::Save:
      DiskShape(p, QRectF(c.x() - 10, f.top() + 6, 20, 20), ink,
                state == State::Disabled ? QColor(150, 150, 150) : QColor(96, 104, 116));
      SmallLabel(p, QRectF(f.left(), f.bottom() - 14, f.width(), 12), "JPG", ink);
      break;
    case Glyph::TextOk:
      // The text buttons centre their words on the whole face at a 14 px size.
      CentredText(p, face, QStringLiteral("OK"), 14, ink);
      break;
    case Glyph::TextCancel:
      CentredText(p, face, QStringLiteral("Cancel"), 14, ink);
      break;
  }
}

// Paints one complete face into a bitmap of the given size. The glyph is drawn in one or two
// passes over the base, so every layer must be drawn in this order.
void DrawFace(QPainter& p, const QSize& size, const FaceSpec& look) {
  const QRect all(QPoint(0, 0), size);
  const bool pressed = look.state == State::Pressed;
  const bool hover = look.state == State::Hover;
  const bool disabled = look.state == State::Disabled;
  const QColor base = FaceBase(look.tone);
  p.setRenderHint(QPainter::Antialiasing, true);
  // The corner radius is 5 when the shorter side is 30 or more, else 3. Example: 22x21 gives 3 and
  // 94x47 gives 5.
  const int radius = std::min(size.width(), size.height()) >= 30 ? 5 : 3;
  ButtonFace(p, all, base, pressed, hover, disabled, radius);
  // A fine highlight inside the top edge of raised faces; pressed faces get an inner shadow.
  QPainterPath inner;
  // The inner line is inset 1.5 px with a radius one smaller, so it follows the outer rounding one
  // pixel further in.
  inner.addRoundedRect(QRectF(all).adjusted(1.5, 1.5, -1.5, -1.5), radius - 1, radius - 1);
  p.setBrush(Qt::NoBrush);
  if (pressed) {
    p.setPen(QPen(QColor(0, 0, 0, 70), 1));
  } else {
    // A faint white line lifts raised faces. On disabled faces it is fainter (alpha 25 instead of
    // 55).
    p.setPen(QPen(QColor(255, 255, 255, disabled ? 25 : 55), 1));
  }
  p.drawPath(inner);

  const bool dialog = look.tone == Tone::Dialog;
  // Dialog faces are light, so they take near-black ink. The other tones take light ink, brighter
  // on hover.
  QColor ink = dialog ? QColor(30, 30, 30) : (hover ? kGlyphHover : kGlyph);
  if (disabled) ink = dialog ? QColor(150, 150, 150) : kGlyphOff;
  QRect glyphBox = all;
  // Moving the glyph one pixel down and right makes a pressed face look pushed in.
  if (pressed) glyphBox.translate(1, 1);
  // A soft dark shadow under light glyphs keeps them crisp on the lighter faces.
  if (!disabled && !dialog) {
    // save and restore limit the 0.35 opacity, and any pen or brush DrawGlyph sets, to the shadow
    // pass.
    p.save();
    p.setOpacity(0.35);
    // The shadow is a near-black copy one pixel below, drawn with active false so its accents are
    // dark too.
    DrawGlyph(p, glyphBox.translated(0, 1), look.glyph, look.state, QColor(20, 20, 20), false);
    p.restore();
  }
  // Disabled faces are passed active false, so they show no accent colours.
  DrawGlyph(p, glyphBox, look.glyph, look.state, ink, !disabled);
}

// Single-letter state names keep each kFaces row short.
constexpr State N = State::Normal, P = State::Pressed, H = State::Hover, D = State::Disabled;

// Each number appears in exactly one row. Face<number> draws every row with a matching number, so
// a duplicate number would paint two faces over each other.
const FaceSpec kFaces[] = {
    {329, Glyph::Minimize, N, Tone::Caption}, {328, Glyph::Minimize, P, Tone::Caption},
    {322, Glyph::Minimize, H, Tone::Caption}, {327, Glyph::Minimize, D, Tone::Caption},
    {325, Glyph::Close, N, Tone::Caption},    {324, Glyph::Close, P, Tone::Caption},
    {326, Glyph::Close, H, Tone::Caption},    {323, Glyph::Close, D, Tone::Caption},
    {233, Glyph::Plug, N, Tone::Grey},        {231, Glyph::Plug, P, Tone::Grey},
    {235, Glyph::Plug, H, Tone::Grey},        {229, Glyph::Plug, D, Tone::Grey},
    {207, Glyph::Unplug, N, Tone::Grey},
    {280, Glyph::Next, N, Tone::Grey},        {279, Glyph::Next, P, Tone::Grey},
    {281, Glyph::Next, H, Tone::Grey},
    {288, Glyph::Reload, N, Tone::Grey},      {287, Glyph::Reload, P, Tone::Grey},
    {289, Glyph::Reload, H, Tone::Grey},      {286, Glyph::Reload, D, Tone::Grey},
    {217, Glyph::Minus, N, Tone::Grey},       {215, Glyph::Minus, P, Tone::Grey},
    {219, Glyph::Minus, H, Tone::Grey},       {212, Glyph::Minus, D, Tone::Grey},
    {268, Glyph::Plus, N, Tone::Grey},        {267, Glyph::Plus, P, Tone::Grey},
    {269, Glyph::Plus, H, Tone::Grey},        {266, Glyph::Plus, D, Tone::Grey},
    {272, Glyph::Speaker, N, Tone::Grey},     {271, Glyph::Speaker, P, Tone::Grey},
    {261, Glyph::Speaker, H, Tone::Grey},     {270, Glyph::Speaker, D, Tone::Grey},
    {276, Glyph::SpeakerMuted, N, Tone::Grey}, {275, Glyph::SpeakerMuted, P, Tone::Grey},
    {277, Glyph::SpeakerMuted, H, Tone::Grey}, {274, Glyph::SpeakerMuted, D, Tone::Grey},
    {225, Glyph::Reset, N, Tone::Grey},       {203, Glyph::Reset, P, Tone::Grey},
    {227, Glyph::Reset, H, Tone::Grey},       {220, Glyph::Reset, D, Tone::Grey},
    {312, Glyph::ViewOriginal, N, Tone::Grey}, {311, Glyph::ViewOriginal, P, Tone::Grey},
    {303, Glyph::ViewOriginal, H, Tone::Grey}, {310, Glyph::ViewOriginal, D, Tone::Grey},
    {320, Glyph::ViewSingle, N, Tone::Grey},  {319, Glyph::ViewSingle, P, Tone::Grey},
    {313, Glyph::ViewSingle, H, Tone::Grey},  {318, Glyph::ViewSingle, D, Tone::Grey},
    {316, Glyph::ViewQuad, N, Tone::Grey},    {315, Glyph::ViewQuad, P, Tone::Grey},
    {317, Glyph::ViewQuad, H, Tone::Grey},    {314, Glyph::ViewQuad, D, Tone::Grey},
    {308, Glyph::ViewNine, N, Tone::Grey},    {307, Glyph::ViewNine, P, Tone::Grey},
    {309, Glyph::ViewNine, H, Tone::Grey},    {306, Glyph::ViewNine, D, Tone::Grey},
    {284, Glyph::Play, N, Tone::Steel},       {273, Glyph::Play, P, Tone::Steel},
    {285, Glyph::Play, H, Tone::Steel},
    {292, Glyph::Reverse, N, Tone::Steel},    {291, Glyph::Reverse, P, Tone::Steel},
    {283, Glyph::Reverse, H, Tone::Steel},
    {249, Glyph::FastForward, N, Tone::Steel}, {247, Glyph::FastForward, P, Tone::Steel},
    {251, Glyph::FastForward, H, Tone::Steel},
    {241, Glyph::FastBackward, N, Tone::Steel}, {239, Glyph::FastBackward, P, Tone::Steel},
    {222, Glyph::FastBackward, H, Tone::Steel},
    {300, Glyph::StepForward, N, Tone::Steel}, {299, Glyph::StepForward, P, Tone::Steel},
    {301, Glyph::StepForward, H, Tone::Steel},
    {296, Glyph::StepBackward, N, Tone::Steel}, {295, Glyph::StepBackward, P, Tone::Steel},
    {297, Glyph::StepBackward, H, Tone::Steel},
    {263, Glyph::Last, N, Tone::Steel},       {243, Glyph::Last, P, Tone::Steel},
    {265, Glyph::Last, H, Tone::Steel},
    {257, Glyph::First, N, Tone::Steel},      {255, Glyph::First, P, Tone::Steel},
    {259, Glyph::First, H, Tone::Steel},
    {304, Glyph::Stop, N, Tone::Steel},       {293, Glyph::Stop, P, Tone::Steel},
    {305, Glyph::Stop, H, Tone::Steel},       {302, Glyph::Stop, D, Tone::Steel},
    {355, Glyph::Print, N, Tone::Grey},       {359, Glyph::Print, P, Tone::Grey},
    {358, Glyph::Print, H, Tone::Grey},       {356, Glyph::Print, D, Tone::Grey},
    {360, Glyph::Folder, N, Tone::Grey},      {363, Glyph::Folder, P, Tone::Grey},
    {362, Glyph::Folder, H, Tone::Grey},      {361, Glyph::Folder, D, Tone::Grey},
    {373, Glyph::FolderClose, N, Tone::Grey}, {376, Glyph::FolderClose, P, Tone::Grey},
    {374, Glyph::FolderClose, H, Tone::Grey}, {375, Glyph::FolderClose, D, Tone::Grey},
    {365, Glyph::Save, N, Tone::Grey},        {368, Glyph::Save, P, Tone::Grey},
    {367, Glyph::Save, H, Tone::Grey},        {366, Glyph::Save, D, Tone::Grey},
    {348, Glyph::TextOk, N, Tone::Dialog},    {347, Glyph::TextOk, P, Tone::Dialog},
    {345, Glyph::TextOk, H, Tone::Dialog},    {346, Glyph::TextOk, D, Tone::Dialog},
    {344, Glyph::TextCancel, N, Tone::Dialog}, {343, Glyph::TextCancel, P, Tone::Dialog},
    {341, Glyph::TextCancel, H, Tone::Dialog}, {342, Glyph::TextCancel, D, Tone::Dialog},
    {352, Glyph::DialogClose, N, Tone::Dialog}, {351, Glyph::DialogClose, P, Tone::Dialog},
    {349, Glyph::DialogClose, H, Tone::Dialog}, {350, Glyph::DialogClose, D, Tone::Dialog},
};

// One function per number, with the same (painter, size) signature as the background functions, so
// the registrar can hold a plain function pointer. The search is linear over kFaces, and a number
// with no row draws nothing.
template <int kNumber>
void Face(QPainter& p, const QSize& size) {
  for (const FaceSpec& look : kFaces) {
    if (look.number == kNumber) DrawFace(p, size, look);
  }
}

// ---- the main window's background ----

// A sunken well around a hosted control: a dark line outside, a light one below and right.
void Well(QPainter& p, const QRect& inside) {
  // Antialiasing off keeps these one-pixel lines on whole pixels. It stays off afterward, and
  // later helpers such as Panel turn it back on themselves.
  p.setRenderHint(QPainter::Antialiasing, false);
  // Grows the box by two pixels at the top and left and by one at the bottom and right. QRect's
  // right and bottom are the last pixel inside, so the bevel lines sit just outside the near-black
  // frame around the control.
  const QRect r = inside.adjusted(-2, -2, 1, 1);
  // Dark top and left edges with light bottom and right edges make the area look sunken.
  p.setPen(QColor(84, 84, 84));
  p.drawLine(r.topLeft(), r.topRight());
  p.drawLine(r.topLeft(), r.bottomLeft());
  p.setPen(QColor(176, 176, 176));
  p.drawLine(r.bottomLeft(), r.bottomRight());
  p.drawLine(r.topRight(), r.bottomRight());
  p.setPen(QColor(40, 40, 40));
  p.drawRect(inside.adjusted(-1, -1, 0, 0));
}

// A group panel: a slightly lighter raised plate with rounded corners.
void Panel(QPainter& p, const QRect& r) {
  p.setRenderHint(QPainter::Antialiasing, true);
  QPainterPath path;
  // The half-pixel inset puts the one-pixel outline on pixel centres, so antialiasing keeps it
  // sharp.
  path.addRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
  QLinearGradient g(r.topLeft(), r.bottomLeft());
  g.setColorAt(0, QColor(136, 136, 136));
  g.setColorAt(1, QColor(125, 125, 125));
  p.fillPath(path, g);
  p.setPen(QPen(QColor(96, 96, 96), 1));
  p.drawPath(path);
  QPainterPath inner;
  inner.addRoundedRect(QRectF(r).adjusted(1.5, 1.5, -1.5, -1.5), 5, 5);
  p.setPen(QPen(QColor(160, 160, 160), 1));
  p.drawPath(inner);
}

// Draws bold text at px pixels in the given box and alignment. The default colour is kPanelText
// from the style header.
void Label(QPainter& p, const QRect& r, const QString& text, int px, Qt::Alignment align,
           const QColor& colour = kPanelText) {
  QFont f(QStringLiteral("DejaVu Sans"));
  f.setPixelSize(px);
  f.setBold(true);
  p.setFont(f);
  // A dark copy one pixel lower is drawn first, so the coloured text on top has a drop shadow.
  p.setPen(QColor(70, 70, 70));
  p.drawText(r.translated(0, 1), align, text);
  p.setPen(colour);
  p.drawText(r, align, text);
}

// Declared here because the two backgrounds call it before its definition below.
void DrawProgramMark(QPainter& p, const QRectF& r);

// Paints the whole main window at 1024x768. The positions here are fixed pixels that must match
// where the window places its controls.
void DrawMainBackground(QPainter& p, const QSize& size) {
  const QRect all(QPoint(0, 0), size);
  p.fillRect(all, kPanelGrey);
  // A faint vertical sheen so that the large grey plane is not flat.
  QLinearGradient sheen(0, 0, 0, size.height());
  sheen.setColorAt(0, QColor(255, 255, 255, 10));
  sheen.setColorAt(1, QColor(0, 0, 0, 14));
  // The gradient only goes from a slight white tint at the top to a slight dark tint at the bottom
  // over the flat grey fill.
  p.fillRect(all, sheen);

  // Caption strip with the program's mark and name.
  const QRect caption(0, 0, size.width(), 31);
  FillVertical(p, caption, QColor(98, 98, 98), QColor(76, 76, 76));
  p.setPen(QColor(58, 58, 58));
  p.drawLine(0, 31, size.width(), 31);
  p.setPen(QColor(150, 150, 150));
  p.drawLine(0, 32, size.width(), 32);
  // The mark is 21 px square, so DrawProgramMark's unit is 21/32 of a pixel.
  DrawProgramMark(p, QRectF(10, 5, 21, 21));
  Label(p, QRect(38, 4, 300, 23), QStringLiteral("Korvelle"), 15,
        Qt::AlignLeft | Qt::AlignVCenter, QColor(235, 235, 235));
  Label(p, QRect(118, 5, 300, 23), QStringLiteral("DVR backup player"), 11,
        Qt::AlignLeft | Qt::AlignVCenter, QColor(185, 185, 185));

  // Outer bevel of the whole window.
  p.setRenderHint(QPainter::Antialiasing, false);
  // The bevel surrounds the last pixel row and column, hence the -1 on the right and bottom.
  Bevel(p, all.adjusted(0, 0, -1, -1), false, QColor(125, 125, 125));

  // Wells for the viewer (dark until the viewer covers it), the timeline with its scroller.
  p.fillRect(QRect(13, 38, 802, 586), QColor(18, 20, 24));
  Well(p, QRect(13, 38, 802, 586));
  Well(p, QRect(13, 636, 752, 117));

  // Right column: clock, medium, logo plate, calendar, picture and sound, tools, transport.
  Well(p, QRect(827, 38, 188, 82));
  Panel(p, QRect(822, 122, 197, 38));
  Panel(p, QRect(822, 166, 197, 104));
  DrawProgramMark(p, QRectF(836, 186, 40, 40));
  Label(p, QRect(884, 182, 130, 26), QStringLiteral("Korvelle"), 20,
        Qt::AlignLeft | Qt::AlignVCenter, QColor(238, 238, 238));
  Label(p, QRect(884, 206, 130, 20), QStringLiteral("Velmora DVR"), 11,
        Qt::AlignLeft | Qt::AlignVCenter, QColor(200, 200, 200));
  Label(p, QRect(832, 236, 180, 26), QStringLiteral("Connect  \u2022  Pick a day  \u2022  Play"),
        10, Qt::AlignCenter, QColor(205, 205, 205));
  Well(p, QRect(827, 277, 187, 151));

  Panel(p, QRect(822, 432, 197, 96));
  Label(p, QRect(829, 440, 44, 22), QStringLiteral("VOL"), 11, Qt::AlignLeft | Qt::AlignVCenter);
  Label(p, QRect(829, 474, 44, 22), QStringLiteral("BRT"), 11, Qt::AlignLeft | Qt::AlignVCenter);
  Label(p, QRect(829, 500, 44, 22), QStringLiteral("CON"), 11, Qt::AlignLeft | Qt::AlignVCenter);
  // Sunken read-out fields around the three numeric statics (900, y, 30 x 16).
  for (int y : {443, 477, 503}) {
    const QRect field(898, y - 2, 34, 20);
    // Set again for every field because the previous Label leaves antialiasing as Panel turned it
    // on.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(field, kPanelGrey);
    Bevel(p, field, true, QColor(125, 125, 125));
  }
  p.setPen(QColor(100, 100, 100));
  // Separates the VOL row from the BRT and CON rows below it.
  p.drawLine(829, 469, 1012, 469);

  Panel(p, QRect(822, 532, 197, 94));
  Label(p, QRect(830, 540, 180, 30), QStringLiteral("Shown frame"), 11,
        Qt::AlignLeft | Qt::AlignVCenter, QColor(200, 200, 200));
  Panel(p, QRect(822, 627, 197, 132));

}

// The program's mark: a dark rounded plate with a film frame and a play triangle.
void DrawProgramMark(QPainter& p, const QRectF& r) {
  // save and restore keep this function's render hint, pen and brush from leaking into the caller,
  // who keeps drawing labels afterward.
  p.save();
  p.setRenderHint(QPainter::Antialiasing, true);
  // The mark is designed on a 32-unit square scaled by the width only, so r should be square.
  // Example: the 40 px plate gives u = 1.25, and the 32x32 icon gives u = 1.
  const double u = r.width() / 32.0;
  QPainterPath plate;
  plate.addRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 6 * u, 6 * u);
  QLinearGradient g(r.topLeft(), r.bottomLeft());
  g.setColorAt(0, QColor(30, 70, 110));
  g.setColorAt(1, QColor(7, 36, 68));
  p.fillPath(plate, g);
  p.setPen(QPen(QColor(150, 190, 225), std::max(1.0, u)));
  p.drawPath(plate);
  // Film perforations along top and bottom.
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(150, 190, 225, 200));
  // Five perforations per edge, 3 units wide, at 5, 10, 15, 20 and 25 units from the left; the top
  // row is 4 units down and the bottom row 6.5 units up.
  for (int i = 0; i < 5; ++i) {
    p.drawRect(QRectF(r.left() + (5 + 5 * i) * u, r.top() + 4 * u, 3 * u, 2.5 * u));
    p.drawRect(QRectF(r.left() + (5 + 5 * i) * u, r.bottom() - 6.5 * u, 3 * u, 2.5 * u));
  }
  QPolygonF play;
  // The play triangle spans 12 to 23 units across and 10 to 22 units down.
  play << QPointF(r.left() + 12 * u, r.top() + 10 * u)
       << QPointF(r.left() + 23 * u, r.top() + 16 * u)
       << QPointF(r.left() + 12 * u, r.top() + 22 * u);
  p.setBrush(QColor(52, 201, 255));
  p.drawPolygon(play);
  p.restore();
}

// The icon is the mark scaled to fill the whole bitmap.
void DrawIcon(QPainter& p, const QSize& size) {
  DrawProgramMark(p, QRectF(0, 0, size.width(), size.height()));
}

// ---- the small dialogs' backgrounds ----

void DialogBackground(QPainter& p, const QSize& size) {
  const QRect all(QPoint(0, 0), size);
  // The body is the boxes' flat grey, the colour their texts paint behind themselves.
  p.fillRect(all, kDialogGrey);
  // A caption band under the close button, as on the main window, in the dialog's greys.
  FillVertical(p, QRect(0, 0, size.width(), 29), QColor(112, 112, 112), QColor(92, 92, 92));
  p.setPen(QColor(70, 70, 70));
  p.drawLine(0, 29, size.width(), 29);
  DrawProgramMark(p, QRectF(8, 5, 19, 19));
  Label(p, QRect(33, 3, 250, 23), QStringLiteral("Korvelle"), 13,
        Qt::AlignLeft | Qt::AlignVCenter, QColor(235, 235, 235));
  // A rounded outline that follows the box's rounded window region.
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setPen(QPen(QColor(90, 90, 90), 1.5));
  p.setBrush(Qt::NoBrush);
  // With a 1.5 px pen, insetting by half the pen width keeps the whole stroke inside the bitmap.
  p.drawRoundedRect(QRectF(all).adjusted(0.75, 0.75, -0.75, -0.75), 10, 10);
}

// Each entry gives the set name, bitmap number, width, height, description and draw function. Each
// Face<n> here needs a kFaces row with the same n, and the width and height here set the h that
// scales its glyph.
const BitmapRegistrar kKorvelle({
    {"korvelle", 321, 1024, 768, "main window background", &DrawMainBackground},
    {"korvelle", 339, 32, 32, "program icon", &DrawIcon},
    {"korvelle", 353, 450, 130, "about and wait box background", &DialogBackground},
    {"korvelle", 340, 300, 130, "confirmation box background", &DialogBackground},
    {"korvelle", 329, 22, 21, "minimize, normal", &Face<329>},
    {"korvelle", 328, 22, 21, "minimize, pressed", &Face<328>},
    {"korvelle", 322, 22, 21, "minimize, hover", &Face<322>},
    {"korvelle", 327, 22, 21, "minimize, disabled", &Face<327>},
    {"korvelle", 325, 22, 21, "close, normal", &Face<325>},
    {"korvelle", 324, 22, 21, "close, pressed", &Face<324>},
    {"korvelle", 326, 22, 21, "close, hover", &Face<326>},
    {"korvelle", 323, 22, 21, "close, disabled", &Face<323>},
    {"korvelle", 233, 37, 28, "connect, normal", &Face<233>},
    {"korvelle", 231, 37, 28, "connect, pressed", &Face<231>},
    {"korvelle", 235, 37, 28, "connect, hover", &Face<235>},
    {"korvelle", 229, 37, 28, "connect, disabled while a file is open", &Face<229>},
    {"korvelle", 207, 37, 28, "disconnect", &Face<207>},
    {"korvelle", 280, 41, 28, "next channels, normal", &Face<280>},
    {"korvelle", 279, 41, 28, "next channels, pressed", &Face<279>},
    {"korvelle", 281, 41, 28, "next channels, hover", &Face<281>},
    {"korvelle", 288, 41, 28, "reload, normal", &Face<288>},
    {"korvelle", 287, 41, 28, "reload, pressed", &Face<287>},
    {"korvelle", 289, 41, 28, "reload, hover", &Face<289>},
    {"korvelle", 286, 41, 28, "reload, disabled", &Face<286>},
    {"korvelle", 217, 18, 18, "minus, normal", &Face<217>},
    {"korvelle", 215, 18, 18, "minus, pressed", &Face<215>},
    {"korvelle", 219, 18, 18, "minus, hover", &Face<219>},
    {"korvelle", 212, 18, 18, "minus, disabled", &Face<212>},
    {"korvelle", 268, 17, 18, "plus, normal", &Face<268>},
    {"korvelle", 267, 17, 18, "plus, pressed", &Face<267>},
    {"korvelle", 269, 17, 18, "plus, hover", &Face<269>},
    {"korvelle", 266, 17, 18, "plus, disabled", &Face<266>},
    {"korvelle", 272, 42, 27, "mute on (sound plays), normal", &Face<272>},
    {"korvelle", 271, 42, 27, "mute on, pressed", &Face<271>},
    {"korvelle", 261, 42, 27, "mute on, hover", &Face<261>},
    {"korvelle", 270, 42, 27, "mute on, disabled", &Face<270>},
    {"korvelle", 276, 42, 27, "mute off (muted), normal", &Face<276>},
    {"korvelle", 275, 42, 27, "mute off, pressed", &Face<275>},
    {"korvelle", 277, 42, 27, "mute off, hover", &Face<277>},
    {"korvelle", 274, 42, 27, "mute off, disabled", &Face<274>},
    {"korvelle", 225, 42, 27, "picture defaults, normal", &Face<225>},
    {"korvelle", 203, 42, 27, "picture defaults, pressed", &Face<203>},
    {"korvelle", 227, 42, 27, "picture defaults, hover", &Face<227>},
    {"korvelle", 220, 42, 27, "picture defaults, disabled", &Face<220>},
    {"korvelle", 312, 48, 40, "view original, normal", &Face<312>},
    {"korvelle", 311, 48, 40, "view original, pressed", &Face<311>},
    {"korvelle", 303, 48, 40, "view original, hover", &Face<303>},
    {"korvelle", 310, 48, 40, "view original, disabled", &Face<310>},
    {"korvelle", 320, 46, 40, "view single, normal", &Face<320>},
    {"korvelle", 319, 46, 40, "view single, pressed", &Face<319>},
    {"korvelle", 313, 46, 40, "view single, hover", &Face<313>},
    {"korvelle", 318, 46, 40, "view single, disabled", &Face<318>},
    {"korvelle", 316, 46, 40, "view quad, normal", &Face<316>},
    {"korvelle", 315, 46, 40, "view quad, pressed", &Face<315>},
    {"korvelle", 317, 46, 40, "view quad, hover", &Face<317>},
    {"korvelle", 314, 46, 40, "view quad, disabled", &Face<314>},
    {"korvelle", 308, 46, 40, "view ninefold, normal", &Face<308>},
    {"korvelle", 307, 46, 40, "view ninefold, pressed", &Face<307>},
    {"korvelle", 309, 46, 40, "view ninefold, hover", &Face<309>},
    {"korvelle", 306, 46, 40, "view ninefold, disabled", &Face<306>},
    {"korvelle", 284, 94, 47, "play, normal", &Face<284>},
    {"korvelle", 273, 94, 47, "play, pressed and disabled", &Face<273>},
    {"korvelle", 285, 94, 47, "play, hover", &Face<285>},
    {"korvelle", 292, 94, 47, "reverse play, normal", &Face<292>},
    {"korvelle", 291, 94, 47, "reverse play, pressed and disabled", &Face<291>},
    {"korvelle", 283, 94, 47, "reverse play, hover", &Face<283>},
    {"korvelle", 249, 48, 39, "fast forward, normal", &Face<249>},
    {"korvelle", 247, 48, 39, "fast forward, pressed and disabled", &Face<247>},
    {"korvelle", 251, 48, 39, "fast forward, hover", &Face<251>},
    {"korvelle", 241, 48, 39, "fast backward, normal", &Face<241>},
    {"korvelle", 239, 48, 39, "fast backward, pressed and disabled", &Face<239>},
    {"korvelle", 222, 48, 39, "fast backward, hover", &Face<222>},
    {"korvelle", 300, 46, 39, "step forward, normal and disabled", &Face<300>},
    {"korvelle", 299, 46, 39, "step forward, pressed", &Face<299>},
    {"korvelle", 301, 46, 39, "step forward, hover", &Face<301>},
    {"korvelle", 296, 46, 39, "step backward, normal and disabled", &Face<296>},
    {"korvelle", 295, 46, 39, "step backward, pressed", &Face<295>},
    {"korvelle", 297, 46, 39, "step backward, hover", &Face<297>},
    {"korvelle", 263, 48, 39, "go to last, normal and disabled", &Face<263>},
    {"korvelle", 243, 48, 39, "go to last, pressed", &Face<243>},
    {"korvelle", 265, 48, 39, "go to last, hover", &Face<265>},
    {"korvelle", 257, 48, 39, "go to first, normal and disabled", &Face<257>},
    {"korvelle", 255, 48, 39, "go to first, pressed", &Face<255>},
    {"korvelle", 259, 48, 39, "go to first, hover", &Face<259>},
    {"korvelle", 304, 92, 39, "stop, normal", &Face<304>},
    {"korvelle", 293, 92, 39, "stop, pressed", &Face<293>},
    {"korvelle", 305, 92, 39, "stop, hover", &Face<305>},
    {"korvelle", 302, 92, 39, "stop, disabled", &Face<302>},
    {"korvelle", 355, 46, 44, "print, normal", &Face<355>},
    {"korvelle", 359, 46, 44, "print, pressed", &Face<359>},
    {"korvelle", 358, 46, 44, "print, hover", &Face<358>},
    {"korvelle", 356, 46, 44, "print, disabled", &Face<356>},
    {"korvelle", 360, 46, 44, "file open, normal", &Face<360>},
    {"korvelle", 363, 46, 44, "file open, pressed", &Face<363>},
    {"korvelle", 362, 46, 44, "file open, hover", &Face<362>},
    {"korvelle", 361, 46, 44, "file open, disabled", &Face<361>},
    {"korvelle", 373, 46, 44, "file close, normal", &Face<373>},
    {"korvelle", 376, 46, 44, "file close, pressed", &Face<376>},
    {"korvelle", 374, 46, 44, "file close, hover", &Face<374>},
    {"korvelle", 375, 46, 44, "file close, disabled", &Face<375>},
    {"korvelle", 365, 46, 44, "save(jpg), normal", &Face<365>},
    {"korvelle", 368, 46, 44, "save(jpg), pressed", &Face<368>},
    {"korvelle", 367, 46, 44, "save(jpg), hover", &Face<367>},
    {"korvelle", 366, 46, 44, "save(jpg), disabled", &Face<366>},
    {"korvelle", 348, 76, 36, "OK, normal", &Face<348>},
    {"korvelle", 347, 76, 36, "OK, pressed", &Face<347>},
    {"korvelle", 345, 76, 36, "OK, hover", &Face<345>},
    {"korvelle", 346, 76, 36, "OK, disabled", &Face<346>},
    {"korvelle", 344, 76, 36, "Cancel, normal", &Face<344>},
    {"korvelle", 343, 76, 36, "Cancel, pressed", &Face<343>},
    {"korvelle", 341, 76, 36, "Cancel, hover", &Face<341>},
    {"korvelle", 342, 76, 36, "Cancel, disabled", &Face<342>},
    {"korvelle", 352, 22, 21, "dialog close, normal", &Face<352>},
    {"korvelle", 351, 22, 21, "dialog close, pressed", &Face<351>},
    {"korvelle", 349, 22, 21, "dialog close, hover", &Face<349>},
    {"korvelle", 350, 22, 21, "dialog close, disabled", &Face<350>},
});

}  // namespace
}  // namespace bitmapgen
