/*
 * Start builds the tables and remembers the source and output columns; Rows then walks the output
 * rows. Start rebuilds the per-axis source index and weight tables and the SIMD window tables only
 * when a size changes. For each output row, Row filters each needed source row horizontally into
 * one of two ring buffers, and the bilinear kernels either blend two of these rows or copy one.
 * Stretch is a Start followed by Rows for one clipped rectangle. Rows does nothing until a Start
 * has succeeded, and each Start empties the ring so rows of an earlier picture are never reused.
 */
#include "renderer/bilinear_stretch.h"

#include <algorithm>

namespace korvelle {

using bilinear::kColumnPadding;
using bilinear::kOne;
using bilinear::kWeightBits;
using bilinear::Level;

// Best and Avx512 take whatever the CPU runs; the other names cap the level but never raise it
// above the CPU's, so asking for Avx2 on an SSSE3-only CPU gives Ssse3.
CBilinearStretch::CBilinearStretch(Kernel kernel) {
  const Level cpu = bilinear::CpuLevel();
  switch (kernel) {
    case Kernel::Best:
    case Kernel::Avx512:
      level_ = cpu;
      break;
    case Kernel::Avx2:
      level_ = std::min(cpu, Level::Avx2);
      break;
    case Kernel::Ssse3:
      level_ = std::min(cpu, Level::Ssse3);
      break;
    case Kernel::Plain:
      level_ = Level::Plain;
      break;
  }
}

CBilinearStretch::Kernel CBilinearStretch::Used() const {
  switch (level_) {
    case Level::Avx512:
      return Kernel::Avx512;
    case Level::Avx2:
      return Kernel::Avx2;
    case Level::Ssse3:
      return Kernel::Ssse3;
    case Level::Plain:
      break;
  }
  return Kernel::Plain;
}

// Worked example, src 2 and dst 4: i = 0 gives n < 0, so pos 0; i = 1 gives n = 128, so pos (128 +
// 4) / 8 = 16, meaning index 0 and weight 16; i = 2 gives pos 48; i = 3 gives 80, clamped to last
// = 64, which the step below turns into index 0 and weight 64. With src 1, last is 0, so every
// entry is index 0 and weight 0.
void CBilinearStretch::BuildAxis(Axis& axis, int srcSize, int dstSize, int padding) {
  axis.srcSize = srcSize;
  axis.dstSize = dstSize;
  axis.index.assign(dstSize + padding, 0);
  axis.weight.assign(dstSize + padding, 0);
  const std::int64_t last = std::int64_t{srcSize - 1} * kOne;
  for (int i = 0; i < dstSize + padding; ++i) {
    // The output pixel's centre in the source, (i + 0.5) * src / dst - 0.5, in 64ths,
    // rounded; left of the first pixel's centre it is that pixel, right of the last one the
    // last. Padding columns repeat the last one.
    const std::int64_t n =
        (std::int64_t{2 * std::min(i, dstSize - 1) + 1} * srcSize - dstSize) * kOne;
    // Adding dstSize before dividing by 2 * dstSize rounds n / (2 * dstSize) to the nearest 64th,
    // halves upward.
    const std::int64_t pos =
        std::min(n <= 0 ? 0 : (n + dstSize) / (2 * std::int64_t{dstSize}), last);
    // The integer part is the first source pixel; the low kWeightBits bits are the second pixel's
    // weight in 64ths.
    int index = static_cast<int>(pos >> kWeightBits);
    int weight = static_cast<int>(pos & (kOne - 1));
    // The last pixel as the second one at full weight: the pair never reaches past the row.
    if (index == srcSize - 1 && srcSize > 1) {
      index = srcSize - 2;
      weight = kOne;
    }
    axis.index[i] = index;
    axis.weight[i] = static_cast<std::uint8_t>(weight);
  }
}

void CBilinearStretch::BuildColumns(int srcWidth, int dstWidth) {
  BuildAxis(columns_, srcWidth, dstWidth, kColumnPadding);
  // The padding columns let the SIMD kernels store whole blocks past dstWidth, so the weights and
  // the ring rows are sized to match.
  const int columns = dstWidth + kColumnPadding;
  weightPairs_.resize(std::size_t(columns) * 8);
  for (int x = 0; x < columns; ++x) {
    for (int c = 0; c < 4; ++c) {
      // Eight signed bytes per column, [64 - w, w] for each of the four channels, lined up for the
      // unsigned-by-signed pair multiply; 64 still fits in an int8.
      weightPairs_[x * 8 + c * 2] = static_cast<std::int8_t>(kOne - columns_.weight[x]);
      weightPairs_[x * 8 + c * 2 + 1] = static_cast<std::int8_t>(columns_.weight[x]);
    }
  }
  // tables_ holds raw pointers into these vectors, so it is refilled after every rebuild. Windows
  // of 2 columns load 4 pixels (16 bytes); windows of 8 columns load 16 pixels (64 bytes).
  tables_ = {columns_.index.data(), columns_.weight.data(), weightPairs_.data(),
             BuildWindows(pairs_, 2, 4), BuildWindows(octets_, 8, 16)};
  for (auto& row : ring_) row.assign(columns, 0);
}

bilinear::Windows CBilinearStretch::BuildWindows(WindowTables& windows, int columns, int pixels) {
  const int srcWidth = columns_.srcSize;
  // One window per group of columns; base and shuffle are indexed by window.
  const int count = static_cast<int>(columns_.index.size()) / columns;
  windows.base.assign(count, 0);
  windows.shuffle.assign(std::size_t(count) * columns * 8, 0);
  // A window's base stays far enough from the row's end for the whole load.
  bool usable = srcWidth >= pixels;
  for (int i = 0; i < count && usable; ++i) {
    // The base is clamped so that the pixels loaded from it stay inside the row.
    const int base = std::min(columns_.index[i * columns], srcWidth - pixels);
    windows.base[i] = base;
    for (int k = 0; k < columns && usable; ++k) {
      const int first = columns_.index[i * columns + k] - base;
      // Both pixels of a column must fall inside the window, or the whole table is unusable and
      // the loops stop. Example for pairs: indices 3 and 4 give first offsets 0 and 1, but indices
      // 3 and 6 give 3, and 3 + 1 is not below 4.
      usable = first >= 0 && first + 1 < pixels;
      for (int c = 0; c < 4 && usable; ++c) {
        std::int8_t* bytes = &windows.shuffle[(std::size_t(i) * columns + k) * 8 + c * 2];
        // Channel c of the first pixel, then of the second, matching the column's [64 - w, w]
        // weight bytes.
        bytes[0] = static_cast<std::int8_t>(first * 4 + c);
        bytes[1] = static_cast<std::int8_t>(first * 4 + 4 + c);
      }
    }
  }
  return {windows.base.data(), windows.shuffle.data(), usable};
}

const std::uint32_t* CBilinearStretch::Row(int sy, int keep, int* slot) {
  const auto* line =
      reinterpret_cast<const std::uint32_t*>(reinterpret_cast<const char*>(src_) + sy * srcStride_);
  // When srcWidth_ equals dstWidth the column tables are never used; the raw row is returned with
  // slot -1 and is never cached.
  if (srcWidth_ == columns_.dstSize) {  // same width: the source row itself
    *slot = -1;
    return line;
  }
  for (int i = 0; i < 2; ++i) {
    if (ringRow_[i] == sy) {
      *slot = i;
      return ring_[i].data();
    }
  }
  // Rows go downwards: the lower-numbered row is the one not needed again.
  const int s = keep >= 0 ? 1 - keep : (ringRow_[0] <= ringRow_[1] ? 0 : 1);
  // Only columns [left_, right_) are filtered, but at their output positions, which is why Rows
  // adds left_ to the row pointer.
  bilinear::Horizontal(level_, line, srcWidth_, tables_, ring_[s].data(), left_, right_);
  ringRow_[s] = sy;
  *slot = s;
  return ring_[s].data();
}

bool CBilinearStretch::Start(const std::uint32_t* src, std::ptrdiff_t srcStride, int srcWidth,
                             int srcHeight, int dstWidth, int dstHeight, int left, int right) {
  // Cleared first, so after a failed Start, Rows writes nothing.
  src_ = nullptr;
  left = std::max(left, 0);
  right = std::min(right, dstWidth);
  // A dstWidth of 0 or less makes right at most 0, which is not above left, so Start returns
  // false.
  if (srcWidth <= 0 || srcHeight <= 0 || dstHeight <= 0 || left >= right) return false;
  if (columns_.srcSize != srcWidth || columns_.dstSize != dstWidth) {
    BuildColumns(srcWidth, dstWidth);
  }
  if (rows_.srcSize != srcHeight || rows_.dstSize != dstHeight) {
    BuildAxis(rows_, srcHeight, dstHeight, 0);
  }
  src_ = src;
  srcStride_ = srcStride;
  srcWidth_ = srcWidth;
  left_ = left;
  right_ = right;
  // Row numbers from the last picture would otherwise match stale ring contents.
  ringRow_[0] = ringRow_[1] = -1;  // a new picture
  return true;
}

void CBilinearStretch::Rows(int top, int bottom, std::uint32_t* dst, std::ptrdiff_t dstStride) {
  if (!src_) return;
  top = std::max(top, 0);
  bottom = std::min(bottom, rows_.dstSize);
  const int n = right_ - left_;
  for (int y = top; y < bottom; ++y) {
    auto* line =
        reinterpret_cast<std::uint32_t*>(reinterpret_cast<char*>(dst) + (y - top) * dstStride);
    const int sy = rows_.index[y];
    const int w = rows_.weight[y];
    int slot = -1;
    if (w == 0 || w == kOne) {  // on a source row: no blend
      // A weight of 64 lands fully on the second pixel, so the copy takes row sy + 1 instead of
      // sy.
      bilinear::Copy(level_, Row(w ? sy + 1 : sy, -1, &slot) + left_, line, n);
      continue;
    }
    const std::uint32_t* a = Row(sy, -1, &slot) + left_;
    // The first row's slot is passed as keep so that fetching the second row cannot evict the
    // first.
    const std::uint32_t* b = Row(sy + 1, slot, &slot) + left_;
    bilinear::Vertical(level_, a, b, w, line, n);
  }
}

void CBilinearStretch::Stretch(const std::uint32_t* src, std::ptrdiff_t srcStride, int srcWidth,
                               int srcHeight, int dstWidth, int dstHeight, const QRect& part,
                               std::uint32_t* dst, std::ptrdiff_t dstStride) {
  // part is clipped to the output; QRect's right() and bottom() are inclusive, hence the + 1 for
  // the exclusive ends below.
  const QRect out = part & QRect(0, 0, dstWidth, dstHeight);
  if (out.isEmpty()) return;
  if (Start(src, srcStride, srcWidth, srcHeight, dstWidth, dstHeight, out.left(),
            out.right() + 1)) {
    Rows(out.top(), out.bottom() + 1, dst, dstStride);
  }
}

}  // namespace korvelle
