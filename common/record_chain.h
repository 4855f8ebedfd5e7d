#pragma once
// How a reader walks a backup file that may hold damage: a record counts only when its length
// fits the data and it chains on to a plausible next head, and after damage the walk goes on
// at the next place where two known records follow each other. The file manager's scanner and
// the frame export both walk by this rule, so they pass the same damage the same way.
//
// An all-zero head (tag 0, length 0) is never a record: zeroed stretches are what a failing
// disk or an interrupted copy leaves, and a record that runs into one is damaged too. A
// record followed by zeros counts only when its own last byte is not zero: then the zeros
// begin where it ends (a file padded with zeros), not inside it.
//
// Kinds are tag bits 0-15 and the channel bits 24-30 (below 16). `Source` gives
// `std::uint64_t Size()` and `const std::uint8_t* Window(std::uint64_t offset, std::size_t n)`
// (the n bytes at offset, valid until the next call; null past the end).
#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>

#include "common/backup_record.h"

namespace korvelle {

// Whether a head of a kind other than video, audio and block end can begin a record (laid
// out like an audio record): never an all-zero head, a channel above 15 or a length above a
// megabyte.
constexpr bool MayBeRecordOfOtherKind(std::uint32_t tag, std::uint32_t payloadLength) {
  return !(tag == 0 && payloadLength == 0) && ((tag >> 24) & 0x7Fu) < 16 &&
         payloadLength <= (1u << 20);
}

// Whether a record that a reader of `channel` cannot read, and steps over by asking the file
// manager, may have taken a frame of that channel: damage (zeros, a head that is no record),
// or a record of that channel itself. The frames after it then wait for a key frame.
constexpr bool UnreadRecordCostsChannel(std::uint32_t tag, std::uint32_t payloadLength,
                                        std::int32_t channel) {
  return !MayBeRecordOfOtherKind(tag, payloadLength) ||
         static_cast<std::int32_t>((tag >> 24) & 0x7Fu) == channel;
}

template <typename Source>
class RecordChain {
 public:
  static constexpr std::uint32_t kChannels = 16;
  // Lengths beyond these are taken as damage, not as records.
  static constexpr std::uint32_t kMaxVideoPayload = 16u << 20;
  static constexpr std::uint32_t kMaxOtherPayload = 1u << 20;
  static_assert(MayBeRecordOfOtherKind(1, kMaxOtherPayload) &&
                !MayBeRecordOfOtherKind(1, kMaxOtherPayload + 1));

  RecordChain(Source& source, RecordLayout layout)
      : src_(source), layout_(layout), size_(source.Size()) {}

  std::uint64_t Size() const { return size_; }

  // Length of a record of kind 1, 2 or 3 (tag bits 0-15) that fits the data.
  std::optional<std::uint64_t> KnownLength(std::uint64_t q) {
    const std::uint8_t* h = src_.Window(q, 8);
    if (!h) return std::nullopt;
    const std::uint32_t tag = LoadU32LE(h), len = LoadU32LE(h + 4);
    if (!ChannelBitsFit(tag)) return std::nullopt;
    std::uint64_t length = 0;
    switch (Kind16(tag)) {
      case 1:
        if (len > kMaxVideoPayload) return std::nullopt;
        length = VideoHeaderSize(layout_) + StoredPayloadLength(layout_, len);
        break;
      case 2:
        if (len > kMaxOtherPayload) return std::nullopt;
        length = AudioHeaderSize(layout_) + StoredPayloadLength(layout_, len);
        break;
      case 3:
        if (len > kMaxOtherPayload) return std::nullopt;
        if (layout_ == RecordLayout::Short) {
          length = ShortLayout::BlockEndLength(len);
          if (length < BackupRecordHead::kSize) return std::nullopt;
        } else {
          // Laid out like an audio record.
          length = LongLayout::AudioRecordLength(len);
        }
        break;
      default:
        return std::nullopt;
    }
    if (length > size_ - q) return std::nullopt;
    return length;
  }

