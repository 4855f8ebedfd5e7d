// The short layout: interleaved channels, the header scans with their budgets, audio.
#include <gtest/gtest.h>

#include "source/tests/reader_test_support.h"

namespace korvelle {
namespace {

// `n` video records of another channel (8-byte payloads).
void Others(RecordFileBuilder& file, int n, std::uint32_t tick = 500) {
  for (int i = 0; i < n; ++i) file.Video({.tick = tick, .time = T, .payload = 8, .channel = 3});
}

TEST(BackupStreamReaderShort, RecordSequences) {
  const std::vector<VideoCase> cases = {
      {"another channel's frame between two of ours is stepped over", kShort,
       [](Scene& s) {
         s.file.Video({.tick = 1000, .time = T, .key = true});
         s.file.Video({.tick = 1010, .time = T, .channel = 1});
         s.file.Video({.tick = 1040, .time = T + 1});
         s.reads = {{S_OK, 8, 1, T, 1000, 40}, {S_OK, 8, 0, T + 1, 1040, 0}, {E_FAIL}};
       }},
      {"the next call delivers the channel's next frame", kShort,
       [](Scene& s) {
         s.file.Video({.tick = 1000, .time = T, .key = true});
         s.file.Video({.tick = 1010, .time = T, .channel = 1});
         s.file.Video({.tick = 1040, .time = T + 1});
         s.file.Video({.tick = 1080, .time = T + 1});
         s.reads = {{S_OK, 8, 1, T, 1000, 40}, {S_OK, 8, 0, T + 1, 1040, 40}};
       }},
      {"bit 31 of the tag never matches a channel", kShort,
       [](Scene& s) {
         s.file.Video({.tick = 1000, .time = T, .key = true});
         s.file.Raw(0x80000001u, 8, 56);  // video of "channel 128"
         s.file.Video({.tick = 1030, .time = T});
         s.reads = {{S_OK, 8, 1, T, 1000, 30}};
       }},
      {"a block end spans PayloadLength + 2 bytes and moves the video position", kShort,
       [](Scene& s) {
         s.file.Video({.tick = 1000, .time = T, .key = true});
         const auto end = s.file.BlockEnd(46);
         const auto next = s.file.Video({.tick = 1040, .time = T});
         EXPECT_EQ(next - end, 48);
         s.reads = {{S_OK, 8, 1, T, 1000, 40}};
         s.videoAfter = next;
       }},
      {"the channel's audio right after a key frame starts the audio there", kShort,
       [](Scene& s) {
         s.file.Video({.tick = 1000, .time = T, .key = true});
         const auto audio = s.file.Audio(1001, 16, 0);
         s.file.Video({.tick = 1040, .time = T});
         s.reads = {{S_OK, 8, 1, T, 1000, 40}};
         s.audioAfter = audio;
       }},
      {"another channel's audio after a key frame does not", kShort,
       [](Scene& s) {
         s.audioStart = 7;
         s.file.Video({.tick = 1000, .time = T, .key = true});
         s.file.Audio(1001, 16, 2);
         s.file.Video({.tick = 1040, .time = T});
         s.reads = {{S_OK, 8, 1, T, 1000, 40}};
         s.audioAfter = 7;
       }},
      {"audio after a plain frame does not", kShort,
       [](Scene& s) {
         s.audioStart = 7;
         s.file.Video({.tick = 1000, .time = T});
         s.file.Audio(1001, 16, 0);
         s.file.Video({.tick = 1040, .time = T});
         s.reads = {{S_OK, 8, 0, T, 1000, 40}};
         s.audioAfter = 7;
       }},
      {"end of file right after the key frame: the frame, then the end", kShort,
       [](Scene& s) {
         s.file.Video({.tick = 1000, .time = T, .key = true});
         s.reads = {{S_OK, 8, 1, T, 1000, 0}, {E_FAIL}};
       }},
      {"unknown kind in the scan: next position, the scan reads on", kShort,
       [](Scene& s) {
         s.file.Video({.tick = 1000, .time = T, .key = true});
         s.file.Raw(0x400001, 0, 48);  // bit 22: unknown in the short layout
         const auto next = s.file.Video({.tick = 1040, .time = T});
         s.script = {{Call::Next, 56, next}};
         s.reads = {{S_OK, 8, 1, T, 1000, 40}};
         s.calls = {Next(T, 56)};
         s.videoAfter = next;
       }},
      {"unknown kind in the scan, step mode asks forward too", kShort,
       [](Scene& s) {
         s.mode = 5;
         s.file.Video({.tick = 1000, .time = T, .key = true});
         s.file.Raw(0x9, 0, 48);
         const auto next = s.file.Video({.tick = 1040, .time = T});
         s.script = {{Call::Next, 56, next}};
         s.reads = {{S_OK, 8, 1, T, 1000, 40}};
         s.calls = {Next(T, 56)};
       }},
      {"unknown kind in the scan answered 0 ends the data", kShort,
       [](Scene& s) {
         s.file.Video({.tick = 1000, .time = T, .key = true});
         s.file.Raw(0x9, 0, 48);
         s.file.Video({.tick = 1040, .time = T});
         s.script = {{Call::Next, 56, 0}};
         s.reads = {{S_OK, 8, 1, T, 1000, 0}, {E_FAIL}};
         s.calls = {Next(T, 56)};
       }},
      {"unknown kind while going to first: position at the time", kShort,
       [](Scene& s) {
         s.mode = 8;
         s.file.Raw(0x9, 0, 48);
         s.file.Video({.tick = 1040, .time = T, .key = true});
         s.script = {{Call::At, 0, 4242}};
         s.reads = {{S_OK, 8, 1, T, 1040, 0}};
         s.calls = {At(T)};
         s.videoAfter = 4242;
       }},
      {"modes 6-8 deliver the same frame again", kShort,
       [](Scene& s) {
         s.mode = 6;
         s.file.Video({.tick = 1000, .time = T, .channel = 1});
         s.file.Video({.tick = 1010, .time = T, .key = true});
         s.reads = {{S_OK, 8, 1, T, 1010, 0}, {S_OK, 8, 1, T, 1010, 0}};
         s.videoAfter = 0;
       }},
      {"reverse from a plain frame stays on it, whatever the look-ahead found", kShort,
       [](Scene& s) {
         s.mode = 2;
         s.file.Video({.tick = 1040, .time = T});
         s.file.Video({.tick = 1000, .time = T});
         s.reads = {{S_OK, 8, 0, T, 1040, 40}, {S_OK, 8, 0, T, 1040, 40}};
         s.videoAfter = 0;
       }},
      {"reverse: the file's first key frame is delivered with a key frame's time, then the end",
       kShort,
       [](Scene& s) {
         s.mode = 2;
         s.file.Video({.tick = 1000, .time = T, .key = true});
         s.file.Video({.tick = 1040, .time = T});
         s.reads = {{S_OK, 8, 1, T, 1000, 1000}, {E_FAIL}};
         s.calls = {};  // nothing lies before the file's first record
       }},
      {"reverse: a key frame without a previous position is delivered, then the end", kShort,
       [](Scene& s) {
         s.mode = 4;
         s.file.Video({.tick = 900, .time = T - 1, .channel = 1});
         s.start = s.file.Video({.tick = 1000, .time = T, .key = true});
         s.file.Video({.tick = 1040, .time = T});
         s.reads = {{S_OK, 8, 1, T, 1000, 500}, {E_FAIL}};
         s.calls = {Prev(T, s.start)};
       }},
  };
  for (const VideoCase& c : cases) RunVideoCase(c);
}

TEST(BackupStreamReaderShort, ReversePlayWalksKeyFrames) {
  Scene s(kShort);
  s.mode = 2;
  Others(s.file, 1);  // a previous position of 0 would count as none
  const auto k1 = s.file.Video({.tick = 1000, .time = T, .key = true});
  s.file.Video({.tick = 1033, .time = T});
  const auto k2 = s.file.Video({.tick = 2000, .time = T + 1, .key = true});
  s.script = {{Call::Previous, k2, k1}};
  s.start = k2;
  ReaderFixture f;
  f.Start(s);
  EXPECT_EQ(Describe(f.ReadVideo()), Describe({S_OK, 8, 1, T + 1, 2000, 1000}));
  EXPECT_EQ(f.reader_.GetVideoPosition(), k1);
  // k1 has no previous position: shown, then the end.
  EXPECT_EQ(Describe(f.ReadVideo()), Describe({S_OK, 8, 1, T, 1000, 1000}));
  EXPECT_EQ(f.ReadVideo().hr, E_FAIL);
  EXPECT_EQ(f.vk_.Log(), (std::vector<std::string>{Prev(T + 1, k2), Prev(T, k1)}));
}

// The scan for the channel's next header: the 159th read of the first pass still matches,
// the 160th never does; then a fresh place and 10 more reads, of which the 10th never matches.
// Backward, a fresh place of 0 is the file's first record, no "none".
TEST(BackupStreamReaderShort, ScanBudgets) {
  struct Row {
    const char* name;
    int mode;
    int before;       // other records before our frame at the start
    int beforeThere;  // other records before our frame at the fresh place (-1: no fresh place)
    HRESULT hr;
    int calls;        // file-manager calls
    bool freshAtFirst = false;  // the fresh place is offset 0, our frame the file's first record
  };
  const Row rows[] = {
      {"match on read 159", 7, 158, -1, S_OK, 0},
      {"none on read 160, match on read 9 there", 7, 159, 8, S_OK, 1},
      {"none on read 160, none on read 10 there", 7, 159, 9, E_FAIL, 2},
      {"no fresh place", 7, 159, -1, E_FAIL, 1},
      {"step mode asks forward", 5, 159, 8, S_OK, 1},
      {"forward play asks forward", 1, 159, 8, S_OK, 1},
      {"reverse play asks backward", 2, 159, 8, S_OK, 1},
      {"reverse play goes back to the file's first record", 2, 159, -1, S_OK, 1, true},
      {"fast backward goes back to the file's first record", 4, 159, -1, S_OK, 1, true},
      {"forward, 0 is no fresh place", 1, 159, -1, E_FAIL, 1, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Scene s(kShort);
    s.mode = row.mode;
    // The scan starts after the file's first record: backward, nothing lies before that one.
    if (row.freshAtFirst) {
      s.file.Video({.tick = 500, .time = T});
    } else {
      Others(s.file, 1);
    }
    s.start = s.file.size();
    // Plain frames, so that reverse play stays put after its frame.
    Others(s.file, row.before);
    s.file.Video({.tick = 1000, .time = T});
    const std::int64_t there = s.file.size();
    if (row.beforeThere >= 0) {
      Others(s.file, row.beforeThere);
      s.file.Video({.tick = 2000, .time = T});
    }
    const std::int64_t answer = row.freshAtFirst ? 0 : row.beforeThere >= 0 ? there : kNoPosition;
    s.script = {{Call::At, s.start, answer}, {Call::Next, s.start, answer},
                {Call::Previous, s.start, answer}};
    // Forward modes need a look-ahead target: ours again right after.
    s.file.Video({.tick = 3000, .time = T});
    ReaderFixture f;
    f.Start(s);
    const Read r = f.ReadVideo();
    EXPECT_EQ(r.hr, row.hr) << Describe(r);
    if (r.hr == S_OK) {
      EXPECT_EQ(r.ms, row.freshAtFirst ? 500 : row.beforeThere >= 0 ? 2000 : 1000);
    }
    const auto log = f.vk_.Log();
    ASSERT_GE(log.size(), static_cast<std::size_t>(row.calls));
    if (row.mode == 7) {
      EXPECT_EQ(log.size(), static_cast<std::size_t>(row.calls));
      for (const auto& call : log) EXPECT_EQ(call, At(T));
    } else {
      const bool backward = row.mode == 2 || row.mode == 4;
      const std::string want = backward ? Prev(T, s.start) : Next(T, s.start);
      EXPECT_EQ(log[0], want);
    }
  }
}

TEST(BackupStreamReaderShort, AudioBlocks) {
  Scene s(kShort);
  s.audioSelect = 2;
  const auto a0 = s.file.Audio(100, 20, 0);
  const auto v = s.file.Video({.tick = 110, .time = T, .key = true});
  const auto a1 = s.file.Audio(120, 24, 1);
  const auto a2 = s.file.Audio(130, 28, 0);
  s.file.Audio(140, 32, 0);
  ReaderFixture f;
  f.Start(s);
  Read r = f.ReadAudio();
  EXPECT_EQ(r.hr, S_OK);
  EXPECT_EQ(r.length, 20);
  EXPECT_EQ(f.buffer_[0], RecordFileBuilder::PatternByte(0, 0));
  EXPECT_EQ(f.reader_.GetAudioPosition(), a1) << "video moves it on, other audio does not";
  EXPECT_GT(a1, v);
  EXPECT_GT(a1, a0);
  r = f.ReadAudio();
  EXPECT_EQ(r.hr, S_OK);
  EXPECT_EQ(r.length, 28);
  EXPECT_EQ(f.buffer_[0], RecordFileBuilder::PatternByte(3, 0));
  EXPECT_EQ(f.reader_.GetAudioPosition(), a2 + 32 + 28);
  // The last block has no next block of the channel: it is delivered, and the next call ends
  // the data.
  r = f.ReadAudio();
  EXPECT_EQ(r.hr, S_OK);
  EXPECT_EQ(r.length, 32);
  EXPECT_EQ(f.ReadAudio().hr, E_FAIL);
  EXPECT_TRUE(f.vk_.Log().empty());
}

// The audio scan reads at most 240 headers; a match on the 240th read does not count (the
// block before it is the channel's last, and the next call ends the data).
TEST(BackupStreamReaderShort, AudioScanBudget) {
  for (const auto& [before, hr] : {std::pair{238, S_OK}, std::pair{239, E_FAIL}}) {
    SCOPED_TRACE(before);
    Scene s(kShort);
    s.audioSelect = 2;
    s.file.Audio(1, 8, 0);
    for (int i = 0; i < before; ++i) s.file.Audio(2, 8, 5);
    s.file.Audio(3, 8, 0);
    s.file.Audio(4, 8, 0);
    ReaderFixture f;
    f.Start(s);
    EXPECT_EQ(f.ReadAudio().hr, S_OK);
    EXPECT_EQ(f.ReadAudio().hr, hr);
  }
}

}  // namespace
}  // namespace korvelle
