// Damaged copies of backup files in the program, over the real components, read back from the
// screen: a file whose first record is damaged is still offered and played, damaged times
// (on a channel's first frame, on frames in a row) put no false month on the calendar and do
// not end play early, and a record zeroed but for its tag and length is passed.
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <optional>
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

constexpr int kFps = 5;
constexpr int kSeconds = 6;

enum class Damage {
  FirstLength,  // the file's first record (channel 0's first key frame): length 0xFFFFFFF0
  Times,        // RecordTime 0x7FFFFFF0 on channel 0's first frame and on frames 3 and 4 of
                // its third second
  ZeroedKey,    // channel 0's key frame of 10:00:03 keeps its tag and length; 24,576 zero
                // bytes from its byte 8 on (its header's fields, most of its picture)
};
constexpr int kZeroedSecond = 3;

struct Case {
  const char* name;
  mg::Layout layout;
  Damage damage;
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

void Overwrite(const std::string& path, std::uint64_t offset, std::uint32_t value) {
  char bytes[4];
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>(value >> (8 * i));
  std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
  f.seekp(static_cast<std::streamoff>(offset));
  f.write(bytes, 4);
  ASSERT_TRUE(f.good()) << path;
}

// The 13th of March 2024: channel 0 for 4 s from 10:00:00, undamaged. The 14th: channel 0 for
// 6 s from 10:00:00, in a damaged file.
std::string MakeMedium(const Case& c) {
  const std::string folder = korvelle::testing::TempDir() + "/damaged-" +
                             (c.layout == mg::Layout::Long ? "long-" : "short-") +
                             (c.damage == Damage::FirstLength ? "head"
                              : c.damage == Damage::Times     ? "times"
                                                              : "zeroed");
  mg::MediumSpec medium;
  medium.layout = c.layout;
  for (const auto& [start, seconds] : {std::pair{Utc(13, 10, 0, 0), 4}, std::pair{Utc(14, 10, 0, 0), kSeconds}}) {
    mg::ChannelSpec channel;
    channel.channel = 0;
    channel.fps = kFps;
    // A picture size that a zeroed header does not name (it names 0 long, 3 short).
    if (c.damage == Damage::ZeroedKey) channel.sizes = {{0, 2}};
    mg::FileSpec f;
    f.startTime = start;
    f.seconds = seconds;
    f.channels = {channel};
    medium.files.push_back(f);
  }
  mg::Manifest manifest;
  std::string error;
  EXPECT_TRUE(mg::GenerateMedium(medium, folder, &manifest, &error)) << error;
  const mg::ManifestFile& file = manifest.files.at(1);
  const std::string path = folder + "/" + file.path;
  bool first = true;
  for (const mg::ManifestRecord& r : file.records) {
    if (r.cls != mg::RecordClass::Video || r.channel != 0) continue;
    if (c.damage == Damage::FirstLength) {
      EXPECT_EQ(r.offset, 0u);
      Overwrite(path, r.offset + 4, 0xFFFFFFF0u);
      break;
    }
    if (c.damage == Damage::ZeroedKey) {
      if (!r.keyFrame || r.recordTime != Utc(14, 10, 0, kZeroedSecond)) continue;
      EXPECT_GT(r.size, 8u + 24576u) << "the zeros stay inside the record";
      std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
      f.seekp(static_cast<std::streamoff>(r.offset + 8));
      f.write(std::string(24576, '\0').data(), 24576);
      EXPECT_TRUE(f.good()) << path;
      break;
    }
    if (first || (r.recordTime == Utc(14, 10, 0, 2) && (r.frameNumber == 3 || r.frameNumber == 4)))
      Overwrite(path, r.offset + LongLayout::kRecordTimeOffset, 0x7FFFFFF0u);
    first = false;
  }
  return folder;
}

// Watches the viewer while play runs: what it showed from where `follow` began, in order
// ("[black]" where no frame was on screen), until play stops and for `settleMs` after; false
// when play did not stop.
class PlayWatching : public EndToEndFixture {
 protected:
  bool WatchUntilStopped(Follow& follow, int settleMs, std::string* text,
                         std::optional<mg::FrameIdentity>* last) {
    auto look = [&] {
      for (const Picture& f : Take(follow)) {
        if (!f) {
          if (*last && text->back() != ']') *text += " [black]";
        } else if (!*last || !(**last == *f)) {
          *last = f;
          *text += " " + Describe(f);
        }
      }
    };
    const bool stopped = PumpUntil([&] {
      look();
      return controller.PlayState() == kStopped;
    }, 20000);
    PumpUntil([&] {
      look();
      return false;
    }, settleMs);
    return stopped;
  }
};

class DamagedMedia : public PlayWatching, public ::testing::WithParamInterface<Case> {
 protected:
  void SetUp() override {
    origin_ = Utc(14, 10, 0, 0);
    SetUpWith(MakeMedium(GetParam()));
  }
};

// The calendar offers both days in March 2024 (a damaged time is no day of 2038), the damaged
// day shows its first frame that survived, and play and fast forward go on from it to the
// file's last second, every frame later than the one before.
TEST_P(DamagedMedia, TheDamagedDayIsOfferedAndPlaysToItsEnd) {
  Connect();
  std::int32_t year = 0, month = 0, day = 0;
  daygrid->get_CurrentYear(&year);
  daygrid->get_CurrentMonth(&month);
  daygrid->get_CurrentDay(&day);
  EXPECT_EQ(year * 100 + month, 202403);
  EXPECT_EQ(day, 14);
  std::uint32_t days = 0;
  daygrid->get_DayState(&days);
  EXPECT_EQ(days, (1u << 12) | (1u << 13));
  // Without its first key frame, the damaged head's first second cannot be shown.
  const int first = GetParam().damage == Damage::FirstLength ? 1 : 0;
  ASSERT_TRUE(Shows(Utc(14, 10, 0, first), 0));
  Settle();  // the renderer's first size change rebuilds the graph after this frame
  for (const int command : {kCmdPlay, kCmdFastForward}) {
    SCOPED_TRACE(command == kCmdPlay ? "play" : "fast forward");
    if (command != kCmdPlay) {
      Request(kCmdGoToFirst);
      ASSERT_TRUE(Shows(Utc(14, 10, 0, first), 0));
      Settle();
    }
    Follow follow = FollowFromNow();
    Request(command);
    ASSERT_EQ(controller.PlayState(), command == kCmdPlay ? kPlay : kFastForward);
    std::string text;
    std::vector<mg::FrameIdentity> seen;
    auto look = [&] {
      for (const Picture& f : Take(follow)) {
        if (f && (seen.empty() || !(seen.back() == *f))) {
          seen.push_back(*f);
          text += " " + Describe(f);
        }
      }
    };
    EXPECT_TRUE(PumpUntil([&] {
      look();
      return controller.PlayState() == kStopped;
    }, 20000)) << "still playing:" << text;
    look();
    ASSERT_FALSE(seen.empty());
    for (std::size_t i = 1; i < seen.size(); ++i) {
      if (seen[i].recordTime > seen[i - 1].recordTime ||
          (seen[i].recordTime == seen[i - 1].recordTime &&
           seen[i].frameNumber > seen[i - 1].frameNumber))
        continue;
      ADD_FAILURE() << Describe(seen[i - 1]) << " then " << Describe(seen[i]) << "; shown:" << text;
      break;
    }
    EXPECT_EQ(seen.back().recordTime, Utc(14, 10, 0, kSeconds - 1)) << "shown:" << text;
  }
}

// Back from the day's last frame, reverse play and fast backward show every second's key frame
// down to the first that survived (a damaged time on the file's first frame makes it no frame
// of another day; a zeroed key frame is passed), which stays up with the stopped look.
TEST_P(DamagedMedia, BackwardShowsEveryKeyFrameDownToTheFirstThatSurvived) {
  Connect();
  const int first = GetParam().damage == Damage::FirstLength ? 1 : 0;
  ASSERT_TRUE(Shows(Utc(14, 10, 0, first), 0));
  Settle();
  for (const int command : {kCmdReversePlay, kCmdFastBackward}) {
    SCOPED_TRACE(command == kCmdReversePlay ? "reverse play" : "fast backward");
    Request(kCmdGoToLast);
    ASSERT_TRUE(Shows(Utc(14, 10, 0, kSeconds - 1), 0));
    Settle();
    Follow follow = FollowFromNow();  // backward goes on from the frame on the screen
    Request(command);
    ASSERT_NE(controller.PlayState(), kStopped);
    std::string text;
    std::optional<mg::FrameIdentity> last;
    EXPECT_TRUE(WatchUntilStopped(follow, 500, &text, &last)) << "still playing:" << text;
    std::string keys;
    for (int s = kSeconds - 1; s >= first; --s) {
      if (GetParam().damage == Damage::ZeroedKey && s == kZeroedSecond) continue;
      keys += " " + std::to_string(s) + "s f0";
    }
    EXPECT_EQ(text, keys);
    EXPECT_EQ(Shown(), (mg::FrameIdentity{0, Utc(14, 10, 0, first), 0}))
        << "the stopped picture: " << Describe(Shown());
    EXPECT_TRUE(view.Enabled(command));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedMedia,
    ::testing::Values(Case{"LongFirstLength", mg::Layout::Long, Damage::FirstLength},
                      Case{"ShortFirstLength", mg::Layout::Short, Damage::FirstLength},
                      Case{"LongTimes", mg::Layout::Long, Damage::Times},
                      Case{"ShortTimes", mg::Layout::Short, Damage::Times},
                      Case{"LongZeroedKey", mg::Layout::Long, Damage::ZeroedKey},
                      Case{"ShortZeroedKey", mg::Layout::Short, Damage::ZeroedKey}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// A copy of the six seconds of two channels cut off inside a record: a fifth of channel 0's
// key frame of 10:00:04 is left. Its picture grows at 10:00:03 (so play, as always, goes on a
// second later, at a second that now has no key frame). Play ends on the last whole picture,
// which stays up as play stops: never frames decoded without their key frame.
class CutMedia : public PlayWatching, public ::testing::WithParamInterface<mg::Layout> {};

TEST_P(CutMedia, PlayEndsOnTheLastWholePicture) {
  const mg::Layout layout = GetParam();
  const std::string folder = korvelle::testing::TempDir() + "/cut-" +
                             (layout == mg::Layout::Long ? "long" : "short");
  mg::Manifest manifest;
  std::string error;
  ASSERT_TRUE(mg::GenerateMedium(mg::TinyMedium(layout), folder, &manifest, &error)) << error;
  const mg::ManifestFile& f = manifest.files.at(0);
  origin_ = f.startTime;
  const mg::ManifestRecord* cut = nullptr;
  for (const mg::ManifestRecord& r : f.records) {
    if (r.cls == mg::RecordClass::Video && r.channel == 0 && r.keyFrame &&
        r.recordTime == origin_ + 4)
      cut = &r;
  }
  ASSERT_NE(cut, nullptr);
  ASSERT_EQ(::truncate((folder + "/" + f.path).c_str(),
                       static_cast<off_t>(cut->offset + cut->size / 5)), 0);

  SetUpWith(folder);
  Connect();
  ASSERT_TRUE(Shows(origin_, 0));
  Settle();
  Follow follow = FollowFromNow();
  Request(kCmdPlay);
  ASSERT_EQ(controller.PlayState(), kPlay);
  std::string text;
  std::optional<mg::FrameIdentity> last;
  EXPECT_TRUE(WatchUntilStopped(follow, 1000, &text, &last)) << "still playing:" << text;
  SCOPED_TRACE("shown:" + text);
  const mg::FrameIdentity lastWhole{0, origin_ + 2, 9};
  EXPECT_EQ(Describe(last), Describe(lastWhole));
  EXPECT_EQ(Describe(Shown()), Describe(lastWhole)) << "the stopped picture";
}

INSTANTIATE_TEST_SUITE_P(Layouts, CutMedia, ::testing::Values(mg::Layout::Long, mg::Layout::Short),
                         [](const auto& info) {
                           return std::string(info.param == mg::Layout::Long ? "Long" : "Short");
                         });

}  // namespace
}  // namespace korvelle::app::testing
