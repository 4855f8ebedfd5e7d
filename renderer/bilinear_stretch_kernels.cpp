/*
 * Holds the row kernels CBilinearStretch calls. Horizontal filters one source row through the
 * column tables. Vertical blends two filtered rows with one weight, and Copy passes one row
 * through; both of these set the X byte opaque. On x86, each entry point picks an SSSE3, AVX2 or
 * AVX-512 version, compiled with per-function target attributes, from the level CpuLevel found;
 * elsewhere, and for Level::Plain, it uses plain loops. Every version rounds as Blend does, (sum +
 * 32) >> 6, so the outputs agree byte for byte.
 */
#include "renderer/bilinear_stretch_kernels.h"

#if defined(__x86_64__) || defined(__i386__)
#define KORVELLE_STRETCH_X86 1
#include <immintrin.h>
#endif

namespace korvelle::bilinear {
namespace {

// Two channels at a time in 16-bit lanes: 255 * 64 + 32 fits.
inline std::uint32_t Blend(std::uint32_t a, std::uint32_t b, int w) {
  const std::uint32_t wa = kOne - w;
  // The mask puts channels 0 and 2 in separate 16-bit halves; each half sums to at most 255 * 64 +
  // 32 = 16352, so it never carries into the other. Example: a channel of 200 and 100 at w 16
  // gives 200 * 48 + 100 * 16 + 32 = 11232, and >> 6 gives 175.
  const std::uint32_t even =
      (((a & 0x00FF00FFu) * wa + (b & 0x00FF00FFu) * w + 0x00200020u) >> kWeightBits) & 0x00FF00FFu;
  const std::uint32_t odd =
      ((((a >> 8) & 0x00FF00FFu) * wa + ((b >> 8) & 0x00FF00FFu) * w + 0x00200020u) >>
       kWeightBits) &
      0x00FF00FFu;
  return even | (odd << 8);
}

void HorizontalPlain(const std::uint32_t* src, const ColumnTables& t, std::uint32_t* out, int begin,
                     int end) {
  for (int x = begin; x < end; ++x) {
    const int w = t.weight[x];
    const std::uint32_t* p = src + t.index[x];
    // With weight 0 only p[0] is read, which is the case for a one-pixel source whose index is
    // always 0.
    out[x] = w ? Blend(p[0], p[1], w) : p[0];
  }
}

void VerticalPlain(const std::uint32_t* a, const std::uint32_t* b, int w, std::uint32_t* out,
                   int n) {
  // kOpaque forces the X byte, whatever the source's X byte was.
  for (int x = 0; x < n; ++x) out[x] = Blend(a[x], b[x], w) | kOpaque;
}

void CopyPlain(const std::uint32_t* a, std::uint32_t* out, int n) {
  for (int x = 0; x < n; ++x) out[x] = a[x] | kOpaque;
}

#ifdef KORVELLE_STRETCH_X86
#define KORVELLE_SSSE3 __attribute__((target("ssse3")))
#define KORVELLE_AVX2 __attribute__((target("avx2")))
#define KORVELLE_AVX512 __attribute__((target("avx512f,avx512bw,avx512vbmi")))

template <class T>
const __m128i* At128(const T* p) {
  return reinterpret_cast<const __m128i*>(p);
}
template <class T>
const __m256i* At256(const T* p) {
  return reinterpret_cast<const __m256i*>(p);
}

// Rounds 16-bit sums of 64ths: (x * 512 + 2^14) >> 15 = (x + 32) >> 6, as Blend rounds.
KORVELLE_SSSE3 inline __m128i Round(__m128i sums) {
  return _mm_mulhrs_epi16(sums, _mm_set1_epi16(1 << (15 - kWeightBits)));
}
KORVELLE_AVX2 inline __m256i Round(__m256i sums) {
  return _mm256_mulhrs_epi16(sums, _mm256_set1_epi16(1 << (15 - kWeightBits)));
}
KORVELLE_AVX512 inline __m512i Round(__m512i sums) {
  return _mm512_mulhrs_epi16(sums, _mm512_set1_epi16(1 << (15 - kWeightBits)));
}

// Any ratio: each column's two source pixels are adjacent, one 8-byte load; two columns
// share a register, their bytes interleaved pixel by pixel and multiplied by the column's
// [first, second] weights.
KORVELLE_SSSE3 void HorizontalSsse3(const std::uint32_t* src, const ColumnTables& t,
                                    std::uint32_t* out, int begin, int end) {
  // Reorders each column's two adjacent pixels from p0 p0 p0 p0 p1 p1 p1 p1 into channel pairs,
  // byte 0 beside byte 4 and so on, so that the pair multiply yields one 16-bit sum per channel.
  const __m128i interleave = _mm_setr_epi8(0, 4, 1, 5, 2, 6, 3, 7, 8, 12, 9, 13, 10, 14, 11, 15);
  // There is no tail: columns up to the next multiple of four past end are filtered and stored
  // too, into the kColumnPadding entries of the tables and ring rows.
  for (int x = begin; x < end; x += 4) {
    // Eight bytes, meaning pixels index and index + 1; Horizontal only reaches this when srcWidth
    // > 1, and BuildAxis keeps index at most srcWidth - 2.
    const __m128i p0 = _mm_loadl_epi64(At128(src + t.index[x]));
    const __m128i p1 = _mm_loadl_epi64(At128(src + t.index[x + 1]));
    const __m128i p2 = _mm_loadl_epi64(At128(src + t.index[x + 2]));
    const __m128i p3 = _mm_loadl_epi64(At128(src + t.index[x + 3]));
    const __m128i lo = _mm_shuffle_epi8(_mm_unpacklo_epi64(p0, p1), interleave);
    const __m128i hi = _mm_shuffle_epi8(_mm_unpacklo_epi64(p2, p3), interleave);
    const __m128i wlo = _mm_loadu_si128(At128(t.weightPairs + x * 8));
    const __m128i whi = _mm_loadu_si128(At128(t.weightPairs + x * 8 + 16));
    // The packing saturates to bytes, but no rounded sum exceeds 255.
    _mm_storeu_si128(
        reinterpret_cast<__m128i*>(out + x),
        _mm_packus_epi16(Round(_mm_maddubs_epi16(lo, wlo)), Round(_mm_maddubs_epi16(hi, whi))));
  }
}

// Ratios up to about 2: a pair of columns reads its four pixels from one 16-byte load.
KORVELLE_SSSE3 void HorizontalPairedSsse3(const std::uint32_t* src, const ColumnTables& t,
                                          std::uint32_t* out, int begin, int end) {
  // Rounding down to a multiple of eight starts on a window boundary, since pair windows begin at
  // even columns and octet windows at multiples of eight; the few columns before the requested
  // begin are simply recomputed.
  begin &= ~7;
  const std::int32_t* base = t.pairs.base + begin / 2;
  const std::int8_t* shuffle = t.pairs.shuffle + begin * 8;
  const std::int8_t* weights = t.weightPairs + begin * 8;
  for (std::uint32_t* o = out + begin; o < out + end;
       o += 4, base += 2, shuffle += 32, weights += 32) {
    const __m128i lo =
        _mm_shuffle_epi8(_mm_loadu_si128(At128(src + base[0])), _mm_loadu_si128(At128(shuffle)));
    const __m128i hi = _mm_shuffle_epi8(_mm_loadu_si128(At128(src + base[1])),
                                        _mm_loadu_si128(At128(shuffle + 16)));
    _mm_storeu_si128(
        reinterpret_cast<__m128i*>(o),
        _mm_packus_epi16(Round(_mm_maddubs_epi16(lo, _mm_loadu_si128(At128(weights)))),
                         Round(_mm_maddubs_epi16(hi, _mm_loadu_si128(At128(weights + 16))))));
  }
}

// The same, eight columns an iteration: pairs p and p+1 in the two lanes of one register,
// p+2 and p+3 in another; the pack leaves the pairs in the order p, p+2, p+1, p+3.
KORVELLE_AVX2 void HorizontalPairedAvx2(const std::uint32_t* src, const ColumnTables& t,
                                        std::uint32_t* out, int begin, int end) {
  begin &= ~7;
  const std::int32_t* base = t.pairs.base + begin / 2;
  const std::int8_t* shuffle = t.pairs.shuffle + begin * 8;
  const std::int8_t* weights = t.weightPairs + begin * 8;
  for (std::uint32_t* o = out + begin; o < out + end;
       o += 8, base += 4, shuffle += 64, weights += 64) {
    // The byte shuffle works within each 128-bit lane, so each window's 16 pixel bytes go in a
    // lane of their own.
    const __m256i pixels01 =
        _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(At128(src + base[0]))),
                                _mm_loadu_si128(At128(src + base[1])), 1);
    const __m256i pixels23 =
        _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(At128(src + base[2]))),
                                _mm_loadu_si128(At128(src + base[3])), 1);
    const __m256i lo =
        _mm256_maddubs_epi16(_mm256_shuffle_epi8(pixels01, _mm256_loadu_si256(At256(shuffle))),
                             _mm256_loadu_si256(At256(weights)));
    const __m256i hi =
        _mm256_maddubs_epi16(_mm256_shuffle_epi8(pixels23, _mm256_loadu_si256(At256(shuffle + 32))),
                             _mm256_loadu_si256(At256(weights + 32)));
    const __m256i packed = _mm256_packus_epi16(Round(lo), Round(hi));
    // 0xD8 selects the 64-bit elements 0, 2, 1, 3, turning the lane-wise pack order p, p+2, p+1,
    // p+3 back into p to p+3.
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(o), _mm256_permute4x64_epi64(packed, 0xD8));
  }
}

