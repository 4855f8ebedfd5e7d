// The file manager on a 16-channel, 24-hour long-layout medium:
//   cold scan  - index the medium with no cache and the files out of the page cache, in GB of
//                backup data per second, against `cat` of the same files to /dev/null (the
//                read bound), both measured here in the same run;
//   warm       - connecting again with the cached index, 24 h (the folder) and 1 h (its first
//                file as the file-open medium), wall and CPU time, and the RSS after it;
//   first      - the first lookup of a channel in a file (reads that channel's tables);
//   others     - the warm connect again with 50 files of 10 MB that are no backup files
//                beside the medium (random bytes and zeros, in its folder and its day folder),
//                against the warm connect of the medium alone; they are removed after;
//   first with others - the first connect that meets 50 other files of 10 MB, out of the page
//                cache: those random bytes and zeros, and files of common formats (pictures,
//                video, audio, archives, documents, programs, text; a few of random bytes),
//                wall time and the bytes read (through read calls, and from storage);
//   FAT/exFAT  - the warm connect of a medium of 24 one-hour files (16 channels, 1 fps, small
//                frames) on an exFAT (else FAT32) image mounted by the kernel or through FUSE,
//                kept beside the folder; left out where none can be mounted;
//   lookups    - GetPositionAtTime, GetNextPosition and GetPreviousPosition per call once
//                loaded, and the RSS after them.
// Goals: warm connect < 50 ms wall and CPU and RSS after it < 64 MB at 16 channels x 24 h x
// 25 fps, nearly the same for 1 h; cold scan >= 1.0 x cat; with the other files at most
// 1.5 x the medium alone; first lookup < 20 ms; later ones < 1 us. The cold scan runs in a
// child process, so that the warm figures start clean.
//
// vaultkeeper_bench [folder] [hours] [fps] [payload]
// The medium is written once into the folder (default /tmp/korvelle-vaultkeeper-bench), one
// file per hour, channel blocks of 2 s; frames carry real headers and filler payloads (the
// generator's encoded media of this size would take hours to make). With "realistic" as
// the folder's name the generator's realistic one-hour medium is used instead.
#include <fcntl.h>
#include <sys/wait.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "common/backup_record.h"
#include "platform/registry.h"
#include "tools/mediagen/other_files.h"
#include "vaultkeeper/tests/fat_volume.h"
#include "vaultkeeper/index_cache.h"
#include "vaultkeeper/vaultkeeper.h"

namespace fs = std::filesystem;
using namespace korvelle;
using Clock = std::chrono::steady_clock;