  // A record of another kind, taken to be laid out like an audio record.
  std::optional<std::uint64_t> UnknownLength(std::uint64_t q) {
    const std::uint8_t* h = src_.Window(q, 8);
    if (!h) return std::nullopt;
    const std::uint32_t tag = LoadU32LE(h), len = LoadU32LE(h + 4);
    const std::uint32_t k = Kind16(tag);
    if (k >= 1 && k <= 3) return std::nullopt;
    if (!MayBeRecordOfOtherKind(tag, len)) return std::nullopt;
    const std::uint64_t length = AudioHeaderSize(layout_) + StoredPayloadLength(layout_, len);
    if (length > size_ - q) return std::nullopt;
    return length;
  }

  // Whether a record can start at n (the end of the data, or a cut-off head, count as yes).
  bool LooksLikeHead(std::uint64_t n) {
    if (n >= size_ || size_ - n < 8) return true;
    const std::uint8_t* h = src_.Window(n, 8);
    if (!h) return true;
    const std::uint32_t tag = LoadU32LE(h), len = LoadU32LE(h + 4);
    const std::uint32_t k = Kind16(tag);
    if (IsZeroHead(tag, len)) return false;
    return ChannelBitsFit(tag) && ((k >= 1 && k <= 3) || len <= kMaxOtherPayload);
  }

  // Whether the record of length l at q is followed by an all-zero head and ends on a byte
  // that is not zero (the last payload byte; padding does not count). A record without a
  // payload has nothing that zeros could have reached.
  bool EndsBeforeZeros(std::uint64_t q, std::uint64_t l) {
    const std::uint64_t n = q + l;
    if (n >= size_ || size_ - n < 8) return false;
    const std::uint8_t* z = src_.Window(n, 8);
    if (!z || LoadU32LE(z) != 0 || LoadU32LE(z + 4) != 0) return false;
    const std::uint8_t* h = src_.Window(q, 8);
    if (!h) return false;
    const std::uint32_t tag = LoadU32LE(h), len = LoadU32LE(h + 4);
    std::uint64_t contentEnd = n;
    switch (Kind16(tag)) {
      case 1:
        contentEnd = q + VideoHeaderSize(layout_) + len;
        break;
      case 2:
        contentEnd = q + AudioHeaderSize(layout_) + len;
        break;
      default:
        if (layout_ == RecordLayout::Long) contentEnd = q + AudioHeaderSize(layout_) + len;
        break;
    }
    if (len == 0) return true;
    const std::uint8_t* last = src_.Window(contentEnd - 1, 1);
    return last != nullptr && *last != 0;
  }

  // The length of the record at q when it chains on to a plausible next head; `known` tells
  // whether it is of kind 1, 2 or 3.
  std::optional<std::uint64_t> Step(std::uint64_t q, bool* known) {
    if (auto l = KnownLength(q); l && (LooksLikeHead(q + *l) || EndsBeforeZeros(q, *l))) {
      *known = true;
      return l;
    }
    if (auto u = UnknownLength(q); u && (q + *u == size_ || KnownLength(q + *u))) {
      *known = false;
      return u;
    }
    return std::nullopt;
  }

  // Bytes the resync walk looks at between two tests of its stop condition.
  static constexpr std::size_t kResyncChunk = 64u << 10;

