/*
 * Builds an output folder that a writer cannot use: a path that does not exist, a read-only
 * folder, or a folder on a nearly full file system. The read-only and full kinds first try to
 * mount a small tmpfs over the base folder. When the mount fails, they fall back to chmod or to a
 * per-process file size limit. Flags record each change so the destructor can undo it, and ready_
 * tells whether the condition was set up.
 */
#include "common/testing/unwritable_folder.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <vector>

namespace korvelle::testing {
namespace {

namespace fs = std::filesystem;

// Small enough to fill at once, big enough for the folder and the filler's pages.
constexpr const char* kTmpfsSize = "size=64k";
// What a full folder leaves free: one page, less than any exported picture.
constexpr off_t kLeftFree = 4096;
// The file size limit of the fallback: a picture is begun and then refused.
constexpr rlim_t kFileSizeLimit = 4096;

// These are process-wide, so only one folder at a time should use the file size fallback, or the
// saved limit is overwritten.
rlimit g_savedLimit{};
void (*g_savedXfsz)(int) = SIG_DFL;

}  // namespace

const char* UnwritableFolder::Name(Kind kind) {
  switch (kind) {
    case Kind::Missing:
      return "missing folder";
    case Kind::ReadOnly:
      return "read-only folder";
    case Kind::Full:
      return "full folder";
  }
  return "";
}

UnwritableFolder::UnwritableFolder(Kind kind, const std::string& base) : kind_(kind), base_(base) {
  std::error_code ec;
  fs::create_directories(base_, ec);
  switch (kind_) {
    case Kind::Missing:
      path_ = base_ + "/gone";
      fs::remove_all(path_, ec);
      ready_ = true;
      break;
    case Kind::ReadOnly:
      MakeReadOnly();
      break;
    case Kind::Full:
      MakeFull();
      break;
  }
}

UnwritableFolder::~UnwritableFolder() {
  if (limited_) {
    ::setrlimit(RLIMIT_FSIZE, &g_savedLimit);
    std::signal(SIGXFSZ, g_savedXfsz);
  }
  if (mounted_) ::umount2(base_.c_str(), MNT_DETACH);
  if (chmodded_) ::chmod(path_.c_str(), 0755);
}

void UnwritableFolder::MakeReadOnly() {
  path_ = base_;
  if (::mount("tmpfs", base_.c_str(), "tmpfs", MS_RDONLY | MS_NOSUID | MS_NODEV, kTmpfsSize) ==
      0) {
    mounted_ = ready_ = true;
    return;
  }
  why_ = std::string("cannot mount a read-only tmpfs: ") + std::strerror(errno);
  // This is skipped for root, because root's writes ignore permission bits and a chmod would not
  // make the folder unwritable.
  if (::geteuid() != 0 && ::chmod(base_.c_str(), 0555) == 0) {
    chmodded_ = ready_ = true;
  }
}

void UnwritableFolder::MakeFull() {
  path_ = base_ + "/out";
  if (::mount("tmpfs", base_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, kTmpfsSize) == 0) {
    mounted_ = true;
    std::error_code ec;
    fs::create_directory(path_, ec);
    // Fill the file system, then give back its last page.
    const std::string filler = base_ + "/filler";
    const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
      why_ = "cannot create the filler";
      return;
    }
    const std::vector<char> block(4096, 'x');
    off_t size = 0;
    for (;;) {
      const ssize_t n = ::write(fd, block.data(), block.size());
      if (n <= 0) break;
      size += n;
    }
    // Gives back kLeftFree bytes, so a later file can begin but cannot hold a whole picture. A
    // filler of kLeftFree bytes or less counts as a failure.
    const bool left = size > kLeftFree && ::ftruncate(fd, size - kLeftFree) == 0;
    ::close(fd);
    if (!left) {
      why_ = "cannot fill the tmpfs";
      return;
    }
    ready_ = !ec;
    return;
  }
  why_ = std::string("cannot mount a tmpfs: ") + std::strerror(errno);
  std::error_code ec;
  fs::create_directories(path_, ec);
  if (ec || ::getrlimit(RLIMIT_FSIZE, &g_savedLimit) != 0) return;
  rlimit limit = g_savedLimit;
  limit.rlim_cur = kFileSizeLimit;
  // SIGXFSZ is ignored so that a write past the limit fails with EFBIG instead of ending the test
  // process.
  g_savedXfsz = std::signal(SIGXFSZ, SIG_IGN);
  if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
    std::signal(SIGXFSZ, g_savedXfsz);
    return;
  }
  limited_ = ready_ = true;
}

}  // namespace korvelle::testing
