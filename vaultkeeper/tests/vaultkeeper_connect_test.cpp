// Connecting media: settings, the file-open medium, recorder types before connecting, the
// disconnected answers, the date context, the cache, COPY_DONE, paths that cannot travel, and
// calls from several threads while the medium is reconnected.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include "platform/named_event.h"
#include "vaultkeeper/index_cache.h"
#include "vaultkeeper/tests/file_watch.h"
#include "vaultkeeper/tests/medium_answers.h"
#include "vaultkeeper/tests/medium_fixture.h"

namespace korvelle::vault::vaulttest {
namespace {

namespace fs = std::filesystem;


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
// are probed once: the answer is kept with the index while the file keeps its stamp, so later
// connects do not open them. A file replaced by a backup file of the same size, with the
// modification time kept, is another file: it is probed again.
TEST(VaultkeeperConnect, TheAnswerForAnotherFileIsKeptWhileItIsUnchanged) {
  const Medium m = Generate(mediagen::TinyMedium(mediagen::Layout::Long), "others");
  const std::size_t backups = m.manifest.files.size();
  const std::string other = m.folder + "/player.bin";
  WriteBytes(other, RandomBytes(fs::file_size(m.PathOf(0)), 36));
  const auto when = fs::last_write_time(other);
  UseFolderAsHdd(m.folder);
  const auto listed = [] {
    auto vk = NewVaultkeeper();
    EXPECT_EQ(vk->ConnectMedia(0), S_OK);
    return vk->Published() ? vk->Published()->Files().size() : 0;
  };
  EXPECT_EQ(listed(), backups);
  {
    FileWatch watch({other});
    ASSERT_TRUE(watch.Ok(1));
    EXPECT_EQ(listed(), backups);
    EXPECT_TRUE(watch.Opened().empty());
  }
  // The bytes of a backup file, the size and time kept: a new file, probed again.
  // later than the connect, as a user is
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  fs::copy_file(m.PathOf(0), other, fs::copy_options::overwrite_existing);
  fs::last_write_time(other, when);
  EXPECT_EQ(listed(), backups + 1);
  EXPECT_EQ(listed(), backups + 1);
}

// A file replaced by another of the same size and modification time (a copy that keeps times,
// `touch -r`), written in place or moved over it: the connect answers as one from an empty
// cache, whatever the kept probe answer and index said of the file before.
TEST(VaultkeeperConnect, AFileReplacedWithTheSameSizeAndTimeIsTakenAnew) {
  enum class Was { Other, Backup };
  const struct {
    const char* name;
    Was was;
    // The new bytes from the backup file's.
    std::function<std::vector<char>(const std::vector<char>&, const mediagen::ManifestFile&)> make;
    std::size_t files;  // listed afterwards
  } kinds[] = {
      {"a backup file over another file", Was::Other,
       [](const std::vector<char>& backup, const mediagen::ManifestFile&) { return backup; }, 2},
      {"another day's recording over a backup file", Was::Backup,
       [](const std::vector<char>& backup, const mediagen::ManifestFile& file) {
         auto bytes = backup;
         for (const auto& r : file.records) {
           if (r.cls != mediagen::RecordClass::Video || r.truncated) continue;
           auto* at = reinterpret_cast<std::uint8_t*>(bytes.data()) + r.offset +
                      LongLayout::kRecordTimeOffset;
           StoreU32LE(at, LoadU32LE(at) + 86400);
         }
         return bytes;
       },
       1},
      {"other bytes over a backup file", Was::Backup,
       [](const std::vector<char>& backup, const mediagen::ManifestFile&) {
         return RandomBytes(backup.size(), 5);
       },
       0},
  };
  int n = 0;
  for (const auto& kind : kinds) {
    for (const bool movedOver : {false, true}) {
      SCOPED_TRACE(std::string(kind.name) + (movedOver ? ", moved over it" : ", written in place"));
      const Medium m =
          Generate(mediagen::TinyMedium(mediagen::Layout::Long), "replaced" + std::to_string(n++));
      const std::vector<char> backup = ReadBytes(m.PathOf(0));
      const std::string target = kind.was == Was::Backup ? m.PathOf(0) : m.folder + "/player.bin";
      if (kind.was == Was::Other) WriteBytes(target, RandomBytes(backup.size(), 36));
      const auto when = fs::last_write_time(target);
      UseFolderAsHdd(m.folder);
      ConnectAndAnswer({1, 2});  // the answers are kept

      // later than the connect, as a user is
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      const std::string written = movedOver ? m.folder + "/incoming.tmp" : target;
      WriteBytes(written, kind.make(backup, m.manifest.files[0]));
      fs::last_write_time(written, when);
      if (movedOver) fs::rename(written, target);
      ASSERT_EQ(fs::file_size(target), backup.size());
      ASSERT_EQ(fs::last_write_time(target), when);

      const std::string answered = ConnectAndAnswer({1, 2});
      fs::remove_all(IndexCache::Folder());
      const std::string fresh = ConnectAndAnswer({1, 2});
      EXPECT_EQ(answered, fresh);
      auto vk = NewVaultkeeper();
      ASSERT_EQ(vk->ConnectMedia(0), kind.files > 0 ? S_OK : S_FALSE);
      EXPECT_EQ(vk->Published() ? vk->Published()->Files().size() : 0, kind.files);
    }
  }
}

// A short recording behind a damaged head: 64 KB of damage at the file's start, then 200 or
// 300 KB of its records, then zeros to 5 MB. The connect lists the file in its layout, with
// key frames from the records behind the damage, and a connect from the kept answers and
// index answers the same.
TEST(VaultkeeperConnect, AShortRecordingBehindADamagedHeadIsFound) {
  constexpr std::size_t kDamage = 64u << 10;
  int n = 0;
  for (const auto layout : {mediagen::Layout::Long, mediagen::Layout::Short}) {
    mediagen::ChannelSpec a, b;
    a.channel = 0, b.channel = 1;
    a.fps = b.fps = 10;
    b.audio = false;
    const auto medium =
        mediagen::OneFileMedium(layout, UtcDayStart(2024, 3, 1) + 36000, 30, {a, b});
    for (const std::size_t records : {200u << 10, 300u << 10}) {
      for (const bool zeroed : {false, true}) {
        SCOPED_TRACE(std::string(NameOf(layout)) + ", " + std::to_string(records >> 10) +
                     " KB of records, " + (zeroed ? "zeroed head" : "garbage head"));
        fs::remove_all(IndexCache::Folder());
        const Medium m = Generate(medium, "damaged" + std::to_string(n++));
        std::vector<char> bytes = ReadBytes(m.PathOf(0));
        ASSERT_GT(bytes.size(), kDamage + records);
        bytes.resize(kDamage + records);
        const std::vector<char> garbage = RandomBytes(kDamage, 64);
        if (zeroed) {
          std::fill(bytes.begin(), bytes.begin() + kDamage, 0);
        } else {
          std::copy(garbage.begin(), garbage.end(), bytes.begin());
        }
        bytes.resize(5u << 20, 0);
        WriteBytes(m.PathOf(0), bytes);
        UseFolderAsHdd(m.folder);

        const std::string first = ConnectAndAnswer({1});
        auto vk = NewVaultkeeper();
        EXPECT_EQ(vk->ConnectMedia(0), S_OK) << "not found";
        if (!vk->Published()) continue;
        const auto files = vk->Published()->Files();
        ASSERT_EQ(files.size(), 1u);
        EXPECT_EQ(files[0]->Layout(), LayoutOf(layout));
        // A key frame of channel 0 behind the damage, whole in what is left.
        std::map<std::uint64_t, std::int64_t> keys;  // offset, time
        // Held by name: a range-for over an element of the returned map outlives the map.
        const auto video = ChannelVideo(m.manifest.files[0], layout);
        for (const auto& r : video.at(0))
          if (r.keyFrame && r.offset >= kDamage && r.offset + r.size <= kDamage + records)
            keys[r.offset] = r.recordTime;
        ASSERT_FALSE(keys.empty());
        const auto t = static_cast<std::int32_t>(keys.rbegin()->second);
        EXPECT_EQ(AtTime(vk.Get(), m.PathOf(0), t, 0),
                  static_cast<std::int64_t>(keys.rbegin()->first));
        EXPECT_EQ(ConnectAndAnswer({1}), first);
      }
    }
  }
}

// A folder where the kept probe answers or a file's index belong (made by hand, or left by
// another program) is replaced by the next connect, so the connects after it neither probe
// the other file nor scan the backup file again.
TEST(VaultkeeperConnect, AFolderInThePlaceOfACacheFileIsReplaced) {
  const Medium m = Generate(mediagen::TinyMedium(mediagen::Layout::Long), "cache-folder");
  const std::string other = m.folder + "/player.bin";
  WriteBytes(other, RandomBytes(1u << 20, 36));
  UseFolderAsHdd(m.folder);
  fs::remove_all(IndexCache::Folder());
  const std::string answers = ConnectAndAnswer({1});
  std::vector<fs::path> caches = {IndexCache::FileFor(m.PathOf(0))};
  for (const auto& e : fs::directory_iterator(IndexCache::Folder()))
    if (e.path().string().ends_with(".dir.idx")) caches.push_back(e.path());
  ASSERT_EQ(caches.size(), 2u);
  for (const fs::path& c : caches) {
    ASSERT_TRUE(fs::is_regular_file(c));
    fs::remove(c);
    fs::create_directories(c / "inside");
    std::ofstream(c / "inside" / "note.txt") << "x";
  }

  EXPECT_EQ(ConnectAndAnswer({1}), answers);
  FileWatch watch({other, m.PathOf(0)});
  ASSERT_TRUE(watch.Ok(2));
  EXPECT_EQ(ConnectAndAnswer({1}), answers);
  EXPECT_EQ(watch.Opened().count(other), 0u);
  EXPECT_EQ(watch.Read(), std::set<std::string>());
  for (const fs::path& c : caches) EXPECT_TRUE(fs::is_regular_file(c)) << c;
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
