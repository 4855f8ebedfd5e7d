/*
 * Reads and writes the fixed-size video and audio record headers of the long and short layouts,
 * and walks a backup file record by record. Each layout's public entry points call one shared
 * template per header kind, so field order and offsets come only from the Layout type's constants.
 * StepRecord uses StreamRecordLength to turn a parsed head into a whole record length and to
 * decide whether a stride is possible. DamagedRecordTime, HoldsZeroedStretch and the VOL header
 * inserts are separate helpers for judging and repairing frame data.
 */
#include "common/backup_record.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace korvelle {

namespace {

template <class Layout>
VideoHeader ParseVideo(const std::uint8_t* p) {
  VideoHeader h;
  // The first eight bytes are the common head in both layouts. Only the long layout carries a size
  // code, so a short-layout header leaves SizeCode at its default.
  h.Head = BackupRecordHead::Parse(std::span<const std::uint8_t, 8>(p, 8));
  h.TickMs = LoadU32LE(p + Layout::kTickMsOffset);
  h.RecordTime = static_cast<std::int32_t>(LoadU32LE(p + Layout::kRecordTimeOffset));
  if constexpr (Layout::kLayout == RecordLayout::Long) {
    h.SizeCode = LoadU32LE(p + Layout::kSizeCodeOffset);
  }
  h.Flags = FrameFlags::Decode(Layout::kLayout, LoadU32LE(p + Layout::kFrameFlagsOffset));
  return h;
}

template <class Layout>
void StoreVideo(const VideoHeader& h, std::uint8_t* p) {
  // The whole header is zeroed first, so bytes that no field covers are written as zeros rather
  // than left from earlier buffer contents.
  std::memset(p, 0, Layout::kVideoHeaderSize);
  h.Head.Store(std::span<std::uint8_t, 8>(p, 8));
  StoreU32LE(p + Layout::kTickMsOffset, h.TickMs);
  StoreU32LE(p + Layout::kRecordTimeOffset, static_cast<std::uint32_t>(h.RecordTime));
  if constexpr (Layout::kLayout == RecordLayout::Long) {
    StoreU32LE(p + Layout::kSizeCodeOffset, h.SizeCode);
  }
  StoreU32LE(p + Layout::kFrameFlagsOffset, h.Flags.Encode(Layout::kLayout));
}

template <class Layout>
AudioHeader ParseAudio(const std::uint8_t* p) {
  // An audio header holds only the common head and the tick; nothing else is read or written for
  // it.
  AudioHeader h;
  h.Head = BackupRecordHead::Parse(std::span<const std::uint8_t, 8>(p, 8));
  h.TickMs = LoadU32LE(p + Layout::kTickMsOffset);
  return h;
}

template <class Layout>
void StoreAudio(const AudioHeader& h, std::uint8_t* p) {
  std::memset(p, 0, Layout::kAudioHeaderSize);
  h.Head.Store(std::span<std::uint8_t, 8>(p, 8));
  StoreU32LE(p + Layout::kTickMsOffset, h.TickMs);
}

}  // namespace

// These wrappers take spans of the layout's exact header size, so the length is fixed by the
// caller's type and needs no runtime check.
VideoHeader LongLayout::ParseVideoHeader(std::span<const std::uint8_t, kVideoHeaderSize> bytes) {
  return ParseVideo<LongLayout>(bytes.data());
}
AudioHeader LongLayout::ParseAudioHeader(std::span<const std::uint8_t, kAudioHeaderSize> bytes) {
  return ParseAudio<LongLayout>(bytes.data());
}
void LongLayout::StoreVideoHeader(const VideoHeader& header,
                                  std::span<std::uint8_t, kVideoHeaderSize> bytes) {
  StoreVideo<LongLayout>(header, bytes.data());
}
void LongLayout::StoreAudioHeader(const AudioHeader& header,
                                  std::span<std::uint8_t, kAudioHeaderSize> bytes) {
  StoreAudio<LongLayout>(header, bytes.data());
}

