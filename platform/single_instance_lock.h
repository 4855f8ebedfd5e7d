#pragma once
// A named lock that one process at a time can hold; the kernel releases it when the
// holder exits or dies. It lives beside the shared memory blocks, so the name (with its
// namespace) alone decides who competes for it. Its holder removes the object when it lets
// go; one that died leaves it for the next start to take.
#include <memory>
#include <string>
#include <utility>

namespace korvelle {

class SingleInstanceLock {
 public:
  // Nothing when it cannot be had. `error` (if given) is left empty when another process (or
  // another holder in this one) has it, and otherwise says why the lock could not be made.
  static std::unique_ptr<SingleInstanceLock> TryAcquire(const std::string& name,
                                                        std::string* error = nullptr);
  ~SingleInstanceLock();
  SingleInstanceLock(const SingleInstanceLock&) = delete;
  SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

 private:
  SingleInstanceLock(int fd, std::string object);
  int fd_;
  std::string object_;  // "/<name>.<namespace>.lock"
  int owner_;  // the holder's process; a child made by fork holds nothing of its own
};

}  // namespace korvelle
