#include "source/reelfeed_pin_support.h"

#include <atomic>

namespace korvelle {
namespace {

std::atomic<bool> g_passSleep{true};

}  // namespace

void SetReelfeedPassSleep(bool on) { g_passSleep.store(on, std::memory_order_relaxed); }

void SleepOnePass() {
  if (g_passSleep.load(std::memory_order_relaxed)) g_usleep(1000);
}

bool PushRunStart(GstPad* pad, GstElement* element, const char* streamName, GstCaps* caps) {
  // One id for every run of the element's stream: nothing upstream names it, and making a
  // random one each run costs as much as reading a frame.
  gchar* id = g_strdup_printf("%s/%s", GST_ELEMENT_NAME(element), streamName);
  gst_pad_push_event(pad, gst_event_new_stream_start(id));
  g_free(id);
  const bool accepted = gst_pad_push_event(pad, gst_event_new_caps(caps));
  gst_caps_unref(caps);
  GstSegment segment;
  gst_segment_init(&segment, GST_FORMAT_TIME);
  gst_pad_push_event(pad, gst_event_new_segment(&segment));
  return accepted;
}

GstBuffer* MakeSampleBuffer(const std::uint8_t* data, int length, bool syncPoint, bool first) {
  GstBuffer* buffer = gst_buffer_new_allocate(nullptr, static_cast<gsize>(length), nullptr);
  gst_buffer_fill(buffer, 0, data, static_cast<gsize>(length));
  if (!syncPoint) GST_BUFFER_FLAG_SET(buffer, GST_BUFFER_FLAG_DELTA_UNIT);
  if (first) GST_BUFFER_FLAG_SET(buffer, GST_BUFFER_FLAG_DISCONT);
  return buffer;
}

}  // namespace korvelle
