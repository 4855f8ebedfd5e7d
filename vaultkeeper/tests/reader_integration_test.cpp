// The stream source's reader over generated media of both layouts, driven through our own
// file manager (no scripted answers): forward play from several seconds, reverse play to the
// first reachable key frame, steps, and go-to-first/last as the controller reaches them.
// Every delivered frame is identified in the generator's manifest by its time, counter and
// payload bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <sstream>

#include "common/vol_header_table.h"
#include "source/backup_stream_reader.h"
#include "vaultkeeper/file_index.h"
#include "vaultkeeper/record_scanner.h"
#include "vaultkeeper/tests/medium_fixture.h"

namespace korvelle::vault::vaulttest {
namespace {

using Record = mediagen::ManifestRecord;

struct Connected {
  Medium medium;
  ComPtr<CVaultkeeper> vk;
  std::map<std::string, std::vector<std::uint8_t>> bytes;  // each backup file, by path

  const std::vector<std::uint8_t>& Bytes(const std::string& path) {
    auto& b = bytes[path];
    if (b.empty()) {
      std::ifstream in(path, std::ios::binary);
      b.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return b;
  }
};

Connected ConnectEdgeCases(mediagen::Layout layout) {
  Connected c;
  c.medium = Generate(mediagen::EdgeCaseMedium(layout), NameOf(layout));
  UseFolderAsHdd(c.medium.folder);
  c.vk = ComPtr<CVaultkeeper>::Adopt(new CVaultkeeper());
  EXPECT_EQ(c.vk->ConnectMedia(0), S_OK);
  return c;
}

struct Frame {
  int seconds = 0, ms = 0, kind = 0;
  std::vector<std::uint8_t> data;
};

// Whether a delivered frame is that record: time, counter, kind and the stored payload (a VOL
// header the reader put in front aside).
::testing::AssertionResult IsRecord(const Frame& f, const Record& r, RecordLayout layout,
                                    const std::vector<std::uint8_t>& file) {
  const FrameFlags flags = FrameFlags::Decode(layout, r.frameFlags);
  const std::uint64_t stored = StoredPayloadLength(layout, r.payloadLength);
  const std::size_t head = VideoHeaderSize(layout);
  const std::size_t vol = flags.NeedsVolHeader() ? kVolHeaderSize : 0;
  if (f.seconds != r.recordTime || static_cast<std::uint32_t>(f.ms) != r.tickMs ||
      f.kind != static_cast<int>(flags.FrameKind) || f.data.size() != stored + vol ||
      !std::equal(f.data.begin() + static_cast<std::ptrdiff_t>(vol), f.data.end(),
                  file.begin() + static_cast<std::ptrdiff_t>(r.offset + head))) {
    return ::testing::AssertionFailure()
           << "frame " << f.seconds << "/" << f.ms << " (" << f.data.size()
           << " bytes) is not the record at " << r.offset << " (" << r.recordTime << "/"
           << r.tickMs << ")";
  }
  return ::testing::AssertionSuccess();
}

// One run of the reader as the video pin drives it: the start position from the file manager
// (the position at the time, else the next or previous one by direction), then one read call
// after another.
class VideoRun {
 public:
  VideoRun(IVaultkeeper* vk, const std::string& path, int dvrType, int channel, std::int32_t time,
      int mode) {
    EXPECT_TRUE(reader_.Open(path));
    reader_.SetVaultkeeperObject(vk);
    reader_.SetDvrType(dvrType);
    reader_.SetChannelIndex(channel);
    reader_.SetCurrentTime(time);
    reader_.SetPlaybackMode(mode);
    EXPECT_TRUE(reader_.OpenFile());
    std::int64_t p = reader_.LookupPositionAtTime(time);
    if (p < 0 && (mode == 1 || mode == 3)) p = reader_.LookupNextPosition(time, p);
    if (p < 0 && (mode == 2 || mode == 4)) p = reader_.LookupPreviousPosition(time, p);
    reader_.SetVideoPosition(p);
  }

