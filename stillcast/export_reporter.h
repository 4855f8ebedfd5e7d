#pragma once
// What the export thread tells its dialog: the progress bar's range and position, the status
// text and the end report. Called on the export thread; an implementation must not block on
// the user-interface thread (the dialog forwards each call with a queued invocation), so the
// dialog may wait for the thread without a deadlock.
#include <string>

namespace korvelle::stillcast {

class ExportReporter {
 public:
  virtual ~ExportReporter() = default;
  virtual void SetRange(int low, int high) = 0;
  virtual void SetPosition(int position) = 0;
  virtual void SetStatusText(const std::string& text) = 0;
  // The last call of every export: how many JPEG files were written whole, and how many
  // frames went to the writer but left no file (the folder missing, read-only or full).
  virtual void ExportDone(int framesWritten, int framesFailed) = 0;
};

}  // namespace korvelle::stillcast
