#pragma once
// A read-only window on an open file: the bytes at any offset through a read-ahead buffer, as
// the record chain rule reads them. The file's size is taken when the window is made; a file
// that shrinks under it gives null windows, never stale bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace korvelle::stillcast {

class FileWindow {
 public:
  // `fd` stays the caller's; -1 or anything but a regular file is an empty file.
  explicit FileWindow(int fd, std::size_t readAhead = 256 * 1024);

  std::uint64_t Size() const { return size_; }
  // The `n` bytes at `offset`, valid until the next call; null when they pass the end or
  // cannot be read.
  const std::uint8_t* Window(std::uint64_t offset, std::size_t n);

 private:
  int fd_;
  std::uint64_t size_ = 0;
  std::size_t readAhead_;
  std::vector<std::uint8_t> buffer_;
  std::uint64_t bufferStart_ = 0;
  std::size_t filled_ = 0;
};

}  // namespace korvelle::stillcast