  // The next delivered frame; nothing at the end of the data. Calls that yield nothing are
  // repeated, but not without bound: a reader that spins fails the test. Nor may they change
  // the picture size: the video pin restarts its run a second later at every change, which
  // inside a second without a key frame in the index goes back to the one before.
  std::optional<Frame> Read() {
    for (int calls = 0; calls < 1000; ++calls) {
      int length = 0, delay = 0;
      Frame f;
      const int code = reader_.GetResolutionCode();
      const HRESULT hr = reader_.ReadVideoFrame(buffer_.data(), &length, &f.kind, &f.seconds,
                                                &f.ms, &delay);
      if (hr != S_OK && reader_.GetResolutionCode() != code) {
        ADD_FAILURE() << "a read that handed on no frame changed the picture from code " << code
                      << " to " << reader_.GetResolutionCode();
      }
      if (hr == S_FALSE) {
        if (reader_.GetVideoPosition() < 0) return std::nullopt;  // nowhere left to read
        continue;
      }
      if (hr != S_OK) return std::nullopt;
      f.data.assign(buffer_.begin(), buffer_.begin() + length);
      return f;
    }
    ADD_FAILURE() << "1000 read calls without a frame";
    return std::nullopt;
  }

  std::int64_t VideoPosition() { return reader_.GetVideoPosition(); }

