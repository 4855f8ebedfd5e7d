#pragma once
// A named lock that one process at a time can hold; the kernel releases it when the
// holder exits or dies. It lives beside the shared memory blocks, so the name (with its
// namespace) alone decides who competes for it. Its holder removes the object when it lets
// go; one that died leaves it for the next start to take. A holder that is closing says so:
// a start from then on waits for it to let go rather than end.
#include <memory>
#include <string>
#include <utility>

namespace korvelle {

class SingleInstanceLock {
 public:
  // Nothing when another process (or another holder in this one) runs with it: `error` (if
  // given) is then left empty, and otherwise says why the lock could not be made. A holder
  // that is closing is waited for, and its lock is then taken.
  static std::unique_ptr<SingleInstanceLock> TryAcquire(const std::string& name,
                                                        std::string* error = nullptr);
  ~SingleInstanceLock();
  SingleInstanceLock(const SingleInstanceLock&) = delete;
  SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

  // The holder is closing: the next start waits for it to end instead of ending itself.
  void Closing();

 private:
  SingleInstanceLock(int fd, std::string object);
  int fd_;
  std::string object_;  // "/<name>.<namespace>.lock"
  int owner_;  // the holder's process; a child made by fork holds nothing of its own
};

}  // namespace korvelle
