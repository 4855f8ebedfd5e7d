#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <span>
#include <vector>

#include "common/backup_record.h"

namespace {

using korvelle::AudioHeader;
using korvelle::BackupRecordHead;
using korvelle::FrameFlags;
using korvelle::LongLayout;
using korvelle::RecordKind;
using korvelle::RecordLayout;
using korvelle::RecordStep;
using korvelle::ShortLayout;
using korvelle::VideoHeader;
using Status = korvelle::RecordStep::Status;

constexpr std::uint32_t kVideo = 1;
constexpr std::uint32_t kAudio = 2;
constexpr std::uint32_t kBlockEnd = 3;

// Hand-built files: each field written at its byte offset, independently of the code under
// test; bytes no field covers are filled with 0xAA so that a misplaced read shows.
class FileBuilder {
 public:
  explicit FileBuilder(RecordLayout layout) : layout_(layout) {}

  // Returns the record's offset.
  std::size_t Video(std::uint32_t tag, std::uint32_t payloadLength, std::uint32_t tickMs = 0,
                    std::int32_t recordTime = 0, std::uint32_t sizeCode = 0,
                    std::uint32_t frameFlags = 0) {
    const std::size_t at = Header(tag, payloadLength,
                                  layout_ == RecordLayout::Long ? 88 : 48);
    Put(at + 28, tickMs);
    Put(at + 32, static_cast<std::uint32_t>(recordTime));
    if (layout_ == RecordLayout::Long) {
      Put(at + 40, sizeCode);
      Put(at + 48, frameFlags);
    } else {
      Put(at + 44, frameFlags);
    }
    Payload(payloadLength);
    return at;
  }
  std::size_t Audio(std::uint32_t tag, std::uint32_t payloadLength, std::uint32_t tickMs = 0) {
    const std::size_t at = Header(tag, payloadLength, layout_ == RecordLayout::Long ? 80 : 32);
    Put(at + 28, tickMs);
    Payload(payloadLength);
    return at;
  }
  // A block end of `total` bytes in all (any filler after the head).
  std::size_t Raw(std::uint32_t tag, std::uint32_t payloadLength, std::size_t total) {
    const std::size_t at = bytes_.size();
    bytes_.resize(at + total, 0xAA);
    Put(at, tag);
    Put(at + 4, payloadLength);
    return at;
  }
  std::vector<std::uint8_t>& bytes() { return bytes_; }

