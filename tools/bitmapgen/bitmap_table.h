#pragma once
// The table the bitmap generator renders from. Each module's bitmaps are entries in a file
// tables/<module>.cpp; adding a bitmap is adding one entry:
//
//   static const BitmapRegistrar kRenderer({
//       {"renderer", 101, 21, 20, "speaker, sound on", &DrawSpeakerOn},
//   });
#include <QPainter>
#include <QSize>
#include <initializer_list>
#include <vector>

namespace bitmapgen {

struct BitmapEntry {
  const char* module;       // resource prefix: ":/<module>/<number>.png"
  int number;               // the resource number the code asks for
  int width;
  int height;
  const char* description;
  // Draws the whole picture into a painter over a transparent image of width x height.
  void (*draw)(QPainter& painter, const QSize& size);
};

const std::vector<BitmapEntry>& AllBitmaps();

struct BitmapRegistrar {
  BitmapRegistrar(std::initializer_list<BitmapEntry> entries);
};

}  // namespace bitmapgen
