#pragma once
// Shared pieces of the renderer tests: GStreamer set-up, frames of one colour, the shared
// playback block, and a harness that feeds a pixelsink element from the test thread.
#include <gst/gst.h>
#include <gst/video/video.h>

#include <QColor>
#include <QCoreApplication>
#include <QImage>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/playback_time_block.h"
#include "platform/media_element.h"
#include "platform/testing/gst_test_environment.h"
#include "platform/testing/test_environment.h"

namespace korvelle::testing {

inline PlaybackTimeBlock& Block() {
  PlaybackTimeBlock* block = OpenPlaybackTimeBlock();
  if (!block) std::abort();
  return *block;
}

inline QImage SolidFrame(int width, int height, QColor colour) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(colour);
  return image;
}

// Left half one colour, right half another.
inline QImage SplitFrame(int width, int height, QColor left, QColor right) {
  QImage image = SolidFrame(width, height, right);
  for (int y = 0; y < height; ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < width / 2; ++x) line[x] = left.rgb();
  }
  return image;
}

inline void PumpEvents() {
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

// Feeds one sink element through a pad of the test's own, inside a pipeline of its own
// (for the bus). The test thread plays the streaming thread.
class PushHarness {
 public:
  explicit PushHarness(GstElement* sink) : sink_(GST_ELEMENT(gst_object_ref(sink))) {
    pipeline_ = gst_pipeline_new(nullptr);
    gst_bin_add(GST_BIN(pipeline_), sink_);
    g_object_set(sink_, "sync", FALSE, nullptr);
    src_ = gst_pad_new("src", GST_PAD_SRC);
    gst_pad_set_active(src_, TRUE);
    Link();
    gst_element_set_state(pipeline_, GST_STATE_PLAYING);
    gst_pad_push_event(src_, gst_event_new_stream_start("test"));
  }
  ~PushHarness() {
    gst_element_set_state(pipeline_, GST_STATE_NULL);
    gst_object_unref(src_);
    gst_object_unref(pipeline_);
    gst_object_unref(sink_);
  }

  bool Link() {
    GstPad* sinkPad = gst_element_get_static_pad(sink_, "sink");
    const bool ok = gst_pad_link(src_, sinkPad) == GST_PAD_LINK_OK;
    gst_object_unref(sinkPad);
    return ok;
  }
  void Unlink() {
    GstPad* sinkPad = gst_element_get_static_pad(sink_, "sink");
    gst_pad_unlink(src_, sinkPad);
    gst_object_unref(sinkPad);
  }

  bool Caps(const char* format, int width, int height) {
    GstCaps* caps = gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, format, "width",
                                        G_TYPE_INT, width, "height", G_TYPE_INT, height,
                                        "framerate", GST_TYPE_FRACTION, 25, 1, nullptr);
    const bool ok = gst_pad_push_event(src_, gst_event_new_caps(caps));
    if (!segmentSent_) {
      GstSegment segment;
      gst_segment_init(&segment, GST_FORMAT_TIME);
      gst_pad_push_event(src_, gst_event_new_segment(&segment));
      segmentSent_ = true;
    }
    return ok;
  }

  // A BGRx frame.
  GstFlowReturn Push(const QImage& frame) {
    const QImage rgb = frame.convertToFormat(QImage::Format_RGB32);
    GstBuffer* buffer = gst_buffer_new_memdup(rgb.constBits(), rgb.sizeInBytes());
    GST_BUFFER_PTS(buffer) = pts_;
    GST_BUFFER_DURATION(buffer) = GST_SECOND / 25;
    pts_ += GST_SECOND / 25;
    return gst_pad_push(src_, buffer);
  }

  // The size events posted since the last call, as their first parameter.
  std::vector<std::int64_t> SizeEvents() {
    std::vector<std::int64_t> out;
    GstBus* bus = gst_element_get_bus(pipeline_);
    while (GstMessage* m = gst_bus_pop_filtered(bus, GST_MESSAGE_ELEMENT)) {
      long code = 0;
      std::int64_t p1 = 0, p2 = 0;
      if (ParseGraphEvent(m, &code, &p1, &p2) && code == EC_VIDEO_SIZE_CHANGED) out.push_back(p1);
      gst_message_unref(m);
    }
    gst_object_unref(bus);
    return out;
  }

 private:
  GstElement* sink_;
  GstElement* pipeline_;
  GstPad* src_;
  GstClockTime pts_ = 0;
  bool segmentSent_ = false;
};

}  // namespace korvelle::testing
