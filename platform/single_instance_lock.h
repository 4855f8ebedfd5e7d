#pragma once
// A named lock that one process at a time can hold; the kernel releases it when the
// holder exits or dies.
#include <memory>
#include <string>

namespace korvelle {

class SingleInstanceLock {
 public:
  // Nothing when another process (or another holder in this one) has it.
  static std::unique_ptr<SingleInstanceLock> TryAcquire(const std::string& name);
  ~SingleInstanceLock();
  SingleInstanceLock(const SingleInstanceLock&) = delete;
  SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

 private:
  explicit SingleInstanceLock(int fd) : fd_(fd) {}
  int fd_;
};

}  // namespace korvelle
