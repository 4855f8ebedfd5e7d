// The header scanner over hand-built files: both layouts, damaged data of every kind, and a
// corpus of mutated files generated at run time (the inputs that the fuzz target found
// troublesome are of this kind: cut, overwritten and spliced headers).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>

#include "common/backup_record.h"
#include "platform/registry.h"
#include "platform/testing/test_environment.h"
#include "vaultkeeper/file_index.h"
#include "vaultkeeper/record_scanner.h"
#include "vaultkeeper/tests/file_watch.h"
#include "vaultkeeper/vaultkeeper.h"

namespace korvelle::vault {
namespace {

using vaulttest::FileWatch;

struct Builder {
  RecordLayout layout;
  std::vector<std::uint8_t> bytes;
  std::vector<std::pair<int, std::uint64_t>> video;  // channel, offset of every video record

  void Video(int channel, std::int32_t time, bool key, std::uint32_t payload = 5,
             std::uint32_t extraTagBits = 0) {
    VideoHeader h;
    h.Head.RecordTag = MakeRecordTag(RecordKind::VideoFrame, channel) | extraTagBits;
    h.Head.PayloadLength = payload;
    h.RecordTime = time;
    h.TickMs = static_cast<std::uint32_t>(time) * 1000u;
    h.Flags.FrameKind = key ? 1 : 2;
    SetResolutionCode(layout, 2, &h);
    const std::size_t at = bytes.size();
    if (extraTagBits == 0) video.emplace_back(channel, at);
    bytes.resize(at + VideoHeaderSize(layout) + StoredPayloadLength(layout, payload), 0xAB);
    if (layout == RecordLayout::Long) {
      LongLayout::StoreVideoHeader(h, std::span<std::uint8_t, 88>(bytes.data() + at, 88));
    } else {
      ShortLayout::StoreVideoHeader(h, std::span<std::uint8_t, 48>(bytes.data() + at, 48));
    }
  }
  void Other(std::uint32_t tag, std::uint32_t payload) {
    const std::size_t at = bytes.size();
    const std::size_t size = tag == 3 && layout == RecordLayout::Short
                                 ? payload + 2
                                 : AudioHeaderSize(layout) + StoredPayloadLength(layout, payload);
    bytes.resize(at + size, 0);
    StoreU32LE(bytes.data() + at, tag);
    StoreU32LE(bytes.data() + at + 4, payload);
  }
  void Audio(int channel) { Other(MakeRecordTag(RecordKind::AudioBlock, channel), 10); }
  void BlockEnd() { Other(3, layout == RecordLayout::Long ? 0 : 46); }
};

// Two blocks of channel 3, one of channel 5 in between (long), or interleaved (short).
Builder Sample(RecordLayout layout) {
  Builder b{layout, {}, {}};
  if (layout == RecordLayout::Long) {
    b.Video(3, 1000, true);
    b.Audio(3);
    b.Video(3, 1000, false);
    b.BlockEnd();
    b.Video(5, 1000, true);
    b.Video(5, 1001, false);
    b.BlockEnd();
    b.Video(3, 1001, true);
    b.Other(7, 12);  // unknown kind, laid out like audio
    b.Video(3, 1002, false);
    b.BlockEnd();
  } else {
    b.Video(3, 1000, true);
    b.Video(5, 1000, true);
    b.Audio(3);
    b.Video(3, 1000, false, 7);
    b.Other(7, 12);
    b.Video(5, 1001, false);
    b.BlockEnd();
    b.Video(3, 1001, true, 3);
  }
  return b;
}

std::vector<std::pair<int, std::uint64_t>> Listed(const FileScan& scan) {
  std::vector<std::pair<int, std::uint64_t>> out;
  for (int ch = 0; ch < kChannelCount; ++ch)
    for (const VideoEntry& e : scan.channels[static_cast<std::size_t>(ch)]) out.emplace_back(ch, e.offset);
  std::sort(out.begin(), out.end(), [](auto& a, auto& b) { return a.second < b.second; });
  return out;
}

FileScan ScanBytes(const std::vector<std::uint8_t>& bytes, RecordLayout layout) {
  MemorySource source(bytes);
  return RecordScanner::Scan(source, layout);
}

TEST(RecordScanner, ProbesTheLayoutFromTheFirstRecords) {
  for (const RecordLayout layout : {RecordLayout::Long, RecordLayout::Short}) {
    Builder b = Sample(layout);
    MemorySource source(b.bytes);
    EXPECT_EQ(RecordScanner::ProbeLayout(source), layout);
  }
  const std::string text = "S 00N 1700000000\nE 00N 1700000100\n";
  const std::vector<std::uint8_t> notBackup(text.begin(), text.end()), empty, zeros(4096, 0);
  for (const auto* bytes : {&notBackup, &empty, &zeros}) {
    MemorySource source(*bytes);
    EXPECT_FALSE(RecordScanner::ProbeLayout(source));
  }
}

// A damaged head does not hide a backup file: the probe takes it from the first chain of
// records within the first few megabytes. Further on, or in bytes that never chain, it finds
// no backup file, and it stops reading there.
TEST(RecordScanner, ProbesPastADamagedHead) {
  std::vector<std::uint8_t> noise(8u << 20);
  std::mt19937 random(7);
  for (auto& b : noise) b = static_cast<std::uint8_t>(random());
  for (const RecordLayout layout : {RecordLayout::Long, RecordLayout::Short}) {
    SCOPED_TRACE(layout == RecordLayout::Long ? "long" : "short");
    Builder clean = Sample(layout);
    for (int i = 0; i < 3; ++i) clean.bytes.insert(clean.bytes.end(), clean.bytes.begin(), clean.bytes.end());
    const auto withFront = [&](std::size_t n, std::uint8_t fill) {
      std::vector<std::uint8_t> v(n, fill);
      v.insert(v.end(), clean.bytes.begin(), clean.bytes.end());
      return v;
    };
    const struct {
      const char* name;
      std::vector<std::uint8_t> bytes;
      bool found;
    } cases[] = {
        {"the first length far past the end",
         [&] {
           auto v = clean.bytes;
           StoreU32LE(v.data() + 4, 0xFFFFFFF0u);
           return v;
         }(),
         true},
        {"the first header zeroed",
         [&] {
           auto v = clean.bytes;
           std::memset(v.data(), 0, VideoHeaderSize(layout));
           return v;
         }(),
         true},
        {"a lost sector of zeros in front", withFront(2048, 0), true},
        {"3 MB of garbage in front",
         [&] {
           std::vector<std::uint8_t> v(noise.begin(), noise.begin() + (3 << 20));
           v.insert(v.end(), clean.bytes.begin(), clean.bytes.end());
           return v;
         }(),
         true},
        {"records from 3.8 MB on",
         [&] {
           std::vector<std::uint8_t> v(noise.begin(), noise.begin() + (3800u << 10));
           while (v.size() < (5u << 20)) v.insert(v.end(), clean.bytes.begin(), clean.bytes.end());
           return v;
         }(),
         true},
        {"5 MB of zeros in front", withFront(5u << 20, 0), false},
        {"8 MB of garbage", noise, false},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      MemorySource source(c.bytes);
      const auto probed = RecordScanner::ProbeLayout(source);
      if (c.found) {
        EXPECT_EQ(probed, layout);
      } else {
        EXPECT_FALSE(probed);
      }
    }
  }
  // A gigabyte that holds no record is refused after its first few megabytes.
  class Zeros final : public ByteSource {
   public:
    std::uint64_t Size() const override { return 1ull << 30; }
    const std::uint8_t* Window(std::uint64_t offset, std::size_t n) override {
      if (offset > Size() || n > Size() - offset || n > zeros_.size()) return nullptr;
      furthest = std::max(furthest, offset + n);
      return zeros_.data();
    }
    std::uint64_t furthest = 0;

   private:
    std::vector<std::uint8_t> zeros_ = std::vector<std::uint8_t>(1u << 20, 0);
  } zeros;
  EXPECT_FALSE(RecordScanner::ProbeLayout(zeros));
  EXPECT_LE(zeros.furthest, (4u << 20) + (64u << 10) + 8);
}

// Counts the 4 KB pages of the data that a probe looks at; it can raise a stop once the probe
// has looked at `stopAfter` bytes.
class CountingSource final : public ByteSource {
 public:
  explicit CountingSource(std::span<const std::uint8_t> bytes) : inner_(bytes) {}
  std::uint64_t Size() const override { return inner_.Size(); }
  const std::uint8_t* Window(std::uint64_t offset, std::size_t n) override {
    const std::uint8_t* w = inner_.Window(offset, n);
    if (!w) return nullptr;
    for (std::uint64_t page = offset / kPage; page <= (offset + n - 1) / kPage; ++page)
      pages_.insert(page);
    furthest = std::max(furthest, offset + n);
    if (stop && Read() >= stopAfter && readAtStop == 0) {
      stop->store(true);
      readAtStop = Read();
    }
    return w;
  }
  std::uint64_t Read() const { return pages_.size() * kPage; }