 private:
  std::size_t Header(std::uint32_t tag, std::uint32_t payloadLength, std::size_t size) {
    const std::size_t at = bytes_.size();
    bytes_.resize(at + size, 0xAA);
    Put(at, tag);
    Put(at + 4, payloadLength);
    return at;
  }
  void Payload(std::uint32_t n) {
    for (std::uint32_t i = 0; i < n; ++i) bytes_.push_back(static_cast<std::uint8_t>(i + 1));
    if (layout_ == RecordLayout::Long) {
      while (bytes_.size() % 4 != 0) bytes_.push_back(0);
    }
  }
  void Put(std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes_[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  }

  RecordLayout layout_;
  std::vector<std::uint8_t> bytes_;
};

const char* Name(RecordLayout layout) { return layout == RecordLayout::Long ? "long" : "short"; }

TEST(BackupRecord, StepLengthsByLayoutAndKind) {
  struct Case {
    RecordLayout layout;
    std::uint32_t tag;
    std::uint32_t payloadLength;
    std::optional<std::uint64_t> length;  // nothing: the file manager gives the next position
  };
  const Case cases[] = {
      // A 5-byte payload occupies 8 bytes in the long layout, 5 in the short one.
      {RecordLayout::Long, kVideo, 5, 88 + 8},
      {RecordLayout::Long, kAudio, 5, 80 + 8},
      {RecordLayout::Long, kVideo, 8, 88 + 8},
      {RecordLayout::Long, kVideo, 0, 88},
      {RecordLayout::Short, kVideo, 5, 48 + 5},
      {RecordLayout::Short, kAudio, 5, 32 + 5},
      // A short block end is PayloadLength + 2 bytes in all.
      {RecordLayout::Short, kBlockEnd, 46, 48},
      {RecordLayout::Short, kBlockEnd | 5u << 24, 0, 2},
      // A long block end and every unknown kind are not stepped over.
      {RecordLayout::Long, kBlockEnd, 46, std::nullopt},
      {RecordLayout::Long, 4, 10, std::nullopt},
      {RecordLayout::Short, 0, 10, std::nullopt},
      {RecordLayout::Short, kVideo | 1u << 22, 10, std::nullopt},
      // Lengths near 2^32 must not wrap (in 32 bits these would be 88, 80, 0 and 46).
      {RecordLayout::Long, kVideo, 0xFFFFFFFFu, 88 + 0x100000000ull},
      {RecordLayout::Long, kAudio, 0xFFFFFFFDu, 80 + 0x100000000ull},
      {RecordLayout::Short, kBlockEnd, 0xFFFFFFFEu, 0x100000000ull},
      {RecordLayout::Short, kVideo, 0xFFFFFFFFu, 48 + 0xFFFFFFFFull},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << Name(c.layout) << " tag " << std::hex << c.tag
                                    << " length " << c.payloadLength);
    EXPECT_EQ(korvelle::StreamRecordLength(c.layout, {c.tag, c.payloadLength}), c.length);
  }
  EXPECT_EQ(LongLayout::VideoRecordLength(0xFFFFFFFFu), 88 + 0x100000000ull);
  EXPECT_EQ(ShortLayout::BlockEndLength(0xFFFFFFFFu), 0x100000001ull);
}

TEST(BackupRecord, TagMasksOfEachReader) {
  struct Case {
    std::uint32_t tag;
    bool longVideo;    // stream source, long layout: bits 0-21
    bool shortVideo;   // stream source, short layout: bits 0-23
    bool exportVideo;  // export reader: bits 0-15
  };
  const Case cases[] = {
      {0x00000001u, true, true, true},
      {0x00010001u, false, false, true},  // bit 16
      {0x00200001u, false, false, true},  // bit 21
      {0x00400001u, true, false, true},   // bit 22: still video in the long layout
      {0x00800001u, true, false, true},   // bit 23
      {0x0F000001u, true, true, true},    // channel bits do not change the kind
      {0x80000001u, true, true, true},    // nor does bit 31
      {0x00000004u, false, false, false},
      {0x00000101u, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "tag " << std::hex << c.tag);
    EXPECT_EQ(korvelle::StreamRecordKind(RecordLayout::Long, c.tag) == RecordKind::VideoFrame,
              c.longVideo);
    EXPECT_EQ(korvelle::StreamRecordKind(RecordLayout::Short, c.tag) == RecordKind::VideoFrame,
              c.shortVideo);
    EXPECT_EQ(korvelle::ExportRecordKind(c.tag) == RecordKind::VideoFrame, c.exportVideo);
    EXPECT_EQ(korvelle::TagIsKind(c.tag, korvelle::kShortLayoutKindMask, RecordKind::VideoFrame),
              c.shortVideo);
  }
  EXPECT_FALSE(korvelle::IsKnownKind(korvelle::StreamRecordKind(RecordLayout::Short, 0x00400001u)));
  EXPECT_TRUE(korvelle::IsKnownKind(korvelle::StreamRecordKind(RecordLayout::Long, 0x00400003u)));

  // Channels: bits 24-30 for the export reader; the stream source's top-byte test never
  // matches a tag with bit 31 set.
  EXPECT_EQ(korvelle::TagChannel(0x05000002u), 5);
  EXPECT_EQ(korvelle::TagChannel(0x85000002u), 5);
  EXPECT_TRUE(korvelle::TagTopByteIsChannel(0x05000002u, 5));
  for (std::int32_t channel = 0; channel < 16; ++channel) {
    EXPECT_FALSE(korvelle::TagTopByteIsChannel(0x80000001u | std::uint32_t(channel) << 24, channel));
    EXPECT_FALSE(korvelle::TagTopByteIsChannel(0x85000001u, channel));
  }
  EXPECT_EQ(korvelle::MakeRecordTag(RecordKind::AudioBlock, 15), 0x0F000002u);

  EXPECT_EQ(korvelle::StreamLayoutForDvrType(2), RecordLayout::Short);
  EXPECT_EQ(korvelle::StreamLayoutForDvrType(1), RecordLayout::Long);
  EXPECT_EQ(korvelle::StreamLayoutForDvrType(0), RecordLayout::Long);
  EXPECT_EQ(korvelle::ExportLayoutForDvrType(1), RecordLayout::Long);
  EXPECT_EQ(korvelle::ExportLayoutForDvrType(0), RecordLayout::Short);
}

TEST(BackupRecord, HeadersReadFieldsAtTheirOffsets) {
  // Long: VOL indicator 42, key frame, size index 9, and bits 8-9 and 14+ set that belong to
  // no field.
  const std::uint32_t longFlags = 42u | 1u << 6 | 0x3u << 8 | 9u << 10 | 0xFFFFC000u;
  FileBuilder lf(RecordLayout::Long);
  lf.Video(0x03000001u, 5, 123456789u, -5, 0xFFFFFFF4u, longFlags);
  lf.Audio(0x03000002u, 7, 0xFFFFFFFFu);
  VideoHeader v = LongLayout::ParseVideoHeader(
      std::span<const std::uint8_t, 88>(lf.bytes().data(), 88));
  EXPECT_EQ(v.Head.RecordTag, 0x03000001u);
  EXPECT_EQ(v.Head.PayloadLength, 5u);
  EXPECT_EQ(v.TickMs, 123456789u);
  EXPECT_EQ(v.RecordTime, -5);
  EXPECT_EQ(v.SizeCode, 0xFFFFFFF4u);
  EXPECT_EQ(v.Flags.VolIndicator, 42u);
  EXPECT_EQ(v.Flags.FrameKind, 1u);
  EXPECT_EQ(v.Flags.SizeIndex, 9u);
  EXPECT_TRUE(v.Flags.IsKeyFrame());
  EXPECT_FALSE(v.Flags.NeedsVolHeader());
  EXPECT_EQ(korvelle::ResolutionCodeOf(RecordLayout::Long, v), 3);  // SizeCode bits 0-3: 4; 9 % 6
  std::optional<AudioHeader> a =
      korvelle::ParseAudioHeader(RecordLayout::Long, std::span(lf.bytes()).subspan(88 + 8));
  ASSERT_TRUE(a);
  EXPECT_EQ(a->Head.PayloadLength, 7u);
  EXPECT_EQ(a->TickMs, 0xFFFFFFFFu);

  const std::uint32_t shortFlags = 0u | 2u << 4 | 5u << 8 | 0xFFFFF0C0u;
  FileBuilder sf(RecordLayout::Short);
  sf.Video(0x07000001u, 5, 40u, 1700000000, 0, shortFlags);
  v = ShortLayout::ParseVideoHeader(std::span<const std::uint8_t, 48>(sf.bytes().data(), 48));
  EXPECT_EQ(v.TickMs, 40u);
  EXPECT_EQ(v.RecordTime, 1700000000);
  EXPECT_EQ(v.Flags.VolIndicator, 0u);
  EXPECT_EQ(v.Flags.FrameKind, 2u);
  EXPECT_EQ(v.Flags.SizeIndex, 5u);
  EXPECT_FALSE(v.Flags.NeedsVolHeader());
  EXPECT_EQ(korvelle::ResolutionCodeOf(RecordLayout::Short, v), 2);

  // Too few bytes: nothing.
  EXPECT_FALSE(korvelle::ParseVideoHeader(RecordLayout::Long, std::span(lf.bytes()).first(87)));
  EXPECT_FALSE(korvelle::ParseVideoHeader(RecordLayout::Short, std::span(sf.bytes()).first(47)));
  EXPECT_TRUE(korvelle::ParseVideoHeader(RecordLayout::Short, std::span(sf.bytes()).first(48)));
}

TEST(BackupRecord, StoredHeadersReadBackInBothLayouts) {
  for (RecordLayout layout : {RecordLayout::Long, RecordLayout::Short}) {
    SCOPED_TRACE(Name(layout));
    for (std::int32_t code = 0; code < 6; ++code) {
      VideoHeader h;
      h.Head = {korvelle::MakeRecordTag(RecordKind::VideoFrame, 11), 1000};
      h.TickMs = 0xFFFFFFF0u;
      h.RecordTime = 1709251200;
      h.Flags = {0, 1, 0};
      korvelle::SetResolutionCode(layout, code, &h);
      std::vector<std::uint8_t> bytes(korvelle::VideoHeaderSize(layout), 0xEE);
      if (layout == RecordLayout::Long) {
        LongLayout::StoreVideoHeader(h, std::span<std::uint8_t, 88>(bytes.data(), 88));
      } else {
        ShortLayout::StoreVideoHeader(h, std::span<std::uint8_t, 48>(bytes.data(), 48));
      }
      const std::optional<VideoHeader> back = korvelle::ParseVideoHeader(layout, bytes);
      ASSERT_TRUE(back);
      EXPECT_EQ(back->Head.RecordTag, h.Head.RecordTag);
      EXPECT_EQ(back->Head.PayloadLength, 1000u);
      EXPECT_EQ(back->TickMs, h.TickMs);
      EXPECT_EQ(back->RecordTime, h.RecordTime);
      EXPECT_TRUE(back->Flags.NeedsVolHeader());
      EXPECT_EQ(korvelle::ResolutionCodeOf(layout, *back), code);
      EXPECT_EQ(bytes[20], 0) << "bytes no field covers are zero";
    }
  }
}

TEST(BackupRecord, ResolutionCodes) {
  struct Case {
    RecordLayout layout;
    std::uint32_t sizeCode;
    std::uint32_t sizeIndex;
    std::int32_t code;
  };
  const Case cases[] = {
      {RecordLayout::Long, 2, 5, 2},   // SizeCode below 3 wins whatever the flags say
      {RecordLayout::Long, 0, 4, 0},
      {RecordLayout::Long, 0x12, 4, 2},  // only bits 0-3 of SizeCode count
      {RecordLayout::Long, 3, 9, 3},   // 9 modulo 6
      {RecordLayout::Long, 15, 15, 3},
      {RecordLayout::Long, 7, 5, 5},
      {RecordLayout::Short, 0, 0, 3},  // 352 x 288
      {RecordLayout::Short, 0, 2, 5},
      {RecordLayout::Short, 0, 3, 0},
      {RecordLayout::Short, 0, 5, 2},  // 720 x 480
      {RecordLayout::Short, 0, 15, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << Name(c.layout) << " SizeCode " << c.sizeCode
                                    << " size index " << c.sizeIndex);
    VideoHeader h;
    h.SizeCode = c.sizeCode;
    h.Flags.SizeIndex = c.sizeIndex;
    EXPECT_EQ(korvelle::ResolutionCodeOf(c.layout, h), c.code);
  }

  std::int32_t w = 1, h = 2;
  const std::int32_t sizes[6][2] = {{352, 240}, {720, 240}, {720, 480},
                                    {352, 288}, {720, 288}, {720, 576}};
  for (std::int32_t code = 0; code < 6; ++code) {
    EXPECT_TRUE(korvelle::ResolutionFromCode(code, &w, &h));
    EXPECT_EQ(w, sizes[code][0]);
    EXPECT_EQ(h, sizes[code][1]);
  }
  w = 1;
  h = 2;
  EXPECT_FALSE(korvelle::ResolutionFromCode(6, &w, &h));
  EXPECT_FALSE(korvelle::ResolutionFromCode(-1, &w, &h));
  EXPECT_EQ(w, 1);
  EXPECT_EQ(h, 2);
}

TEST(BackupRecord, VolHeaderGoesOnlyInFrontOfKeyFramesStoredWithoutIt) {
  struct Case {
    FrameFlags flags;
    bool inserted;
  };
  const Case cases[] = {
      {{0, 1, 0}, true},   // key frame, VOL indicator zero
      {{1, 1, 0}, false},  // key frame that carries its own header
      {{0, 0, 0}, false},  // not a key frame
      {{0, 2, 0}, false},
      {{0, 3, 0}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "VOL " << c.flags.VolIndicator << " kind "
                                    << c.flags.FrameKind);
    std::vector<std::uint8_t> frame(1019, 0);
    for (int i = 0; i < 1000; ++i) frame[i] = static_cast<std::uint8_t>(i * 7 + 3);
    const std::vector<std::uint8_t> stored(frame.begin(), frame.begin() + 1000);
    const std::optional<std::size_t> length =
        korvelle::InsertVolHeaderIfNeeded(c.flags, 5, frame, 1000);
    ASSERT_TRUE(length);
    if (!c.inserted) {
      EXPECT_EQ(*length, 1000u);
      EXPECT_TRUE(std::equal(stored.begin(), stored.end(), frame.begin()));
      continue;
    }
    // Code 5, 1000 bytes: 1019 bytes, the entry of code 5 then the stored payload.
    EXPECT_EQ(*length, 1019u);
    const std::uint8_t start[] = {0x00, 0x00, 0x01, 0x01, 0x00, 0x00, 0x01, 0x21};
    EXPECT_TRUE(std::equal(std::begin(start), std::end(start), frame.begin()));
    EXPECT_TRUE(std::equal(korvelle::VolHeaderTable[5].begin(), korvelle::VolHeaderTable[5].end(),
                           frame.begin()));
    EXPECT_TRUE(std::equal(stored.begin(), stored.end(), frame.begin() + 19));
  }

  // A frame that would not fit its buffer, or a code outside 0-5, is left untouched.
  std::vector<std::uint8_t> tight(1018, 0x5A);
  EXPECT_FALSE(korvelle::InsertVolHeaderIfNeeded({0, 1, 0}, 5, tight, 1000));
  EXPECT_EQ(tight[0], 0x5A);
  EXPECT_FALSE(korvelle::InsertVolHeader(6, tight, 10));
  EXPECT_FALSE(korvelle::InsertVolHeader(0, tight, 2000));
  EXPECT_EQ(korvelle::InsertVolHeader(0, std::span(tight).first(19), 0), 19u);
}

// Walks a buffer as the stream source steps; returns the offsets visited and the last step.
std::vector<std::uint64_t> Walk(RecordLayout layout, const std::vector<std::uint8_t>& file,
                                RecordStep* last, std::uint64_t from = 0) {
  std::vector<std::uint64_t> offsets;
  std::uint64_t at = from;
  while (at < file.size()) {
    offsets.push_back(at);
    *last = korvelle::StepRecord(layout, file, at);
    if (last->Outcome != Status::Stepped) return offsets;
    at = last->Next;
  }
  *last = korvelle::StepRecord(layout, file, at);
  return offsets;
}

TEST(BackupRecord, WalkLongLayoutFile) {
  FileBuilder f(RecordLayout::Long);
  const std::uint64_t v1 = f.Video(kVideo, 5);
  const std::uint64_t a1 = f.Audio(kAudio, 7);
  const std::uint64_t v2 = f.Video(kVideo | 1u << 22, 12);  // bit 22: still video here
  const std::uint64_t end = f.Raw(kBlockEnd, 46, 48);
  const std::uint64_t v3 = f.Video(kVideo, 1);
  EXPECT_EQ(a1, v1 + 96);
  EXPECT_EQ(v2, a1 + 88);

  RecordStep last;
  EXPECT_EQ(Walk(RecordLayout::Long, f.bytes(), &last),
            (std::vector<std::uint64_t>{v1, a1, v2, end}));
  EXPECT_EQ(last.Outcome, Status::NotStepped);
  EXPECT_EQ(last.Head.PayloadLength, 46u);

  // From the position after the block end (as the file manager would give it) to the end.
  EXPECT_EQ(Walk(RecordLayout::Long, f.bytes(), &last, v3), (std::vector<std::uint64_t>{v3}));
  EXPECT_EQ(last.Outcome, Status::Truncated) << "nothing after the last record";

  // The padding of the last record cut off: truncated.
  std::vector<std::uint8_t> cut(f.bytes().begin(), f.bytes().end() - 1);
  EXPECT_EQ(korvelle::StepRecord(RecordLayout::Long, cut, v3).Outcome, Status::Truncated);
  // A head cut to 7 bytes: truncated.
  cut.resize(v3 + 7);
  EXPECT_EQ(korvelle::StepRecord(RecordLayout::Long, cut, v3).Outcome, Status::Truncated);
  EXPECT_EQ(korvelle::StepRecord(RecordLayout::Long, cut, cut.size() + 100).Outcome,
            Status::Truncated);
}

TEST(BackupRecord, WalkShortLayoutFile) {
  FileBuilder f(RecordLayout::Short);
  const std::uint64_t v1 = f.Video(kVideo | 2u << 24, 5);
  const std::uint64_t a1 = f.Audio(kAudio | 3u << 24, 3);
  const std::uint64_t v2 = f.Video(kVideo | 3u << 24, 9);
  const std::uint64_t end = f.Raw(kBlockEnd | 2u << 24, 46, 48);
  const std::uint64_t v3 = f.Video(kVideo | 2u << 24, 0);
  const std::uint64_t odd = f.Video(kVideo | 1u << 22, 4);  // bit 22: unknown here
  EXPECT_EQ(a1, v1 + 53);

  RecordStep last;
  EXPECT_EQ(Walk(RecordLayout::Short, f.bytes(), &last),
            (std::vector<std::uint64_t>{v1, a1, v2, end, v3, odd}));
  EXPECT_EQ(last.Outcome, Status::NotStepped);

  // An oversize PayloadLength runs past the file: truncated, not a step backwards or in place.
  FileBuilder g(RecordLayout::Short);
  g.Video(kVideo, 4);
  const std::uint64_t big = g.Raw(kBlockEnd, 0xFFFFFFFEu, 8);
  const std::uint64_t bigVideo = g.Raw(kVideo, 0xFFFFFFFFu, 48);
  EXPECT_EQ(korvelle::StepRecord(RecordLayout::Short, g.bytes(), big).Outcome, Status::Truncated);
  EXPECT_EQ(korvelle::StepRecord(RecordLayout::Short, g.bytes(), bigVideo).Outcome,
            Status::Truncated);
  FileBuilder h(RecordLayout::Long);
  h.Raw(kVideo, 0xFFFFFFFDu, 88 + 64);
  const RecordStep s = korvelle::StepRecord(RecordLayout::Long, h.bytes(), 0);
  EXPECT_EQ(s.Outcome, Status::Truncated);
  EXPECT_EQ(s.Head.PayloadLength, 0xFFFFFFFDu);
}

}  // namespace

