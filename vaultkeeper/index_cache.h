#pragma once
// Built indexes cached on disk, one file per backup file under $XDG_CACHE_HOME/korvelle/
// vaultkeeper, named by a hash of the path and keyed inside by path and the file's stamp (size,
// modification and change times; layout: index_cache_format.h). A connect reads only the head
// and the intervals; a channel's per-frame tables are read, in one go, on its first lookup. A
// cache file that does not match (stale, another path, damaged, cut short, another version)
// reads as absent and is replaced by the next store.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "vaultkeeper/file_index.h"
#include "vaultkeeper/record_scanner.h"

namespace korvelle::vault {

struct CachedIndex {
  RecordLayout layout = RecordLayout::Long;
  std::uint64_t size = 0;
  std::uint32_t damagedStretches = 0;
  std::array<std::vector<FileIndex::Interval>, kChannelCount> intervals;  // no letters
  std::shared_ptr<const FileIndex::TableSource> tables;
};

// What the layout probe answered for one file as it was then.
struct ProbeAnswer {
  std::string path;
  FileStamp stamp;
  std::optional<RecordLayout> layout;  // nothing: not a backup file
};

class IndexCache {
 public:
  // The folder of the cache files.
  static std::string Folder();
  static std::string FileFor(const std::string& backupPath);

  // The head and intervals of the cache of that file as it is now; its tables stay on disk.
  static std::optional<CachedIndex> Open(const std::string& backupPath, const FileStamp& stamp);
  // The same from the cache file at `cachePath` (tools and fuzzing).
  static std::optional<CachedIndex> OpenFile(const std::string& cachePath,
                                             const std::string& backupPath,
                                             const FileStamp& stamp);
  // Every channel's video records as cached (reads all the tables).
  static std::optional<FileScan> Load(const std::string& backupPath, const FileStamp& stamp);
  // Indexes the scan and writes it to a temporary name, then renames it, so that a reader
  // (another process connecting the same medium included) never sees half a file. The writer
  // holds the temporary file locked until it is renamed.
  static bool Store(const std::string& backupPath, const FileStamp& stamp, const FileScan& scan);
  // The probe's answers kept for the files of a folder (empty when none are kept), and their
  // store, which replaces them as a whole. A connect probes only the files that changed since.
  static std::vector<ProbeAnswer> ProbeAnswers(const std::string& folder);
  static bool StoreProbeAnswers(const std::string& folder, const std::vector<ProbeAnswer>& answers);
  // Removes the temporary files that writers killed while they stored left behind: those whose
  // process is gone and that no writer holds locked.
  static void RemoveAbandonedWrites();
};

}  // namespace korvelle::vault
