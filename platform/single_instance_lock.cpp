#include "platform/single_instance_lock.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/object_names.h"

namespace korvelle {
namespace {

// Open-file-description locks on bytes of the object: the kernel drops them with the
// holder's last descriptor. The start byte is held by the instance until its close is
// confirmed, and by a start that waits for a closing one; the guard byte by the instance
// until it lets go.
constexpr off_t kStartByte = 0;
constexpr off_t kGuardByte = 1;

// 0, or the errno of the failure (EAGAIN: another description holds the byte).
int LockByte(int fd, off_t byte, short type, bool wait) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = byte;
  lock.l_len = 1;
  int r;
  do r = ::fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &lock);
  while (r != 0 && errno == EINTR);
  if (r == 0) return 0;
  return errno == EACCES ? EAGAIN : errno;
}

}  // namespace

std::unique_ptr<SingleInstanceLock> SingleInstanceLock::TryAcquire(const std::string& name,
                                                                   std::string* error) {
  if (error) error->clear();
  const std::string object = "/" + ObjectFileName(name) + ".lock";
  const auto fail = [&](const char* what, int cause) -> std::unique_ptr<SingleInstanceLock> {
    if (error) {
      *error = std::string(what) + " shared memory object " + object + ": " + std::strerror(cause);
    }
    return nullptr;
  };
  for (;;) {
    const int fd = ::shm_open(object.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return fail("cannot open the", errno);
    // A running instance holds the start byte: this start ends. A closing one has let go
    // of it; this start takes it, so that later starts end while it waits for the guard.
    int cause = LockByte(fd, kStartByte, F_WRLCK, false);
    if (cause == 0) cause = LockByte(fd, kGuardByte, F_WRLCK, true);
    if (cause != 0) {
      ::close(fd);
      if (cause == EAGAIN) return nullptr;
      return fail("cannot lock the", cause);
    }
    // A holder removes the object before it lets go: a lock taken on a removed object is no
    // guard (the next start makes a new one), so the name is opened again.
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_nlink > 0)
      return std::unique_ptr<SingleInstanceLock>(new SingleInstanceLock(fd, object));
    ::close(fd);
  }
}

SingleInstanceLock::SingleInstanceLock(int fd, std::string object)
    : fd_(fd), object_(std::move(object)), owner_(static_cast<int>(::getpid())) {}

SingleInstanceLock::~SingleInstanceLock() {
  if (owner_ == static_cast<int>(::getpid())) ::shm_unlink(object_.c_str());
  ::close(fd_);
}

void SingleInstanceLock::Closing() {
  if (owner_ == static_cast<int>(::getpid())) LockByte(fd_, kStartByte, F_UNLCK, false);
}

}  // namespace korvelle
