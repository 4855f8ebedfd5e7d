// The cached index gives the answers of a fresh scan whatever state the cache is in: none,
// valid, cut short or damaged (before the connect or between the connect and the first
// lookup), written by two processes at once, and loaded by several threads at once.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "platform/testing/fifo_guard.h"
#include "vaultkeeper/index_cache.h"
#include "vaultkeeper/tests/medium_fixture.h"

namespace korvelle::vault::vaulttest {
namespace {

namespace fs = std::filesystem;

constexpr mediagen::Layout kLayouts[] = {mediagen::Layout::Long, mediagen::Layout::Short};

ComPtr<CVaultkeeper> NewVaultkeeper() { return ComPtr<CVaultkeeper>::Adopt(new CVaultkeeper()); }

// The stream source's questions at every video record of the medium, with the answers.
std::string PositionAnswers(IVaultkeeper* vk, const Medium& m, mediagen::Layout layout) {
  std::ostringstream out;
  for (std::size_t f = 0; f < m.manifest.files.size(); ++f) {
    const std::string path = m.PathOf(f);
    for (const auto& [ch, video] : ChannelVideo(m.manifest.files[f], layout)) {
      out << path << " " << ch << ":";
      for (const auto& r : video) {
        const auto t = static_cast<std::int32_t>(r.recordTime);
        const auto p = static_cast<std::int64_t>(r.offset);
        out << " " << AtTime(vk, path, t, ch) << "/" << Next(vk, path, t, p + 1, ch) << "/"
            << Next(vk, path, t, 0, ch) << "/" << Previous(vk, path, t, p, ch) << "/"
            << Previous(vk, path, t, 0, ch);
      }
      out << "\n";
    }
  }
  return out.str();
}

// Those and the program's questions about every recorded day.
std::string Answers(IVaultkeeper* vk, const Medium& m, mediagen::Layout layout) {
  std::ostringstream out;
  out << PositionAnswers(vk, m, layout);
  std::set<std::int64_t> days;
  for (const auto& f : m.manifest.files)
    for (const auto& r : f.records)
      if (r.recordTime > 0) days.insert(r.recordTime / 86400);
  for (const std::int64_t d : days) {
    std::time_t t = d * 86400;
    std::tm tm{};
    gmtime_r(&t, &tm);
    std::uint32_t mask = 0;
    std::string ts, fd;
    vk->GetDayState(tm.tm_year + 1900, tm.tm_mon + 1, &mask);
    vk->GetTimeState(tm.tm_mday, &ts);
    out << d << " " << mask << " " << ts << "\n";
    for (const auto& r : ParseTimeState(ts)) {
      const std::int64_t start = r.start - d * 86400;
      vk->GetFileData(static_cast<std::int32_t>(start / 3600), static_cast<std::int32_t>(start / 60 % 60),
                      static_cast<std::int32_t>(start % 60), &fd);
      out << fd << "\n";
    }
  }
  std::int32_t v = 0;
  vk->GetRecordDate(&v);
  out << v;
  vk->GetDefaultChannel(&v);
  out << " " << v << "\n";
  return out.str();
}

std::string ColdAnswers(const Medium& m, mediagen::Layout layout) {
  fs::remove_all(IndexCache::Folder());
  auto vk = NewVaultkeeper();
  EXPECT_EQ(vk->ConnectMedia(0), S_OK);
  return Answers(vk.Get(), m, layout);
}

// Where the first channel's tables begin in a cache file (past the head, the intervals and
// the head sum), read from its own head.
std::uint64_t TablesStart(const std::string& cache) {
  std::ifstream in(cache, std::ios::binary);
  in.seekg(40 + 3 * 8);  // the first channel's tablesOffset
  std::uint64_t offset = 0;
  in.read(reinterpret_cast<char*>(&offset), 8);
  return offset;
}

void FlipByte(const std::string& file, std::uint64_t at) {
  std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
  f.seekg(static_cast<std::streamoff>(at));
  const int c = f.get();
  f.seekp(static_cast<std::streamoff>(at));
  f.put(static_cast<char>(c ^ 0x5A));
}

using Damage = void (*)(const std::string& cache);
const struct {
  const char* name;
  Damage damage;
} kDamages[] = {
    {"valid", [](const std::string&) {}},
    {"head damaged", [](const std::string& c) { FlipByte(c, 41); }},
    {"interval damaged", [](const std::string& c) { FlipByte(c, TablesStart(c) - 12); }},
    {"tables damaged", [](const std::string& c) { FlipByte(c, TablesStart(c) + 30); }},
    {"cut inside the tables", [](const std::string& c) { fs::resize_file(c, fs::file_size(c) - 8); }},
    {"cut inside the head", [](const std::string& c) { fs::resize_file(c, 100); }},
    {"empty", [](const std::string& c) { fs::resize_file(c, 0); }},
};

TEST(VaultkeeperCache, AnswersEqualAFreshScanWhateverStateTheCacheIsIn) {
  for (const auto layout : kLayouts) {
    SCOPED_TRACE(NameOf(layout));
    const Medium m = Generate(mediagen::EdgeCaseMedium(layout), NameOf(layout));
    UseFolderAsHdd(m.folder);
    const std::string want = ColdAnswers(m, layout);
    for (const auto& d : kDamages) {
      SCOPED_TRACE(d.name);
      // Damaged before the connect: noticed at the connect or at the first lookup.
      ColdAnswers(m, layout);
      for (std::size_t f = 0; f < m.manifest.files.size(); ++f) d.damage(IndexCache::FileFor(m.PathOf(f)));
      {
        auto vk = NewVaultkeeper();
        ASSERT_EQ(vk->ConnectMedia(0), S_OK);
        EXPECT_EQ(Answers(vk.Get(), m, layout), want);
        // A valid cache answers from its own tables, never by scanning again.
        if (d.damage == kDamages[0].damage) {
          EXPECT_EQ(LastDiagnostic().find("scanning again"), std::string::npos) << LastDiagnostic();
        }
      }
      // Damaged between the connect and the first lookup: the tables are read then.
      ColdAnswers(m, layout);
      auto vk = NewVaultkeeper();
      ASSERT_EQ(vk->ConnectMedia(0), S_OK);
      for (std::size_t f = 0; f < m.manifest.files.size(); ++f) d.damage(IndexCache::FileFor(m.PathOf(f)));
      EXPECT_EQ(Answers(vk.Get(), m, layout), want);
    }
  }
}

TEST(VaultkeeperCache, TwoProcessesConnectingAtOnceNeverReadHalfACache) {
  const auto layout = mediagen::Layout::Short;
  const Medium m = Generate(mediagen::EdgeCaseMedium(layout), "two");
  UseFolderAsHdd(m.folder);
  const std::string want = ColdAnswers(m, layout);
  for (int round = 0; round < 5; ++round) {
    fs::remove_all(IndexCache::Folder());
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      auto vk = NewVaultkeeper();
      const bool ok = vk->ConnectMedia(0) == S_OK && Answers(vk.Get(), m, layout) == want;
      ::_exit(ok ? 0 : 1);
    }
    auto vk = NewVaultkeeper();
    ASSERT_EQ(vk->ConnectMedia(0), S_OK);
    EXPECT_EQ(Answers(vk.Get(), m, layout), want);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    // What is left is a whole cache, and no temporary file.
    for (const auto& e : fs::directory_iterator(IndexCache::Folder()))
      EXPECT_EQ(e.path().extension(), ".idx") << e.path();
    auto warm = NewVaultkeeper();
    ASSERT_EQ(warm->ConnectMedia(0), S_OK);
    EXPECT_EQ(Answers(warm.Get(), m, layout), want);
  }
}

// A writer killed while it stored its index leaves its temporary file behind; the next store
// (the next connect that scans) removes it. A temporary file whose writer still runs, in
// another process, stays: one named for a running process, and one that its writer holds
// locked although its name's process is gone (a writer seen from another pid namespace).
TEST(VaultkeeperCache, TemporaryFilesOfKilledWritersAreRemovedByTheNextStore) {
  const Medium m = Generate(mediagen::TinyMedium(mediagen::Layout::Long), "killed");
  UseFolderAsHdd(m.folder);
  fs::create_directories(IndexCache::Folder());
  const std::string base = IndexCache::FileFor(m.PathOf(0)) + ".tmp";
  const char bytes[] = "a part of an index";

  // A writer killed in the middle of its store, as a kill during a connect leaves it.
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const std::string killedFolder = IndexCache::Folder();
  const pid_t killed = ::fork();
  ASSERT_GE(killed, 0);
  if (killed == 0) {
    char name[512];
    std::snprintf(name, sizeof name, "%s%d.0", base.c_str(), static_cast<int>(::getpid()));
    const int fd = ::open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ::flock(fd, LOCK_EX);
    (void)!::write(fd, bytes, sizeof bytes);
    ::raise(SIGKILL);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(killed, &status, 0), killed);
  ASSERT_TRUE(WIFSIGNALED(status));
  const std::string killedTemp = base + std::to_string(killed) + ".0";
  ASSERT_TRUE(fs::exists(killedTemp));

  // A writer that is still writing, holding its own file and one named for a gone process.
  const std::string liveTemp = base + "%d.3";
  const std::string foreignTemp = base + std::to_string(killed) + ".7";
  int done[2];
  ASSERT_EQ(::pipe(done), 0);
  const pid_t live = ::fork();
  ASSERT_GE(live, 0);
  if (live == 0) {
    char name[512];
    std::snprintf(name, sizeof name, liveTemp.c_str(), static_cast<int>(::getpid()));
    for (const char* n : {static_cast<const char*>(name), foreignTemp.c_str()}) {
      const int fd = ::open(n, O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ::flock(fd, LOCK_EX);
      (void)!::write(fd, bytes, sizeof bytes);
    }
    (void)!::write(ready[1], "r", 1);
    char c;
    (void)!::read(done[0], &c, 1);
    ::_exit(0);
  }
  char c = 0;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  char liveName[512];
  std::snprintf(liveName, sizeof liveName, liveTemp.c_str(), static_cast<int>(live));

  auto vk = NewVaultkeeper();
  ASSERT_EQ(vk->ConnectMedia(0), S_OK);
  EXPECT_TRUE(fs::exists(IndexCache::FileFor(m.PathOf(0)))) << "the store";
  EXPECT_FALSE(fs::exists(killedTemp)) << "the killed writer's file";
  EXPECT_TRUE(fs::exists(liveName)) << "the running writer's file";
  EXPECT_TRUE(fs::exists(foreignTemp)) << "the locked file named for a gone process";

  ASSERT_EQ(::write(done[1], "d", 1), 1);
  ASSERT_EQ(::waitpid(live, &status, 0), live);
  for (const int fd : {ready[0], ready[1], done[0], done[1]}) ::close(fd);
}

// A FIFO in place of a cache file or a side file would block the connect or the first lookup
// for good: it reads as no cache (scanned again) or no side file, at once.
TEST(VaultkeeperCache, FifoInPlaceOfACacheOrSideFileIsPassedAtOnce) {
  const auto makeFifos = [](const std::vector<std::string>& paths) {
    for (const std::string& p : paths) {
      fs::remove(p);
      ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0) << p;
    }
  };
  for (const auto layout : kLayouts) {
    SCOPED_TRACE(NameOf(layout));
    const Medium m = Generate(mediagen::EdgeCaseMedium(layout), std::string("fifo-") + NameOf(layout));
    UseFolderAsHdd(m.folder);
    std::vector<std::string> caches, sideFiles;
    for (std::size_t f = 0; f < m.manifest.files.size(); ++f) {
      caches.push_back(IndexCache::FileFor(m.PathOf(f)));
      sideFiles.push_back(m.PathOf(f) + ".eve");
    }
    const std::string want = ColdAnswers(m, layout);
    std::string got;
    {
      SCOPED_TRACE("cache, before the connect");
      ColdAnswers(m, layout);
      makeFifos(caches);
      EXPECT_TRUE(korvelle::testing::EndsWithoutWaitingOnFifos(
          [&] {
            auto vk = NewVaultkeeper();
            if (vk->ConnectMedia(0) == S_OK) got = Answers(vk.Get(), m, layout);
          },
          caches));
      EXPECT_EQ(got, want);
    }
    {
      SCOPED_TRACE("cache, between the connect and the first lookup");
      ColdAnswers(m, layout);
      auto vk = NewVaultkeeper();
      ASSERT_EQ(vk->ConnectMedia(0), S_OK);
      makeFifos(caches);
      got.clear();
      EXPECT_TRUE(korvelle::testing::EndsWithoutWaitingOnFifos(
          [&] { got = Answers(vk.Get(), m, layout); }, caches));
      EXPECT_EQ(got, want);
    }
    {
      SCOPED_TRACE("side file");
      for (const std::string& p : sideFiles) fs::remove(p);
      const std::string withoutSideFiles = ColdAnswers(m, layout);
      fs::remove_all(IndexCache::Folder());
      makeFifos(sideFiles);
      got.clear();
      EXPECT_TRUE(korvelle::testing::EndsWithoutWaitingOnFifos(
          [&] {
            auto vk = NewVaultkeeper();
            if (vk->ConnectMedia(0) == S_OK) got = Answers(vk.Get(), m, layout);
          },
          sideFiles));
      EXPECT_EQ(got, withoutSideFiles);
    }
  }
}

// Four stream-source threads meet the first lookups of the same files at once.
TEST(VaultkeeperCache, TablesLoadedByFourThreadsAtOnce) {
  for (const auto layout : kLayouts) {
    SCOPED_TRACE(NameOf(layout));
    const Medium m = Generate(mediagen::EdgeCaseMedium(layout), std::string("four-") + NameOf(layout));
    UseFolderAsHdd(m.folder);
    ColdAnswers(m, layout);
    const std::string want = [&] {
      auto vk = NewVaultkeeper();
      EXPECT_EQ(vk->ConnectMedia(0), S_OK);
      return PositionAnswers(vk.Get(), m, layout);
    }();
    for (int round = 0; round < 3; ++round) {
      auto vk = NewVaultkeeper();
      ASSERT_EQ(vk->ConnectMedia(0), S_OK);
      std::vector<std::string> got(4);
      std::vector<std::thread> threads;
      for (int i = 0; i < 4; ++i) threads.emplace_back([&, i] { got[i] = PositionAnswers(vk.Get(), m, layout); });
      for (auto& t : threads) t.join();
      for (const auto& g : got) EXPECT_EQ(g, want);
    }
  }
}

}  // namespace
}  // namespace korvelle::vault::vaulttest
