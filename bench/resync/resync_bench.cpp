// The record chain's resync walk over damage, and how fast a STOP ends an export that walks it.
//
// 1. Resync MB/s over 256 MB of zeros and of random bytes held in memory, against memchr over
//    the same memory (a pass that looks at every byte once: the ratio is the walk's cost per
//    byte against that) and against the byte-by-byte walk the chain used before (on 16 MB).
// 2. STOP-to-return: an export of a file that starts with 1 GB of zeros (sparse) is stopped
//    while it walks them; the time from the stop to the export's end report. Goal: 100 ms.
//
// Run: QT_QPA_PLATFORM=offscreen resync_bench
#include <fcntl.h>
#include <unistd.h>

#include <QGuiApplication>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "common/record_chain.h"
#include "stillcast/export_engine.h"
#include "stillcast/export_reporter.h"
#include "tools/mediagen/mediagen.h"

namespace {

namespace fs = std::filesystem;
namespace mg = korvelle::mediagen;
using Clock = std::chrono::steady_clock;
using korvelle::RecordChain;
using korvelle::RecordLayout;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Hands the record chain windows into a byte vector held by reference, so the vector must outlive
// it. Window answers null when the n bytes from offset would run past the end; offset is checked
// first, so size minus offset cannot wrap.
class MemorySource {
 public:
  explicit MemorySource(const std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}
  std::uint64_t Size() const { return bytes_.size(); }
  const std::uint8_t* Window(std::uint64_t offset, std::size_t n) {
    if (offset > bytes_.size() || n > bytes_.size() - offset) return nullptr;
    return bytes_.data() + offset;
  }

