// Exported frames per second of the export engine (no pause between frames) against
// `ffmpeg -i <elementary stream> -q:v 5 out%05d.jpg` over the same frames, for 720 x 576 and
// 352 x 240. Run: QT_QPA_PLATFORM=offscreen export_bench [seconds of video, default 20]
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QGuiApplication>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "stillcast/export_engine.h"
#include "stillcast/export_frame_reader.h"
#include "stillcast/export_reporter.h"
#include "tools/mediagen/mediagen.h"

namespace {

namespace fs = std::filesystem;
namespace mg = korvelle::mediagen;
using Clock = std::chrono::steady_clock;

// Start of the generated recording and of every export job's window; the job ends at kStart plus
// the requested seconds.
constexpr std::int64_t kStart = 1709287200;  // 2024-03-01 10:00:00
// Each side is run this many times and only its shortest time is kept, so one slow run from a busy
// machine does not skew the rate.
constexpr int kRepeats = 3;

// Every progress callback discards its arguments, so reporting adds nothing to the engine's
// measured time.
class SilentReporter : public korvelle::stillcast::ExportReporter {
 public:
  void SetRange(int, int) override {}
  void SetPosition(int) override {}
  void SetStatusText(const std::string&) override {}
  void ExportDone(int, int) override {}
};

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Counts only regular files directly inside folder, with each entry adding 0 or 1; this count
// serves as the number of frames a run produced.
std::size_t CountFiles(const fs::path& folder) {
  std::size_t n = 0;
  for (const auto& entry : fs::directory_iterator(folder)) n += entry.is_regular_file();
  return n;
}

// Clearing the folder before each repeat keeps images from an earlier run out of the next count.
void Fresh(const fs::path& folder) {
  fs::remove_all(folder);
  fs::create_directories(folder);
}

// The frames exactly as the export reader hands them to the decoder, one after the other.
std::size_t WriteElementaryStream(const std::string& backup, int dvrType, int channel,
                                  const fs::path& out) {
  const int fd = ::open(backup.c_str(), O_RDONLY | O_CLOEXEC);
  korvelle::stillcast::ExportFrameReader reader(fd, dvrType, channel);
  std::ofstream stream(out, std::ios::binary);
  korvelle::stillcast::ChannelFrame frame;
  std::size_t frames = 0;
  // Writes each channel frame's Length bytes back to back, giving ffmpeg the same input the
  // engine's decoder receives.
  while (reader.ReadNextChannelFrame(&frame)) {
    stream.write(reinterpret_cast<const char*>(reader.FrameData()),
                 static_cast<std::streamsize>(frame.Length));
    ++frames;
  }
  ::close(fd);
  // This count is the reference that both outputs are checked against.
  return frames;
}

// Runs the export job synchronously on this thread and returns its wall time in seconds; the
// number of images written goes to files.
double RunEngine(const std::string& backup, int dvrType, int channel, std::int32_t end,
                 const fs::path& folder, std::size_t* files) {
  Fresh(folder);
  SilentReporter reporter;
  // The stop flag stays 0, so the job runs through to End.
  std::atomic<std::int32_t> stop{0};
  korvelle::stillcast::ExportJob job;
  job.FileDescriptor = ::open(backup.c_str(), O_RDONLY | O_CLOEXEC);
  job.Start = static_cast<std::int32_t>(kStart);
  job.End = end;
  job.Channel = channel;
  job.DvrType = dvrType;
  job.Reporter = &reporter;
  job.StopFlag = &stop;
  job.ExportFolder = folder.string();
  // With no pause between frames, the time measures throughput alone rather than playback pacing.
  job.FramePause = std::chrono::milliseconds(0);
  const auto t0 = Clock::now();
  korvelle::stillcast::ExportThreadProc(job);
  // Only the export itself is timed; folder preparation and file counting fall outside.
  const double s = Seconds(Clock::now() - t0);
  *files = CountFiles(folder);
  return s;
}

double RunFfmpeg(const fs::path& stream, const fs::path& folder, std::size_t* files) {
  Fresh(folder);
  const std::string command = "ffmpeg -nostdin -hide_banner -loglevel error -y -i '" +
                              stream.string() + "' -q:v 5 '" + (folder / "out%05d.jpg").string() +
                              "'";
  // The measured time includes starting the shell and the ffmpeg process as well as decoding and
  // encoding.
  const auto t0 = Clock::now();
  const int rc = std::system(command.c_str());
  const double s = Seconds(Clock::now() - t0);
  // A failing ffmpeg ends the whole bench, because any comparison made without it would be
  // meaningless.
  if (rc != 0) {
    std::fprintf(stderr, "ffmpeg failed (%d); is Debian's ffmpeg installed?\n", rc);
    std::exit(1);
  }
  *files = CountFiles(folder);
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);  // the caption's font needs it
  // A non-numeric argument makes atoi return 0, which is raised to 1 second.
  const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
  // Including the process id in the directory name keeps concurrent runs from sharing files.
  const fs::path work = fs::temp_directory_path() / ("korvelle-export-bench-" + std::to_string(::getpid()));
  fs::create_directories(work);

