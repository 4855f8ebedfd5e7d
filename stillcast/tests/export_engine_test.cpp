#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QObject>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "common/testing/jpeg_file_reader.h"
#include "common/testing/unwritable_folder.h"
#include "platform/testing/test_environment.h"
#include "stillcast/export_engine.h"
#include "stillcast/export_reporter.h"
#include "stillcast/queued_export_reporter.h"
#include "stillcast/tests/damaged_medium.h"
#include "stillcast/tests/record_file_builder.h"
#include "tools/mediagen/mediagen.h"

namespace {

namespace fs = std::filesystem;
namespace mg = korvelle::mediagen;
using korvelle::RecordLayout;
using korvelle::stillcast::ExportEngine;
using korvelle::stillcast::ExportJob;
using korvelle::stillcast::ExportReporter;
using korvelle::stillcast::ExportThreadProc;
using korvelle::stillcast::testing::RecordFileBuilder;
using Events = std::vector<std::string>;

// 2024-03-01 10:00:05 UTC.
constexpr std::int32_t kT = 1709287205;

class RecordingReporter : public ExportReporter {
 public:
  std::function<void(const std::string&)> onEvent;

  void SetRange(int low, int high) override {
    Add("range " + std::to_string(low) + "-" + std::to_string(high));
  }
  void SetPosition(int position) override { Add("pos " + std::to_string(position)); }
  void SetStatusText(const std::string& text) override { Add("text " + text); }
  // "done 1" when files were written, "done 0" when none; " failed n" when frames left no file.
  void ExportDone(int framesWritten, int framesFailed) override {
    Add((framesWritten > 0 ? "done 1" : "done 0") +
        (framesFailed > 0 ? " failed " + std::to_string(framesFailed) : std::string()));
  }

  Events Take() {
    std::lock_guard lock(mutex_);
    return events_;
  }