 private:
  CBackupStreamReader reader_;
  std::vector<std::uint8_t> buffer_ = std::vector<std::uint8_t>(CBackupStreamReader::kFrameBufferSize);
};

// Where a run that starts at second t begins, by the manifest: the first key frame of that
// second; else, inside a recorded interval (no step above 16 s between the frames around t),
// the latest key frame before it; else (forward) the first key frame after it.
std::optional<std::size_t> ExpectedStart(const std::vector<Record>& video, std::int64_t t) {
  for (std::size_t i = 0; i < video.size(); ++i)
    if (video[i].keyFrame && video[i].recordTime == t) return i;
  std::optional<std::size_t> before, after;
  for (std::size_t i = 0; i < video.size(); ++i) {
    if (video[i].recordTime < t) before = i;
    if (video[i].recordTime > t && !after) after = i;
  }
  const bool inside = before && after && video[*after].recordTime - video[*before].recordTime <= 16;
  if (inside) {
    for (std::size_t i = *before + 1; i-- > 0;)
      if (video[i].keyFrame) return i;
  }
  for (std::size_t i = after.value_or(video.size()); i < video.size(); ++i)
    if (video[i].keyFrame) return i;
  return std::nullopt;
}

constexpr mediagen::Layout kLayouts[] = {mediagen::Layout::Long, mediagen::Layout::Short};

// Which frames of the channel the reader may hold back: those after a record of the channel
// that the stream source cannot read (it may be a frame they are decoded against), up to the
// channel's next key frame.
std::vector<bool> AfterALostRecord(const mediagen::ManifestFile& file,
                                   const std::vector<Record>& video, int channel) {
  std::set<std::uint64_t> listed;
  for (const Record& v : video) listed.insert(v.offset);
  std::map<std::uint64_t, bool> held;
  bool waiting = false;
  for (const Record& r : file.records) {
    if (listed.count(r.offset)) {
      if (r.keyFrame) waiting = false;
      held[r.offset] = waiting;
    } else if ((r.cls == mediagen::RecordClass::Video || r.cls == mediagen::RecordClass::Unknown) &&
               TagChannel(r.tag) == channel) {
      waiting = true;
    }
  }
  std::vector<bool> out;
  for (const Record& v : video) out.push_back(held[v.offset]);
  return out;
}

TEST(ReaderWithVaultkeeper, ForwardPlayDeliversTheChannelsFramesToTheEnd) {
  for (const auto layout : kLayouts) {
    SCOPED_TRACE(NameOf(layout));
    Connected c = ConnectEdgeCases(layout);
    const RecordLayout l = LayoutOf(layout);
    int runs = 0;
    for (std::size_t f = 0; f < c.medium.manifest.files.size(); ++f) {
      const std::string path = c.medium.PathOf(f);
      const auto& bytes = c.Bytes(path);
      for (const auto& [ch, video] : ChannelVideo(c.medium.manifest.files[f], layout)) {
        // Before the recording, its first second, a second in the middle, every gap's middle,
        // the last second.
        std::vector<std::int64_t> starts = {video.front().recordTime - 3, video.front().recordTime,
                                            video[video.size() / 2].recordTime,
                                            video.back().recordTime};
        for (std::size_t i = 1; i < video.size(); ++i) {
          if (video[i].recordTime - video[i - 1].recordTime > 1)
            starts.push_back((video[i].recordTime + video[i - 1].recordTime) / 2);
        }
        for (const std::int64_t t : starts) {
          SCOPED_TRACE(::testing::Message() << path << " channel " << ch << " from " << t);
          const auto first = ExpectedStart(video, t);
          ASSERT_TRUE(first);
          VideoRun run(c.vk.Get(), path, c.medium.manifest.dvrType, ch, static_cast<std::int32_t>(t), 1);
          const std::vector<bool> held = AfterALostRecord(c.medium.manifest.files[f], video, ch);
          std::size_t i = *first;
          while (const auto frame = run.Read()) {
            while (i < video.size() && held[i] && !IsRecord(*frame, video[i], l, bytes)) ++i;
            ASSERT_LT(i, video.size()) << "a frame past the channel's last one";
            ASSERT_TRUE(IsRecord(*frame, video[i], l, bytes)) << "frame " << i;
            ++i;
          }
          // The last frame too: nothing follows it, and the data ends after it.
          EXPECT_EQ(i, video.size());
          ++runs;
        }
      }
    }
    EXPECT_GE(runs, 30);
  }
}

// Records the reader does not know after the channels' last frames (here an all-zero tail)
// end forward play after the last frame: the file manager has no position there, and "none"
// must not go back to it as a position (it would answer by time and start the second again).
TEST(ReaderWithVaultkeeper, ForwardPlayEndsBeforeAnUnknownTail) {
  for (const auto layout : kLayouts) {
    SCOPED_TRACE(NameOf(layout));
    Connected c;
    c.medium = Generate(mediagen::TinyMedium(layout), std::string("tail-") + NameOf(layout));
    const std::string path = c.medium.PathOf(0);
    {
      std::ofstream out(path, std::ios::binary | std::ios::app);
      const std::vector<char> zeros(64 * 1024, 0);
      out.write(zeros.data(), static_cast<std::streamsize>(zeros.size()));
    }
    UseFolderAsHdd(c.medium.folder);
    c.vk = ComPtr<CVaultkeeper>::Adopt(new CVaultkeeper());
    ASSERT_EQ(c.vk->ConnectMedia(0), S_OK);
    const RecordLayout l = LayoutOf(layout);
    const auto& bytes = c.Bytes(path);
    for (const auto& [ch, video] : ChannelVideo(c.medium.manifest.files[0], layout)) {
      SCOPED_TRACE(::testing::Message() << "channel " << ch);
      const std::int64_t t = video.back().recordTime;
      const auto first = ExpectedStart(video, t);
      ASSERT_TRUE(first);
      VideoRun run(c.vk.Get(), path, c.medium.manifest.dvrType, ch, static_cast<std::int32_t>(t), 1);
      std::size_t i = *first;
      while (const auto frame = run.Read()) {
        ASSERT_LT(i, video.size()) << "a frame past the channel's last one";
        ASSERT_TRUE(IsRecord(*frame, video[i], l, bytes)) << "frame " << i;
        ++i;
      }
      EXPECT_EQ(i, video.size());
    }
  }
}

// Forward play over a damaged copy, through the file manager that indexed it: a frame whose
// time was overwritten with a far later one is played under the time of the frame before it
// (the run does not take it for a later day, the current time does not jump), and a frame that
// a zeroed stretch reached is not played, nor are the frames after it up to the channel's next
// key frame (they would decode against a lost frame); every other frame the file manager lists
// is, to the channel's last. A record zeroed from its byte 8 on keeps its length, so the file
// manager lists it, with its header's zeros (a picture size the channel does not have).
TEST(ReaderWithVaultkeeper, ForwardPlayPassesADamagedTimeAndAZeroedStretch) {
  enum class Damage { FrameTime, KeyTime, Zeros, ZeroedRecord };
  const struct {
    const char* name;
    Damage damage;
    int second;  // of the damaged frame: its key frame, or the frame after it
    bool key;
  } cases[] = {{"time of a frame between key frames", Damage::FrameTime, 1, false},
               {"time of a key frame", Damage::KeyTime, 1, true},
               {"zeros from inside a frame over the next head", Damage::Zeros, 1, false},
               {"24,576 zeros from a key frame record's byte 8", Damage::ZeroedRecord, 4, true}};
  for (const auto layout : kLayouts) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(NameOf(layout)) + ", " + c.name);
      Connected con;
      con.medium =
          Generate(mediagen::TinyMedium(layout), std::string("damage-") + NameOf(layout));
      const std::string path = con.medium.PathOf(0);
      const std::vector<std::uint8_t> original = con.Bytes(path);
      const auto channels = ChannelVideo(con.medium.manifest.files[0], layout);
      const auto& [ch, video] = *channels.begin();
      std::size_t d = 0;
      while (d < video.size() &&
             !(video[d].recordTime == video.front().recordTime + c.second && video[d].keyFrame))
        ++d;
      ASSERT_LT(d + 1, video.size());
      if (!c.key) ++d;
      const RecordLayout l = LayoutOf(layout);
      const bool zeros = c.damage == Damage::Zeros || c.damage == Damage::ZeroedRecord;
      std::uint64_t from = 0, to = 0;  // the zeroed bytes
      {
        std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
        if (c.damage == Damage::ZeroedRecord) {
          from = video[d].offset + BackupRecordHead::kSize;
          to = from + 24576;
          ASSERT_LT(to, video[d].offset + video[d].size) << "the zeros stay inside the record";
          ASSERT_NE(video[d].code, l == RecordLayout::Long ? 0 : 3) << "a size zeros name";
        } else if (c.damage == Damage::Zeros) {
          from = video[d].offset + VideoHeaderSize(l) + 10;
          to = video[d].offset + video[d].size + 100;
        }
        if (zeros) {
          const std::vector<char> bytes(to - from, 0);
          f.seekp(static_cast<std::streamoff>(from));
          f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        } else {
          const char far[4] = {'\xF0', '\xFF', '\xFF', '\x7F'};  // 0x7FFFFFF0
          f.seekp(static_cast<std::streamoff>(video[d].offset + LongLayout::kRecordTimeOffset));
          f.write(far, 4);
        }
      }
      UseFolderAsHdd(con.medium.folder);
      con.vk = ComPtr<CVaultkeeper>::Adopt(new CVaultkeeper());
      ASSERT_EQ(con.vk->ConnectMedia(0), S_OK);

