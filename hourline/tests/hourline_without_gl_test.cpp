// The timeline's window where no OpenGL context can be made: nothing is drawn, but the
// window, its zoom buttons and its input still work. Runs on the offscreen platform with no
// X display, where no context can be made. (Qt itself cannot show a GL widget there, so the
// window stays hidden: its buttons and input do not depend on the GL set-up.)
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <cmath>
#include <cstdlib>

#include "hourline/hourline_view.h"

// Before the test main makes the application: the offscreen platform and no display to make
// a context on.
[[maybe_unused]] static const bool kNoDisplay =
    (unsetenv("DISPLAY"), setenv("QT_QPA_PLATFORM", "offscreen", 1), true);

namespace korvelle::hourline {
namespace {

QPoint Pixel(float x, float y) {
  return QPoint(static_cast<int>(std::lround((x + 3.0f) * 735.0f / 27.05f)),
                static_cast<int>(std::lround((9.0f - y) * 117.0f / 9.0f)));
}

TEST(HourlineViewWithoutGl, ButtonsAndInputWorkWhenTheGlSetUpFails) {
  HourlineModel model;
  HourlineView view(model);
  EXPECT_FALSE(view.GlReady());
  model.EnableControl(0);
  EXPECT_FALSE(view.RightZoomButton().isEnabled());
  EXPECT_FALSE(view.LeftZoomButton().isEnabled());
  EXPECT_TRUE(view.FollowTimerActive());
  model.EnableControl(1);
  EXPECT_TRUE(view.RightZoomButton().isEnabled());
  model.SetTimeBarPosition(13, 12, 0);
  QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(Pixel(12.5f, 4.0f)), QPointF(),
                  Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&view, &dbl);
  EXPECT_TRUE(model.zoomed());
  EXPECT_FALSE(view.RightZoomButton().isHidden());
  view.RightZoomButton().click();
  EXPECT_EQ(model.zoomCentre(), 14);
}

}  // namespace
}  // namespace korvelle::hourline
