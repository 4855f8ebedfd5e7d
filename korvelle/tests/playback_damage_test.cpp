// Play over damaged copies of backup files, over the real components, read back from the
// screen: a damaged record ends no play before the file's other end, no picture decoded
// against a frame that damage took is shown, and a day whose file shows no picture of its
// own leaves no other day's picture up. The copies are generated, then altered in place.
#include <gtest/gtest.h>

#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include "common/backup_record.h"
#include "korvelle/control_ids.h"
#include "korvelle/tests/end_to_end_fixture.h"
#include "platform/testing/test_environment.h"
#include "tools/mediagen/mediagen.h"

namespace korvelle::app::testing {
namespace {

namespace mg = korvelle::mediagen;

constexpr int kFps = 5;  // slow enough for the screen to be read at every frame

std::int64_t At(int day, int ss) {
  std::tm tm{};
  tm.tm_year = 2024 - 1900;
  tm.tm_mon = 2;
  tm.tm_mday = day;
  tm.tm_hour = 12;
  tm.tm_min = 0;
  tm.tm_sec = ss;
  return timegm(&tm);
}

const char* NameOf(mg::Layout layout) { return layout == mg::Layout::Long ? "Long" : "Short"; }

// Channel 0 from 12:00:00 of each day given, one backup file of `seconds` each.
mg::Manifest Generate(mg::Layout layout, const std::string& folder, const std::vector<int>& days,
                      int seconds) {
  mg::MediumSpec medium;
  medium.layout = layout;
  for (const int day : days) {
    mg::ChannelSpec c;
    c.channel = 0;
    c.fps = kFps;
    c.sizes = {{0, 3}};
    mg::FileSpec f;
    f.startTime = At(day, 0);
    f.seconds = seconds;
    f.channels = {c};
    medium.files.push_back(f);
  }
  mg::Manifest manifest;
  std::string error;
  EXPECT_TRUE(mg::GenerateMedium(medium, folder, &manifest, &error)) << error;
  return manifest;
}

// Alters a generated backup file in place.
class Damager {
 public:
  Damager(const std::string& folder, const mg::ManifestFile& file, mg::Layout layout)
      : file_(file), layout_(layout == mg::Layout::Long ? RecordLayout::Long : RecordLayout::Short),
        stream_(folder + "/" + file.path, std::ios::in | std::ios::out | std::ios::binary) {}

  const mg::ManifestRecord& Frame(std::int64_t time, int frame) const {
    for (const auto& r : file_.records) {
      if (r.cls == mg::RecordClass::Video && r.channel == 0 && r.recordTime == time &&
          r.frameNumber == frame) {
        return r;
      }
    }
    ADD_FAILURE() << "no frame " << time << "/" << frame;
    return file_.records.front();
  }
  // A length no frame can have, as a bad sector leaves it.
  void DamageLength(const mg::ManifestRecord& r) {
    std::uint8_t bytes[4];
    StoreU32LE(bytes, 0xFFFFFFF0u);
    Write(r.offset + 4, std::vector<char>(bytes, bytes + 4));
  }
  // Zeros from inside the frame's payload over the head of the record after it.
  void ZeroAcross(const mg::ManifestRecord& r) {
    const std::uint64_t from = r.offset + VideoHeaderSize(layout_) + 10;
    const std::uint64_t to = r.offset + r.size + 100;
    Write(from, std::vector<char>(to - from, 0));
  }
  // Every video payload zeroed: a file with no whole picture.
  void ZeroEveryPicture() {
    for (const auto& r : file_.records) {
      if (r.cls != mg::RecordClass::Video) continue;
      Write(r.offset + VideoHeaderSize(layout_), std::vector<char>(r.payloadLength, 0));
    }
  }

 private:
  void Write(std::uint64_t at, const std::vector<char>& bytes) {
    stream_.seekp(static_cast<std::streamoff>(at));
    stream_.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(stream_.good());
  }