      // What is played: every frame but the damaged one; past zeros, the frames from the
      // next key frame on.
      std::vector<std::size_t> expected;
      bool waitForKey = false;
      for (std::size_t i = 0; i < video.size(); ++i) {
        if (zeros && i != d) {
          if (video[i].offset + video[i].size + 8 <= from) {
            expected.push_back(i);
          } else if (video[i].offset >= to && !(waitForKey && !video[i].keyFrame)) {
            expected.push_back(i);
            waitForKey = false;
          } else {
            waitForKey = true;
          }
        } else if (!zeros) {
          expected.push_back(i);
        } else {
          waitForKey = true;
        }
      }
      VideoRun run(con.vk.Get(), path, con.medium.manifest.dvrType, ch,
                   static_cast<std::int32_t>(video.front().recordTime), 1);
      std::size_t n = 0;
      while (auto frame = run.Read()) {
        ASSERT_LT(n, expected.size()) << "a frame past the channel's last one";
        const std::size_t i = expected[n++];
        if (i == d) {
          // Shown under the time of the frame before it.
          EXPECT_EQ(frame->seconds, video[d - 1].recordTime);
          frame->seconds = static_cast<int>(video[d].recordTime);
        }
        ASSERT_TRUE(IsRecord(*frame, video[i], l, original)) << "frame " << i;
      }
      EXPECT_EQ(n, expected.size());
    }
  }
}

// Writes `bytes` over the file at `offset`.
void Overwrite(const std::string& path, std::uint64_t offset, const void* bytes, std::size_t n) {
  std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
  f.seekp(static_cast<std::streamoff>(offset));
  f.write(static_cast<const char*>(bytes), static_cast<std::streamsize>(n));
  ASSERT_TRUE(f.good()) << path;
}

// The calendar's view of a connected medium: the days of every month recorded, and the date
// the program opens on.
std::string CalendarOf(IVaultkeeper* vk) {
  std::ostringstream out;
  std::int32_t date = 0;
  vk->GetRecordDate(&date);
  out << "record date " << date;
  for (const auto& [year, month] : {std::pair{2024, 3}, std::pair{2038, 1}, std::pair{1970, 1}}) {
    std::uint32_t days = 0;
    vk->GetDayState(year, month, &days);
    out << ", " << year << "-" << month << ": " << std::hex << days << std::dec;
  }
  std::string times;
  vk->GetTimeState(1, &times);
  return out.str() + ", day 1: " + times;
}

