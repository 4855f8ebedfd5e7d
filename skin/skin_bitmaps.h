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

}  // namespace korvelle
