/*
 * Registers the GStreamer element "reelfeed" and ties its GObject life to a CReelfeedSource. Init
 * creates video pad "1", audio pad "2" and the source, and finalize deletes the source. The state
 * change calls RunStart before the pads activate and RunEnd after they deactivate. Activating a
 * pad in push mode starts a task that calls the matching pin's Pass again and again. Caps queries
 * are answered from the pins, and ReelfeedSourceOf reaches the source from an element pointer.
 */
#include "source/reelfeed_element.h"

#include "platform/media_element.h"
#include "source/reelfeed_audio_pin.h"
#include "source/reelfeed_source.h"

// The GObject side of the element; the logic lives in CReelfeedSource and its pins.
struct GstReelfeed {
  GstElement parent;
  GstPad* videoPad;
  GstPad* audioPad;
  korvelle::CReelfeedSource* source;
};

struct GstReelfeedClass {
  GstElementClass parent_class;
};

G_DEFINE_TYPE(GstReelfeed, gst_reelfeed, GST_TYPE_ELEMENT)

namespace {

// A plain cast with no type check; the callbacks use it only on the parent of pads this element
// added to itself.
#define GST_REELFEED(obj) (reinterpret_cast<GstReelfeed*>(obj))

GstStaticPadTemplate g_videoTemplate = GST_STATIC_PAD_TEMPLATE(
    "1", GST_PAD_SRC, GST_PAD_ALWAYS,
    GST_STATIC_CAPS("video/mpeg, mpegversion = (int) 4, systemstream = (boolean) false, "
                    "width = (int) [ 1, 32767 ], height = (int) [ 1, 32767 ]"));

GstStaticPadTemplate g_audioTemplate = GST_STATIC_PAD_TEMPLATE(
    "2", GST_PAD_SRC, GST_PAD_ALWAYS,
    GST_STATIC_CAPS("audio/x-adpcm, layout = (string) g726, bitrate = (int) 32000, "
                    "rate = (int) 8000, channels = (int) 1"));

// GStreamer calls a task function repeatedly on the pad's own thread until the task is paused or
// stopped, and each call is one pass of the pin's loop.
void VideoTask(gpointer source) {
  static_cast<korvelle::CReelfeedSource*>(source)->VideoPin().Pass();
}

void AudioTask(gpointer source) {
  static_cast<korvelle::CReelfeedSource*>(source)->AudioPin().Pass();
}

gboolean ActivateMode(GstPad* pad, GstObject* parent, GstPadMode mode, gboolean active) {
  // Pull mode is refused, so only push scheduling can activate these pads.
  if (mode != GST_PAD_MODE_PUSH) return FALSE;
  GstReelfeed* self = GST_REELFEED(parent);
  // Stopping the task joins its thread, so any Pass in progress has returned before the state
  // change goes on to RunEnd.
  if (!active) return gst_pad_stop_task(pad);
  if (pad == self->videoPad) return gst_pad_start_task(pad, VideoTask, self->source, nullptr);
  // The audio pad streams only when it was linked as the run started.
  if (self->source->AudioRuns()) return gst_pad_start_task(pad, AudioTask, self->source, nullptr);
  // An audio pad that is not streaming still reports success, so the element can activate with
  // video alone.
  return TRUE;
}

gboolean QueryPad(GstPad* pad, GstObject* parent, GstQuery* query) {
  if (GST_QUERY_TYPE(query) != GST_QUERY_CAPS) return gst_pad_query_default(pad, parent, query);
  GstReelfeed* self = GST_REELFEED(parent);
  // The video pad offers the picture size the reader has now (720 x 480 after Load).
  GstCaps* caps = pad == self->videoPad ? self->source->VideoPin().CurrentCaps()
                                        : korvelle::CReelfeedAudioPin::Caps();
  GstCaps* filter = nullptr;
  gst_query_parse_caps(query, &filter);
  if (filter) {
    // INTERSECT_FIRST keeps the order of the caller's filter in the result.
    GstCaps* both = gst_caps_intersect_full(filter, caps, GST_CAPS_INTERSECT_FIRST);
    gst_caps_unref(caps);
    caps = both;
  }
  // The query takes its own reference to the caps, so this function drops its reference next.
  gst_query_set_caps_result(query, caps);
  gst_caps_unref(caps);
  return TRUE;
}

GstStateChangeReturn ChangeState(GstElement* element, GstStateChange transition) {
  korvelle::CReelfeedSource* source = GST_REELFEED(element)->source;
  // Run start before the pads activate (which starts their tasks), run end after they have
  // deactivated (which stops and joins them).
  if (transition == GST_STATE_CHANGE_READY_TO_PAUSED) source->RunStart();
  const GstStateChangeReturn result =
      GST_ELEMENT_CLASS(gst_reelfeed_parent_class)->change_state(element, transition);
  // A failed READY_TO_PAUSED also calls RunEnd, which balances the RunStart made before the
  // parent's change_state.
  if (transition == GST_STATE_CHANGE_PAUSED_TO_READY ||
      (transition == GST_STATE_CHANGE_READY_TO_PAUSED && result == GST_STATE_CHANGE_FAILURE)) {
    source->RunEnd();
  }
  return result;
}

GstPad* MakePad(GstElement* element, GstStaticPadTemplate* templ) {
  // Each pad takes its template's name, "1" or "2".
  GstPad* pad = gst_pad_new_from_static_template(templ, templ->name_template);
  gst_pad_set_activatemode_function(pad, ActivateMode);
  gst_pad_set_query_function(pad, QueryPad);
  gst_element_add_pad(element, pad);
  return pad;
}

void ReelfeedFinalize(GObject* object) {
  // The source lives until the element's last reference is gone, and the pointer is cleared after
  // the delete.
  delete GST_REELFEED(object)->source;
  GST_REELFEED(object)->source = nullptr;
  G_OBJECT_CLASS(gst_reelfeed_parent_class)->finalize(object);
}

gboolean PluginInit(GstPlugin* plugin) {
  return gst_element_register(plugin, "reelfeed", GST_RANK_NONE, gst_reelfeed_get_type());
}

}  // namespace

