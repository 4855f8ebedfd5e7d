// Inputs the reader must survive: oversize records, long paths, a missing or failing file
// manager, "no audio position" values, times without a date; plus opening, long-layout
// audio and two threads sharing one reader.
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "source/tests/reader_test_support.h"

namespace korvelle {
namespace {

// The reader's own read window keeps the file's semantics: a frame whose look-ahead meets the
// end of a file still being written goes out, the next read finds nothing yet, and once the
// file has grown a new run reads what was appended (at any payload size, through the window
// or straight into the buffer).
TEST(BackupStreamReaderFaults, AFileThatGrowsIsReadOnAfterItsOldEnd) {
  for (const std::uint32_t payload : {8u, 40000u}) {
    SCOPED_TRACE(payload);
    Scene s(kLong);
    s.file.Video({.tick = 1000, .time = T, .key = true, .payload = payload});
    const std::int64_t second = s.file.size();
    s.file.Video({.tick = 1040, .time = T, .payload = payload});
    ReaderFixture f;
    f.Start(s);
    std::filesystem::resize_file(f.path_, static_cast<std::uintmax_t>(second));
    Read r = f.ReadVideo();
    EXPECT_EQ(r.hr, S_OK);
    EXPECT_EQ(r.ms, 1000);
    EXPECT_EQ(r.delay, 0);
    EXPECT_EQ(f.reader_.GetVideoPosition(), second);
    EXPECT_EQ(f.ReadVideo().hr, E_FAIL);
    s.file.WriteTo(f.path_);  // the recorder wrote on
    f.reader_.SetVideoPosition(second);
    r = f.ReadVideo();
    EXPECT_EQ(r.hr, S_OK);
    EXPECT_EQ(r.ms, 1040);
    EXPECT_EQ(r.length, static_cast<int>((payload + 3) / 4 * 4));
  }
}

// A frame that does not fit the pin's buffer (with its VOL header) is corrupt data; lengths
// are computed in 64 bits, so a PayloadLength near 2^32 cannot wrap to a small read.
TEST(BackupStreamReaderFaults, OversizeVideoPayloadEndsTheData) {
  struct Row {
    RecordLayout layout;
    bool key;
    std::uint32_t payload;
    HRESULT hr;
    int length;
  };
  for (const Row row : {Row{kLong, false, 131072, S_OK, 131072},
                        Row{kLong, false, 131069, S_OK, 131072},  // padded to 131072
                        Row{kLong, false, 131070 + 3, E_FAIL, 0},  // padded to 131076
                        Row{kLong, true, 131052, S_OK, 131071},
                        Row{kLong, true, 131053, E_FAIL, 0},
                        Row{kShort, false, 131072, S_OK, 131072},
                        Row{kShort, false, 131073, E_FAIL, 0},
                        Row{kShort, true, 131053, S_OK, 131072},
                        Row{kShort, true, 131054, E_FAIL, 0}}) {
    SCOPED_TRACE(std::to_string(row.payload) + (row.key ? " key" : " plain"));
    Scene s(row.layout);
    s.mode = 7;
    s.file.Video({.tick = 1, .time = T, .key = row.key, .vol = 0, .payload = row.payload});
    ReaderFixture f;
    f.Start(s);
    const Read r = f.ReadVideo();
    EXPECT_EQ(r.hr, row.hr);
    if (row.hr == S_OK) {
      EXPECT_EQ(r.length, row.length);
    }
  }
  for (const RecordLayout layout : {kLong, kShort}) {
    Scene s(layout);
    s.mode = 7;
    const auto head = layout == kLong ? 88 : 48;
    s.file.Raw(MakeRecordTag(RecordKind::VideoFrame, 0), 0xFFFFFFFFu, head);
    s.file.Video({.tick = 1, .time = T});
    ReaderFixture f;
    f.Start(s);
    EXPECT_EQ(f.ReadVideo().hr, E_FAIL);
  }
}

TEST(BackupStreamReaderFaults, OversizeAudioPayloadEndsTheData) {
  struct Row {
    RecordLayout layout;
    std::uint32_t payload;
    HRESULT hr;
    int length;
  };
  for (const Row row : {Row{kLong, 1024, S_OK, 1024}, Row{kLong, 1025, E_FAIL, 0},
                        Row{kShort, 1026, S_OK, 1026}, Row{kShort, 1027, E_FAIL, 0}}) {
    SCOPED_TRACE(row.payload);
    Scene s(row.layout);
    s.audioSelect = 2;
    s.file.Audio(1, row.payload, 0);
    s.file.Audio(2, 8, 0);  // the short layout delivers a block once it sees the next one
    ReaderFixture f;
    f.Start(s);
    std::vector<std::uint8_t> buffer(CBackupStreamReader::kAudioBufferSize);
    int length = -1;
    EXPECT_EQ(f.reader_.ReadAudioFrame(buffer.data(), &length), row.hr);
    if (row.hr == S_OK) {
      EXPECT_EQ(length, row.length);
    }
  }
}

// A path that does not fit is refused whole: cut to 259 bytes it could name another file.
TEST(BackupStreamReaderFaults, LongPathsAreRefusedNotCut) {
  const std::string dir = korvelle::testing::TempDir() + "/";
  ASSERT_LT(dir.size(), 200u);
  const std::string fits = dir + std::string(259 - dir.size(), 'a');
  ASSERT_EQ(fits.size(), 259u);
  RecordFileBuilder(kLong).WriteTo(fits);
  CBackupStreamReader reader;
  EXPECT_TRUE(reader.Open(fits));
  EXPECT_EQ(reader.GetPath(), fits);
  EXPECT_FALSE(reader.Open(fits + "b")) << "260 bytes whose first 259 name a file";
  EXPECT_TRUE(reader.GetPath().empty());
  EXPECT_FALSE(reader.OpenFile());
  EXPECT_FALSE(reader.Open(fits.substr(0, 100) + std::string("\0x", 2)));
}

// Without a file manager, or when its calls fail, every lookup answers "none".
TEST(BackupStreamReaderFaults, MissingOrFailingFileManagerAnswersNone) {
  Scene s(kLong);
  s.file.Video({.tick = 1000, .time = T, .key = true});
  s.file.BlockEnd();
  ReaderFixture f;
  f.Start(s);
  f.vk_.FailAll();
  EXPECT_EQ(f.reader_.LookupPositionAtTime(T), kNoPosition);
  EXPECT_EQ(f.reader_.LookupNextPosition(T, 96), kNoPosition);
  EXPECT_EQ(f.reader_.LookupPreviousPosition(T, 96), kNoPosition);
  // A block end with a failing file manager: the frame, then the end of the data.
  EXPECT_EQ(f.ReadVideo().hr, S_OK);
  EXPECT_EQ(f.ReadVideo().hr, E_FAIL);
  EXPECT_EQ(f.vk_.Log().size(), 4u);

  f.reader_.SetVaultkeeperObject(nullptr);
  EXPECT_EQ(f.reader_.LookupPositionAtTime(T), kNoPosition);
  EXPECT_EQ(f.reader_.LookupNextPosition(T, 96), kNoPosition);
  EXPECT_EQ(f.reader_.LookupPreviousPosition(T, 96), kNoPosition);
  f.reader_.SetVideoPosition(0);
  EXPECT_EQ(f.ReadVideo().hr, S_OK);
  EXPECT_EQ(f.ReadVideo().hr, E_FAIL);
  EXPECT_EQ(f.vk_.Log().size(), 4u);
}

// Lookups pass the path, the channel and both halves of a position beyond 4 GiB.
TEST(BackupStreamReader, LookupsCarryPathChannelAndWidePositions) {
  Scene s(kShort);
  s.channel = 9;
  const std::int64_t far = (std::int64_t{5} << 32) + 0x80000010;
  s.script = {{Call::Next, far, far + 8}, {Call::Previous, far, far - 8}, {Call::At, 0, far}};
  ReaderFixture f;
  f.Start(s);
  EXPECT_EQ(f.reader_.LookupNextPosition(T, far), far + 8);
  EXPECT_EQ(f.reader_.LookupPreviousPosition(T, far), far - 8);
  EXPECT_EQ(f.reader_.LookupPositionAtTime(T), far);
  EXPECT_EQ(f.vk_.LastPath(), f.path_);
  EXPECT_EQ(f.vk_.LastChannel(), 9);
}

// Any negative audio position means none, as do audio off and play modes other than 1.
TEST(BackupStreamReaderFaults, AudioReadsOnlyWithAPosition) {
  struct Row {
    std::int64_t position;
    int audioSelect;
    int mode;
    HRESULT hr;
  };
  for (const RecordLayout layout : {kLong, kShort}) {
    for (const Row row : {Row{-1, 2, 1, S_FALSE}, Row{-2, 2, 1, S_FALSE},
                          Row{-77, 2, 1, S_FALSE}, Row{0, 1, 1, S_FALSE}, Row{0, 2, 3, S_FALSE},
                          Row{0, 2, 1, S_OK}}) {
      SCOPED_TRACE(std::to_string(row.position) + " " + std::to_string(row.audioSelect) + " " +
                   std::to_string(row.mode));
      Scene s(layout);
      s.mode = row.mode;
      s.audioSelect = row.audioSelect;
      s.audioStart = row.position;
      s.file.Audio(1, 16, 0);
      s.file.Audio(2, 16, 0);
      ReaderFixture f;
      f.Start(s);
      const Read r = f.ReadAudio();
      EXPECT_EQ(r.hr, row.hr);
      EXPECT_EQ(r.length, row.hr == S_OK ? 16 : 0);
      EXPECT_EQ(f.reader_.GetAudioPosition(), row.hr == S_OK ? 48 + (layout == kLong ? 48 : 0)
                                                             : row.position);
    }
  }
}

TEST(BackupStreamReaderLong, AudioBlocksWalkOverVideo) {
  Scene s(kLong);
  s.audioSelect = 2;
  s.file.Audio(100, 20);
  const auto v = s.file.Video({.tick = 110, .time = T, .payload = 5});
  const auto a1 = s.file.Audio(120, 6);
  const auto end = s.file.BlockEnd();
  ReaderFixture f;
  f.Start(s);
  Read r = f.ReadAudio();
  EXPECT_EQ(r.hr, S_OK);
  EXPECT_EQ(r.length, 20);
  EXPECT_EQ(f.reader_.GetAudioPosition(), a1) << "walked over the video record at " << v;
  r = f.ReadAudio();
  EXPECT_EQ(r.hr, S_OK);
  EXPECT_EQ(r.length, 8) << "padded";
  EXPECT_EQ(f.buffer_[0], RecordFileBuilder::PatternByte(2, 0));
  EXPECT_EQ(f.reader_.GetAudioPosition(), end);
  EXPECT_EQ(f.ReadAudio().hr, S_FALSE) << "a block end waits for the video look-ahead";
  EXPECT_EQ(f.reader_.GetAudioPosition(), end);

  // Video at the audio position is stepped over; a payload cut short gives an empty block.
  Scene t(kLong);
  t.audioSelect = 2;
  t.file.Video({.tick = 1, .time = T});
  const auto a = t.file.Audio(2, 100);
  t.file.Truncate(a + 80 + 50);
  ReaderFixture g;
  g.Start(t, "second.bin");
  EXPECT_EQ(g.ReadAudio().hr, S_FALSE);
  EXPECT_EQ(g.reader_.GetAudioPosition(), a);
  r = g.ReadAudio();
  EXPECT_EQ(r.hr, S_OK);
  EXPECT_EQ(r.length, 0);
}

// Open resets what belongs to the file and keeps what belongs to the filter.
TEST(BackupStreamReader, OpenResetsTheFileState) {
  Scene s(kLong);
  s.file.Video({.tick = 1, .time = T, .key = true, .code = 5});
  ReaderFixture f;
  f.Start(s);
  f.reader_.SetAudioSelect(2);
  f.reader_.SetChannelIndex(4);
  f.reader_.SetPlaybackMode(3);
  f.ReadVideo();
  EXPECT_EQ(f.reader_.GetWidth(), 720);
  EXPECT_EQ(f.reader_.GetHeight(), 576);
  EXPECT_FALSE(f.reader_.Open(f.path_ + ".missing"));
  EXPECT_FALSE(f.reader_.IsFileOpen());
  EXPECT_EQ(f.reader_.GetResolutionCode(), 2);
  EXPECT_EQ(f.reader_.GetWidth(), 720);
  EXPECT_EQ(f.reader_.GetHeight(), 480);
  EXPECT_EQ(f.reader_.GetAudioSelect(), 0);
  EXPECT_EQ(f.reader_.GetChannelIndex(), 0);
  EXPECT_EQ(f.reader_.GetCurrentTime(), 0);
  EXPECT_EQ(f.reader_.GetVideoPosition(), 0);
  EXPECT_EQ(f.reader_.GetAudioPosition(), 0);
  EXPECT_EQ(f.reader_.GetPlaybackMode(), 3);
  EXPECT_EQ(f.reader_.GetDvrType(), 1);
  // A file that cannot be opened: every read fails.
  f.reader_.OpenFile();
  EXPECT_EQ(f.ReadVideo().hr, E_FAIL);
  EXPECT_TRUE(f.reader_.Open(f.path_));
  EXPECT_FALSE(f.reader_.IsFileOpen()) << "Open only checks; the run opens the file";
}

// A time without a date counts as a later day, so the run ends instead of playing it.
TEST(RecordTime, LaterDayAndTimesWithoutADate) {
  struct Row {
    std::int32_t seconds;
    std::int32_t shownDay;
    bool later;
  };
  const std::int32_t mid = MakeRecordTime(2024, 2, 29, 23, 59, 59);
  for (const Row row : {Row{mid, 29, false}, Row{mid + 1, 29, false} /* 1 March */,
                        Row{mid, 28, true}, Row{0, 0, true}, Row{0, 1, false},
                        Row{-1, 31, true}, Row{INT32_MIN, 31, true}}) {
    SCOPED_TRACE(row.seconds);
    EXPECT_EQ(IsFrameOfLaterDay(row.seconds, row.shownDay), row.later);
  }
  std::tm tm{};
  ASSERT_TRUE(BreakDownRecordTime(mid, &tm));
  EXPECT_EQ(tm.tm_year + 1900, 2024);
  EXPECT_EQ(tm.tm_mon + 1, 2);
  EXPECT_EQ(tm.tm_mday, 29);
  EXPECT_EQ(tm.tm_hour, 23);
  EXPECT_FALSE(BreakDownRecordTime(-5, &tm));
  EXPECT_EQ(MakeRecordTime(2040, 1, 1, 0, 0, 0), -1) << "past 32 bits";
}

// The video and the audio thread share the descriptor; the lock keeps each seek with its
// reads, so both see the same records as when reading alone.
TEST(BackupStreamReader, VideoAndAudioThreadsShareOneReader) {
  Scene s(kLong);
  s.audioSelect = 2;
  constexpr int kFrames = 400;
  for (int i = 0; i < kFrames; ++i) {
    s.file.Video({.tick = static_cast<std::uint32_t>(1000 + 40 * i), .time = T + i / 25,
                  .key = false, .payload = static_cast<std::uint32_t>(100 + i)});
    s.file.Audio(static_cast<std::uint32_t>(1000 + 40 * i), 20 + (i % 7) * 4);
  }
  ReaderFixture f;
  f.Start(s);
  std::vector<int> ticks;
  std::thread video([&] {
    for (;;) {
      const Read r = f.ReadVideo();
      if (r.hr == E_FAIL) break;
      if (r.hr == S_OK) ticks.push_back(r.ms);
    }
  });
  std::vector<int> lengths;
  std::vector<std::uint8_t> audio(CBackupStreamReader::kAudioBufferSize);
  for (int i = 0; i < 100000 && static_cast<int>(lengths.size()) < kFrames; ++i) {
    int length = 0;
    const HRESULT hr = f.reader_.ReadAudioFrame(audio.data(), &length);
    if (hr == E_FAIL) break;
    if (hr == S_OK && length > 0) lengths.push_back(length);
  }
  video.join();
  ASSERT_EQ(ticks.size(), static_cast<std::size_t>(kFrames));
  for (int i = 0; i < kFrames; ++i) EXPECT_EQ(ticks[i], 1000 + 40 * i);
  ASSERT_EQ(lengths.size(), static_cast<std::size_t>(kFrames));
  for (int i = 0; i < kFrames; ++i) EXPECT_EQ(lengths[i], 20 + (i % 7) * 4);
}

}  // namespace
}  // namespace korvelle