  std::uint64_t furthest = 0;
  std::atomic<bool>* stop = nullptr;
  std::uint64_t stopAfter = 0, readAtStop = 0;

 private:
  static constexpr std::uint64_t kPage = 4096;
  MemorySource inner_;
  std::set<std::uint64_t> pages_;
};

// What a probe costs: a file that chains from its first byte in one layout is read only as
// far as its first records (not walked in the other layout); bytes that are no backup file
// are refused after reading the first 4 MB, where a damaged head may hide records; a stop ends
// a probe's walk at once. The answer is kept: a second connect reads nothing of a file that
// is unchanged, backup file or not.
TEST(RecordScanner, AProbeReadsOnlyWhatItNeeds) {
  constexpr std::uint64_t kBound = (4u << 20) + (64u << 10);
  for (const RecordLayout layout : {RecordLayout::Long, RecordLayout::Short}) {
    SCOPED_TRACE(layout == RecordLayout::Long ? "long" : "short");
    Builder b{layout, {}, {}};
    for (int i = 0; b.bytes.size() < (10u << 20); ++i)
      b.Video(i % 4, 1000 + i / 25, i % 25 == 0, 16000);
    // The end of the first 16 records; the probe may look at the head after them.
    const std::uint64_t sixteen =
        16 * (VideoHeaderSize(layout) + StoredPayloadLength(layout, 16000));
    CountingSource source(b.bytes);
    EXPECT_EQ(RecordScanner::ProbeLayout(source), layout);
    EXPECT_LE(source.furthest, sixteen + 8);
  }
  std::vector<std::uint8_t> noise(10u << 20), zeros(10u << 20, 0);
  std::mt19937 random(36);
  for (auto& b : noise) b = static_cast<std::uint8_t>(random());
  for (const auto* bytes : {&noise, &zeros}) {
    SCOPED_TRACE(bytes == &noise ? "random bytes" : "zeros");
    CountingSource source(*bytes);
    EXPECT_FALSE(RecordScanner::ProbeLayout(source));
    EXPECT_LE(source.Read(), kBound);
  }
  // Records after 3 MB of garbage: the probe walks there, unless it is stopped on the way.
  for (const RecordLayout layout : {RecordLayout::Long, RecordLayout::Short}) {
    SCOPED_TRACE(layout == RecordLayout::Long ? "long, stopped" : "short, stopped");
    Builder clean = Sample(layout);
    for (int i = 0; i < 3; ++i)
      clean.bytes.insert(clean.bytes.end(), clean.bytes.begin(), clean.bytes.end());
    std::vector<std::uint8_t> v(noise.begin(), noise.begin() + (3 << 20));
    v.insert(v.end(), clean.bytes.begin(), clean.bytes.end());
    CountingSource whole(v);
    EXPECT_EQ(RecordScanner::ProbeLayout(whole), layout);
    ASSERT_GT(whole.Read(), 2u << 20);

    std::atomic<bool> stop{false};
    CountingSource source(v);
    source.stop = &stop;
    source.stopAfter = 1u << 20;
    EXPECT_FALSE(RecordScanner::ProbeLayout(source, &stop));
    ASSERT_GT(source.readAtStop, 0u);
    EXPECT_LE(source.Read() - source.readAtStop, 128u << 10);
  }

  // Through the file manager: a medium of a backup file, one behind 3 MB of garbage, random
  // bytes and zeros. The first connect reads them; the second one none of them.
  const std::string folder = korvelle::testing::TempDir() + "/probed-once";
  std::filesystem::create_directories(folder);
  Builder backup = Sample(RecordLayout::Long);
  std::vector<std::uint8_t> damaged(noise.begin(), noise.begin() + (3 << 20));
  damaged.insert(damaged.end(), backup.bytes.begin(), backup.bytes.end());
  const struct {
    std::string name;
    const std::vector<std::uint8_t>* bytes;
  } files[] = {{"a.dvr", &backup.bytes}, {"b.dvr", &damaged}, {"noise.bin", &noise},
               {"zeros.bin", &zeros}};
  std::vector<std::string> paths;
  for (const auto& f : files) {
    paths.push_back(folder + "/" + f.name);
    std::ofstream(paths.back(), std::ios::binary)
        .write(reinterpret_cast<const char*>(f.bytes->data()),
               static_cast<std::streamsize>(f.bytes->size()));
  }
  Registry::SetString(Hive::CurrentUser, kSettingsKey, kMediumValueNames[0], folder);
  const auto connect = [] {
    auto vk = ComPtr<CVaultkeeper>::Adopt(new CVaultkeeper());
    EXPECT_EQ(vk->ConnectMedia(0), S_OK);
    return vk->Published() ? vk->Published()->Files().size() : 0u;
  };
  {
    FileWatch cold(paths);
    ASSERT_TRUE(cold.Ok(paths.size()));
    EXPECT_EQ(connect(), 2u);
    EXPECT_EQ(cold.Read(), std::set<std::string>(paths.begin(), paths.end()));
  }
  FileWatch warm(paths);
  ASSERT_TRUE(warm.Ok(paths.size()));
  EXPECT_EQ(connect(), 2u);
  EXPECT_EQ(warm.Read(), std::set<std::string>());
  // the stamp checked
  EXPECT_EQ(warm.Opened(), std::set<std::string>(paths.begin(), paths.begin() + 2));
}

TEST(RecordScanner, ListsVideoRecordsAsTheStreamSourceClassifiesThem) {
  for (const RecordLayout layout : {RecordLayout::Long, RecordLayout::Short}) {
    SCOPED_TRACE(layout == RecordLayout::Long ? "long" : "short");
    Builder b = Sample(layout);
    const FileScan scan = ScanBytes(b.bytes, layout);
    EXPECT_EQ(Listed(scan), b.video);
    EXPECT_EQ(scan.damagedStretches, 0u);
  }
  // Tag bits 16-23: the long layout ignores bits 22-23, the short one none of them; bit 31
  // takes a short-layout record away from its channel.
  const struct {
    RecordLayout layout;
    std::uint32_t bits;
    bool listed;
  } cases[] = {
      {RecordLayout::Long, 1u << 16, false}, {RecordLayout::Long, 1u << 22, true},
      {RecordLayout::Long, 1u << 31, true},  {RecordLayout::Short, 1u << 16, false},
      {RecordLayout::Short, 1u << 22, false}, {RecordLayout::Short, 1u << 31, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << c.bits);
    Builder b{c.layout, {}, {}};
    b.Video(2, 500, true);
    const std::uint64_t odd = b.bytes.size();
    b.Video(2, 500, false, 5, c.bits);
    b.Video(2, 501, true);
    auto want = b.video;
    if (c.listed) want.insert(want.begin() + 1, {2, odd});
    EXPECT_EQ(Listed(ScanBytes(b.bytes, c.layout)), want);
  }
}

// Damage: what is left of the records is listed, nothing else, and the scan ends.
TEST(RecordScanner, PassesDamagedDataByResynchronising) {
  for (const RecordLayout layout : {RecordLayout::Long, RecordLayout::Short}) {
    SCOPED_TRACE(layout == RecordLayout::Long ? "long" : "short");
    const Builder clean = Sample(layout);
    const std::size_t second = static_cast<std::size_t>(clean.video[1].second);
    const std::size_t last = static_cast<std::size_t>(clean.video.back().second);
    const struct {
      const char* name;
      std::vector<std::uint8_t> bytes;
      std::vector<std::pair<int, std::uint64_t>> want;
    } cases[] = {
        {"garbage in front",
         [&] {
           std::vector<std::uint8_t> v(37, 0x5A);
           v.insert(v.end(), clean.bytes.begin(), clean.bytes.end());
           return v;
         }(),
         [&] {
           auto w = clean.video;
           for (auto& e : w) e.second += 37;
           return w;
         }()},
        {"first header overwritten",
         [&] {
           auto v = clean.bytes;
           std::memset(v.data(), 0xFF, 8);
           return v;
         }(),
         {clean.video.begin() + 1, clean.video.end()}},
        {"length of the second record past the end",
         [&] {
           auto v = clean.bytes;
           StoreU32LE(v.data() + second + 4, 0xFFFFFFF0u);
           return v;
         }(),
         [&] {
           auto w = clean.video;
           w.erase(w.begin() + 1);
           return w;
         }()},
        {"last record cut",
         std::vector<std::uint8_t>(clean.bytes.begin(), clean.bytes.begin() + static_cast<long>(last) + 20),
         {clean.video.begin(), clean.video.end() - 1}},
        {"zeros from inside the first frame over the next head",
         [&] {
           auto v = clean.bytes;
           std::memset(v.data() + VideoHeaderSize(layout) + 2, 0, 40);
           return v;
         }(),
         [&] {
           auto w = clean.video;
           std::erase_if(w, [&](const auto& e) { return e.second < VideoHeaderSize(layout) + 42; });
           return w;
         }()},
        {"zeros after the data",
         [&] {
           auto v = clean.bytes;
           v.resize(v.size() + 5000, 0);
           return v;
         }(),
         clean.video},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      EXPECT_EQ(Listed(ScanBytes(c.bytes, layout)), c.want);
    }
  }
}

// A frame whose time is out of line with the channel's frames before and after it (one
// overwritten time) is listed under the time of the frame before it, so the channel's interval
// stays whole and no day of 2038 appears; real gaps, and a frame alone between two gaps, keep
// their times.
TEST(RecordScanner, AFrameWhoseTimeIsOutOfLineTakesTheTimeBeforeIt) {
  struct Frame {
    std::int32_t time;
    bool key;
  };
  constexpr std::int32_t kFar = 0x7FFFFFF0;
  const struct {
    const char* name;
    std::vector<Frame> frames;
    std::vector<std::int32_t> listed;
    std::vector<std::pair<std::int32_t, std::int32_t>> intervals;
  } cases[] = {
      {"a far later time between two frames",
       {{1000, true}, {1000, false}, {1001, true}, {kFar, false}, {1001, false}, {1002, true}},
       {1000, 1000, 1001, 1001, 1001, 1002},
       {{1000, 1002}}},
      {"a far later time in a key frame",
       {{1000, true}, {1001, false}, {kFar, true}, {1002, false}, {1002, false}},
       {1000, 1001, 1001, 1002, 1002},
       {{1000, 1002}}},
      {"a far earlier time",
       {{1000, true}, {1001, false}, {3, false}, {1002, false}},
       {1000, 1001, 1001, 1002},
       {{1000, 1002}}},
      {"a gap",
       {{1000, true}, {1001, false}, {1100, true}, {1101, false}},
       {1000, 1001, 1100, 1101},
       {{1000, 1001}, {1100, 1101}}},
      {"a frame alone between two gaps",
       {{1000, true}, {1100, true}, {1200, true}},
       {1000, 1100, 1200},
       {{1000, 1000}, {1100, 1100}, {1200, 1200}}},
      // The channel's first and last frames are judged against the two frames after (before)
      // them; runs against the frames around the run.
      {"a far later time in the first frame",
       {{kFar, true}, {1000, false}, {1000, false}, {1001, true}},
       {1000, 1000, 1000, 1001},
       {{1000, 1001}}},
      {"a far earlier time in the first frame",
       {{3, true}, {1000, false}, {1001, true}},
       {1000, 1000, 1001},
       {{1000, 1001}}},
      {"a far later time in the last frame",
       {{1000, true}, {1000, false}, {1001, true}, {kFar, false}},
       {1000, 1000, 1001, 1001},
       {{1000, 1001}}},
      {"two far times in a row",
       {{1000, true}, {1001, false}, {kFar, false}, {kFar, false}, {1002, true}},
       {1000, 1001, 1001, 1001, 1002},
       {{1000, 1002}}},
      {"three different far times in a row, a key frame among them",
       {{1000, true}, {1001, false}, {kFar, true}, {3, false}, {kFar - 100, false}, {1002, false}},
       {1000, 1001, 1001, 1001, 1001, 1002},
       {{1000, 1002}}},
      {"four far times in a row are taken as recorded",
       {{1000, true}, {1000, false}, {kFar, true}, {kFar, false}, {kFar, false}, {kFar, false},
        {1001, true}, {1001, false}},
       {1000, 1000, kFar, kFar, kFar, kFar, 1001, 1001},
       {{1000, 1000}, {1001, 1001}, {kFar, kFar}}},
      {"a short recording before and after a gap at the file's edges",
       {{1000, true}, {1001, false}, {1100, true}, {1101, false}, {1200, true}, {1201, false}},
       {1000, 1001, 1100, 1101, 1200, 1201},
       {{1000, 1001}, {1100, 1101}, {1200, 1201}}},
  };
  for (const RecordLayout layout : {RecordLayout::Long, RecordLayout::Short}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(layout == RecordLayout::Long ? "long, " : "short, ") + c.name);
      Builder b{layout, {}, {}};
      for (const Frame& f : c.frames) {
        b.Video(3, f.time, f.key);
        b.Audio(3);
      }
      const FileScan scan = ScanBytes(b.bytes, layout);
      std::vector<std::int32_t> listed;
      for (const VideoEntry& e : scan.channels[3]) listed.push_back(e.time);
      EXPECT_EQ(listed, c.listed);
      std::vector<std::pair<std::int32_t, std::int32_t>> intervals;
      for (const auto& in : FileIndex::BuildChannel(scan.channels[3]).intervals)
        intervals.emplace_back(in.start, in.end);
      EXPECT_EQ(intervals, c.intervals);
    }
  }
}

