/*
 * Builds QFonts from the designs' GDI-style face, signed height and weight. Families lists the
 * asked face first, then a substitute, then Liberation Sans, and Qt uses the first one installed.
 * MakeGdiFont clamps the weight and turns the height into a pixel size, measuring ascent plus
 * descent for positive heights.
 */
#include "skin/gdi_font.h"

#include <QFontMetrics>
#include <QStringList>
#include <algorithm>
#include <cmath>

namespace korvelle {
namespace {

QStringList Families(const QString& face) {
  QStringList families{face};
  const QString f = face.toLower();
  if (f == QLatin1String("arial") || f == QLatin1String("ms sans serif") ||
      f == QLatin1String("system")) {
    families << QStringLiteral("Liberation Sans");
  } else if (f == QLatin1String("times new roman")) {
    families << QStringLiteral("Liberation Serif");
  } else if (f == QLatin1String("courier new")) {
    families << QStringLiteral("Liberation Mono");
  } else if (f == QLatin1String("tahoma")) {
    families << QStringLiteral("DejaVu Sans Condensed") << QStringLiteral("DejaVu Sans");
  } else if (f == QLatin1String("verdana")) {
    families << QStringLiteral("DejaVu Sans");
  }
  families << QStringLiteral("Liberation Sans");
  // Drops the second Liberation Sans that Arial and the other sans faces would otherwise list
  // twice.
  families.removeDuplicates();
  return families;
}

int CellHeight(QFont font, int pixelSize) {
  font.setPixelSize(pixelSize);
  const QFontMetrics fm(font);
  return fm.ascent() + fm.descent();
}

}  // namespace

QFont MakeGdiFont(const QString& face, int height, int weight, bool italic, bool underline) {
  QFont font;
  font.setFamilies(Families(face));
  // Zero or negative weights mean normal (400); other weights are clamped, so 1000 becomes 900.
  font.setWeight(static_cast<QFont::Weight>(weight <= 0 ? 400 : std::clamp(weight, 100, 900)));
  font.setItalic(italic);
  font.setUnderline(underline);
  font.setStyleStrategy(QFont::PreferAntialias);
  if (height < 0) {
    font.setPixelSize(-height);
  } else if (height == 0) {
    font.setPixelSize(12);
  } else {
    // The em size whose cell fits the height: estimate from a large size, then settle on
    // the largest size whose cell is not taller.
    constexpr int kProbe = 200;
    const double ratio = static_cast<double>(CellHeight(font, kProbe)) / kProbe;
    // Suppose the 200-pixel probe measures a 230-pixel cell: the ratio is 1.15, and height 21
    // starts at lround(18.26) = 18. The loops then step down until the cell fits, and up while the
    // next size still fits, never going below 1.
    int size = std::max(1, static_cast<int>(std::lround(height / (ratio > 0 ? ratio : 1.0))));
    while (size > 1 && CellHeight(font, size) > height) --size;
    while (CellHeight(font, size + 1) <= height) ++size;
    font.setPixelSize(size);
  }
  return font;
}

}  // namespace korvelle
