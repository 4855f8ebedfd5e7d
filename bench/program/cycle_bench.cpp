// The program's memory over connect, pick a day, Play, Stop, disconnect cycles: the main window
// with the build's components (found by class id) over the demo medium, driven by clicks as a
// user drives it. Prints the process's RSS before the first cycle and after every 100th, with
// the C heap's memory in use and held by its arenas (real retention grows the first, memory
// kept in the arenas only the second), the threads and the arenas. The goal: RSS flat within
// 5 MB from cycle 50 on.
//
//   xvfb-run -a -s "-screen 0 1280x1024x24" cycle_bench [cycles, default 1000]
//                                                     [ms of play per cycle, default 300]
//                                                     [cycles between reports, default 100]
#include <malloc.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "korvelle/control_ids.h"
#include "korvelle/korvelle_dlg.h"
#include "korvelle/playback_controller.h"
#include "korvelle/process_heap.h"
#include "platform/media_element.h"
#include "platform/registry.h"
#include "platform/testing/test_environment.h"
#include "tools/mediagen/mediagen.h"

namespace {

using namespace korvelle;

// A field of /proc/self/status, as a number (kB for the sizes).
long StatusField(const char* name) {
  std::ifstream status("/proc/self/status");
  const std::string key = std::string(name) + ":";
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + key.size());
  }
  return 0;
}

long RssKb() { return StatusField("VmRSS"); }

// The C heap's arenas (one per thread that allocated at once, up to glibc's limit).
int Arenas() {
  char* text = nullptr;
  std::size_t size = 0;
  FILE* out = open_memstream(&text, &size);
  if (!out) return 0;
  malloc_info(0, out);
  std::fclose(out);
  int arenas = 0;
  for (const char* p = text; (p = std::strstr(p, "<heap nr=")); ++p) ++arenas;
  std::free(text);
  return arenas;
}

void Report(int cycle, long firstKb) {
  const struct mallinfo2 heap = mallinfo2();
  const long rss = RssKb();
  std::printf("%5d  RSS %7.1f MB (%+6.1f)  heap in use %6.1f MB, held %6.1f MB  "
              "threads %3ld  arenas %2d\n",
              cycle, rss / 1024.0, (rss - firstKb) / 1024.0,
              (heap.uordblks + heap.hblkhd) / 1048576.0, (heap.arena + heap.hblkhd) / 1048576.0,
              StatusField("Threads"), Arenas());
  std::fflush(stdout);
}

void Click(CKorvelleDlg& w, int id) { QTest::mouseClick(w.Button(id), Qt::LeftButton); }

// How the window stands, for a step that failed.
std::string Looks(CKorvelleDlg& w, int button) {
  return std::string("button ") + (w.Button(button)->isEnabled() ? "enabled" : "disabled") +
         ", play state " + std::to_string(w.Controller().PlayState()) +
         (w.Controller().Connected() ? ", connected" : ", not connected");
}

// Counts and names a step that did not do what it should.
void Failed(int* failures, int cycle, const char* step, const std::string& why) {
  ++*failures;
  std::printf("cycle %d: %s failed: %s\n", cycle, step, why.c_str());
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  app::LimitHeapArenas();  // as the program's main does
  const int cycles = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000;
  const int playMs = argc > 2 ? std::max(0, std::atoi(argv[2])) : 300;
  const int every = argc > 3 ? std::max(1, std::atoi(argv[3])) : 100;
  testing::TempDir();  // a private registry, namespace and cache for this run
  setenv("QT_QPA_PLATFORM", "xcb", 0);
  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);

  const std::string medium = testing::TempDir() + "/demo";
  std::string error;
  mediagen::Manifest manifest;
  if (!mediagen::GenerateMedium(mediagen::DemoMedium(), medium, &manifest, &error)) {
    std::fprintf(stderr, "cycle_bench: %s\n", error.c_str());
    return 1;
  }
  Registry::SetString(Hive::CurrentUser, "Software\\Velmora\\Vaultkeeper", "ExternalHdd", medium);

  int failures = 0;
  {
    CKorvelleDlg w;
    w.show();
    if (!QTest::qWaitForWindowExposed(&w)) {
      std::fprintf(stderr, "cycle_bench: the window is not shown (no X display?)\n");
      return 1;
    }
    QWidget* calendar = w.HostedWidget(app::kIdDaygrid);
    if (!calendar) {
      std::fprintf(stderr, "cycle_bench: no calendar in this build\n");
      return 1;
    }
    std::printf("cycle  (%d ms of play per cycle)\n", playMs);
    const long firstKb = RssKb();
    // RSS from cycle 50 on: at the printed cycles (the goal) and at every cycle (which also
    // catches what one cycle frees only after its disconnect).
    long least = 0, most = 0, leastAny = 0, mostAny = 0;
    for (int cycle = 0; cycle <= cycles; ++cycle) {
      const bool printed = cycle % every == 0 || cycle == cycles;
      if (printed) Report(cycle, firstKb);
      if (cycle >= 50) {
        const long rss = RssKb();
        if (cycle == 50) least = most = leastAny = mostAny = rss;
        leastAny = std::min(leastAny, rss);
        mostAny = std::max(mostAny, rss);
        if (printed) {
          least = std::min(least, rss);
          most = std::max(most, rss);
        }
      }
      if (cycle == cycles) break;
      const std::string beforeConnect = Looks(w, app::kCmdConnect);
      Click(w, app::kCmdConnect);
      if (!w.Controller().Connected()) {
        Failed(&failures, cycle, "connect", "not connected (before the click: " + beforeConnect + ")");
        continue;
      }
      // 14 March 2024 on the calendar (the month begins on a Friday: row 2, column 4).
      QTest::mouseClick(calendar, Qt::LeftButton, {}, QPoint(20 + 22 * 4 + 10, 51 + 16 * 2 + 8));
      const std::string beforePlay = Looks(w, app::kCmdPlay);
      Click(w, app::kCmdPlay);
      if (w.Controller().PlayState() != app::kPlay) {
        Failed(&failures, cycle, "Play",
               "after the click " + Looks(w, app::kCmdPlay) + " (before: " + beforePlay + ")");
      }
      QTest::qWait(playMs);
      Click(w, app::kCmdStop);
      QTest::qWait(20);
      const std::string beforeDisconnect = Looks(w, app::kCmdConnect);
      Click(w, app::kCmdConnect);
      if (w.Controller().Connected()) {
        Failed(&failures, cycle, "disconnect",
               "still connected (before the click: " + beforeDisconnect + ")");
      }
    }
    std::printf("from cycle 50: RSS range %.1f MB at the printed cycles (goal: at most 5 MB), "
                "%.1f MB at every cycle; %d failed steps\n",
                (most - least) / 1024.0, (mostAny - leastAny) / 1024.0, failures);
  }
  EndMediaThreads();
  return failures ? 1 : 0;
}