VideoHeader ShortLayout::ParseVideoHeader(std::span<const std::uint8_t, kVideoHeaderSize> bytes) {
  return ParseVideo<ShortLayout>(bytes.data());
}
AudioHeader ShortLayout::ParseAudioHeader(std::span<const std::uint8_t, kAudioHeaderSize> bytes) {
  return ParseAudio<ShortLayout>(bytes.data());
}
void ShortLayout::StoreVideoHeader(const VideoHeader& header,
                                   std::span<std::uint8_t, kVideoHeaderSize> bytes) {
  StoreVideo<ShortLayout>(header, bytes.data());
}
void ShortLayout::StoreAudioHeader(const AudioHeader& header,
                                   std::span<std::uint8_t, kAudioHeaderSize> bytes) {
  StoreAudio<ShortLayout>(header, bytes.data());
}

std::optional<VideoHeader> ParseVideoHeader(RecordLayout layout,
                                            std::span<const std::uint8_t> bytes) {
  // The layout is known only at run time here, so a span shorter than that layout's video header
  // gives nullopt instead of a read past its end.
  if (bytes.size() < VideoHeaderSize(layout)) return std::nullopt;
  return layout == RecordLayout::Long ? ParseVideo<LongLayout>(bytes.data())
                                      : ParseVideo<ShortLayout>(bytes.data());
}

std::optional<AudioHeader> ParseAudioHeader(RecordLayout layout,
                                            std::span<const std::uint8_t> bytes) {
  if (bytes.size() < AudioHeaderSize(layout)) return std::nullopt;
  return layout == RecordLayout::Long ? ParseAudio<LongLayout>(bytes.data())
                                      : ParseAudio<ShortLayout>(bytes.data());
}

