#pragma once
// Fonts chosen the way the skinned windows' designs give them: a face name, a height in
// pixels with its sign, and a weight.
//
//   height > 0: the cell height (ascent + descent) is at most that many pixels;
//   height < 0: the character height (the em size) is -height pixels;
//   height = 0: a default size of 12 pixels em.
//   weight: 100..900 (400 normal, 700 bold); 0 means normal.
//
// Faces: "Arial" maps to "Liberation Sans" (same metrics), "Times New Roman" to "Liberation
// Serif", "Courier New" to "Liberation Mono"; "Verdana" and "Tahoma" fall back to "DejaVu
// Sans" (the Verdana-like face of the system). The asked face comes first, so an installed
// original wins; a face that is missing falls back quietly to "Liberation Sans".
//
// Place text with GdiTextOut (skin/gdi_text.h), which puts the top of the cell at y, as the
// designs' coordinates mean.
#include <QFont>
#include <QString>

namespace korvelle {

QFont MakeGdiFont(const QString& face, int height, int weight = 400, bool italic = false,
                  bool underline = false);

}  // namespace korvelle
