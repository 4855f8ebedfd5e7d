#pragma once
// Loading a module's bitmap resources by number.
//
// The bitmap generator compiles each module's bitmaps into Qt resources under the module's
// own prefix, ":/<module>/<number>.png" (the numbers overlap between modules). The module
// that owns them calls Q_INIT_RESOURCE(<module>_bitmaps) once before the first load; the
// kit's own bitmaps ("skin", 330-338) are initialised by the kit itself.
#include <QPixmap>
#include <QString>

namespace korvelle {

// The bitmap <number> of <module>; a null pixmap when there is none.
QPixmap LoadModuleBitmap(const QString& module, int number);

// The kit's own bitmaps (module "skin"): 330 clock panel background, 331 scroll track,
// 332 scroll down arrow, 333 combo hover arrow, 334 scroll thumb, 335 scroll up arrow,
// 336 combo disabled arrow, 337 combo pressed arrow, 338 combo normal arrow.
QPixmap LoadSkinBitmap(int number);

}  // namespace korvelle
