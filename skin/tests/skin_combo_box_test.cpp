#include <gtest/gtest.h>

#include <QCursor>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include "skin/skin_combo_box.h"

namespace korvelle {
namespace {

using Arrow = CSkinComboBox::Arrow;

class ComboTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host.resize(300, 200);
    combo.setGeometry(20, 20, 145, 24);
    combo.addItems({QStringLiteral("External HDD"), QStringLiteral("USB Memory"),
                    QStringLiteral("CD/DVD")});
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    QTest::mouseMove(&host, QPoint(250, 150));
  }
  void Tick() { combo.OnTimer(CSkinComboBox::kHoverTimer); }
  void PointerTo(QPoint hostPos) { QCursor::setPos(host.mapToGlobal(hostPos)); }

  QWidget host;
  CSkinComboBox combo{&host};
};

TEST_F(ComboTest, FirstPaintFlattensTheFrameOnly) {
  (void)combo.grab();
  EXPECT_FALSE(combo.hasFrame());
  combo.setFrame(true);
  (void)combo.grab();
  EXPECT_TRUE(combo.hasFrame());
}

TEST_F(ComboTest, HoverTimerFollowsThePointer) {
  combo.clearFocus();
  ASSERT_FALSE(combo.IsFocusFlag());
  EXPECT_FALSE(combo.HoverTimerActive());
  QTest::mouseMove(&combo, QPoint(40, 10));
  EXPECT_TRUE(combo.HoverTimerActive());
  EXPECT_FALSE(combo.IsHoverFlag());  // the first tick sets it
  Tick();
  EXPECT_TRUE(combo.IsHoverFlag());
  EXPECT_EQ(combo.PickedArrow(), Arrow::Hover);

  // Outside: the timer stops and an unfocused box drops its hover flag.
  PointerTo(QPoint(250, 150));
  Tick();
  EXPECT_FALSE(combo.HoverTimerActive());
  EXPECT_FALSE(combo.IsHoverFlag());
  EXPECT_EQ(combo.PickedArrow(), Arrow::Normal);

  // The next move over the box starts it again.
  QTest::mouseMove(&combo, QPoint(50, 10));
  EXPECT_TRUE(combo.HoverTimerActive());
}

TEST_F(ComboTest, FocusedBoxKeepsItsHoverFlag) {
  QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
  QApplication::sendEvent(&combo, &in);
  EXPECT_TRUE(combo.IsFocusFlag());
  QTest::mouseMove(&combo, QPoint(40, 10));
  Tick();
  PointerTo(QPoint(250, 150));
  Tick();
  EXPECT_FALSE(combo.HoverTimerActive());
  EXPECT_TRUE(combo.IsHoverFlag());
  EXPECT_EQ(combo.PickedArrow(), Arrow::Hover);
  QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
  QApplication::sendEvent(&combo, &out);
  EXPECT_FALSE(combo.IsFocusFlag());
  EXPECT_EQ(combo.PickedArrow(), Arrow::Normal);
  // Opening the list is no loss of focus.
  QApplication::sendEvent(&combo, &in);
  QFocusEvent popup(QEvent::FocusOut, Qt::PopupFocusReason);
  QApplication::sendEvent(&combo, &popup);
  EXPECT_TRUE(combo.IsFocusFlag());
}

TEST_F(ComboTest, PressShowsThePressedArrowAndStopsTheTimer) {
  QTest::mouseMove(&combo, QPoint(40, 10));
  Tick();
  QTest::mousePress(&combo, Qt::LeftButton, {}, QPoint(40, 10));
  EXPECT_TRUE(combo.IsPressedFlag());
  EXPECT_EQ(combo.PickedArrow(), Arrow::Pressed);
  Tick();
  EXPECT_FALSE(combo.HoverTimerActive());
  EXPECT_FALSE(combo.IsHoverFlag());
  // The open list takes the release; closing it ends the press.
  combo.hidePopup();
  EXPECT_FALSE(combo.IsPressedFlag());
  EXPECT_EQ(combo.PickedArrow(), Arrow::Normal);

  combo.setEnabled(false);
  EXPECT_EQ(combo.PickedArrow(), Arrow::Disabled);
  host.setEnabled(true);
  combo.setEnabled(true);
  host.setEnabled(false);  // an ancestor's flag does not count
  EXPECT_EQ(combo.PickedArrow(), Arrow::Normal);
}

TEST_F(ComboTest, ArrowIsDrawnAtTheRightEnd) {
  const QImage normal = combo.grab().toImage();
  combo.setEnabled(false);
  const QImage disabled = combo.grab().toImage();
  // The arrow area differs between the two pictures; the text area's left edge does not
  // carry the arrow.
  int differing = 0;
  for (int y = 1; y < 22; ++y)
    for (int x = combo.width() - 21; x < combo.width() - 1; ++x)
      if (normal.pixelColor(x, y) != disabled.pixelColor(x, y)) ++differing;
  EXPECT_GT(differing, 20);
  EXPECT_EQ(normal.pixelColor(0, 0), QColor(128, 128, 128));  // etched edge
  // The two etched edges: shadow, shadow, highlight from the top-left corner; each highlight
  // line belongs to the rectangle one pixel in and stops short of its far corner.
  EXPECT_EQ(normal.pixelColor(1, 1), QColor(128, 128, 128));
  EXPECT_EQ(normal.pixelColor(2, 2), QColor(255, 255, 255));
  EXPECT_NE(normal.pixelColor(combo.width() - 1, 1), QColor(255, 255, 255));
  EXPECT_NE(normal.pixelColor(1, combo.height() - 1), QColor(255, 255, 255));
}

TEST_F(ComboTest, EditableBoxCompletesTheTypedText) {
  combo.setEditable(true);
  (void)combo.grab();  // attaches the edit part at the first paint
  QLineEdit* edit = combo.lineEdit();
  ASSERT_NE(edit, nullptr);
  edit->clear();
  QTest::keyClicks(edit, QStringLiteral("U"));
  EXPECT_EQ(edit->text(), QStringLiteral("USB Memory"));
  EXPECT_EQ(edit->selectedText(), QStringLiteral("SB Memory"));

  edit->clear();
  QTest::keyClicks(edit, QStringLiteral("Zq"));
  EXPECT_EQ(edit->text(), QStringLiteral("Zq"));
  EXPECT_EQ(edit->cursorPosition(), 2);

  // Enter on a text that begins no item queues the selection change and eats the key.
  QSignalSpy selChange(&combo, &CSkinComboBox::SelChange);
  QTest::keyClick(edit, Qt::Key_Return);
  EXPECT_EQ(selChange.count(), 0);
  QApplication::processEvents();
  EXPECT_EQ(selChange.count(), 1);
  EXPECT_EQ(combo.count(), 3);  // nothing inserted
}

}  // namespace
}  // namespace korvelle
