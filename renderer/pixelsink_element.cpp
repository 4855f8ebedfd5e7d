#include "renderer/pixelsink_element.h"

#include <gst/video/gstvideosink.h>
#include <gst/video/video.h>

#include "common/presented_frame_query.h"
#include "platform/media_element.h"
#include "renderer/frame_pacer.h"
#include "renderer/pixelsink_renderer.h"

// The GObject side of the element; the logic lives in CPixelsinkRenderer.
struct GstPixelsink {
  GstVideoSink parent;
  korvelle::CPixelsinkRenderer* renderer;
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
  switch (GST_EVENT_TYPE(event)) {
    case GST_EVENT_STREAM_START:
      RendererOf(sink)->BeginStream();
      [[fallthrough]];
    case GST_EVENT_FLUSH_STOP:
    case GST_EVENT_SEGMENT:
      RendererOf(sink)->Pacer().BeginRun(sink);
      break;
    default:
      break;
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
  const bool shown = RendererOf(sink)->OnReceiveFirstSample(buffer) == S_OK;
  RendererOf(sink)->Pacer().Drawn(GST_ELEMENT(sink), shown);
  return GST_FLOW_OK;
}

GstFlowReturn PixelsinkShowFrame(GstVideoSink* sink, GstBuffer* buffer) {
  korvelle::CPixelsinkRenderer* renderer = RendererOf(sink);
  // The base sink has waited for the frame's time; the rest of the timing rule is the pacer's.
  bool draw = true;
  const GstFlowReturn pace = renderer->Pacer().BeforeDrawing(GST_BASE_SINK(sink), buffer, &draw);
  if (pace != GST_FLOW_OK || !draw) return pace;
  // The frame drawn at preroll comes again when the run starts playing: it is on screen.
  if (!renderer->TakePrerolled(buffer)) {
    const bool shown = renderer->DoRenderSample(buffer) == S_OK;
    renderer->Pacer().Drawn(GST_ELEMENT(sink), shown);
  }
  return GST_FLOW_OK;
}

// A flush or a state change must not wait for a paint or a frame's time.
gboolean PixelsinkUnlock(GstBaseSink* sink) {
  RendererOf(sink)->Pacer().Unlock();
  return TRUE;
}

gboolean PixelsinkUnlockStop(GstBaseSink* sink) {
  RendererOf(sink)->Pacer().UnlockStop();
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
