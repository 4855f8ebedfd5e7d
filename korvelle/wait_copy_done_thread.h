#pragma once
// WaitCopyDoneThread: watches the named manual-reset event "COPY_DONE", which the file
// manager sets when its quick-access preparation of a CD/DVD is complete. It polls every
// 100 ms on the GUI thread's timer (no thread of its own), so it cannot outlive the box
// that owns it and reaches that box only while it is up. Once the event is seen set it
// reports CopyDone, resets the event and stops.
//
// The two debug lines go to the logging category "korvelle.main" (debug level, off unless
// enabled: QT_LOGGING_RULES="korvelle.main.debug=true").
#include <QObject>
#include <QTimer>
#include <memory>

#include "platform/named_event.h"

namespace korvelle {

class WaitCopyDoneThread : public QObject {
  Q_OBJECT

 public:
  static constexpr int kPollInterval = 100;
  static constexpr const char* kEventName = "COPY_DONE";

  explicit WaitCopyDoneThread(QObject* parent = nullptr);
  ~WaitCopyDoneThread() override;

  void Start();
  void Stop();
  bool IsRunning() const { return timer_.isActive(); }

 signals:
  void CopyDone();

 private:
  void Poll();

  std::unique_ptr<NamedEvent> event_;
  QTimer timer_;
  bool announced_ = false;
};

}  // namespace korvelle