// Sixteen columns an iteration: each octet of columns picks its bytes out of 16 source pixels
// with one byte permute; the pack leaves the pairs of columns in the order 0, 4, 1, 5, 2, 6,
// 3, 7.
KORVELLE_AVX512 void HorizontalOctetsAvx512(const std::uint32_t* src, const ColumnTables& t,
                                            std::uint32_t* out, int begin, int end) {
  begin &= ~7;
  const std::int32_t* base = t.octets.base + begin / 8;
  const std::int8_t* shuffle = t.octets.shuffle + begin * 8;
  const std::int8_t* weights = t.weightPairs + begin * 8;
  // It gathers the 64-bit elements 0, 2, 4, 6 (column pairs 0 to 3) and then 1, 3, 5, 7 (pairs 4
  // to 7), undoing the lane-wise pack order.
  const __m512i order = _mm512_setr_epi64(0, 2, 4, 6, 1, 3, 5, 7);
  for (std::uint32_t* o = out + begin; o < out + end;
       o += 16, base += 2, shuffle += 128, weights += 128) {
    // The all-ones mask keeps every byte; the permute crosses lanes, so any of the 64 source bytes
    // can be picked, and BuildWindows keeps the indices below 64.
    const __m512i lo =
        _mm512_maddubs_epi16(_mm512_maskz_permutexvar_epi8(~0ULL, _mm512_loadu_si512(shuffle),
                                                           _mm512_loadu_si512(src + base[0])),
                             _mm512_loadu_si512(weights));
    const __m512i hi =
        _mm512_maddubs_epi16(_mm512_maskz_permutexvar_epi8(~0ULL, _mm512_loadu_si512(shuffle + 64),
                                                           _mm512_loadu_si512(src + base[1])),
                             _mm512_loadu_si512(weights + 64));
    _mm512_storeu_si512(
        o, _mm512_maskz_permutexvar_epi64(0xFF, order, _mm512_packus_epi16(Round(lo), Round(hi))));
  }
}

