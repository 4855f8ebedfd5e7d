#pragma once
// The inner loops of the bilinear stretch (CBilinearStretch): a horizontal pass over one
// source row and a vertical blend of two filtered rows, in plain C++ and in SSSE3 and AVX2
// (chosen at run time). Every level gives the same bytes: weights in 64ths, each blend
// rounded to nearest, the X byte set.
#include <cstdint>

namespace korvelle::bilinear {

constexpr int kWeightBits = 6;
constexpr int kOne = 1 << kWeightBits;  // the weights of the two pixels blended add up to it
constexpr std::uint32_t kOpaque = 0xFF000000u;
// The SIMD horizontal kernels write eight columns at a time from an even one: up to seven
// past the last one asked for. Column tables and row buffers have that many more entries.
constexpr int kColumnPadding = 8;

enum class Level { Plain, Ssse3, Avx2 };

// The best level this CPU runs.
Level CpuLevel();

// Per output column x: source pixels index[x] and index[x] + 1 blended with weights
// 64 - weight[x] and weight[x] (the second is read only where its weight is not 0 or the
// source is two pixels wide or more); weightPairs[8x..8x+7] = those two weights, 4 times.
// Paired: each pair of columns (2p, 2p+1) reads its pixels from the 4 source pixels at
// pairBase[p], picked by the 16-byte shuffle at pairShuffle[16p].
struct ColumnTables {
  const std::int32_t* index = nullptr;
  const std::uint8_t* weight = nullptr;
  const std::int8_t* weightPairs = nullptr;
  const std::int32_t* pairBase = nullptr;
  const std::int8_t* pairShuffle = nullptr;
  bool paired = false;
};

// Filters one source row (srcWidth pixels) into output columns [begin, end) of out (indexed
// by output column; SIMD levels may write up to kColumnPadding - 1 columns either side
// within the row buffer's padding, from column begin rounded down to even).
void Horizontal(Level level, const std::uint32_t* src, int srcWidth, const ColumnTables& tables,
                std::uint32_t* out, int begin, int end);
// out[x] = a[x] and b[x] blended with weights 64 - w and w, x < n.
void Vertical(Level level, const std::uint32_t* a, const std::uint32_t* b, int w,
              std::uint32_t* out, int n);
// out[x] = a[x], opaque.
void Copy(Level level, const std::uint32_t* a, std::uint32_t* out, int n);

}  // namespace korvelle::bilinear