// A file whose first record is damaged (its length runs far past the end) is taken from its
// first valid chain of records on: the medium lists it, its days and intervals are there, and
// forward play gives every frame from each channel's first key frame that survived to its last.
TEST(ReaderWithVaultkeeper, AFileWhoseFirstRecordIsDamagedIsListedAndPlays) {
  for (const auto layout : kLayouts) {
    SCOPED_TRACE(NameOf(layout));
    Connected c;
    c.medium = Generate(mediagen::TinyMedium(layout), std::string("head-") + NameOf(layout));
    const std::string path = c.medium.PathOf(0);
    const std::vector<std::uint8_t> original = c.Bytes(path);
    const mediagen::ManifestFile& file = c.medium.manifest.files[0];
    ASSERT_EQ(file.records.front().offset, 0u);
    const std::uint32_t far = 0xFFFFFFF0u;
    Overwrite(path, 4, &far, 4);
    UseFolderAsHdd(c.medium.folder);
    c.vk = ComPtr<CVaultkeeper>::Adopt(new CVaultkeeper());
    ASSERT_EQ(c.vk->ConnectMedia(0), S_OK) << LastDiagnostic();
    std::uint32_t days = 0;
    c.vk->GetDayState(2024, 3, &days);
    EXPECT_EQ(days, 1u << 0);

    const RecordLayout l = LayoutOf(layout);
    int played = 0;
    for (auto [ch, video] : ChannelVideo(file, layout)) {
      SCOPED_TRACE(::testing::Message() << "channel " << ch);
      std::erase_if(video, [](const Record& r) { return r.offset == 0; });
      const auto key = std::find_if(video.begin(), video.end(), [](const Record& r) { return r.keyFrame; });
      ASSERT_NE(key, video.end());
      std::size_t i = static_cast<std::size_t>(key - video.begin());
      VideoRun run(c.vk.Get(), path, c.medium.manifest.dvrType, ch,
                   static_cast<std::int32_t>(key->recordTime), 1);
      while (const auto frame = run.Read()) {
        ASSERT_LT(i, video.size()) << "a frame past the channel's last one";
        ASSERT_TRUE(IsRecord(*frame, video[i], l, original)) << "frame " << i;
        ++i;
      }
      EXPECT_EQ(i, video.size());
      ++played;
    }
    EXPECT_EQ(played, 2);
  }
}

// Times overwritten with a far later one on a channel's first frame, its last frame, or on
// frames in a row: the file manager lists no day and no record date of 2038 and the same
// intervals as for the undamaged file, and forward play gives every frame to the channel's
// last, each damaged one under the time it stands for (the frame before's; for the first
// frame, the one after's), so no run ends on a false later day.
TEST(ReaderWithVaultkeeper, DamagedTimesAtTheEdgesAndInARowGiveNoFalseDay) {
  enum class At { First, Last, TwoInARow, KeyAndNext, ThreeInARow };
  const struct {
    const char* name;
    At at;
  } cases[] = {{"the channel's first frame", At::First},
               {"the channel's last frame", At::Last},
               {"two frames in a row", At::TwoInARow},
               {"a key frame and the frame after it", At::KeyAndNext},
               {"three frames in a row", At::ThreeInARow}};
  for (const auto layout : kLayouts) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(NameOf(layout)) + ", " + c.name);
      Connected con;
      con.medium = Generate(mediagen::TinyMedium(layout), std::string("times-") + NameOf(layout));
      const std::string path = con.medium.PathOf(0);
      UseFolderAsHdd(con.medium.folder);
      std::string undamaged;
      {
        auto vk = ComPtr<CVaultkeeper>::Adopt(new CVaultkeeper());
        ASSERT_EQ(vk->ConnectMedia(0), S_OK);
        undamaged = CalendarOf(vk.Get());
      }
      const std::vector<std::uint8_t> original = con.Bytes(path);
      const auto channels = ChannelVideo(con.medium.manifest.files[0], layout);
      const auto& [ch, video] = *channels.begin();
      // A frame between key frames, and the key frame of the third second.
      std::size_t mid = 0, key = 0;
      for (std::size_t i = 0; i < video.size(); ++i) {
        if (video[i].recordTime == video.front().recordTime + 1 && video[i].frameNumber == 3) mid = i;
        if (video[i].recordTime == video.front().recordTime + 2 && video[i].keyFrame) key = i;
      }
      ASSERT_GT(mid, 0u);
      ASSERT_GT(key, 0u);
      std::vector<std::size_t> damaged;
      switch (c.at) {
        case At::First: damaged = {0}; break;
        case At::Last: damaged = {video.size() - 1}; break;
        case At::TwoInARow: damaged = {mid, mid + 1}; break;
        case At::KeyAndNext: damaged = {key, key + 1}; break;
        case At::ThreeInARow: damaged = {mid, mid + 1, mid + 2}; break;
      }
      const std::int32_t far = 0x7FFFFFF0;
      for (const std::size_t i : damaged)
        Overwrite(path, video[i].offset + LongLayout::kRecordTimeOffset, &far, 4);
      con.vk = ComPtr<CVaultkeeper>::Adopt(new CVaultkeeper());
      ASSERT_EQ(con.vk->ConnectMedia(0), S_OK);
      EXPECT_EQ(CalendarOf(con.vk.Get()), undamaged);

      const RecordLayout l = LayoutOf(layout);
      VideoRun run(con.vk.Get(), path, con.medium.manifest.dvrType, ch,
                   static_cast<std::int32_t>(video.front().recordTime), 1);
      std::size_t i = 0;
      std::int64_t shownBefore = video.front().recordTime;
      while (auto frame = run.Read()) {
        ASSERT_LT(i, video.size()) << "a frame past the channel's last one";
        const std::int64_t shown = frame->seconds;
        if (std::find(damaged.begin(), damaged.end(), i) != damaged.end()) {
          const std::int64_t standsFor = i == 0 ? video[1].recordTime : shownBefore;
          EXPECT_EQ(shown, standsFor) << "frame " << i;
          frame->seconds = static_cast<int>(video[i].recordTime);
        }
        shownBefore = shown;
        ASSERT_TRUE(IsRecord(*frame, video[i], l, original)) << "frame " << i;
        ++i;
      }
      EXPECT_EQ(i, video.size());
    }
  }
}

