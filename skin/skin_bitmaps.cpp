#include "skin/skin_bitmaps.h"

namespace korvelle {

QPixmap LoadModuleBitmap(const QString& module, int number) {
  if (module.isEmpty() || number <= 0) return QPixmap();
  return QPixmap(QStringLiteral(":/%1/%2.png").arg(module).arg(number));
}

}  // namespace korvelle
