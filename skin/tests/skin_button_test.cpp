/*
 * Checks that a second SetToolTipText replaces the first on the one tooltip, and that text is cut
 * at 31 UTF-16 units without splitting a surrogate pair.
 */
#include <gtest/gtest.h>

#include <QHelpEvent>
#include <QTest>
#include <QToolTip>
#include <QWidget>

#include "skin/skin_button.h"

namespace korvelle {
namespace {

// The host must be shown for the tooltip event to display anything.
TEST(SkinButton, SecondToolTipTextChangesTheOneTool) {
  QWidget host;
  host.resize(100, 60);
  CSkinButton button(&host);
  button.setGeometry(10, 10, 40, 20);
  host.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));

  button.SetToolTipText(QStringLiteral("Play"));
  button.SetToolTipText(QStringLiteral("Pause"));
  EXPECT_EQ(button.ToolTipText(), QStringLiteral("Pause"));
  EXPECT_EQ(button.toolTip(), QStringLiteral("Pause"));

  // What the user sees when the pointer rests on the button.
  const QPoint at(20, 10);
  // A tooltip help event with local and global positions, sent directly instead of waiting for the
  // pointer to rest.
  QHelpEvent help(QEvent::ToolTip, at, button.mapToGlobal(at));
  QApplication::sendEvent(&button, &help);
  EXPECT_TRUE(QToolTip::isVisible());
  EXPECT_EQ(QToolTip::text(), QStringLiteral("Pause"));
  // Hidden so the tooltip does not carry over into later tests.
  QToolTip::hideText();
}

// Thirty 'd's and an emoji put the emoji's two units at positions 30 and 31, so a cut at 31 would
// split it and only the 30 'd's remain.
TEST(SkinButton, LongToolTipTextIsCutAt31Characters) {
  CSkinButton button;
  const struct {
    QString in;
    QString out;
  } cases[] = {
      {QString(), QString()},
      {QString(31, QLatin1Char('a')), QString(31, QLatin1Char('a'))},
      {QString(32, QLatin1Char('b')), QString(31, QLatin1Char('b'))},
      {QString(300, QLatin1Char('c')), QString(31, QLatin1Char('c'))},
      // A character outside the basic plane at the cut is dropped whole.
      {QString(30, QLatin1Char('d')) + QString::fromUcs4(U"\U0001F600xyz"),
       QString(30, QLatin1Char('d'))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in.toStdString());
    // The same button is reused, so each case overwrites the previous text.
    button.SetToolTipText(c.in);
    EXPECT_EQ(button.ToolTipText(), c.out);
    EXPECT_EQ(button.toolTip(), c.out);
  }
}

}  // namespace
}  // namespace korvelle