// The file manager's position answers over one file's index, as CVaultkeeper gives them, for
// bytes that are no medium the file manager would connect.
class IndexAnswers final : public ComObject<IVaultkeeper> {
 public:
  explicit IndexAnswers(std::shared_ptr<const FileIndex> index) : index_(std::move(index)) {}
  HRESULT GetDayState(std::int32_t, std::int32_t, std::uint32_t*) override { return E_NOTIMPL; }
  HRESULT GetTimeState(std::int32_t, std::string*) override { return E_NOTIMPL; }
  HRESULT GetFileData(std::int32_t, std::int32_t, std::int32_t, std::string*) override {
    return E_NOTIMPL;
  }
  HRESULT GetPositionAtTime(const std::string&, std::int32_t time, std::int32_t channel,
                            std::int32_t* high, std::int32_t* low) override {
    SplitPosition(index_->PositionAtTime(channel, time), high, low);
    return S_OK;
  }
  HRESULT GetPreviousPosition(const std::string&, std::int32_t time, std::int32_t high,
                              std::int32_t low, std::int32_t channel, std::int32_t* outHigh,
                              std::int32_t* outLow) override {
    SplitPosition(index_->PreviousPosition(channel, time, JoinPosition(high, low)), outHigh, outLow);
    return S_OK;
  }
  HRESULT GetNextPosition(const std::string&, std::int32_t time, std::int32_t high,
                          std::int32_t low, std::int32_t channel, std::int32_t* outHigh,
                          std::int32_t* outLow) override {
    SplitPosition(index_->NextPosition(channel, time, JoinPosition(high, low)), outHigh, outLow);
    return S_OK;
  }
  HRESULT ConnectMedia(std::int32_t) override { return E_NOTIMPL; }
  HRESULT DisconnectMedia() override { return E_NOTIMPL; }
  HRESULT GetDvrType(std::int32_t, std::int32_t*) override { return E_NOTIMPL; }
  HRESULT GetDefaultChannel(std::int32_t*) override { return E_NOTIMPL; }
  HRESULT GetRecordDate(std::int32_t*) override { return E_NOTIMPL; }

 private:
  std::shared_ptr<const FileIndex> index_;
};

// Found by the reader fuzzer before "none" ended the short-layout scans: from the channel's
// first key frame, forward play went back to that key frame again and again.
TEST(ReaderWithVaultkeeper, FuzzedShortLayoutForwardWalkEnds) {
  const std::string hex =
      "0100010000000c0000000000000000000000000000000000000000000000f0550000accaf2650000"
      "00000000000011050000000001010000012100c48d8b010000010c00000000000000000000000000"
      "00000000ff00000000000000000000400000e047000003f9090001b657f1f3ffffffdcb652f1f3ff"
      "ffffffff010000000c00000000000000000000000000000000000000001642ff2ddee9bdff1e2136"
      "010000000cbdff1e2136010000000c57f1f3ffffffdc000000000003f9090001b657f10000000000"
      "00c11000002061000000e047000003ffffdc";
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  const std::string path = korvelle::testing::TempDir() + "/fuzzed-short.dvr";
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  MemorySource source(bytes);
  const auto index = FileIndex::Build(path, RecordScanner::Scan(source, RecordLayout::Short), {});
  ASSERT_FALSE(index->Keys(0).empty());
  auto answers = ComPtr<IndexAnswers>::Adopt(new IndexAnswers(index));
  VideoRun run(answers.Get(), path, 2, 0, index->Keys(0).front().time, 1);
  int frames = 0;
  for (std::int64_t before = run.VideoPosition(); run.Read(); before = run.VideoPosition()) {
    ASSERT_GT(run.VideoPosition(), before) << "a forward walk went back";
    ASSERT_LT(++frames, 10) << "the walk does not end";
  }
}

