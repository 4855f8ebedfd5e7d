/*
 * Passes each report on to `target` by posting a call to the thread of `context` with a queued
 * invocation, so every method returns before the target runs. Queue copies the target pointer and
 * the call's arguments into the posted lambda.
 */
#include "stillcast/queued_export_reporter.h"

#include <QMetaObject>

namespace korvelle::stillcast {

QueuedExportReporter::QueuedExportReporter(QObject* context, ExportReporter* target)
    : context_(context), target_(target) {}

template <typename Call>
void QueuedExportReporter::Queue(Call call) {
  // A local copy makes the lambda capture the pointer rather than `this`, so a queued call never
  // reads this reporter.
  ExportReporter* target = target_;
  QMetaObject::invokeMethod(context_, [target, call] { call(target); }, Qt::QueuedConnection);
}

void QueuedExportReporter::SetRange(int low, int high) {
  Queue([low, high](ExportReporter* r) { r->SetRange(low, high); });
}
void QueuedExportReporter::SetPosition(int position) {
  Queue([position](ExportReporter* r) { r->SetPosition(position); });
}
void QueuedExportReporter::SetStatusText(const std::string& text) {
  Queue([text](ExportReporter* r) { r->SetStatusText(text); });
}
void QueuedExportReporter::ExportDone(int framesWritten, int framesFailed) {
  Queue([framesWritten, framesFailed](ExportReporter* r) {
    r->ExportDone(framesWritten, framesFailed);
  });
}

}  // namespace korvelle::stillcast
