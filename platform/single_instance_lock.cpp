#include "platform/single_instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/object_names.h"

namespace korvelle {

std::unique_ptr<SingleInstanceLock> SingleInstanceLock::TryAcquire(const std::string& name,
                                                                   std::string* error) {
  if (error) error->clear();
  const std::string object = "/" + ObjectFileName(name) + ".lock";
  const auto fail = [&](const char* what) -> std::unique_ptr<SingleInstanceLock> {
    if (error) *error = std::string(what) + " shared memory object " + object + ": " + std::strerror(errno);
    return nullptr;
  };
  for (;;) {
    const int fd = ::shm_open(object.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return fail("cannot open the");
    int r;
    do r = ::flock(fd, LOCK_EX | LOCK_NB);
    while (r != 0 && errno == EINTR);
    if (r != 0) {
      const int cause = errno;
      ::close(fd);
      if (cause == EWOULDBLOCK) return nullptr;
      errno = cause;
      return fail("cannot lock the");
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

}  // namespace korvelle