// A gigabyte of zeros (made up as it is read) that raises the cancel flag once the scan has
// read its first megabyte: the scan ends within the next 64 KB or so, not at the end of the
// zeros (as a disc's preparation must when it is cancelled).
class ZerosSource final : public ByteSource {
 public:
  explicit ZerosSource(std::atomic<bool>* cancel) : cancel_(cancel) {}
  std::uint64_t Size() const override { return 1ull << 30; }
  const std::uint8_t* Window(std::uint64_t offset, std::size_t n) override {
    if (offset > Size() || n > Size() - offset || n > zeros_.size()) return nullptr;
    furthest = std::max(furthest, offset + n);
    if (furthest >= kCancelAt) cancel_->store(true);
    return zeros_.data();
  }
  static constexpr std::uint64_t kCancelAt = 1u << 20;
  std::uint64_t furthest = 0;

 private:
  std::atomic<bool>* cancel_;
  std::vector<std::uint8_t> zeros_ = std::vector<std::uint8_t>(4u << 20, 0);
};

TEST(RecordScanner, ACancelEndsTheWalkOverALongZeroedStretch) {
  std::atomic<bool> cancel{false};
  ZerosSource source(&cancel);
  const FileScan scan = RecordScanner::Scan(source, RecordLayout::Long, &cancel);
  EXPECT_TRUE(cancel.load());
  EXPECT_LT(source.furthest, ZerosSource::kCancelAt + (256u << 10));
  for (const auto& channel : scan.channels) EXPECT_TRUE(channel.empty());
}

