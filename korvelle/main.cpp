// Korvelle: one instance at a time; its whole user interface is the main window.
#include <QApplication>
#include <cstdio>
#include <string>

#include "common/playback_time_block.h"
#include "korvelle/gl_driver_cache.h"
#include "korvelle/korvelle_dlg.h"
#include "korvelle/process_heap.h"
#include "platform/media_element.h"
#include "platform/shared_memory_block.h"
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

  // The controls share the playback time in shared memory; without it play would run with a
  // timeline that never follows. A full /dev/shm is said and ends the start.
  {
    std::string error;
    if (!korvelle::SharedMemoryBlock::Open(korvelle::kPlaybackTimeBlockName,
                                           sizeof(korvelle::PlaybackTimeBlock), &error)) {
      std::fprintf(stderr, "korvelle: cannot start: %s\n", error.c_str());
      return 1;
    }
  }

  // The stop puts the time of the frame on screen into the shared playback time.
  korvelle::PlaybackTimeBlockModuleScope playbackTime;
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
