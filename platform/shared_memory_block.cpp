#include "platform/shared_memory_block.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/object_names.h"

namespace korvelle {
namespace {

// Locks on bytes of the object's own descriptor. Open-file-description locks: two opens in one
// process are two users, and the kernel drops a dead process's locks with its descriptors.
// Byte 0 is the gate that serialises openers, byte 1 the users' lock.
constexpr off_t kGateByte = 0;
constexpr off_t kUsersByte = 1;

bool LockByte(int fd, off_t byte, short type, bool wait) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = byte;
  lock.l_len = 1;
  int r;
  do r = ::fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &lock);
  while (r != 0 && errno == EINTR);
  return r == 0;
}

}  // namespace

std::unique_ptr<SharedMemoryBlock> SharedMemoryBlock::Open(const std::string& name,
                                                           std::size_t size, std::string* error) {
  const std::string shmName = "/" + ObjectFileName(name);
  const auto fail = [&](const char* what, int cause) -> std::unique_ptr<SharedMemoryBlock> {
    if (error) {
      *error = std::string(what) + " the shared memory object /dev/shm" + shmName + ": " +
               std::strerror(cause);
    }
    return nullptr;
  };
  int fd = -1;
  for (;;) {
    fd = ::shm_open(shmName.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return fail("cannot open", errno);
    // Under the gate, "no other live user" and the zeroing cannot race with another opener.
    if (!LockByte(fd, kGateByte, F_WRLCK, true)) {
      const int cause = errno;
      ::close(fd);
      return fail("cannot lock", cause);
    }
    // The last user removes the object under the gate: one opened just before that is gone
    // from the name, and the next open finds (or makes) the one that has it.
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_nlink > 0) break;
    ::close(fd);
  }
  const bool first = LockByte(fd, kUsersByte, F_WRLCK, false);

  // The pages are taken now (ftruncate takes none on tmpfs, and a write to a page that a full
  // file system cannot give is a SIGBUS); a block made earlier has them already.
  void* data = nullptr;
  int cause = ::posix_fallocate(fd, 0, static_cast<off_t>(size));
  const char* what = "cannot make";
  if (cause == 0) {
    void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (p != MAP_FAILED) {
      data = p;
    } else {
      cause = errno, what = "cannot map";
    }
  }
  if (data && first) std::memset(data, 0, size);
  // Turns the first user's exclusive lock into a shared one in place; others join.
  const bool user = data && LockByte(fd, kUsersByte, F_RDLCK, true);
  if (data && !user) cause = errno, what = "cannot lock";
  LockByte(fd, kGateByte, F_UNLCK, false);
  if (!user) {
    if (data) ::munmap(data, size);
    ::close(fd);
    return fail(what, cause);
  }
  return std::unique_ptr<SharedMemoryBlock>(
      new SharedMemoryBlock(data, size, fd, first, shmName));
}

SharedMemoryBlock::SharedMemoryBlock(void* data, std::size_t size, int fd, bool zeroed,
                                     std::string name)
    : data_(data), size_(size), fd_(fd), zeroed_(zeroed), name_(std::move(name)),
      owner_(static_cast<int>(::getpid())) {}

SharedMemoryBlock::~SharedMemoryBlock() {
  ::munmap(data_, size_);
  // The last live user removes the object (a crashed one leaves it to be zeroed by the next).
  // The users' lock turns exclusive only when no other user holds it. It is dropped under the
  // gate: two users closing at once would otherwise each see the other and neither remove it.
  if (owner_ == static_cast<int>(::getpid()) && LockByte(fd_, kGateByte, F_WRLCK, true)) {
    if (LockByte(fd_, kUsersByte, F_WRLCK, false)) ::shm_unlink(name_.c_str());
    LockByte(fd_, kUsersByte, F_UNLCK, false);
    LockByte(fd_, kGateByte, F_UNLCK, false);
  }
  ::close(fd_);  // drops the shared lock
}

}  // namespace korvelle
