/*
 * Polls the named event on a timer owned by the GUI thread. The event is opened on the first Start
 * and reused after that. Each Start re-arms the one-time debug line. The first poll that finds the
 * event set stops the timer, emits CopyDone and then resets the event.
 */
#include "korvelle/wait_copy_done_thread.h"

#include <QLoggingCategory>

namespace korvelle {

Q_LOGGING_CATEGORY(lcMain, "korvelle.main", QtWarningMsg)

WaitCopyDoneThread::WaitCopyDoneThread(QObject* parent) : QObject(parent) {
  timer_.setInterval(kPollInterval);
  connect(&timer_, &QTimer::timeout, this, &WaitCopyDoneThread::Poll);
}

WaitCopyDoneThread::~WaitCopyDoneThread() = default;

void WaitCopyDoneThread::Start() {
  // If opening fails, event_ stays null. Polls then do nothing, and the next Start tries to open
  // it again.
  if (!event_) event_ = NamedEvent::Open(kEventName);
  announced_ = false;
  timer_.start();
}

void WaitCopyDoneThread::Stop() { timer_.stop(); }

void WaitCopyDoneThread::Poll() {
  if (!announced_) {
    announced_ = true;
    qCDebug(lcMain, "Wair For Single.. Korvelle Dlg[188]");
  }
  if (!event_ || !event_->IsSet()) return;
  // The timer is stopped before the signal, so a handler that ends the box cannot be polled again.
  timer_.stop();
  qCDebug(lcMain, "return Wair For Single.. Korvelle Dlg[191]");
  emit CopyDone();
  event_->Reset();
}

}  // namespace korvelle
