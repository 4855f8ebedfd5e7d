// The timeline's window under a real X server: the component by its ProgID, the picture read
// back from the framebuffer, keys, pointer, zoom buttons and the follow timer.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTest>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/playback_time_block.h"
#include "hourline/hourline_ctrl.h"
#include "hourline/hourline_palette.h"
#include "platform/component.h"
#include "platform/module.h"

// A GL window needs a real X server: when one is there, use it, whatever platform the
// test environment defaults to.
[[maybe_unused]] static const bool kOnX =
    std::getenv("DISPLAY") != nullptr && setenv("QT_QPA_PLATFORM", "xcb", 1) == 0;

namespace korvelle::hourline {
namespace {

// Tests the timeline control through its real window: each fixture builds the component, takes its
// widget as a HourlineView and subscribes an EventLog to its events. The tests then feed records
// and positions through the IHourline interface, drive the widget with synthetic keys and mouse
// events, and check the outcome three ways: framebuffer pixels, the fired events, and fields of
// the shared PlaybackTimeBlock. Pixel and the two image probes convert the view's own coordinates
// into pixels. kDay is the base that every record and CurrentTime value is offset from.
constexpr std::int64_t kDay = 1710460800;  // 2024-03-15 00:00:00 UTC
// Field separator for the time-state string; Rec ends every field with it, including the last, so
// records can simply be concatenated.
const std::string S = "\x1E";

// Builds one record: channel, start and end as kDay plus the given hours and minutes in seconds,
// then the one-letter type. For example, Rec(0, 8, 0, 10, 0, 'A') gives channel 0, kDay + 28800,
// kDay + 36000 and 'A'.
std::string Rec(int channel, int h1, int m1, int h2, int m2, char type) {
  return std::to_string(channel) + S + std::to_string(kDay + h1 * 3600 + m1 * 60) + S +
         std::to_string(kDay + h2 * 3600 + m2 * 60) + S + type + S;
}

// Records each callback as a readable string in arrival order, so a test can compare the whole
// sequence with one EXPECT_EQ.
struct EventLog : _IHourlineEvents {
  void FirstChannelChange(int n) override { events.push_back("First(" + std::to_string(n) + ")"); }
  void ChannelSelect(int n) override { events.push_back("Select(" + std::to_string(n) + ")"); }
  void StepPlay(int h, int m, int s) override {
    events.push_back("Step(" + std::to_string(h) + "," + std::to_string(m) + "," +
                     std::to_string(s) + ")");
  }
  void BoundaryPosition(int n) override { events.push_back("Boundary(" + std::to_string(n) + ")"); }
  void EndPosition(int n) override { events.push_back("End(" + std::to_string(n) + ")"); }
  std::vector<std::string> events;
};

// Maps view coordinates to widget pixels. x runs from -3 across 27.05 units to 735 px, and y runs
// from 9 down to 0 over 117 px, so Pixel(-3, 9) is (0, 0). For example, Pixel(12, 4) gives x =
// round(15 * 735 / 27.05) = round(407.58) = 408 and y = round(5 * 117 / 9) = 65.
QPoint Pixel(float x, float y) {
  return QPoint(static_cast<int>(std::lround((x + 3.0f) * 735.0f / 27.05f)),
                static_cast<int>(std::lround((9.0f - y) * 117.0f / 9.0f)));
}

class HourlineViewTest : public ::testing::Test {
 protected:
  // Each ASSERT aborts setup at the first failure, so later steps never touch a null pointer; the
  // dynamic_cast checks that the widget really is the view type.
  void SetUp() override {
    block = OpenPlaybackTimeBlock();
    ASSERT_NE(block, nullptr);
    ASSERT_EQ(CreateComObject<CHourlineCtrl>(IID_IHourline, hourline.PutVoid()), S_OK);
    auto control = hourline.As<IWidgetControl>();
    ASSERT_TRUE(control);
    widget = control->GetWidget(nullptr);
    ASSERT_NE(widget, nullptr);
    view = dynamic_cast<HourlineView*>(widget);
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(hourline->Advise(&log, &cookie), S_OK);
  }
  // The guard covers a SetUp that failed before the control existed.
  void TearDown() override {
    if (hourline) hourline->Unadvise(cookie);
  }
  void Show() {
    widget->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(widget));
  }
  // Builds the event with both local and global positions and delivers it synchronously through
  // sendEvent, so the effects are visible right after the call returns.
  void Send(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons,
            Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QMouseEvent e(type, QPointF(at), QPointF(widget->mapToGlobal(at)), button, buttons,
                  modifiers);
    QApplication::sendEvent(widget, &e);
  }
  // Only a key press is sent, with no release; the view is expected to react to presses alone.
  void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent e(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(widget, &e);
  }
  // Formats the time bar as hh:mm:ss with zero padding, so tests can compare it against a plain
  // string.
  std::string Bar() {
    int h, m, s;
    hourline->GetTimeBarPosition(&h, &m, &s);
    char t[40];
    std::snprintf(t, sizeof t, "%02d:%02d:%02d", h, m, s);
    return t;
  }