KORVELLE_SSSE3 void VerticalSsse3(const std::uint32_t* a, const std::uint32_t* b, int w,
                                  std::uint32_t* out, int n) {
  // Each 16-bit word holds 64 - w in its low byte and w in its high byte, matching the a-then-b
  // byte order of the unpacks, so the multiply gives a * (64 - w) + b * w per channel.
  const __m128i weights = _mm_set1_epi16(static_cast<short>((kOne - w) | (w << 8)));
  const __m128i opaque = _mm_set1_epi32(static_cast<int>(kOpaque));
  int x = 0;
  // The loop stops before reading past n; the remaining n modulo 4 pixels go through
  // VerticalPlain.
  for (; x + 4 <= n; x += 4) {
    const __m128i pa = _mm_loadu_si128(At128(a + x));
    const __m128i pb = _mm_loadu_si128(At128(b + x));
    const __m128i lo = Round(_mm_maddubs_epi16(_mm_unpacklo_epi8(pa, pb), weights));
    const __m128i hi = Round(_mm_maddubs_epi16(_mm_unpackhi_epi8(pa, pb), weights));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x),
                     _mm_or_si128(_mm_packus_epi16(lo, hi), opaque));
  }
  VerticalPlain(a + x, b + x, w, out + x, n - x);
}

KORVELLE_AVX2 void VerticalAvx2(const std::uint32_t* a, const std::uint32_t* b, int w,
                                std::uint32_t* out, int n) {
  const __m256i weights = _mm256_set1_epi16(static_cast<short>((kOne - w) | (w << 8)));
  const __m256i opaque = _mm256_set1_epi32(static_cast<int>(kOpaque));
  int x = 0;
  for (; x + 8 <= n; x += 8) {
    const __m256i pa = _mm256_loadu_si256(At256(a + x));
    const __m256i pb = _mm256_loadu_si256(At256(b + x));
    // Unpack and pack both work per 128-bit lane, so their reorderings cancel and, unlike the
    // horizontal kernels, no permute is needed.
    const __m256i lo = Round(_mm256_maddubs_epi16(_mm256_unpacklo_epi8(pa, pb), weights));
    const __m256i hi = Round(_mm256_maddubs_epi16(_mm256_unpackhi_epi8(pa, pb), weights));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x),
                        _mm256_or_si256(_mm256_packus_epi16(lo, hi), opaque));
  }
  VerticalPlain(a + x, b + x, w, out + x, n - x);
}

