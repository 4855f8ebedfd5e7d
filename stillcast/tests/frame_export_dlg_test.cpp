#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "common/export_folders.h"
#include "common/testing/jpeg_file_reader.h"
#include "common/testing/unwritable_folder.h"
#include "platform/registry.h"
#include "platform/testing/test_environment.h"
#include "stillcast/export_button.h"
#include "stillcast/frame_export_dlg.h"
#include "stillcast/tests/damaged_medium.h"
#include "tools/mediagen/mediagen.h"

namespace {

namespace fs = std::filesystem;
namespace mg = korvelle::mediagen;
using korvelle::stillcast::CExportButton;
using korvelle::stillcast::CFrameExportDlg;
using korvelle::stillcast::DialogDate;
using korvelle::stillcast::SpanFile;
using Dlg = CFrameExportDlg;

// 2024-03-01 10:00:00 UTC.
constexpr std::int32_t kT = 1709287200;
const DialogDate kDate{2024, 3, 1};

bool WaitUntil(const std::function<bool()>& done, int ms = 30000) {
  for (int waited = 0; !done() && waited < ms; waited += 10) QTest::qWait(10);
  return done();
}

std::string NewFolder(const std::string& name) {
  const std::string folder = korvelle::testing::TempDir() + "/" + name;
  fs::remove_all(folder);
  fs::create_directories(folder);
  return folder;
}

std::vector<std::string> JpegNames(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

std::optional<mg::FrameIdentity> IdentityIn(const std::string& path) {
  const auto picture = korvelle::testing::ReadJpegFile(path);
  return mg::ReadFrameIdentity(picture.bgr.data(), picture.width, picture.height, picture.width * 3,
                               false);
}

struct Message {
  std::string text, caption;
};

// A dialog shown on the screen, its message boxes and folder browser replaced by recorders.
struct Harness {
  std::unique_ptr<Dlg> dialog = std::make_unique<Dlg>();
  std::vector<Message> messages;
  std::vector<std::optional<std::string>> pickerAnswers;
  int browsed = 0;
  bool enabledWhileBrowsing = true;

  Harness(const std::string& backup, const SpanFile& span, std::int32_t dvrType = 1,
          std::int32_t channel = 2, DialogDate date = kDate) {
    dialog->SetBackupFile(backup, span);
    dialog->SetExportParameters(dvrType, channel, date);
    dialog->SetFramePause(std::chrono::milliseconds(0));
    dialog->SetMessageShower([this](QWidget*, const QString& text, const QString& caption) {
      messages.push_back({text.toStdString(), caption.toStdString()});
    });
    dialog->SetFolderPicker([this](QWidget*) -> std::optional<std::string> {
      enabledWhileBrowsing = dialog->isEnabled();
      return pickerAnswers.at(static_cast<std::size_t>(browsed++));
    });
    dialog->Initialise();
    dialog->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
  }

  QWidget* At(int id) { return dialog->Control(id); }
  template <typename T>
  T* As(int id) { return static_cast<T*>(dialog->Control(id)); }
  std::string Status() { return As<QLabel>(Dlg::kIdStatus)->text().toStdString(); }
  void Click(int id) { QTest::mouseClick(At(id), Qt::LeftButton, {}, At(id)->rect().center()); }
  // Start h:m:s and end h:m:s in the six lists.
  void SetTimes(int sh, int sm, int ss, int eh, int em, int es) {
    As<QComboBox>(Dlg::kIdStartHour)->setCurrentIndex(sh);
    As<QComboBox>(Dlg::kIdStartMinute)->setCurrentIndex(sm);
    As<QComboBox>(Dlg::kIdStartSecond)->setCurrentIndex(ss);
    As<QComboBox>(Dlg::kIdEndHour)->setCurrentIndex(eh);
    As<QComboBox>(Dlg::kIdEndMinute)->setCurrentIndex(em);
    As<QComboBox>(Dlg::kIdEndSecond)->setCurrentIndex(es);
  }
  // The idle or exporting pattern of OK, x and STOP.
  void ExpectButtons(bool exporting) {
    EXPECT_EQ(At(Dlg::kIdOk)->isEnabled(), !exporting);
    EXPECT_EQ(At(Dlg::kIdCancel)->isEnabled(), !exporting);
    EXPECT_EQ(At(Dlg::kIdStop)->isEnabled(), exporting);
    EXPECT_EQ(dialog->Exporting(), exporting);
  }
};

SpanFile Span(std::int32_t start, std::int32_t end) {
  SpanFile span;
  span.SpanStart = start;
  span.SpanEnd = end;
  return span;
}

const int kIntervalControls[] = {Dlg::kIdBrowseExport, Dlg::kIdStartHour, Dlg::kIdStartMinute,
                                 Dlg::kIdStartSecond,  Dlg::kIdEndHour,   Dlg::kIdEndMinute,
                                 Dlg::kIdEndSecond};

TEST(FrameExportDlg, OpensInIntervalModeWithTheDayChannelListsAndFolders) {
  const std::string longFolder = "/media/" + std::string(300, 'k');
  korvelle::WriteExportFolder(korvelle::kConvertCurFramePositionKey, longFolder);
  Harness h("/nowhere.dvr", Span(kT, kT + 60), 1, 4);
  EXPECT_EQ(h.dialog->size(), QSize(385, 350));
  // Tahoma 10 points at 96 dpi, in every control.
  for (const int id : {Dlg::kIdChannel, Dlg::kIdStatus, Dlg::kIdInterval, Dlg::kIdStartHour})
    EXPECT_EQ(QFontInfo(h.At(id)->font()).pixelSize(), 13) << id;
  EXPECT_EQ(h.As<QLabel>(Dlg::kIdDate)->text(), "2024.03.01");
  EXPECT_EQ(h.As<QLabel>(Dlg::kIdChannel)->text(), "5");
  for (const int id : {Dlg::kIdStartHour, Dlg::kIdEndHour}) {
    EXPECT_EQ(h.As<QComboBox>(id)->count(), 24);
    EXPECT_EQ(h.As<QComboBox>(id)->itemText(23), "23");
  }
  for (const int id : {Dlg::kIdStartMinute, Dlg::kIdStartSecond, Dlg::kIdEndMinute, Dlg::kIdEndSecond}) {
    EXPECT_EQ(h.As<QComboBox>(id)->count(), 60);
  }
  EXPECT_EQ(h.As<QComboBox>(Dlg::kIdStartHour)->currentText(), "0");
  EXPECT_EQ(h.As<QComboBox>(Dlg::kIdEndHour)->currentText(), "23");
  EXPECT_EQ(h.As<QComboBox>(Dlg::kIdEndMinute)->currentText(), "59");
  EXPECT_EQ(h.As<QComboBox>(Dlg::kIdEndSecond)->currentText(), "59");
  EXPECT_TRUE(h.As<QRadioButton>(Dlg::kIdInterval)->isChecked());
  EXPECT_FALSE(h.As<QRadioButton>(Dlg::kIdCurrentFrame)->isChecked());
  for (const int id : kIntervalControls) EXPECT_TRUE(h.At(id)->isEnabled()) << id;
  EXPECT_FALSE(h.At(Dlg::kIdBrowseFrame)->isEnabled());
  h.ExpectButtons(false);
  EXPECT_EQ(h.As<QLabel>(Dlg::kIdStatus)->text(), "");
  // No stored export folder: the home folder, written back; a long stored one is used as is.
  EXPECT_EQ(h.dialog->ExportFolder(), korvelle::DefaultExportFolder());
  EXPECT_EQ(korvelle::Registry::GetString(korvelle::Hive::LocalMachine,
                                          korvelle::kConvertFilePositionKey, "Path"),
            korvelle::DefaultExportFolder());
  EXPECT_EQ(h.dialog->FrameFolder(), longFolder);
  EXPECT_EQ(h.As<QLineEdit>(Dlg::kIdFrameFolder)->text().toStdString(), longFolder);
  EXPECT_EQ(korvelle::Registry::GetString(korvelle::Hive::LocalMachine,
                                          korvelle::kConvertCurFramePositionKey, "Path"),
            longFolder);
}

// The enabled controls follow the checked radio button whichever way it was checked; a release
// outside a mode button changes nothing; OK acts on the checked one.
TEST(FrameExportDlg, ModeButtonsSwitchTheControlsWithTheCheck) {
  Harness h("/nowhere.dvr", Span(kT, kT + 60));
  const auto expectMode = [&](bool interval) {
    EXPECT_EQ(h.As<QRadioButton>(Dlg::kIdInterval)->isChecked(), interval);
    for (const int id : kIntervalControls) EXPECT_EQ(h.At(id)->isEnabled(), interval) << id;
    EXPECT_EQ(h.At(Dlg::kIdBrowseFrame)->isEnabled(), !interval);
  };
  h.Click(Dlg::kIdCurrentFrame);
  expectMode(false);
  // Pressed on Interval, released outside it.
  QWidget* interval = h.At(Dlg::kIdInterval);
  QTest::mousePress(interval, Qt::LeftButton, {}, interval->rect().center());
  QTest::mouseRelease(interval, Qt::LeftButton, {}, QPoint(-40, -40));
  expectMode(false);
  h.As<QRadioButton>(Dlg::kIdInterval)->setChecked(true);  // as the arrow keys do
  expectMode(true);
  h.Click(Dlg::kIdCurrentFrame);
  h.Click(Dlg::kIdOk);
  EXPECT_FALSE(h.dialog->isVisible());
  EXPECT_EQ(h.dialog->result(), Dlg::kResultCurrentFrame);
}

TEST(FrameExportDlg, EndsWithTwoOnXAndEscAndWithOneOnEnterInCurrentFrameMode) {
  {
    Harness h("/nowhere.dvr", Span(kT, kT + 60));
    h.Click(Dlg::kIdCancel);
    EXPECT_FALSE(h.dialog->isVisible());
    EXPECT_EQ(h.dialog->result(), Dlg::kResultCancel);
  }
  {
    Harness h("/nowhere.dvr", Span(kT, kT + 60));
    QTest::keyClick(h.dialog.get(), Qt::Key_Escape);
    EXPECT_FALSE(h.dialog->isVisible());
    EXPECT_EQ(h.dialog->result(), Dlg::kResultCancel);
  }
  {
    Harness h("/nowhere.dvr", Span(kT, kT + 60));
    h.Click(Dlg::kIdCurrentFrame);
    QTest::keyClick(h.dialog.get(), Qt::Key_Return);
    EXPECT_FALSE(h.dialog->isVisible());
    EXPECT_EQ(h.dialog->result(), Dlg::kResultCurrentFrame);
  }
}

TEST(FrameExportDlg, BadIntervalsAreRefusedWithTheirMessages) {
  Harness h("/nowhere.dvr", Span(kT, kT + 3600));  // 10:00:00 - 11:00:00
  struct Case {
    int sh, sm, ss, eh, em, es;
    const char* message;
  };
  const Case cases[] = {
      {10, 0, 0, 9, 0, 0, "End Time must be later than StartTime"},
      {10, 0, 0, 10, 0, 0, "End Time must be later than StartTime"},
      {11, 0, 1, 12, 0, 0, "There are no backup data"},
      {8, 0, 0, 9, 59, 59, "There are no backup data"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    h.messages.clear();
    h.SetTimes(c.sh, c.sm, c.ss, c.eh, c.em, c.es);
    h.Click(Dlg::kIdOk);
    ASSERT_EQ(h.messages.size(), 1u);
    EXPECT_EQ(h.messages[0].text, c.message);
    EXPECT_EQ(h.messages[0].caption, "Error");
    h.ExpectButtons(false);
    EXPECT_TRUE(h.dialog->isVisible());
  }
}

// "..." writes the chosen folder into the registry at once; a cancelled browser changes
// nothing; the dialog is disabled while the browser runs and enabled again after.
TEST(FrameExportDlg, BrowseWritesTheFolderAtOnce) {
  Harness h("/nowhere.dvr", Span(kT, kT + 60));
  const std::string exportTo = NewFolder("chosen export"), frameTo = NewFolder("chosen frame");
  h.pickerAnswers = {exportTo, std::nullopt, frameTo};
  const auto stored = [](const char* key) {
    return korvelle::Registry::GetString(korvelle::Hive::LocalMachine, key, "Path");
  };
  h.Click(Dlg::kIdBrowseExport);
  EXPECT_FALSE(h.enabledWhileBrowsing);
  EXPECT_TRUE(h.dialog->isEnabled());
  EXPECT_EQ(stored(korvelle::kConvertFilePositionKey), exportTo);
  EXPECT_EQ(h.As<QLineEdit>(Dlg::kIdExportFolder)->text().toStdString(), exportTo);
  h.Click(Dlg::kIdBrowseExport);  // cancelled
  EXPECT_EQ(stored(korvelle::kConvertFilePositionKey), exportTo);
  EXPECT_EQ(h.dialog->ExportFolder(), exportTo);
  h.Click(Dlg::kIdCurrentFrame);
  h.Click(Dlg::kIdBrowseFrame);
  EXPECT_EQ(stored(korvelle::kConvertCurFramePositionKey), frameTo);
  EXPECT_EQ(h.dialog->FrameFolder(), frameTo);
  // Left with x: the folders stay stored.
  h.Click(Dlg::kIdCancel);
  EXPECT_EQ(stored(korvelle::kConvertFilePositionKey), exportTo);
  EXPECT_EQ(stored(korvelle::kConvertCurFramePositionKey), frameTo);
  EXPECT_EQ(h.browsed, 3);
}

// A generated file exported through the dialog: the JPEG files of every frame of the interval,
// each showing its own frame; then the same over copies with a damaged stretch, which write
// every intact frame and no frame decoded against one that the damage took.
TEST(FrameExportDlg, ExportsEveryFrameOfTheIntervalAndEveryIntactOneOfADamagedCopy) {
  using korvelle::stillcast::testing::kDamagedChannel;
  using korvelle::stillcast::testing::kDamagedSeconds;
  for (const mg::Layout layout : {mg::Layout::Long, mg::Layout::Short}) {
    SCOPED_TRACE(layout == mg::Layout::Long ? "long" : "short");
    const auto m = korvelle::stillcast::testing::MakeDamagedMedium(
        layout, kT, korvelle::testing::TempDir() + "/dialog-medium");
    ASSERT_FALSE(m.intact.empty());
    const auto span = SpanFile::Read(m.backup);
    ASSERT_TRUE(span.has_value());

    for (const bool damaged : {false, true}) {
      SCOPED_TRACE(damaged ? "damaged copy" : "whole file");
      const std::string out = NewFolder(damaged ? "dialog-damaged" : "dialog-whole");
      korvelle::WriteExportFolder(korvelle::kConvertFilePositionKey, out);
      Harness h(damaged ? m.damaged : m.backup, *span, mg::DvrTypeOf(layout), kDamagedChannel);
      // 10:00:01 - 10:00:06: the first and the last second of the file stay out.
      h.SetTimes(10, 0, 1, 10, 0, kDamagedSeconds - 2);
      h.Click(Dlg::kIdOk);
      h.ExpectButtons(true);
      ASSERT_TRUE(WaitUntil([&] { return !h.dialog->Exporting(); }));
      EXPECT_EQ(h.Status(), "Complete!");
      EXPECT_EQ(h.As<QProgressBar>(Dlg::kIdProgress)->value(), 100);
      EXPECT_TRUE(h.messages.empty());
      h.ExpectButtons(false);

      std::set<std::pair<std::int64_t, int>> wanted;
      for (const auto& f : damaged ? m.intact : m.all) {
        if (f.identity.recordTime < kT + 1 || f.identity.recordTime > kT + kDamagedSeconds - 2) continue;
        if (!f.clean) continue;
        wanted.insert({f.identity.recordTime, f.identity.frameNumber});
      }
      const std::vector<std::string> names = JpegNames(out);
      EXPECT_EQ(names.size(), wanted.size());
      std::set<std::pair<std::int64_t, int>> seen;
      for (const std::string& name : names) {
        const auto id = IdentityIn(out + "/" + name);
        EXPECT_TRUE(id.has_value()) << name;
        if (!id) continue;
        EXPECT_EQ(id->channel, kDamagedChannel);
        seen.insert({id->recordTime, id->frameNumber});
        // Named after its channel and second.
        EXPECT_EQ(name.substr(0, 3), "04_") << name;
      }
      EXPECT_EQ(seen, wanted);
    }
  }
}

// A medium long enough to stop in the middle of its export.
struct LongMedium {
  std::string backup;
  SpanFile span;
};
LongMedium MakeLongMedium() {
  mg::ChannelSpec channel;
  channel.channel = 2;
  channel.fps = 10;
  channel.audio = false;
  mg::Manifest manifest;
  const std::string folder = korvelle::testing::TempDir() + "/long-medium";
  EXPECT_TRUE(mg::GenerateMedium(mg::OneFileMedium(mg::Layout::Long, kT, 20, {channel}), folder, &manifest));
  LongMedium m;
  m.backup = folder + "/" + manifest.files[0].path;
  m.span = *SpanFile::Read(m.backup);
  return m;
}

// STOP shows "Stopped!" at once and the export's late reports change nothing; while the
// export runs nothing ends the dialog or starts a second export.
TEST(FrameExportDlg, StopDuringAnExportAndNoWayOutMeanwhile) {
  const LongMedium m = MakeLongMedium();
  korvelle::WriteExportFolder(korvelle::kConvertFilePositionKey, NewFolder("stopped"));
  Harness h(m.backup, m.span);
  h.dialog->SetFramePause(std::chrono::milliseconds(40));
  h.Click(Dlg::kIdOk);
  ASSERT_TRUE(WaitUntil([&] { return h.Status() != "" && h.Status() != "0%"; }));
  h.ExpectButtons(true);

  QTest::keyClick(h.dialog.get(), Qt::Key_Escape);
  QTest::keyClick(h.dialog.get(), Qt::Key_Return);
  h.Click(Dlg::kIdCancel);  // disabled
  h.Click(Dlg::kIdOk);      // disabled
  h.dialog->close();
  h.dialog->reject();
  EXPECT_TRUE(h.dialog->isVisible());
  h.ExpectButtons(true);

  h.Click(Dlg::kIdStop);
  EXPECT_EQ(h.Status(), "Stopped!");
  h.ExpectButtons(false);
  QTest::qWait(300);  // whatever the export had queued
  EXPECT_EQ(h.Status(), "Stopped!");
  EXPECT_TRUE(h.messages.empty());
  h.ExpectButtons(false);

  // A new export runs to its end.
  h.dialog->SetFramePause(std::chrono::milliseconds(0));
  h.Click(Dlg::kIdOk);
  ASSERT_TRUE(WaitUntil([&] { return !h.dialog->Exporting(); }));
  EXPECT_EQ(h.Status(), "Complete!");
  h.Click(Dlg::kIdCancel);
  EXPECT_EQ(h.dialog->result(), Dlg::kResultCancel);
}

// An interval inside the span but without a frame of the channel, and a backup file that
// cannot be opened: the export's end report brings "There are no backup data".
TEST(FrameExportDlg, AnExportWithoutFramesSaysThereAreNoBackupData) {
  const LongMedium m = MakeLongMedium();
  korvelle::WriteExportFolder(korvelle::kConvertFilePositionKey, NewFolder("none"));
  for (const auto& [backup, channel] : {std::pair{m.backup, 9}, std::pair{m.backup + ".gone", 2}}) {
    SCOPED_TRACE(backup);
    Harness h(backup, m.span, 1, channel);
    h.Click(Dlg::kIdOk);
    ASSERT_TRUE(WaitUntil([&] { return !h.dialog->Exporting(); }));
    ASSERT_EQ(h.messages.size(), 1u);
    EXPECT_EQ(h.messages[0].text, "There are no backup data");
    EXPECT_EQ(h.messages[0].caption, "Error");
    EXPECT_NE(h.Status(), "Complete!");
    h.ExpectButtons(false);
  }
  EXPECT_TRUE(JpegNames(korvelle::testing::TempDir() + "/none").empty());
}

// Frames that leave no file never end in "Complete!": the dialog says how many frames of the
// export could not be written and into which folder, and goes idle as after STOP. The folder
// is chosen with "..." and then made unwritable: it vanishes, is read-only or full, or one
// file's name is taken by a folder.
TEST(FrameExportDlg, AnExportWithFramesNotWrittenSaysHowManyAndWhere) {
  using korvelle::testing::UnwritableFolder;
  using Kind = UnwritableFolder::Kind;
  const LongMedium m = MakeLongMedium();
  struct Case {
    std::optional<Kind> kind;  // none: one name taken
    int failed;
  };
  const Case cases[] = {{Kind::Missing, 10}, {Kind::ReadOnly, 10}, {Kind::Full, 10}, {{}, 1}};
  int unavailable = 0;
  int index = 0;
  for (const Case& c : cases) {
    const char* what = c.kind ? UnwritableFolder::Name(*c.kind) : "one name taken";
    SCOPED_TRACE(what);
    const std::string base = korvelle::testing::TempDir() + "/dialog-unwritable-" +
                             std::to_string(index++);
    fs::remove_all(base);
    std::optional<UnwritableFolder> refusing;
    std::string folder = NewFolder("dialog-taken");
    if (c.kind) {
      // Chosen while it could be written; a full or read-only medium keeps its path.
      folder = *c.kind == Kind::Full ? base + "/out" : *c.kind == Kind::Missing ? base + "/gone" : base;
      fs::create_directories(folder);
    }
    Harness h(m.backup, m.span);
    h.pickerAnswers = {folder};
    h.Click(Dlg::kIdBrowseExport);
    ASSERT_EQ(h.dialog->ExportFolder(), folder);
    if (c.kind) {
      if (*c.kind == Kind::Full) fs::remove_all(folder);
      refusing.emplace(*c.kind, base);
      if (!refusing->Ready()) {
        std::printf("%s: %s\n", what, refusing->Why().c_str());
        ++unavailable;
        continue;
      }
      ASSERT_EQ(refusing->Path(), folder);
    } else {
      fs::create_directory(folder + "/03_2024030110000004.jpg");  // the fifth frame's name
    }
    h.SetTimes(9, 0, 0, 10, 0, 0);  // clamped to 10:00:00: ten frames
    h.Click(Dlg::kIdOk);
    ASSERT_TRUE(WaitUntil([&] { return !h.dialog->Exporting(); }));
    EXPECT_EQ(h.Status(), "Failed!");
    ASSERT_EQ(h.messages.size(), 1u);
    EXPECT_EQ(h.messages[0].text,
              std::to_string(c.failed) + " of 10 frames could not be written into " + folder);
    EXPECT_EQ(h.messages[0].caption, "Error");
    h.ExpectButtons(false);
    // Only whole pictures are left: none, or the nine of the frames whose names were free.
    std::size_t pictures = 0;
    if (fs::is_directory(folder)) {
      for (const std::string& name : JpegNames(folder)) {
        if (fs::is_directory(folder + "/" + name)) continue;
        EXPECT_TRUE(IdentityIn(folder + "/" + name).has_value()) << name;
        ++pictures;
      }
    }
    EXPECT_EQ(pictures, static_cast<std::size_t>(10 - c.failed));
    h.Click(Dlg::kIdCancel);
    EXPECT_EQ(h.dialog->result(), Dlg::kResultCancel);
  }
  if (unavailable > 0) GTEST_SKIP() << unavailable << " kind(s) of folder cannot be made here";
}

// A one-second span (or an interval clamped to one second) exports that second.
TEST(FrameExportDlg, AnIntervalClampedToOneSecondExportsIt) {
  const LongMedium m = MakeLongMedium();
  const std::string out = NewFolder("one second");
  korvelle::WriteExportFolder(korvelle::kConvertFilePositionKey, out);
  Harness h(m.backup, m.span);
  // 09:00:00 - 10:00:00: clamped to 10:00:00 alone.
  h.SetTimes(9, 0, 0, 10, 0, 0);
  h.Click(Dlg::kIdOk);
  ASSERT_TRUE(WaitUntil([&] { return !h.dialog->Exporting(); }));
  EXPECT_EQ(h.Status(), "Complete!");
  const std::vector<std::string> names = JpegNames(out);
  EXPECT_EQ(names.size(), 10u);
  for (const std::string& name : names) {
    const auto id = IdentityIn(out + "/" + name);
    ASSERT_TRUE(id.has_value()) << name;
    EXPECT_EQ(id->recordTime, kT);
  }
}

// The bitmaps are at their places: the dialog's face shows the background's slate band and
// rim, and each button its face, not the bare dialog.
TEST(FrameExportDlg, ShowsItsBitmaps) {
  Harness h("/nowhere.dvr", Span(kT, kT + 60));
  const QImage shot = h.dialog->grab().toImage();
  const QColor band = shot.pixelColor(200, 14);
  EXPECT_LT(band.blue(), 200) << "title band";
  EXPECT_GT(band.blue(), band.red());
  for (const int id : {Dlg::kIdOk, Dlg::kIdStop, Dlg::kIdCancel}) {
    auto* button = static_cast<CExportButton*>(h.At(id));
    EXPECT_FALSE(button->PickedBitmap().isNull()) << id;
    const QColor face = shot.pixelColor(button->geometry().center() + QPoint(-28, 0));
    EXPECT_NE(face, QColor(235, 235, 235)) << id;
  }
}

}  // namespace