namespace {

// The rule as said: eight zero bytes in a row.
bool ZeroRunByBytes(std::span<const std::uint8_t> bytes) {
  std::size_t run = 0;
  for (const std::uint8_t b : bytes) {
    run = b == 0 ? run + 1 : 0;
    if (run >= korvelle::kZeroedStretchBytes) return true;
  }
  return false;
}

// The word-at-a-time check against the rule, on every start and end of buffers that put runs
// of zeros across word edges, that hold a nonzero byte at each place of a zeroed stretch, and
// on random payloads with zeros sprinkled in.
TEST(BackupRecord, ZeroedStretchIsFoundWhereverItLies) {
  std::vector<std::vector<std::uint8_t>> buffers;
  for (std::size_t length = 7; length <= 10; ++length) {
    for (std::size_t at = 0; at < 24; ++at) {
      std::vector<std::uint8_t> b(40, 0x5A);
      std::fill(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at + length), 0);
      buffers.push_back(b);
    }
  }
  for (std::size_t size = 0; size <= 24; ++size) {
    buffers.emplace_back(size, 0);
    for (std::size_t k = 0; k < size; ++k) {
      buffers.emplace_back(size, 0);
      buffers.back()[k] = 1;
      for (std::size_t l = k + 1; l < size; l += 5) {  // and a second one after it
        buffers.emplace_back(size, 0);
        buffers.back()[k] = buffers.back()[l] = 0x80;
      }
    }
  }
  std::mt19937 random(8);
  for (int i = 0; i < 2000; ++i) {
    std::vector<std::uint8_t> b(1 + random() % 100);
    for (auto& c : b) c = random() % 3 == 0 ? 0 : static_cast<std::uint8_t>(random());
    buffers.push_back(b);
  }
  int found = 0;
  for (const auto& b : buffers) {
    for (std::size_t start = 0; start <= std::min<std::size_t>(b.size(), 9); ++start) {
      for (std::size_t cut = 0; cut <= std::min<std::size_t>(b.size() - start, 9); ++cut) {
        const std::span<const std::uint8_t> s(b.data() + start, b.size() - start - cut);
        const bool want = ZeroRunByBytes(s);
        found += want;
        ASSERT_EQ(korvelle::HoldsZeroedStretch(s), want)
            << "size " << b.size() << " from " << start << " less " << cut;
      }
    }
  }
  EXPECT_GT(found, 1000);  // the table holds both answers
}

}  // namespace
