/*
 * Drives a CSlimButton in a coloured host through face selection, painting, pressing, dragging,
 * double clicks, focus loss, disabling, showing and resource loading. Each solid bitmap has its
 * own colour, so a grabbed host pixel inside the button tells which bitmap was drawn, and the host
 * colour means none was. The fixture creates the button with Create, loads all four bitmaps and
 * waits for the window to be exposed before each test.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFocusEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include "skin/slim_button.h"
#include "skin/tests/face_test_util.h"

namespace korvelle {
namespace {

using testing_skin::PixelOf;
using testing_skin::Solid;
using Face = CSkinFace::Face;

// Distinct colours, so one pixel identifies the drawn face.
const QColor kNormal(10, 20, 30), kPressed(200, 0, 0), kHover(0, 200, 0), kDisabled(90, 90, 90);
// Shows through wherever the button draws nothing.
const QColor kHostBack(1, 2, 250);

// A shown host with one slim button at (10, 10), 40 x 20, carrying four solid bitmaps.
class FaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host.resize(200, 100);
    // Needed for the host to paint its palette colour behind the button.
    host.setAutoFillBackground(true);
    QPalette pal = host.palette();
    pal.setColor(QPalette::Window, kHostBack);
    host.setPalette(pal);
    // Control id 7 is checked in CreatePlacesTheButton.
    button.Create(&host, QRect(10, 10, 40, 20), 7);
    SetAll();
    host.show();
    // Grabs and synthesized pointer events need an exposed window.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
  }
  void SetAll() {
    button.SetBitmaps(Solid(40, 20, kNormal), Solid(40, 20, kPressed), Solid(40, 20, kHover),
                      Solid(40, 20, kDisabled));
  }
  // Positions are in button coordinates.
  void Move(QPoint p) { QTest::mouseMove(&button, p); }

  QWidget host;
  CSlimButton button;
  const QPoint inside{20, 10};
  const QPoint outside{120, 60};  // in button coordinates: over the host, not the button
};

// Disabled beats pressed, pressed beats hover, and hover beats normal. Hover without a hover
// bitmap falls back to Normal, and with no normal bitmap an idle or hovered button picks None.
// Disabled is picked even without a disabled bitmap, and then nothing is drawn. A disabled host
// alone leaves Normal.
TEST_F(FaceTest, PriorityTable) {
  struct Case {
    const char* name;
    bool ownDisabled, hostDisabled, down, hover, withNormal, withHover, withDisabled;
    Face face;
  };
  const Case cases[] = {
      {"idle", false, false, false, false, true, true, true, Face::Normal},
      {"hover", false, false, false, true, true, true, true, Face::Hover},
      {"hover without hover bitmap", false, false, false, true, true, false, true, Face::Normal},
      {"pushed beats hover", false, false, true, true, true, true, true, Face::Pressed},
      {"disabled beats pushed", true, false, true, true, true, true, true, Face::Disabled},
      {"disabled without bitmap", true, false, false, false, true, true, false, Face::Disabled},
      {"no normal: nothing idle", false, false, false, false, false, true, true, Face::None},
      {"no normal: nothing hovered", false, false, false, true, false, true, true, Face::None},
      {"no normal: still pressed", false, false, true, false, false, true, true, Face::Pressed},
      {"no normal: still disabled", true, false, false, false, false, true, true, Face::Disabled},
      {"disabled ancestor only", false, true, false, false, true, true, true, Face::Normal},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    button.SetBitmaps(c.withNormal ? Solid(40, 20, kNormal) : QPixmap(), Solid(40, 20, kPressed),
                      c.withHover ? Solid(40, 20, kHover) : QPixmap(),
                      c.withDisabled ? Solid(40, 20, kDisabled) : QPixmap());
    // Each row starts enabled and unhovered: moving out, then over the host, clears the hover flag
    // from the previous row.
    button.setEnabled(true);
    host.setEnabled(true);
    Move(outside);
    QTest::mouseMove(&host, QPoint(150, 80));
    if (c.hover) Move(inside);
    ASSERT_EQ(button.IsHoverFlag(), c.hover);
    // setDown gives the pressed state without a mouse press.
    button.setDown(c.down);
    button.setEnabled(!c.ownDisabled);
    host.setEnabled(!c.hostDisabled);
    EXPECT_EQ(button.PickedFace(), c.face);
    // A disabled face without its bitmap draws nothing, so the host colour is expected.
    const QColor expected = c.face == Face::Normal     ? kNormal
                            : c.face == Face::Pressed  ? kPressed
                            : c.face == Face::Hover    ? kHover
                            : c.face == Face::Disabled && c.withDisabled ? kDisabled
                                                                         : kHostBack;
    // Host pixel (15, 15) lies inside the button placed at (10, 10).
    EXPECT_EQ(PixelOf(host, 15, 15), expected);
    button.setDown(false);
  }
}

TEST_F(FaceTest, BitmapIsNeitherScaledNorErased) {
  // Larger than the face: cut at the right and bottom. Smaller: the rest shows the parent.
  QPixmap big(60, 30);
  big.fill(kHover);
  { QPainter p(&big); p.fillRect(0, 0, 40, 20, kNormal); }
  // Only the normal slot is filled, which is enough for the idle face.
  button.SetBitmaps(big, QPixmap(), QPixmap(), QPixmap());
  button.update();
  // (49, 29) is the button's last pixel; (50, 30) is just beyond it.
  EXPECT_EQ(PixelOf(host, 10 + 39, 10 + 19), kNormal);
  EXPECT_EQ(PixelOf(host, 10 + 40, 10 + 20), kHostBack);

  // A 10 x 5 bitmap covers up to (19, 14); column 20 and row 15 show the host.
  button.SetBitmaps(Solid(10, 5, kNormal), QPixmap(), QPixmap(), QPixmap());
  button.update();
  EXPECT_EQ(PixelOf(host, 10 + 9, 10 + 4), kNormal);
  EXPECT_EQ(PixelOf(host, 10 + 10, 10 + 4), kHostBack);
  EXPECT_EQ(PixelOf(host, 10 + 9, 10 + 5), kHostBack);
}

// While the button is held the face follows the pointer; outside it is Normal because the press
// cleared hover.
TEST_F(FaceTest, DragOutAndBackInFollowsThePointer) {
  QSignalSpy clicks(&button, &QAbstractButton::clicked);
  QTest::mousePress(&button, Qt::LeftButton, {}, inside);
  EXPECT_EQ(button.PickedFace(), Face::Pressed);
  EXPECT_TRUE(button.IsPressedFlag());
  Move(outside);
  EXPECT_EQ(button.PickedFace(), Face::Normal);  // hover was cleared by the press
  Move(inside);
  EXPECT_EQ(button.PickedFace(), Face::Pressed);
  // Released inside, so exactly one click.
  QTest::mouseRelease(&button, Qt::LeftButton, {}, inside);
  EXPECT_EQ(clicks.count(), 1);
  EXPECT_FALSE(button.IsPressedFlag());
}

TEST_F(FaceTest, ReleaseOutsideClicksNothing) {
  QSignalSpy clicks(&button, &QAbstractButton::clicked);
  QTest::mousePress(&button, Qt::LeftButton, {}, inside);
  Move(outside);
  // Released outside, so the press ends without a click.
  QTest::mouseRelease(&button, Qt::LeftButton, {}, outside);
  EXPECT_EQ(clicks.count(), 0);
  EXPECT_FALSE(button.isDown());
  EXPECT_FALSE(button.IsPressedFlag());
}

TEST_F(FaceTest, HoverReturnsOnlyWithTheNextMove) {
  Move(inside);
  EXPECT_EQ(button.PickedFace(), Face::Hover);
  QTest::mousePress(&button, Qt::LeftButton, {}, inside);
  EXPECT_FALSE(button.IsHoverFlag());
  QTest::mouseRelease(&button, Qt::LeftButton, {}, inside);
  EXPECT_EQ(button.PickedFace(), Face::Normal);
  // An enter event (as Qt sends after a grab ends) does not arm the hover flag.
  const QPointF local(inside);
  // Local, scene and global positions, the scene taken equal to the local one.
  QEnterEvent enter(local, local, QPointF(button.mapToGlobal(inside)));
  QApplication::sendEvent(&button, &enter);
  EXPECT_EQ(button.PickedFace(), Face::Normal);
  Move(inside + QPoint(1, 0));
  EXPECT_EQ(button.PickedFace(), Face::Hover);
  // Leaving clears it.
  Move(outside);
  QTest::mouseMove(&host, QPoint(150, 80));
  EXPECT_FALSE(button.IsHoverFlag());
}

TEST_F(FaceTest, DoubleClickClicksOnce) {
  // Through the window system, so that Qt itself recognises the double click.
  QSignalSpy clicks(&button, &QAbstractButton::clicked);
  // Sent to the window so that Qt recognises the double click itself, as it would for real input.
  QWindow* window = host.windowHandle();
  const QPoint at = button.mapTo(&host, inside);
  QTest::mouseDClick(window, Qt::LeftButton, {}, at);
  // The second press of the pair adds no click.
  EXPECT_EQ(clicks.count(), 1);
  EXPECT_FALSE(button.isDown());
  EXPECT_FALSE(button.IsPressedFlag());
  // A later, separate click still counts.
  QTest::mouseClick(window, Qt::LeftButton, {}, at);
  EXPECT_EQ(clicks.count(), 2);
}

TEST_F(FaceTest, FocusLossDuringAPressEndsIt) {
  QSignalSpy clicks(&button, &QAbstractButton::clicked);
  // Without a press the pressed flag stays as it was.
  QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
  QApplication::sendEvent(&button, &out);
  EXPECT_FALSE(button.IsPressedFlag());

  QTest::mousePress(&button, Qt::LeftButton, {}, inside);
  ASSERT_TRUE(button.IsPressedFlag());
  // A focus loss during the press ends it at once.
  QApplication::sendEvent(&button, &out);
  EXPECT_FALSE(button.IsPressedFlag());
  EXPECT_FALSE(button.isDown());
  Move(outside);
  Move(inside);  // back over the button with the mouse button still held: not pressed again
  EXPECT_NE(button.PickedFace(), Face::Pressed);
  QTest::mouseRelease(&button, Qt::LeftButton, {}, inside);
  // The press was already ended, so the release sends no click.
  EXPECT_EQ(clicks.count(), 0);
}

TEST_F(FaceTest, DisabledButtonShowsItsBitmapAndSendsNoClicks) {
  QSignalSpy clicks(&button, &QAbstractButton::clicked);
  button.setEnabled(false);
  QTest::mouseClick(&button, Qt::LeftButton, {}, inside);
  EXPECT_EQ(clicks.count(), 0);
  // The disabled bitmap is drawn.
  EXPECT_EQ(PixelOf(host, 15, 15), kDisabled);
}

TEST_F(FaceTest, ShowingAHiddenButtonDoesNotArmHover) {
  button.hide();
  // The pointer moves over the button's area while it is hidden, so only the host sees the move.
  QTest::mouseMove(&host, QPoint(20, 15));
  button.show();
  EXPECT_FALSE(button.IsHoverFlag());
  Move(inside);
  EXPECT_TRUE(button.IsHoverFlag());
}

TEST_F(FaceTest, CreatePlacesTheButton) {
  EXPECT_EQ(button.parentWidget(), &host);
  EXPECT_EQ(button.geometry(), QRect(10, 10, 40, 20));
  EXPECT_EQ(button.ControlId(), 7);
  EXPECT_TRUE(button.isVisible());
}

TEST_F(FaceTest, MissingResourcesLeaveSlotsEmpty) {
  // An unknown module leaves every slot empty, so the face is None, while the module name is still
  // kept.
  button.SetBitmaps(QStringLiteral("no-such-module"), 1, 2, 3, 4);
  EXPECT_EQ(button.PickedFace(), Face::None);
  EXPECT_EQ(button.BitmapModule(), QStringLiteral("no-such-module"));
}

}  // namespace
}  // namespace korvelle
