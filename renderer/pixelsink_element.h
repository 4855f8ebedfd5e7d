#pragma once
// The "pixelsink" element (long name "Pixelsink"): a video sink that draws every due frame
// into its own video window with the channel, date and time caption and the speaker icon.
#include <gst/gst.h>

namespace korvelle {

class CPixelsinkRenderer;

// Registers the element's factory with GStreamer once per process; true when "pixelsink"
// can be made afterwards.
bool RegisterPixelsink();

// The renderer behind a pixelsink element, or null for any other element.
CPixelsinkRenderer* PixelsinkRendererOf(GstElement* element);

}  // namespace korvelle
