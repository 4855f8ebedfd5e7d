// A CD/DVD of the short layout is prepared in the background: the day and time answers come at
// once and equal the prepared ones, positions answer none until the whole index is published,
// "COPY_DONE" follows the publication, and a disconnect, a release or another connect stops the
// preparation at once.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <set>
#include <span>
#include <thread>

#include "common/backup_record.h"
#include "platform/named_event.h"
#include "vaultkeeper/index_cache.h"
#include "vaultkeeper/tests/medium_fixture.h"

namespace korvelle::vault::vaulttest {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

ComPtr<CVaultkeeper> NewVaultkeeper() { return ComPtr<CVaultkeeper>::Adopt(new CVaultkeeper()); }

void UseFolderAsDisc(const std::string& folder) {
  Registry::SetString(Hive::CurrentUser, kSettingsKey, kMediumValueNames[2], folder);
}

double MsSince(Clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// Every answer about days and times over the days of [from, to], and the file data around
// every edge of the prepared medium's intervals.
void ExpectSameDayAndTimeAnswers(const MediumIndex& early, const MediumIndex& done) {
  std::int64_t from = INT64_MAX, to = INT64_MIN;
  std::set<std::int64_t> seconds;
  for (const auto& f : done.Files()) {
    for (int ch = 0; ch < kChannelCount; ++ch) {
      for (const auto& in : f->Intervals(ch)) {
        from = std::min<std::int64_t>(from, in.start), to = std::max<std::int64_t>(to, in.end);
        for (const std::int64_t t : {std::int64_t{in.start}, std::int64_t{in.end}, (std::int64_t{in.start} + in.end) / 2})
          for (std::int64_t d = -2; d <= 2; ++d) seconds.insert(t + d);
      }
    }
  }
  ASSERT_LT(to - from, 60 * 86400);
  EXPECT_FALSE(early.Prepared());
  EXPECT_TRUE(done.Prepared());
  EXPECT_EQ(early.DvrType(), done.DvrType());
  EXPECT_EQ(early.RecordDate(), done.RecordDate());
  EXPECT_EQ(early.DefaultChannel(), done.DefaultChannel());
  for (std::int64_t d = UtcDayNumber(from) - 1; d <= UtcDayNumber(to) + 1; ++d) {
    SCOPED_TRACE(d);
    EXPECT_EQ(early.TimeState(d * 86400), done.TimeState(d * 86400));
    std::time_t t = d * 86400;
    std::tm tm{};
    gmtime_r(&t, &tm);
    EXPECT_EQ(early.DayState(tm.tm_year + 1900, tm.tm_mon + 1), done.DayState(tm.tm_year + 1900, tm.tm_mon + 1));
  }
  for (const std::int64_t t : seconds) ASSERT_EQ(early.FileData(t), done.FileData(t)) << t;
}

TEST(VaultkeeperDisc, DayAndTimeAnswersDuringPreparationEqualThePreparedOnes) {
  // Across midnight and a month end, gaps that join (5 s) and split (20 s) intervals, letters.
  const std::int64_t start = UtcDayStart(2024, 3, 31) + 86400 - 60;
  mediagen::ChannelSpec a;
  a.channel = 0, a.fps = 5, a.gaps = {{20, 5}, {60, 20}}, a.typeLetters = "MAS";
  mediagen::ChannelSpec b;
  b.channel = 3, b.fps = 5, b.fromSecond = 10, b.toSecond = 100, b.typeLetters = "V", b.audio = false;
  mediagen::ChannelSpec c;
  c.channel = 7, c.fps = 5, c.fromSecond = 70;
  const struct {
    const char* name;
    mediagen::MediumSpec description;
    bool cold;  // the side files answer; else the caches of an earlier connect
  } cases[] = {
      {"side files", mediagen::OneFileMedium(mediagen::Layout::Short, start, 120, {a, b, c}), true},
      {"cached", mediagen::OneFileMedium(mediagen::Layout::Short, start, 120, {a, b, c}), false},
      {"edge cases, side files", mediagen::EdgeCaseMedium(mediagen::Layout::Short), true},
      {"edge cases, cached", mediagen::EdgeCaseMedium(mediagen::Layout::Short), false},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Medium m = Generate(c.description, "early" + std::to_string(n++));
    std::vector<BackupFile> files = MediumLocator::ListBackupFiles(m.folder);
    ASSERT_EQ(files.size(), m.manifest.files.size());
    fs::remove_all(IndexCache::Folder());
    const auto done = CVaultkeeper::IndexFiles(2, files);
    if (c.cold) fs::remove_all(IndexCache::Folder());
    std::vector<std::shared_ptr<const FileIndex>> cached;
    const auto early = CVaultkeeper::EarlyIndex(2, files, &cached);
    for (const auto& f : cached) EXPECT_EQ(f != nullptr, !c.cold);
    ExpectSameDayAndTimeAnswers(*early, *done);
  }
}

// A medium that takes long enough to prepare that a cancel really meets a running scan: one
// generated file of eight channels seen under many names.
struct LargeDisc {
  Medium medium;
  std::vector<std::string> paths;
  std::int32_t time = 0;  // a recorded second of channel 0
};

const LargeDisc& Large() {
  static const LargeDisc disc = [] {
    LargeDisc d;
    std::vector<mediagen::ChannelSpec> channels;
    for (int ch = 0; ch < 8; ++ch) {
      mediagen::ChannelSpec c;
      c.channel = ch, c.fps = 25, c.audio = ch < 2;
      channels.push_back(c);
    }
    const std::int64_t start = UtcDayStart(2024, 5, 2) + 8 * 3600;
    auto description = mediagen::OneFileMedium(mediagen::Layout::Short, start, 60, channels);
    description.quantizer = 31;
    d.medium = Generate(description, "large-disc");
    const fs::path original = d.medium.PathOf(0);
    const fs::path day = original.parent_path();
    d.paths.push_back(original.string());
    for (int i = 1; i < 400; ++i) {
      const fs::path link = day / ("copy" + std::to_string(1000 + i) + ".dvr");
      fs::create_hard_link(original, link);
      fs::create_hard_link(original.string() + ".eve", link.string() + ".eve");
      d.paths.push_back(link.string());
    }
    d.time = static_cast<std::int32_t>(start + 30);
    return d;
  }();
  return disc;
}

TEST(VaultkeeperDisc, CopyDoneIsSetOnlyWhenTheWholeIndexIsPublished) {
  const LargeDisc& disc = Large();
  UseFolderAsDisc(disc.medium.folder);
  fs::remove_all(IndexCache::Folder());
  auto copyDone = NamedEvent::Open("COPY_DONE");
  ASSERT_TRUE(copyDone);
  copyDone->Set();  // left over: the connect resets it
  auto vk = NewVaultkeeper();
  ASSERT_EQ(vk->ConnectMedia(2), S_OK);
  // The main program's questions right after the connect are answered already.
  std::int32_t v = 0;
  EXPECT_EQ(vk->GetRecordDate(&v), S_OK);
  EXPECT_GE(v, disc.time);
  std::string fd;
  ASSERT_EQ(vk->GetFileData(8, 0, 30, &fd), S_OK);
  EXPECT_NE(ParseFileData(fd)[0].path, "null");
  std::string early;
  ASSERT_EQ(vk->GetTimeState(2, &early), S_OK);
  EXPECT_FALSE(early.empty());
  // Until the event: positions answer none at once; once it is set, the medium is whole.
  bool sawPreparing = false;
  const auto t0 = Clock::now();
  while (MsSince(t0) < 120000) {
    const bool set = copyDone->IsSet();
    const auto medium = vk->Published();
    ASSERT_TRUE(medium);
    if (set) {
      EXPECT_TRUE(medium->Prepared());
      EXPECT_EQ(medium->Files().size(), disc.paths.size());
      break;
    }
    if (!medium->Prepared()) {
      sawPreparing = true;
      const auto ask = Clock::now();
      EXPECT_EQ(AtTime(vk.Get(), disc.paths[0], disc.time, 0), kNoPosition);
      EXPECT_EQ(Next(vk.Get(), disc.paths[0], disc.time, 0, 0), kNoPosition);
      EXPECT_EQ(Previous(vk.Get(), disc.paths[0], disc.time, 0, 0), kNoPosition);
      EXPECT_LT(MsSince(ask), 50.0);  // never waits for the preparation
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_TRUE(copyDone->IsSet());
  EXPECT_TRUE(sawPreparing);
  for (const std::string& p : {disc.paths.front(), disc.paths.back()}) EXPECT_GT(AtTime(vk.Get(), p, disc.time, 0), 0);
  std::string done;
  ASSERT_EQ(vk->GetTimeState(2, &done), S_OK);
  EXPECT_EQ(done, early);
}

// With nobody else holding "COPY_DONE" (the wait box opens it only when it shows), the set
// survives until the box comes, from a cold cache and a warm one; a disconnect lets it go.
TEST(VaultkeeperDisc, CopyDoneStaysSetForAnOpenerAfterThePreparation) {
  const Medium disc = Generate(mediagen::TinyMedium(mediagen::Layout::Short), "small-disc");
  UseFolderAsDisc(disc.folder);
  fs::remove_all(IndexCache::Folder());
  auto vk = NewVaultkeeper();
  for (const char* pass : {"cold cache", "warm cache"}) {
    SCOPED_TRACE(pass);
    ASSERT_EQ(vk->ConnectMedia(2), S_OK);
    const auto t0 = Clock::now();
    while (!vk->Published()->Prepared() && MsSince(t0) < 60000)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_TRUE(vk->Published()->Prepared());
    {
      auto box = NamedEvent::Open("COPY_DONE");
      ASSERT_TRUE(box);
      EXPECT_TRUE(box->IsSet());
    }
    EXPECT_EQ(vk->DisconnectMedia(), S_OK);
    auto later = NamedEvent::Open("COPY_DONE");
    ASSERT_TRUE(later);
    EXPECT_FALSE(later->IsSet()) << "held by nobody after the disconnect";
  }
}

// How many files of the disc the preparation has indexed (each is cached when done).
int CachedFiles(const LargeDisc& disc) {
  int n = 0;
  for (const std::string& p : disc.paths) n += fs::exists(IndexCache::FileFor(p)) ? 1 : 0;
  return n;
}

// "At once" is counted in files indexed after the stop was asked for, not in milliseconds (a
// busy machine stretches those); the time bound only catches a hang.
TEST(VaultkeeperDisc, DisconnectReleaseAndReconnectStopThePreparationAtOnce) {
  const LargeDisc& disc = Large();
  const Medium hdd = Generate(mediagen::TinyMedium(mediagen::Layout::Long), "hdd");
  UseFolderAsHdd(hdd.folder);
  UseFolderAsDisc(disc.medium.folder);
  auto copyDone = NamedEvent::Open("COPY_DONE");
  ASSERT_TRUE(copyDone);
  enum class Stop { Disconnect, Release, ConnectDisc, ConnectHdd };
  const struct {
    const char* name;
    Stop how;
  } cases[] = {{"disconnect", Stop::Disconnect},
               {"release", Stop::Release},
               {"the disc again", Stop::ConnectDisc},
               {"another medium", Stop::ConnectHdd}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(IndexCache::Folder());
    auto vk = NewVaultkeeper();
    ASSERT_EQ(vk->ConnectMedia(2), S_OK);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    ASSERT_FALSE(copyDone->IsSet()) << "the medium is too small to meet a running preparation";
    const int cachedBefore = CachedFiles(disc);
    const auto t0 = Clock::now();
    switch (c.how) {
      case Stop::Disconnect:
        EXPECT_EQ(vk->DisconnectMedia(), S_OK);
        EXPECT_FALSE(vk->Published());
        break;
      case Stop::Release:
        vk = nullptr;
        break;
      case Stop::ConnectDisc: {
        // Its own listing of the disc takes what it takes; the first preparation must not
        // publish over it.
        const auto first = vk->Published();
        EXPECT_EQ(vk->ConnectMedia(2), S_OK);
        EXPECT_NE(vk->Published(), first);
        EXPECT_FALSE(vk->Published()->Prepared());
        ASSERT_TRUE(copyDone->Wait(120000));
        EXPECT_EQ(vk->Published()->Files().size(), disc.paths.size());
        EXPECT_GT(AtTime(vk.Get(), disc.paths.back(), disc.time, 0), 0);
        break;
      }
      case Stop::ConnectHdd:
        EXPECT_EQ(vk->ConnectMedia(0), S_OK);
        EXPECT_TRUE(vk->Published()->Prepared());
        EXPECT_EQ(vk->Published()->MediaIndex(), 0);
        break;
    }
    if (c.how == Stop::ConnectDisc) continue;
    EXPECT_LT(MsSince(t0), 10000.0);
    EXPECT_LT(CachedFiles(disc) - cachedBefore, 20) << "the preparation went on before it stopped";
    // Nothing of the cancelled preparation arrives later.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(copyDone->IsSet());
    if (vk) {
      const auto m = vk->Published();
      EXPECT_TRUE(!m || m->MediaIndex() == 0);
    }
  }
}

// The preparation's scan sees a cancel within a few hundred kilobytes however large the frames
// are: on an optical drive the time to stop goes with the bytes read before the cancel is seen.
TEST(VaultkeeperDisc, TheScanSeesACancelWithinAFewHundredKilobytes) {
  // Short-layout frames of 32 KB on 8 channels: 1200 records, far fewer than a count of
  // records between looks at the cancel would allow for.
  constexpr std::uint32_t kPayload = 32u << 10;
  std::vector<std::uint8_t> bytes;
  for (int i = 0; i < 1200; ++i) {
    VideoHeader h;
    h.Head.RecordTag = MakeRecordTag(RecordKind::VideoFrame, i % 8);
    h.Head.PayloadLength = kPayload;
    h.RecordTime = 1710403200 + i / 200;
    h.TickMs = static_cast<std::uint32_t>(1000 + i / 8 * 40);
    h.Flags.FrameKind = i % 200 < 8 ? 1 : 2;
    h.Flags.VolIndicator = 1;
    const std::size_t at = bytes.size();
    bytes.resize(at + ShortLayout::VideoRecordLength(kPayload), 0x33);
    ShortLayout::StoreVideoHeader(h, std::span<std::uint8_t, 48>(bytes.data() + at, 48));
  }
  // The cancel comes from a disconnect while the scan is a quarter through.
  class CancelledSource final : public ByteSource {
   public:
    CancelledSource(std::span<const std::uint8_t> bytes, std::atomic<bool>* cancel)
        : inner_(bytes), cancel_(cancel), cancelAt_(bytes.size() / 4) {}
    std::uint64_t Size() const override { return inner_.Size(); }
    const std::uint8_t* Window(std::uint64_t offset, std::size_t n) override {
      if (offset >= cancelAt_) cancel_->store(true);
      furthest_ = std::max<std::uint64_t>(furthest_, offset + n);
      return inner_.Window(offset, n);
    }
    std::uint64_t ReadAfterCancel() const { return furthest_ - cancelAt_; }

   private:
    MemorySource inner_;
    std::atomic<bool>* cancel_;
    std::uint64_t cancelAt_, furthest_ = 0;
  };
  std::atomic<bool> cancel{false};
  CancelledSource source(bytes, &cancel);
  RecordScanner::Scan(source, RecordLayout::Short, &cancel);
  EXPECT_LT(source.ReadAfterCancel(), 1u << 20);
}

}  // namespace
}  // namespace korvelle::vault::vaulttest
