#pragma once
// The inner loops of the bilinear stretch (CBilinearStretch): a horizontal pass over one
// source row and a vertical blend of two filtered rows, in plain C++ and in SSSE3, AVX2 and
// AVX-512 (chosen at run time). Every level gives the same bytes: weights in 64ths, each blend
// rounded to nearest, the X byte set.
#include <cstdint>

namespace korvelle::bilinear {

constexpr int kWeightBits = 6;
constexpr int kOne = 1 << kWeightBits;  // the weights of the two pixels blended add up to it
constexpr std::uint32_t kOpaque = 0xFF000000u;
// The SIMD horizontal kernels write up to sixteen columns at a time from a column rounded
// down to a multiple of eight: up to fifteen past the last one asked for. Column tables and
// row buffers have that many more entries.
constexpr int kColumnPadding = 16;

enum class Level { Plain, Ssse3, Avx2, Avx512 };

// The best level this CPU runs (Avx512: with the byte permutes of VBMI).
Level CpuLevel();

// Columns taken a window at a time: each window of `columns` output columns (from column
// columns * i) reads its pixels from `pixels` source pixels at base[i], picked by the
// shuffle bytes at shuffle[columns * 8 * i] ([first, second] of each channel, byte offsets
// within the loaded pixels). Usable when every window's pixels fit.
struct Windows {
  const std::int32_t* base = nullptr;
  const std::int8_t* shuffle = nullptr;
  bool usable = false;
};

// Per output column x: source pixels index[x] and index[x] + 1 blended with weights
// 64 - weight[x] and weight[x] (the second is read only where its weight is not 0 or the
// source is two pixels wide or more); weightPairs[8x..8x+7] = those two weights, 4 times.
// Pairs: windows of 2 columns in 4 pixels (ratios up to about 2); octets: windows of 8
// columns in 16 pixels (ratios up to about 1.9).
struct ColumnTables {
  const std::int32_t* index = nullptr;
  const std::uint8_t* weight = nullptr;
  const std::int8_t* weightPairs = nullptr;
  Windows pairs, octets;
};

// Filters one source row (srcWidth pixels) into output columns [begin, end) of out (indexed
// by output column; SIMD levels may write up to kColumnPadding - 1 columns either side
// within the row buffer's padding, from column begin rounded down to a multiple of 8).
void Horizontal(Level level, const std::uint32_t* src, int srcWidth, const ColumnTables& tables,
                std::uint32_t* out, int begin, int end);
// out[x] = a[x] and b[x] blended with weights 64 - w and w, x < n.
void Vertical(Level level, const std::uint32_t* a, const std::uint32_t* b, int w,
              std::uint32_t* out, int n);
// out[x] = a[x], opaque.
void Copy(Level level, const std::uint32_t* a, std::uint32_t* out, int n);

}  // namespace korvelle::bilinear