  std::printf("%-10s %-6s %7s %12s %12s %7s\n", "size", "layout", "frames", "engine fps",
              "ffmpeg fps", "ratio");
  // Two passes: size code 5 in the long layout and code 0 in the short one.
  for (const int code : {5, 0}) {
    const mg::Layout layout = code == 5 ? mg::Layout::Long : mg::Layout::Short;
    mg::ChannelSpec wanted;
    wanted.channel = 1;
    wanted.sizes = {{0, code}};
    wanted.vol = mg::VolMode::Never;
    // An identical channel 0 is recorded alongside, so the reader has to skip its frames while
    // exporting only channel 1.
    mg::ChannelSpec other = wanted;
    other.channel = 0;
    const mg::MediumSpec mediumSpec = mg::OneFileMedium(layout, kStart, seconds, {other, wanted});
    mg::Manifest manifest;
    std::string error;
    const fs::path medium = work / ("medium" + std::to_string(code));
    if (!mg::GenerateMedium(mediumSpec, medium.string(), &manifest, &error)) {
      std::fprintf(stderr, "media generation failed: %s\n", error.c_str());
      return 1;
    }
    const std::string backup = (medium / manifest.files[0].path).string();
    const int dvrType = mg::DvrTypeOf(layout);
    const fs::path stream = work / "channel.m4v";
    const std::size_t frames = WriteElementaryStream(backup, dvrType, 1, stream);

    // Starting at 1e9 seconds lets the first repeat always become the best time.
    double engineBest = 1e9, ffmpegBest = 1e9;
    std::size_t engineFiles = 0, ffmpegFiles = 0;
    for (int i = 0; i < kRepeats; ++i) {
      engineBest = std::min(engineBest, RunEngine(backup, dvrType, 1,
                                                  static_cast<std::int32_t>(kStart + seconds),
                                                  work / "engine", &engineFiles));
      ffmpegBest = std::min(ffmpegBest, RunFfmpeg(stream, work / "ffmpeg", &ffmpegFiles));
    }
    // A mismatch only warns; each rate still divides that side's own file count by its own time.
    if (engineFiles != frames || ffmpegFiles != frames) {
      std::fprintf(stderr, "frame counts differ: stream %zu, engine %zu, ffmpeg %zu\n", frames,
                   engineFiles, ffmpegFiles);
    }
    int width = 0, height = 0;
    mg::SizeOfCode(code, &width, &height);
    // For example, 500 files in 2.5 s gives 200 fps; a ratio above 1 means the engine beat ffmpeg.
    const double engineFps = static_cast<double>(engineFiles) / engineBest;
    const double ffmpegFps = static_cast<double>(ffmpegFiles) / ffmpegBest;
    std::printf("%4dx%-5d %-6s %7zu %12.1f %12.1f %7.2f\n", width, height,
                layout == mg::Layout::Long ? "long" : "short", frames, engineFps, ffmpegFps,
                engineFps / ffmpegFps);
  }
  // Removes the media, the stream and both output folders.
  fs::remove_all(work);
  return 0;
}
