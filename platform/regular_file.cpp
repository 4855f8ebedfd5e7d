/*
 * Opens paths read-only without blocking and keeps the descriptor only when fstat shows a regular
 * file; ReadRegularFile builds on this to read a file up to a byte limit.
 */
#include "platform/regular_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace korvelle {

int OpenRegularFile(const std::string& path, struct stat* st) {
  // O_NONBLOCK: opening a FIFO for reading would wait for a writer. On a regular file the
  // flag changes nothing.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return -1;
  struct stat own {};
  struct stat* s = st ? st : &own;
  // The test runs on the open descriptor, so the file tested is the one that gets read, even if
  // the path is replaced after the open.
  if (::fstat(fd, s) != 0 || !S_ISREG(s->st_mode)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

std::optional<std::string> ReadRegularFile(const std::string& path, std::size_t maxBytes) {
  struct stat st {};
  const int fd = OpenRegularFile(path, &st);
  if (fd < 0) return std::nullopt;
  std::string text;
  // The reservation is capped by maxBytes; st_size only sizes the buffer, and the loop reads until
  // end of file.
  text.reserve(std::min<std::size_t>(static_cast<std::size_t>(st.st_size), maxBytes));
  char buffer[1 << 16];
  while (text.size() < maxBytes) {
    const ssize_t n =
        ::read(fd, buffer, std::min<std::size_t>(sizeof buffer, maxBytes - text.size()));
    // A read interrupted by a signal is retried.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return text;
}

}  // namespace korvelle
