// The reader against small hand-built files and a scripted file manager: per layout, a table
// of play mode x record sequence -> what each call gives and which file-manager calls it made.
#include <gtest/gtest.h>

#include "common/vol_header_table.h"
#include "source/tests/reader_test_support.h"

namespace korvelle {
namespace {

// Two frames of the channel with the given ticks, the first a key frame; in `mode`, the
// first read's delay. The second read finds the end of the file right after its frame.
VideoCase TwoFrames(const char* name, RecordLayout layout, int mode, std::uint32_t cur,
                    std::uint32_t next, int delay) {
  return {name, layout, [=](Scene& s) {
            s.mode = mode;
            s.file.Video({.tick = cur, .time = T, .key = true});
            s.file.Video({.tick = next, .time = T + 1, .key = false});
            // Backward modes would ask where to go from a key frame: start on a plain frame.
            if (mode == 2 || mode == 4) {
              s.file = RecordFileBuilder(layout);
              s.file.Video({.tick = cur, .time = T, .key = false});
              s.file.Video({.tick = next, .time = T + 1, .key = false});
              s.reads = {{S_OK, 8, 0, T, static_cast<int>(cur), delay}};
            } else {
              s.reads = {{S_OK, 8, 1, T, static_cast<int>(cur), delay}};
            }
          }};
}

TEST(BackupStreamReaderLong, DelaysByPlayMode) {
  const std::vector<VideoCase> cases = {
      TwoFrames("mode 1, 40 ms", kLong, 1, 1000, 1040, 40),
      TwoFrames("mode 1, ticks backwards", kLong, 1, 1040, 1000, -40),
      TwoFrames("mode 1, 20 s gap capped", kLong, 1, 1000, 21000, 15000),
      TwoFrames("mode 1, tick wraps in 32 bits", kLong, 1, 0xFFFFFFF0u, 0x10, 32),
      TwoFrames("mode 2, 40 ms", kLong, 2, 1040, 1000, 40),
      TwoFrames("mode 2, ticks forwards", kLong, 2, 1000, 1040, -40),
      TwoFrames("mode 3, halved", kLong, 3, 1000, 1100, 50),
      TwoFrames("mode 3, backwards gives 0", kLong, 3, 1100, 1000, 0),
      TwoFrames("mode 3, compared unsigned", kLong, 3, 0xFFFFFFF0u, 0x10, 0),
      TwoFrames("mode 4, halved", kLong, 4, 1100, 1000, 50),
      TwoFrames("mode 4, forwards gives 0", kLong, 4, 1000, 1100, 0),
      TwoFrames("mode 4, capped", kLong, 4, 40000, 1000, 15000),
      TwoFrames("mode 5, always 10", kLong, 5, 1000, 5000, 10),
      TwoFrames("mode 0, no look-ahead", kLong, 0, 1000, 1040, 0),
      TwoFrames("mode 6, no look-ahead", kLong, 6, 1000, 1040, 0),
  };
  for (const VideoCase& c : cases) RunVideoCase(c);
}

TEST(BackupStreamReaderShort, DelaysByPlayMode) {
  const std::vector<VideoCase> cases = {
      TwoFrames("mode 1, 40 ms", kShort, 1, 1000, 1040, 40),
      TwoFrames("mode 1, equal ticks", kShort, 1, 1000, 1000, 1),
      TwoFrames("mode 1, backwards", kShort, 1, 1040, 1000, 1),
      TwoFrames("mode 1, 20 s gap capped", kShort, 1, 1000, 21000, 15000),
      TwoFrames("mode 1, signed wrap near 2^32", kShort, 1, 0xFFFFFFF0u, 0x10, 32),
      TwoFrames("mode 2, 40 ms", kShort, 2, 1040, 1000, 40),
      TwoFrames("mode 2, forwards gives 1", kShort, 2, 1000, 1040, 1),
      TwoFrames("mode 3, halved", kShort, 3, 1000, 1100, 50),
      TwoFrames("mode 3, backwards gives 1", kShort, 3, 1100, 1000, 1),
      TwoFrames("mode 4, halved", kShort, 4, 1100, 1000, 50),
      TwoFrames("mode 4, forwards gives 1", kShort, 4, 1000, 1100, 1),
      TwoFrames("mode 5, the tick difference", kShort, 5, 1000, 1040, 40),
      TwoFrames("mode 5, equal ticks", kShort, 5, 1000, 1000, 1),
      TwoFrames("mode 8, no look-ahead", kShort, 8, 1000, 1040, 0),
  };
  for (const VideoCase& c : cases) RunVideoCase(c);
}

TEST(BackupStreamReaderLong, RecordSequences) {
  const std::vector<VideoCase> cases = {
      {"padded payload: next record 88 + 8 bytes on; end of file after the last frame", kLong,
       [](Scene& s) {
         s.file.Video({.tick = 1000, .time = T, .key = true, .payload = 5});
         const auto second = s.file.Video({.tick = 1040, .time = T, .payload = 6});
         EXPECT_EQ(second, 96);
         s.reads = {{S_OK, 8, 1, T, 1000, 40}, {S_OK, 8, 0, T, 1040, 0}, {E_FAIL}};
       }},
      {"audio at the video position is stepped over", kLong,
       [](Scene& s) {
         s.file.Audio(990, 10);
         s.file.Video({.tick = 1000, .time = T, .key = true});
         s.reads = {{S_FALSE}, {S_OK, 8, 1, T, 1000, 0}};
         s.videoAfter = s.file.size();
       }},
      {"look-ahead steps over audio; after a key frame the audio starts there", kLong,
       [](Scene& s) {
         s.audioSelect = 2;
         s.file.Video({.tick = 1000, .time = T, .key = true});
         const auto audio = s.file.Audio(1010);
         const auto next = s.file.Video({.tick = 1040, .time = T});
         s.reads = {{S_OK, 8, 1, T, 1000, 40}};
         s.videoAfter = next;
         s.audioAfter = audio;
       }},
      {"no audio move after a plain frame", kLong,
       [](Scene& s) {
         s.audioSelect = 2;
         s.file.Video({.tick = 1000, .time = T});
         s.file.Audio(1010);
         s.file.Video({.tick = 1040, .time = T});
         s.reads = {{S_OK, 8, 0, T, 1000, 40}};
         s.audioAfter = 0;
       }},
      {"no audio move when the audio is already beyond", kLong,
       [](Scene& s) {
         s.audioSelect = 2;
         s.audioStart = 100000;
         s.file.Video({.tick = 1000, .time = T, .key = true});
         s.file.Audio(1010);
         s.file.Video({.tick = 1040, .time = T});
         s.reads = {{S_OK, 8, 1, T, 1000, 40}};
         s.audioAfter = 100000;
       }},
      {"no audio move without audio selected", kLong,
       [](Scene& s) {
         s.audioSelect = 1;
         s.file.Video({.tick = 1000, .time = T, .key = true});
         s.file.Audio(1010);
         s.file.Video({.tick = 1040, .time = T});
         s.reads = {{S_OK, 8, 1, T, 1000, 40}};
         s.audioAfter = 0;
       }},
      {"look-ahead over a block end continues where the file manager says", kLong,
       [](Scene& s) {
         s.file.Video({.tick = 1000, .time = T + 5, .key = true});
         const auto end = s.file.BlockEnd();
         const auto next = s.file.Video({.tick = 1033, .time = T + 5});
         s.script = {{Call::Next, end, next}};
         s.reads = {{S_OK, 8, 1, T + 5, 1000, 33}, {S_OK, 8, 0, T + 5, 1033, 0}};
         s.calls = {Next(T + 5, end)};
       }},
      {"look-ahead block end without a next position: the frame, then the end", kLong,
       [](Scene& s) {
         s.file.Video({.tick = 1000, .time = T, .key = true});
         const auto end = s.file.BlockEnd();
         s.reads = {{S_OK, 8, 1, T, 1000, 0}, {E_FAIL}};
         s.calls = {Next(T, end)};
       }},
      {"another channel's unknown kind in the look-ahead: delivered with delay 0, next call "
       "starts there", kLong,
       [](Scene& s) {
         s.file.Video({.tick = 1000, .time = T, .key = true});
         const auto odd = s.file.Raw(0x01010001, 0, 8);  // bit 16: unknown to the stream source
         const auto next = s.file.Video({.tick = 2000, .time = T});
         s.script = {{Call::Next, odd, next}};
         s.reads = {{S_OK, 8, 1, T, 1000, 0}, {S_OK, 8, 0, T, 2000, 0}};
         s.calls = {Next(T, odd)};
       }},
      {"the channel's own unknown kind in the look-ahead may be a frame the next ones need: "
       "they wait for a key frame", kLong,
       [](Scene& s) {
         s.file.Video({.tick = 1000, .time = T, .key = true});
         const auto odd = s.file.Raw(0x10001, 0, 8);
         const auto next = s.file.Video({.tick = 2000, .time = T});
         s.file.Video({.tick = 3000, .time = T + 1, .key = true});
         s.script = {{Call::Next, odd, next}};
         s.reads = {{S_OK, 8, 1, T, 1000, 0}, {S_FALSE}, {S_OK, 8, 1, T + 1, 3000, 0}};
         s.calls = {Next(T, odd)};
       }},
      {"unknown kind in the look-ahead without a next position: the frame, then the end", kLong,
       [](Scene& s) {
         s.file.Video({.tick = 1000, .time = T, .key = true});
         s.file.Raw(0x7, 0, 8);
         s.reads = {{S_OK, 8, 1, T, 1000, 0}, {E_FAIL}};
         s.calls = {Next(T, 96)};
       }},
      {"reverse look-ahead at an unknown kind at the file's first record stops play", kLong,
       [](Scene& s) {
         // Nothing lies before offset 0: not asked (by time, the answer could lead back here).
         s.mode = 2;
         s.file.Video({.tick = 1000, .time = T});
         s.file.Raw(0x7, 0, 8);
         s.reads = {{S_OK, 8, 0, T, 1000, 0}, {E_FAIL}};
         s.modeAfter = 0;
       }},
      {"reverse look-ahead at an unknown kind without a previous position stops play", kLong,
       [](Scene& s) {
         s.mode = 2;
         s.file.Video({.tick = 900, .time = T});
         const auto p = s.file.Video({.tick = 1000, .time = T});
         s.file.Raw(0x7, 0, 8);
         s.start = p;
         s.reads = {{S_OK, 8, 0, T, 1000, 0}, {E_FAIL}};
         s.calls = {Prev(T, p)};
         s.modeAfter = 0;
       }},
      {"reverse look-ahead at an unknown kind goes on at the file's first key frame", kLong,
       [](Scene& s) {
         s.mode = 2;
         s.file.Video({.tick = 900, .time = T, .key = true});
         const auto p = s.file.Video({.tick = 1000, .time = T});
         s.file.Raw(0x7, 0, 8);
         s.start = p;
         s.script = {{Call::Previous, p, 0}};
         s.reads = {{S_OK, 8, 0, T, 1000, 0}, {S_OK, 8, 1, T, 900, 1000}, {E_FAIL}};
         s.calls = {Prev(T, p)};
       }},
      {"bit 22 is still video in the long layout", kLong,
       [](Scene& s) {
         s.file.Video({.tick = 1000, .time = T, .key = true});
         s.file.Raw(0x400001, 0, 88);
         s.reads = {{S_OK, 8, 1, T, 1000, static_cast<int>(0u - 1000u)}};
       }},
      {"modes 6-8 deliver the same frame again", kLong,
       [](Scene& s) {
         s.mode = 7;
         s.file.Video({.tick = 1000, .time = T, .key = true, .vol = 3});
         s.file.Video({.tick = 1040, .time = T});
         s.reads = {{S_OK, 8, 1, T, 1000, 0}, {S_OK, 8, 1, T, 1000, 0}};
         s.videoAfter = 0;
       }},
      {"no video position: nothing read, nothing asked", kLong,
       [](Scene& s) {
         s.start = kNoPosition;
         s.file.Video({.tick = 1000, .time = T, .key = true});
         s.reads = {{S_FALSE}, {S_FALSE}};
       }},
      {"truncated payload ends the data", kLong,
       [](Scene& s) {
         s.file.Video({.tick = 1000, .time = T, .payload = 40});
         s.file.Truncate(88 + 20);
         s.reads = {{E_FAIL}};
       }},
  };
  for (const VideoCase& c : cases) RunVideoCase(c);
}

// Reverse play walks from key frame to key frame as the file manager leads, down to the first
// key frame (at offset 0 here), which is shown before the data ends.
TEST(BackupStreamReaderLong, ReversePlayWalksKeyFrames) {
  for (const int mode : {2, 4}) {
    SCOPED_TRACE(mode);
    Scene s(kLong);
    s.mode = mode;
    const auto k1 = s.file.Video({.tick = 1000, .time = T, .key = true});
    s.file.Video({.tick = 1033, .time = T});
    s.file.BlockEnd();
    const auto k2 = s.file.Video({.tick = 2000, .time = T + 1, .key = true});
    s.file.Video({.tick = 2033, .time = T + 1});
    s.script = {{Call::Previous, k2, k1}};
    s.start = k2;
    ReaderFixture f;
    f.Start(s);
    const Read r1 = f.ReadVideo();
    EXPECT_EQ(Describe(r1), Describe({S_OK, 8, 1, T + 1, 2000, mode == 2 ? 1000 : 500}));
    EXPECT_EQ(f.reader_.GetVideoPosition(), k1);
    const Read r2 = f.ReadVideo();
    // The file's first record: nothing before it (the file manager is not asked). The frame
    // goes out standing a key frame's time, and the data ends after it.
    EXPECT_EQ(Describe(r2), Describe({S_OK, 8, 1, T, 1000, mode == 2 ? 1000 : 500}));
    EXPECT_EQ(f.ReadVideo().hr, E_FAIL);
    EXPECT_EQ(f.vk_.Log(), (std::vector<std::string>{Prev(T + 1, k2)}));
  }
}

// The walk ends at the first key frame whatever follows it: an audio record, a block end or an
// unknown kind right after it must not give the next call a frame (or a question) again.
TEST(BackupStreamReaderLong, ReverseWalkEndsAtTheFirstKeyFrameWhateverFollowsIt) {
  enum class After { Audio, BlockEnd, Unknown };
  for (const After after : {After::Audio, After::BlockEnd, After::Unknown}) {
    for (const int mode : {2, 4}) {
      SCOPED_TRACE(std::to_string(static_cast<int>(after)) + " mode " + std::to_string(mode));
      Scene s(kLong);
      s.mode = mode;
      s.file.Video({.tick = 900, .time = T - 1});  // keeps the first key frame off offset 0
      const auto k1 = s.file.Video({.tick = 1000, .time = T, .key = true});
      if (after == After::Audio) s.file.Audio(1010);
      if (after == After::BlockEnd) s.file.BlockEnd();
      if (after == After::Unknown) s.file.Raw(0x7, 0, 8);
      s.file.Video({.tick = 1033, .time = T});
      const auto k2 = s.file.Video({.tick = 2000, .time = T + 1, .key = true});
      s.script = {{Call::Previous, k2, k1}};
      s.start = k2;
      ReaderFixture f;
      f.Start(s);
      EXPECT_EQ(f.ReadVideo().ms, 2000);
      const Read r = f.ReadVideo();
      EXPECT_EQ(Describe(r), Describe({S_OK, 8, 1, T, 1000, mode == 2 ? 1000 : 500}));
      EXPECT_EQ(f.ReadVideo().hr, E_FAIL);
      EXPECT_EQ(f.ReadVideo().hr, E_FAIL);
      EXPECT_EQ(f.vk_.Log(), (std::vector<std::string>{Prev(T + 1, k2), Prev(T, k1)}));
    }
  }
}

// A block end at the video position: the file manager says where the data goes on (next,
// or previous in modes 2 and 4); without an answer the data ends.
// Backward, an answer of 0 is the file's first record (its first key frame): read there, the
// walk ends with it. Forward, 0 is none.
TEST(BackupStreamReaderLong, BlockEndAtTheVideoPosition) {
  enum Answer { kNone, kAfter, kFirst };
  struct Row {
    int mode;
    Answer answer;
    HRESULT hr;
    const char* call;
  };
  for (const Row row : {Row{1, kAfter, S_FALSE, "next"}, Row{0, kAfter, S_FALSE, "next"},
                        Row{5, kAfter, S_FALSE, "next"}, Row{8, kAfter, S_FALSE, "next"},
                        Row{2, kAfter, S_FALSE, "prev"}, Row{4, kAfter, S_FALSE, "prev"},
                        Row{1, kNone, E_FAIL, "next"}, Row{2, kNone, E_FAIL, "prev"},
                        Row{2, kFirst, S_FALSE, "prev"}, Row{4, kFirst, S_FALSE, "prev"},
                        Row{1, kFirst, E_FAIL, "next"}}) {
    SCOPED_TRACE(std::to_string(row.mode) + " answer " + std::to_string(row.answer));
    Scene s(kLong);
    s.mode = row.mode;
    s.file.Video({.tick = 900, .time = T, .key = true});
    // A length that leads nowhere: the reader must not step by it.
    const auto end = s.file.Raw(MakeRecordTag(RecordKind::BlockEnd, 0), 0x7fffff00u, 8);
    const auto next = s.file.Video({.tick = 1000, .time = T, .key = true});
    const std::int64_t to = row.answer == kAfter ? next : 0;
    if (row.answer != kNone) s.script = {{Call::Next, end, to}, {Call::Previous, end, to}};
    s.start = end;
    ReaderFixture f;
    f.Start(s);
    EXPECT_EQ(f.ReadVideo().hr, row.hr);
    EXPECT_EQ(f.vk_.Log(), (std::vector<std::string>{
                                (row.call == std::string("next") ? Next(T, end) : Prev(T, end))}));
    if (row.hr == S_FALSE) {
      EXPECT_EQ(f.reader_.GetVideoPosition(), to);
      EXPECT_EQ(f.ReadVideo().ms, row.answer == kAfter ? 1000 : 900);
    }
    if (row.answer == kFirst && row.hr == S_FALSE) {
      EXPECT_EQ(f.ReadVideo().hr, E_FAIL) << "the walk ends with the file's first key frame";
    }
  }
}

// An unknown kind at the video position: forward modes (5 among them) ask for the next
// position, backward modes for the previous one (0, the file's first record, is one; at the
// first record itself there is none, and nothing is asked), the others stay put.
TEST(BackupStreamReaderLong, UnknownKindAtTheVideoPosition) {
  struct Row {
    int mode;
    bool atFirstRecord;
    std::int64_t answer;
    const char* call;
    std::int64_t after;  // -1: where the unknown record lies
  };
  const std::int64_t there = 4096;
  for (const Row row : {Row{1, false, there, "next", there}, Row{3, false, there, "next", there},
                        Row{5, false, there, "next", there}, Row{2, false, there, "prev", there},
                        Row{4, false, there, "prev", there}, Row{2, false, 0, "prev", 0},
                        Row{4, false, 0, "prev", 0}, Row{2, true, there, "", kNoPosition},
                        Row{0, false, there, "", -1}, Row{6, false, there, "", -1},
                        Row{7, false, there, "", -1}, Row{8, false, there, "", -1}}) {
    SCOPED_TRACE(std::to_string(row.mode) + (row.atFirstRecord ? " at offset 0" : "") +
                 " answer " + std::to_string(row.answer));
    Scene s(kLong);
    s.mode = row.mode;
    if (!row.atFirstRecord) s.file.Video({.tick = 900, .time = T, .key = true});
    const auto unknown = s.file.Raw(0x10003, 0, 8);
    s.start = unknown;
    s.script = {{Call::Next, unknown, row.answer}, {Call::Previous, unknown, row.answer}};
    ReaderFixture f;
    f.Start(s);
    EXPECT_EQ(f.ReadVideo().hr, S_FALSE);
    std::vector<std::string> calls;
    if (row.call == std::string("next")) calls = {Next(T, unknown)};
    if (row.call == std::string("prev")) calls = {Prev(T, unknown)};
    EXPECT_EQ(f.vk_.Log(), calls);
    EXPECT_EQ(f.reader_.GetVideoPosition(), row.after == -1 ? unknown : row.after);
  }
}

// Key frames stored without their VOL header get the table entry of their code in front;
// the picture size follows every frame's code.
TEST(BackupStreamReader, VolHeaderAndPictureSize) {
  struct Row {
    RecordLayout layout;
    bool key;
    std::uint32_t vol;
    std::int32_t code;
    std::uint32_t payload;
    int length;
    bool inserted;
    int width, height;
  };
  for (const Row row : {Row{kLong, true, 0, 5, 1000, 1019, true, 720, 576},
                        Row{kLong, true, 0, 0, 5, 8 + 19, true, 352, 240},
                        Row{kLong, false, 0, 3, 1000, 1000, false, 352, 288},
                        Row{kLong, true, 7, 4, 1000, 1000, false, 720, 288},
                        Row{kShort, true, 0, 5, 1000, 1019, true, 720, 576},
                        Row{kShort, true, 0, 1, 5, 5 + 19, true, 720, 240},
                        Row{kShort, false, 0, 3, 1000, 1000, false, 352, 288}}) {
    SCOPED_TRACE(std::to_string(row.code) + (row.key ? " key" : " plain"));
    Scene s(row.layout);
    s.mode = 7;
    s.file.Video({.tick = 1, .time = T, .key = row.key, .vol = row.vol, .code = row.code,
                  .payload = row.payload});
    ReaderFixture f;
    f.Start(s);
    const Read r = f.ReadVideo();
    ASSERT_EQ(r.hr, S_OK);
    EXPECT_EQ(r.length, row.length);
    const std::size_t at = row.inserted ? kVolHeaderSize : 0;
    if (row.inserted) {
      EXPECT_TRUE(std::equal(VolHeaderTable[row.code].begin(), VolHeaderTable[row.code].end(),
                             f.buffer_.begin()));
    }
    for (std::size_t i = 0; i < row.payload; ++i)
      ASSERT_EQ(f.buffer_[at + i], RecordFileBuilder::PatternByte(0, i)) << i;
    EXPECT_EQ(f.reader_.GetResolutionCode(), row.code);
    EXPECT_EQ(f.reader_.GetWidth(), row.width);
    EXPECT_EQ(f.reader_.GetHeight(), row.height);
  }
}

// Key frames move the reader's time; plain frames do not.
TEST(BackupStreamReader, KeyFramesSetTheCurrentTime) {
  Scene s(kLong);
  s.file.Video({.tick = 1, .time = T + 10});
  s.file.Video({.tick = 2, .time = T + 20, .key = true});
  s.file.Video({.tick = 3, .time = T + 30});
  ReaderFixture f;
  f.Start(s);
  f.ReadVideo();
  EXPECT_EQ(f.reader_.GetCurrentTime(), T);
  f.ReadVideo();
  EXPECT_EQ(f.reader_.GetCurrentTime(), T + 20);
  f.ReadVideo();
  EXPECT_EQ(f.reader_.GetCurrentTime(), T + 20);
}

}  // namespace
}  // namespace korvelle
