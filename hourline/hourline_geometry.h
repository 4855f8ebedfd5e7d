#pragma once
// The timeline's view coordinates and the zoom mapping, shared by the drawing and the
// pointer handling. The window shows x from -3.0 to 24.05 and y from 0.0 (bottom) to 9.0;
// the grid is (0, 0) to (24, 8), row r of the page the band from 7 - r to 8 - r.
#include <optional>

#include "hourline/recording_segment.h"

namespace korvelle::hourline {

inline constexpr float kViewLeft = -3.0f;
inline constexpr float kViewRight = 24.05f;
inline constexpr float kViewBottom = 0.0f;
inline constexpr float kViewTop = 9.0f;
inline constexpr int kPageRows = 8;
inline constexpr int kWindowWidth = 735;
inline constexpr int kWindowHeight = 117;

struct ViewPoint {
  float x = 0.0f;
  float y = 0.0f;
};

struct ViewRect {
  float x1 = 0.0f;
  float y1 = 0.0f;
  float x2 = 0.0f;
  float y2 = 0.0f;
  // Bounds inclusive.
  bool Contains(ViewPoint p) const { return p.x >= x1 && p.x <= x2 && p.y >= y1 && p.y <= y2; }
};

inline constexpr ViewRect kGridRect{0.0f, 0.0f, 24.0f, 8.0f};

// The label box of row r (0 = top row of the page).
ViewRect LabelRect(int row);

// Client pixels (taken as unsigned 16-bit, as a mouse message carries them) to view
// coordinates for a client area of width x height.
ViewPoint PixelToView(int px, int py, int width, int height);
// View coordinates to client pixels (where texts drawn over the picture go).
ViewPoint ViewToPixel(ViewPoint v, int width, int height);

// The hour shown at view x, and the view x of an hour value.
float TimeOfViewX(float x, bool zoomed, int centre);
float ViewXOfHours(float hours, bool zoomed, int centre);

// The horizontal extent of a segment's bar, or nothing when it is not drawn (end before
// start, or outside the zoom window). Bars narrower than 0.1 are widened around the middle.
struct BarExtent {
  float x1 = 0.0f;
  float x2 = 0.0f;
};
std::optional<BarExtent> SegmentBar(const RecordingSegment& segment, bool zoomed, int centre);

}  // namespace korvelle::hourline
