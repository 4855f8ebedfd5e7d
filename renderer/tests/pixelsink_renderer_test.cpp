/*
 * Tests the pixelsink renderer: a GStreamer video sink whose renderer object owns a window, a
 * presenter that composes each frame with a speaker icon and a caption, and an interface in
 * HRESULT style. The fixture registers the element before making one from its factory, sinks the
 * floating reference so the test owns the element, and fetches the renderer behind it. It also
 * sets the shared playback block so that frames are composed and the caption has a known time.
 * Most tests feed caps and frames from the test thread through PushHarness and then check the
 * rectangles, the posted size events, the composed and presented images, and where mouse events
 * go. The last tests run real pipelines, one of them with the streaming thread and the GUI thread
 * both driving the renderer at once.
 */
#include "renderer/pixelsink_renderer.h"

#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QTest>
#include <QWidget>
#include <functional>
#include <vector>

#include "renderer/pixelsink_element.h"
#include "renderer/pixelsink_filter.h"
#include "renderer/pixelsink_video_widget.h"
#include "renderer/pixelsink_window.h"
#include "renderer/tests/renderer_test_support.h"

namespace korvelle {
namespace {

using testing::Block;
using testing::PushHarness;
using testing::SolidFrame;

constexpr std::int32_t kFriday = 1016182732;  // 2002-03-15 08:58:52 UTC

// Wrap the window's out-parameter getters so that a whole rectangle can be compared with a single
// EXPECT_EQ.
RECT Source(CPixelsinkRenderer& r) {
  RECT rect;
  r.Window().GetSourceRect(&rect);
  return rect;
}
RECT Target(CPixelsinkRenderer& r) {
  RECT rect;
  r.Window().GetTargetRect(&rect);
  return rect;
}

class PixelsinkTest : public ::testing::Test {
 protected:
  // Order matters here: GStreamer must be initialised and the element registered before the
  // factory is asked for "pixelsink". ShowFrames 1 lets frames reach the composition, and
  // CurrentTime fixes the caption's time. gst_object_ref_sink gives the fixture its own reference,
  // so the element outlives removal from any bin a test adds it to.
  void SetUp() override {
    testing::InitGstForTests();
    ASSERT_TRUE(RegisterPixelsink());
    WriteField(Block().ShowFrames, 1);
    WriteField(Block().CurrentTime, kFriday);
    sink = gst_element_factory_make("pixelsink", nullptr);
    ASSERT_NE(sink, nullptr);
    gst_object_ref_sink(sink);
    renderer = PixelsinkRendererOf(sink);
    ASSERT_NE(renderer, nullptr);
  }
  // The sink can still be null here if an ASSERT in SetUp stopped it before the element was made.
  void TearDown() override {
    if (sink) gst_object_unref(sink);
  }
  // Returns the picture composed before Present, while ScreenImage returns the one last presented.
  QImage Composition() { return renderer->Window().Presenter().CompositionImage(); }

