#pragma once
// The name of a saved frame: "<folder>/<channel + 1>_<YYYYMMDDhhmmss>.jpg", the time broken
// down with UTC rules (a recording time carries the recorder's wall clock). No length limit.
#include <cstdint>
#include <optional>
#include <string>

namespace korvelle::tiledeck {

// Empty when the time is no recording time (0 or below, the playback block's end markers).
std::optional<std::string> SavedFrameName(const std::string& folder, int channel,
                                          std::int32_t time);

// The time that names a saved frame: the playback time, or the view's own time where the
// playback block holds none; empty when neither is a recording time.
std::optional<std::int32_t> SavedFrameTime(std::int32_t currentTime, std::int32_t viewTime);

}  // namespace korvelle::tiledeck