// Every listed record is one the stream source reads as video of that channel, and the
// scan ends on any input.
void CheckInvariants(const std::vector<std::uint8_t>& bytes, RecordLayout layout) {
  const FileScan scan = ScanBytes(bytes, layout);
  for (int ch = 0; ch < kChannelCount; ++ch) {
    std::uint64_t previous = 0;
    bool first = true;
    for (const VideoEntry& e : scan.channels[static_cast<std::size_t>(ch)]) {
      ASSERT_LE(e.offset + VideoHeaderSize(layout), bytes.size());
      ASSERT_TRUE(first || e.offset > previous);
      const std::uint32_t tag = LoadU32LE(bytes.data() + e.offset);
      ASSERT_EQ(StreamRecordKind(layout, tag), RecordKind::VideoFrame);
      if (layout == RecordLayout::Short) {
        ASSERT_TRUE(TagTopByteIsChannel(tag, ch));
      }
      previous = e.offset;
      first = false;
    }
  }
}

TEST(RecordScanner, SurvivesMutatedFiles) {
  for (const RecordLayout layout : {RecordLayout::Long, RecordLayout::Short}) {
    const Builder clean = Sample(layout);
    std::mt19937 random(20240314);
    for (int round = 0; round < 3000; ++round) {
      std::vector<std::uint8_t> v = clean.bytes;
      const int edits = 1 + static_cast<int>(random() % 6);
      for (int k = 0; k < edits; ++k) {
        const std::size_t at = random() % v.size();
        switch (random() % 5) {
          case 0: v[at] = static_cast<std::uint8_t>(random()); break;
          case 1: v.resize(at + 1); break;  // cut
          case 2: StoreU32LE(v.data() + std::min(at, v.size() - 4), static_cast<std::uint32_t>(random())); break;
          case 3: v.insert(v.begin() + static_cast<long>(at), clean.bytes.begin(), clean.bytes.begin() + 40); break;
          case 4: StoreU32LE(v.data() + std::min(at, v.size() - 4), 1u | (random() % 20) << 24); break;
        }
        if (v.size() < 8) v.resize(8, 0);
      }
      ASSERT_NO_FATAL_FAILURE(CheckInvariants(v, layout)) << "round " << round;
      MemorySource source(v);
      RecordScanner::ProbeLayout(source);
    }
  }
}

}  // namespace
}  // namespace korvelle::vault
