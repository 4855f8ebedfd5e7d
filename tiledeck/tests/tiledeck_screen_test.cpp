// What reaches the X screen: the control in a top-level window on the display, its view
// showing a generated frame in mode 1 and in cell 3 of mode 4, read back from a grab of the
// screen. KORVELLE_SCREENSHOT_DIR, when set, keeps the grabs as PNG files to look at.
#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include "tiledeck/tests/deck_player.h"

namespace korvelle::tiledeck::testing {
namespace {

QImage GrabScreen(QWidget* control, const char* name) {
  QCoreApplication::processEvents();
  const QPoint origin = control->mapToGlobal(QPoint(0, 0));
  const QImage shot = QGuiApplication::primaryScreen()
                          ->grabWindow(0)
                          .toImage()
                          .copy(QRect(origin, QSize(802, 586)))
                          .convertToFormat(QImage::Format_RGB32);
  if (const char* dir = getenv("KORVELLE_SCREENSHOT_DIR")) {
    shot.save(QString::fromLocal8Bit(dir) + "/" + QString::fromLatin1(name) + ".png");
  }
  return shot;
}

TEST(TiledeckScreen, TheFrameReachesTheScreenInsideItsCell) {
  const kt::Medium m = Media(Layout::Long, "screen");
  QWidget window;
  window.setWindowTitle(QStringLiteral("Korvelle"));
  window.resize(802, 586);
  Player p(m, &window);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  WriteField(kt::Block().SeekFlag, 1);
  ASSERT_EQ(p.Request(Start() + 2, 5), S_OK);
  ASSERT_TRUE(p.Shows(p.Key(2)));
  p.PumpUntil([] { return false; }, 300);
  const QImage one = GrabScreen(p.Widget(), "tiledeck-mode1");
  EXPECT_EQ(IdentityIn(one.copy(kVideoRect)), std::optional<FrameIdentity>(p.Key(2)));
  EXPECT_EQ(one.pixelColor(0, 300), QColor(158, 224, 30)) << "the selected view's frame";

  // Four cells: the view in the last, the others black.
  ASSERT_EQ(p->SetViewMode(4), S_OK);
  ASSERT_EQ(p.Request(Start() + 3, 8), S_OK);
  const QRect cell3Video(403, 295, 398, 290);
  ASSERT_TRUE(p.PumpUntil(
      [&] { return IdentityIn(p.Screen().copy(cell3Video)) == p.Key(3); }, 8000));
  p.PumpUntil([] { return false; }, 300);
  const QImage four = GrabScreen(p.Widget(), "tiledeck-mode4");
  EXPECT_EQ(IdentityIn(four.copy(cell3Video)), std::optional<FrameIdentity>(p.Key(3)));
  for (QPoint black : {QPoint(200, 146), QPoint(600, 146), QPoint(200, 440), QPoint(401, 300)}) {
    EXPECT_EQ(four.pixelColor(black), QColor(Qt::black)) << black.x() << "," << black.y();
  }
}

}  // namespace
}  // namespace korvelle::tiledeck::testing