// The key frames reached walking back from key frame `from`: every one down to the channel's
// first in the file (at offset 0 too), which both layouts deliver before the data ends.
std::vector<std::size_t> ExpectedReverse(const std::vector<Record>& video, std::size_t from) {
  std::vector<std::size_t> keys;
  for (std::size_t i = from + 1; i-- > 0;) {
    if (video[i].keyFrame) keys.push_back(i);
  }
  return keys;
}

TEST(ReaderWithVaultkeeper, ReversePlayWalksKeyFramesBackToTheFirstAndEnds) {
  for (const auto layout : kLayouts) {
    SCOPED_TRACE(NameOf(layout));
    Connected c = ConnectEdgeCases(layout);
    const RecordLayout l = LayoutOf(layout);
    for (std::size_t f = 0; f < c.medium.manifest.files.size(); ++f) {
      const std::string path = c.medium.PathOf(f);
      const auto& bytes = c.Bytes(path);
      for (const auto& [ch, video] : ChannelVideo(c.medium.manifest.files[f], layout)) {
        for (const std::int64_t t : {video.back().recordTime, video[video.size() / 2].recordTime}) {
          SCOPED_TRACE(::testing::Message() << path << " channel " << ch << " from " << t);
          const auto from = ExpectedStart(video, t);
          ASSERT_TRUE(from);
          const auto want = ExpectedReverse(video, *from);
          VideoRun run(c.vk.Get(), path, c.medium.manifest.dvrType, ch, static_cast<std::int32_t>(t), 2);
          std::size_t n = 0;
          while (const auto frame = run.Read()) {
            ASSERT_LT(n, want.size()) << "a frame beyond the first key frame: " << frame->seconds << "/" << frame->ms << " kind " << frame->kind << " position after " << run.VideoPosition();
            ASSERT_TRUE(IsRecord(*frame, video[want[n]], l, bytes)) << "step " << n;
            ++n;
            // The video pin ends the run once a delivered frame leaves no position.
            if (run.VideoPosition() < 0) break;
          }
          EXPECT_EQ(n, want.size());
        }
      }
    }
  }
}

// Steps through a whole channel: each step starts at the second of the frame shown last and
// passes the frames up to it (by their counter), as the video pin does; the first frame
// beyond is the one shown. The first step, after a drag, shows the first frame read.
TEST(ReaderWithVaultkeeper, StepsShowEveryFrameOfTheChannelInTurn) {
  for (const auto layout : kLayouts) {
    SCOPED_TRACE(NameOf(layout));
    Connected c = ConnectEdgeCases(layout);
    const RecordLayout l = LayoutOf(layout);
    // The first file's channel 0: gaps of 5 and 20 s, size changes, a counter that only rises.
    const std::string path = c.medium.PathOf(0);
    const auto& bytes = c.Bytes(path);
    const auto video = ChannelVideo(c.medium.manifest.files[0], layout).at(0);
    const std::vector<bool> held = AfterALostRecord(c.medium.manifest.files[0], video, 0);
    const auto shownFirst = [&] {
      VideoRun run(c.vk.Get(), path, c.medium.manifest.dvrType, 0,
              static_cast<std::int32_t>(video.front().recordTime), 5);
      return run.Read();
    }();
    ASSERT_TRUE(shownFirst);
    ASSERT_TRUE(IsRecord(*shownFirst, video.front(), l, bytes));
    Frame shown = *shownFirst;
    std::size_t i = 1;
    for (; i < video.size(); ++i) {
      SCOPED_TRACE(::testing::Message() << "step to frame " << i);
      VideoRun run(c.vk.Get(), path, c.medium.manifest.dvrType, 0, shown.seconds, 5);
      std::optional<Frame> next;
      while ((next = run.Read()) && next->ms <= shown.ms) {
      }
      if (!next) break;
      while (i + 1 < video.size() && held[i] && !IsRecord(*next, video[i], l, bytes)) ++i;
      ASSERT_TRUE(IsRecord(*next, video[i], l, bytes));
      shown = *next;
    }
    // Only the channel's last frame may be out of reach (nothing after it to time it by).
    EXPECT_GE(i + 1, video.size());
  }
}