 private:
  const std::vector<std::uint8_t>& bytes_;
};

// The walk as it was: every offset tried in turn.
std::optional<std::uint64_t> ByteByByte(RecordChain<MemorySource>& chain, std::uint64_t q) {
  // A candidate r is taken when KnownLength gives it a length and the record after it ends exactly
  // at the data's end, leaves fewer than 8 bytes, or has a known length itself. The loop stops
  // once fewer than 8 bytes remain from r.
  for (std::uint64_t r = q + 1; r + 8 <= chain.Size(); ++r) {
    const auto l = chain.KnownLength(r);
    if (!l) continue;
    const std::uint64_t n = r + *l;
    if (n == chain.Size() || chain.Size() - n < 8 || chain.KnownLength(n)) return r;
  }
  return std::nullopt;
}

template <typename F>
double BestMBps(std::size_t bytes, F&& f) {
  // The fastest of three timings gives the figure, counting 1 << 20 bytes to the MB: 256 MB in 0.1
  // s gives 2560 MB/s.
  double best = 1e30;
  for (int i = 0; i < 3; ++i) {
    const auto t0 = Clock::now();
    f();
    best = std::min(best, Seconds(Clock::now() - t0));
  }
  return static_cast<double>(bytes) / (1 << 20) / best;
}

void ResyncSpeed(const char* name, const std::vector<std::uint8_t>& bytes) {
  MemorySource source(bytes);
  // Each timed loop writes into this volatile, so its results stay in use and the loops are not
  // dropped.
  volatile std::uint64_t sink = 0;
  const double reference = BestMBps(bytes.size(), [&] {
    const std::uint8_t* p = bytes.data();
    std::size_t left = bytes.size();
    // Each hit restarts the search one byte past it, so every byte is looked at once, however many
    // hits there are.
    while (const void* hit = std::memchr(p, 0xEE, left)) {
      const auto at = static_cast<const std::uint8_t*>(hit) + 1;
      left -= static_cast<std::size_t>(at - p);
      p = at;
      sink = sink + 1;
    }
  });
  // Candidates that fail leave the walk running to the end of the data.
  const double walk = BestMBps(bytes.size(), [&] {
    RecordChain<MemorySource> chain(source, RecordLayout::Long);
    std::uint64_t q = 0;
    while (const auto r = chain.Resync(q)) q = *r;
    sink = sink + q;
  });
  // The old walk is timed on the first 16 MB only, so the data must be at least that long; its
  // MB/s is set against the full walk's.
  const std::vector<std::uint8_t> small(bytes.begin(), bytes.begin() + (16 << 20));
  MemorySource smallSource(small);
  const double old = BestMBps(small.size(), [&] {
    RecordChain<MemorySource> chain(smallSource, RecordLayout::Long);
    std::uint64_t q = 0;
    while (const auto r = ByteByByte(chain, q)) q = *r;
    sink = sink + q;
  });
  std::printf(
      "resync over %-12s %8.0f MB/s   memchr %8.0f MB/s (ratio %.2f)   byte by byte %6.0f MB/s "
      "(x%.0f)\n",
      name, walk, reference, walk / reference, old, walk / old);
}

// Ignores progress and records when ExportDone arrives, under the mutex. doneAt is read only after
// Join, also under the lock.
class Reporter : public korvelle::stillcast::ExportReporter {
 public:
  void SetRange(int, int) override {}
  void SetPosition(int) override {}
  void SetStatusText(const std::string&) override {}
  void ExportDone(int, int) override {
    std::lock_guard lock(mutex);
    doneAt = Clock::now();
    done = true;
    ended.notify_all();
  }
  std::mutex mutex;
  std::condition_variable ended;
  bool done = false;
  Clock::time_point doneAt;
};

void StopToReturn() {
  const fs::path folder = fs::temp_directory_path() / "korvelle-resync-bench";
  fs::remove_all(folder);
  fs::create_directories(folder / "out");
  mg::ChannelSpec channel;
  channel.channel = 0;
  channel.fps = 5;
  channel.audio = false;
  mg::Manifest manifest;
  std::string error;
  if (!mg::GenerateMedium(mg::OneFileMedium(mg::Layout::Long, 1709287200, 2, {channel}),
                          (folder / "medium").string(), &manifest, &error)) {
    std::fprintf(stderr, "medium: %s\n", error.c_str());
    return;
  }
  std::ifstream in(folder / "medium" / manifest.files[0].path, std::ios::binary);
  const std::vector<char> recording((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
  const std::string path = (folder / "zeros.dvr").string();
  // The recording is written 1 GB into the file, so everything before it is a hole that reads back
  // as zeros.
  const int out = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (::pwrite(out, recording.data(), recording.size(), off_t{1} << 30) !=
      static_cast<ssize_t>(recording.size())) {
    std::perror("pwrite");
    return;
  }
  ::close(out);

  // The first pass is not stopped and keeps the best whole time. The second raises the flag after
  // 30, 40, 50, 60 and 70 ms (30 + 10 × run for runs 0 to 4) and keeps the worst time from the
  // stop to ExportDone.
  for (const bool stop : {false, true}) {
    double worst = 0, whole = 1e30;
    for (int run = 0; run < 5; ++run) {
      Reporter reporter;
      std::atomic<std::int32_t> flag{0};
      korvelle::stillcast::ExportJob job;
      job.FileDescriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
      // The same start time given to OneFileMedium above, with an end one second later.
      job.Start = 1709287200;
      job.End = 1709287201;
      job.Reporter = &reporter;
      job.StopFlag = &flag;
      job.ExportFolder = (folder / "out").string();
      // No pause between frames, so the export's time is spent walking and exporting alone.
      job.FramePause = std::chrono::milliseconds(0);
      korvelle::stillcast::ExportEngine engine;
      const auto t0 = Clock::now();
      engine.Start(job);
      Clock::time_point stoppedAt = t0;
      if (stop) {
        std::this_thread::sleep_for(std::chrono::milliseconds(30 + 10 * run));
        stoppedAt = Clock::now();
        flag = 1;
      }
      engine.Join();
      {
        std::lock_guard lock(reporter.mutex);
        if (stop) worst = std::max(worst, Seconds(reporter.doneAt - stoppedAt));
        whole = std::min(whole, Seconds(reporter.doneAt - t0));
      }
      // The output folder is emptied after each run, so no run starts with another's files.
      for (const auto& e : fs::directory_iterator(folder / "out")) fs::remove(e.path());
    }
    if (stop) {
      std::printf("STOP-to-return over 1 GB of zeros: worst of 5 %.2f ms (goal 100 ms)\n",
                  worst * 1e3);
    } else {
      std::printf("export of 1 GB of zeros and 2 s of video, not stopped: best of 5 %.0f ms\n",
                  whole * 1e3);
    }
  }
  fs::remove_all(folder);
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  std::vector<std::uint8_t> zeros(256u << 20, 0);
  std::vector<std::uint8_t> random(256u << 20);
  // A fixed seed gives the same random bytes on every run. Filling 8 bytes at a time works because
  // 256 MB is a multiple of 8.
  std::mt19937_64 gen(20261215);
  for (std::size_t i = 0; i < random.size(); i += 8) {
    const std::uint64_t v = gen();
    std::memcpy(random.data() + i, &v, 8);
  }
  ResyncSpeed("zeros", zeros);
  ResyncSpeed("random bytes", random);
  StopToReturn();
  return 0;
}
