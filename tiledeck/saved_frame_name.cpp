/*
 * Builds the saved-frame file name from folder, channel and time, and picks the time that names
 * it; both give empty rather than a name for a time that is not positive.
 */
#include "tiledeck/saved_frame_name.h"

#include <cstdio>
#include <ctime>
#include <vector>

namespace korvelle::tiledeck {

std::optional<std::string> SavedFrameName(const std::string& folder, int channel,
                                          std::int32_t time) {
  if (time <= 0) return std::nullopt;
  const std::time_t t = time;
  std::tm tm{};
  if (!gmtime_r(&t, &tm)) return std::nullopt;
  // Room for the folder and every number at its widest.
  std::vector<char> name(folder.size() + 96);
  // Channel 0 prints as "01"; the year, month and day come from the UTC breakdown above.
  const int length = std::snprintf(name.data(), name.size(), "%s/%02d_%04d%02d%02d%02d%02d%02d.jpg",
                                   folder.c_str(), channel + 1, tm.tm_year + 1900, tm.tm_mon + 1,
                                   tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
  // A failed or cut-off write gives empty instead of a shortened name.
  if (length < 0 || static_cast<std::size_t>(length) >= name.size()) return std::nullopt;
  return std::string(name.data(), static_cast<std::size_t>(length));
}

std::optional<std::int32_t> SavedFrameTime(std::int32_t currentTime, std::int32_t viewTime) {
  if (currentTime > 0) return currentTime;
  if (viewTime > 0) return viewTime;
  return std::nullopt;
}

}  // namespace korvelle::tiledeck
