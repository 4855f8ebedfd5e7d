#include "common/playback_time_block.h"

#include <cstdio>
#include <memory>
#include <string>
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
  bool told = false;  // a failure is said once
};

ViewState& State() {
  static ViewState* state = new ViewState;
  return *state;
}

// Drops the view when the library is unloaded or the process exits, so that the last
// program of a namespace to close removes the block; the state itself stays.
struct ViewAtExit {
  ~ViewAtExit() { ReleasePlaybackTimeBlock(); }
} g_viewAtExit;

}  // namespace

PlaybackTimeBlock* OpenPlaybackTimeBlock() {
  ViewState& s = State();
  std::lock_guard lock(s.mutex);
  if (!s.block) {
    std::string error;
    s.block = SharedMemoryBlock::Open(kPlaybackTimeBlockName, sizeof(PlaybackTimeBlock), &error);
    s.view = s.block ? static_cast<PlaybackTimeBlock*>(s.block->data()) : nullptr;
    if (!s.block && !s.told) {
      s.told = true;
      std::fprintf(stderr,
                   "korvelle: no shared playback time (the timeline will not follow play): %s\n",
                   error.c_str());
    }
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
