/*
 * Builds resource paths of the form ":/<module>/<number>.png". LoadSkinBitmap registers the kit's
 * resources once, through a function-local static, before its first load. An empty module or a
 * non-positive number gives a null pixmap.
 */
#include "skin/skin_bitmaps.h"

#include <QtGlobal>

// Q_INIT_RESOURCE must be used outside any namespace.
static void InitSkinBitmaps() { Q_INIT_RESOURCE(skin_bitmaps); }

namespace korvelle {

QPixmap LoadModuleBitmap(const QString& module, int number) {
  if (module.isEmpty() || number <= 0) return QPixmap();
  return QPixmap(QStringLiteral(":/%1/%2.png").arg(module).arg(number));
}

QPixmap LoadSkinBitmap(int number) {
  static const bool initialised = (InitSkinBitmaps(), true);
  (void)initialised;
  return LoadModuleBitmap(QStringLiteral("skin"), number);
}

}  // namespace korvelle