std::optional<std::uint64_t> StreamRecordLength(RecordLayout layout,
                                                const BackupRecordHead& head) {
  // The length is the header plus the stored payload length; a short-layout block end is sized by
  // ShortLayout::BlockEndLength. A long-layout block end and any other kind give nullopt, which
  // stops the walk.
  switch (StreamRecordKind(layout, head.RecordTag)) {
    case RecordKind::VideoFrame:
      return VideoHeaderSize(layout) + StoredPayloadLength(layout, head.PayloadLength);
    case RecordKind::AudioBlock:
      return AudioHeaderSize(layout) + StoredPayloadLength(layout, head.PayloadLength);
    case RecordKind::BlockEnd:
      if (layout == RecordLayout::Short) return ShortLayout::BlockEndLength(head.PayloadLength);
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

RecordStep StepRecord(RecordLayout layout, std::span<const std::uint8_t> file,
                      std::uint64_t offset) {
  RecordStep step;
  // When not even a whole head is left, the step goes back as default-constructed, the same
  // outcome as a record that runs past the end.
  if (offset > file.size() || file.size() - offset < BackupRecordHead::kSize) return step;
  step.Head = BackupRecordHead::Parse(
      std::span<const std::uint8_t, BackupRecordHead::kSize>(file.data() + offset,
                                                             BackupRecordHead::kSize));
  const std::optional<std::uint64_t> length = StreamRecordLength(layout, step.Head);
  if (!length) {
    step.Outcome = RecordStep::Status::NotStepped;
    return step;
  }
  // Compared against what is left rather than added to the offset, so nothing can wrap.
  const std::uint64_t remaining = file.size() - offset;
  // For example, with a 100-byte file, offset 60 and a 48-byte record, 40 bytes remain and no step
  // is taken.
  if (*length > remaining) return step;  // Truncated
  step.Outcome = RecordStep::Status::Stepped;
  step.Next = offset + *length;
  return step;
}

namespace {

// The difference is taken in 64 bits, so two int32 times far apart cannot overflow.
bool TimesApart(std::int64_t a, std::int64_t b) { return (a > b ? a - b : b - a) > kRecordTimeMaxStep; }

// Whether every time of the run is apart from both anchors.
bool RunApartFrom(std::int32_t time, std::span<const std::int32_t> rest, std::int32_t a,
                  std::int32_t b) {
  // Both the damaged time and every later time in the run must be out of line with both
  // neighbours. One time that is close to either anchor means the jump is real, not damage.
  if (!TimesApart(time, a) || !TimesApart(time, b)) return false;
  for (const std::int32_t t : rest)
    if (!TimesApart(t, a) || !TimesApart(t, b)) return false;
  return true;
}

}  // namespace

std::optional<std::int32_t> DamagedRecordTime(std::span<const std::int32_t> before,
                                              std::int32_t time,
                                              std::span<const std::int32_t> after,
                                              bool afterIsAll) {
  // Only the last two earlier times count, and at most kRecordTimeMaxRun later times are searched
  // for the point where the times fall back in line.
  if (before.size() > 2) before = before.last(2);
  const std::size_t reach = std::min(after.size(), kRecordTimeMaxRun);
  if (!before.empty()) {
    const std::int32_t b = before.back();
    // A time in line with the one before it is not damaged.
    if (!TimesApart(b, time)) return std::nullopt;
    // The run ends at the first frame back in line with the one before it.
    for (std::size_t k = 0; k < reach; ++k) {
      if (TimesApart(b, after[k])) continue;
      // For example, with before {100, 101}, time 900000 and after {102}, 102 is back in line at k
      // = 0. The run is the time alone, apart from 101 and 102, so 101 is returned as its
      // replacement, provided the step limit is well below those gaps.
      if (RunApartFrom(time, after.first(k), b, after[k])) return b;
      return std::nullopt;
    }
    // The data's last frame: judged against the two frames before it.
    if (afterIsAll && after.empty() && before.size() == 2 && !TimesApart(before[0], b) &&
        RunApartFrom(time, {}, before[0], b))
      return b;
    return std::nullopt;
  }
  // The data's first frame: judged against the two frames after it.
  if (after.size() >= 2 && !TimesApart(after[0], after[1]) &&
      RunApartFrom(time, {}, after[0], after[1]))
    return after[0];
  // With no earlier times and fewer than two later ones, nothing can be judged.
  return std::nullopt;
}

bool HoldsZeroedStretch(std::span<const std::uint8_t> payload) {
  // Eight bytes at a time, so that the check costs the same wherever the linker puts it: a
  // run of eight zero bytes is a zero word, or the zero bytes that end one word and those
  // that begin the next.
  static_assert(kZeroedStretchBytes == 8);
  constexpr bool kLittle = std::endian::native == std::endian::little;
  const std::uint8_t* p = payload.data();
  const std::size_t n = payload.size();
  std::size_t run = 0;  // zero bytes that end what was looked at
  std::size_t i = 0;
  // Words are read with memcpy, so payloads at any alignment work.
  for (; i + 8 <= n; i += 8) {
    std::uint64_t w;
    std::memcpy(&w, p + i, 8);
    if (w == 0) return true;
    // The zero bytes that open this word in memory order: the low-order bytes on a little-endian
    // machine. Added to the zeros that ended the previous word, they find a stretch that crosses
    // the boundary, e.g. 3 + 5 = 8.
    const auto first =
        static_cast<std::size_t>(kLittle ? std::countr_zero(w) : std::countl_zero(w)) / 8;
    if (run + first >= kZeroedStretchBytes) return true;
    // The word is nonzero here, so the count is below 64, and it carries the zeros that end this
    // word into the next one.
    run = static_cast<std::size_t>(kLittle ? std::countl_zero(w) : std::countr_zero(w)) / 8;
  }
  // The last n % 8 bytes are counted one at a time, going on from the run carried out of the final
  // whole word.
  for (; i < n; ++i) {
    run = p[i] == 0 ? run + 1 : 0;
    if (run >= kZeroedStretchBytes) return true;
  }
  return false;
}

std::optional<std::size_t> InsertVolHeader(std::int32_t code, std::span<std::uint8_t> frame,
                                           std::size_t length) {
  // The code selects a VolHeaderTable entry, so it must lie in 0 to kResolutionCodeCount - 1.
  if (code < 0 || code >= kResolutionCodeCount) return std::nullopt;
  // The frame span must have room for the existing length plus kVolHeaderSize bytes. Checking by
  // subtraction, after length <= size, avoids wrapping.
  if (length > frame.size() || frame.size() - length < kVolHeaderSize) return std::nullopt;
  // The source and destination overlap, so memmove is needed to shift the frame up before the
  // header is copied in front.
  std::memmove(frame.data() + kVolHeaderSize, frame.data(), length);
  const VolHeader& entry = VolHeaderTable[static_cast<std::size_t>(code)];
  std::memcpy(frame.data(), entry.data(), kVolHeaderSize);
  return length + kVolHeaderSize;
}

std::optional<std::size_t> InsertVolHeaderIfNeeded(const FrameFlags& flags, std::int32_t code,
                                                   std::span<std::uint8_t> frame,
                                                   std::size_t length) {
  // When the flags need no VOL header, the frame is untouched and its length is returned as it is.
  if (!flags.NeedsVolHeader()) return length;
  return InsertVolHeader(code, frame, length);
}

}  // namespace korvelle
