// "File open" with no preset file, as the user meets it: the real window and the real file
// manager, whose file chooser must come up on the GUI thread while the window keeps painting;
// the test types a file name into the chooser, or presses Cancel, as a user would.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <memory>

#include "common/itiledeck.h"
#include "korvelle/control_ids.h"
#include "korvelle/korvelle_bitmaps.h"
#include "korvelle/korvelle_dlg.h"
#include "platform/component.h"
#include "platform/registry.h"
#include "platform/testing/test_environment.h"
#include "tools/mediagen/mediagen.h"

namespace korvelle {
namespace {

using namespace app;
namespace mg = mediagen;

constexpr const char* kMediaKey = "Software\\Velmora\\Vaultkeeper";

// Counts the paints that reach a widget.
class PaintCounter final : public QObject {
 public:
  int paints = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return QObject::eventFilter(watched, event);
  }
};

bool ShowsBitmap(CKorvelleDlg& w, int id, int bitmap) {
  const QImage shown = w.Button(id)->PickedBitmap().toImage().convertToFormat(QImage::Format_ARGB32);
  return !shown.isNull() &&
         shown == LoadKorvelleBitmap(bitmap).toImage().convertToFormat(QImage::Format_ARGB32);
}

TEST(KorvelleFileOpen, TheChooserTakesATypedFileOrCancel) {
  CLSID clsid;
  if (FAILED(CLSIDFromProgID(kTiledeckProgId, &clsid))) {
    GTEST_SKIP() << "the multi-channel viewer is not in this build";
  }
  const std::string folder = testing::TempDir() + "/file-open";
  mg::ChannelSpec a;
  a.channel = 0;
  a.fps = 10;
  std::string error;
  mg::Manifest manifest;
  ASSERT_TRUE(mg::GenerateMedium(mg::OneFileMedium(mg::Layout::Long, 1710403200, 30, {a}), folder,
                                 &manifest, &error))
      << error;
  const std::string file = folder + "/" + manifest.files.at(0).path;
  ASSERT_FALSE(Registry::GetString(Hive::CurrentUser, kMediaKey, "OpenFile"));

  for (const bool choose : {true, false}) {
    SCOPED_TRACE(choose ? "a file typed in" : "Cancel");
    CKorvelleDlg w;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    PaintCounter counter;
    w.installEventFilter(&counter);

    // Once the chooser is up, the window is asked to paint; the chooser is answered only
    // after it has.
    int paintsAtShow = -1;
    bool answered = false;
    int ticksSinceAnswer = 0;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      auto* chooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (!chooser || !chooser->isVisible()) return;
      auto* name = chooser->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      if (answered) {
        // The name's completion list may have come up late and taken the Return (its folder
        // is read on a thread of its own): close it and press Return again, as a user would.
        if (!choose || name == nullptr || ++ticksSinceAnswer % 25 != 0) return;
        if (QCompleter* completer = name->completer(); completer && completer->popup()->isVisible())
          QTest::keyClick(completer->popup(), Qt::Key_Escape);
        QTest::keyClick(name, Qt::Key_Return);
        return;
      }
      if (paintsAtShow < 0) {
        paintsAtShow = counter.paints;
        w.update();
        return;
      }
      if (counter.paints == paintsAtShow) return;
      answered = true;
      if (choose) {
        ASSERT_NE(name, nullptr);
        QTest::mouseClick(name, Qt::LeftButton);
        QTest::keyClicks(name, QString::fromStdString(file));
        QTest::keyClick(name, Qt::Key_Return);
      } else {
        auto* buttons = chooser->findChild<QDialogButtonBox*>();
        ASSERT_NE(buttons, nullptr);
        QTest::mouseClick(buttons->button(QDialogButtonBox::Cancel), Qt::LeftButton);
      }
    });
    poll.start(20);
    // A chooser that takes no input would hold the test for good. It is hidden, not
    // rejected: a close arrives as input, which would be dropped as well.
    bool stuck = false;
    QTimer::singleShot(30000, &w, [&] {
      if (auto* chooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
        stuck = true;
        chooser->hide();
      }
    });
    QTest::mouseClick(w.Button(kCmdFile), Qt::LeftButton);
    poll.stop();
    ASSERT_TRUE(answered) << "no file chooser came up";
    ASSERT_FALSE(stuck) << "the file chooser took no input";
    EXPECT_GT(counter.paints, paintsAtShow) << "the window did not paint while the chooser was up";

    if (choose) {
      ASSERT_TRUE(w.Controller().Connected());
      EXPECT_EQ(w.Button(kCmdFile)->ToolTipText(), QStringLiteral("file close"));
      EXPECT_TRUE(ShowsBitmap(w, kCmdFile, 373));
      EXPECT_FALSE(w.Button(kCmdConnect)->isEnabled());
      EXPECT_FALSE(w.MediaList().isEnabled());
      EXPECT_NE(w.ReadOut(kIdBrightnessReadout)->text(), QStringLiteral("-"));
      // Closing the file asks nothing.
      QTest::mouseClick(w.Button(kCmdFile), Qt::LeftButton);
    }
    EXPECT_FALSE(w.Controller().Connected());
    EXPECT_EQ(w.Button(kCmdFile)->ToolTipText(), QStringLiteral("file open"));
    EXPECT_TRUE(ShowsBitmap(w, kCmdFile, 360));
    EXPECT_TRUE(w.Button(kCmdFile)->isEnabled());
    EXPECT_TRUE(w.Button(kCmdConnect)->isEnabled());
    EXPECT_TRUE(ShowsBitmap(w, kCmdConnect, 233));
    EXPECT_TRUE(w.MediaList().isEnabled());
    EXPECT_EQ(w.ReadOut(kIdBrightnessReadout)->text(), QStringLiteral("-"));
    EXPECT_EQ(w.ReadOut(kIdContrastReadout)->text(), QStringLiteral("-"));
    w.removeEventFilter(&counter);
  }
}

}  // namespace
}  // namespace korvelle
