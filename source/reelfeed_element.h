#pragma once
// The "reelfeed" element (long name "Reelfeed"): the stream source of one channel of a backup
// file, with the always source pads "1" (video) and "2" (audio), each with its own task.
#include <gst/gst.h>

namespace korvelle {

class CReelfeedSource;

// Registers the element's factory with GStreamer once per process; true when "reelfeed" can
// be made afterwards.
bool RegisterReelfeed();

// The source behind a reelfeed element, or null for any other element.
CReelfeedSource* ReelfeedSourceOf(GstElement* element);

}  // namespace korvelle
