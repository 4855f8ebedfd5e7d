#pragma once
// How a reader walks a backup file that may hold damage: a record counts only when its length
// fits the data and it chains on to a plausible next head, and after damage the walk goes on
// at the next place where two known records follow each other. The file manager's scanner and
// the frame export both walk by this rule, so they pass the same damage the same way.
//
// Kinds are tag bits 0-15 and the channel bits 24-30 (below 16). `Source` gives
// `std::uint64_t Size()` and `const std::uint8_t* Window(std::uint64_t offset, std::size_t n)`
// (the n bytes at offset, valid until the next call; null past the end).
#include <cstddef>
#include <cstdint>
#include <optional>

#include "common/backup_record.h"

namespace korvelle {

template <typename Source>
class RecordChain {
 public:
  static constexpr std::uint32_t kChannels = 16;
  // Lengths beyond these are taken as damage, not as records.
  static constexpr std::uint32_t kMaxVideoPayload = 16u << 20;
  static constexpr std::uint32_t kMaxOtherPayload = 1u << 20;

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
    if (!ChannelBitsFit(tag) || len > kMaxOtherPayload) return std::nullopt;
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
    return ChannelBitsFit(tag) && ((k >= 1 && k <= 3) || len <= kMaxOtherPayload);
  }

  // The length of the record at q when it chains on to a plausible next head; `known` tells
  // whether it is of kind 1, 2 or 3.
  std::optional<std::uint64_t> Step(std::uint64_t q, bool* known) {
    if (auto l = KnownLength(q); l && LooksLikeHead(q + *l)) {
      *known = true;
      return l;
    }
    if (auto u = UnknownLength(q); u && (q + *u == size_ || KnownLength(q + *u))) {
      *known = false;
      return u;
    }
    return std::nullopt;
  }

  // The next offset after q where two known records follow each other (or one ends the data).
  std::optional<std::uint64_t> Resync(std::uint64_t q) {
    for (std::uint64_t r = q + 1; r + 8 <= size_; ++r) {
      const auto l = KnownLength(r);
      if (!l) continue;
      const std::uint64_t n = r + *l;
      if (n == size_ || size_ - n < 8 || KnownLength(n)) return r;
    }
    return std::nullopt;
  }

 private:
  static std::uint32_t Kind16(std::uint32_t tag) { return tag & 0xFFFFu; }
  static bool ChannelBitsFit(std::uint32_t tag) { return ((tag >> 24) & 0x7Fu) < kChannels; }

  Source& src_;
  RecordLayout layout_;
  std::uint64_t size_;
};

}  // namespace korvelle