KORVELLE_AVX512 void VerticalAvx512(const std::uint32_t* a, const std::uint32_t* b, int w,
                                    std::uint32_t* out, int n) {
  const __m512i weights = _mm512_set1_epi16(static_cast<short>((kOne - w) | (w << 8)));
  const __m512i opaque = _mm512_set1_epi32(static_cast<int>(kOpaque));
  int x = 0;
  for (; x + 16 <= n; x += 16) {
    const __m512i pa = _mm512_loadu_si512(a + x);
    const __m512i pb = _mm512_loadu_si512(b + x);
    const __m512i lo = Round(_mm512_maddubs_epi16(_mm512_unpacklo_epi8(pa, pb), weights));
    const __m512i hi = Round(_mm512_maddubs_epi16(_mm512_unpackhi_epi8(pa, pb), weights));
    _mm512_storeu_si512(out + x, _mm512_or_si512(_mm512_packus_epi16(lo, hi), opaque));
  }
  VerticalPlain(a + x, b + x, w, out + x, n - x);
}

KORVELLE_SSSE3 void CopySsse3(const std::uint32_t* a, std::uint32_t* out, int n) {
  const __m128i opaque = _mm_set1_epi32(static_cast<int>(kOpaque));
  int x = 0;
  for (; x + 4 <= n; x += 4) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x),
                     _mm_or_si128(_mm_loadu_si128(At128(a + x)), opaque));
  }
  CopyPlain(a + x, out + x, n - x);
}
#endif

}  // namespace

Level CpuLevel() {
#ifdef KORVELLE_STRETCH_X86
  // A function-local static, so the CPU is probed only once, on the first call; the AVX-512 level
  // also needs byte-permute support, which the octet kernel uses.
  static const Level level =
      __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vbmi") ? Level::Avx512
      : __builtin_cpu_supports("avx2")                                           ? Level::Avx2
      : __builtin_cpu_supports("ssse3")                                          ? Level::Ssse3
                                                                                 : Level::Plain;
  return level;
#else
  return Level::Plain;
#endif
}

void Horizontal(Level level, const std::uint32_t* src, int srcWidth, const ColumnTables& tables,
                std::uint32_t* out, int begin, int end) {
#ifdef KORVELLE_STRETCH_X86
  // One pixel wide: the 8-byte loads would reach past the row.
  if (level != Level::Plain && srcWidth > 1) {
    // Octet windows are used only at the AVX-512 level and only when usable; otherwise usable pair
    // windows go to AVX2 or SSSE3, and failing those the per-column SSSE3 kernel runs, even on an
    // AVX2 or AVX-512 CPU.
    if (level == Level::Avx512 && tables.octets.usable) {
      return HorizontalOctetsAvx512(src, tables, out, begin, end);
    }
    if (!tables.pairs.usable) return HorizontalSsse3(src, tables, out, begin, end);
    if (level >= Level::Avx2) return HorizontalPairedAvx2(src, tables, out, begin, end);
    return HorizontalPairedSsse3(src, tables, out, begin, end);
  }
#else
  (void)level;
  (void)srcWidth;
#endif
  HorizontalPlain(src, tables, out, begin, end);
}

void Vertical(Level level, const std::uint32_t* a, const std::uint32_t* b, int w,
              std::uint32_t* out, int n) {
#ifdef KORVELLE_STRETCH_X86
  // Only the vertical blend has a version for each level.
  if (level == Level::Avx512) return VerticalAvx512(a, b, w, out, n);
  if (level == Level::Avx2) return VerticalAvx2(a, b, w, out, n);
  if (level == Level::Ssse3) return VerticalSsse3(a, b, w, out, n);
#else
  (void)level;
#endif
  VerticalPlain(a, b, w, out, n);
}

void Copy(Level level, const std::uint32_t* a, std::uint32_t* out, int n) {
#ifdef KORVELLE_STRETCH_X86
  // Every SIMD level uses the SSSE3 copy.
  if (level != Level::Plain) return CopySsse3(a, out, n);
#else
  (void)level;
#endif
  CopyPlain(a, out, n);
}

}  // namespace korvelle::bilinear
