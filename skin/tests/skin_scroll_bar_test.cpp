/*
 * These tests drive a CSkinScrollBar inside a shown owner widget with synthetic mouse events, then
 * check thumb placement, stepping, dragging, the ScrollerPosition reports, the painted frames, the
 * leave timer and focus. Each bitmap strip holds four frames in flat, distinct colours, so one
 * grabbed pixel shows which state was painted. The fixture builds the bar with a 117-pixel track
 * and places it at 13,20 with id 209 and range 0..8. It collects every report in reports, which
 * the tests read after each release. ShortTrackTest reuses the fixture with a 66-pixel track.
 */
#include <gtest/gtest.h>

#include <QCursor>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <vector>

#include "skin/gdi_text.h"
#include "skin/skin_scroll_bar.h"

namespace korvelle {
namespace {

// Frame colours: normal, hover, pressed, disabled.
const QColor kFrame[4] = {QColor(10, 10, 10), QColor(60, 60, 60), QColor(120, 120, 120),
                          QColor(200, 200, 200)};
const QColor kTrack(90, 30, 30);

// Lays four frames side by side in kFrame's order, so frame n starts at x = n * frameWidth.
QPixmap Frames(int frameWidth, int height) {
  QPixmap p(frameWidth * 4, height);
  QPainter painter(&p);
  for (int n = 0; n < 4; ++n) painter.fillRect(n * frameWidth, 0, frameWidth, height, kFrame[n]);
  return p;
}

QPixmap Track(int height) {
  QPixmap p(30, height);
  p.fill(kTrack);
  return p;
}

struct Report {
  int id, position;
};

// The system's layout: track 15 x 117, arrows 15 x 15, thumb 13 x 34, range 0..8.
class ScrollBarTest : public ::testing::Test {
 protected:
  // The track height is a parameter so ShortTrackTest can shrink the thumb's travel to nothing.
  explicit ScrollBarTest(int trackHeight = 117)
      : bar(nullptr, Track(trackHeight), Frames(15, 15), Frames(15, 15), Frames(13, 34)) {}
  void SetUp() override {
    owner.resize(100, 200);
    // The bar's height comes from its own size hint, and 209 is the id every report must carry.
    bar.Create(&owner, GdiRect(13, 20, 28, 20 + bar.sizeHint().height()), 209);
    bar.SetRange(0, 8);
    QObject::connect(&bar, &CSkinScrollBar::ScrollerPosition,
                     [this](int id, int pos) { reports.push_back({id, pos}); });
    owner.show();
    // Grabs and window-level mouse events need an exposed window, so the test stops here if it
    // never appears.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
  }
  // x = 6 lies inside the 15-pixel-wide bar, so only y picks the arrow, track or thumb.
  void Click(int y) {
    QTest::mousePress(&bar, Qt::LeftButton, {}, QPoint(6, y));
    QTest::mouseRelease(&bar, Qt::LeftButton, {}, QPoint(6, y));
  }
  QColor Pixel(int x, int y) { return bar.grab().toImage().pixelColor(x, y); }

  QWidget owner;
  CSkinScrollBar bar;
  std::vector<Report> reports;
};

TEST_F(ScrollBarTest, PositionsPlaceTheThumb) {
  EXPECT_EQ(bar.TopLimit(), 16);
  EXPECT_EQ(bar.BottomLimit(), 67);
  // Each top is 16 + 51 * p / 8, truncated: p = 3 gives 16 + 19 = 35, and p = 2 gives 28, not 29.
  const int tops[] = {16, 22, 28, 35, 41, 47, 54, 60, 67};
  for (int p = 0; p <= 8; ++p) {
    bar.SetPos(p);
    EXPECT_EQ(bar.ThumbTop(), tops[p]) << p;
  }
  // Clamped to the range, never reported.
  bar.SetPos(-5);
  EXPECT_EQ(bar.Pos(), 0);
  bar.SetPos(20);
  EXPECT_EQ(bar.Pos(), 8);
  EXPECT_EQ(bar.ThumbTop(), 67);
  EXPECT_TRUE(reports.empty());
}

TEST_F(ScrollBarTest, ClicksStepOnceAndReportAtTheRelease) {
  const struct {
    const char* name;
    int start, y, expected;
  } cases[] = {
      {"up arrow", 3, 5, 2},        {"up arrow at the minimum", 0, 5, 0},
      {"down arrow", 7, 110, 8},    {"down arrow at the maximum", 8, 110, 8},
      {"track above, at 6", 6, 30, 2}, {"track above, at 1", 1, 18, 0},
      {"track below, at 7", 7, 98, 8}, {"track below, at 0", 0, 60, 4},
      {"on the thumb", 4, 50, 4},
  };
  // The table shows arrows stepping by 1 and track clicks jumping by 4 towards the click, both
  // clamped to 0..8. A press on the thumb leaves the position alone.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    bar.SetPos(c.start);
    reports.clear();
    // The position changes on the press itself.
    QTest::mousePress(&bar, Qt::LeftButton, {}, QPoint(6, c.y));
    EXPECT_EQ(bar.Pos(), c.expected);
    EXPECT_TRUE(reports.empty());  // nothing while the button is held
    QTest::mouseRelease(&bar, Qt::LeftButton, {}, QPoint(6, c.y));
    // Synchronous: the report is there as soon as the release returns.
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].id, 209);
    EXPECT_EQ(reports[0].position, c.expected);
  }
}

