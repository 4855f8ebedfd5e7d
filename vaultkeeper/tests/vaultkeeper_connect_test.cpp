// Connecting media: settings, the file-open medium, recorder types before connecting, the
// disconnected answers, the date context, the cache, COPY_DONE, paths that cannot travel, and
// calls from several threads while the medium is reconnected.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "platform/named_event.h"
#include "vaultkeeper/index_cache.h"
#include "vaultkeeper/tests/medium_fixture.h"

namespace korvelle::vault::vaulttest {
namespace {

namespace fs = std::filesystem;

ComPtr<CVaultkeeper> NewVaultkeeper() { return ComPtr<CVaultkeeper>::Adopt(new CVaultkeeper()); }

TEST(VaultkeeperConnect, MediumNotFoundAnswersFalseAndSaysWhereItLooked) {
  auto vk = NewVaultkeeper();
  EXPECT_EQ(vk->ConnectMedia(1), S_FALSE);
  EXPECT_NE(LastDiagnostic().find("Software\\Velmora\\Vaultkeeper\\UsbMemory"), std::string::npos)
      << LastDiagnostic();
  EXPECT_NE(LastDiagnostic().find("USB Memory volumes searched"), std::string::npos);
  const std::string empty = korvelle::testing::TempDir() + "/empty";
  fs::create_directories(empty);
  UseFolderAsHdd(empty);
  EXPECT_EQ(vk->ConnectMedia(0), S_FALSE);
  EXPECT_NE(LastDiagnostic().find(empty), std::string::npos);
  EXPECT_EQ(vk->ConnectMedia(-1), S_FALSE);
  EXPECT_EQ(vk->ConnectMedia(4), S_FALSE);
  std::int32_t type = 7;
  EXPECT_EQ(vk->GetDvrType(0, &type), S_OK);
  EXPECT_EQ(type, 0);
}

TEST(VaultkeeperConnect, RecorderTypeIsKnownBeforeConnecting) {
  for (const auto layout : {mediagen::Layout::Long, mediagen::Layout::Short}) {
    const Medium m = Generate(mediagen::TinyMedium(layout), NameOf(layout));
    UseFolderAsHdd(m.folder);
    auto vk = NewVaultkeeper();
    std::int32_t type = 0;
    EXPECT_EQ(vk->GetDvrType(0, &type), S_OK);
    EXPECT_EQ(type, m.manifest.dvrType);
    EXPECT_EQ(vk->GetDvrType(3, &type), S_OK);
    EXPECT_EQ(type, 0);  // nothing chosen yet
    ASSERT_EQ(vk->ConnectMedia(0), S_OK);
    EXPECT_EQ(vk->GetDvrType(0, &type), S_OK);
    EXPECT_EQ(type, m.manifest.dvrType);
  }
}

TEST(VaultkeeperConnect, OpenFileMediumTakesThePresetPath) {
  const Medium m = Generate(mediagen::TinyMedium(mediagen::Layout::Short), "tiny");
  const std::string text = korvelle::testing::TempDir() + "/notes.txt";
  std::ofstream(text) << "S 00N 1709287200\nE 00N 1709287205\n";
  const struct {
    const char* name;
    std::string path;
    HRESULT want;
  } cases[] = {
      {"backup file", m.PathOf(0), S_OK},
      {"cancelled", "", S_FALSE},
      {"not a backup file", text, S_FALSE},
      {"missing", m.folder + "/missing.dvr", S_FALSE},
      {"the text null", "null", S_FALSE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Registry::SetString(Hive::CurrentUser, kSettingsKey, kOpenFileValueName, c.path);
    auto vk = NewVaultkeeper();
    EXPECT_EQ(vk->ConnectMedia(3), c.want);
    std::int32_t type = -1;
    EXPECT_EQ(vk->GetDvrType(3, &type), S_OK);
    EXPECT_EQ(type, c.want == S_OK ? 2 : 0);
    if (c.want == S_OK) {
      std::string fd;
      ASSERT_EQ(vk->GetFileData(10, 0, 2, &fd), S_OK);
      EXPECT_EQ(ParseFileData(fd)[0].path, m.PathOf(0));
    }
  }
}

TEST(VaultkeeperConnect, DisconnectedAnswersAreEmptyAndTheDateContextSurvives) {
  const Medium m = Generate(mediagen::TinyMedium(mediagen::Layout::Long), "tiny");
  UseFolderAsHdd(m.folder);
  auto vk = NewVaultkeeper();
  ASSERT_EQ(vk->ConnectMedia(0), S_OK);
  // Before any day state: the record date's month and day.
  std::string fd;
  ASSERT_EQ(vk->GetFileData(10, 0, 1, &fd), S_OK);
  EXPECT_EQ(ParseFileData(fd)[1].time, UtcDayStart(2024, 3, 1) + 36001);
  std::uint32_t mask = 0;
  ASSERT_EQ(vk->GetDayState(2024, 3, &mask), S_OK);
  EXPECT_EQ(mask, 1u);
  std::string ts;
  ASSERT_EQ(vk->GetTimeState(1, &ts), S_OK);
  EXPECT_EQ(ParseTimeState(ts).size(), 2u);

  ASSERT_EQ(vk->DisconnectMedia(), S_OK);
  std::int32_t v = 7;
  EXPECT_EQ(vk->GetDayState(2024, 3, &mask), S_OK);
  EXPECT_EQ(mask, 0u);
  EXPECT_EQ(vk->GetTimeState(1, &ts), S_OK);
  EXPECT_EQ(ts, "");
  EXPECT_EQ(vk->GetFileData(10, 0, 1, &fd), S_OK);
  for (const auto& r : ParseFileData(fd)) {
    EXPECT_EQ(r.path, "null");
    EXPECT_EQ(r.time, -1);
  }
  EXPECT_EQ(vk->GetDefaultChannel(&v), S_OK);
  EXPECT_EQ(v, 0);
  EXPECT_EQ(vk->GetRecordDate(&v), S_OK);
  EXPECT_EQ(v, 0);
  EXPECT_EQ(AtTime(vk.Get(), m.PathOf(0), static_cast<std::int32_t>(UtcDayStart(2024, 3, 1) + 36001), 0),
            kNoPosition);

  // Reconnected: year, month and day are still those asked for last.
  ASSERT_EQ(vk->GetDayState(2024, 2, &mask), S_OK);
  ASSERT_EQ(vk->GetTimeState(29, &ts), S_OK);
  ASSERT_EQ(vk->ConnectMedia(0), S_OK);
  ASSERT_EQ(vk->GetFileData(10, 0, 1, &fd), S_OK);
  EXPECT_EQ(ParseFileData(fd)[0].path, "null");  // 29 February holds nothing
  ASSERT_EQ(vk->GetFileData(24 * 2 + 10, 0, 1, &fd), S_OK);  // two days on: 2 March
  EXPECT_EQ(ParseFileData(fd)[0].path, "null");
  ASSERT_EQ(vk->GetFileData(24 + 10, 0, 1, &fd), S_OK);  // 1 March
  EXPECT_EQ(ParseFileData(fd)[0].path, m.PathOf(0));
}

TEST(VaultkeeperConnect, CachedIndexIsUsedAndAStaleOrDamagedOneRebuilt) {
  const Medium m = Generate(mediagen::TinyMedium(mediagen::Layout::Long), "tiny");
  const std::string path = m.PathOf(0);
  UseFolderAsHdd(m.folder);
  std::string first;
  {
    auto vk = NewVaultkeeper();
    ASSERT_EQ(vk->ConnectMedia(0), S_OK);
    ASSERT_EQ(vk->GetTimeState(1, &first), S_OK);
  }
  const std::string cache = IndexCache::FileFor(path);
  ASSERT_TRUE(fs::exists(cache));
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  const FileStamp stamp = FileStamp::Of(st);
  const auto cached = IndexCache::Load(path, stamp);
  ASSERT_TRUE(cached);
  for (const FileStamp other : {FileStamp{stamp.size + 1, stamp.mtimeNs, stamp.ctimeNs},
                                FileStamp{stamp.size, stamp.mtimeNs + 1, stamp.ctimeNs},
                                FileStamp{stamp.size, stamp.mtimeNs, stamp.ctimeNs + 1}})
    EXPECT_FALSE(IndexCache::Load(path, other));
  EXPECT_FALSE(IndexCache::Load(path + "x", stamp));

  // A lying cache is believed while it matches: proof that the second connect reads it.
  FileScan lie = *cached;
  lie.channels[1] = {};
  ASSERT_TRUE(IndexCache::Store(path, stamp, lie));
  {
    auto vk = NewVaultkeeper();
    ASSERT_EQ(vk->ConnectMedia(0), S_OK);
    std::string ts;
    ASSERT_EQ(vk->GetTimeState(1, &ts), S_OK);
    EXPECT_EQ(ParseTimeState(ts).size(), 1u);
  }
  // Damaged (one byte flipped, or cut short by one entry) or stale (the file touched): scanned
  // again.
  for (const char* how : {"damaged", "cut short", "stale"}) {
    SCOPED_TRACE(how);
    ASSERT_TRUE(IndexCache::Store(path, stamp, lie));
    if (std::string(how) == "damaged") {
      std::fstream f(cache, std::ios::in | std::ios::out | std::ios::binary);
      f.seekp(200);
      f.put('\x5A');
    } else if (std::string(how) == "cut short") {
      fs::resize_file(cache, fs::file_size(cache) - sizeof(VideoEntry));
    } else {
      fs::last_write_time(path, fs::last_write_time(path) + std::chrono::seconds(5));
    }
    auto vk = NewVaultkeeper();
    ASSERT_EQ(vk->ConnectMedia(0), S_OK);
    std::string ts;
    ASSERT_EQ(vk->GetTimeState(1, &ts), S_OK);
    EXPECT_EQ(ts, first);
  }
}

// A medium's other files (a player and its libraries on a disc, whatever else a disk holds)
// are probed once: the answer is kept with the index while the file keeps its size and time,
// so later connects do not read them again. A file that changed is probed again.
TEST(VaultkeeperConnect, TheAnswerForAnotherFileIsKeptWhileItIsUnchanged) {
  const Medium m = Generate(mediagen::TinyMedium(mediagen::Layout::Long), "others");
  const std::size_t backups = m.manifest.files.size();
  const std::string other = m.folder + "/player.bin";
  {
    std::ofstream out(other, std::ios::binary);
    std::mt19937 random(36);
    for (std::uintmax_t i = 0; i < fs::file_size(m.PathOf(0)); ++i)
      out.put(static_cast<char>(random()));
  }
  const auto when = fs::last_write_time(other);
  UseFolderAsHdd(m.folder);
  const auto listed = [] {
    auto vk = NewVaultkeeper();
    EXPECT_EQ(vk->ConnectMedia(0), S_OK);
    return vk->Published() ? vk->Published()->Files().size() : 0;
  };
  EXPECT_EQ(listed(), backups);
  // The bytes of a backup file, the size and time kept: the kept answer stands.
  fs::copy_file(m.PathOf(0), other, fs::copy_options::overwrite_existing);
  fs::last_write_time(other, when);
  EXPECT_EQ(listed(), backups);
  fs::last_write_time(other, when + std::chrono::seconds(5));
  EXPECT_EQ(listed(), backups + 1);
  EXPECT_EQ(listed(), backups + 1);
}

TEST(VaultkeeperConnect, CdDvdOfTheShortLayoutSetsCopyDoneWhenReady) {
  const Medium m = Generate(mediagen::TinyMedium(mediagen::Layout::Short), "disc");
  Registry::SetString(Hive::CurrentUser, kSettingsKey, kMediumValueNames[2], m.folder);
  auto copyDone = NamedEvent::Open("COPY_DONE");
  ASSERT_TRUE(copyDone);
  copyDone->Reset();
  auto vk = NewVaultkeeper();
  ASSERT_EQ(vk->ConnectMedia(2), S_OK);
  EXPECT_TRUE(copyDone->Wait(10000));
}

TEST(VaultkeeperConnect, PathsThatCannotTravelAreLeftOut) {
  const Medium m = Generate(mediagen::TinyMedium(mediagen::Layout::Long), "paths");
  const std::string day = fs::path(m.PathOf(0)).parent_path().string();
  const std::string odd = day + "/a\x1E" "b.dvr";
  const std::string longName = day + "/" + std::string(250, 'x') + ".dvr";
  fs::copy_file(m.PathOf(0), odd);
  fs::copy_file(m.PathOf(0), longName);
  const auto files = MediumLocator::ListBackupFiles(m.folder);
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].path, m.PathOf(0));
  const struct {
    std::string path;
    bool ok;
  } cases[] = {{"/a/b.dvr", true}, {"null", false}, {"/a\x1E", false}, {std::string(255, 'a'), true},
               {std::string(256, 'a'), false}, {"/a/\xC3\xA9.dvr", true}, {"/a/\xC3.dvr", false},
               {"/a/\xED\xA0\x80.dvr", false}};
  for (const auto& c : cases) EXPECT_EQ(MediumLocator::PathCanTravel(c.path), c.ok) << c.path;
}

// The streaming threads keep asking while the user-interface thread reconnects: every answer
// is either the right one or none.
TEST(VaultkeeperConnect, LookupsFromSeveralThreadsDuringReconnects) {
  const Medium m = Generate(mediagen::TinyMedium(mediagen::Layout::Short), "threads");
  UseFolderAsHdd(m.folder);
  auto vk = NewVaultkeeper();
  ASSERT_EQ(vk->ConnectMedia(0), S_OK);
  const std::string path = m.PathOf(0);
  const auto t = static_cast<std::int32_t>(UtcDayStart(2024, 3, 1) + 36002);
  const std::int64_t at = AtTime(vk.Get(), path, t, 0);
  const std::int64_t next = Next(vk.Get(), path, t, at + 1, 0);
  const std::int64_t previous = Previous(vk.Get(), path, t, next, 0);
  ASSERT_GT(at, 0);
  std::atomic<bool> stop{false};
  std::atomic<int> wrong{0}, calls{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i) {
    threads.emplace_back([&, i] {
      while (!stop.load()) {
        std::int64_t got = 0, want = 0;
        switch ((i + calls.fetch_add(1)) % 3) {
          case 0: got = AtTime(vk.Get(), path, t, 0), want = at; break;
          case 1: got = Next(vk.Get(), path, t, at + 1, 0), want = next; break;
          default: got = Previous(vk.Get(), path, t, next, 0), want = previous; break;
        }
        if (got != want && got != kNoPosition) ++wrong;
        std::string fd;
        vk->GetFileData(10, 0, 2, &fd);
      }
    });
  }
  // On a busy machine the threads may start late: the reconnects must meet their calls.
  while (calls.load() < 8) std::this_thread::yield();
  for (int round = 0; round < 20; ++round) {
    EXPECT_EQ(vk->DisconnectMedia(), S_OK);
    EXPECT_EQ(vk->ConnectMedia(0), S_OK);
    std::string ts;
    vk->GetTimeState(1, &ts);
  }
  // A loaded machine may not have scheduled the readers yet: let them make their calls.
  while (calls.load() <= 20) std::this_thread::yield();
  stop = true;
  for (auto& th : threads) th.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_GT(calls.load(), 20);
}

}  // namespace
}  // namespace korvelle::vault::vaulttest
