// Korvelle: one instance at a time; its whole user interface is the main window.
#include <QApplication>
#include <cstdio>
#include <string>

#include "korvelle/gl_driver_cache.h"
#include "korvelle/korvelle_dlg.h"
#include "korvelle/process_heap.h"
#include "platform/media_element.h"
#include "platform/single_instance_lock.h"

int main(int argc, char** argv) {
  korvelle::app::LimitHeapArenas();
  korvelle::app::TurnOffGlDriverDiskCache();
  // A second start ends at once, silently, before it touches the display. A lock that cannot
  // be made at all says nothing about another instance: the program runs without the guard.
  std::string lockError;
  auto instance = korvelle::SingleInstanceLock::TryAcquire("Velmora DVR Korvelle 1.0", &lockError);
  if (!instance) {
    if (lockError.empty()) return 0;
    std::fprintf(stderr, "korvelle: starting without the single-instance guard: %s\n",
                 lockError.c_str());
  }

  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  int code;
  {
    korvelle::CKorvelleDlg window;
    window.show();
    code = QApplication::exec();
  }
  // The viewers' streaming threads hold Qt's per-thread data: end them while Qt is still here.
  korvelle::EndMediaThreads();
  return code;
}
