#include "renderer/pixelsink_element.h"

#include <algorithm>
#include <chrono>

#include <gst/video/gstvideosink.h>
#include <gst/video/video.h>

#include "common/presented_frame_query.h"
#include "platform/media_element.h"
#include "renderer/pixelsink_renderer.h"
#include "renderer/pixelsink_window.h"
#include "renderer/surface_presenter.h"

// The GObject side of the element; the logic lives in CPixelsinkRenderer.
struct GstPixelsink {
  GstVideoSink parent;
  korvelle::CPixelsinkRenderer* renderer;
  // The base time the sink had when the current run's stream began: the run before's.
  GstClockTime baseAtStreamStart;
};

struct GstPixelsinkClass {
  GstVideoSinkClass parent_class;
};

G_DEFINE_TYPE(GstPixelsink, gst_pixelsink, GST_TYPE_VIDEO_SINK)

namespace {

#define GST_PIXELSINK(obj) (reinterpret_cast<GstPixelsink*>(obj))

// Raw video in system memory, in the four formats the renderer draws; the first is the one
// it prefers.
GstStaticPadTemplate g_sinkTemplate = GST_STATIC_PAD_TEMPLATE(
    "sink", GST_PAD_SINK, GST_PAD_ALWAYS,
    GST_STATIC_CAPS("video/x-raw, format = (string) { BGRx, BGR, RGB16, RGB15 }, "
                    "width = (int) [ 1, 32767 ], height = (int) [ 1, 32767 ], "
                    "framerate = (fraction) [ 0/1, 2147483647/1 ]"));

korvelle::CPixelsinkRenderer* RendererOf(gpointer object) {
  return GST_PIXELSINK(object)->renderer;
}

void OnPadUnlinked(GstPad*, GstPad*, gpointer element) { RendererOf(element)->BreakConnect(); }

gboolean PixelsinkEvent(GstBaseSink* sink, GstEvent* event) {
  if (GST_EVENT_TYPE(event) == GST_EVENT_STREAM_START) {
    RendererOf(sink)->BeginStream();
    // A new run keeps to its own times again.
    gst_base_sink_set_ts_offset(sink, 0);
    GST_PIXELSINK(sink)->baseAtStreamStart = gst_element_get_base_time(GST_ELEMENT(sink));
  }
  if (GST_EVENT_TYPE(event) != GST_EVENT_CAPS) {
    return GST_BASE_SINK_CLASS(gst_pixelsink_parent_class)->event(sink, event);
  }
  GstCaps* caps = nullptr;
  gst_event_parse_caps(event, &caps);
  if (FAILED(korvelle::CPixelsinkRenderer::CheckMediaType(caps))) {
    gst_event_unref(event);
    return FALSE;
  }
  GstCaps* kept = gst_caps_ref(caps);
  // The parent takes the event; the caps are still ours to read.
  const gboolean ok = GST_BASE_SINK_CLASS(gst_pixelsink_parent_class)->event(sink, event);
  if (ok) RendererOf(sink)->ReceiveCaps(kept);
  gst_caps_unref(kept);
  return ok;
}

gboolean PixelsinkQuery(GstBaseSink* sink, GstQuery* query) {
  if (korvelle::IsPresentedFrameQuery(query)) {
    GstClockTime pts = GST_CLOCK_TIME_NONE;
    std::int32_t seconds = 0;
    if (!RendererOf(sink)->LastPresented(&pts, &seconds)) return FALSE;
    korvelle::SetPresentedFrame(query, pts, seconds);
    return TRUE;
  }
  return GST_BASE_SINK_CLASS(gst_pixelsink_parent_class)->query(sink, query);
}

GstFlowReturn PixelsinkPreroll(GstBaseSink* sink, GstBuffer* buffer) {
  // The first frame of a pause is drawn at once.
  RendererOf(sink)->OnReceiveFirstSample(buffer);
  return GST_FLOW_OK;
}

// Beyond this a frame drawn late counts as late.
constexpr GstClockTimeDiff kLateBy = 20 * GST_MSECOND;

// A frame drawn late (or after waiting for the paint of the one before) pushes the frames after
// it back by as much, so that it stands its own time: the frames due meanwhile would otherwise
// follow it at once, and a frame on screen for a millisecond is not seen (a run's first frame,
// a recording's, after a slow start). Every frame is drawn, none is dropped for lateness; a
// busy machine slows play down instead.
void KeepTheFrameItsTime(GstBaseSink* sink, GstBuffer* buffer) {
  if (!GST_BUFFER_PTS_IS_VALID(buffer) || GST_STATE(sink) != GST_STATE_PLAYING) return;
  // The sink plays the frame it prerolled before the pipeline hands it the run's base time:
  // measured against the run before's, that frame would count late by all of that run and
  // the time stopped since, and every later frame of the run would wait as long.
  if (gst_element_get_base_time(GST_ELEMENT(sink)) == GST_PIXELSINK(sink)->baseAtStreamStart) {
    return;
  }
  GstClock* clock = gst_element_get_clock(GST_ELEMENT(sink));
  if (!clock) return;
  const GstClockTime now = gst_clock_get_time(clock);
  gst_object_unref(clock);
  const GstClockTime running =
      gst_segment_to_running_time(&sink->segment, GST_FORMAT_TIME, GST_BUFFER_PTS(buffer));
  if (!GST_CLOCK_TIME_IS_VALID(running)) return;
  const GstClockTimeDiff offset = gst_base_sink_get_ts_offset(sink);
  const GstClockTimeDiff late = GST_CLOCK_DIFF(
      static_cast<GstClockTime>(static_cast<GstClockTimeDiff>(running) + offset),
      now - gst_element_get_base_time(GST_ELEMENT(sink)));
  if (late > kLateBy) gst_base_sink_set_ts_offset(sink, offset + late);
}

// How long a frame waits for the window to paint the one before it, and for that one to
// stand on screen for its time; a busy GUI thread delays play by at most twice this a frame.
constexpr std::chrono::milliseconds kPaintWait{250};

// The time the frame drawn last is to stand (its duration, at most kPaintWait).
std::chrono::milliseconds HoldOf(GstBuffer* buffer) {
  if (!GST_BUFFER_DURATION_IS_VALID(buffer)) return std::chrono::milliseconds(0);
  return std::min(kPaintWait,
                  std::chrono::milliseconds(GST_BUFFER_DURATION(buffer) / GST_MSECOND));
}

GstFlowReturn PixelsinkShowFrame(GstVideoSink* sink, GstBuffer* buffer) {
  korvelle::CPixelsinkRenderer* renderer = RendererOf(sink);
  // The frame before this one (or the one drawn at preroll) reaches the screen and stands
  // there first.
  if (renderer->Window().Created()) {
    renderer->Window().Presenter().WaitUntilPainted(kPaintWait, renderer->LastHold());
  }
  // The frame drawn at preroll comes again when the run starts playing: it is on screen.
  if (!renderer->TakePrerolled(buffer)) renderer->DoRenderSample(buffer);
  renderer->SetLastHold(HoldOf(buffer));
  KeepTheFrameItsTime(GST_BASE_SINK(sink), buffer);
  return GST_FLOW_OK;
}

// A flush or a stop must not wait for a paint.
gboolean PixelsinkUnlock(GstBaseSink* sink) {
  if (RendererOf(sink)->Window().Created()) RendererOf(sink)->Window().Presenter().CancelWaits(true);
  return TRUE;
}

gboolean PixelsinkUnlockStop(GstBaseSink* sink) {
  if (RendererOf(sink)->Window().Created()) RendererOf(sink)->Window().Presenter().CancelWaits(false);
  return TRUE;
}

GstStateChangeReturn PixelsinkChangeState(GstElement* element, GstStateChange transition) {
  if (transition == GST_STATE_CHANGE_READY_TO_PAUSED) RendererOf(element)->Active();
  return GST_ELEMENT_CLASS(gst_pixelsink_parent_class)->change_state(element, transition);
}

void PixelsinkFinalize(GObject* object) {
  delete RendererOf(object);
  GST_PIXELSINK(object)->renderer = nullptr;
  G_OBJECT_CLASS(gst_pixelsink_parent_class)->finalize(object);
}

gboolean PluginInit(GstPlugin* plugin) {
  return gst_element_register(plugin, "pixelsink", GST_RANK_NONE, gst_pixelsink_get_type());
}

}  // namespace