TEST_F(ScrollBarTest, ThumbDragFollowsThePointerAndReportsOnRelease) {
  bar.SetPos(0);
  QTest::mousePress(&bar, Qt::LeftButton, {}, QPoint(6, 20));
  EXPECT_EQ(bar.ThumbState(), CSkinScrollBar::kPressed);
  QTest::mouseMove(&bar, QPoint(6, 45));  // 25 pixels down: top 41
  EXPECT_EQ(bar.ThumbTop(), 41);
  EXPECT_EQ(bar.Pos(), 3);  // 8 * 25 / 51, truncated
  EXPECT_TRUE(reports.empty());
  QTest::mouseRelease(&bar, Qt::LeftButton, {}, QPoint(6, 45));
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].position, 3);
  EXPECT_EQ(bar.ThumbTop(), 41);  // stays until the owner sets the position
  bar.SetPos(3);
  // Setting the reported position snaps the thumb back onto the grid: 41 becomes 35.
  EXPECT_EQ(bar.ThumbTop(), 35);

  // Past either end the thumb stops at the limit.
  QTest::mousePress(&bar, Qt::LeftButton, {}, QPoint(6, 40));
  // At position 3 the thumb spans 35..68, so the press at 40 grabbed it. Any travel past the
  // limits pins the thumb at 67 or 16.
  QTest::mouseMove(&bar, QPoint(6, 400));
  EXPECT_EQ(bar.ThumbTop(), 67);
  EXPECT_EQ(bar.Pos(), 8);
  QTest::mouseMove(&bar, QPoint(6, -400));
  EXPECT_EQ(bar.ThumbTop(), 16);
  EXPECT_EQ(bar.Pos(), 0);
  QTest::mouseRelease(&bar, Qt::LeftButton, {}, QPoint(6, -400));
  EXPECT_EQ(reports.back().position, 0);
}

TEST_F(ScrollBarTest, EmptyRangeIgnoresPressesButStillReports) {
  // An empty range keeps the old position, 0, yet puts the thumb at the bottom limit.
  bar.SetRange(5, 5);
  bar.SetPos(2);
  EXPECT_EQ(bar.ThumbTop(), 67);
  EXPECT_EQ(bar.Pos(), 0);  // kept
  Click(5);
  EXPECT_EQ(bar.UpState(), CSkinScrollBar::kNormal);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].position, 0);
}

TEST_F(ScrollBarTest, DoubleClickOnAnArrowStepsOnceAndReportsTwice) {
  bar.SetPos(4);
  // The double click goes through the window at y = 110, the down arrow. The position moves once
  // from 4, but each of the two releases reports.
  QTest::mouseDClick(owner.windowHandle(), Qt::LeftButton, {}, bar.mapTo(&owner, QPoint(6, 110)));
  EXPECT_EQ(bar.Pos(), 5);
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[0].position, 5);
  EXPECT_EQ(reports[1].position, 5);
}

TEST_F(ScrollBarTest, FramesFollowPressHoverAndDisabled) {
  bar.SetPos(4);
  QTest::mousePress(&bar, Qt::LeftButton, {}, QPoint(6, 5));
  EXPECT_EQ(bar.UpState(), CSkinScrollBar::kPressed);
  // Pressed paints the third frame.
  EXPECT_EQ(Pixel(6, 5), kFrame[2]);
  // The first move turns it into the hover frame while the button is still down.
  QTest::mouseMove(&bar, QPoint(7, 5));
  EXPECT_EQ(bar.UpState(), CSkinScrollBar::kHover);
  QTest::mouseRelease(&bar, Qt::LeftButton, {}, QPoint(7, 5));
  EXPECT_EQ(bar.UpState(), CSkinScrollBar::kNormal);
  EXPECT_EQ(Pixel(6, 5), kFrame[0]);
  // With the position at 4 the thumb starts at 41, so y = 30 shows bare track.
  EXPECT_EQ(Pixel(6, 30), kTrack);

  // Disabled, the arrows and the thumb all paint the fourth frame.
  bar.setEnabled(false);
  EXPECT_EQ(Pixel(6, 5), kFrame[3]);
  EXPECT_EQ(Pixel(6, 110), kFrame[3]);
  EXPECT_EQ(Pixel(6, bar.ThumbTop() + 5), kFrame[3]);
}

