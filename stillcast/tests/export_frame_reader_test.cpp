#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/testing/test_environment.h"
#include "stillcast/export_frame_reader.h"
#include "stillcast/tests/record_file_builder.h"

namespace {

using korvelle::RecordLayout;
using korvelle::VolHeaderTable;
using korvelle::stillcast::ChannelFrame;
using korvelle::stillcast::ExportFrameReader;
using korvelle::stillcast::testing::RecordFileBuilder;

struct Read {
  std::int32_t time;
  std::size_t length;
  std::int32_t code;
  bool operator==(const Read&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Read& r) {
  return out << "{" << r.time << ", " << r.length << ", " << r.code << "}";
}

std::vector<Read> ReadAll(const RecordFileBuilder& file, std::int32_t dvrType, std::int32_t channel,
                          std::vector<std::vector<std::uint8_t>>* data = nullptr) {
  const int fd = file.Open(korvelle::testing::TempDir() + "/records.dvr");
  EXPECT_GE(fd, 0);
  ExportFrameReader reader(fd, dvrType, channel);
  std::vector<Read> frames;
  ChannelFrame frame;
  while (reader.ReadNextChannelFrame(&frame)) {
    frames.push_back({frame.Time, frame.Length, frame.ResolutionCode});
    if (data) data->emplace_back(reader.FrameData(), reader.FrameData() + frame.Length);
    if (frames.size() > 100) break;
  }
  EXPECT_FALSE(reader.ReadNextChannelFrame(&frame)) << "the end stays the end";
  ::close(fd);
  return frames;
}

std::size_t Padded(RecordLayout layout, std::size_t n) {
  return layout == RecordLayout::Long ? (n + 3) / 4 * 4 : n;
}

struct LayoutCase {
  const char* name;
  std::int32_t dvrType;
  RecordLayout layout;
};
const LayoutCase kLayouts[] = {
    {"type 1, long", 1, RecordLayout::Long},
    {"type 2, short", 2, RecordLayout::Short},
    {"type 0, short", 0, RecordLayout::Short},
};

// Other channels' video, audio, block ends and unknown kinds lie between the channel's frames;
// a short-layout block end is PayloadLength + 2 bytes in all.
TEST(ExportFrameReader, TakesTheChannelsVideoAndStepsOverEveryOtherRecord) {
  for (const LayoutCase& c : kLayouts) {
    SCOPED_TRACE(c.name);
    RecordFileBuilder file(c.layout);
    file.Video(1, 99, 13, true, 1, 0);
    file.Video(2, 100, 10, true, 1, 3);
    file.Audio(2, 5);
    file.Video(1, 100, 7, false);
    file.BlockEnd(46);
    file.Unknown(9, 3);
    file.Video(2, 101, 5, false);
    file.BlockEnd(0x2E);
    file.Audio(1, 1024);
    file.Video(2, 102, 21, true, 1, 5);
    const std::vector<Read> expected = {
        {100, Padded(c.layout, 10), 3},
        {101, Padded(c.layout, 5), korvelle::kNoResolutionCode},
        {102, Padded(c.layout, 21), 5},
    };
    EXPECT_EQ(ReadAll(file, c.dvrType, 2), expected);
  }
}

// The kind is tag bits 0-15 alone and the channel bits 24-30, in both layouts: bits 16-23 and
// bit 31 change nothing, and a kind above 3 in the low 16 bits is unknown and stepped over
// with an audio header. A channel beyond the recorder's 16 is damage, as to the file manager:
// the frame in front of it does not chain on to it either.
TEST(ExportFrameReader, TheKindIsBits0To15AndTheChannelBits24To30) {
  struct TagCase {
    const char* name;
    std::uint32_t orBits;  // or-ed into the tag of the record between the two frames
    bool video;            // a video record (else an audio-sized one of kind 2)
    std::int32_t channel;
    bool taken;
    bool damage = false;
  };
  const TagCase cases[] = {
      {"video, bits 16-23 set", 0x00FF0000u, true, 2, true},
      {"video, bit 22 set", 0x00400000u, true, 2, true},
      {"video, bit 31 set", 0x80000000u, true, 2, true},
      {"video, channel 18 (bit 28 set)", 0, true, 18, false, true},
      {"audio, bits 16-23 set", 0x00FF0000u, false, 2, false},
      {"kind 0x0101", 0x00000100u, false, 2, false},
  };
  for (const LayoutCase& c : kLayouts) {
    for (const TagCase& t : cases) {
      SCOPED_TRACE(std::string(c.name) + ", " + t.name);
      RecordFileBuilder file(c.layout);
      file.Video(2, 100, 10, true, 1, 0);
      std::size_t at = file.Bytes().size();
      if (t.video) {
        at = file.Video(t.channel, 101, 6, false);
      } else {
        file.Audio(t.channel, 6);
      }
      const std::uint32_t tag = korvelle::LoadU32LE(file.Bytes().data() + at);
      korvelle::StoreU32LE(file.Bytes().data() + at, tag | t.orBits);
      file.Video(2, 102, 5, false);
      std::vector<Read> expected;
      if (!t.damage) expected.push_back({100, Padded(c.layout, 10), 0});
      if (t.taken) expected.push_back({101, Padded(c.layout, 6), korvelle::kNoResolutionCode});
      expected.push_back({102, Padded(c.layout, 5), korvelle::kNoResolutionCode});
      EXPECT_EQ(ReadAll(file, c.dvrType, 2), expected);
    }
  }
}

TEST(ExportFrameReader, KeyFramesWithoutTheirHeaderGetTheTableEntryInFront) {
  for (const LayoutCase& c : kLayouts) {
    SCOPED_TRACE(c.name);
    RecordFileBuilder file(c.layout);
    file.Video(0, 7, 1000, true, 0, 5, 0x11);  // key, VOL indicator 0
    file.Video(0, 7, 30, false, 0, 5, 0x22);   // not key: as stored
    file.Video(0, 8, 40, true, 3, 1, 0x33);    // key carrying its header: as stored
    std::vector<std::vector<std::uint8_t>> data;
    const std::vector<Read> expected = {
        {7, 1019, 5}, {7, Padded(c.layout, 30), korvelle::kNoResolutionCode}, {8, 40, 1}};
    ASSERT_EQ(ReadAll(file, c.dvrType, 0, &data), expected);
    EXPECT_TRUE(std::equal(VolHeaderTable[5].begin(), VolHeaderTable[5].end(), data[0].begin()));
    EXPECT_TRUE(std::all_of(data[0].begin() + 19, data[0].end(), [](auto b) { return b == 0x11; }));
    EXPECT_EQ(data[1].front(), 0x22);
    EXPECT_EQ(data[2].front(), 0x33);
  }
}

// Lengths are taken in 64 bits: a frame too large for the frame buffer is stepped over, and a
// length near 2^32 is damage, never a wrapped small step: the walk goes on at the next record.
TEST(ExportFrameReader, OversizeFramesAreSkippedAndHugeLengthsAreDamage) {
  // The largest payload that fits with its header, padding included.
  constexpr std::uint32_t kFits = ExportFrameReader::kFrameBufferSize - 20;
  for (const LayoutCase& c : kLayouts) {
    SCOPED_TRACE(c.name);
    {
      RecordFileBuilder file(c.layout);
      file.Video(0, 1, kFits + 2, true, 0, 0);  // does not fit
      file.Video(0, 2, kFits, true, 0, 0);
      file.Video(0, 3, 8, false);
      const std::vector<Read> expected = {
          {2, kFits + 19, 0}, {3, 8, korvelle::kNoResolutionCode}};
      EXPECT_EQ(ReadAll(file, c.dvrType, 0), expected);
    }
    for (const std::uint32_t huge : {0xFFFFFFFFu, 0xFFFFFFFDu}) {
      for (const bool ownChannel : {true, false}) {
        SCOPED_TRACE(huge);
        SCOPED_TRACE(ownChannel);
        RecordFileBuilder file(c.layout);
        file.Video(0, 1, 8, false);
        file.HeadOnly(korvelle::MakeRecordTag(korvelle::RecordKind::VideoFrame, ownChannel ? 0 : 1),
                      huge);
        file.Raw(std::vector<std::uint8_t>(80, 0));
        file.Video(0, 2, 8, false);
        const std::vector<Read> expected = {{1, 8, korvelle::kNoResolutionCode},
                                            {2, 8, korvelle::kNoResolutionCode}};
        EXPECT_EQ(ReadAll(file, c.dvrType, 0), expected);
      }
    }
  }
}

// A record cut off anywhere is the end of the data, never a frame.
TEST(ExportFrameReader, AShortReadIsTheEndOfTheData) {
  for (const LayoutCase& c : kLayouts) {
    SCOPED_TRACE(c.name);
    RecordFileBuilder whole(c.layout);
    whole.Video(0, 1, 16, false);
    const std::size_t last = whole.Video(0, 2, 400, true, 1, 2);
    const std::size_t header = korvelle::VideoHeaderSize(c.layout);
    for (const std::size_t cut : {last + 3, last + 8, last + header - 1, last + header,
                                  last + header + 399}) {
      SCOPED_TRACE(cut);
      RecordFileBuilder file = whole;
      file.Truncate(cut);
      const std::vector<Read> expected = {{1, 16, korvelle::kNoResolutionCode}};
      EXPECT_EQ(ReadAll(file, c.dvrType, 0), expected);
    }
  }
}

TEST(ExportFrameReader, AnUnreadableFileHasNoFrames) {
  ExportFrameReader reader(-1, 1, 0);
  ChannelFrame frame;
  EXPECT_FALSE(reader.ReadNextChannelFrame(&frame));
}

}  // namespace
