/*
 * Registers the compiled-in bitmap resources once, on the first request for the module name, and
 * loads numbered bitmaps from that module.
 */
#include "korvelle/korvelle_bitmaps.h"

#include "skin/skin_bitmaps.h"

static void InitKorvelleBitmaps() { Q_INIT_RESOURCE(korvelle_bitmaps); }

namespace korvelle {

QString KorvelleBitmapModule() {
  static const bool initialised = (InitKorvelleBitmaps(), true);
  (void)initialised;
  return QStringLiteral("korvelle");
}

QPixmap LoadKorvelleBitmap(int number) {
  return LoadModuleBitmap(KorvelleBitmapModule(), number);
}

}  // namespace korvelle