  PlaybackTimeBlock* block = nullptr;
  ComPtr<IHourline> hourline;
  QWidget* widget = nullptr;
  HourlineView* view = nullptr;
  EventLog log;
  std::uint32_t cookie = 0;
};

QColor C(Rgb c) { return QColor(c.r, c.g, c.b); }

// Whether a pixel within radius of p has exactly the colour.
bool Near(const QImage& image, QPoint p, const QColor& colour, int radius = 1) {
  for (int dy = -radius; dy <= radius; ++dy) {
    for (int dx = -radius; dx <= radius; ++dx) {
      const QPoint q = p + QPoint(dx, dy);
      if (image.rect().contains(q) && image.pixelColor(q).rgb() == colour.rgb()) return true;
    }
  }
  return false;
}

// Whether some pixel of the view rectangle comes within tolerance of the colour (texts are
// anti-aliased, so only their cores carry the exact colour).
bool Shows(const QImage& image, float x1, float y1, float x2, float y2, const QColor& colour,
           int tolerance = 40) {
  // y2 is passed with x1 because the y axis flips between view and pixel space; normalized()
  // orders the corners either way.
  const QRect r = QRect(Pixel(x1, y2), Pixel(x2, y1)).normalized();
  for (int y = r.top(); y <= r.bottom(); ++y) {
    for (int x = r.left(); x <= r.right(); ++x) {
      const QColor c = image.pixelColor(x, y);
      // The distance is the sum of the absolute channel differences and must be strictly below
      // tolerance, so a tolerance of 3 demands an almost exact colour.
      if (std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green()) +
              std::abs(c.blue() - colour.blue()) <
          tolerance) {
        return true;
      }
    }
  }
  return false;
}