TEST_F(ScrollBarTest, LeaveTimerRunsWhileThePointerIsOver) {
  QTest::mouseMove(&owner, QPoint(80, 180));  // start outside the bar
  QTest::mouseMove(&bar, QPoint(6, 110));  // through the window system
  EXPECT_TRUE(bar.LeaveTimerActive());
  EXPECT_EQ(bar.DownState(), CSkinScrollBar::kHover);
  // The timer slot is called directly instead of waiting for the timer to fire.
  bar.OnTimer(CSkinScrollBar::kLeaveTimer);  // still over: nothing changes
  EXPECT_TRUE(bar.LeaveTimerActive());
  EXPECT_EQ(bar.DownState(), CSkinScrollBar::kHover);
  // Moving the real cursor off the bar lets the next tick see that the pointer has left.
  QCursor::setPos(owner.mapToGlobal(QPoint(80, 180)));
  bar.OnTimer(CSkinScrollBar::kLeaveTimer);
  EXPECT_FALSE(bar.LeaveTimerActive());
  EXPECT_EQ(bar.DownState(), CSkinScrollBar::kNormal);
  // A press stops it.
  QTest::mouseMove(&bar, QPoint(6, 50));
  EXPECT_TRUE(bar.LeaveTimerActive());
  QTest::mousePress(&bar, Qt::LeftButton, {}, QPoint(6, 50));
  EXPECT_FALSE(bar.LeaveTimerActive());
  QTest::mouseRelease(&bar, Qt::LeftButton, {}, QPoint(6, 50));
  EXPECT_TRUE(bar.LeaveTimerActive());
}

TEST_F(ScrollBarTest, ReleaseGivesTheFocusBack) {
  QWidget other(&owner);
  other.setFocusPolicy(Qt::StrongFocus);
  other.setGeometry(50, 10, 20, 20);
  other.show();
  bar.setFocusPolicy(Qt::ClickFocus);
  owner.activateWindow();
  other.setFocus();
  // At position 0 the thumb spans 16..50, so y = 60 is a track click below it.
  Click(60);
  EXPECT_TRUE(other.hasFocus());
}

// A track too short for the thumb: its travel is empty.
class ShortTrackTest : public ScrollBarTest {
 protected:
  // With 66 pixels, the top and bottom limits coincide.
  ShortTrackTest() : ScrollBarTest(66) {}
};

TEST_F(ShortTrackTest, DragWithoutThumbTravelGivesTheMinimum) {
  ASSERT_EQ(bar.TopLimit(), bar.BottomLimit());
  bar.SetRange(2, 8);
  bar.SetPos(5);
  QTest::mousePress(&bar, Qt::LeftButton, {}, QPoint(6, 30));  // on the thumb
  ASSERT_EQ(bar.ThumbState(), CSkinScrollBar::kPressed);
  QTest::mouseMove(&bar, QPoint(6, 40));
  // With no travel, any drag gives the range's minimum, 2.
  EXPECT_EQ(bar.Pos(), 2);
  QTest::mouseRelease(&bar, Qt::LeftButton, {}, QPoint(6, 40));
  ASSERT_FALSE(reports.empty());
  EXPECT_EQ(reports.back().position, 2);
}

// Built from empty pixmaps and never shown, the bar must still paint and take a drag, keeping its
// position within range.
TEST(ScrollBarBitmaps, MissingBitmapsDrawNothingAndDoNotDivide) {
  CSkinScrollBar bar(nullptr, QPixmap(), QPixmap(), QPixmap(), QPixmap());
  bar.SetRange(0, 8);
  bar.resize(15, 117);
  bar.SetPos(4);
  (void)bar.grab();
  QTest::mousePress(&bar, Qt::LeftButton, {}, QPoint(0, 0));
  QTest::mouseMove(&bar, QPoint(0, 30));
  QTest::mouseRelease(&bar, Qt::LeftButton, {}, QPoint(0, 30));
  EXPECT_GE(bar.Pos(), 0);
  EXPECT_LE(bar.Pos(), 8);
}

}  // namespace
}  // namespace korvelle
