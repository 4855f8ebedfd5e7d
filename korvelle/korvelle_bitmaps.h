#pragma once
// The main program's bitmaps, ":/korvelle/<number>.png", drawn by the bitmap generator.
#include <QPixmap>
#include <QString>

namespace korvelle {

// "korvelle": the module name the skinned buttons load from; initialises the resources.
QString KorvelleBitmapModule();
QPixmap LoadKorvelleBitmap(int number);

}  // namespace korvelle
