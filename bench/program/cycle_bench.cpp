// The program's memory over connect, pick a day, Play, Stop, disconnect cycles: the main window
// with the build's components (found by class id) over the demo medium, driven by clicks as a
// user drives it. Prints the process's RSS and the C heap's use before the first cycle and
// after every 100th; the goal is a flat line after the first 50 cycles (within 5 MB).
//
//   xvfb-run -a -s "-screen 0 1280x1024x24" cycle_bench [cycles, default 1000]
//                                                     [ms of play per cycle, default 300]
#include <malloc.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "korvelle/control_ids.h"
#include "korvelle/korvelle_dlg.h"
#include "korvelle/playback_controller.h"
#include "platform/media_element.h"
#include "platform/registry.h"
#include "platform/testing/test_environment.h"
#include "tools/mediagen/mediagen.h"

namespace {

using namespace korvelle;

long RssKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return 0;
}

void Report(int cycle, long firstKb) {
  const struct mallinfo2 heap = mallinfo2();
  const long rss = RssKb();
  std::printf("%5d  RSS %8.1f MB (%+7.1f)  heap in use %7.1f MB  heap held %7.1f MB\n", cycle,
              rss / 1024.0, (rss - firstKb) / 1024.0,
              (heap.uordblks + heap.hblkhd) / 1048576.0, (heap.arena + heap.hblkhd) / 1048576.0);
  std::fflush(stdout);
}

void Click(CKorvelleDlg& w, int id) { QTest::mouseClick(w.Button(id), Qt::LeftButton); }

}  // namespace

int main(int argc, char** argv) {
  const int cycles = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000;
  const int playMs = argc > 2 ? std::max(0, std::atoi(argv[2])) : 300;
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
    long after50 = 0, least = 0, most = 0;
    for (int cycle = 0; cycle <= cycles; ++cycle) {
      if (cycle % 100 == 0) Report(cycle, firstKb);
      if (cycle >= 50) {
        const long rss = RssKb();
        if (cycle == 50) after50 = least = most = rss;
        least = std::min(least, rss);
        most = std::max(most, rss);
      }
      if (cycle == cycles) break;
      Click(w, app::kCmdConnect);
      if (!w.Controller().Connected()) {
        ++failures;
        continue;
      }
      // 14 March 2024 on the calendar (the month begins on a Friday: row 2, column 4).
      QTest::mouseClick(calendar, Qt::LeftButton, {}, QPoint(20 + 22 * 4 + 10, 51 + 16 * 2 + 8));
      Click(w, app::kCmdPlay);
      if (w.Controller().PlayState() != app::kPlay) ++failures;
      QTest::qWait(playMs);
      Click(w, app::kCmdStop);
      QTest::qWait(20);
      Click(w, app::kCmdConnect);
      if (w.Controller().Connected()) ++failures;
    }
    std::printf("after cycle 50: RSS from %.1f MB, range %.1f MB (goal: at most 5 MB); "
                "%d failed steps\n",
                after50 / 1024.0, (most - least) / 1024.0, failures);
  }
  EndMediaThreads();
  return failures ? 1 : 0;
}
