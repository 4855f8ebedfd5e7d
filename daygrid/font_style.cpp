/*
 * Builds each calendar font through MakeGdiFont from GDI-style integer arguments, turning the
 * flags into a weight and two booleans, and stores the colour beside it.
 */
#include "daygrid/font_style.h"

#include "skin/gdi_font.h"

namespace daygrid {

FontStyle::FontStyle(const QString& face, int height, int bold, int italic, int underline,
                     const QColor& colour)
    : font(korvelle::MakeGdiFont(face, height, bold == 1 ? 700 : 100, italic != 0,
                                 underline != 0)),
      colour(colour) {}

}  // namespace daygrid
