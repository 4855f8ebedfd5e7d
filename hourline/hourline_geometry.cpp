/*
 * Converts between client pixels, view coordinates and hours, and places a segment's bar, both for
 * the full day and for the zoomed view that spreads two hours, centre - 1 to centre + 1, over the
 * 24 grid units.
 */
#include "hourline/hourline_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace korvelle::hourline {

ViewRect LabelRect(int row) {
  // Row 0 is the band 7..8, and the box keeps 0.04 clear above and below, so it spans y 7.04 to
  // 7.96.
  const float base = static_cast<float>(7 - row);
  return {-3.0f, base + 0.04f, -0.1f, base + 1.0f - 0.04f};
}

ViewPoint PixelToView(int px, int py, int width, int height) {
  const auto ux = static_cast<std::uint16_t>(px);
  const auto uy = static_cast<std::uint16_t>(py);
  // A size of zero or below falls back to the default window. At width 735, px 0 gives x -3.0 and
  // px 735 gives 24.05; py 0 gives y 9.0.
  const float w = static_cast<float>(width > 0 ? width : kWindowWidth);
  const float h = static_cast<float>(height > 0 ? height : kWindowHeight);
  return {27.05f / w * ux - 3.0f, 9.0f - 9.0f / h * uy};
}

ViewPoint ViewToPixel(ViewPoint v, int width, int height) {
  return {(v.x - kViewLeft) / (kViewRight - kViewLeft) * width,
          (kViewTop - v.y) / (kViewTop - kViewBottom) * height};
}

float TimeOfViewX(float x, bool zoomed, int centre) {
  // When zoomed, 12 view units make one hour: with centre 5, x 12 gives hour 5 and x 0 gives hour
  // 4.
  return zoomed ? static_cast<float>(centre - 1) + x * (1.0f / 12.0f) : x;
}

float ViewXOfHours(float hours, bool zoomed, int centre) {
  return zoomed ? (hours - static_cast<float>(centre - 1)) * 12.0f : hours;
}

std::optional<BarExtent> SegmentBar(const RecordingSegment& s, bool zoomed, int centre) {
  if (s.endHours < s.startHours) return std::nullopt;
  float x1 = s.startHours;
  float x2 = s.endHours;
  if (zoomed) {
    const float lo = static_cast<float>(centre - 1);
    const float hi = static_cast<float>(centre + 1);
    auto within = [](float v, float a, float b) { return v >= a && v <= b; };
    const bool touches = within(s.startHours, lo, hi) || within(s.endHours, lo, hi) ||
                         within(lo, s.startHours, s.endHours) ||
                         within(hi, s.startHours, s.endHours);
    if (!touches) return std::nullopt;
    // Either end inside the window, or a window edge inside the segment, counts as overlap. For
    // centre 5 and a segment from 3.5 to 6.0, the window is 4..6 and the bar runs from 0 (clamped
    // from -6) to 24.
    x1 = std::clamp((s.startHours - lo) * 12.0f, 0.0f, 24.0f);
    x2 = std::clamp((s.endHours - lo) * 12.0f, 0.0f, 24.0f);
  }
  if (std::fabs(x2 - x1) < 0.1f) {
    const float m = (x1 + x2) / 2.0f;
    x1 = m - 0.05f;
    x2 = m + 0.05f;
  }
  return BarExtent{x1, x2};
}

}  // namespace korvelle::hourline
