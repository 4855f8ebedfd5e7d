/*
 * Tests the Daygrid control end to end through its COM-style interface, Qt input and painted
 * pixels. It covers creation by ProgId, null out-pointer guards, advise and unadvise, bitmap sizes
 * and arrow placement. It also checks the order of MonthSelect and DaySelect inside property
 * calls, paging and button states, clicks and drags, and drawing. The fixture builds a control
 * whose clock reads March 2024, shows its widget in a host and advises a logging sink. Each test
 * drives properties or QTest input, then checks the sink's log, the model or a grabbed image.
 */
#include "daygrid/daygrid_ctrl.h"

#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <cmath>
#include <QTest>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "platform/component.h"
#include "skin/skin_bitmaps.h"

namespace daygrid {
namespace {

using Log = std::vector<std::string>;

// Logs each event as text. onMonthSelect lets a test act on the control from inside the event, as
// a host's handler would.
class Sink : public _IDaygridEvents {
 public:
  void MonthSelect(std::int32_t year, std::int32_t month) override {
    log.push_back("MonthSelect " + std::to_string(year) + " " + std::to_string(month));
    if (onMonthSelect) onMonthSelect(year, month);
  }
  void DaySelect(std::int32_t day) override { log.push_back("DaySelect " + std::to_string(day)); }
  Log log;
  std::function<void(int, int)> onMonthSelect;
};

// A control whose clock reads March 2024, shown in a host widget, with a sink advised.
class DaygridCtrlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The fixed clock keeps paging and the next button's state independent of the real date.
    ctrl_ = korvelle::ComPtr<CDaygridCtrl>::Adopt(new CDaygridCtrl([] { return YearMonth{2024, 3}; }));
    host_ = std::make_unique<QWidget>();
    // The cast relies on GetWidget returning the DaygridWindow it creates under host_.
    window_ = static_cast<DaygridWindow*>(ctrl_->GetWidget(host_.get()));
    host_->resize(kControlWidth, kControlHeight);
    // The host is shown so that grab() and QTest mouse events reach the widget.
    host_->show();
    ASSERT_EQ(ctrl_->Advise(&sink_, &cookie_), S_OK);
  }
  // sink_ is destroyed before ctrl_ (members go in reverse order), so it is unadvised here first.
  void TearDown() override { ctrl_->Unadvise(cookie_); }

  // Paints (which lays out the days) and answers the picture.
  QImage Paint() { return window_->grab().toImage().convertToFormat(QImage::Format_RGB32); }
  QPoint CentreOfDay(int day) {
    // Painting is what lays out the cells, so an unpainted control would have no day to find.
    Paint();
    for (const DayCell& c : ctrl_->Model().Cells()) {
      // A missing day fails the test and returns (0,0), which lies in no day cell.
      if (c.date.day == day) return {(c.hit.left + c.hit.right) / 2, (c.hit.top + c.hit.bottom) / 2};
    }
    ADD_FAILURE() << "day " << day << " not drawn";
    return {};
  }

  korvelle::ComPtr<CDaygridCtrl> ctrl_;
  std::unique_ptr<QWidget> host_;
  DaygridWindow* window_ = nullptr;
  Sink sink_;
  std::uint32_t cookie_ = 0;
};

// Pixels of a rectangle that are close to a colour.
int CountNear(const QImage& image, const QRect& r, const QColor& colour, int tolerance = 40) {
  int n = 0;
  // QRect right() and bottom() are inclusive, so every pixel of r is visited.
  for (int y = r.top(); y <= r.bottom(); ++y) {
    for (int x = r.left(); x <= r.right(); ++x) {
      const QColor c = image.pixelColor(x, y);
      // The 40-per-channel tolerance also counts anti-aliased edge pixels of the text.
      if (std::abs(c.red() - colour.red()) <= tolerance &&
          std::abs(c.green() - colour.green()) <= tolerance &&
          std::abs(c.blue() - colour.blue()) <= tolerance) {
        ++n;
      }
    }
  }
  return n;
}

