#pragma once
// `ExportJob`: what the dialog gives the export thread. The dialog fills it before the thread
// starts; the thread keeps its own copy.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>

namespace korvelle::stillcast {

class ExportReporter;

struct ExportJob {
  // The backup file, opened for reading; the export reads it from position 0 and closes it.
  // -1 (an open that failed) makes an export without data.
  int FileDescriptor = -1;
  // Recording time of the first frame wanted; 0: from the channel's first frame.
  std::int32_t Start = 0;
  // Recording time of the last second wanted.
  std::int32_t End = 0;
  std::int32_t Channel = 0;  // 0-based
  std::int32_t DvrType = 0;  // 1: long record layout; any other value: short
  ExportReporter* Reporter = nullptr;
  // Non-zero asks the export to stop; read before every frame, written by the dialog only.
  std::atomic<std::int32_t>* StopFlag = nullptr;
  std::string ExportFolder;
  // Pause after every frame written, which keeps the user interface responsive.
  std::chrono::milliseconds FramePause{10};
};

}  // namespace korvelle::stillcast