 private:
  void Add(const std::string& event) {
    {
      std::lock_guard lock(mutex_);
      events_.push_back(event);
    }
    if (onEvent) onEvent(event);
  }
  std::mutex mutex_;
  Events events_;
};

using Picture = korvelle::testing::DecodedJpeg;

Picture DecodeJpeg(const std::string& path) { return korvelle::testing::ReadJpegFile(path); }

std::optional<mg::FrameIdentity> IdentityOf(const Picture& p) {
  return mg::ReadFrameIdentity(p.bgr.data(), p.width, p.height, p.width * 3, false);
}

std::vector<std::string> JpegNames(const std::string& folder) {
  std::vector<std::string> names;
  if (!fs::is_directory(folder)) return names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.is_regular_file()) names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string NewFolder(const std::string& name) {
  const std::string folder = korvelle::testing::TempDir() + "/" + name;
  fs::remove_all(folder);
  fs::create_directories(folder);
  return folder;
}

std::string FileName(std::int32_t channel, std::int32_t time, int number) {
  return fs::path(korvelle::stillcast::ExportFileName("x", channel, time, number)).filename();
}

struct Run {
  std::string backup;
  std::int32_t start = 0;
  std::int32_t end = 0;
  std::int32_t channel = 0;
  std::int32_t dvrType = 1;
  std::string folder;
};

Events Export(const Run& run, RecordingReporter* reporter = nullptr) {
  RecordingReporter own;
  if (reporter == nullptr) reporter = &own;
  std::atomic<std::int32_t> stop{0};
  ExportJob job;
  job.FileDescriptor = ::open(run.backup.c_str(), O_RDONLY | O_CLOEXEC);
  job.Start = run.start;
  job.End = run.end;
  job.Channel = run.channel;
  job.DvrType = run.dvrType;
  job.Reporter = reporter;
  job.StopFlag = &stop;
  job.ExportFolder = run.folder;
  job.FramePause = std::chrono::milliseconds(0);
  ExportThreadProc(job);
  return reporter->Take();
}

// A clip of one channel's real frames put into a short-layout file by hand.
struct ClipFile {
  mg::EncodedClip clip;
  std::string path;
};

// Writes the clip's frames chosen by `keep` (all when empty), key frames without their VOL
// header; `extra` may add records before a frame index.
ClipFile WriteClip(int code, int channel, int frames, int fps, std::vector<int> keep = {},
                   std::function<void(RecordFileBuilder&, int)> extra = nullptr) {
  ClipFile out;
  out.clip = mg::EncodeClip(code, channel, kT, frames, fps);
  EXPECT_EQ(out.clip.packets.size(), static_cast<std::size_t>(frames));
  if (keep.empty()) {
    for (int i = 0; i < frames; ++i) keep.push_back(i);
  }
  RecordFileBuilder file(RecordLayout::Short);
  for (int i : keep) {
    if (extra) extra(file, i);
    const mg::FrameIdentity& id = out.clip.identities[i];
    file.Video(channel, static_cast<std::int32_t>(id.recordTime), out.clip.packets[i],
               out.clip.keyFrames[i], 0, code);
    file.Audio(channel, 1024);
  }
  out.path = korvelle::testing::TempDir() + "/clip.dvr";
  const int fd = file.Open(out.path);
  ::close(fd);
  return out;
}

// The files' names and the identities burned into their pictures.
std::map<std::string, mg::FrameIdentity> ExportedIdentities(const std::string& folder) {
  std::map<std::string, mg::FrameIdentity> result;
  for (const std::string& name : JpegNames(folder)) {
    const std::optional<mg::FrameIdentity> id = IdentityOf(DecodeJpeg(folder + "/" + name));
    EXPECT_TRUE(id.has_value()) << name;
    if (id) result[name] = *id;
  }
  return result;
}

// Three frames of channel index 2 at 10:00:05 and two at 10:00:06 on 2024-03-01.
TEST(ExportEngine, NamesFilesByChannelTimeAndRunningNumber) {
  const ClipFile clip = WriteClip(0, 2, 6, 3, {0, 1, 2, 3, 4});
  const std::string folder = NewFolder("out");
  const Events events = Export({clip.path, kT, kT + 1, 2, 2, folder});
  const std::map<std::string, mg::FrameIdentity> expected = {
      {"03_2024030110000500.jpg", {2, kT, 0}},     {"03_2024030110000501.jpg", {2, kT, 1}},
      {"03_2024030110000502.jpg", {2, kT, 2}},     {"03_2024030110000600.jpg", {2, kT + 1, 0}},
      {"03_2024030110000601.jpg", {2, kT + 1, 1}},
  };
  EXPECT_EQ(ExportedIdentities(folder), expected);
  EXPECT_EQ(korvelle::stillcast::ExportFileName("/media/out", 2, kT, 1),
            "/media/out/03_2024030110000501.jpg");
  EXPECT_EQ(events.back(), "done 1");
}

// The reporter's whole sequence for a table of intervals over frames at kT, kT + 1, kT + 2
// (two a second).
TEST(ExportEngine, ReportsProgressRangeTextAndEnd) {
  const ClipFile clip = WriteClip(3, 0, 6, 2);
  struct Case {
    const char* name;
    std::int32_t start, end;
    Events events;
    int files;
  };
  const Case cases[] = {
      {"whole", kT, kT + 2,
       {"range 0-100", "pos 0", "text 0%", "pos 50", "text 50%", "pos 100", "text 100%",
        "pos 100", "done 1"},
       6},
      {"first frame at the end second", kT + 2, kT + 2,
       {"range 0-100", "pos 0", "text 0%", "pos 100", "text 100%", "pos 100", "done 1"},
       2},
      {"begins before the data", kT - 10, kT + 1,
       {"range 0-100", "pos 0", "text 0%", "pos 100", "text 100%", "pos 100", "done 1"},
       4},
      {"no frame in the interval", kT + 100, kT + 200,
       {"range 0-100", "pos 0", "text 0%", "done 0"},
       0},
      // From the first frame: that frame is written even past the end.
      {"start 0, end before the data", 0, kT - 5,
       {"range 0-100", "pos 0", "text 0%", "pos 100", "done 1"},
       1},
      {"start 0", 0, kT + 1,
       {"range 0-100", "pos 0", "text 0%", "pos 100", "text 100%", "pos 100", "done 1"},
       4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string folder = NewFolder("progress");
    EXPECT_EQ(Export({clip.path, c.start, c.end, 0, 2, folder}), c.events);
    EXPECT_EQ(JpegNames(folder).size(), static_cast<std::size_t>(c.files));
  }
}

TEST(ExportEngine, AnUnreadableBackupFileIsAnExportWithoutData) {
  const std::string folder = NewFolder("none");
  const Events expected = {"range 0-100", "pos 0", "text 0%", "done 0"};
  EXPECT_EQ(Export({korvelle::testing::TempDir() + "/missing.dvr", kT, kT + 9, 0, 1, folder}),
            expected);
  EXPECT_TRUE(JpegNames(folder).empty());
}

// The export begins at the channel's first key frame: frames before it carry no size.
TEST(ExportEngine, WritesNothingBeforeTheFirstKeyFrame) {
  const ClipFile clip = WriteClip(0, 1, 6, 3, {1, 2, 3, 4, 5});
  const std::string folder = NewFolder("key");
  Export({clip.path, kT, kT + 1, 1, 2, folder});
  const std::map<std::string, mg::FrameIdentity> expected = {
      {FileName(1, kT + 1, 0), {1, kT + 1, 0}},
      {FileName(1, kT + 1, 1), {1, kT + 1, 1}},
      {FileName(1, kT + 1, 2), {1, kT + 1, 2}},
  };
  EXPECT_EQ(ExportedIdentities(folder), expected);
}

// Frames that do not decode give no file and use no running number, and no picture comes
// from a buffer the frame did not fill.
TEST(ExportEngine, SkipsFramesThatDoNotDecode) {
  // Not zeros: a frame that zeros reached is damage, and the frames after it wait for a key.
  const std::vector<std::uint8_t> garbage(64, 0x5A);
  const ClipFile clip = WriteClip(0, 0, 6, 3, {}, [&](RecordFileBuilder& file, int index) {
    if (index == 0) file.Video(0, kT, garbage, true, 1, 0);  // a key frame with a size
    if (index == 1 || index == 4) file.Video(0, kT + index / 3, garbage, false, 1, 0);
  });
  const std::string folder = NewFolder("undecodable");
  EXPECT_EQ(Export({clip.path, kT, kT + 1, 0, 2, folder}).back(), "done 1");
  std::map<std::string, mg::FrameIdentity> expected;
  for (int i = 0; i < 6; ++i) expected[FileName(0, kT + i / 3, i % 3)] = {0, kT + i / 3, i % 3};
  EXPECT_EQ(ExportedIdentities(folder), expected);
}

// A key frame whose stored header gives another size than its code fails, and so do the frames
// that depend on it, until the next key frame: nothing is written at the wrong size, and
// nothing past the picture (the decoder keeps the size it was created with).
TEST(ExportEngine, AStoredHeaderOfAnotherSizeFailsUntilTheNextKeyFrame) {
  const mg::EncodedClip large = mg::EncodeClip(2, 0, kT, 3, 3);
  const mg::EncodedClip small = mg::EncodeClip(0, 0, kT + 1, 3, 3);
  const std::vector<std::uint8_t> largeHeader = mg::EncoderVolHeader(2);
  RecordFileBuilder file(RecordLayout::Short);
  for (int i = 0; i < 3; ++i) {
    std::vector<std::uint8_t> payload = large.packets[i];
    if (large.keyFrames[i]) payload.insert(payload.begin(), largeHeader.begin(), largeHeader.end());
    file.Video(0, kT, payload, large.keyFrames[i], 1, 0);  // code 0 says 352 x 240
  }
  for (int i = 0; i < 3; ++i) file.Video(0, kT + 1, small.packets[i], small.keyFrames[i], 0, 0);
  const std::string path = korvelle::testing::TempDir() + "/mismatch.dvr";
  ::close(file.Open(path));
  const std::string folder = NewFolder("mismatch");
  EXPECT_EQ(Export({path, kT, kT + 1, 0, 2, folder}).back(), "done 1");
  const std::map<std::string, mg::FrameIdentity> expected = {
      {FileName(0, kT + 1, 0), {0, kT + 1, 0}},
      {FileName(0, kT + 1, 1), {0, kT + 1, 1}},
      {FileName(0, kT + 1, 2), {0, kT + 1, 2}},
  };
  EXPECT_EQ(ExportedIdentities(folder), expected);
}

// Folder names have no fixed length, and a name the file system refuses fails that file only.
TEST(ExportEngine, LongFoldersWorkAndARefusedNameFailsOnlyItsFile) {
  const ClipFile clip = WriteClip(0, 2, 3, 3);
  std::string folder = korvelle::testing::TempDir();
  for (int i = 0; i < 6; ++i) folder += "/" + std::string(50, static_cast<char>('a' + i));
  fs::create_directories(folder);
  ASSERT_GT(folder.size(), 300u);
  fs::create_directory(folder + "/" + FileName(2, kT, 1));  // in the way of the second file
  EXPECT_EQ(Export({clip.path, kT, kT, 2, 2, folder}).back(), "done 1 failed 1");
  EXPECT_TRUE(fs::is_regular_file(folder + "/" + FileName(2, kT, 0)));
  EXPECT_TRUE(fs::is_directory(folder + "/" + FileName(2, kT, 1)));
  EXPECT_TRUE(fs::is_regular_file(folder + "/" + FileName(2, kT, 2)));
}

// A folder that takes no file: every frame is reported as failed and none as written, the
// progress still runs to its end, and no part of a file is left behind.
TEST(ExportEngine, FramesThatCannotBeWrittenAreReportedAsFailed) {
  using Kind = korvelle::testing::UnwritableFolder::Kind;
  const ClipFile clip = WriteClip(2, 2, 6, 3);
  int unavailable = 0;
  for (const Kind kind : {Kind::Missing, Kind::ReadOnly, Kind::Full}) {
    SCOPED_TRACE(korvelle::testing::UnwritableFolder::Name(kind));
    korvelle::testing::UnwritableFolder folder(
        kind, korvelle::testing::TempDir() + "/unwritable-" + std::to_string(static_cast<int>(kind)));
    if (!folder.Ready()) {
      std::printf("%s: %s\n", korvelle::testing::UnwritableFolder::Name(kind), folder.Why().c_str());
      ++unavailable;
      continue;
    }
    const Events expected = {"range 0-100", "pos 0",   "text 0%", "pos 100",
                             "text 100%",   "pos 100", "done 0 failed 6"};
    EXPECT_EQ(Export({clip.path, kT, kT + 1, 2, 2, folder.Path()}), expected);
    EXPECT_EQ(JpegNames(folder.Path()), std::vector<std::string>{});
  }
  if (unavailable > 0) GTEST_SKIP() << unavailable << " kind(s) of folder cannot be made here";
}

TEST(ExportEngine, ADecoderLibraryThatCannotStartStillEndsWithAReport) {
  RecordingReporter reporter;
  std::atomic<std::int32_t> stop{0};
  ExportJob job;
  job.FileDescriptor = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  job.Reporter = &reporter;
  job.StopFlag = &stop;
  job.ExportFolder = NewFolder("init");
  ExportThreadProc(job, [] { return false; });
  EXPECT_EQ(reporter.Take(), Events{"done 0"});
  EXPECT_EQ(::fcntl(job.FileDescriptor, F_GETFD), -1) << "the backup file is closed";
}

// STOP between two frames: the export ends before it reads the next one.
TEST(ExportEngine, StopsBetweenTwoFrames) {
  const ClipFile clip = WriteClip(3, 0, 6, 2);
  const std::string folder = NewFolder("stop");
  RecordingReporter reporter;
  std::atomic<std::int32_t> stop{0};
  ExportEngine engine;
  reporter.onEvent = [&](const std::string& event) {
    if (event == "text 50%") stop = 1;  // while the third frame is handled
  };
  ExportJob job;
  job.FileDescriptor = ::open(clip.path.c_str(), O_RDONLY | O_CLOEXEC);
  job.Start = kT;
  job.End = kT + 2;
  job.DvrType = 2;
  job.Reporter = &reporter;
  job.StopFlag = &stop;
  job.ExportFolder = folder;
  ASSERT_TRUE(engine.Start(job));
  EXPECT_FALSE(engine.Start(job)) << "one export at a time";
  engine.Join();
  const Events expected = {"range 0-100", "pos 0", "text 0%", "pos 50", "text 50%", "pos 100",
                           "done 1"};
  EXPECT_EQ(reporter.Take(), expected);
  EXPECT_EQ(JpegNames(folder).size(), 3u);
}

// The export thread never waits for the user-interface thread: that thread may wait for the
// export to end without serving its reports, and gets them all afterwards, in order.
TEST(ExportEngine, ReportsQueuedToTheInterfaceThreadNeverBlockTheExport) {
  const ClipFile clip = WriteClip(3, 0, 6, 2);
  for (const bool stopAtOnce : {false, true}) {
    SCOPED_TRACE(stopAtOnce);
    const std::string folder = NewFolder("queued");
    QObject dialog;
    RecordingReporter target;
    korvelle::stillcast::QueuedExportReporter queued(&dialog, &target);
    std::atomic<std::int32_t> stop{0};
    ExportJob job;
    job.FileDescriptor = ::open(clip.path.c_str(), O_RDONLY | O_CLOEXEC);
    job.Start = kT;
    job.End = kT + 2;
    job.DvrType = 2;
    job.Reporter = &queued;
    job.StopFlag = &stop;
    job.ExportFolder = folder;
    job.FramePause = std::chrono::milliseconds(10);
    // Raised before the start, the stop is seen before the first frame however the threads run.
    if (stopAtOnce) stop = 1;
    ExportEngine engine;
    ASSERT_TRUE(engine.Start(job));
    engine.Join();
    EXPECT_TRUE(target.Take().empty()) << "nothing arrives before the dialog's thread runs";
    QCoreApplication::processEvents();
    const Events events = target.Take();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.front(), "range 0-100");
    EXPECT_EQ(events.back(), stopAtOnce ? "done 0" : "done 1");
  }
}

// Generated media of both layouts: other channels, audio and block ends between the frames, a
// size change in the middle, key frames with and without their VOL header. Every exported
// picture shows the frame that the manifest lists under its name, at the size of its code.
TEST(ExportEngine, ExportsGeneratedMediaOfBothLayouts) {
  for (const mg::Layout layout : {mg::Layout::Long, mg::Layout::Short}) {
    SCOPED_TRACE(layout == mg::Layout::Long ? "long" : "short");
    mg::ChannelSpec other;
    other.channel = 0;
    other.fps = 5;
    mg::ChannelSpec wanted;
    wanted.channel = 3;
    wanted.fps = 4;
    wanted.sizes = {{0, 4}, {2, 2}};
    wanted.vol = mg::VolMode::Alternate;
    const mg::MediumSpec mediumSpec = mg::OneFileMedium(layout, kT, 4, {other, wanted}, 1);
    mg::Manifest manifest;
    std::string error;
    const std::string medium = NewFolder("medium");
    ASSERT_TRUE(mg::GenerateMedium(mediumSpec, medium, &manifest, &error)) << error;

    std::map<std::string, std::pair<mg::FrameIdentity, int>> expected;  // identity, code
    int number = 0;
    std::int64_t second = -1;
    for (const mg::ManifestRecord& r : manifest.files[0].records) {
      if (r.cls != mg::RecordClass::Video || r.channel != 3) continue;
      number = r.recordTime == second ? number + 1 : 0;
      second = r.recordTime;
      expected[FileName(3, static_cast<std::int32_t>(r.recordTime), number)] = {
          {3, r.recordTime, r.frameNumber}, r.code};
    }
    ASSERT_EQ(expected.size(), 16u);

    const std::string folder = NewFolder("generated");
    const Events events = Export({medium + "/" + manifest.files[0].path, kT, kT + 3, 3,
                                  mg::DvrTypeOf(layout), folder});
    const Events expectedEvents = {"range 0-100", "pos 0",  "text 0%",   "pos 33",
                                   "text 33%",    "pos 66", "text 66%",  "pos 100",
                                   "text 100%",   "pos 100", "done 1"};
    EXPECT_EQ(events, expectedEvents);
    ASSERT_EQ(JpegNames(folder).size(), expected.size());
    for (const auto& [name, frame] : expected) {
      SCOPED_TRACE(name);
      const Picture picture = DecodeJpeg(folder + "/" + name);
      const int code = frame.second;
      EXPECT_EQ(picture.width, code == 4 ? 352 : 720);
      EXPECT_EQ(picture.height, code == 4 ? 288 : 480);
      EXPECT_EQ(IdentityOf(picture), std::optional(frame.first));
    }
  }
}

// Output sizes per code: 720 x 240 and 720 x 288 are written 352 wide, the rest as they are.
TEST(ExportEngine, WritesEachCodeAtItsOutputSize) {
  struct Case {
    int code, width, height;
  };
  const Case cases[] = {{0, 352, 240}, {1, 352, 240}, {2, 720, 480},
                        {3, 352, 288}, {4, 352, 288}, {5, 720, 576}};
  for (const mg::Layout layout : {mg::Layout::Long, mg::Layout::Short}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.code);
      mg::ChannelSpec channel;
      channel.channel = 1;
      channel.fps = 2;
      channel.audio = false;
      channel.sizes = {{0, c.code}};
      channel.vol = mg::VolMode::Never;
      const mg::MediumSpec mediumSpec = mg::OneFileMedium(layout, kT, 1, {channel});
      mg::Manifest manifest;
      const std::string medium = NewFolder("code");
      ASSERT_TRUE(mg::GenerateMedium(mediumSpec, medium, &manifest));
      const std::string folder = NewFolder("code-out");
      Export({medium + "/" + manifest.files[0].path, kT, kT, 1, mg::DvrTypeOf(layout), folder});
      const std::vector<std::string> names = JpegNames(folder);
      ASSERT_EQ(names.size(), 2u);
      const Picture picture = DecodeJpeg(folder + "/" + names[1]);
      EXPECT_EQ(picture.width, c.width);
      EXPECT_EQ(picture.height, c.height);
      EXPECT_EQ(IdentityOf(picture), std::optional(mg::FrameIdentity{1, kT, 1}));
    }
  }
}


