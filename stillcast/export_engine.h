#pragma once
// The export engine: on a thread of its own it reads one channel's frames of a backup file,
// keeps those of the requested interval, decodes them with XviD, captions them with channel,
// date and time, and writes each as a JPEG file named after the channel, the frame's time and
// a running number within that second.
#include <string>
#include <thread>

#include "stillcast/export_job.h"

namespace korvelle::stillcast {

// The decoder library's global initialisation (XvidDecoder::InitGlobal unless a test stands
// in a failing one).
using DecoderLibraryInit = bool (*)();

// The thread's work, start to end report; callable on any thread.
void ExportThreadProc(ExportJob job, DecoderLibraryInit initDecoderLibrary = nullptr);

// "%s/%02d_%04d%02d%02d%02d%02d%02d%02d.jpg": folder, channel + 1, the UTC date and time of
// `time` and the running number.
std::string ExportFileName(const std::string& folder, std::int32_t channel, std::int32_t time,
                           int runningNumber);

// Owns one export thread at a time.
class ExportEngine {
 public:
  ExportEngine() = default;
  // Asks a running export to stop and waits for it.
  ~ExportEngine();
  ExportEngine(const ExportEngine&) = delete;
  ExportEngine& operator=(const ExportEngine&) = delete;

  // Starts the export thread; false while an earlier one has not been joined.
  bool Start(const ExportJob& job);
  // Raises the job's stop flag; the thread ends before its next frame and sends its end
  // report. Does not wait.
  void RequestStop();
  // Waits for the thread. After the end report this returns at once.
  void Join();
  bool Started() const { return thread_.joinable(); }

 private:
  std::thread thread_;
  std::atomic<std::int32_t>* stopFlag_ = nullptr;
};

}  // namespace korvelle::stillcast
