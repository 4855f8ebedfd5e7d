#pragma once
// Records of a backup file. A backup file is a plain sequence of records, each a header and
// its payload, with no file header or index: readers start where the file manager tells them
// and walk forward record by record. Two layouts exist, `LongLayout` (16-channel recorders,
// one channel per block, payloads padded to 4 bytes) and `ShortLayout` (channels interleaved
// record by record, no padding).
//
// Everything here reads and writes byte by byte, little-endian, from byte buffers; callers
// read header bytes from the file into a local array and parse that. Every length is
// computed in 64 bits, so that a PayloadLength near 2^32 cannot wrap a step to zero.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "common/vol_header_table.h"

namespace korvelle {

constexpr std::uint32_t LoadU32LE(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
constexpr void StoreU32LE(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
  p[2] = static_cast<std::uint8_t>(v >> 16);
  p[3] = static_cast<std::uint8_t>(v >> 24);
}

enum class RecordLayout { Long, Short };

// The stream source reads `ShortLayout` for recorder type 2 and `LongLayout` for any other.
constexpr RecordLayout StreamLayoutForDvrType(std::int32_t dvrType) {
  return dvrType == 2 ? RecordLayout::Short : RecordLayout::Long;
}
// The export reader reads `LongLayout` only for recorder type 1.
constexpr RecordLayout ExportLayoutForDvrType(std::int32_t dvrType) {
  return dvrType == 1 ? RecordLayout::Long : RecordLayout::Short;
}

// `RecordKind` values; any other value of the compared tag bits is an unknown record.
enum class RecordKind : std::uint32_t { VideoFrame = 1, AudioBlock = 2, BlockEnd = 3 };

// `RecordTag` bits 0-15 are the kind, 24-30 the channel. Bits 16-23 are ignored by the export
// reader, but the stream source compares more of the tag with the kind values, so a set bit
// there (bit 22 only in the short layout) makes the record unknown to it.
inline constexpr std::uint32_t kExportKindMask = 0x0000FFFFu;       // bits 0-15
inline constexpr std::uint32_t kLongLayoutKindMask = 0x003FFFFFu;   // bits 0-21
inline constexpr std::uint32_t kShortLayoutKindMask = 0x00FFFFFFu;  // bits 0-23

constexpr std::uint32_t StreamKindMask(RecordLayout layout) {
  return layout == RecordLayout::Long ? kLongLayoutKindMask : kShortLayoutKindMask;
}
// Whether the tag is of that kind under the given mask.
constexpr bool TagIsKind(std::uint32_t tag, std::uint32_t mask, RecordKind kind) {
  return (tag & mask) == static_cast<std::uint32_t>(kind);
}
// The tag's kind as the stream source sees it in that layout (unknown values pass through).
constexpr RecordKind StreamRecordKind(RecordLayout layout, std::uint32_t tag) {
  return static_cast<RecordKind>(tag & StreamKindMask(layout));
}
constexpr RecordKind ExportRecordKind(std::uint32_t tag) {
  return static_cast<RecordKind>(tag & kExportKindMask);
}
constexpr bool IsKnownKind(RecordKind kind) {
  return kind == RecordKind::VideoFrame || kind == RecordKind::AudioBlock ||
         kind == RecordKind::BlockEnd;
}
// Channel bits 24-30 (the export reader's test).
constexpr std::int32_t TagChannel(std::uint32_t tag) {
  return static_cast<std::int32_t>((tag >> 24) & 0x7Fu);
}
// The stream source's short-layout test compares the whole top byte, so a tag with bit 31
// set belongs to no channel.
constexpr bool TagTopByteIsChannel(std::uint32_t tag, std::int32_t channel) {
  return static_cast<std::int32_t>(tag >> 24) == channel;
}
constexpr std::uint32_t MakeRecordTag(RecordKind kind, std::int32_t channel) {
  return static_cast<std::uint32_t>(kind) | (static_cast<std::uint32_t>(channel) & 0x7Fu) << 24;
}

// `BackupRecordHead`: the first 8 bytes of every record in both layouts.
struct BackupRecordHead {
  static constexpr std::size_t kSize = 8;
  std::uint32_t RecordTag = 0;
  std::uint32_t PayloadLength = 0;

  static constexpr BackupRecordHead Parse(std::span<const std::uint8_t, kSize> bytes) {
    return {LoadU32LE(bytes.data()), LoadU32LE(bytes.data() + 4)};
  }
  constexpr void Store(std::span<std::uint8_t, kSize> bytes) const {
    StoreU32LE(bytes.data(), RecordTag);
    StoreU32LE(bytes.data() + 4, PayloadLength);
  }
};

// `FrameFlags` of a video record, decoded. Bit places differ by layout:
//   VOL indicator   long bits 0-5    short bits 0-3
//   frame kind      long bits 6-7    short bits 4-5
//   size index      long bits 10-13  short bits 8-11
struct FrameFlags {
  std::uint32_t VolIndicator = 0;  // zero on a key frame stored without its VOL header
  std::uint32_t FrameKind = 0;     // 1: key frame
  std::uint32_t SizeIndex = 0;

  constexpr bool IsKeyFrame() const { return FrameKind == 1; }
  // A key frame stored without its VOL header: the decoder needs the table entry in front.
  constexpr bool NeedsVolHeader() const { return IsKeyFrame() && VolIndicator == 0; }

  static constexpr FrameFlags Decode(RecordLayout layout, std::uint32_t stored) {
    if (layout == RecordLayout::Long) {
      return {stored & 0x3Fu, (stored >> 6) & 0x3u, (stored >> 10) & 0xFu};
    }
    return {stored & 0xFu, (stored >> 4) & 0x3u, (stored >> 8) & 0xFu};
  }
  // Fields wider than their bits are cut to them.
  constexpr std::uint32_t Encode(RecordLayout layout) const {
    if (layout == RecordLayout::Long) {
      return (VolIndicator & 0x3Fu) | (FrameKind & 0x3u) << 6 | (SizeIndex & 0xFu) << 10;
    }
    return (VolIndicator & 0xFu) | (FrameKind & 0x3u) << 4 | (SizeIndex & 0xFu) << 8;
  }
};

// A video record's header as the system reads it (both layouts): the record head and the
// fields of its VideoSubHeader; the other header bytes are not interpreted.
struct VideoHeader {
  BackupRecordHead Head;
  std::uint32_t TickMs = 0;     // recorder's millisecond counter; only differences count
  std::int32_t RecordTime = 0;  // seconds since 1970, recorder's wall clock, UTC rules
  std::uint32_t SizeCode = 0;   // `LongLayout` only (0 in the short layout)
  FrameFlags Flags;
};

// An audio record's header: the record head and the one field of its AudioSubHeader.
struct AudioHeader {
  BackupRecordHead Head;
  std::uint32_t TickMs = 0;
};

// Payload bytes a record occupies in the file: padded to 4 in the long layout.
constexpr std::uint64_t StoredPayloadLength(RecordLayout layout, std::uint32_t payloadLength) {
  const std::uint64_t n = payloadLength;
  return layout == RecordLayout::Long ? (n + 3) & ~std::uint64_t{3} : n;
}

struct LongLayout {
  static constexpr RecordLayout kLayout = RecordLayout::Long;
  static constexpr std::size_t kVideoHeaderSize = 88;
  static constexpr std::size_t kAudioHeaderSize = 80;
  static constexpr std::size_t kTickMsOffset = 28;
  static constexpr std::size_t kRecordTimeOffset = 32;
  static constexpr std::size_t kSizeCodeOffset = 40;
  static constexpr std::size_t kFrameFlagsOffset = 48;

  static VideoHeader ParseVideoHeader(std::span<const std::uint8_t, kVideoHeaderSize> bytes);
  static AudioHeader ParseAudioHeader(std::span<const std::uint8_t, kAudioHeaderSize> bytes);
  // Writes the fields; the bytes no field covers are written as zeros.
  static void StoreVideoHeader(const VideoHeader& header,
                               std::span<std::uint8_t, kVideoHeaderSize> bytes);
  static void StoreAudioHeader(const AudioHeader& header,
                               std::span<std::uint8_t, kAudioHeaderSize> bytes);

  static constexpr std::uint64_t VideoRecordLength(std::uint32_t payloadLength) {
    return kVideoHeaderSize + StoredPayloadLength(kLayout, payloadLength);
  }
  static constexpr std::uint64_t AudioRecordLength(std::uint32_t payloadLength) {
    return kAudioHeaderSize + StoredPayloadLength(kLayout, payloadLength);
  }
};

struct ShortLayout {
  static constexpr RecordLayout kLayout = RecordLayout::Short;
  static constexpr std::size_t kVideoHeaderSize = 48;
  static constexpr std::size_t kAudioHeaderSize = 32;
  static constexpr std::size_t kTickMsOffset = 28;
  static constexpr std::size_t kRecordTimeOffset = 32;
  static constexpr std::size_t kFrameFlagsOffset = 44;

  static VideoHeader ParseVideoHeader(std::span<const std::uint8_t, kVideoHeaderSize> bytes);
  static AudioHeader ParseAudioHeader(std::span<const std::uint8_t, kAudioHeaderSize> bytes);
  static void StoreVideoHeader(const VideoHeader& header,
                               std::span<std::uint8_t, kVideoHeaderSize> bytes);
  static void StoreAudioHeader(const AudioHeader& header,
                               std::span<std::uint8_t, kAudioHeaderSize> bytes);

  static constexpr std::uint64_t VideoRecordLength(std::uint32_t payloadLength) {
    return kVideoHeaderSize + std::uint64_t{payloadLength};
  }
  static constexpr std::uint64_t AudioRecordLength(std::uint32_t payloadLength) {
    return kAudioHeaderSize + std::uint64_t{payloadLength};
  }
  // A short-layout block end is `PayloadLength` + 2 bytes in all, from its first byte.
  static constexpr std::uint64_t BlockEndLength(std::uint32_t payloadLength) {
    return std::uint64_t{payloadLength} + 2;
  }
};

constexpr std::size_t VideoHeaderSize(RecordLayout layout) {
  return layout == RecordLayout::Long ? LongLayout::kVideoHeaderSize
                                      : ShortLayout::kVideoHeaderSize;
}
constexpr std::size_t AudioHeaderSize(RecordLayout layout) {
  return layout == RecordLayout::Long ? LongLayout::kAudioHeaderSize
                                      : ShortLayout::kAudioHeaderSize;
}
// Parses a header of that layout from the front of `bytes`; nothing when it is too short.
std::optional<VideoHeader> ParseVideoHeader(RecordLayout layout,
                                            std::span<const std::uint8_t> bytes);
std::optional<AudioHeader> ParseAudioHeader(RecordLayout layout,
                                            std::span<const std::uint8_t> bytes);

// How far the stream source steps from a record's first byte to the next record: video and
// audio by header and stored payload, a short-layout block end by `PayloadLength` + 2.
// Nothing for a long-layout block end or an unknown kind (tested with the layout's kind
// mask): there the next position comes from the file manager.
std::optional<std::uint64_t> StreamRecordLength(RecordLayout layout, const BackupRecordHead& head);

// One step of a walk over a whole file held in memory.
struct RecordStep {
  enum class Status {
    Stepped,     // `Next` is the next record's offset (it may equal the buffer's size)
    NotStepped,  // long-layout block end or unknown kind: ask the file manager
    Truncated,   // the head, the header or the stored payload runs past the buffer's end
  };
  Status Outcome = Status::Truncated;
  BackupRecordHead Head;       // valid unless the 8 head bytes were cut off
  std::uint64_t Next = 0;      // Stepped only
};
RecordStep StepRecord(RecordLayout layout, std::span<const std::uint8_t> file,
                      std::uint64_t offset);

// One channel's frames follow each other within this many seconds while it records. A frame
// whose time lies further than this from the channel's frames around it, while they lie within
// it of each other, carries a damaged `RecordTime`: a reader does not let that time decide
// anything (a walk's end, an index entry, a shown or written time).
inline constexpr std::int32_t kRecordTimeMaxStep = 16;
// Between two in-line frames, damaged times are told apart in runs of up to this many frames
// of one channel in a row; a longer run is taken as recorded.
inline constexpr std::size_t kRecordTimeMaxRun = 3;
// Frames after a frame that the judgement of its time may need: a run's and the one after it.
inline constexpr std::size_t kRecordTimeLookAhead = kRecordTimeMaxRun;

// Judges a frame's `RecordTime` against its channel's frames around it, the one rule of every
// reader. `before`: the times of up to two frames before it as judged (oldest first; empty at
// the start of the data). `after`: the stored times of the frames after it, nearest first, up
// to kRecordTimeLookAhead; `afterIsAll`: no further frame follows them (the data ends). A
// frame, or a run of frames, between two frames that lie within the step of each other is
// damaged when its times are apart from both; so is the data's first (last) frame when its
// time is apart from the two frames after (before) it while those lie within the step of each
// other. (A run at the data's edge is taken as recorded: a short burst before a gap looks the
// same.) Answers the time the frame stands for then (the frame before's; for the first frame,
// the one after it), nothing when its time is in line or the frames at hand cannot tell.
std::optional<std::int32_t> DamagedRecordTime(std::span<const std::int32_t> before,
                                              std::int32_t time,
                                              std::span<const std::int32_t> after,
                                              bool afterIsAll);
// MPEG-4 video never holds more than two zero bytes in a row (a start code's prefix is 23 zero
// bits), so a video payload that holds this many is one that a zeroed stretch reached.
inline constexpr std::size_t kZeroedStretchBytes = 8;
bool HoldsZeroedStretch(std::span<const std::uint8_t> payload);

// `ResolutionCode` of a video record, computed for every video record (key frame or not).
// Long layout: `SizeCode` bits 0-3 when below 3, else the size index modulo 6.
constexpr std::int32_t LongLayoutResolutionCode(std::uint32_t sizeCode, const FrameFlags& flags) {
  const std::uint32_t low = sizeCode & 0xFu;
  return static_cast<std::int32_t>(low < 3 ? low : flags.SizeIndex % 6);
}
// Short layout: size index x gives (x + 3) modulo 6.
constexpr std::int32_t ShortLayoutResolutionCode(const FrameFlags& flags) {
  return static_cast<std::int32_t>((flags.SizeIndex + 3) % 6);
}
constexpr std::int32_t ResolutionCodeOf(RecordLayout layout, const VideoHeader& header) {
  return layout == RecordLayout::Long ? LongLayoutResolutionCode(header.SizeCode, header.Flags)
                                      : ShortLayoutResolutionCode(header.Flags);
}
// For writers: sets `SizeCode` and the size index so that a reader computes `code` (0-5).
constexpr void SetResolutionCode(RecordLayout layout, std::int32_t code, VideoHeader* header) {
  const auto c = static_cast<std::uint32_t>(code);
  if (layout == RecordLayout::Long) {
    header->SizeCode = c;  // below 3 it is the code itself; from 3 up the size index decides
    header->Flags.SizeIndex = c;
  } else {
    header->SizeCode = 0;
    header->Flags.SizeIndex = (c + 3) % 6;
  }
}

// Puts the `VolHeaderTable` entry of `code` in front of the `length` payload bytes at the
// start of `frame`, moving them up in place. Returns the new length (length + 19); nothing,
// with `frame` untouched, when the code is not 0-5 or the result would not fit `frame`.
std::optional<std::size_t> InsertVolHeader(std::int32_t code, std::span<std::uint8_t> frame,
                                           std::size_t length);
// What a reader hands to the decoder: the entry in front only of a key frame whose VOL
// indicator is zero; any other frame keeps its length. Nothing when the header is needed but
// does not fit (or the code is not 0-5).
std::optional<std::size_t> InsertVolHeaderIfNeeded(const FrameFlags& flags, std::int32_t code,
                                                   std::span<std::uint8_t> frame,
                                                   std::size_t length);

}  // namespace korvelle
