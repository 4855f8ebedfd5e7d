#include "vaultkeeper/file_stamp.h"

#include <fcntl.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/regular_file.h"

namespace korvelle::vault {
namespace {

// statfs f_type of the file systems that matter here.
constexpr std::int64_t kMsdos = 0x4d44;  // FAT12/16/32 (msdos, vfat)
constexpr std::int64_t kExfat = 0x2011BAB0;
constexpr std::int64_t kFuse = 0x65735546;  // fuse, fuseblk: exfat-fuse, fusefat, ...
// Those known to keep a change time that no tool sets back, and inode numbers that last.
// Optical discs are among them: a disc never changes while it is mounted, and a warm connect
// must not seek on one.
constexpr std::int64_t kVouching[] = {
    0xEF53,      // ext2/3/4
    0x58465342,  // xfs
    0x9123683E,  // btrfs
    0x01021994,  // tmpfs
    0x858458F6,  // ramfs
    0xF2F52010,  // f2fs
    0x794C7630,  // overlayfs
    0x2FC12FC1,  // zfs
    0xCA451A4E,  // bcachefs
    0x7366746E,  // ntfs3
    0x6969,      // nfs
    0xFF534D42,  // cifs
    0xFE534D42,  // smb2
    0x9660,      // iso9660
    0x15013346,  // udf
};

// Bytes of each piece of a print.
constexpr std::uint64_t kPiece = 4096;

bool ReadAt(int fd, std::uint8_t* out, std::size_t n, std::uint64_t at, std::size_t* got) {
  *got = 0;
  while (*got < n) {
    const ssize_t r = ::pread(fd, out + *got, n - *got, static_cast<off_t>(at + *got));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return false;
    if (r == 0) break;
    *got += static_cast<std::size_t>(r);
  }
  return true;
}

}  // namespace

FileStamp FileStamp::Of(const struct stat& st) {
  FileStamp s;
  s.size = static_cast<std::uint64_t>(st.st_size);
  s.mtimeNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  s.ctimeNs = static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
  return s;
}

bool FileStamp::Vouched(std::int64_t fileSystemType, const struct stat& st) {
  const std::int64_t type = fileSystemType & 0xFFFFFFFF;
  if (type == kMsdos || type == kExfat || type == kFuse) return false;
  if (std::find(std::begin(kVouching), std::end(kVouching), type) != std::end(kVouching))
    return true;
  return st.st_ctim.tv_sec != st.st_mtim.tv_sec || st.st_ctim.tv_nsec != st.st_mtim.tv_nsec;
}

std::int64_t FileStamp::FileSystemType(const std::string& path) {
  struct statfs fs {};
  if (::statfs(path.c_str(), &fs) != 0) return 0;
  return static_cast<std::int64_t>(fs.f_type);
}

std::uint64_t FileStamp::PrintOf(int fd, std::uint64_t size) {
  // A multiplicative hash of the size and the pieces, a word at a time; a piece that cannot
  // be read prints as its absence.
  std::uint64_t h = 0xcbf29ce484222325ull;
  const auto mix = [&h](std::uint64_t v) {
    h = (h ^ v) * 0xff51afd7ed558ccdull;
    h ^= h >> 31;
  };
  mix(size);
  const std::uint64_t middle = size / 2 >= kPiece / 2 ? (size / 2 - kPiece / 2) & ~(kPiece - 1) : 0;
  const std::uint64_t tail = size > kPiece ? size - kPiece : 0;
  // A few pages: no read-ahead for them (the caller advises anew for its own reads).
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_RANDOM);
  std::uint8_t buffer[kPiece + 8];
  for (const std::uint64_t at : {std::uint64_t{0}, middle, tail}) {
    std::size_t got = 0;
    if (!ReadAt(fd, buffer, static_cast<std::size_t>(std::min(kPiece, size - std::min(at, size))),
                at, &got)) {
      mix(~0ull);
      continue;
    }
    mix(got);
    std::memset(buffer + got, 0, (8 - got % 8) % 8);
    for (std::size_t i = 0; i < got; i += 8) {
      std::uint64_t w;
      std::memcpy(&w, buffer + i, 8);
      mix(w);
    }
  }
  return h == 0 ? 1 : h;
}

FileStamp FileStamp::Take(int fd, const struct stat& st) {
  FileStamp s = Of(st);
  struct statfs fs {};
  const std::int64_t type = ::fstatfs(fd, &fs) == 0 ? static_cast<std::int64_t>(fs.f_type) : 0;
  if (!Vouched(type, st)) s.print = PrintOf(fd, s.size);
  return s;
}

std::optional<FileStamp> FileStamp::OfPath(const std::string& path) {
  struct stat st {};
  const int fd = OpenRegularFile(path, &st);
  if (fd < 0) return std::nullopt;
  const FileStamp s = Take(fd, st);
  ::close(fd);
  return s;
}

}  // namespace korvelle::vault
