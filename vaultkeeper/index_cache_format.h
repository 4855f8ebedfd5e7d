#pragma once
// The layout of a cache file, shared by the cache and its fuzzer. All numbers little-endian,
// every part 8-byte aligned; the arrays are the index's own, used where they are read.
//
//   Head                                   magic and version, layout, the backup file's size,
//                                          modification and change times, the
//                                          print of its content, path length
//   ChannelHead[16]                        counts, where the channel's tables lie, their sum
//   path, zero-padded to 8
//   CachedInterval[] of channel 0 ... 15   the intervals by start (what a connect needs)
//   u64 head sum                           of everything above
//   tables of channel 0 ... 15, each:      VideoEntry[video], Key[keys], i32 keyPrefixMax[keys],
//                                          i32 keySuffixMin[keys], zero-padded to 8
//
// The file ends with the last channel's tables.
#include <cstdint>
#include <cstring>

#include "vaultkeeper/file_index.h"

namespace korvelle::vault::cachefile {

inline constexpr char kMagic[8] = {'K', 'V', 'I', 'D', 'X', 0, 0, 8};

struct Head {
  char magic[8];
  std::uint32_t layout;  // 0 long, 1 short
  std::uint32_t damagedStretches;
  std::uint64_t size;
  std::int64_t mtimeNs;
  std::int64_t ctimeNs;
  std::uint64_t print;  // of the content where the file system cannot vouch; else 0
  std::uint32_t pathLength;
  std::uint32_t reserved;
};
static_assert(sizeof(Head) == 56);

struct ChannelHead {
  std::uint64_t videoCount;
  std::uint64_t keyCount;
  std::uint64_t intervalCount;
  std::uint64_t tablesOffset;
  std::uint64_t tablesSum;
};
static_assert(sizeof(ChannelHead) == 40);

struct CachedInterval {
  std::int32_t start;
  std::int32_t end;
  std::uint32_t firstKey;
  std::uint32_t lastKey;
};
static_assert(sizeof(CachedInterval) == 16);

// The probe's answers for the files of a folder ("<hash of the folder>.dir.idx"):
//   ListHead, then per file ListEntry and its path zero-padded to 8, then a u64 sum of it all.
inline constexpr char kListMagic[8] = {'K', 'V', 'D', 'I', 'R', 0, 0, 3};

struct ListHead {
  char magic[8];
  std::uint64_t count;
};
static_assert(sizeof(ListHead) == 16);

struct ListEntry {
  std::uint64_t size;
  std::int64_t mtimeNs;
  std::int64_t ctimeNs;
  std::uint64_t print;
  std::uint32_t pathLength;
  std::int32_t layout;  // 0 long, 1 short, -1 no backup file
};
static_assert(sizeof(ListEntry) == 40);

inline constexpr std::uint64_t Pad8(std::uint64_t n) { return (n + 7) & ~std::uint64_t{7}; }

// Bytes of the part before the head sum.
inline std::uint64_t HeadBytes(std::uint64_t pathLength, std::uint64_t intervals) {
  return sizeof(Head) + sizeof(ChannelHead) * kChannelCount + Pad8(pathLength) +
         intervals * sizeof(CachedInterval);
}

inline std::uint64_t TablesBytes(std::uint64_t video, std::uint64_t keys) {
  return Pad8(video * sizeof(VideoEntry) + keys * (sizeof(FileIndex::Key) + 8));
}

// Check sum of 64-bit words in eight independent lanes of running sums and sums of sums (the
// second makes it depend on the order). It guards against damage, not against forgery.
class CheckSum {
 public:
  static constexpr std::size_t kStep = 64;
  explicit CheckSum(std::size_t total) : total_(total) {}
  CheckSum(const void* p, std::size_t n) : total_(n) { Add(p, n); }

  // Every piece but the last a multiple of kStep bytes.
  void Add(const void* data, std::size_t n) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    std::size_t i = 0;
    for (; i + kStep <= n; i += kStep) {
      for (std::size_t k = 0; k < kStep / 8; ++k) {
        std::uint64_t w;
        std::memcpy(&w, p + i + 8 * k, 8);
        a_[k] += w;
        b_[k] += a_[k];
      }
    }
    for (; i < n; ++i) tail_ = (tail_ ^ p[i]) * 0x100000001b3ull;
  }
  std::uint64_t Value() const {
    std::uint64_t h = 0x9E3779B97F4A7C15ull ^ total_;
    for (std::size_t k = 0; k < kStep / 8; ++k) {
      h = (h ^ a_[k]) * 0xff51afd7ed558ccdull;
      h = (h ^ b_[k]) * 0xff51afd7ed558ccdull;
    }
    h = (h ^ tail_) * 0xff51afd7ed558ccdull;
    return h ^ (h >> 29);
  }

 private:
  std::uint64_t a_[kStep / 8] = {}, b_[kStep / 8] = {};
  std::uint64_t tail_ = 0xcbf29ce484222325ull;
  std::size_t total_;
};

}  // namespace korvelle::vault::cachefile