static void gst_reelfeed_class_init(GstReelfeedClass* klass) {
  G_OBJECT_CLASS(klass)->finalize = ReelfeedFinalize;
  GstElementClass* element = GST_ELEMENT_CLASS(klass);
  element->change_state = ChangeState;
  gst_element_class_set_static_metadata(
      element, "Reelfeed", "Source/Video",
      "Reads one channel of a DVR backup file: MPEG-4 video (pad 1, Video Output) and G.726 "
      "audio (pad 2, Audio Output)",
      "Korvelle");
  gst_element_class_add_static_pad_template(element, &g_videoTemplate);
  gst_element_class_add_static_pad_template(element, &g_audioTemplate);
}

static void gst_reelfeed_init(GstReelfeed* self) {
  GstElement* element = GST_ELEMENT(self);
  self->videoPad = MakePad(element, &g_videoTemplate);
  self->audioPad = MakePad(element, &g_audioTemplate);
  self->source = new korvelle::CReelfeedSource(element, self->videoPad, self->audioPad);
  GST_OBJECT_FLAG_SET(self, GST_ELEMENT_FLAG_SOURCE);
}

namespace korvelle {

bool RegisterReelfeed() {
  return RegisterBuiltInPlugin("reelfeed", "reelfeed", "Korvelle backup stream source",
                               PluginInit);
}

CReelfeedSource* ReelfeedSourceOf(GstElement* element) {
  // Answers nullptr for null or for an element of any other type, so a caller may pass any
  // element.
  if (!element || !G_TYPE_CHECK_INSTANCE_TYPE(element, gst_reelfeed_get_type())) return nullptr;
  return GST_REELFEED(element)->source;
}

}  // namespace korvelle
