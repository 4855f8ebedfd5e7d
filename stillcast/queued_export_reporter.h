#pragma once
// Hands each report of the export thread to another reporter on the thread of `context` (the
// dialog's, the user-interface thread) with a queued call, so the export thread never waits
// for that thread. `context` must outlive the export thread; reports still queued when it is
// destroyed are dropped.
#include <QObject>

#include "stillcast/export_reporter.h"

namespace korvelle::stillcast {

class QueuedExportReporter : public ExportReporter {
 public:
  // `target` must stay alive as long as `context` does.
  QueuedExportReporter(QObject* context, ExportReporter* target);

  void SetRange(int low, int high) override;
  void SetPosition(int position) override;
  void SetStatusText(const std::string& text) override;
  void ExportDone(int framesWritten, int framesFailed) override;

 private:
  template <typename Call>
  void Queue(Call call);

  QObject* context_;
  ExportReporter* target_;
};

}  // namespace korvelle::stillcast
