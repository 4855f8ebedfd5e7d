/*
 * Serves reads of a file as pointers into one buffer. Window answers from the buffer when it
 * already holds the range. Otherwise it refills the buffer from the offset with at least the
 * read-ahead size. A pointer stays valid only until the next refill.
 */
#include "stillcast/file_window.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>

namespace korvelle::stillcast {

FileWindow::FileWindow(int fd, std::size_t readAhead) : fd_(fd), readAhead_(readAhead) {
  struct stat st {};
  if (fd_ >= 0 && ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
    size_ = static_cast<std::uint64_t>(st.st_size);
}

const std::uint8_t* FileWindow::Window(std::uint64_t offset, std::size_t n) {
  // This form cannot overflow, unlike offset + n > size_.
  if (offset > size_ || n > size_ - offset) return nullptr;
  // The held range is tested without adding offsets, for the same reason.
  if (offset >= bufferStart_ && n <= filled_ && offset - bufferStart_ <= filled_ - n)
    return buffer_.data() + (offset - bufferStart_);
  const std::size_t want = std::max(n, readAhead_);
  if (buffer_.size() < want) buffer_.resize(want);
  bufferStart_ = offset;
  filled_ = 0;
  const std::uint64_t left = size_ - offset;
  const std::size_t toRead = static_cast<std::size_t>(std::min<std::uint64_t>(want, left));
  if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) return nullptr;
  while (filled_ < toRead) {
    const ssize_t got = ::pread(fd_, buffer_.data() + filled_, toRead - filled_,
                                static_cast<off_t>(offset + filled_));
    // An interrupted read is retried, a short read loops for the rest, and 0 bytes (end of file)
    // stops.
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    filled_ += static_cast<std::size_t>(got);
  }
  // A file shorter than fstat reported yields nothing rather than a partial window.
  if (filled_ < n) return nullptr;
  return buffer_.data();
}

}  // namespace korvelle::stillcast