namespace damage {

using korvelle::stillcast::testing::DamagedMedium;
using korvelle::stillcast::testing::kDamagedChannel;
using korvelle::stillcast::testing::kDamagedSeconds;
using korvelle::stillcast::testing::Damage;

// Damage costs only the frames it touches, in both layouts: garbage or zeros over the middle
// of a file, times overwritten with far other ones (one frame's, two frames' in a row, the
// channel's first frame's), or a damaged first record (another channel's). The export goes on behind it and writes every intact frame of the
// interval, the recording after the gap included, and no broken one: no frame that zeros
// reached, no frame whose time is damaged, and no frame decoded against a frame that the
// damage took (those wait for the next key frame). Each picture shows the frame its name gives.
TEST(ExportEngine, PassesDamagedStretchesAndWritesEveryIntactFrame) {
  const struct {
    const char* name;
    Damage damage;
  } cases[] = {{"garbage", Damage::Garbage},
               {"zeros", Damage::Zeros},
               {"time of a key frame", Damage::KeyTime},
               {"time of a frame between key frames", Damage::FrameTime},
               {"times of two frames in a row", Damage::TwoFrameTimes},
               {"an earlier time on the channel's first frame", Damage::FirstFrameTime},
               {"the length of the file's first record", Damage::HeadLength}};
  for (const mg::Layout layout : {mg::Layout::Long, mg::Layout::Short}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(layout == mg::Layout::Long ? "long, " : "short, ") + c.name);
      const DamagedMedium m = korvelle::stillcast::testing::MakeDamagedMedium(
          layout, kT, korvelle::testing::TempDir() + "/damaged-medium", 4096, c.damage);
      ASSERT_FALSE(m.intact.empty());
      if (c.damage != Damage::HeadLength) {
        ASSERT_LT(m.intact.size(), m.all.size());
      }
      const std::int32_t end = kT + kDamagedSeconds - 1;

      const std::string folder = NewFolder("damaged-out");
      const Events events =
          Export({m.damaged, kT, end, kDamagedChannel, mg::DvrTypeOf(layout), folder});
      EXPECT_EQ(events.back(), "done 1");
      std::map<std::string, mg::FrameIdentity> expected;
      int number = 0;
      std::int64_t second = -1;
      for (const auto& f : m.intact) {
        if (!f.clean) continue;
        number = f.identity.recordTime == second ? number + 1 : 0;
        second = f.identity.recordTime;
        expected[FileName(kDamagedChannel, static_cast<std::int32_t>(second), number)] =
            f.identity;
      }
      EXPECT_EQ(ExportedIdentities(folder), expected);
      // The last frame of the file is written.
      EXPECT_EQ(expected.rbegin()->second, m.all.back().identity);
    }
  }
}