  GstElement* sink = nullptr;
  CPixelsinkRenderer* renderer = nullptr;
};

// CheckMediaType is static, so no element is needed, but GStreamer must be initialised before the
// caps strings are parsed. Raw video with a size but an undrawable format gets E_FAIL. Another
// media type, caps in a non-system memory feature, or caps without width and height get
// E_INVALIDARG.
TEST(MediaTypeTest, AcceptsTheFourRgbFormatsAndRefusesTheRest) {
  testing::InitGstForTests();
  const struct {
    const char* caps;
    HRESULT expected;
  } cases[] = {
      {"video/x-raw,format=BGRx,width=720,height=480,framerate=30/1", S_OK},
      {"video/x-raw,format=BGR,width=720,height=480,framerate=30/1", S_OK},
      {"video/x-raw,format=RGB16,width=352,height=240,framerate=30/1", S_OK},
      {"video/x-raw,format=RGB15,width=352,height=240,framerate=30/1", S_OK},
      {"video/x-raw,format=GRAY8,width=720,height=480,framerate=30/1", E_FAIL},
      {"video/x-raw,format=YUY2,width=720,height=480,framerate=30/1", E_FAIL},
      {"video/x-raw,format=BGRA,width=720,height=480,framerate=30/1", E_FAIL},
      {"video/x-raw(memory:GLMemory),format=BGRx,width=720,height=480,framerate=30/1",
       E_INVALIDARG},
      {"video/mpeg,mpegversion=4,systemstream=false", E_INVALIDARG},
      {"audio/x-raw,format=S16LE,rate=8000,channels=1,layout=interleaved", E_INVALIDARG},
      {"video/x-raw,format=BGRx", E_INVALIDARG},
  };
  for (const auto& c : cases) {
    GstCaps* caps = gst_caps_from_string(c.caps);
    ASSERT_NE(caps, nullptr) << c.caps;
    EXPECT_EQ(CPixelsinkRenderer::CheckMediaType(caps), c.expected) << c.caps;
    gst_caps_unref(caps);
  }
}

// max-lateness -1 with QoS off means the base sink drops no late buffer, so every frame reaches
// the renderer.
TEST_F(PixelsinkTest, ElementIsAVideoSinkThatDrawsEveryFrame) {
  GstElementFactory* factory = gst_element_get_factory(sink);
  EXPECT_STREQ(gst_element_factory_get_metadata(factory, GST_ELEMENT_METADATA_LONGNAME),
               "Pixelsink");
  gint64 lateness = 0;
  gboolean qos = TRUE;
  g_object_get(sink, "max-lateness", &lateness, "qos", &qos, nullptr);
  EXPECT_EQ(lateness, -1);
  EXPECT_FALSE(qos);
}

TEST_F(PixelsinkTest, CapsCompleteTheConnectionAndPostTheSizeOnlyWhenItChanges) {
  PushHarness feed(sink);
  ASSERT_TRUE(feed.Caps("BGRx", 720, 480));
  // The event's first parameter packs the width into the low 16 bits and the height above them:
  // 720 | (480 << 16) = 720 + 31457280 = 31458000.
  EXPECT_EQ(feed.SizeEvents(), std::vector<std::int64_t>{720 | (480 << 16)});
  EXPECT_EQ(Source(*renderer), (RECT{0, 0, 720, 480}));
  EXPECT_EQ(Target(*renderer), (RECT{0, 0, 720, 480}));

  // The window is placed at (1, 1), yet the target rectangle starts at (0, 0) with the placed
  // width and height, so only the target stops being the default.
  EXPECT_EQ(renderer->Window().SetWindowPosition(1, 1, 398, 293), S_OK);
  EXPECT_EQ(renderer->Window().IsDefaultTargetRect(), S_FALSE);
  EXPECT_EQ(renderer->Window().IsDefaultSourceRect(), S_OK);

  // The same size again: nothing posted, the placed target stays.
  ASSERT_TRUE(feed.Caps("BGRx", 720, 480));
  // Only the size is compared, so a new format at 720x480 posts no event either.
  ASSERT_TRUE(feed.Caps("BGR", 720, 480));
  EXPECT_TRUE(feed.SizeEvents().empty());
  EXPECT_EQ(Target(*renderer), (RECT{0, 0, 398, 293}));

  // Another size: the source rectangle follows it; the target the window was placed with
  // stays (the connection completes while streaming, after the viewer placed the window).
  ASSERT_TRUE(feed.Caps("BGRx", 352, 240));
  EXPECT_EQ(feed.SizeEvents(), std::vector<std::int64_t>{352 | (240 << 16)});
  EXPECT_EQ(Source(*renderer), (RECT{0, 0, 352, 240}));
  EXPECT_EQ(Target(*renderer), (RECT{0, 0, 398, 293}));

  // A format the renderer cannot draw is refused and changes nothing.
  feed.Caps("YUY2", 720, 576);
  EXPECT_EQ(feed.Push(SolidFrame(720, 576, Qt::red)), GST_FLOW_NOT_NEGOTIATED);
  EXPECT_TRUE(feed.SizeEvents().empty());
  EXPECT_EQ(Source(*renderer), (RECT{0, 0, 352, 240}));
}

// No connection blackens the picture shown, neither the caps that open every run nor a new
// link or another size (a new file, a decoder rebuilt for a new picture size): the last frame
// stays until the next one. Only another size posts the size event.
TEST_F(PixelsinkTest, ConnectionsKeepThePictureShown) {
  PushHarness feed(sink);
  const QRgb green = QColor(Qt::green).rgb(), red = QColor(Qt::red).rgb();
  // Samples the presented image at (300, 200), which lies inside the 720x480 target.
  auto screen = [&] { return renderer->Window().Presenter().ScreenImage().pixel(300, 200); };
  struct Step {
    const char* what;
    std::function<void()> act;
    std::size_t sizeEvents;
  };
  const Step steps[] = {
      {"equal caps", [&] { ASSERT_TRUE(feed.Caps("BGRx", 720, 480)); }, 0},
      {"equal caps of another format", [&] { ASSERT_TRUE(feed.Caps("BGR", 720, 480)); }, 0},
      {"caps of another size", [&] { ASSERT_TRUE(feed.Caps("BGRx", 704, 480)); }, 1},
      {"a new link with the same size",
       [&] {
         feed.Unlink();
         // The step before left the size at 704x480, so relinking at 720x480 is a change of size
         // and posts the one event this step expects.
         ASSERT_TRUE(feed.Link());
         ASSERT_TRUE(feed.Caps("BGRx", 720, 480));
       },
       1},
  };
  // The opening caps post one size event; draining it here means each step counts only its own
  // events.
  ASSERT_TRUE(feed.Caps("BGRx", 720, 480));
  feed.SizeEvents();
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    // Every step starts with green on screen, so the check after act shows whether that connection
    // cleared the picture.
    ASSERT_EQ(feed.Push(SolidFrame(720, 480, Qt::green)), GST_FLOW_OK);
    ASSERT_EQ(screen(), green);
    step.act();
    EXPECT_EQ(screen(), green);
    EXPECT_EQ(feed.SizeEvents().size(), step.sizeEvents);
    // The next frame replaces it.
    ASSERT_EQ(feed.Push(SolidFrame(720, 480, Qt::red)), GST_FLOW_OK);
    EXPECT_EQ(screen(), red);
  }
}

// The viewer places its window again at every new file and decoder: placed where it already
// is, the picture stays; a new place or size clears it.
TEST_F(PixelsinkTest, OnlyANewPlaceClearsThePicture) {
  PushHarness feed(sink);
  ASSERT_TRUE(feed.Caps("BGRx", 720, 480));
  CPixelsinkWindow& window = renderer->Window();
  ASSERT_EQ(window.SetWindowPosition(1, 1, 400, 300), S_OK);
  const QRgb green = QColor(Qt::green).rgb(), black = QColor(Qt::black).rgb();
  // Samples (100, 100), which lies inside the 400x300 placement.
  auto screen = [&] { return window.Presenter().ScreenImage().pixel(100, 100); };
  struct Step {
    const char* what;
    long left, top, width, height;
    QRgb shown;
  };
  // The same place keeps the picture; a new width or a new origin blackens it. The third step
  // repeats the second step's place, so green stays.
  const Step steps[] = {
      {"the same place", 1, 1, 400, 300, green},
      {"another size", 1, 1, 500, 300, black},
      {"the same place again", 1, 1, 500, 300, green},
      {"another origin", 2, 1, 500, 300, black},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    ASSERT_EQ(feed.Push(SolidFrame(720, 480, Qt::green)), GST_FLOW_OK);
    ASSERT_EQ(screen(), green);
    EXPECT_EQ(window.SetWindowPosition(step.left, step.top, step.width, step.height), S_OK);
    EXPECT_EQ(screen(), step.shown);
  }
}

TEST_F(PixelsinkTest, UnlinkingHidesTheWindowAndKeepsTheVideoSize) {
  PushHarness feed(sink);
  ASSERT_TRUE(feed.Caps("BGRx", 720, 480));
  EXPECT_EQ(feed.SizeEvents().size(), 1u);
  // The window is made visible first, so that hiding it on unlink can be seen.
  renderer->Window().put_Visible(OATRUE);
  feed.Unlink();
  long visible = OATRUE;
  renderer->Window().get_Visible(&visible);
  EXPECT_EQ(visible, OAFALSE);
  int w = 0, h = 0;
  // GetVideoSize keeps the last negotiated size after the pad is unlinked.
  renderer->GetVideoSize(&w, &h);
  EXPECT_EQ(w, 720);
  EXPECT_EQ(h, 480);
  // Not connected: the window is not moved, but the target is already taken over.
  EXPECT_EQ(renderer->Window().SetWindowPosition(1, 1, 200, 100), VFW_E_NOT_CONNECTED);
  EXPECT_EQ(Target(*renderer), (RECT{0, 0, 200, 100}));
  // A reconnection with the same size posts nothing.
  ASSERT_TRUE(feed.Link());
  ASSERT_TRUE(feed.Caps("BGRx", 720, 480));
  EXPECT_TRUE(feed.SizeEvents().empty());
}

TEST_F(PixelsinkTest, RefreshDisplayRedrawsTheLastFrameAndStopsDrawing) {
  PushHarness feed(sink);
  ASSERT_TRUE(feed.Caps("BGRx", 720, 480));
  // State 2 selects the playing icon; its colour is sampled after the first frame for comparison
  // with the paused icon.
  renderer->SetAudioState(2);
  ASSERT_EQ(feed.Push(SolidFrame(720, 480, Qt::green)), GST_FLOW_OK);
  const QColor playing(Composition().pixel(377 + 340, 2 + 10));  // icon at 720 - 23
  EXPECT_EQ(Composition().pixel(300, 300), QColor(Qt::green).rgb());

  // Pause: the sound-off icon over the same picture, and no more drawing.
  renderer->SetAudioState(1);
  // RefreshDisplay redraws the last frame under the new icon and then sets ShowFrames to 0, which
  // is why the red frame pushed next changes nothing.
  EXPECT_EQ(renderer->RefreshDisplay(), S_OK);
  EXPECT_EQ(ReadField(Block().ShowFrames), 0);
  const QImage paused = Composition();
  EXPECT_NE(QColor(paused.pixel(377 + 340, 2 + 10)), playing);
  EXPECT_EQ(paused.pixel(300, 300), QColor(Qt::green).rgb());

  ASSERT_EQ(feed.Push(SolidFrame(720, 480, Qt::red)), GST_FLOW_OK);
  EXPECT_EQ(Composition(), paused);
  // Again while ShowFrames is 0: nothing redrawn, ShowFrames stays 0.
  renderer->SetAudioState(2);
  renderer->RefreshDisplay();
  EXPECT_EQ(Composition(), paused);
  EXPECT_EQ(ReadField(Block().ShowFrames), 0);
}

TEST_F(PixelsinkTest, ClearDisplayShowsBlack) {
  PushHarness feed(sink);
  ASSERT_TRUE(feed.Caps("BGRx", 720, 480));
  ASSERT_EQ(feed.Push(SolidFrame(720, 480, Qt::green)), GST_FLOW_OK);
  // ClearDisplay blackens the presented image and the composition alike.
  EXPECT_EQ(renderer->ClearDisplay(), S_OK);
  const QImage screen = renderer->Window().Presenter().ScreenImage();
  EXPECT_EQ(screen.pixel(300, 300), QColor(Qt::black).rgb());
  EXPECT_EQ(Composition().pixel(300, 300), QColor(Qt::black).rgb());
}

// Records the mouse events that reach it.
class RecordingWidget : public QWidget {
 public:
  struct Seen {
    QEvent::Type type;
    QPoint point;
    Qt::MouseButton button;
    Qt::MouseButtons buttons;
  };
  std::vector<Seen> seen;

