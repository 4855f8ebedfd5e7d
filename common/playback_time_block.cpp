#include "common/playback_time_block.h"

#include <memory>
#include <mutex>

#include "platform/shared_memory_block.h"

namespace korvelle {
namespace {

// One view per library (hidden visibility). The state is never destroyed, so a library's
// static PlaybackTimeBlockModuleScope may release it at unload in any destruction order.
struct ViewState {
  std::mutex mutex;
  std::unique_ptr<SharedMemoryBlock> block;
  std::atomic<PlaybackTimeBlock*> view{nullptr};
};

ViewState& State() {
  static ViewState* state = new ViewState;
  return *state;
}

}  // namespace

PlaybackTimeBlock* OpenPlaybackTimeBlock() {
  ViewState& s = State();
  std::lock_guard lock(s.mutex);
  if (!s.block) {
    s.block = SharedMemoryBlock::Open(kPlaybackTimeBlockName, sizeof(PlaybackTimeBlock));
    s.view = s.block ? static_cast<PlaybackTimeBlock*>(s.block->data()) : nullptr;
  }
  return s.view;
}

void ReleasePlaybackTimeBlock() {
  ViewState& s = State();
  std::lock_guard lock(s.mutex);
  s.view = nullptr;
  s.block.reset();
}

PlaybackTimeBlock* PlaybackTimeView() { return State().view.load(std::memory_order_acquire); }

}  // namespace korvelle
