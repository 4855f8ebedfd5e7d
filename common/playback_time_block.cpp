#include "common/playback_time_block.h"

#include <memory>
#include <mutex>

#include "platform/shared_memory_block.h"

namespace korvelle {
namespace {

// Hidden visibility makes these one view per library, as each library keeps its own.
std::mutex g_mutex;
std::unique_ptr<SharedMemoryBlock> g_block;
std::atomic<PlaybackTimeBlock*> g_view{nullptr};

}  // namespace

PlaybackTimeBlock* OpenPlaybackTimeBlock() {
  std::lock_guard lock(g_mutex);
  if (!g_block) {
    g_block = SharedMemoryBlock::Open(kPlaybackTimeBlockName, sizeof(PlaybackTimeBlock));
    g_view = g_block ? static_cast<PlaybackTimeBlock*>(g_block->data()) : nullptr;
  }
  return g_view;
}

void ReleasePlaybackTimeBlock() {
  std::lock_guard lock(g_mutex);
  g_view = nullptr;
  g_block.reset();
}

PlaybackTimeBlock* PlaybackTimeView() { return g_view.load(std::memory_order_acquire); }

}  // namespace korvelle
