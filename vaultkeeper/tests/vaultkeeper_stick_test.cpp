// A medium as it lies on a USB stick: other files beside the backups (pictures, programs,
// archives, random bytes), which a first connect must not read whole, and FAT32 or exFAT, where
// a file replaced while the stick was away keeps its size and times.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <sstream>

#include "tools/mediagen/other_files.h"
#include "vaultkeeper/index_cache.h"
#include "vaultkeeper/tests/fat_volume.h"
#include "vaultkeeper/tests/medium_answers.h"
#include "vaultkeeper/tests/medium_fixture.h"

namespace korvelle::vault::vaulttest {
namespace {

namespace fs = std::filesystem;


// This process's reads: through read calls (rchar), and from the storage (read_bytes).
struct Reads {
  std::uint64_t calls = 0, storage = 0;
  static Reads Now() {
    Reads r;
    std::ifstream in("/proc/self/io");
    for (std::string key; in >> key;) {
      std::uint64_t v = 0;
      in >> v;
      if (key == "rchar:") r.calls = v;
      if (key == "read_bytes:") r.storage = v;
    }
    return r;
  }
  Reads operator-(const Reads& o) const { return {calls - o.calls, storage - o.storage}; }
};

// Writes the files out and drops them from the page cache, as if the medium were just plugged.
void Evict(const std::vector<std::string>& paths) {
  for (const std::string& p : paths) {
    const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    ::fdatasync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
  }
}

std::vector<std::string> FilesUnder(const std::string& folder) {
  std::vector<std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(folder))
    if (e.is_regular_file()) out.push_back(e.path().string());
  return out;
}

// Beside a medium, 50 other files: of the common formats, whose head and tail tell them
// apart, and of random bytes, which may hide records behind a damaged head and are walked
// for them, once for both layouts. The first connect reads of the formats' files only their
// heads and tails, of the random ones the probe's reach; the system's read-ahead brings in no
// more. It offers what the medium alone offers.
TEST(VaultkeeperStick, AFirstConnectReadsOnlyTheHeadAndTailOfOtherFormats) {
  constexpr std::size_t kFormatBytes = 3u << 20, kRandomBytes = 6u << 20;
  // The head and the tail in whole blocks; the walk's reach and its last window.
  constexpr std::uint64_t kPerFormat = 48u << 10, kPerRandom = (4u << 20) + (96u << 10);
  constexpr std::uint64_t kSlack = 16u << 10;  // the file system's own blocks, per file
  const Medium m = Generate(mediagen::TinyMedium(mediagen::Layout::Long), "stick-others");
  UseFolderAsHdd(m.folder);
  const auto connect = [&] {
    fs::remove_all(IndexCache::Folder());
    Evict(FilesUnder(m.folder));
    const Reads before = Reads::Now();
    std::string answers = ConnectAndAnswer({1});
    return std::make_pair(Reads::Now() - before, answers);
  };
  const auto [alone, aloneAnswers] = connect();

  std::uint64_t bound = 0;
  std::size_t randoms = 0;
  for (std::size_t i = 0; i < 50; ++i) {
    const bool random = i % mediagen::kOtherFileKinds == mediagen::kOtherFileKinds - 1;
    const auto other = mediagen::MakeOtherFile(i, random ? kRandomBytes : kFormatBytes, 47);
    ASSERT_EQ(other.random, random);
    WriteBytes(m.folder + "/" + other.name, other.bytes);
    bound += (random ? kPerRandom : kPerFormat) + kSlack;
    randoms += random;
  }
  ASSERT_GE(randoms, 2u);
  const auto [with, withAnswers] = connect();
  EXPECT_EQ(withAnswers, aloneAnswers);
  const Reads extra = with - alone;
  EXPECT_LE(extra.calls, bound) << "read through read calls for the 50 other files";
  if (alone.storage == 0) {
    std::printf("the file system of %s reports no reads from storage: read-ahead not measured\n",
                m.folder.c_str());
  } else {
    EXPECT_LE(extra.storage, bound) << "read from storage for the 50 other files";
  }
  std::printf(
      "50 other files (%zu of random bytes): %.1f MB through read calls, %.1f MB from storage\n",
      randoms, static_cast<double>(extra.calls) / 1e6, static_cast<double>(extra.storage) / 1e6);
}

// A backup file whose first cluster holds the head of a file of another format (a file system
// mended after a crash) bears that format's signature, but its tail shows records: it is
// walked and found, whether its records run to its end or zeros follow them.
TEST(VaultkeeperStick, ABackupFileWithTheHeadOfAnotherFormatIsFound) {
  constexpr std::size_t kForeign = 32u << 10;
  int n = 0;
  for (const auto layout : {mediagen::Layout::Long, mediagen::Layout::Short}) {
    mediagen::ChannelSpec a, b;
    a.channel = 0, b.channel = 1;
    a.fps = b.fps = 10;
    const auto description =
        mediagen::OneFileMedium(layout, UtcDayStart(2024, 3, 1) + 36000, 30, {a, b});
    for (std::size_t kind = 0; kind + 1 < mediagen::kOtherFileKinds; ++kind) {
      for (const bool zeros : {false, true}) {
        const auto other = mediagen::MakeOtherFile(kind, 1u << 20, 3);
        SCOPED_TRACE(std::string(NameOf(layout)) + ", the head of " + other.name +
                     (zeros ? ", zeros after the records" : ""));
        fs::remove_all(IndexCache::Folder());
        const Medium m = Generate(description, "foreign-head" + std::to_string(n++));
        std::vector<char> bytes = ReadBytes(m.PathOf(0));
        ASSERT_GT(bytes.size(), kForeign + (200u << 10));
        std::copy(other.bytes.begin(), other.bytes.begin() + kForeign, bytes.begin());
        if (zeros) bytes.resize(bytes.size() + (1u << 20), 0);
        WriteBytes(m.PathOf(0), bytes);
        UseFolderAsHdd(m.folder);
        auto vk = NewVaultkeeper();
        ASSERT_EQ(vk->ConnectMedia(0), S_OK) << "not found";
        const auto files = vk->Published()->Files();
        ASSERT_EQ(files.size(), 1u);
        EXPECT_EQ(files[0]->Layout(), LayoutOf(layout));
        // The last key frame of channel 0 is where the records say.
        std::map<std::uint64_t, std::int64_t> keys;
        const auto video = ChannelVideo(m.manifest.files[0], layout);
        for (const auto& r : video.at(0))
          if (r.keyFrame && r.offset >= kForeign) keys[r.offset] = r.recordTime;
        ASSERT_FALSE(keys.empty());
        EXPECT_EQ(
            AtTime(vk.Get(), m.PathOf(0), static_cast<std::int32_t>(keys.rbegin()->second), 0),
            static_cast<std::int64_t>(keys.rbegin()->first));
      }
    }
  }
}

// Sets both times (exfat-fuse leaves the modification time alone when the access time is
// left out, as std::filesystem::last_write_time does).
void SetTimes(const std::string& path, std::time_t seconds) {
  const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

std::int64_t ModifiedNs(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

// On FAT32 and exFAT a file replaced by another of the same size and times, while the stick
// was away, shows the same stamp (no change time; new inode numbers at each mount). The
// connect after it answers as one from an empty cache: a backup file written over another
// file is offered, other bytes or the first part of another recording over a backup file are
// taken anew.
TEST(VaultkeeperStick, AFileReplacedWhileTheStickWasAwayIsTakenAnewOnFatAndExfat) {
  mediagen::ChannelSpec a, b;
  a.channel = 0, b.channel = 1;
  a.fps = b.fps = 10;
  // Another recording of the same day, earlier and longer.
  const Medium earlier =
      Generate(mediagen::OneFileMedium(mediagen::Layout::Long, UtcDayStart(2024, 3, 1) + 8 * 3600,
                                       30, {a, b}),
               "earlier");
  const std::vector<char> earlierBytes = ReadBytes(earlier.PathOf(0));
  enum class Was { Other, Backup };
  const struct {
    const char* name;
    Was was;
    std::function<std::vector<char>(const std::vector<char>&)> make;  // from the backup's bytes
    std::size_t files;                                                // offered afterwards
  } kinds[] = {
      {"a backup file over another file", Was::Other,
       [](const std::vector<char>& backup) { return backup; }, 2},
      {"other bytes over a backup file", Was::Backup,
       [](const std::vector<char>& backup) { return RandomBytes(backup.size(), 5); }, 0},
      {"the first part of an earlier recording over a backup file", Was::Backup,
       [&](const std::vector<char>& backup) {
         return std::vector<char>(
             earlierBytes.begin(),
             earlierBytes.begin() + static_cast<std::ptrdiff_t>(backup.size()));
       },
       1},
  };
  std::string skipped;
  int n = 0, tried = 0;
  for (const auto kind : {FatVolume::Kind::Fat32, FatVolume::Kind::Exfat}) {
    FatVolume volume(kind, korvelle::testing::TempDir() + "/volume" + std::to_string(n++));
    if (!volume.Mount()) {
      skipped += volume.How() + "; ";
      continue;
    }
    ++tried;
    std::printf("%s mounted by %s\n", volume.Name(), volume.How().c_str());
    for (const auto& replaced : kinds) {
      SCOPED_TRACE(std::string(volume.Name()) + " (" + volume.How() + "): " + replaced.name);
      fs::remove_all(IndexCache::Folder());
      const Medium m =
          Generate(mediagen::TinyMedium(mediagen::Layout::Long), "stick" + std::to_string(n++));
      const std::vector<char> backup = ReadBytes(m.PathOf(0));
      ASSERT_GE(earlierBytes.size(), backup.size());
      const std::string folder = volume.Root() + "/case" + std::to_string(n++);
      // Copied by reads and writes (FUSE file systems lack the calls of a file system copy).
      for (const auto& e : fs::recursive_directory_iterator(m.folder)) {
        const std::string to = folder + "/" + fs::relative(e.path(), m.folder).string();
        if (e.is_directory()) fs::create_directories(to);
        if (e.is_regular_file())
          fs::create_directories(fs::path(to).parent_path()), WriteBytes(to, ReadBytes(e.path()));
      }
      const std::string target = replaced.was == Was::Backup
                                     ? folder + "/" + m.manifest.files[0].path
                                     : folder + "/player.bin";
      if (replaced.was == Was::Other) WriteBytes(target, RandomBytes(backup.size(), 36));
      // A time on an even second, which FAT and exFAT both keep as it is.
      volume.Unmount();
      ASSERT_TRUE(volume.Mount()) << volume.How();
      SetTimes(target, (std::time(nullptr) - 86400) / 2 * 2);
      volume.Unmount();
      ASSERT_TRUE(volume.Mount()) << volume.How();
      const std::int64_t when = ModifiedNs(target);
      UseFolderAsHdd(folder);
      ConnectAndAnswer({1});  // the answers are kept

      // Away: replaced on another computer, the time kept.
      volume.Unmount();
      ASSERT_TRUE(volume.Mount()) << volume.How();
      WriteBytes(target, replaced.make(backup));
      // The time is set back once the writes are through (a FUSE file system may stamp the
      // file when it releases it, after the close has returned).
      volume.Unmount();
      ASSERT_TRUE(volume.Mount()) << volume.How();
      SetTimes(target, when / 1000000000);
      volume.Unmount();
      ASSERT_TRUE(volume.Mount()) << volume.How();
      ASSERT_EQ(fs::file_size(target), backup.size());
      ASSERT_EQ(ModifiedNs(target), when);

      const std::string answered = ConnectAndAnswer({1});
      fs::remove_all(IndexCache::Folder());
      const std::string fresh = ConnectAndAnswer({1});
      EXPECT_EQ(answered, fresh);
      auto vk = NewVaultkeeper();
      vk->ConnectMedia(0);
      EXPECT_EQ(vk->Published() ? vk->Published()->Files().size() : 0, replaced.files);
    }
  }
  if (tried == 0) GTEST_SKIP() << skipped;
  if (!skipped.empty()) std::printf("not tried: %s\n", skipped.c_str());
}

}  // namespace
}  // namespace korvelle::vault::vaulttest
