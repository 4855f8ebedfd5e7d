#include "platform/shared_memory_block.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/object_names.h"

namespace korvelle {
namespace {

int OpenLockFile(const std::string& path) {
  return ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
}

int Flock(int fd, int op) {
  int r;
  do r = ::flock(fd, op);
  while (r != 0 && errno == EINTR);
  return r;
}

}  // namespace

std::unique_ptr<SharedMemoryBlock> SharedMemoryBlock::Open(const std::string& name,
                                                           std::size_t size) {
  const std::string file = ObjectFileName(name);
  const std::string lockBase = RuntimeDir() + "/" + file;
  const int gate = OpenLockFile(lockBase + ".gate");
  if (gate < 0) return nullptr;
  const int users = OpenLockFile(lockBase + ".users");
  if (users < 0) {
    ::close(gate);
    return nullptr;
  }
  // The gate serialises openers, so "no other live user" and the zeroing cannot race.
  Flock(gate, LOCK_EX);
  const bool first = Flock(users, LOCK_EX | LOCK_NB) == 0;

  void* data = nullptr;
  const std::string shmName = "/" + file;
  const int fd = ::shm_open(shmName.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd >= 0) {
    struct stat st {};
    if (::fstat(fd, &st) == 0 &&
        (static_cast<std::size_t>(st.st_size) >= size || ::ftruncate(fd, size) == 0)) {
      void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
      if (p != MAP_FAILED) data = p;
    }
    ::close(fd);
  }
  if (data && first) std::memset(data, 0, size);
  if (data) Flock(users, LOCK_SH);  // a downgrade when first, otherwise join the others
  Flock(gate, LOCK_UN);
  ::close(gate);
  if (!data) {
    ::close(users);
    return nullptr;
  }
  return std::unique_ptr<SharedMemoryBlock>(new SharedMemoryBlock(data, size, users, first));
}

SharedMemoryBlock::~SharedMemoryBlock() {
  ::munmap(data_, size_);
  ::close(userLock_);  // drops the shared lock
}

}  // namespace korvelle
