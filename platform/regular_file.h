#pragma once
// Files the program reads are opened without waiting and taken only when they are regular
// files: a FIFO (or a device) where a file is expected would block the open or the first read
// until someone writes to it, that is, for good.
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace korvelle {

// A read-only descriptor of the regular file at `path` (its status in `*st` when given), or -1
// when it is missing, cannot be opened or is not a regular file.
int OpenRegularFile(const std::string& path, struct stat* st = nullptr);

// The first `maxBytes` of the regular file at `path`; nothing when OpenRegularFile refuses it
// or a read fails.
std::optional<std::string> ReadRegularFile(const std::string& path,
                                           std::size_t maxBytes = SIZE_MAX);

}  // namespace korvelle
