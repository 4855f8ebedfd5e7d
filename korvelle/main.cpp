// Korvelle: one instance at a time; its whole user interface is the main window.
#include <QApplication>
#include <QObject>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>

#include "common/playback_time_block.h"
#include "korvelle/gl_driver_cache.h"
#include "korvelle/korvelle_dlg.h"
#include "korvelle/process_heap.h"
#include "platform/media_element.h"
#include "platform/shared_memory_block.h"
#include "platform/single_instance_lock.h"

namespace {

// The guard, held until the process ends: it goes after the components' views of the shared
// playback time (their statics, made later, go first), so a start that waited for this one
// finds the block made afresh.
std::unique_ptr<korvelle::SingleInstanceLock>& Instance() {
  static std::unique_ptr<korvelle::SingleInstanceLock> instance;
  return instance;
}

QtMessageHandler g_qtMessages = nullptr;

// Qt aborts when it cannot open the display. The start says why, leaves none of the named
// objects it took and ends with 1 instead.
void NoDisplay(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type != QtFatalMsg) {
    if (g_qtMessages) {
      g_qtMessages(type, context, text);
    } else {
      std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, text)));
    }
    return;
  }
  // Qt's own line goes on to advise a reinstall; its first sentence says what failed.
  const char* display = std::getenv("DISPLAY");
  std::fprintf(stderr, "korvelle: cannot start: the display%s%s%s cannot be opened (%s)\n",
               display ? " \"" : "", display ? display : "", display ? "\"" : "",
               qPrintable(text.section(QLatin1Char('.'), 0, 0)));
  korvelle::ReleasePlaybackTimeBlock();
  Instance().reset();
  std::fflush(stderr);
  ::_exit(1);
}

}  // namespace

int main(int argc, char** argv) {
  korvelle::app::LimitHeapArenas();
  korvelle::app::TurnOffGlDriverDiskCache();
  // A second start ends at once, silently, before it touches the display; one made while the
  // instance closes waits for it to end. A lock that cannot be made at all says nothing about
  // another instance: the program runs without the guard.
  std::string lockError;
  Instance() = korvelle::SingleInstanceLock::TryAcquire("Velmora DVR Korvelle 1.0", &lockError);
  if (!Instance()) {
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
  g_qtMessages = qInstallMessageHandler(NoDisplay);
  QApplication app(argc, argv);
  qInstallMessageHandler(g_qtMessages);
  QApplication::setQuitOnLastWindowClosed(false);
  int code;
  {
    korvelle::CKorvelleDlg window;
    QObject::connect(&window, &korvelle::CKorvelleDlg::CloseConfirmed, [] {
      if (Instance()) Instance()->Closing();
    });
    window.show();
    code = QApplication::exec();
  }
  // The viewers' streaming threads hold Qt's per-thread data: end them while Qt is still here.
  korvelle::EndMediaThreads();
  return code;
}
