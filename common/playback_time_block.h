#pragma once
// The playback time shared by the stream source, the renderer, the timeline and the
// multi-channel viewer: four 32-bit fields in the named shared memory
// "Korvelle_PlaybackTime". Each library opens its own view when it is loaded; without a view
// every read and write of the block is skipped. No lock: each access is one aligned 32-bit
// load or store.
#include <atomic>
#include <cstdint>

namespace korvelle {

struct PlaybackTimeBlock {
  std::int32_t CurrentTime;  // recording time handed on last; -1 end forward, -2 start backward
  std::int32_t ShowFrames;   // 0 while the renderer must draw nothing
  std::int32_t SeekFlag;     // 1 after a drag of the timeline's time bar
  std::int32_t ShownDay;     // day of month the timeline shows; 0 until it has one
};
static_assert(sizeof(PlaybackTimeBlock) == 16);

inline constexpr const char* kPlaybackTimeBlockName = "Korvelle_PlaybackTime";

// Opens (or, for the first live user, creates zeroed) this library's view; idempotent.
// Null when neither works.
PlaybackTimeBlock* OpenPlaybackTimeBlock();
// Drops this library's view.
void ReleasePlaybackTimeBlock();
// This library's view, or null.
PlaybackTimeBlock* PlaybackTimeView();

inline std::int32_t ReadField(std::int32_t& field) {
  return std::atomic_ref<std::int32_t>(field).load(std::memory_order_relaxed);
}
inline void WriteField(std::int32_t& field, std::int32_t value) {
  std::atomic_ref<std::int32_t>(field).store(value, std::memory_order_relaxed);
}

// Holds the view for as long as a library is loaded: one static instance per library.
struct PlaybackTimeBlockModuleScope {
  PlaybackTimeBlockModuleScope() { OpenPlaybackTimeBlock(); }
  ~PlaybackTimeBlockModuleScope() { ReleasePlaybackTimeBlock(); }
};

}  // namespace korvelle
