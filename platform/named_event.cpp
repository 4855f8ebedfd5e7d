/*
 * Keeps a manual-reset event as one 32-bit word in a shared memory block named after the event: 1
 * means set, 0 reset. Set stores 1 and wakes every futex waiter on the word, Reset only stores 0,
 * and Wait sleeps on the futex while the word reads 0.
 */
#include "platform/named_event.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <ctime>

#include "platform/shared_memory_block.h"

namespace korvelle {
namespace {

std::atomic_ref<std::int32_t> State(const SharedMemoryBlock& block) {
  return std::atomic_ref<std::int32_t>(*static_cast<std::int32_t*>(block.data()));
}

// Shared (not process-private) futex calls, so that waiters in other processes wake.
void FutexWake(std::int32_t* addr) { ::syscall(SYS_futex, addr, FUTEX_WAKE, INT_MAX, nullptr, nullptr, 0); }
void FutexWait(std::int32_t* addr, std::int32_t expected, const timespec* timeout) {
  ::syscall(SYS_futex, addr, FUTEX_WAIT, expected, timeout, nullptr, 0);
}

}  // namespace

std::unique_ptr<NamedEvent> NamedEvent::Open(const std::string& name) {
  // A block with no earlier live user starts zeroed, which is why a new event starts reset.
  auto block = SharedMemoryBlock::Open(name + ".event", sizeof(std::int32_t));
  if (!block) return nullptr;
  return std::unique_ptr<NamedEvent>(new NamedEvent(std::move(block)));
}

NamedEvent::NamedEvent(std::unique_ptr<SharedMemoryBlock> block) : block_(std::move(block)) {}
NamedEvent::~NamedEvent() = default;

void NamedEvent::Set() {
  // The store comes before the wake: a waiter woken first could still see 0 and sleep again.
  State(*block_).store(1);
  FutexWake(static_cast<std::int32_t*>(block_->data()));
}

void NamedEvent::Reset() { State(*block_).store(0); }

bool NamedEvent::IsSet() const { return State(*block_).load() != 0; }

bool NamedEvent::Wait(int timeoutMs) const {
  using Clock = std::chrono::steady_clock;
  // A negative timeout yields no deadline use at all; such a wait passes no limit to the futex
  // below.
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
  auto* word = static_cast<std::int32_t*>(block_->data());
  for (;;) {
    if (IsSet()) return true;
    if (timeoutMs == 0) return false;
    timespec ts{};
    const timespec* limit = nullptr;
    if (timeoutMs > 0) {
      const auto left = deadline - Clock::now();
      // Once the deadline has passed, one last test of the word decides.
      if (left <= Clock::duration::zero()) return IsSet();
      const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
      ts.tv_sec = static_cast<time_t>(ns / 1000000000);
      ts.tv_nsec = static_cast<long>(ns % 1000000000);
      limit = &ts;
    }
    // Returns at once if the word is no longer 0, and also on spurious wakeups or signals; the
    // loop tests again and recomputes the time left, so a 500 ms wait woken after 200 ms sleeps
    // about 300 ms more.
    FutexWait(word, 0, limit);
  }
}

}  // namespace korvelle
