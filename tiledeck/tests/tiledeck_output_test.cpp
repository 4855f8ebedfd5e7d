// Save and print of what the control shows: the JPEG file, its name and folder, the messages,
// and the printed page read back from a PDF.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <QFile>
#include <QImage>
#include <QPrinter>
#include <cstdio>
#include <filesystem>
#include <optional>

#include "common/export_folders.h"
#include "common/playback_time_block.h"
#include "common/testing/jpeg_file_reader.h"
#include "common/testing/unwritable_folder.h"
#include "platform/registry.h"
#include "platform/testing/test_environment.h"
#include "tiledeck/com_error.h"
#include "tiledeck/print_fit.h"
#include "tiledeck/saved_frame_name.h"
#include "tiledeck/tests/deck_fixture.h"

namespace korvelle::tiledeck::testing {
namespace {

namespace fs = std::filesystem;

// Turns a broken-down UTC time into seconds with timegm, so the TZ setting has no effect, and
// narrows the result to 32 bits.
std::int32_t Utc(int y, int mo, int d, int h, int mi, int s) {
  std::tm tm{};
  tm.tm_year = y - 1900;
  tm.tm_mon = mo - 1;
  tm.tm_mday = d;
  tm.tm_hour = h;
  tm.tm_min = mi;
  tm.tm_sec = s;
  return static_cast<std::int32_t>(timegm(&tm));
}

// The deck reads the current playback time from this shared block, which the tests write through
// WriteField.
PlaybackTimeBlock& Block() { return *OpenPlaybackTimeBlock(); }

// create_directories succeeds if the folder already exists, so tests may ask for the same name
// more than once.
std::string Folder(const std::string& name) {
  const std::string f = korvelle::testing::TempDir() + "/" + name;
  fs::create_directories(f);
  return f;
}

// The view painted red, with a blue right half when asked.
void Paint(Deck& d, bool blueRightHalf = false) {
  QWidget* w = d.pane->widget;
  QPalette p = w->palette();
  p.setColor(QPalette::Window, Qt::red);
  w->setPalette(p);
  w->setAutoFillBackground(true);
  if (blueRightHalf) {
    // The parent widget owns the new child and deletes it.
    auto* right = new QWidget(w);
    QPalette b = right->palette();
    b.setColor(QPalette::Window, Qt::blue);
    right->setPalette(b);
    right->setAutoFillBackground(true);
    right->setGeometry(w->width() / 2, 0, w->width() - w->width() / 2, w->height());
    right->show();
  }
}

// A deck loaded on `channel` with a real backup file (the export object needs one).
struct SaveDeck : Deck {
  // The export object needs a file that exists, so an empty file is created before the deck loads
  // it with a fixed time that later names the JPEG.
  explicit SaveDeck(int channel = 0) {
    Init();
    file = Folder("medium") + "/backup.dvr";
    QFile f(QString::fromStdString(file));
    // Opening for writing creates the empty file, and the QFile closes it when it goes out of
    // scope.
    f.open(QIODevice::WriteOnly);
    Load(channel, Utc(2002, 3, 15, 13, 5, 0), file);
    Paint(*this);
  }
  std::string file;
};

// At's third argument picks a colour channel: channel 2 must be high and channels 0 and 1 low. The
// limits 200 and 60 leave room for JPEG loss.
bool IsRed(const korvelle::testing::DecodedJpeg& j, int x, int y) {
  return j.At(x, y, 2) > 200 && j.At(x, y, 1) < 60 && j.At(x, y, 0) < 60;
}
bool IsBlue(const korvelle::testing::DecodedJpeg& j, int x, int y) {
  return j.At(x, y, 0) > 200 && j.At(x, y, 1) < 60 && j.At(x, y, 2) < 60;
}

// TZ is set to a zone other than UTC to show that the file name uses UTC. An 802 by 586 control
// gives an 800 by 586 JPEG named by the current playback time. The export object is called once
// with the view's file, channel and load time, not with the current playback time.
TEST(TiledeckSave, ControlOf802By586GivesAn800By586JpegNamedByThePlaybackTimeInUtc) {
  setenv("TZ", "Asia/Tokyo", 1);
  tzset();
  SaveDeck d;
  const std::string folder = Folder("frames");
  ASSERT_TRUE(WriteExportFolder(kConvertCurFramePositionKey, folder));
  WriteField(Block().CurrentTime, Utc(2002, 3, 15, 13, 5, 9));
  d.panel->SaveCurrentFrame();

  // Channel 0 becomes "01": the channel plus one, in two digits, then an underscore and 14 digits
  // of the time.
  const std::string name = folder + "/01_20020315130509.jpg";
  ASSERT_EQ(d.boxes.size(), 1u);
  EXPECT_EQ(d.boxes[0].caption, "Result");
  EXPECT_EQ(d.boxes[0].text, "Jpg file is saved : [" + name + "]");
  const auto jpeg = korvelle::testing::ReadJpegFile(name);
  ASSERT_TRUE(jpeg.ok);
  EXPECT_EQ(jpeg.width, 800);
  EXPECT_EQ(jpeg.height, 586);
  EXPECT_TRUE(IsRed(jpeg, 400, 293));
  ASSERT_EQ(d.script.calls.size(), 1u);
  EXPECT_EQ(d.script.calls[0].path, d.file);
  EXPECT_EQ(d.script.calls[0].channel, 0);
  EXPECT_EQ(d.script.calls[0].time, Utc(2002, 3, 15, 13, 5, 0));
  // The zone is restored and re-read so later tests see the usual local time.
  unsetenv("TZ");
  tzset();
}

// Channel 15 is written as "16". With no folder stored, the default export folder is used, and its
// path is then stored under "Path".
TEST(TiledeckSave, WithoutAStoredFolderTheHomeFolderIsUsedAndStored) {
  SaveDeck d(15);
  WriteField(Block().CurrentTime, Utc(2024, 12, 31, 23, 59, 59));
  d.panel->SaveCurrentFrame();
  const std::string home = DefaultExportFolder();
  EXPECT_TRUE(fs::exists(home + "/16_20241231235959.jpg"));
  EXPECT_EQ(Registry::GetString(Hive::LocalMachine, kConvertCurFramePositionKey, "Path"), home);
}

TEST(TiledeckSave, NothingIsWrittenUnlessTheUserConfirms) {
  SaveDeck d;
  // Answer 0 makes the user decline the confirmation, so no box appears, no folder is stored and
  // no file is written.
  d.script.answer = 0;
  WriteField(Block().CurrentTime, Utc(2024, 1, 2, 3, 4, 5));
  d.panel->SaveCurrentFrame();
  EXPECT_TRUE(d.boxes.empty());
  EXPECT_FALSE(Registry::GetString(Hive::LocalMachine, kConvertCurFramePositionKey, "Path"));
  EXPECT_FALSE(fs::exists(DefaultExportFolder() + "/01_20240102030405.jpg"));
}

// Each case must end in a single "Fail to save" box, without storing a folder that was not stored
// before and without adding any entry to the default folder.
TEST(TiledeckSave, FailuresSayFailToSaveAndWriteNothing) {
  struct Case {
    const char* what;
    std::string folder;         // stored before; empty: none
    bool viewWithoutFile;       // the view shows no file: the export object fails
    std::int32_t currentTime;
    std::int32_t viewTime;
  } cases[] = {
      {"a folder that does not exist", "/nonexistent/frames", false, Utc(2024, 1, 2, 3, 4, 5), 1},
      {"a view without a file: the export object fails", "", true, Utc(2024, 1, 2, 3, 4, 5), -1},
      {"the end of the data and no time of the view", "", false, -1, -1},
      {"the start of the data and no time of the view", "", false, -2, -1},
      {"no playback time at all", "", false, 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Deleting the key first means each case starts with no folder stored.
    Registry::DeleteKey(Hive::LocalMachine, kConvertCurFramePositionKey);
    SaveDeck d;
    if (!c.folder.empty()) WriteExportFolder(kConvertCurFramePositionKey, c.folder);
    // Loading "null" with time -1 leaves the view without a file, which the export object rejects.
    if (c.viewWithoutFile) d.Load(0, -1, "null");
    d.pane->timeOffset = c.viewTime;
    WriteField(Block().CurrentTime, c.currentTime);
    // The entries in the default folder are counted before and after the save, so any file written
    // there, even under an unexpected name, makes the counts differ.
    const auto before = fs::exists(DefaultExportFolder())
                            ? std::distance(fs::directory_iterator(DefaultExportFolder()), {})
                            : 0;
    d.panel->SaveCurrentFrame();
    ASSERT_EQ(d.boxes.size(), 1u);
    EXPECT_EQ(d.boxes[0].caption, "Result");
    EXPECT_EQ(d.boxes[0].text, "Fail to save");
    if (c.folder.empty()) {
      EXPECT_FALSE(Registry::GetString(Hive::LocalMachine, kConvertCurFramePositionKey, "Path"));
    }
    const auto after = fs::exists(DefaultExportFolder())
                           ? std::distance(fs::directory_iterator(DefaultExportFolder()), {})
                           : 0;
    EXPECT_EQ(after, before);
  }
}

// The frame folder was chosen and then vanished, or its medium is read-only or full: "Fail to
// save", and no part of the file is left.
TEST(TiledeckSave, AFolderThatTurnedUnwritableAfterItWasChosenSaysFailToSave) {
  using korvelle::testing::UnwritableFolder;
  using Kind = UnwritableFolder::Kind;
  // Counts the kinds of folder this machine cannot make. Those kinds are skipped instead of
  // failing the test.
  int unavailable = 0;
  for (const Kind kind : {Kind::Missing, Kind::ReadOnly, Kind::Full}) {
    SCOPED_TRACE(UnwritableFolder::Name(kind));
    const std::string base =
        korvelle::testing::TempDir() + "/save-unwritable-" + std::to_string(static_cast<int>(kind));
    fs::remove_all(base);
    // Full and Missing put the chosen folder one level below base, and ReadOnly uses base itself.
    // The assert below requires UnwritableFolder to report that same path.
    const std::string folder =
        kind == Kind::Full ? base + "/out" : kind == Kind::Missing ? base + "/gone" : base;
    fs::create_directories(folder);
    SaveDeck d;
    Paint(d, true);
    ASSERT_TRUE(WriteExportFolder(kConvertCurFramePositionKey, folder));
    // The folder becomes unwritable only after it was stored, so the save meets a folder that was
    // valid when it was chosen.
    UnwritableFolder refusing(kind, base);
    if (!refusing.Ready()) {
      std::printf("%s: %s\n", UnwritableFolder::Name(kind), refusing.Why().c_str());
      ++unavailable;
      continue;
    }
    ASSERT_EQ(refusing.Path(), folder);
    WriteField(Block().CurrentTime, Utc(2024, 1, 2, 3, 4, 5));
    d.panel->SaveCurrentFrame();
    ASSERT_EQ(d.boxes.size(), 1u);
    EXPECT_EQ(d.boxes[0].caption, "Result");
    EXPECT_EQ(d.boxes[0].text, "Fail to save");
    EXPECT_FALSE(fs::exists(folder + "/01_20240102030405.jpg"));
  }
  // The skip comes after the loop so that the kinds which could be made are still checked.
  if (unavailable > 0) GTEST_SKIP() << unavailable << " kind(s) of folder cannot be made here";
}

// For a current time of -1, -2 or 0 the file is named by the view's own load time. Channel 2 gives
// the "03" prefix.
TEST(TiledeckSave, AtTheEndOfTheDataTheViewsTimeNamesTheFile) {
  for (std::int32_t end : {-1, -2, 0}) {
    SCOPED_TRACE(end);
    SaveDeck d(2);
    const std::string folder = Folder("frames-end");
    WriteExportFolder(kConvertCurFramePositionKey, folder);
    WriteField(Block().CurrentTime, end);
    d.panel->SaveCurrentFrame();
    EXPECT_TRUE(fs::exists(folder + "/03_20020315130500.jpg"));
  }
}

// The capture is the control cut to the screen, and its width is then stretched to 800 while its
// height is kept. 600x400 on a large screen gives 800x400. 802x586 on a 700x500 screen is cut to
// 700x500 and gives 800x500.
TEST(TiledeckSave, ANarrowControlIsStretchedTo800AndTheScreenCutsABigOne) {
  struct Case {
    QSize control, screen;
    QSize jpeg;
  } cases[] = {
      {{600, 400}, {1280, 1024}, {800, 400}},
      {{802, 586}, {700, 500}, {800, 500}},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(n);
    Deck d;
    // The window, the screen size, the viewer widget and the view's window all take the control's
    // size, so the capture sees the same size everywhere.
    d.window.resize(c.control);
    d.screen = c.screen;
    d.Init();
    d.pane->widget->resize(c.control);
    d.View().Window()->resize(c.control);
    Paint(d, true);
    const std::string folder = Folder("narrow" + std::to_string(n++));
    WriteExportFolder(kConvertCurFramePositionKey, folder);
    const std::string file = folder + "/b.dvr";
    QFile(QString::fromStdString(file)).open(QIODevice::WriteOnly);
    d.Load(0, 100, file);
    WriteField(Block().CurrentTime, Utc(2024, 5, 6, 7, 8, 9));
    d.panel->SaveCurrentFrame();
    const auto jpeg = korvelle::testing::ReadJpegFile(folder + "/01_20240506070809.jpg");
    ASSERT_TRUE(jpeg.ok);
    EXPECT_EQ(QSize(jpeg.width, jpeg.height), c.jpeg);
    // The red and blue edge is scaled by 800 over the captured width. The division runs first: 600
    // gives 300*800/600 = 400, and 802 gives 401*800/700 = 458.
    const int split = c.control.width() / 2 * 800 / std::min(c.control.width(), c.screen.width());
    EXPECT_TRUE(IsRed(jpeg, split - 20, jpeg.height / 2));
    // Points are kept at x 790 or less so they stay inside the 800-pixel image.
    EXPECT_TRUE(IsBlue(jpeg, std::min(split + 20, 790), jpeg.height / 2));
    EXPECT_TRUE(IsBlue(jpeg, 795, jpeg.height / 2)) << "the right edge is the control's";
  }
}

// With no export object, SaveCurrentFrame throws ComError with E_POINTER before any message box.
TEST(TiledeckSave, WithoutTheExportObjectSaveRaisesEPointerBeforeAnyDialog) {
  Deck d(true, false);
  d.Init();
  try {
    d.panel->SaveCurrentFrame();
    ADD_FAILURE() << "no failure raised";
  } catch (const ComError& e) {
    EXPECT_EQ(e.hr, E_POINTER);
  }
  EXPECT_TRUE(d.boxes.empty());
}

// The name adds 22 characters to the folder: a slash, two channel digits, an underscore, 14 time
// digits and ".jpg". A 400-character folder is kept whole. A time of -1 or 0 gives no name.
TEST(TiledeckSave, FileNames) {
  EXPECT_EQ(SavedFrameName("c:", 0, Utc(2002, 3, 15, 13, 5, 9)), "c:/01_20020315130509.jpg");
  EXPECT_EQ(SavedFrameName("/f", 15, Utc(1999, 12, 31, 0, 0, 1)), "/f/16_19991231000001.jpg");
  const std::string longFolder(400, 'd');
  EXPECT_EQ(SavedFrameName(longFolder, 1, 86400)->size(), longFolder.size() + 22);
  EXPECT_FALSE(SavedFrameName("/f", 0, -1));
  EXPECT_FALSE(SavedFrameName("/f", 0, 0));
}

// The picture starts at (20, 100) and fits inside the page less 40 in width and 120 in height,
// keeping its aspect ratio. For example 802x586 on a 4800 page width is 4760 wide and 586*4760/802
// = 3478 high. On a 6600x4800 page the height 4680 limits it, giving a width of 6405. The 30x100
// page gives an empty rectangle. The header text is compared exactly, and in the first case one
// space sits elsewhere.
TEST(TiledeckPrint, FitArithmetic) {
  struct Case {
    int w, h, pageW, pageH;
    QRect picture;
    const char* header;
  } cases[] = {
      {802, 586, 4800, 6600, {20, 100, 4760, 3478}, "< Velmora Korvelle> "},
      {802, 586, 6600, 4800, {20, 100, 6405, 4680}, "< Velmora Korvelle >"},
      {100, 1000, 4800, 6600, {20, 100, 648, 6480}, "< Velmora Korvelle >"},
      {802, 586, 30, 100, {}, "< Velmora Korvelle >"},
  };
  for (const Case& c : cases) {
    const PrintFit fit = FitPrintedPicture(c.w, c.h, c.pageW, c.pageH);
    EXPECT_EQ(fit.picture, c.picture) << c.pageW << "x" << c.pageH;
    EXPECT_EQ(fit.header, c.header);
  }
}

// Returns what the command wrote to standard output, or an empty string if popen fails. The exit
// status is not checked.
std::string Shell(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[4096];
    std::size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  return out;
}

// Prints to a PDF page of the given size in inches, as the print dialog's "Print to File"
// does: the resolution stays the printer's own.
void PrintToPdf(Deck& d, const std::string& pdf, QSizeF inches, bool accept = true) {
  // The dialog is replaced by a lambda that sends output to a PDF file of the given size with
  // full-page layout. It returns accept, and false acts as a cancel. The path is captured by
  // value, so the lambda does not depend on the caller's string.
  d.Services().choosePrinter = [=](QWidget*, QPrinter* printer) {
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(QString::fromStdString(pdf));
    printer->setPageSize(QPageSize(inches, QPageSize::Inch));
    printer->setFullPage(true);
    return accept;
  };
}

// The box of the first word `word` in the PDF's text, in points: left, top, right, bottom.
std::optional<QRectF> WordBox(const std::string& pdf, const std::string& word) {
  // pdftotext -bbox writes each word as an element with xMin, yMin, xMax and yMax attributes. The
  // first element whose text is exactly word is found, and the search then steps back to the start
  // of that element.
  const std::string html = Shell("pdftotext -bbox '" + pdf + "' -");
  const std::size_t end = html.find(">" + word + "</word>");
  if (end == std::string::npos) return std::nullopt;
  const std::size_t begin = html.rfind("<word", end);
  double left = 0, top = 0, right = 0, bottom = 0;
  if (std::sscanf(html.c_str() + begin, "<word xMin=\"%lf\" yMin=\"%lf\" xMax=\"%lf\" yMax=\"%lf\"",
                  &left, &top, &right, &bottom) != 4)
    return std::nullopt;
  return QRectF(QPointF(left, top), QPointF(right, bottom));
}

// The page is laid out in device pixels of 600 dots per inch, whatever the printer's own
// resolution: the picture at (20, 100) and the header at (50, 40) keep their places and the
// header its size (44 pixels, 5.3 points).
TEST(TiledeckPrint, APdfWithTheHeaderAndThePictureFittedToThePage) {
  struct Case {
    const char* what;
    QSizeF inches;
    const char* header;
    QRect picture;  // at 60 dots per inch
  } cases[] = {
      {"portrait", {8, 11}, "< Velmora Korvelle>", {2, 10, 476, 348}},
      {"landscape", {11, 8}, "< Velmora Korvelle >", {2, 10, 640, 468}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Deck d;
    const std::string pdf = Folder("print") + "/" + c.what + ".pdf";
    PrintToPdf(d, pdf, c.inches);
    d.Init();
    Paint(d);
    EXPECT_EQ(d.panel->PrintCapture(), 1);
    ASSERT_TRUE(fs::exists(pdf));
    // The document's metadata, as pdfinfo prints it, must contain this name.
    EXPECT_NE(Shell("pdfinfo '" + pdf + "'").find("Korvelle"), std::string::npos);
    const std::string text = Shell("pdftotext -layout '" + pdf + "' -");
    EXPECT_NE(text.find(c.header), std::string::npos) << text;
    const std::optional<QRectF> header = WordBox(pdf, "Velmora");
    ASSERT_TRUE(header.has_value());
    EXPECT_GT(header->height(), 4.5) << "points";
    EXPECT_LT(header->height(), 8.0) << "points";
    EXPECT_NEAR(header->top(), 40 * 72.0 / 600, 1.5) << "points";
    const std::string png = pdf + "-page";
    // With -singlefile, pdftoppm writes one image at the given name with ".png" added.
    Shell("pdftoppm -r 60 -png -singlefile '" + pdf + "' '" + png + "'");
    const QImage page(QString::fromStdString(png + ".png"));
    ASSERT_FALSE(page.isNull());
    // When the variable is set, the PDF is also kept in that folder for inspection.
    if (const char* keep = getenv("KORVELLE_SCREENSHOT_DIR")) {
      fs::copy_file(pdf, std::string(keep) + "/tiledeck-print-" + c.what + ".pdf",
                    fs::copy_options::overwrite_existing);
    }
    // An 8 by 11 inch page at 60 dpi is 480 by 660 pixels.
    EXPECT_EQ(page.size(), QSize(qRound(c.inches.width() * 60), qRound(c.inches.height() * 60)));
    const QRect r = c.picture;
    auto red = [&](int x, int y) {
      const QColor k = page.pixelColor(x, y);
      return k.red() > 200 && k.green() < 60 && k.blue() < 60;
    };
    auto white = [&](int x, int y) {
      // Coordinates are clamped to the page, so a point just past an edge reads the last row or
      // column.
      return page.pixelColor(std::min(x, page.width() - 1), std::min(y, page.height() - 1)) ==
             QColor(Qt::white);
    };
    EXPECT_TRUE(red(r.left() + 2, r.top() + 2));
    EXPECT_TRUE(red(r.right() - 2, r.bottom() - 2));
    EXPECT_TRUE(white(r.right() + 3, r.center().y()));
    EXPECT_TRUE(white(r.center().x(), r.bottom() + 3));
    // Four pixels above the picture's top must be white, so the header does not run into the
    // picture.
    EXPECT_TRUE(white(r.center().x(), r.top() - 4)) << "the header line stands above the picture";
  }
}

// A cancelled dialog still makes PrintCapture answer 1, and no file is written.
TEST(TiledeckPrint, ACancelledDialogPrintsNothing) {
  Deck d;
  const std::string pdf = Folder("print") + "/cancelled.pdf";
  PrintToPdf(d, pdf, {8, 11}, false);
  d.Init();
  EXPECT_EQ(d.panel->PrintCapture(), 1);
  EXPECT_FALSE(fs::exists(pdf));
}

// An empty capture begins no job: no document is opened that would have to be aborted.
TEST(TiledeckPrint, AnEmptyCaptureBeginsNoJob) {
  Deck d;
  const std::string pdf = Folder("print") + "/empty.pdf";
  PrintToPdf(d, pdf, {8, 11});
  // A 0 by 0 window gives an empty capture, and with it no PDF file.
  d.window.resize(0, 0);
  d.Init();
  EXPECT_EQ(d.panel->PrintCapture(), 1);
  EXPECT_FALSE(fs::exists(pdf));
}

}  // namespace
}  // namespace korvelle::tiledeck::testing
