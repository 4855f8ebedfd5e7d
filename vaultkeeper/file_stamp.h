#pragma once
// What tells one version of a file from another. Beside the size and modification time, the
// change time: a copy that keeps times, or `touch -r`, sets it to the moment of the change,
// and nothing sets it back. FAT and exFAT keep no change time (it reads as the modification
// time) and hand out new inode numbers at every mount, so there a file replaced by another of
// the same size and time looks unchanged: on such file systems the stamp also carries a print
// of the file's content (its first, middle and last 4 KB).
#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <string>

namespace korvelle::vault {

struct FileStamp {
  std::uint64_t size = 0;
  std::int64_t mtimeNs = 0;
  std::int64_t ctimeNs = 0;
  std::uint64_t print = 0;  // 0 where the file system vouches for changes

  // Size and times only.
  static FileStamp Of(const struct stat& st);
  // The stamp of an open file, printed where its file system cannot vouch for a change.
  static FileStamp Take(int fd, const struct stat& st);
  // The same for a path; nothing when it is no regular file that opens.
  static std::optional<FileStamp> OfPath(const std::string& path);
  // Whether size and times tell a change of this file on a file system of that type (statfs
  // f_type): not on FAT, exFAT or FUSE; on a type not known to keep a change time, only where
  // the file's change time differs from its modification time.
  static bool Vouched(std::int64_t fileSystemType, const struct stat& st);
  // The type of the file system that holds the path (statfs f_type), 0 when unknown.
  static std::int64_t FileSystemType(const std::string& path);
  // The print of the content of an open file of that size; never 0.
  static std::uint64_t PrintOf(int fd, std::uint64_t size);

  bool operator==(const FileStamp&) const = default;
};

}  // namespace korvelle::vault
