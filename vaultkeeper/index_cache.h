#pragma once
// Scans cached on disk, one file per backup file under $XDG_CACHE_HOME/korvelle/vaultkeeper,
// named by a hash of the path and keyed inside by path, size and modification time. A cache
// file that does not match (stale, another path, damaged, another version) reads as absent
// and is replaced by the next store.
#include <cstdint>
#include <optional>
#include <string>

#include "vaultkeeper/record_scanner.h"

namespace korvelle::vault {

class IndexCache {
 public:
  // The folder of the cache files.
  static std::string Folder();
  static std::string FileFor(const std::string& backupPath);

  static std::optional<FileScan> Load(const std::string& backupPath, std::uint64_t size,
                                      std::int64_t mtimeNs);
  // Written to a temporary name and renamed, so a reader never sees half a file.
  static bool Store(const std::string& backupPath, std::int64_t mtimeNs, const FileScan& scan);
};

}  // namespace korvelle::vault
