#include "stillcast/export_engine.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <optional>
#include <vector>

#include "common/key_frame_gate.h"
#include "common/save_bgr_as_jpeg.h"
#include "common/vol_header_table.h"
#include "stillcast/export_frame_reader.h"
#include "stillcast/export_reporter.h"
#include "stillcast/frame_caption.h"
#include "stillcast/xvid_decoder.h"

namespace korvelle::stillcast {
namespace {

// Every recorder size has rows of a multiple of 4 bytes, so the decoder's rows are packed as
// the JPEG writer takes them.
static_assert(352 * 3 % 4 == 0 && 720 * 3 % 4 == 0);

constexpr int kNarrowWidth = 352;

// 720 x 240 and 720 x 288 pictures keep every (width / 352)-th pixel of each row, rows packed
// at 352 pixels.
int NarrowRows(std::uint8_t* picture, int width, int height) {
  if (!(height < 300 && width > 700)) return width;
  const int step = width / kNarrowWidth;
  const std::size_t oldStride = static_cast<std::size_t>(width) * 3;
  const std::size_t newStride = kNarrowWidth * 3;
  for (std::size_t row = 0; row < static_cast<std::size_t>(height); ++row) {
    const std::uint8_t* from = picture + row * oldStride;
    std::uint8_t* to = picture + row * newStride;
    for (std::size_t i = 0; i < kNarrowWidth; ++i) {
      std::copy_n(from + 3 * i * step, 3, to + 3 * i);
    }
  }
  return kNarrowWidth;
}

void CloseFile(int fd) {
  if (fd >= 0) ::close(fd);
}

}  // namespace

std::string ExportFileName(const std::string& folder, std::int32_t channel, std::int32_t time,
                           int runningNumber) {
  const std::time_t seconds = time;
  std::tm parts{};
  gmtime_r(&seconds, &parts);
  char name[96];
  std::snprintf(name, sizeof name, "/%02d_%04d%02d%02d%02d%02d%02d%02d.jpg", channel + 1,
                parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour,
                parts.tm_min, parts.tm_sec, runningNumber);
  return folder + name;
}

void ExportThreadProc(ExportJob job, DecoderLibraryInit initDecoderLibrary) {
  ExportReporter& reporter = *job.Reporter;
  if (initDecoderLibrary == nullptr) initDecoderLibrary = &XvidDecoder::InitGlobal;
  if (!initDecoderLibrary()) {
    // The dialog waits for this report to leave its exporting state.
    CloseFile(job.FileDescriptor);
    reporter.ExportDone(0, 0);
    return;
  }
  reporter.SetRange(0, 100);
  reporter.SetPosition(0);
  reporter.SetStatusText("0%");

  auto reader = std::make_unique<ExportFrameReader>(job.FileDescriptor, job.DvrType, job.Channel,
                                                    job.StopFlag);
  FrameCaption caption;
  std::unique_ptr<XvidDecoder> decoder;
  std::vector<std::uint8_t> picture;
  std::int32_t code = kNoResolutionCode;
  std::int32_t width = 0;
  std::int32_t height = 0;

  std::int32_t start = job.Start;
  int runningNumber = 0;
  std::int32_t previousTime = 0;
  std::int32_t base = 0;
  int lastPercent = 0;
  bool begun = false;  // a frame went to the writer: the progress has its base
  int filesWritten = 0;
  int filesFailed = 0;
  bool endedPastEnd = false;
  // Damage passed since the channel's last key frame may have taken a frame that the next
  // ones are decoded against.
  KeyFrameGate afterDamage;

  while (job.StopFlag == nullptr || job.StopFlag->load(std::memory_order_relaxed) == 0) {
    ChannelFrame frame;
    const int damagedBefore = reader->DamagedStretches();
    if (!reader->ReadNextChannelFrame(&frame)) break;
    const bool keyFrame = frame.ResolutionCode != kNoResolutionCode;
    if (reader->DamagedStretches() != damagedBefore) afterDamage.Damaged();
    const bool whole = afterDamage.Passes(keyFrame);
    // A frame with a damaged time is decoded for the frames that depend on it, never written.
    bool writeFrame = !frame.TimeDamaged;
    if (writeFrame && start == 0) {
      start = frame.Time;
    } else if (writeFrame && frame.Time < start) {
      continue;
    } else if (writeFrame && frame.Time > job.End) {
      // Past the end only when the recording stays there: a frame whose follower is back
      // inside the interval carries a damaged time.
      const std::optional<std::int32_t> next = reader->PeekNextChannelTime();
      if (!next || *next < start || *next > job.End) break;
      writeFrame = false;
    }
    if (!whole) continue;

    std::int32_t newWidth = width;
    std::int32_t newHeight = height;
    if (ResolutionFromCode(frame.ResolutionCode, &newWidth, &newHeight) &&
        frame.ResolutionCode != code) {
      width = newWidth;
      height = newHeight;
      decoder.reset();
      code = kNoResolutionCode;
      decoder = XvidDecoder::Create(width, height);
      if (!decoder) break;
      // Zeroed, so that nothing of an earlier size or an earlier run can show.
      picture.assign(decoder->Stride() * static_cast<std::size_t>(height + 2), 0);
      code = frame.ResolutionCode;
    }
    // The export begins with the channel's first key frame that carries a size.
    if (!decoder) continue;

    if (!decoder->DecodeFrameToBgr(reader->FrameData(), frame.Length, picture.data())) {
      continue;  // no file, and the running number stays
    }
    if (!writeFrame) continue;

    if (frame.Time != previousTime) {
      runningNumber = 0;
      previousTime = frame.Time;
    }
    const int number = runningNumber++;
    const std::string fileName = ExportFileName(job.ExportFolder, job.Channel, frame.Time, number);

    const int pictureWidth = NarrowRows(picture.data(), width, height);
    caption.Draw(picture.data(), pictureWidth, height, static_cast<std::size_t>(pictureWidth) * 3,
                 FrameCaption::Text(job.Channel, frame.Time));
    // A file that cannot be written fails that frame only; the writer leaves no part of it.
    if (SaveBgrAsJpeg(picture.data(), pictureWidth, height, fileName, 0) == 1) {
      ++filesWritten;
    } else {
      ++filesFailed;
    }

    if (!begun) {
      base = frame.Time;
      start = frame.Time;
      begun = true;
    }
    if (frame.Time > job.End) {  // only when the export began with start 0
      reporter.SetPosition(100);
      endedPastEnd = true;
      break;
    }
    const std::int64_t span = std::int64_t{job.End} - base;
    const int percent =
        span == 0 ? 100 : static_cast<int>((std::int64_t{frame.Time} - base) * 100 / span);
    if (percent != lastPercent) {
      reporter.SetPosition(percent);
      reporter.SetStatusText(std::to_string(percent) + "%");
      lastPercent = percent;
    }
    if (job.FramePause.count() > 0) std::this_thread::sleep_for(job.FramePause);
  }
  if (begun && !endedPastEnd) reporter.SetPosition(100);

  decoder.reset();
  reader.reset();
  CloseFile(job.FileDescriptor);
  reporter.ExportDone(filesWritten, filesFailed);
}

ExportEngine::~ExportEngine() {
  RequestStop();
  Join();
}

bool ExportEngine::Start(const ExportJob& job) {
  if (thread_.joinable() || job.Reporter == nullptr) return false;
  stopFlag_ = job.StopFlag;
  thread_ = std::thread([job] { ExportThreadProc(job); });
  return true;
}

void ExportEngine::RequestStop() {
  if (thread_.joinable() && stopFlag_ != nullptr) stopFlag_->store(1, std::memory_order_relaxed);
}

void ExportEngine::Join() {
  if (thread_.joinable()) thread_.join();
}

}  // namespace korvelle::stillcast
