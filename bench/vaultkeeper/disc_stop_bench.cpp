// How fast a running CD/DVD preparation gives way: DisconnectMedia, and a second ConnectMedia
// of the disc (which must stop the running preparation before it lists the disc again), each
// 50 ms into a cold preparation, with the disc's files out of the page cache. The reference is
// the disconnect measured in the same run, and a connect with nothing running: the reconnect
// should cost no more than the two. Since this disc reads far faster than an optical drive,
// the bytes the preparation reads between the cancel and its end are reported too, with the
// time they take at 16x DVD speed. Goal: disconnect and reconnect under 100 ms, at DVD speed
// too.
//
// disc_stop_bench [folder] [payload bytes] [files]
// The disc is written once into the folder (default /tmp/korvelle-disc-stop-bench): short
// layout, 8 channels at 25 fps, 30 s per file, frames of the given payload (default 64 KB, a
// detailed D1 key frame) so that the scan meets far more bytes than records.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "common/backup_record.h"
#include "platform/registry.h"
#include "vaultkeeper/index_cache.h"
#include "vaultkeeper/vaultkeeper.h"

namespace fs = std::filesystem;
using namespace korvelle;
using Clock = std::chrono::steady_clock;

namespace {

double Ms(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

void Evict(const std::vector<std::string>& files) {
  for (const std::string& f : files) {
    const int fd = ::open(f.c_str(), O_RDONLY);
    if (fd < 0) continue;
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
  }
}

void WriteFile(const std::string& path, std::int64_t start, std::uint32_t payload) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    std::perror(path.c_str());
    std::exit(1);
  }
  std::vector<std::uint8_t> record(ShortLayout::VideoRecordLength(payload), 0x33);
  for (int s = 0; s < 30; ++s) {
    for (int k = 0; k < 25; ++k) {
      for (int ch = 0; ch < 8; ++ch) {
        VideoHeader h;
        h.Head.RecordTag = MakeRecordTag(RecordKind::VideoFrame, ch);
        h.Head.PayloadLength = payload;
        h.RecordTime = static_cast<std::int32_t>(start + s);
        h.TickMs = static_cast<std::uint32_t>(1000 + s * 1000 + k * 40);
        h.Flags.FrameKind = k == 0 ? 1 : 2;
        h.Flags.VolIndicator = 1;
        ShortLayout::StoreVideoHeader(h, std::span<std::uint8_t, 48>(record.data(), 48));
        std::fwrite(record.data(), 1, record.size(), f);
      }
    }
  }
  std::fclose(f);
}

// Bytes this process has read through system calls (page cache included).
double ReadMb() {
  FILE* f = std::fopen("/proc/self/io", "r");
  if (!f) return 0;
  char line[128];
  double mb = 0;
  while (std::fgets(line, sizeof line, f))
    if (std::sscanf(line, "rchar: %lf", &mb) == 1) break;
  std::fclose(f);
  return mb / 1e6;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const std::string folder = argc > 1 ? argv[1] : "/tmp/korvelle-disc-stop-bench";
  const auto payload = static_cast<std::uint32_t>(argc > 2 ? std::atoi(argv[2]) : 64 << 10);
  const int count = argc > 3 ? std::atoi(argv[3]) : 4;
  const std::string scratch = folder + ".state";
  fs::create_directories(scratch);
  setenv("KORVELLE_REGISTRY", (scratch + "/registry.ini").c_str(), 1);
  setenv("XDG_CACHE_HOME", (scratch + "/cache").c_str(), 1);
  setenv("KORVELLE_NAMESPACE", "disc-stop-bench", 1);

  const std::int64_t start = 1710403200;  // 2024-03-14 08:00:00 UTC
  std::vector<std::string> files;
  fs::create_directories(folder + "/20240314");
  for (int i = 0; i < count; ++i) {
    char name[64];
    std::snprintf(name, sizeof name, "/20240314/20240314_08%02d00.dvr", i);
    files.push_back(folder + name);
    if (!fs::exists(files.back())) {
      std::printf("writing %s\n", files.back().c_str());
      WriteFile(files.back(), start + i * 60, payload);
    }
  }
  std::printf("disc: %d files of %.0f MB, frames of %u bytes\n", count,
              static_cast<double>(fs::file_size(files[0])) / 1e6, payload);
  Registry::SetString(Hive::CurrentUser, vault::kSettingsKey, vault::kMediumValueNames[2], folder);

  auto vk = ComPtr<vault::CVaultkeeper>::Adopt(new vault::CVaultkeeper());
  const auto startPreparing = [&] {
    fs::remove_all(vault::IndexCache::Folder());
    Evict(files);
    if (vk->ConnectMedia(2) != S_OK) {
      std::printf("connect failed\n");
      std::exit(1);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (vk->Published() && vk->Published()->Prepared()) std::printf("(prepared within 50 ms)\n");
  };
  std::vector<double> disconnects, reconnects, connects, readAfterCancel;
  for (int round = 0; round < 5; ++round) {
    startPreparing();
    const double read0 = ReadMb();
    auto t0 = Clock::now();
    vk->DisconnectMedia();
    disconnects.push_back(Ms(t0, Clock::now()));
    readAfterCancel.push_back(ReadMb() - read0);

    // A connect of its own with nothing running, as what the reconnect adds.
    fs::remove_all(vault::IndexCache::Folder());
    t0 = Clock::now();
    vk->ConnectMedia(2);
    connects.push_back(Ms(t0, Clock::now()));
    vk->DisconnectMedia();

    startPreparing();
    t0 = Clock::now();
    vk->ConnectMedia(2);
    reconnects.push_back(Ms(t0, Clock::now()));
    vk->DisconnectMedia();
  }
  const double d = Median(disconnects), c = Median(connects), r = Median(reconnects);
  std::printf("disconnect during a preparation   %8.1f ms (median of 5)\n", d);
  // On an optical drive the time goes with what is read before the cancel is seen.
  const double mb = Median(readAfterCancel);
  std::printf("  read before it was seen         %8.1f MB = %.0f ms at 16x DVD (22 MB/s)\n", mb,
              mb / 22 * 1000);
  std::printf("connect with nothing running      %8.1f ms\n", c);
  std::printf("reconnect during a preparation    %8.1f ms  (disconnect + connect: %.1f ms)\n", r,
              d + c);
  std::printf("goal: disconnect and reconnect < 100 ms, at 16x DVD speed too: %s\n",
              d < 100 && r < 100 && mb / 22 * 1000 < 100 ? "met" : "NOT met");
  return 0;
}
