#pragma once
// A manual-reset event shared by name across threads and processes: it stays set until it
// is reset. A new event (no live user) starts reset.
#include <memory>
#include <string>

namespace korvelle {

class SharedMemoryBlock;

class NamedEvent {
 public:
  // Opens or creates; nothing when the shared block cannot be had.
  static std::unique_ptr<NamedEvent> Open(const std::string& name);
  ~NamedEvent();

  void Set();
  void Reset();
  bool IsSet() const;
  // True once the event is set; false after timeoutMs (0: just test, negative: no limit).
  bool Wait(int timeoutMs) const;

 private:
  explicit NamedEvent(std::unique_ptr<SharedMemoryBlock> block);
  std::unique_ptr<SharedMemoryBlock> block_;
};

}  // namespace korvelle
