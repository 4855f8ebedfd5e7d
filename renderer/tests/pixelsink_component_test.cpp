// Pixelsink through the component layer only, as the viewer reaches it: created by class id
// from its own library, never linked.
#include <gtest/gtest.h>

#include <QWidget>

#include "common/ipixelsink_control.h"
#include "common/ivideo_window.h"
#include "platform/component.h"
#include "renderer/tests/renderer_test_support.h"

namespace korvelle {
namespace {

// Creates the element only by class id through CreateInstance, then checks its factory long name,
// that it is a base sink, and that the same object answers both the control and video-window
// interfaces before it is driven in a pipeline of the test's own.
TEST(PixelsinkComponentTest, CreatedByClassIdGivesAnElementWithItsInterfaces) {
  testing::InitGstForTests();
  ComPtr<IMediaElement> filter;
  ASSERT_EQ(CreateInstance(CLSID_Pixelsink, &filter), S_OK);
  GstElement* element = filter->GetElement();
  ASSERT_NE(element, nullptr);
  EXPECT_STREQ(gst_element_factory_get_metadata(gst_element_get_factory(element),
                                                GST_ELEMENT_METADATA_LONGNAME),
               "Pixelsink");
  EXPECT_TRUE(GST_IS_BASE_SINK(element));

  ComPtr<IPixelsinkControl> control = filter.As<IPixelsinkControl>();
  ComPtr<IVideoWindow> window = filter.As<IVideoWindow>();
  ASSERT_TRUE(control);
  ASSERT_TRUE(window);

  // The viewer's placement: the video window becomes a child of the owner.
  QWidget owner;
  owner.resize(402, 302);
  EXPECT_EQ(window->put_Owner(&owner), S_OK);
  EXPECT_EQ(window->put_WindowStyle(WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN), S_OK);
  EXPECT_EQ(window->put_MessageDrain(&owner), S_OK);
  QWidget* owned = nullptr;
  window->get_Owner(&owned);
  EXPECT_EQ(owned, &owner);
  // Exactly one child widget under the owner shows that put_Owner made the video window its child.
  EXPECT_EQ(owner.findChildren<QWidget*>().size(), 1);
  // With no caps yet on its pad the element answers VFW_E_NOT_CONNECTED; the same call after play
  // answers S_OK further down.
  EXPECT_EQ(window->SetWindowPosition(1, 1, 400, 300), VFW_E_NOT_CONNECTED);

  // Played in a pipeline of the caller's, the element reports its size on the bus.
  GstElement* pipeline =
      gst_parse_launch("videotestsrc num-buffers=2 ! video/x-raw,width=352,height=240 ! "
                       "videoconvert name=convert", nullptr);
  ASSERT_NE(pipeline, nullptr);
  gst_bin_add(GST_BIN(pipeline), element);
  GstElement* convert = gst_bin_get_by_name(GST_BIN(pipeline), "convert");
  ASSERT_TRUE(gst_element_link(convert, element));
  gst_object_unref(convert);
  EXPECT_EQ(control->SetOverlayChannel(0), S_OK);
  EXPECT_EQ(control->SetAudioState(2), S_OK);
  gst_element_set_state(pipeline, GST_STATE_PLAYING);
  GstBus* bus = gst_element_get_bus(pipeline);
  std::int64_t size = 0;
  // GUI events are pumped on each round while the bus is polled every 10 ms, and the loop ends
  // only on end-of-stream or an error.
  for (bool done = false; !done;) {
    testing::PumpEvents();
    GstMessage* m = gst_bus_timed_pop(bus, 10 * GST_MSECOND);
    if (!m) continue;
    long code = 0;
    std::int64_t p1 = 0;
    // Only EC_VIDEO_SIZE_CHANGED sets size, so the last one seen wins.
    if (ParseGraphEvent(m, &code, &p1, nullptr) && code == EC_VIDEO_SIZE_CHANGED) size = p1;
    done = GST_MESSAGE_TYPE(m) == GST_MESSAGE_EOS || GST_MESSAGE_TYPE(m) == GST_MESSAGE_ERROR;
    gst_message_unref(m);
  }
  // Width sits in the low 16 bits and height above it: 352 | (240 << 16) = 352 + 15728640 =
  // 15728992.
  EXPECT_EQ(size, 352 | (240 << 16));
  EXPECT_EQ(window->SetWindowPosition(1, 1, 400, 300), S_OK);
  EXPECT_EQ(control->RefreshDisplay(), S_OK);
  EXPECT_EQ(control->ClearDisplay(), S_OK);
  gst_element_set_state(pipeline, GST_STATE_NULL);
  gst_object_unref(bus);
  gst_object_unref(pipeline);
  // The owner is detached while it still exists, since the widget is destroyed at the end of this
  // scope.
  window->put_Owner(nullptr);
}

}  // namespace
}  // namespace korvelle