namespace {

double Seconds(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

// User and system time of the whole process.
double CpuSeconds() {
  rusage u {};
  ::getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Resident set of this process in MB.
double RssMb() {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
  return -1;
}

void Evict(const std::vector<std::string>& files) {
  for (const std::string& f : files) {
    const int fd = ::open(f.c_str(), O_RDONLY);
    if (fd < 0) continue;
    ::fdatasync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
  }
}

// This process's reads through read calls (rchar) and from storage (read_bytes), in bytes.
struct Reads {
  double calls = 0, storage = 0;
  static Reads Now() {
    Reads r;
    std::ifstream in("/proc/self/io");
    for (std::string key; in >> key;) {
      double v = 0;
      in >> v;
      if (key == "rchar:") r.calls = v;
      if (key == "read_bytes:") r.storage = v;
    }
    return r;
  }
};

// One hour of 16 channels: blocks of 2 s per channel, a key frame at each second's start.
void WriteHour(const std::string& path, std::int64_t start, int fps, std::uint32_t payload) {
  std::vector<std::uint8_t> out;
  out.reserve(64u << 20);
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    std::perror(path.c_str());
    std::exit(1);
  }
  std::uint32_t tick = 1000;
  for (int block = 0; block < 3600; block += 2) {
    for (int ch = 0; ch < 16; ++ch) {
      for (int s = block; s < block + 2; ++s) {
        for (int k = 0; k < fps; ++k) {
          VideoHeader h;
          h.Head.RecordTag = MakeRecordTag(RecordKind::VideoFrame, ch);
          h.Head.PayloadLength = k == 0 ? payload * 2 : payload;
          h.RecordTime = static_cast<std::int32_t>(start + s);
          h.TickMs = tick + static_cast<std::uint32_t>(s * 1000 + k * 1000 / fps);
          h.Flags.FrameKind = k == 0 ? 1 : 2;
          h.Flags.VolIndicator = 1;
          SetResolutionCode(RecordLayout::Long, 0, &h);
          const std::size_t at = out.size();
          out.resize(at + LongLayout::VideoRecordLength(h.Head.PayloadLength), 0x33);
          LongLayout::StoreVideoHeader(h, std::span<std::uint8_t, 88>(out.data() + at, 88));
        }
      }
      const std::size_t at = out.size();
      out.resize(at + LongLayout::kAudioHeaderSize, 0);  // block end
      StoreU32LE(out.data() + at, MakeRecordTag(RecordKind::BlockEnd, ch));
    }
    if (out.size() > (48u << 20)) {
      std::fwrite(out.data(), 1, out.size(), f);
      out.clear();
    }
  }
  std::fwrite(out.data(), 1, out.size(), f);
  std::fclose(f);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string folder = argc > 1 ? argv[1] : "/tmp/korvelle-vaultkeeper-bench";
  const int hours = argc > 2 ? std::atoi(argv[2]) : 24;
  const int fps = argc > 3 ? std::atoi(argv[3]) : 2;
  const auto payload = static_cast<std::uint32_t>(argc > 4 ? std::atoi(argv[4]) : 2000);
  const std::string scratch = folder + ".state";
  fs::create_directories(scratch);
  setenv("KORVELLE_REGISTRY", (scratch + "/registry.ini").c_str(), 1);
  setenv("XDG_CACHE_HOME", (scratch + "/cache").c_str(), 1);

  const std::int64_t day = 1710374400;  // 2024-03-14 00:00:00 UTC
  std::vector<std::string> files;
  fs::create_directories(folder + "/20240314");
  for (int h = 0; h < hours; ++h) {
    char name[64];
    std::snprintf(name, sizeof name, "/20240314/20240314_%02d0000.dvr", h);
    files.push_back(folder + name);
    if (!fs::exists(files.back())) {
      std::printf("writing %s\n", files.back().c_str());
      WriteHour(files.back(), day + h * 3600, fps, payload);
    }
  }
  std::uint64_t bytes = 0;
  for (const auto& f : files) bytes += fs::file_size(f);
  const double gb = static_cast<double>(bytes) / 1e9;
  std::printf("medium: %d files, 16 channels, %d h, %d fps, %.2f GB\n", hours, hours, fps, gb);
  Registry::SetString(Hive::CurrentUser, vault::kSettingsKey, vault::kMediumValueNames[0], folder);

  // Read bound: cat of the same files, out of the page cache.
  Evict(files);
  std::string command = "cat";
  for (const auto& f : files) command += " '" + f + "'";
  command += " > /dev/null";
  auto t0 = Clock::now();
  if (std::system(command.c_str()) != 0) std::printf("cat failed\n");
  const double cat = Seconds(t0, Clock::now());

  // Cold scan: no cache, files out of the page cache; in a child, which reports its time.
  fs::remove_all(vault::IndexCache::Folder());
  Evict(files);
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return 1;
  const double rssBefore = RssMb();
  if (const pid_t child = ::fork(); child == 0) {
    auto vk = ComPtr<vault::CVaultkeeper>::Adopt(new vault::CVaultkeeper());
    const auto c0 = Clock::now();
    double cold = vk->ConnectMedia(0) == S_OK ? Seconds(c0, Clock::now()) : -1;
    if (::write(pipeFds[1], &cold, sizeof cold) != sizeof cold) ::_exit(1);
    ::_exit(0);
  } else {
    ::waitpid(child, nullptr, 0);
  }
  double cold = -1;
  if (::read(pipeFds[0], &cold, sizeof cold) != sizeof cold || cold < 0) {
    std::printf("connect failed\n");
    return 1;
  }
  const double records = static_cast<double>(hours) * 3600 * 16 * fps + hours * 1800.0 * 16;

  // Warm connect: the cached index (files in whatever state the cache left them). The CPU
  // time of all threads as well: on a busy machine it says more than the wall clock.
  auto vk = ComPtr<vault::CVaultkeeper>::Adopt(new vault::CVaultkeeper());
  // The best of `runs` connects (the last stays connected).
  auto warmConnect = [&](int medium, double* wall, double* cpu, int runs = 5) {
    *wall = *cpu = 1e9;
    for (int i = 0; i < runs; ++i) {
      const double c0 = CpuSeconds();
      t0 = Clock::now();
      if (vk->ConnectMedia(medium) != S_OK) std::printf("warm connect failed\n");
      *wall = std::min(*wall, Seconds(t0, Clock::now()));
      *cpu = std::min(*cpu, CpuSeconds() - c0);
      if (i < runs - 1) vk->DisconnectMedia();
    }
  };
  Registry::SetString(Hive::CurrentUser, vault::kSettingsKey, vault::kOpenFileValueName, files[0]);
  double warm1 = 0, warm1Cpu = 0, warm = 0, warmCpu = 0;
  warmConnect(3, &warm1, &warm1Cpu);
  const double rss1 = RssMb();
  vk->DisconnectMedia();
  warmConnect(0, &warm, &warmCpu);
  const double rssConnected = RssMb();

  // Other files beside the medium: probed by the first connect that meets them, then known.
  // Compared with the medium alone just before and after, each the best of 15 connects (a
  // busy machine spreads single connects widely).
  constexpr int kCompareRuns = 15;
  double alone = 0, aloneCpu = 0;
  vk->DisconnectMedia();
  warmConnect(0, &alone, &aloneCpu, kCompareRuns);
  std::vector<std::string> others;
  {
    std::vector<char> block(10u << 20);
    std::mt19937 noise(36);
    for (int i = 0; i < 50; ++i) {
      const bool zeros = i % 2 == 1;
      if (zeros) {
        std::fill(block.begin(), block.end(), 0);
      } else {
        for (char& c : block) c = static_cast<char>(noise());
      }
      char name[64];
      std::snprintf(name, sizeof name, "%s/other%02d.%s", i < 25 ? "" : "/20240314", i,
                    zeros ? "bin" : "dat");
      others.push_back(folder + name);
      std::ofstream(others.back(), std::ios::binary)
          .write(block.data(), static_cast<std::streamsize>(block.size()));
    }
  }
  vk->DisconnectMedia();
  // The first connect that meets them, out of the page cache, like a stick just plugged in.
  const auto firstWithOthers = [&](const std::vector<std::string>& paths, double* wall,
                                   Reads* read) {
    Evict(paths);
    const Reads r0 = Reads::Now();
    t0 = Clock::now();
    if (vk->ConnectMedia(0) != S_OK) std::printf("connect with other files failed\n");
    *wall = Seconds(t0, Clock::now());
    const Reads r1 = Reads::Now();
    *read = {r1.calls - r0.calls, r1.storage - r0.storage};
    vk->DisconnectMedia();
  };
  double othersFirst = 0;
  Reads othersRead;
  firstWithOthers(others, &othersFirst, &othersRead);
  double othersWarm = 0, othersWarmCpu = 0;
  warmConnect(0, &othersWarm, &othersWarmCpu, kCompareRuns);
  for (const std::string& f : others) fs::remove(f);
  // Files of common formats (and a few of random bytes) in their place.
  std::vector<std::string> formats;
  for (std::size_t i = 0; i < 50; ++i) {
    const auto other = mediagen::MakeOtherFile(i, 10u << 20, 36);
    formats.push_back(folder + (i < 25 ? "/" : "/20240314/") + other.name);
    std::ofstream(formats.back(), std::ios::binary)
        .write(other.bytes.data(), static_cast<std::streamsize>(other.bytes.size()));
  }
  vk->DisconnectMedia();
  double formatsFirst = 0;
  Reads formatsRead;
  firstWithOthers(formats, &formatsFirst, &formatsRead);
  for (const std::string& f : formats) fs::remove(f);
  vk->DisconnectMedia();
  double again = 0, againCpu = 0;
  warmConnect(0, &again, &againCpu, kCompareRuns);
  alone = std::min(alone, again), aloneCpu = std::min(aloneCpu, againCpu);

  // A medium of 24 hours on exFAT (else FAT32): the warm connect, where the file system cannot
  // vouch for a change.
  std::string fatLine = "FAT/exFAT medium     not measured: ";
  {
    vk->DisconnectMedia();
    using korvelle::vault::vaulttest::FatVolume;
    std::unique_ptr<FatVolume> volume;
    for (const auto kind : {FatVolume::Kind::Exfat, FatVolume::Kind::Fat32}) {
      const char* suffix = kind == FatVolume::Kind::Exfat ? ".exfat" : ".fat32";
      volume = std::make_unique<FatVolume>(kind, folder + suffix, true, "1G");
      if (volume->Mount()) break;
      fatLine += volume->How() + "; ";
      volume.reset();
    }
    if (volume) {
      const std::string medium = volume->Root() + "/medium";
      fs::create_directories(medium + "/20240314");
      std::vector<std::string> fatFiles;
      for (int h = 0; h < 24; ++h) {
        char name[64];
        std::snprintf(name, sizeof name, "/20240314/20240314_%02d0000.dvr", h);
        fatFiles.push_back(medium + name);
        if (!fs::exists(fatFiles.back())) WriteHour(fatFiles.back(), day + h * 3600, 1, 100);
      }
      Registry::SetString(Hive::CurrentUser, vault::kSettingsKey, vault::kMediumValueNames[0],
                          medium);
      t0 = Clock::now();
      if (vk->ConnectMedia(0) != S_OK) std::printf("FAT/exFAT connect failed\n");
      const double fatCold = Seconds(t0, Clock::now());
      vk->DisconnectMedia();
      double fatWarm = 0, fatWarmCpu = 0;
      warmConnect(0, &fatWarm, &fatWarmCpu, kCompareRuns);
      vk->DisconnectMedia();
      char line[256];
      std::snprintf(line, sizeof line,
                    "FAT/exFAT medium 24 h %6.2f ms  (%.2f ms CPU)  warm connect on %s (%s); its"
                    " first connect %.0f ms",
                    fatWarm * 1e3, fatWarmCpu * 1e3, volume->Name(), volume->How().c_str(),
                    fatCold * 1e3);
      fatLine = line;
      Registry::SetString(Hive::CurrentUser, vault::kSettingsKey, vault::kMediumValueNames[0],
                          folder);
      if (vk->ConnectMedia(0) != S_OK) std::printf("warm connect failed\n");
    }
  }

  // First lookups: each channel of the first files, once.
  std::vector<double> firsts;
  std::int32_t hi = 0, lo = 0;
  for (int h = 0; h < std::min(hours, 4); ++h) {
    for (int ch = 0; ch < 16; ++ch) {
      t0 = Clock::now();
      vk->GetPositionAtTime(files[static_cast<std::size_t>(h)],
                            static_cast<std::int32_t>(day + h * 3600 + 1800), ch, &hi, &lo);
      firsts.push_back(Seconds(t0, Clock::now()));
    }
  }
  std::sort(firsts.begin(), firsts.end());

  // Lookups at random seconds of random channels.
  std::mt19937 random(7);
  const int calls = 300000;
  std::vector<std::pair<std::string, std::int32_t>> queries;
  for (int i = 0; i < 1024; ++i) {
    const int h = static_cast<int>(random() % static_cast<unsigned>(hours));
    queries.emplace_back(files[static_cast<std::size_t>(h)],
                         static_cast<std::int32_t>(day + h * 3600 + static_cast<int>(random() % 3600)));
  }
  std::int64_t sink = 0;
  // Load what the loops ask, so that they time later lookups only.
  for (const auto& q : queries)
    for (int ch = 0; ch < 16; ++ch) vk->GetPositionAtTime(q.first, q.second, ch, &hi, &lo);
  t0 = Clock::now();
  for (int i = 0; i < calls; ++i) {
    const auto& q = queries[static_cast<std::size_t>(i) & 1023];
    vk->GetPositionAtTime(q.first, q.second, i & 15, &hi, &lo);
    sink += lo;
  }
  const double at = Seconds(t0, Clock::now()) / calls;
  t0 = Clock::now();
  for (int i = 0; i < calls; ++i) {
    const auto& q = queries[static_cast<std::size_t>(i) & 1023];
    vk->GetNextPosition(q.first, q.second, 0, static_cast<std::int32_t>(random() % 1000000000u) + 1,
                        i & 15, &hi, &lo);
    sink += lo;
  }
  const double next = Seconds(t0, Clock::now()) / calls;
  t0 = Clock::now();
  for (int i = 0; i < calls; ++i) {
    const auto& q = queries[static_cast<std::size_t>(i) & 1023];
    vk->GetPreviousPosition(q.first, q.second, 0, static_cast<std::int32_t>(random() % 1000000000u) + 1,
                            i & 15, &hi, &lo);
    sink += lo;
  }
  const double previous = Seconds(t0, Clock::now()) / calls;

  std::printf("cat to /dev/null     %7.3f s  %6.2f GB/s  %6.1f M records/s\n", cat, gb / cat, records / cat / 1e6);
  std::printf("cold scan            %7.3f s  %6.2f GB/s  %6.1f M records/s  (%.2f x cat; goal >= 1.0)\n",
              cold, gb / cold, records / cold / 1e6, cat / cold);
  std::printf("RSS before connect   %7.1f MB\n", rssBefore);
  std::printf("warm connect 1 h     %7.2f ms  (%.2f ms CPU, all threads)  RSS %.1f MB\n", warm1 * 1e3,
              warm1Cpu * 1e3, rss1);
  std::printf("warm connect %2d h    %7.2f ms  (%.2f ms CPU, all threads)  RSS %.1f MB"
              "  (goals < 50 ms, < 50 ms, < 64 MB)\n",
              hours, warm * 1e3, warmCpu * 1e3, rssConnected);
  std::printf("with 50 other files  %7.2f ms  (%.2f ms CPU)  %.2f x the medium alone, %.2f ms"
              " (goal <= 1.5); their first connect %.2f ms\n",
              othersWarm * 1e3, othersWarmCpu * 1e3, othersWarm / alone, alone * 1e3,
              othersFirst * 1e3);
  std::printf("first connect with 50 random/zero files   %8.1f ms  %7.1f MB read calls  %7.1f MB"
              " from storage\n",
              othersFirst * 1e3, othersRead.calls / 1e6, othersRead.storage / 1e6);
  std::printf("first connect with 50 common-format files %8.1f ms  %7.1f MB read calls  %7.1f MB"
              " from storage\n",
              formatsFirst * 1e3, formatsRead.calls / 1e6, formatsRead.storage / 1e6);
  std::printf("%s\n", fatLine.c_str());
  std::printf("first lookup         %7.3f ms median, %.3f ms max (%zu channel tables loaded; goal < 20 ms)\n",
              firsts[firsts.size() / 2] * 1e3, firsts.back() * 1e3, firsts.size());
  std::printf("RSS after lookups    %7.1f MB\n", RssMb());
  std::printf("later lookups, goal < 1 us:\n");
  std::printf("GetPositionAtTime    %7.3f us\n", at * 1e6);
  std::printf("GetNextPosition      %7.3f us\n", next * 1e6);
  std::printf("GetPreviousPosition  %7.3f us   (%lld)\n", previous * 1e6, static_cast<long long>(sink & 1));
  return 0;
}
