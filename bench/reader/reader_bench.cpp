// Frames per second of forward play through the reader, against a plain loop of preads of
// the same video records (header and stored payload) from the same file, in the same run.
// The file manager is the scripted fake, answering from the generator's manifest.
//
// Times are the CPU time of the reading thread (user and system), so that the waits of a
// loaded machine stay out of them. Each figure is the median of `trials` timings, the
// reader's and the pread loop's taken in turn, each of enough passes to last tens of
// milliseconds (one pass takes under a millisecond: a single one says more about the
// machine's moment than about the reader); the spread of the trials is printed beside it.
//
//   reader_bench [seconds of recording, default 120] [reader passes per trial, default 200]
//                [trials, default 21]
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "common/backup_record.h"
#include "source/backup_stream_reader.h"
#include "source/tests/manifest_script.h"
#include "tools/mediagen/mediagen.h"

namespace {

using namespace korvelle;

// CPU time of this thread.
double ThreadSeconds() {
  timespec t{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

struct Result {
  double fps = 0;
  long frames = 0;
};

Result RunReader(const std::string& path, const mediagen::Manifest& manifest, int rounds) {
  const mediagen::ManifestFile& file = manifest.files[0];
  auto vault = testing::FakeVaultkeeper::Create();
  testing::ScriptFromManifest(vault.Get(), file, manifest.layout, 0);
  CBackupStreamReader reader;
  reader.Open(path);
  reader.SetVaultkeeperObject(vault.Get());
  reader.SetDvrType(manifest.dvrType);
  reader.SetChannelIndex(0);
  reader.SetAudioSelect(2);
  std::vector<std::uint8_t> buffer(CBackupStreamReader::kFrameBufferSize);
  long frames = 0;
  const double start = ThreadSeconds();
  for (int round = 0; round < rounds; ++round) {
    reader.SetCurrentTime(static_cast<std::int32_t>(file.startTime));
    reader.SetPlaybackMode(1);
    reader.OpenFile();
    reader.SetVideoPosition(reader.LookupPositionAtTime(reader.GetCurrentTime()));
    int length, kind, seconds, ms, delay;
    for (;;) {
      const HRESULT hr = reader.ReadVideoFrame(buffer.data(), &length, &kind, &seconds, &ms, &delay);
      if (hr == S_OK) ++frames;
      if (FAILED(hr)) break;
    }
    reader.Close();
    vault->ClearCalls();
  }
  const double s = ThreadSeconds() - start;
  return {frames / s, frames};
}

Result RunPread(const std::string& path, const mediagen::Manifest& manifest, int rounds) {
  const auto frames = testing::ChannelFrames(manifest.files[0], 0);
  const RecordLayout layout =
      manifest.layout == mediagen::Layout::Long ? RecordLayout::Long : RecordLayout::Short;
  const std::size_t head = VideoHeaderSize(layout);
  std::vector<std::uint8_t> header(head);
  std::vector<std::uint8_t> buffer(CBackupStreamReader::kFrameBufferSize);
  long count = 0;
  const double start = ThreadSeconds();
  for (int round = 0; round < rounds; ++round) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    for (const auto* r : frames) {
      const auto stored = StoredPayloadLength(layout, r->payloadLength);
      if (::pread(fd, header.data(), head, static_cast<off_t>(r->offset)) !=
          static_cast<ssize_t>(head))
        break;
      if (::pread(fd, buffer.data(), stored, static_cast<off_t>(r->offset + head)) !=
          static_cast<ssize_t>(stored))
        break;
      ++count;
    }
    ::close(fd);
  }
  const double s = ThreadSeconds() - start;
  return {count / s, count};
}

// Median, lowest and highest of the trials.
struct Spread {
  double median = 0, low = 0, high = 0;
};
Spread SpreadOf(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return {v[v.size() / 2], v.front(), v.back()};
}

}  // namespace

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 120;
  const int rounds = std::max(1, argc > 2 ? std::atoi(argv[2]) : 200);
  const int trials = std::max(1, argc > 3 ? std::atoi(argv[3]) : 21);
  // The pread loop is several times slower per frame: fewer passes make a trial as long.
  const int preadRounds = std::max(1, rounds / 5);
  const std::string folder =
      (std::filesystem::temp_directory_path() / ("korvelle-reader-bench-" + std::to_string(::getpid())))
          .string();
  for (const mediagen::Layout layout : {mediagen::Layout::Long, mediagen::Layout::Short}) {
    mediagen::MediumSpec mediumSpec = mediagen::RealisticMedium(layout);
    mediumSpec.files[0].seconds = seconds;
    mediumSpec.quantizer = 31;
    if (mediumSpec.files[0].channels.size() > 4) mediumSpec.files[0].channels.resize(4);
    mediagen::Manifest manifest;
    std::string error;
    if (!mediagen::GenerateMedium(mediumSpec, folder, &manifest, &error)) {
      std::fprintf(stderr, "generating the medium failed: %s\n", error.c_str());
      return 1;
    }
    const std::string path = folder + "/" + manifest.files[0].path;
    RunPread(path, manifest, 1);  // warm the page cache
    RunReader(path, manifest, rounds);
    std::vector<double> readerFps, preadFps, ratios;
    long frames = 0;
    for (int t = 0; t < trials; ++t) {
      const Result reference = RunPread(path, manifest, preadRounds);
      const Result reader = RunReader(path, manifest, rounds);
      readerFps.push_back(reader.fps);
      preadFps.push_back(reference.fps);
      ratios.push_back(reader.fps / reference.fps);
      frames = reader.frames / rounds;
    }
    const Spread r = SpreadOf(readerFps), p = SpreadOf(preadFps), q = SpreadOf(ratios);
    std::printf("%s layout, channel 0 of %zu, %ld frames per pass, %d x %d passes\n",
                layout == mediagen::Layout::Long ? "long" : "short",
                mediumSpec.files[0].channels.size(), frames, trials, rounds);
    std::printf("  reader forward play: %10.0f frames/s  (trials %.0f-%.0f)\n", r.median, r.low,
                r.high);
    std::printf("  plain pread loop:    %10.0f frames/s  (trials %.0f-%.0f)\n", p.median, p.low,
                p.high);
    std::printf("  ratio reader/pread:  %10.3f\n", q.median);
  }
  std::filesystem::remove_all(folder);
  return 0;
}