// A file cut inside its last quarter: everything before the cut, and a normal end.
TEST(ExportEngine, AFileCutShortEndsTheExportNormally) {
  for (const mg::Layout layout : {mg::Layout::Long, mg::Layout::Short}) {
    SCOPED_TRACE(layout == mg::Layout::Long ? "long" : "short");
    const DamagedMedium m = korvelle::stillcast::testing::MakeDamagedMedium(
        layout, kT, korvelle::testing::TempDir() + "/damaged-medium");
    const std::int32_t end = kT + kDamagedSeconds - 1;
    const std::string cut = m.backup + ".cut.dvr";
    fs::copy_file(m.backup, cut, fs::copy_options::overwrite_existing);
    fs::resize_file(cut, m.manifest.files[0].size * 3 / 4 + 5);
    const std::string cutFolder = NewFolder("cut-out");
    const Events cutEvents = Export({cut, kT, end, kDamagedChannel, mg::DvrTypeOf(layout), cutFolder});
    EXPECT_EQ(cutEvents.back(), "done 1");
    std::size_t before = 0;
    for (const mg::ManifestRecord& r : m.manifest.files[0].records) {
      if (r.cls == mg::RecordClass::Video && r.channel == kDamagedChannel &&
          r.offset + r.size <= m.manifest.files[0].size * 3 / 4 + 5)
        ++before;
    }
    EXPECT_EQ(JpegNames(cutFolder).size(), before);
  }
}

