#pragma once
// Shared drawing helpers, so that every module's bitmaps share one look.
#include <QColor>
#include <QPainter>
#include <QRect>
#include <QString>

namespace bitmapgen {

// The main window's palette: mid grey with light text.
inline const QColor kPanelGrey(125, 125, 125);
inline const QColor kPanelText(215, 215, 215);
// The dialogs' palette: black on light grey.
inline const QColor kDialogGrey(235, 235, 235);
// The timeline's and calendar's palette.
inline const QColor kNavy(7, 36, 68);
inline const QColor kSlate(84, 102, 124);

// A vertical gradient from top to bottom colour.
void FillVertical(QPainter& p, const QRect& r, const QColor& top, const QColor& bottom);
// A raised (or, with sunken, pressed-in) bevel one pixel wide inside r.
void Bevel(QPainter& p, const QRect& r, bool sunken, const QColor& base);
// A rounded face with a soft gradient and a bevel, the common look of a button face.
void ButtonFace(QPainter& p, const QRect& r, const QColor& base, bool pressed, bool hover,
                bool disabled, int radius = 3);
// A solid triangle pointing in one of 'l', 'r', 'u', 'd', centred in r.
void Arrow(QPainter& p, const QRect& r, char direction, const QColor& colour);
// Text centred in r with a pixel size, in the given colour.
void CentredText(QPainter& p, const QRect& r, const QString& text, int pixelSize,
                 const QColor& colour, bool bold = true);

}  // namespace bitmapgen