  // The next offset after q where two known records follow each other (or one ends the data).
  // Nothing when there is none before `limit`, or when `stop()` answers true; it is asked once
  // per kResyncChunk bytes, so a long stretch of damage never holds a stop for long.
  template <typename Stop>
  std::optional<std::uint64_t> Resync(std::uint64_t q, Stop&& stop,
                                      std::uint64_t limit = UINT64_MAX) {
    std::uint64_t r = q + 1;
    std::size_t chunk = kResyncChunk;
    while (r + 8 <= size_ && r < limit) {
      if (stop()) return std::nullopt;
      // Candidates are looked for in whole chunks; a window holds 7 bytes more so that the
      // head test of the chunk's last offsets needs no second window.
      const std::uint64_t left = size_ - r;  // at least 8
      std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(chunk + 7, left));
      const std::uint8_t* w = src_.Window(r, n);
      while (!w && n > 8) {
        // A source whose buffer is smaller than a chunk: smaller windows.
        chunk = std::max<std::size_t>(chunk / 2, 8);
        n = static_cast<std::size_t>(std::min<std::uint64_t>(chunk + 7, left));
        w = src_.Window(r, n);
      }
      if (!w) return std::nullopt;
      const std::size_t span = n - 7;  // offsets r .. r + span - 1 are tried
      std::size_t i = NextCandidate(w, span, 0);
      while (i < span) {
        const std::uint64_t at = r + i;
        if (at >= limit) return std::nullopt;
        // KnownLength reads through windows of its own: `w` is taken anew after it.
        if (const auto l = KnownLength(at)) {
          const std::uint64_t next = at + *l;
          if (next == size_ || size_ - next < 8 || KnownLength(next)) return at;
        }
        w = src_.Window(r, n);
        if (!w) return std::nullopt;
        i = NextCandidate(w, span, i + 1);
      }
      r += span;
    }
    return std::nullopt;
  }
  std::optional<std::uint64_t> Resync(std::uint64_t q) {
    return Resync(q, [] { return false; });
  }

 private:
  static std::uint32_t Kind16(std::uint32_t tag) { return tag & 0xFFFFu; }
  static bool ChannelBitsFit(std::uint32_t tag) { return ((tag >> 24) & 0x7Fu) < kChannels; }
  static bool IsZeroHead(std::uint32_t tag, std::uint32_t len) { return tag == 0 && len == 0; }

  // The first i >= from below `span` where a known head may start: byte i is 1, 2 or 3
  // (kind bits 0-7), byte i + 1 is 0 (kind bits 8-15) and byte i + 3 holds a channel below
  // 16. `p` holds span + 7 bytes. Eight offsets are ruled out at once by word arithmetic, so
  // zeros and random bytes pass at memory speed.
  static std::size_t NextCandidate(const std::uint8_t* p, std::size_t span, std::size_t from) {
    constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;
    constexpr std::uint64_t kHigh = 0x8080808080808080ULL;
    constexpr std::uint64_t kNotLow2 = 0xFCFCFCFCFCFCFCFCULL;
    std::size_t i = from;
    while (i < span) {
      if (i + 8 <= span) {
        std::uint64_t v;
        std::memcpy(&v, p + i, 8);
        v = LittleEndianWord(v);
        // High bit of each byte that is not zero, and of each byte whose bits 2-7 are zero.
        const std::uint64_t nonZero = (((v & kLow7) + kLow7) | v) & kHigh;
        const std::uint64_t t = v & kNotLow2;
        const std::uint64_t below4 = ~(((t & kLow7) + kLow7) | t) & kHigh;
        std::uint64_t m = nonZero & below4;
        if (m == 0) {
          i += 8;
          continue;
        }
        while (m != 0) {
          const std::size_t at = i + static_cast<std::size_t>(__builtin_ctzll(m) >> 3);
          if (p[at + 1] == 0 && (p[at + 3] & 0x7Fu) < kChannels) return at;
          m &= m - 1;
        }
        i += 8;
        continue;
      }
      const std::uint8_t b = p[i];
      if (b >= 1 && b <= 3 && p[i + 1] == 0 && (p[i + 3] & 0x7Fu) < kChannels) return i;
      ++i;
    }
    return span;
  }
  static std::uint64_t LittleEndianWord(std::uint64_t v) {
    if constexpr (std::endian::native == std::endian::big) return __builtin_bswap64(v);
    return v;
  }

  Source& src_;
  RecordLayout layout_;
  std::uint64_t size_;
};

}  // namespace korvelle