// STOP while the export walks a long zeroed stretch (a sparse file: 64 GB of zeros before a
// generated recording) is seen inside the walk: the export ends at once instead of after the
// stretch. Generous bound: it only tells a stop that is honoured from one that is not.
TEST(ExportEngine, StopsWhileWalkingALongZeroedStretch) {
  mg::ChannelSpec channel;
  channel.channel = 0;
  channel.fps = 5;
  channel.audio = false;
  mg::Manifest manifest;
  const std::string medium = NewFolder("zeros-medium");
  ASSERT_TRUE(mg::GenerateMedium(mg::OneFileMedium(mg::Layout::Long, kT, 2, {channel}), medium,
                                 &manifest));
  std::ifstream in(medium + "/" + manifest.files[0].path, std::ios::binary);
  const std::vector<char> recording((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
  const std::string path = medium + "/zeros.dvr";
  {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, recording.data(), recording.size(), off_t{64} << 30),
              static_cast<ssize_t>(recording.size()));
    ::close(fd);
  }

  const std::string folder = NewFolder("zeros-out");
  RecordingReporter reporter;
  std::mutex mutex;
  std::condition_variable ended;
  bool done = false;
  reporter.onEvent = [&](const std::string& event) {
    if (event.rfind("done", 0) != 0) return;
    std::lock_guard lock(mutex);
    done = true;
    ended.notify_all();
  };
  std::atomic<std::int32_t> stop{0};
  ExportJob job;
  job.FileDescriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  job.Start = kT;
  job.End = kT + 1;
  job.Reporter = &reporter;
  job.StopFlag = &stop;
  job.ExportFolder = folder;
  ExportEngine engine;
  ASSERT_TRUE(engine.Start(job));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // well inside the zeros
  stop = 1;
  {
    std::unique_lock lock(mutex);
    EXPECT_TRUE(ended.wait_for(lock, std::chrono::seconds(5), [&] { return done; }))
        << "the stop waited for the end of the zeros";
  }
  engine.Join();
  EXPECT_EQ(reporter.Take().back(), "done 0");
  EXPECT_TRUE(JpegNames(folder).empty());
  fs::remove(path);
}

}  // namespace damage

}  // namespace
