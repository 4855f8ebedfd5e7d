#pragma once
// A named lock that one process at a time can hold; the kernel releases it when the
// holder exits or dies. It lives beside the shared memory blocks, so the name (with its
// namespace) alone decides who competes for it.
#include <memory>
#include <string>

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
  explicit SingleInstanceLock(int fd) : fd_(fd) {}
  int fd_;
};

}  // namespace korvelle