// Go to first (mode 8) and go to last (mode 7) as the controller reaches them: from the
// channel's first second of the day forward, or from its time-state end backward, second by
// second until the file data names a file for the channel; that file at that second shows the
// key frame of the second, and shows it again on the next call.
TEST(ReaderWithVaultkeeper, GoToFirstAndLastShowTheKeyFrameOfTheSecondReached) {
  for (const auto layout : kLayouts) {
    SCOPED_TRACE(NameOf(layout));
    Connected c = ConnectEdgeCases(layout);
    const RecordLayout l = LayoutOf(layout);
    IVaultkeeper* vk = c.vk.Get();
    // Every channel's frames of the medium by path, to find the expected frame.
    std::map<std::string, std::map<int, std::vector<Record>>> byPath;
    for (std::size_t f = 0; f < c.medium.manifest.files.size(); ++f)
      byPath[c.medium.PathOf(f)] = ChannelVideo(c.medium.manifest.files[f], layout);
    int checked = 0;
    const struct {
      int month, day;
    } days[] = {{3, 14}, {3, 15}, {3, 31}, {4, 1}};
    for (const auto& d : days) {
      std::uint32_t mask = 0;
      ASSERT_EQ(vk->GetDayState(2024, d.month, &mask), S_OK);
      std::string ts;
      ASSERT_EQ(vk->GetTimeState(d.day, &ts), S_OK);
      const long long dayStart = UtcDayStart(2024, d.month, d.day);
      std::map<int, std::pair<long long, long long>> span;  // per channel: first start, last end
      for (const TimeRecord& r : ParseTimeState(ts)) {
        auto [it, fresh] = span.try_emplace(r.channel, r.start, r.end);
        it->second.first = std::min(it->second.first, r.start);
        it->second.second = std::max(it->second.second, r.end);
      }
      ASSERT_FALSE(span.empty());
      for (const auto& [ch, se] : span) {
        for (const int mode : {8, 7}) {
          SCOPED_TRACE(::testing::Message() << d.month << "/" << d.day << " channel " << ch
                                            << " mode " << mode);
          // The controller's retry: one second on (first) or back (last) until a file is named.
          const int step = mode == 8 ? 1 : -1;
          std::string path;
          long long t = 0;
          for (long long s = (mode == 8 ? se.first : se.second) - dayStart; s >= 0 && s < 86400;
               s += step) {
            std::string fd;
            ASSERT_EQ(vk->GetFileData(static_cast<int>(s / 3600), static_cast<int>(s / 60 % 60),
                                      static_cast<int>(s % 60), &fd),
                      S_OK);
            const FileRecord r = ParseFileData(fd).at(static_cast<std::size_t>(ch));
            if (r.path != "null") {
              path = r.path;
              t = r.time;
              break;
            }
          }
          ASSERT_FALSE(path.empty());
          // The manifest's recording of the channel on that day starts (ends) at that second.
          long long first = LLONG_MAX, last = LLONG_MIN;
          for (const auto& [p, channels] : byPath) {
            const auto it = channels.find(ch);
            if (it == channels.end()) continue;
            for (const Record& r : it->second) {
              if (r.recordTime < dayStart || r.recordTime > dayStart + 86399) continue;
              first = std::min<long long>(first, r.recordTime);
              last = std::max<long long>(last, r.recordTime);
            }
          }
          EXPECT_EQ(t, mode == 8 ? first : last);
          const auto& video = byPath.at(path).at(ch);
          const auto want = ExpectedStart(video, t);
          ASSERT_TRUE(want);
          EXPECT_EQ(video[*want].recordTime, t);
          VideoRun run(vk, path, c.medium.manifest.dvrType, ch, static_cast<std::int32_t>(t), mode);
          for (int again = 0; again < 2; ++again) {
            const auto frame = run.Read();
            ASSERT_TRUE(frame);
            EXPECT_TRUE(IsRecord(*frame, video[*want], l, c.Bytes(path)));
          }
          ++checked;
        }
      }
    }
    EXPECT_GT(checked, 8);
  }
}

}  // namespace
}  // namespace korvelle::vault::vaulttest