// Channel group 1 puts channels 0 to 3 on rows 0 to 3; channel 9 is given a record to prove that
// rows off the page stay undrawn.
TEST_F(HourlineViewTest, DrawsTheDayInThePalette) {
  hourline->put_VisibleChannelGroup(1);
  hourline->put_TimeState(Rec(0, 8, 0, 10, 0, 'A') + Rec(1, 14, 0, 16, 0, 'M') +
                          Rec(2, 18, 0, 19, 0, 'Z') + Rec(3, 20, 0, 20, 0, 'N') +
                          Rec(9, 2, 0, 4, 0, 'P'));
  hourline->SetTimeBarPosition(12, 0, 0);
  Show();
  ASSERT_TRUE(view->GlReady());
  const QImage image = view->grabFramebuffer();
  ASSERT_EQ(image.size(), QSize(735, 117));

  // Row r occupies y from 7 - r to 8 - r. A y of 7.54 falls inside row 0's segment band, while
  // 7.15 falls in the same row but outside the band.
  const struct {
    const char* what;
    float x, y;
    Rgb colour;
  } samples[] = {
      {"background beside the grid", -0.05f, 4.5f, kNavy},
      {"header band", 4.5f, 8.8f, kSlate},
      {"empty grid cell", 5.5f, 3.5f, kSlate},
      {"grid line", 6.0f, 3.5f, kNavy},
      {"type A on row 0", 8.5f, 7.54f, SegmentColour('A')},
      {"type M on row 1", 15.5f, 6.54f, SegmentColour('M')},
      {"other type on row 2", 18.5f, 5.54f, SegmentColour('Z')},
      {"zero-length segment widened", 20.0f, 4.54f, SegmentColour('N')},
      {"row 0 outside the bar band", 8.5f, 7.15f, kSlate},
      {"visible channel's label box", -2.9f, 7.5f, kWhite},
      {"other channel's label box", -2.9f, 6.5f, kSlate},
      {"time bar, upper triangle", 12.0f, 7.9f, kTimeBar},
      {"time bar, lower triangle", 12.0f, 0.1f, kTimeBar},
      {"time bar line", 12.0f, 2.0f, kTimeBar},
  };
  // The description is streamed into each failure, so a broken sample names itself.
  for (const auto& s : samples) {
    EXPECT_TRUE(Near(image, Pixel(s.x, s.y), C(s.colour))) << s.what;
  }
  // Channel 9 lies off the page: its row is not drawn anywhere.
  EXPECT_FALSE(Shows(image, 0.5f, 0.0f, 24.0f, 8.0f, C(SegmentColour('P')), 3));
  // Texts over the GL picture: hour labels, the first label's name, the time.
  EXPECT_TRUE(Shows(image, 11.7f, 8.2f, 12.6f, 8.95f, C(kHourLabel))) << "hour 12";
  // The label boxes are probed for the opposite colour, which is the colour of the text drawn on
  // the box.
  EXPECT_TRUE(Shows(image, -2.7f, 7.2f, -0.2f, 7.9f, C(kSlate), 10)) << "CHANNEL01";
  EXPECT_TRUE(Shows(image, -2.7f, 6.2f, -0.2f, 6.9f, C(kWhite), 10)) << "CHANNEL02";
  EXPECT_TRUE(Shows(image, 12.2f, 3.75f, 14.5f, 4.5f, C(kTimeBar), 10)) << "time text";

  // Late in the day the time text stands left of the bar.
  hourline->SetTimeBarPosition(22, 0, 0);
  // The view is not shown again here: the new bar position is expected to repaint the existing
  // framebuffer.
  const QImage late = view->grabFramebuffer();
  EXPECT_TRUE(Shows(late, 20.1f, 3.75f, 21.8f, 4.5f, C(kTimeBar), 10));
  EXPECT_FALSE(Shows(late, 22.3f, 3.75f, 23.9f, 4.5f, C(kTimeBar), 10));
}

