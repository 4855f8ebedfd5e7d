#pragma once
// A bilinear stretch of a 32-bit picture (xRGB, X byte 0xFF) into one of another size:
// pixel centre mapped onto pixel centre, clamped at the edges, weights in 64ths of a pixel.
// Separable: each source row needed is filtered horizontally once (kept in a ring of two
// rows), then two such rows are blended into each output row. SIMD kernels where the CPU
// has them, plain C++ elsewhere; all give the same bytes.
//
// An object keeps its tables and row buffers between calls (built again only when a size
// changes); it is not shared between threads.
#include <QRect>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "renderer/bilinear_stretch_kernels.h"

namespace korvelle {

class CBilinearStretch {
 public:
  // The best the CPU runs, or at most the level named (tests compare them).
  enum class Kernel { Best, Avx512, Avx2, Ssse3, Plain };

  explicit CBilinearStretch(Kernel kernel = Kernel::Best);
  // The level used: Avx512, Avx2, Ssse3 or Plain.
  Kernel Used() const;

  // Stretches a source of srcWidth x srcHeight pixels (src at its top-left pixel, srcStride
  // bytes a row) onto dstWidth x dstHeight output pixels and writes the output pixels inside
  // part, the part's top-left pixel at dst. Nothing outside the source rectangle is read.
  void Stretch(const std::uint32_t* src, std::ptrdiff_t srcStride, int srcWidth, int srcHeight,
               int dstWidth, int dstHeight, const QRect& part, std::uint32_t* dst,
               std::ptrdiff_t dstStride);

  // The same in steps, for output written a band of rows at a time: Start takes the source,
  // the output size and the output columns [left, right); Rows writes the output rows
  // [top, bottom) of those columns, pixel (left, top) at dst. Each source row is filtered
  // once across the bands of one start. False (nothing to write) for empty sizes.
  bool Start(const std::uint32_t* src, std::ptrdiff_t srcStride, int srcWidth, int srcHeight,
             int dstWidth, int dstHeight, int left, int right);
  void Rows(int top, int bottom, std::uint32_t* dst, std::ptrdiff_t dstStride);

 private:
  // For each output pixel along one axis: the first of the two source pixels blended and the
  // weight (0..64) of the second; the first has 64 minus it. The second lies inside the
  // source whenever its weight is not 0.
  struct Axis {
    int srcSize = -1, dstSize = -1;
    std::vector<std::int32_t> index;
    std::vector<std::uint8_t> weight;
  };
  static void BuildAxis(Axis& axis, int srcSize, int dstSize, int padding);
  void BuildColumns(int srcWidth, int dstWidth);
  struct WindowTables {
    std::vector<std::int32_t> base;
    std::vector<std::int8_t> shuffle;
  };
  bilinear::Windows BuildWindows(WindowTables& windows, int columns, int pixels);
  // The horizontally filtered source row sy (output column x at [x]); keep is the ring slot
  // that must not be replaced, or -1.
  const std::uint32_t* Row(int sy, int keep, int* slot);

  bilinear::Level level_ = bilinear::Level::Plain;
  Axis columns_, rows_;
  std::vector<std::int8_t> weightPairs_;
  WindowTables pairs_, octets_;
  bilinear::ColumnTables tables_;
  std::vector<std::uint32_t> ring_[2];
  int ringRow_[2] = {-1, -1};
  // The started source and columns.
  const std::uint32_t* src_ = nullptr;
  std::ptrdiff_t srcStride_ = 0;
  int srcWidth_ = 0;
  int left_ = 0, right_ = 0;
};

}  // namespace korvelle
