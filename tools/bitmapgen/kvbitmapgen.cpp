// Renders one module's bitmaps from the table into PNG files named <number>.png and writes
// a Qt resource collection for them under the prefix /<module>.
//   kvbitmapgen <module> <output folder>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QTextStream>
#include <cstdio>
#include <cstdlib>

#include "tools/bitmapgen/bitmap_table.h"

namespace bitmapgen {

// The table is a function-local static, so registrars running during static initialisation in
// other files can append to it before main, whatever order the files initialise in.
std::vector<BitmapEntry>& Table() {
  static std::vector<BitmapEntry> table;
  return table;
}
const std::vector<BitmapEntry>& AllBitmaps() { return Table(); }
// Entries are kept in registration order, and duplicate numbers are not checked.
BitmapRegistrar::BitmapRegistrar(std::initializer_list<BitmapEntry> entries) {
  Table().insert(Table().end(), entries.begin(), entries.end());
}

}  // namespace bitmapgen

int main(int argc, char** argv) {
  // The exit code is 2 for wrong usage and 1 for any failure after that.
  if (argc != 3) {
    std::fprintf(stderr, "usage: kvbitmapgen MODULE OUTPUT_FOLDER\n");
    return 2;
  }
  // The offscreen platform has to be set before QGuiApplication is built, so the tool runs without
  // a display.
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QGuiApplication app(argc, argv);
  const QString module = QString::fromUtf8(argv[1]);
  const QString out = QString::fromUtf8(argv[2]);
  QDir().mkpath(out);

  QString qrc;
  QTextStream qs(&qrc);
  qs << "<RCC>\n  <qresource prefix=\"/" << module << "\">\n";
  int count = 0;
  for (const bitmapgen::BitmapEntry& e : bitmapgen::AllBitmaps()) {
    // The module must match exactly; entries for other modules are skipped.
    if (module != QLatin1String(e.module)) continue;
    QImage image(e.width, e.height, QImage::Format_ARGB32);
    // Start from transparent, so any pixel the draw function leaves untouched stays clear.
    image.fill(Qt::transparent);
    {
      // The painter's scope closes before the save, so painting is finished when the PNG is
      // written.
      QPainter painter(&image);
      e.draw(painter, image.size());
    }
    const QString name = QString::number(e.number) + QStringLiteral(".png");
    // The first failed write stops the run: PNGs already written stay, and no qrc file is written.
    if (!image.save(out + QLatin1Char('/') + name, "PNG")) {
      std::fprintf(stderr, "kvbitmapgen: cannot write %s\n", qPrintable(name));
      return 1;
    }
    qs << "    <file>" << name << "</file>\n";
    ++count;
  }
  qs << "  </qresource>\n</RCC>\n";
  // If nothing matched the module, no qrc file is written.
  if (count == 0) {
    std::fprintf(stderr, "kvbitmapgen: no bitmaps for module %s\n", argv[1]);
    return 1;
  }
  // The collection is named <module>_bitmaps.qrc and is written only after every PNG has been
  // saved.
  QFile f(out + QLatin1Char('/') + module + QStringLiteral("_bitmaps.qrc"));
  if (!f.open(QIODevice::WriteOnly) || f.write(qrc.toUtf8()) < 0) return 1;
  return 0;
}