 protected:
  // The four mouse event types are recorded and accepted, so they do not travel on to a parent;
  // every other event goes to QWidget.
  bool event(QEvent* e) override {
    switch (e->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::MouseMove: {
        auto* m = static_cast<QMouseEvent*>(e);
        seen.push_back({e->type(), m->position().toPoint(), m->button(), m->buttons()});
        return true;
      }
      default:
        return QWidget::event(e);
    }
  }
};

TEST_F(PixelsinkTest, LeftButtonAndMovesGoToTheOwnerOtherButtonsToTheDrain) {
  RecordingWidget owner, drain;
  // The owner is one pixel larger on each side than the video placed at (1, 1, 400, 300).
  // put_Owner makes the video widget its child, as the ASSERT checks.
  owner.resize(402, 302);
  CPixelsinkWindow& window = renderer->Window();
  window.put_Owner(&owner);
  window.put_MessageDrain(&drain);
  CPixelsinkVideoWidget* video = window.Widget();
  ASSERT_EQ(video->parentWidget(), &owner);
  video->setGeometry(1, 1, 400, 300);
  owner.show();
  video->show();

  // Left-button and move events reach the owner synchronously, with positions in the video
  // widget's coordinates.
  QTest::mousePress(video, Qt::LeftButton, {}, QPoint(10, 5));
  QTest::mouseRelease(video, Qt::LeftButton, {}, QPoint(10, 5));
  QMouseEvent move(QEvent::MouseMove, QPointF(30, 40), QPointF(30, 40), Qt::NoButton,
                   Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(video, &move);
  ASSERT_EQ(owner.seen.size(), 3u);
  EXPECT_EQ(owner.seen[0].type, QEvent::MouseButtonPress);
  EXPECT_EQ(owner.seen[0].point, QPoint(10, 5));  // relative to the video window
  EXPECT_EQ(owner.seen[0].button, Qt::LeftButton);
  EXPECT_EQ(owner.seen[1].type, QEvent::MouseButtonRelease);
  EXPECT_EQ(owner.seen[2].type, QEvent::MouseMove);
  EXPECT_EQ(owner.seen[2].point, QPoint(30, 40));
  EXPECT_EQ(owner.seen[2].buttons, Qt::LeftButton);  // as if pressed, pressed or not

  owner.seen.clear();
  // Other buttons are posted to the drain, so they arrive only once the event loop runs in
  // PumpEvents.
  QTest::mousePress(video, Qt::RightButton, {}, QPoint(12, 12));
  EXPECT_TRUE(owner.seen.empty());
  EXPECT_TRUE(drain.seen.empty());  // posted, not sent
  testing::PumpEvents();
  ASSERT_EQ(drain.seen.size(), 1u);
  EXPECT_EQ(drain.seen[0].button, Qt::RightButton);
  EXPECT_TRUE(owner.seen.empty());

  // Without a drain the other buttons go nowhere.
  window.put_MessageDrain(nullptr);
  QTest::mousePress(video, Qt::MiddleButton, {}, QPoint(12, 12));
  testing::PumpEvents();
  EXPECT_EQ(drain.seen.size(), 1u);
  EXPECT_TRUE(owner.seen.empty());
  // Detaching the owner keeps this stack widget, which deletes its children when destroyed, from
  // taking the renderer's video widget with it.
  window.put_Owner(nullptr);
}

// A real pipeline: the test source through the converter into the renderer, inside an owner
// widget, seen the way the screen shows it.
TEST_F(PixelsinkTest, PlaysARealPipelineIntoItsWindow) {
  // The converter is left unlinked at the end of the description; the fixture's own sink is added
  // and linked by hand.
  GstElement* pipeline = gst_parse_launch(
      "videotestsrc num-buffers=10 pattern=blue ! video/x-raw,width=720,height=480 ! "
      "videoconvert name=convert",
      nullptr);
  ASSERT_NE(pipeline, nullptr);
  gst_bin_add(GST_BIN(pipeline), sink);
  GstElement* convert = gst_bin_get_by_name(GST_BIN(pipeline), "convert");
  ASSERT_TRUE(gst_element_link(convert, sink));
  gst_object_unref(convert);

  QWidget owner;
  owner.resize(402, 302);
  owner.show();
  CPixelsinkWindow& window = renderer->Window();
  window.put_Owner(&owner);
  window.put_WindowStyle(WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN);
  // Channel 2 shows as "3:" in the caption, since the caption's number is the channel plus one.
  renderer->SetOverlayChannel(2);
  renderer->SetAudioState(2);

  GstBus* bus = gst_element_get_bus(pipeline);
  gst_element_set_state(pipeline, GST_STATE_PLAYING);
  bool done = false, sized = false;
  // Qt events are pumped between 10 ms bus polls, so GUI-side work runs while the pipeline
  // streams.
  while (!done) {
    testing::PumpEvents();
    GstMessage* m = gst_bus_timed_pop(bus, 10 * GST_MSECOND);
    if (!m) continue;
    long code = 0;
    std::int64_t p1 = 0;
    // On the size event the test places the window one pixel inside the owner, as the viewer
    // would.
    if (ParseGraphEvent(m, &code, &p1, nullptr) && code == EC_VIDEO_SIZE_CHANGED) {
      EXPECT_EQ(p1, 720 | (480 << 16));
      // What the viewer does on the size event: place the window one pixel inside.
      EXPECT_EQ(window.SetWindowPosition(1, 1, 400, 300), S_OK);
      sized = true;
    }
    // With num-buffers=10 the run ends at EOS; an error also ends the loop, but it fails the test.
    done = GST_MESSAGE_TYPE(m) == GST_MESSAGE_EOS || GST_MESSAGE_TYPE(m) == GST_MESSAGE_ERROR;
    EXPECT_NE(GST_MESSAGE_TYPE(m), GST_MESSAGE_ERROR);
    gst_message_unref(m);
  }
  EXPECT_TRUE(sized);
  testing::PumpEvents();

  CPixelsinkVideoWidget* video = window.Widget();
  EXPECT_TRUE(video->isVisible());  // shown by leaving the stopped state
  EXPECT_EQ(video->geometry(), QRect(1, 1, 400, 300));
  const QImage shot = video->grab().toImage();
  ASSERT_EQ(shot.size(), QSize(400, 300));
  // The blue test pattern should appear scaled in the middle of the 400x300 widget.
  const QColor middle(shot.pixel(200, 150));
  EXPECT_LT(middle.red(), 30);
  EXPECT_LT(middle.green(), 30);
  EXPECT_GT(middle.blue(), 200);
  // A point inside the playing icon, placed for a 400-wide target, should read yellowish: strong
  // red and green.
  const QColor icon(shot.pixel(377 + 3, 2 + 10));
  EXPECT_GT(icon.red(), 200);
  EXPECT_GT(icon.green(), 200);
  // kFriday and channel 2 give this caption.
  EXPECT_EQ(renderer->Window().Presenter().LastCaption(), "3:  2002-03-15 Fri 08:58:52");
  // When the environment variable names a file, the grabbed picture is saved there for inspection.
  if (const char* out = std::getenv("KORVELLE_RENDERER_SHOT")) shot.save(out);

  // Taking the renderer out of the pipeline unlinks it: the window hides.
  gst_element_set_state(pipeline, GST_STATE_NULL);
  gst_bin_remove(GST_BIN(pipeline), sink);
  EXPECT_FALSE(video->isVisible());
  gst_object_unref(bus);
  gst_object_unref(pipeline);
}

// The streaming thread composes while the GUI thread moves, clears, refreshes and paints the
// window; run under ThreadSanitizer to see the presenter's lock at work.
TEST_F(PixelsinkTest, StreamingThreadAndGuiThreadShareThePresenter) {
  GstElement* pipeline = gst_parse_launch(
      "videotestsrc num-buffers=120 ! video/x-raw,format=BGRx,width=720,height=576 ! "
      "identity name=last",
      nullptr);
  ASSERT_NE(pipeline, nullptr);
  // With sync off the source streams as fast as it can, so composition overlaps the GUI loop
  // below.
  g_object_set(sink, "sync", FALSE, nullptr);
  gst_bin_add(GST_BIN(pipeline), sink);
  GstElement* last = gst_bin_get_by_name(GST_BIN(pipeline), "last");
  ASSERT_TRUE(gst_element_link(last, sink));
  gst_object_unref(last);

  QWidget owner;
  owner.resize(802, 586);
  owner.show();
  CPixelsinkWindow& window = renderer->Window();
  window.put_Owner(&owner);
  GstBus* bus = gst_element_get_bus(pipeline);
  gst_element_set_state(pipeline, GST_STATE_PLAYING);
  bool done = false;
  for (int i = 0; !done; ++i) {
    // Width ranges over 400..799 and height over 300..579, so at offset 1 the window stays inside
    // the 802x586 owner: 1 + 799 = 800 and 1 + 579 = 580.
    window.SetWindowPosition(1, 1, 400 + i % 400, 300 + i % 280);
    renderer->SetAudioState(i % 3);
    renderer->SetOverlayChannel(i % 16);
    if (i % 7 == 0) renderer->ClearDisplay();
    if (i % 11 == 0) renderer->RefreshDisplay();
    // RefreshDisplay can leave ShowFrames at 0, which would stop composition; it is set back to 1
    // on every pass.
    WriteField(Block().ShowFrames, 1);
    // Grabbing paints the widget on the GUI thread while frames are being composed.
    window.Widget()->grab();
    testing::PumpEvents();
    // The bus pop does not block, so the loop keeps driving the window until EOS or an error
    // arrives.
    if (GstMessage* m = gst_bus_pop_filtered(
            bus, static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR))) {
      EXPECT_EQ(GST_MESSAGE_TYPE(m), GST_MESSAGE_EOS);
      done = true;
      gst_message_unref(m);
    }
  }
  gst_element_set_state(pipeline, GST_STATE_NULL);
  gst_object_unref(bus);
  gst_object_unref(pipeline);
}

TEST_F(PixelsinkTest, FilterObjectAnswersTheControlAndWindowInterfaces) {
  ComPtr<IMediaElement> filter;
  // The filter object is created through its factory function and asked for IMediaElement; its
  // element must carry a pixelsink renderer.
  ASSERT_EQ(CreateMediaElementObject<CPixelsinkFilter>(IID_IMediaElement, filter.PutVoid()),
            S_OK);
  ASSERT_NE(filter->GetElement(), nullptr);
  EXPECT_NE(PixelsinkRendererOf(filter->GetElement()), nullptr);
  // The same object answers the control, window and IUnknown interfaces.
  EXPECT_TRUE(filter.As<IPixelsinkControl>());
  EXPECT_TRUE(filter.As<IVideoWindow>());
  EXPECT_TRUE(filter.As<IUnknown>());
  void* other = nullptr;
  // An interface the filter does not implement must return E_NOINTERFACE.
  EXPECT_EQ(filter->QueryInterface(MakeGuid("{56A868B3-0AD4-11CE-B03A-0020AF0BA770}"), &other), E_NOINTERFACE);
}

}  // namespace
}  // namespace korvelle
