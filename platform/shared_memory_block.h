#pragma once
// A named block of memory shared by every process that opens the same name. The first live
// user finds it zeroed; later users see what is in it. The last user to close it removes the
// object; a block whose users all died counts as having no live user and is zeroed again.
// Users hold a shared lock on the object itself, so the name alone decides who shares it;
// the kernel drops the lock when a process dies.
#include <cstddef>
#include <memory>
#include <string>
#include <utility>

namespace korvelle {

class SharedMemoryBlock {
 public:
  // Nothing when the block cannot be created or mapped (why in `*error` when given). Its
  // memory is taken when it is made: a full /dev/shm fails here, not at the first write.
  static std::unique_ptr<SharedMemoryBlock> Open(const std::string& name, std::size_t size,
                                                 std::string* error = nullptr);
  ~SharedMemoryBlock();
  SharedMemoryBlock(const SharedMemoryBlock&) = delete;
  SharedMemoryBlock& operator=(const SharedMemoryBlock&) = delete;

  void* data() const { return data_; }
  std::size_t size() const { return size_; }
  // Whether this user was the first live one (and so zeroed it).
  bool zeroed() const { return zeroed_; }

 private:
  SharedMemoryBlock(void* data, std::size_t size, int fd, bool zeroed, std::string name);
  void* data_;
  std::size_t size_;
  int fd_;  // holds the user's lock
  bool zeroed_;
  std::string name_;  // the object's name, "/<name>.<namespace>"
  // The opener's process. A child made by fork shares the descriptor and its locks: its copy
  // is no user of its own and never removes the object.
  int owner_;
};

}  // namespace korvelle