QRect TextRectOf(int position) {
  // Positions run row by row in seven columns: position 24 is row 3, column 3. Right and bottom
  // are taken as exclusive edges.
  const CellRect r = DayTextRect(position / 7, position % 7);
  return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

TEST(DaygridComponent, CreatesByProgIdAndGuardsOutPointers) {
  korvelle::ComPtr<IDaygrid> grid;
  ASSERT_EQ(korvelle::CreateInstanceByProgId("DaygridActX.Daygrid", IID_IDaygrid, grid.PutVoid()),
            S_OK);
  korvelle::ComPtr<IDaygrid> versioned;
  EXPECT_EQ(korvelle::CreateInstanceByProgId("DaygridActX.Daygrid.1", IID_IDaygrid,
                                             versioned.PutVoid()),
            S_OK);
  // The same object also answers the widget interface the host embeds.
  EXPECT_TRUE(grid.As<IWidgetControl>());

  EXPECT_EQ(grid->get_DayState(nullptr), E_POINTER);
  EXPECT_EQ(grid->get_CurrentYear(nullptr), E_POINTER);
  EXPECT_EQ(grid->get_CurrentDay(nullptr), E_POINTER);
  EXPECT_EQ(grid->get_CurrentMonth(nullptr), E_POINTER);
  std::uint32_t cookie = 0;
  EXPECT_EQ(grid->Advise(nullptr, &cookie), E_POINTER);
  Sink sink;
  EXPECT_EQ(grid->Advise(&sink, nullptr), E_POINTER);
  // A null out-pointer for the year fires nothing either.
  ASSERT_EQ(grid->Advise(&sink, &cookie), S_OK);
  // get_CurrentYear with a valid pointer fires MonthSelect (see the event test), so an empty log
  // shows the null guard returns before any event.
  grid->get_CurrentYear(nullptr);
  EXPECT_EQ(sink.log, Log{});
  EXPECT_EQ(grid->Unadvise(cookie), S_OK);
  // A cookie works once; the second Unadvise finds no connection.
  EXPECT_EQ(grid->Unadvise(cookie), CONNECT_E_NOCONNECTION);
}

TEST_F(DaygridCtrlTest, EveryBitmapLoadsAtItsSize) {
  struct Case {
    int number, width, height;
  };
  // 101 is 16 x 16, 201 the background, and 202 to 209 the 15 x 13 month-button faces.
  const Case cases[] = {{101, 16, 16}, {201, 187, 151}, {202, 15, 13}, {203, 15, 13},
                        {204, 15, 13}, {205, 15, 13},   {206, 15, 13}, {207, 15, 13},
                        {208, 15, 13}, {209, 15, 13}};
  for (const Case& c : cases) {
    const QPixmap p = korvelle::LoadModuleBitmap(QStringLiteral("daygrid"), c.number);
    EXPECT_EQ(p.size(), QSize(c.width, c.height)) << c.number;
  }
}

// Every month-button face carries its arrow clear of the rounded frame: at least one pixel
// of face between them (pressed faces sit one pixel lower and to the right).
TEST_F(DaygridCtrlTest, MonthButtonArrowsStayInsideTheirFrame) {
  struct Case {
    int number;
    QColor arrow;
  };
  const QColor plain(239, 240, 196), hover(255, 255, 235), disabled(98, 104, 116);
  const Case cases[] = {{202, disabled}, {203, plain}, {204, plain}, {205, hover},
                        {206, disabled}, {207, plain}, {208, plain}, {209, hover}};
  for (const Case& c : cases) {
    const QImage face = korvelle::LoadModuleBitmap(QStringLiteral("daygrid"), c.number)
                            .toImage()
                            .convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(face.size(), QSize(15, 13)) << c.number;
    QRect arrow;
    for (int y = 0; y < face.height(); ++y) {
      for (int x = 0; x < face.width(); ++x) {
        // The arrow is the bounding box of every pixel exactly in the arrow colour.
        if (face.pixelColor(x, y).rgb() == c.arrow.rgb()) arrow |= QRect(x, y, 1, 1);
      }
    }
    EXPECT_GE(arrow.width(), 4) << c.number << ": arrow drawn";
    // On a 15 x 13 face the allowed box is x 2 to 13 and y 2 to 11. A two-pixel margin is kept at
    // the top and left for pressed faces drawn one pixel lower and to the right.
    EXPECT_TRUE(face.rect().adjusted(2, 2, -1, -1).contains(arrow))
        << c.number << ": arrow at " << arrow.x() << "," << arrow.y() << " " << arrow.width()
        << "x" << arrow.height();
  }
}

// The main program's connect through the interface: year put, month put (its MonthSelect
// handler puts the mask), mask put; later the year get.
TEST_F(DaygridCtrlTest, EventsRunInsideTheMainProgramsCalls) {
  IDaygrid* grid = ctrl_.Get();
  std::int32_t dayInHandler = -1;
  // Inside MonthSelect the handler puts days 3 and 9, then reads the current day before the event
  // returns.
  sink_.onMonthSelect = [&](int, int) {
    grid->put_DayState((1u << 2) | (1u << 8));
    grid->get_CurrentDay(&dayInHandler);
  };
  // Putting the year alone fires nothing.
  EXPECT_EQ(grid->put_CurrentYear(2023), S_OK);
  EXPECT_EQ(sink_.log, Log{});
  // The month put fires MonthSelect. Its handler's mask put then fires DaySelect 9 (bit 8, the
  // latest day), and that selection is already readable from the handler.
  EXPECT_EQ(grid->put_CurrentMonth(11), S_OK);
  EXPECT_EQ(dayInHandler, 9);
  // Putting the same mask again fires DaySelect 9 again; repeats are not suppressed.
  EXPECT_EQ(grid->put_DayState((1u << 2) | (1u << 8)), S_OK);
  EXPECT_EQ(sink_.log, (Log{"MonthSelect 2023 11", "DaySelect 9", "DaySelect 9"}));

  sink_.log.clear();
  std::int32_t year = 0, month = 0, day = 0;
  std::uint32_t mask = 0;
  // Only the year read fires; its handler's mask put adds DaySelect 9, while the month, day and
  // mask reads fire nothing.
  EXPECT_EQ(grid->get_CurrentYear(&year), S_OK);
  EXPECT_EQ(grid->get_CurrentMonth(&month), S_OK);
  EXPECT_EQ(grid->get_CurrentDay(&day), S_OK);
  EXPECT_EQ(grid->get_DayState(&mask), S_OK);
  EXPECT_EQ(year, 2023);
  EXPECT_EQ(month, 11);
  EXPECT_EQ(day, 9);
  EXPECT_EQ(mask, (1u << 2) | (1u << 8));
  EXPECT_EQ(sink_.log, (Log{"MonthSelect 2023 11", "DaySelect 9"}));
}

TEST_F(DaygridCtrlTest, MonthButtonsPageAndStopAtTheCurrentMonth) {
  korvelle::CSlimButton& previous = window_->PreviousButton();
  korvelle::CSlimButton& next = window_->NextButton();
  EXPECT_TRUE(previous.isEnabled());
  EXPECT_FALSE(next.isEnabled());
  QTest::mouseClick(&next, Qt::LeftButton);  // disabled: no click
  EXPECT_EQ(sink_.log, Log{});

  // Three steps back go February, January, December 2023; one forward returns to January 2024.
  for (int i = 0; i < 3; ++i) QTest::mouseClick(&previous, Qt::LeftButton);
  EXPECT_TRUE(next.isEnabled());
  QTest::mouseClick(&next, Qt::LeftButton);
  EXPECT_EQ(sink_.log, (Log{"MonthSelect 2024 2", "MonthSelect 2024 1", "MonthSelect 2023 12",
                            "MonthSelect 2024 1"}));
  QTest::mouseClick(&next, Qt::LeftButton);
  QTest::mouseClick(&next, Qt::LeftButton);
  // At March 2024, the clock's month, next is disabled again.
  EXPECT_FALSE(next.isEnabled());
  EXPECT_EQ(sink_.log.back(), "MonthSelect 2024 3");

  // Disabling disables both; enabling at the current month leaves "next" disabled.
  ctrl_->EnableControl(0);
  EXPECT_FALSE(previous.isEnabled());
  QTest::mouseClick(&previous, Qt::LeftButton);
  EXPECT_EQ(sink_.log.back(), "MonthSelect 2024 3");
  ctrl_->EnableControl(1);
  EXPECT_TRUE(previous.isEnabled());
  EXPECT_FALSE(next.isEnabled());
  // The same month of last year is not the current month.
  ctrl_->put_CurrentYear(2023);
  ctrl_->EnableControl(1);
  EXPECT_TRUE(next.isEnabled());
}

TEST_F(DaygridCtrlTest, ClicksAndDragsOnDays) {
  // Bit n marks day n + 1.
  ctrl_->put_DayState((1u << 4) | (1u << 19));  // days 5 and 20 of March 2024
  sink_.log.clear();

  // Click on a recorded day.
  QTest::mouseClick(window_, Qt::LeftButton, {}, CentreOfDay(5));
  EXPECT_EQ(sink_.log, Log{"DaySelect 5"});

  // Drag from a recorded day onto one without recordings: the day under the pointer.
  QTest::mousePress(window_, Qt::LeftButton, {}, CentreOfDay(20));
  QTest::mouseMove(window_, CentreOfDay(13));
  QTest::mouseMove(window_, CentreOfDay(14));
  EXPECT_EQ(sink_.log, Log{"DaySelect 5"});
  // The drag began on recorded day 20 and ends on day 14, which has no recordings. It still picks
  // 14 and makes it the selection.
  QTest::mouseRelease(window_, Qt::LeftButton, {}, CentreOfDay(14));
  EXPECT_EQ(sink_.log, (Log{"DaySelect 5", "DaySelect 14"}));
  EXPECT_EQ(ctrl_->Model().Selected(), (DayDate{2024, 3, 14}));

  // Presses on a day without recordings, a blank position, outside the grid: nothing.
  sink_.log.clear();
  // (30,59) is row 0, column 0, blank because March 2024 starts on Friday. (90,20) is the title
  // and (180,100) is right of the grid. Day 13 has no recordings, so none of these presses starts
  // a drag.
  for (QPoint p : {CentreOfDay(13), QPoint(30, 59), QPoint(90, 20), QPoint(180, 100)}) {
    QTest::mousePress(window_, Qt::LeftButton, {}, p);
    QTest::mouseMove(window_, CentreOfDay(20));
    QTest::mouseRelease(window_, Qt::LeftButton, {}, CentreOfDay(20));
  }
  EXPECT_EQ(sink_.log, Log{});

  // A double click (press, release, double-click press, release) picks once.
  const QPoint day20 = CentreOfDay(20);
  QTest::mouseClick(window_, Qt::LeftButton, {}, day20);
  QTest::mouseDClick(window_, Qt::LeftButton, {}, day20);
  QTest::mouseRelease(window_, Qt::LeftButton, {}, day20);
  // Only the first click fires. The double-click press reaches the empty handler, so the releases
  // after it end no drag.
  EXPECT_EQ(sink_.log, Log{"DaySelect 20"});
}

TEST_F(DaygridCtrlTest, DisabledControlPicksNothingAndEndsADragSilently) {
  ctrl_->put_DayState((1u << 4) | (1u << 19));
  sink_.log.clear();
  const QPoint day5 = CentreOfDay(5);
  ctrl_->EnableControl(0);
  QTest::mouseClick(window_, Qt::LeftButton, {}, day5);
  EXPECT_EQ(sink_.log, Log{});

  ctrl_->EnableControl(1);
  QTest::mousePress(window_, Qt::LeftButton, {}, day5);
  // Disabling mid-drag ends the drag, so the release on day 20 fires nothing.
  ctrl_->EnableControl(0);  // playback starts during the drag
  QTest::mouseMove(window_, CentreOfDay(20));
  QTest::mouseRelease(window_, Qt::LeftButton, {}, CentreOfDay(20));
  ctrl_->EnableControl(1);
  EXPECT_EQ(sink_.log, Log{});
  EXPECT_FALSE(ctrl_->Model().Dragging());
  // The press already made day 5 the selection without an event, and the ended drag leaves it
  // there instead of the mask's day 20.
  EXPECT_EQ(ctrl_->Model().Selected(), (DayDate{2024, 3, 5}));
}

TEST_F(DaygridCtrlTest, DrawsRecordedDaysTheSelectionAndBlankPositions) {
  const QImage background = korvelle::LoadModuleBitmap(QStringLiteral("daygrid"), 201)
                                .toImage()
                                .convertToFormat(QImage::Format_RGB32);
  // The put selects its latest day, 20.
  ctrl_->put_DayState((1u << 4) | (1u << 19));  // selects day 20
  const QImage image = Paint();
  const QColor recorded(255, 60, 60), white(255, 255, 255), frame(160, 0, 0);

  // March 2024 begins on Friday: positions 5 to 35 hold days 1 to 31.
  EXPECT_GT(CountNear(image, TextRectOf(5 + 4), recorded), 3);   // day 5
  EXPECT_GT(CountNear(image, TextRectOf(5 + 19), recorded), 3);  // day 20
  EXPECT_EQ(CountNear(image, TextRectOf(5 + 5), recorded), 0);   // day 6
  EXPECT_GT(CountNear(image, TextRectOf(5 + 5), white), 3);
  // The frame around the selected day's cell, not around the other recorded day.
  const CellRect sel = DayHitRect((5 + 19) / 7, (5 + 19) % 7);
  // The right edge is exclusive, so right - 1 is the frame's last column.
  EXPECT_EQ(image.pixelColor(sel.left, sel.top + 5), frame);
  EXPECT_EQ(image.pixelColor(sel.right - 1, sel.top + 5), frame);
  const CellRect other = DayHitRect((5 + 4) / 7, (5 + 4) % 7);
  EXPECT_NE(image.pixelColor(other.left, other.top + 5), frame);

  // Blank positions before the first and after the last day show the background only.
  for (int position : {0, 4, 36, 41}) {
    const QRect r = TextRectOf(position);
    EXPECT_EQ(image.copy(r), background.copy(r)) << "position " << position;
  }
  // The title is drawn.
  EXPECT_GT(CountNear(image, QRect(10, 9, 167, 15), QColor(239, 240, 196)), 10);
}

double RelativeLuminance(const QColor& c) {
  auto channel = [](int v) {
    const double s = v / 255.0;
    // Channels are linearised before weighting: 255 gives 1.0 and 60 about 0.045, so (255,60,60)
    // has a luminance near 0.248.
    return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}

double Contrast(const QColor& a, const QColor& b) {
  const double la = RelativeLuminance(a), lb = RelativeLuminance(b);
  // The ratio is at least 1 whichever colour is lighter. The recorded red against white gives
  // about 1.05 / 0.298, roughly 3.5.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The red numbers of recorded days stand out from every tile face, and the dark red
// selection frame from every pixel of the tile edge it is drawn on: at least 3:1.
TEST(DaygridBackground, DayTilesLeaveNumbersAndSelectionFrameReadable) {
  const QImage background = korvelle::LoadModuleBitmap(QStringLiteral("daygrid"), 201)
                                .toImage()
                                .convertToFormat(QImage::Format_RGB32);
  ASSERT_FALSE(background.isNull());
  const QColor recorded(255, 60, 60), frame(160, 0, 0);
  // Every cell is checked, since any of the 42 positions holds a day in some month.
  for (int r = 0; r < kGridRows; ++r) {
    for (int c = 0; c < kGridColumns; ++c) {
      const CellRect hit = DayHitRect(r, c);
      const QColor face = background.pixelColor((hit.left + hit.right) / 2,
                                                (hit.top + hit.bottom) / 2);
      EXPECT_GE(Contrast(recorded, face), 3.0) << "row " << r << " column " << c;
      // 100 starts above any possible ratio, which cannot exceed 21.
      double weakest = 100;
      // These are the hit rectangle's outer rows and columns (right and bottom exclusive), where
      // the one-pixel frame is drawn.
      for (int x = hit.left; x < hit.right; ++x) {
        weakest = std::min({weakest, Contrast(frame, background.pixelColor(x, hit.top)),
                            Contrast(frame, background.pixelColor(x, hit.bottom - 1))});
      }
      for (int y = hit.top; y < hit.bottom; ++y) {
        weakest = std::min({weakest, Contrast(frame, background.pixelColor(hit.left, y)),
                            Contrast(frame, background.pixelColor(hit.right - 1, y))});
      }
      EXPECT_GE(weakest, 3.0) << "row " << r << " column " << c;
    }
  }
}

TEST_F(DaygridCtrlTest, MonthWithoutAGridDrawsTitleAndNoDays) {
  const QImage background = korvelle::LoadModuleBitmap(QStringLiteral("daygrid"), 201)
                                .toImage()
                                .convertToFormat(QImage::Format_RGB32);
  // Month 13 and 0, year 0, 10000 and -7 all fall outside the drawn range.
  for (auto [year, month] : {std::pair{2024, 13}, {2024, 0}, {0, 5}, {10000, 1}, {-7, 3}}) {
    ctrl_->put_CurrentYear(year);
    ctrl_->put_CurrentMonth(month);
    // Even with every bit set, no day may be drawn.
    ctrl_->put_DayState(0xFFFFFFFFu);
    const QImage image = Paint();
    // This area takes in the whole grid, whose last row ends at 147.
    const QRect grid(3, 51, 181, 97);
    EXPECT_EQ(image.copy(grid), background.copy(grid)) << year << "-" << month;
    EXPECT_GT(CountNear(image, QRect(10, 9, 167, 15), QColor(239, 240, 196)), 10);
  }
}

TEST_F(DaygridCtrlTest, WidgetDeletedByItsParentLeavesTheControlWorking) {
  host_.reset();
  // Deleting the host deletes its child widget, and the control then reports no window.
  EXPECT_EQ(ctrl_->Window(), nullptr);
  // Puts still succeed with no window.
  EXPECT_EQ(ctrl_->put_DayState(1u << 3), S_OK);
  EXPECT_EQ(ctrl_->put_CurrentMonth(2), S_OK);
  QWidget host;
  // A new call builds a fresh window under the new parent.
  QWidget* again = ctrl_->GetWidget(&host);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->parentWidget(), &host);
}

}  // namespace
}  // namespace daygrid