static void gst_pixelsink_class_init(GstPixelsinkClass* klass) {
  G_OBJECT_CLASS(klass)->finalize = PixelsinkFinalize;
  GstElementClass* element = GST_ELEMENT_CLASS(klass);
  element->change_state = PixelsinkChangeState;
  gst_element_class_set_static_metadata(
      element, "Pixelsink", "Sink/Video",
      "Draws video frames with a channel, date and time caption into its own video window",
      "Korvelle");
  gst_element_class_add_static_pad_template(element, &g_sinkTemplate);
  GstBaseSinkClass* base = GST_BASE_SINK_CLASS(klass);
  base->event = PixelsinkEvent;
  base->query = PixelsinkQuery;
  // Preroll draws through OnReceiveFirstSample; the video sink's own preroll would draw
  // through show_frame as well.
  base->preroll = PixelsinkPreroll;
  base->unlock = PixelsinkUnlock;
  base->unlock_stop = PixelsinkUnlockStop;
  GST_VIDEO_SINK_CLASS(klass)->show_frame = PixelsinkShowFrame;
}

static void gst_pixelsink_init(GstPixelsink* self) {
  GstBaseSink* base = GST_BASE_SINK(self);
  // Every due frame is drawn: a step run's one frame must never be dropped as late.
  gst_base_sink_set_max_lateness(base, -1);
  gst_base_sink_set_qos_enabled(base, FALSE);
  self->baseAtStreamStart = GST_CLOCK_TIME_NONE;
  self->renderer = new korvelle::CPixelsinkRenderer(GST_ELEMENT(self));
  g_signal_connect(GST_BASE_SINK_PAD(base), "unlinked", G_CALLBACK(OnPadUnlinked), self);
}

namespace korvelle {

bool RegisterPixelsink() {
  return RegisterBuiltInPlugin("pixelsink", "pixelsink", "Korvelle video renderer", PluginInit);
}

CPixelsinkRenderer* PixelsinkRendererOf(GstElement* element) {
  if (!element || !G_TYPE_CHECK_INSTANCE_TYPE(element, gst_pixelsink_get_type())) return nullptr;
  return GST_PIXELSINK(element)->renderer;
}

}  // namespace korvelle
