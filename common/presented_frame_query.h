#pragma once
// The query by which the stream source asks the video renderer downstream which frame it
// presented last: the sample's time stamp in its run and the recording second shown with it.
// The source reads a frame ahead of what is on screen; a step after a stop goes on from the
// frame shown.
#include <gst/gst.h>

#include <cstdint>

namespace korvelle {

inline constexpr const char* kPresentedFrameQueryName = "korvelle-presented-frame";

// A new query, to be sent downstream from the source's video pad.
inline GstQuery* NewPresentedFrameQuery() {
  return gst_query_new_custom(GST_QUERY_CUSTOM,
                              gst_structure_new_empty(kPresentedFrameQueryName));
}

inline bool IsPresentedFrameQuery(GstQuery* query) {
  if (GST_QUERY_TYPE(query) != GST_QUERY_CUSTOM) return false;
  const GstStructure* s = gst_query_get_structure(query);
  return s && gst_structure_has_name(s, kPresentedFrameQueryName);
}

// The renderer's answer.
inline void SetPresentedFrame(GstQuery* query, GstClockTime pts, std::int32_t seconds) {
  GstStructure* s = gst_query_writable_structure(query);
  gst_structure_set(s, "pts", G_TYPE_UINT64, static_cast<guint64>(pts), "seconds", G_TYPE_INT,
                    static_cast<gint>(seconds), nullptr);
}

// False when no renderer answered or it has presented nothing since its stream began.
inline bool ParsePresentedFrame(GstQuery* query, GstClockTime* pts, std::int32_t* seconds) {
  const GstStructure* s = gst_query_get_structure(query);
  guint64 p = 0;
  gint sec = 0;
  if (!s || !gst_structure_get_uint64(s, "pts", &p) || !gst_structure_get_int(s, "seconds", &sec)) {
    return false;
  }
  *pts = p;
  *seconds = sec;
  return true;
}

}  // namespace korvelle