// Double-clicking zooms in around the click, so only a two-hour span shows across the grid.
TEST_F(HourlineViewTest, ZoomedPictureShowsTwoHours) {
  hourline->put_VisibleChannelGroup(1);
  hourline->put_TimeState(Rec(0, 8, 30, 9, 30, 'A') + Rec(0, 11, 0, 12, 0, 'M') +
                          Rec(0, 12, 1, 13, 0, 'S'));
  hourline->SetTimeBarPosition(10, 0, 0);
  Show();
  ASSERT_TRUE(view->GlReady());
  // A full press, release, double-click and release sequence is sent, the same order a real double
  // click produces.
  const QPoint at = Pixel(10.0f, 4.0f);
  Send(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
  Send(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
  Send(QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton);
  Send(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
  ASSERT_TRUE(view->LeftZoomButton().isVisible());
  ASSERT_TRUE(view->RightZoomButton().isVisible());
  const QImage image = view->grabFramebuffer();
  // Centre 10: 08:30-09:30 covers x 0..6; 11:00-12:00 is a 0.1 bar at the right edge;
  // 12:00:01 onwards is not drawn.
  EXPECT_TRUE(Near(image, Pixel(3.0f, 7.54f), C(SegmentColour('A'))));
  EXPECT_TRUE(Near(image, Pixel(7.0f, 7.54f), C(kSlate)));
  EXPECT_TRUE(Near(image, Pixel(23.98f, 7.54f), C(SegmentColour('M'))));
  EXPECT_FALSE(Shows(image, 0.0f, 7.3f, 24.0f, 7.8f, C(SegmentColour('S')), 3));
  // The bar at 10:00 is drawn mid-grid.
  EXPECT_TRUE(Near(image, Pixel(12.0f, 7.9f), C(kTimeBar)));
}

// Right and Left step by one second, Up and Down by one minute; Shift, Ctrl and A fire nothing.
// Traced from 9:00:00: Right gives 9:00:01, Up 9:01:01, Down 9:00:01 and Left 9:00:00.
TEST_F(HourlineViewTest, KeysDragAndLabelsReachTheModel) {
  hourline->put_VisibleChannelGroup(1);
  hourline->put_TimeState(Rec(0, 8, 0, 12, 0, 'A'));
  hourline->SetTimeBarPosition(9, 0, 0);
  Show();

  Key(Qt::Key_Right);
  Key(Qt::Key_Up);
  Key(Qt::Key_Shift, Qt::ShiftModifier);
  Key(Qt::Key_Control, Qt::ControlModifier);
  Key(Qt::Key_A);
  Key(Qt::Key_Down);
  Key(Qt::Key_Left);
  EXPECT_EQ(log.events, (std::vector<std::string>{"Step(9,0,1)", "Step(9,1,1)", "Step(9,0,1)",
                                                  "Step(9,0,0)"}));
  log.events.clear();

  // A drag from the bar: no event while moving; release sets SeekFlag and steps there.
  WriteField(block->SeekFlag, 0);
  Send(QEvent::MouseButtonPress, Pixel(9.0f, 4.0f), Qt::LeftButton, Qt::LeftButton);
  Send(QEvent::MouseMove, Pixel(10.5f, 4.0f), Qt::NoButton, Qt::LeftButton,
       Qt::ControlModifier);
  EXPECT_EQ(Bar(), "09:00:00") << "Ctrl held: no move";
  Send(QEvent::MouseMove, Pixel(10.5f, 4.0f), Qt::NoButton, Qt::LeftButton | Qt::RightButton);
  EXPECT_EQ(Bar(), "09:00:00") << "two buttons: no move";
  Send(QEvent::MouseMove, Pixel(10.5f, 4.0f), Qt::NoButton, Qt::LeftButton);
  EXPECT_TRUE(log.events.empty());
  Send(QEvent::MouseButtonRelease, Pixel(10.5f, 4.0f), Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(ReadField(block->SeekFlag), 1);
  ASSERT_EQ(log.events.size(), 1u);
  // rfind at position 0 acts as a prefix test: only the hour is pinned, because the exact seconds
  // depend on pixel rounding.
  EXPECT_EQ(log.events[0].rfind("Step(10,", 0), 0u) << log.events[0];
  log.events.clear();

  // A right press does nothing; a left press on the label of row 3 selects its channel.
  hourline->put_FirstChannel(4);
  Send(QEvent::MouseButtonPress, Pixel(-2.0f, 4.5f), Qt::RightButton, Qt::RightButton);
  Send(QEvent::MouseButtonRelease, Pixel(-2.0f, 4.5f), Qt::RightButton, Qt::NoButton);
  Send(QEvent::MouseButtonPress, Pixel(-2.0f, 4.5f), Qt::LeftButton, Qt::LeftButton);
  Send(QEvent::MouseButtonRelease, Pixel(-2.0f, 4.5f), Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(log.events, std::vector<std::string>{"Select(7)"});
}

// The zoom buttons stay hidden until a double click zooms in; each click on them shifts the zoom
// centre by one hour.
TEST_F(HourlineViewTest, ZoomButtonsScrollAndFollowTheEnabledState) {
  hourline->SetTimeBarPosition(13, 12, 0);
  Show();
  EXPECT_FALSE(view->LeftZoomButton().isVisible());
  const QPoint at = Pixel(12.5f, 4.0f);
  Send(QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton);
  ASSERT_TRUE(view->RightZoomButton().isVisible());
  // The model is reached through the concrete class, because the interface does not expose the
  // zoom centre.
  HourlineModel& model = static_cast<CHourlineCtrl*>(hourline.Get())->Model();
  EXPECT_EQ(model.zoomCentre(), 13);
  EXPECT_EQ(view->RightZoomButton().geometry(), QRect(702, 0, 11, 11));
  EXPECT_EQ(view->LeftZoomButton().geometry(), QRect(104, 0, 11, 11));
  EXPECT_FALSE(view->RightZoomButton().PickedBitmap().isNull()) << "bitmaps loaded";

  QTest::mouseClick(&view->RightZoomButton(), Qt::LeftButton);
  EXPECT_EQ(model.zoomCentre(), 14);
  QTest::mouseClick(&view->LeftZoomButton(), Qt::LeftButton);
  QTest::mouseClick(&view->LeftZoomButton(), Qt::LeftButton);
  EXPECT_EQ(model.zoomCentre(), 12);

  // While disabled, the button shows its disabled face and ignores clicks, so the centre stays at
  // 12.
  hourline->EnableControl(0);
  EXPECT_FALSE(view->RightZoomButton().isEnabled());
  EXPECT_EQ(view->RightZoomButton().PickedFace(), CSkinFace::Face::Disabled);
  QTest::mouseClick(&view->RightZoomButton(), Qt::LeftButton);
  EXPECT_EQ(model.zoomCentre(), 12);
  hourline->EnableControl(1);
  EXPECT_TRUE(view->RightZoomButton().isEnabled());
}

// In playback mode the follow timer runs only while the control is disabled. It then polls
// CurrentTime in the block and moves the bar to match.
TEST_F(HourlineViewTest, FollowTimerTracksThePlaybackTime) {
  hourline->put_VisibleChannelGroup(1);
  hourline->put_TimeState(Rec(0, 8, 0, 12, 0, 'A'));
  hourline->SetDate(15);
  // SetDate writes the day straight through to the shared block.
  EXPECT_EQ(ReadField(block->ShownDay), 15);
  hourline->put_PlaybackMode(1);
  Show();
  EXPECT_FALSE(view->FollowTimerActive());
  hourline->EnableControl(0);  // the main program disables the timeline to play
  EXPECT_TRUE(view->FollowTimerActive());
  WriteField(block->CurrentTime, static_cast<std::int32_t>(kDay + 9 * 3600 + 15 * 60));
  // QTRY keeps the event loop running until the value matches or 5000 ms pass, which gives the
  // timer time to fire.
  QTRY_COMPARE_WITH_TIMEOUT(Bar(), std::string("09:15:00"), 5000);
  WriteField(block->CurrentTime, static_cast<std::int32_t>(kDay + 12 * 3600));
  // Reaching the end of the last record fires End(2).
  QTRY_COMPARE_WITH_TIMEOUT(log.events, std::vector<std::string>{"End(2)"}, 5000);
  hourline->EnableControl(1);
  EXPECT_FALSE(view->FollowTimerActive());
}

// Both the plain and the versioned ProgID must resolve to a working IHourline.
TEST(HourlineComponent, CreatedByProgIdShowsItsWindowAndFires) {
  ComPtr<IHourline> hourline;
  ASSERT_EQ(CreateInstanceByProgId(kHourlineProgId, IID_IHourline, hourline.PutVoid()), S_OK);
  ComPtr<IHourline> versioned;
  ASSERT_EQ(CreateInstanceByProgId(kHourlineVersionedProgId, IID_IHourline, versioned.PutVoid()),
            S_OK);
  auto control = hourline.As<IWidgetControl>();
  ASSERT_TRUE(control);
  QWidget parent;
  QWidget* widget = control->GetWidget(&parent);
  ASSERT_NE(widget, nullptr);
  // A second GetWidget call returns the existing window instead of creating another one.
  EXPECT_EQ(control->GetWidget(&parent), widget) << "one window per control";
  EXPECT_EQ(widget->size(), QSize(735, 117));
  parent.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));

  EventLog log;
  std::uint32_t cookie = 0;
  ASSERT_EQ(hourline->Advise(&log, &cookie), S_OK);
  // The group setter moves the first channel to 3 and fires First(3). The rejected
  // put_FirstChannel and the null-pointer call add no further events.
  EXPECT_EQ(hourline->put_VisibleChannelGroup(0x400), S_OK);
  int first = -1;
  EXPECT_EQ(hourline->get_FirstChannel(&first), S_OK);
  EXPECT_EQ(first, 3);
  EXPECT_EQ(hourline->put_FirstChannel(9), E_INVALIDARG);
  EXPECT_EQ(hourline->GetTimeBarPosition(nullptr, nullptr, nullptr), E_POINTER);
  EXPECT_EQ(log.events, std::vector<std::string>{"First(3)"});
  EXPECT_EQ(hourline->Unadvise(cookie), S_OK);
}

}  // namespace
}  // namespace korvelle::hourline
