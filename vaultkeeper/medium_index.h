#pragma once
// The published index of one connected medium: its files and every answer about days, times
// and files. Immutable once built, so any number of threads may read it at once.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "vaultkeeper/file_index.h"

namespace korvelle::vault {

class MediumIndex {
 public:
  // `prepared`: the files' records are indexed, so positions may be answered. A medium that
  // is still being prepared answers only the questions about days, times and files.
  static std::shared_ptr<const MediumIndex> Build(
      int mediaIndex, std::vector<std::shared_ptr<const FileIndex>> files, bool prepared = true);

  int MediaIndex() const { return mediaIndex_; }
  // 1 for the long layout, 2 for the short one.
  int DvrType() const { return dvrType_; }
  bool Prepared() const { return prepared_; }
  const std::vector<std::shared_ptr<const FileIndex>>& Files() const { return files_; }
  const FileIndex* FileByPath(const std::string& path) const;

  // Bit n set when UTC day n + 1 of that month holds video of any channel.
  std::uint32_t DayState(std::int64_t year, std::int64_t month) const;
  // One record per recorded interval of each channel on the UTC day that starts at
  // `dayStart`, cut at midnight.
  std::string TimeState(std::int64_t dayStart) const;
  // Sixteen records: per channel the file that holds the second and the second itself, or
  // "null" and -1.
  std::string FileData(std::int64_t time) const;
  // The newest recorded second; 0 when nothing is recorded.
  std::int32_t RecordDate() const { return recordDate_; }
  // The lowest channel recorded on the record date's day (0-7 for the short layout).
  int DefaultChannel() const { return defaultChannel_; }

  // The file index that holds the channel at that second, or null.
  const FileIndex* FileAt(int channel, std::int64_t time) const;

 private:
  struct Cover {
    std::int32_t start = 0;
    std::int32_t end = 0;  // inclusive
    std::uint32_t file = 0;
    char letter = 'N';
  };
  struct Channel {
    std::vector<Cover> covers;             // by start
    std::vector<std::int32_t> coverMaxEnd; // max end of covers[0..i]
  };
  const Cover* CoverAt(int channel, std::int64_t time) const;

  int mediaIndex_ = -1;
  int dvrType_ = 0;
  bool prepared_ = true;
  std::vector<std::shared_ptr<const FileIndex>> files_;
  std::unordered_map<std::string, std::size_t> byPath_;
  std::vector<Channel> channels_;
  std::vector<std::int64_t> days_;  // sorted UTC day numbers that hold video
  std::int32_t recordDate_ = 0;
  int defaultChannel_ = 0;
};

// UTC calendar helpers (timegm and gmtime_r; never the local zone).
std::int64_t UtcDayStart(std::int64_t year, std::int64_t month, std::int64_t day);
std::int64_t UtcDayNumber(std::int64_t time);

}  // namespace korvelle::vault
