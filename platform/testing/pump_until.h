#pragma once
// Lets a test serve the GUI thread (queued calls, timers, painting) while it waits.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <functional>

namespace korvelle::testing {

// Serves the GUI thread until done() holds or ms milliseconds have passed; false on time-out.
inline bool PumpUntil(const std::function<bool()>& done, int ms) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

}  // namespace korvelle::testing