  const mg::ManifestFile& file_;
  RecordLayout layout_;
  std::fstream stream_;
};

bool Before(const mg::FrameIdentity& a, const mg::FrameIdentity& b) {
  return a.recordTime < b.recordTime ||
         (a.recordTime == b.recordTime && a.frameNumber < b.frameNumber);
}

class Damaged : public EndToEndFixture {
 protected:
  // Every picture shown from where `follow` began until play has stopped and a moment after:
  // the frames in the order shown, and the pictures that carry no frame (black or broken)
  // after the first one.
  struct Watched {
    std::vector<mg::FrameIdentity> frames;
    std::string text;
    int withoutFrame = 0;
    bool HasSecond(std::int64_t time) const {
      for (const auto& f : frames) {
        if (f.recordTime == time) return true;
      }
      return false;
    }
  };
  Watched WatchUntilStopped(Follow& follow, int ms) {
    Watched w;
    bool without = false;
    auto look = [&] {
      for (const Picture& f : Take(follow)) {
        if (!f) {
          without = !w.frames.empty();
          continue;
        }
        if (without) {
          w.text += " [none]";
          ++w.withoutFrame;
        }
        without = false;
        if (w.frames.empty() || !(w.frames.back() == *f)) {
          w.frames.push_back(*f);
          w.text += " " + Describe(f);
        }
      }
    };
    EXPECT_TRUE(PumpUntil([&] {
      look();
      return controller.PlayState() == kStopped;
    }, ms)) << "still playing:" << w.text;
    PumpUntil([&] {
      look();
      return false;
    }, 500);
    return w;
  }
};

// ---- a damaged record ends no play -----------------------------------------------------

constexpr int kFileSeconds = 8;

struct RecordCase {
  const char* name;
  mg::Layout layout;
  int command;
  // The damaged frame. Inside a long-layout block (two seconds from an even one), where the
  // forward walk reads into it rather than asking the file manager past it.
  int second;
  int frame;
};
void PrintTo(const RecordCase& c, std::ostream* os) { *os << c.name; }

class PastADamagedRecord : public Damaged, public ::testing::WithParamInterface<RecordCase> {};

// A frame whose length a bad sector destroyed ends the source's run; play goes on in the same
// file after the frame on screen, to the file's end, and shows no frame twice. The damaged
// frame's second plays no further (its frames after the damage would decode against the lost
// one). (Backward walks go from key frame to key frame by the file manager's index, which has
// no entry for a damaged record: they never read one.)
TEST_P(PastADamagedRecord, PlayGoesOnToTheFilesOtherEnd) {
  const RecordCase& c = GetParam();
  const std::string folder = korvelle::testing::TempDir() + "/damaged-record-" + c.name;
  const mg::Manifest manifest = Generate(c.layout, folder, {20}, kFileSeconds);
  const std::int64_t start = At(20, 0);
  const std::int64_t last = start + kFileSeconds - 1;
  {
    Damager damage(folder, manifest.files[0], c.layout);
    damage.DamageLength(damage.Frame(start + c.second, c.frame));
  }
  origin_ = start;
  SetUpWith(folder);
  Connect();
  ASSERT_TRUE(Shows(start, 0));
  Settle();  // the renderer's first size change rebuilds the graph after this frame
  Follow follow = FollowFromNow();
  Request(c.command);
  ASSERT_EQ(controller.PlayState(), c.command == kCmdPlay ? kPlay : kFastForward);
  const Watched w = WatchUntilStopped(follow, 30000);
  SCOPED_TRACE("shown:" + w.text);
  ASSERT_FALSE(w.frames.empty());

  for (std::size_t i = 1; i < w.frames.size(); ++i) {
    EXPECT_TRUE(Before(w.frames[i - 1], w.frames[i])) << "frame " << i << " out of order or shown again";
  }
  for (const auto& f : w.frames) {
    EXPECT_FALSE(f.recordTime == start + c.second && f.frameNumber >= c.frame)
        << Describe(f) << " lies after the damage in its second";
  }
  // Every second on the far side of the damage is reached. (Not every frame: a loaded
  // machine reads the screen less often than the frames change.)
  for (int s = c.second + 1; s < kFileSeconds; ++s) {
    EXPECT_TRUE(w.HasSecond(start + s)) << s << "s never shown";
  }
  EXPECT_EQ(w.frames.back(), (mg::FrameIdentity{0, last, kFps - 1})) << "the file's last frame";
  EXPECT_EQ(controller.PlayState(), kStopped);
  EXPECT_TRUE(view.Enabled(c.command));
}

INSTANTIATE_TEST_SUITE_P(
    Modes, PastADamagedRecord,
    ::testing::Values(
        RecordCase{"PlayFrameLong", mg::Layout::Long, kCmdPlay, 2, 2},
        RecordCase{"PlayFrameShort", mg::Layout::Short, kCmdPlay, 2, 2},
        RecordCase{"PlayKeyFrameLong", mg::Layout::Long, kCmdPlay, 3, 0},
        RecordCase{"PlayKeyFrameShort", mg::Layout::Short, kCmdPlay, 3, 0},
        RecordCase{"FastForwardLong", mg::Layout::Long, kCmdFastForward, 3, 0},
        RecordCase{"FastForwardShort", mg::Layout::Short, kCmdFastForward, 3, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- no picture decoded against a lost frame ---------------------------------------------

struct ZerosCase {
  const char* name;
  mg::Layout layout;
  int command;
};
void PrintTo(const ZerosCase& c, std::ostream* os) { *os << c.name; }

class PastAZeroedStretch : public Damaged, public ::testing::WithParamInterface<ZerosCase> {};

// Zeros from inside 2s f1 over the head after it take f1 and f2; f3 and f4 would decode
// against them. Play shows none of them: the last whole picture (2s f0) stays until 3s f0,
// and no picture without a frame comes between.
TEST_P(PastAZeroedStretch, NothingIsShownUntilTheNextKeyFrame) {
  const ZerosCase& c = GetParam();
  const std::string folder = korvelle::testing::TempDir() + "/zeroed-" + c.name;
  const mg::Manifest manifest = Generate(c.layout, folder, {20}, 5);
  const std::int64_t start = At(20, 0);
  {
    Damager damage(folder, manifest.files[0], c.layout);
    damage.ZeroAcross(damage.Frame(start + 2, 1));
  }
  origin_ = start;
  SetUpWith(folder);
  Connect();
  ASSERT_TRUE(Shows(start, 0));
  Settle();
  Follow follow = FollowFromNow();
  Request(c.command);
  const Watched w = WatchUntilStopped(follow, 30000);
  SCOPED_TRACE("shown:" + w.text);
  ASSERT_FALSE(w.frames.empty());

  EXPECT_EQ(w.withoutFrame, 0) << "a picture without a whole frame";
  for (std::size_t i = 1; i < w.frames.size(); ++i) {
    EXPECT_TRUE(Before(w.frames[i - 1], w.frames[i])) << "frame " << i << " out of order";
  }
  for (const auto& f : w.frames) {
    EXPECT_FALSE(f.recordTime == start + 2 && f.frameNumber >= 1) << Describe(f) << " after the zeros";
  }
  EXPECT_TRUE(w.HasSecond(start + 3));
  EXPECT_EQ(w.frames.back(), (mg::FrameIdentity{0, start + 4, kFps - 1}));
}

INSTANTIATE_TEST_SUITE_P(
    Modes, PastAZeroedStretch,
    ::testing::Values(ZerosCase{"PlayLong", mg::Layout::Long, kCmdPlay},
                      ZerosCase{"PlayShort", mg::Layout::Short, kCmdPlay},
                      ZerosCase{"FastForwardLong", mg::Layout::Long, kCmdFastForward},
                      ZerosCase{"FastForwardShort", mg::Layout::Short, kCmdFastForward}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- a day whose file shows nothing ------------------------------------------------------

class DayWithoutAPicture : public Damaged, public ::testing::WithParamInterface<mg::Layout> {};

// The 6th plays; the 7th's file has no whole picture. Picking the 7th after the 6th, and
// playing it, leaves the viewer black: the 6th's picture does not stay.
TEST_P(DayWithoutAPicture, LeavesNoOtherDaysPictureUp) {
  const std::string folder = korvelle::testing::TempDir() + "/no-picture-" + NameOf(GetParam());
  const mg::Manifest manifest = Generate(GetParam(), folder, {6, 7}, 3);
  {
    Damager damage(folder, manifest.files[1], GetParam());
    damage.ZeroEveryPicture();
  }
  origin_ = At(6, 0);
  SetUpWith(folder);
  Connect();
  PickDay(6);
  ASSERT_TRUE(Shows(At(6, 0), 0));
  Settle();

  // The 6th's picture stays only until the 7th's run has ended without a picture.
  PickDay(7);
  EXPECT_TRUE(PumpUntil([&] { return !Shown(); }, 3000)) << "shows " << Describe(Shown());
  std::string seen;
  Follow follow = FollowFromNow();
  auto look = [&] {
    for (const Picture& f : Take(follow))
      if (f) seen += " " + Describe(f);
    return false;
  };
  PumpUntil(look, 1000);
  EXPECT_EQ(seen, "") << "after picking the 7th";

  Request(kCmdPlay);
  PumpUntil([&] {
    look();
    return controller.PlayState() == kStopped;
  }, 8000);
  PumpUntil(look, 500);
  EXPECT_EQ(seen, "") << "while the 7th plays";
}

INSTANTIATE_TEST_SUITE_P(Layouts, DayWithoutAPicture,
                         ::testing::Values(mg::Layout::Long, mg::Layout::Short),
                         [](const auto& info) { return std::string(NameOf(info.param)); });

}  // namespace
}  // namespace korvelle::app::testing
