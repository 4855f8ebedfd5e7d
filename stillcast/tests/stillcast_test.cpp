/*
 * Tests CStillcast::JpgConvert end to end, using backup files with side files written into the
 * test's temporary folder. Convert runs JpgConvert while a 10 ms Qt timer watches for the modal
 * export dialog and hands it once to a callback, which clicks its controls. The tests then check
 * the returned HRESULT and the value written to retVal.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "platform/testing/test_environment.h"
#include "stillcast/frame_export_dlg.h"
#include "stillcast/stillcast.h"

namespace {

namespace fs = std::filesystem;
using korvelle::stillcast::CFrameExportDlg;
using korvelle::stillcast::CStillcast;

// 2024-03-01 10:00:00 UTC.
constexpr std::int32_t kT = 1709287200;

std::string BackupWithSideFile(const std::string& name, bool sideFile = true) {
  const std::string path = korvelle::testing::TempDir() + "/" + name;
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path) << "x";
  // The side file gives a span from kT to kT + 60 seconds.
  if (sideFile) std::ofstream(path + ".eve") << "S 02N " << kT << "\nE 02N " << kT + 60 << "\n";
  return path;
}

// Runs JpgConvert and, once its dialog is up, `act` on it.
HRESULT Convert(const std::string& file, std::int32_t time, int* retVal,
                const std::function<void(CFrameExportDlg*)>& act, std::string* date = nullptr) {
  CStillcast object;
  bool acted = false;
  std::function<void()> poll;
  QTimer timer;
  timer.setInterval(10);
  // The timer keeps firing during JpgConvert's modal loop and after the dialog closes. `acted`
  // makes `act` run on the first dialog only.
  QObject::connect(&timer, &QTimer::timeout, [&] {
    auto* dialog = qobject_cast<CFrameExportDlg*>(QApplication::activeModalWidget());
    if (dialog == nullptr || acted) return;
    acted = true;
    // The date text is read before `act`, because `act` usually closes the dialog.
    if (date) *date = static_cast<QWidget*>(dialog->Control(CFrameExportDlg::kIdDate))
                          ->property("text").toString().toStdString();
    act(dialog);
  });
  timer.start();
  // JpgConvert blocks while its dialog is modal, so the timer has to be started before this call.
  return object.JpgConvert(file, 1, 2, time, retVal);
}

void ClickOn(CFrameExportDlg* dialog, int id) {
  QWidget* w = dialog->Control(id);
  // The click goes to the centre of the control's own rectangle, which is in widget-local
  // coordinates.
  QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

TEST(Stillcast, CurrentFrameAndOkAnswersOneAndXAnswersZero) {
  const std::string backup = BackupWithSideFile("media/20240301_100000.dvr");
  int retVal = -7;
  std::string date;
  // kT + 50000 lies far past the span's end at kT + 60, and the OK path still answers S_OK with 1.
  EXPECT_EQ(Convert(backup, kT + 50000, &retVal,
                    [](CFrameExportDlg* d) {
                      ClickOn(d, CFrameExportDlg::kIdCurrentFrame);
                      ClickOn(d, CFrameExportDlg::kIdOk);
                    },
                    &date),
            S_OK);
  EXPECT_EQ(retVal, 1);
  EXPECT_EQ(date, "2024.03.01");  // 23:53:20 of that day in UTC

  // Resetting to -7 tells a retVal left untouched apart from one set to 0.
  retVal = -7;
  EXPECT_EQ(Convert(backup, kT, &retVal, [](CFrameExportDlg* d) { ClickOn(d, CFrameExportDlg::kIdCancel); }),
            S_OK);
  EXPECT_EQ(retVal, 0);
  // Current Frame, then x.
  retVal = -7;
  EXPECT_EQ(Convert(backup, kT, &retVal,
                    [](CFrameExportDlg* d) {
                      ClickOn(d, CFrameExportDlg::kIdCurrentFrame);
                      ClickOn(d, CFrameExportDlg::kIdCancel);
                    }),
            S_OK);
  EXPECT_EQ(retVal, 0);
}

// Every failure answers E_FAIL with retVal 0 and shows no dialog.
TEST(Stillcast, FailuresAnswerEFailWithZero) {
  const std::string good = BackupWithSideFile("media/good.dvr");
  struct Case {
    const char* name;
    std::string file;
    std::int32_t time;
  };
  const Case cases[] = {
      {"no such file", korvelle::testing::TempDir() + "/media/none.dvr", kT},
      {"empty path", "", kT},
      {"a path the system cannot open", "/" + std::string(5000, 'p') + "/a.dvr", kT},
      {"no side file", BackupWithSideFile("media/alone.dvr", false), kT},
      {"a drive-letter name", "d:\\media\\good.dvr", kT},
      {"a negative time", good, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int retVal = -7;
    bool shown = false;
    // If a dialog does appear, rejecting it ends JpgConvert's modal loop so the test fails instead
    // of hanging.
    EXPECT_EQ(Convert(c.file, c.time, &retVal, [&](CFrameExportDlg* d) {
                shown = true;
                d->reject();
              }),
              E_FAIL);
    EXPECT_EQ(retVal, 0);
    EXPECT_FALSE(shown);
  }
  CStillcast object;
  // A null retVal pointer is refused with E_POINTER.
  EXPECT_EQ(object.JpgConvert(good, 1, 0, kT, nullptr), E_POINTER);
}

}  // namespace
