#pragma once
// The index of one backup file, immutable once built: per channel the video records, the key
// frames, the recorded intervals (one channel's frames with no gap above 15 s, from the first
// key frame on) and the answers to the stream source's position questions, all by binary
// search.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "vaultkeeper/record_scanner.h"
#include "vaultkeeper/span_file.h"

namespace korvelle::vault {

class FileIndex {
 public:
  struct Interval {
    std::int32_t start = 0;     // first second (the first key frame's)
    std::int32_t end = 0;       // last recorded second, inclusive
    std::uint32_t firstKey = 0; // its key frames: Keys()[firstKey..lastKey]
    std::uint32_t lastKey = 0;
    char letter = 'N';
  };
  struct Key {
    std::uint64_t offset = 0;
    std::int32_t time = 0;
  };

  // Consecutive frames further apart than this many seconds start a new interval (a gap of
  // more than 15 seconds without a frame).
  static constexpr std::int32_t kMaxStep = 16;

  static std::shared_ptr<const FileIndex> Build(std::string path, FileScan scan,
                                                const std::vector<SideSpan>& spans);
  // The intervals as the side file tells them, while the file itself is still being read: its
  // spans of a channel joined where the gap between them is not one that splits an interval.
  // It holds no records, so it answers no position.
  static std::shared_ptr<const FileIndex> FromSideSpans(std::string path, RecordLayout layout,
                                                        const std::vector<SideSpan>& spans);

  const std::string& Path() const { return path_; }
  RecordLayout Layout() const { return scan_.layout; }
  const FileScan& Scan() const { return scan_; }
  // By start (ties in file order).
  const std::vector<Interval>& Intervals(int channel) const;
  const std::vector<Key>& Keys(int channel) const;

  // A key frame of the interval that holds `time`: the first of that second, else the latest
  // before it, else the first after it; kNoPosition when no interval holds the time.
  std::int64_t PositionAtTime(int channel, std::int32_t time) const;
  // Position above 0: the first video record of the channel at or after it. Otherwise the
  // first key frame (in file order) at or after the time.
  std::int64_t NextPosition(int channel, std::int32_t time, std::int64_t position) const;
  // Position above 0: the latest key frame strictly before it. Otherwise the latest key frame
  // (in file order) at or before the time. Never 0: the callers read 0 as none.
  std::int64_t PreviousPosition(int channel, std::int32_t time, std::int64_t position) const;
  // The interval of the channel that holds the second, or null.
  const Interval* IntervalAt(int channel, std::int32_t time) const;

 private:
  struct Channel {
    std::vector<Key> keys;                     // file order
    std::vector<std::int32_t> keyPrefixMax;    // max time of keys[0..i]
    std::vector<std::int32_t> keySuffixMin;    // min time of keys[i..]
    std::vector<Interval> intervals;           // by start
    std::vector<std::int32_t> intervalMaxEnd;  // max end of intervals[0..i]
  };
  const Channel* ChannelAt(int channel) const;

  std::string path_;
  FileScan scan_;
  std::vector<Channel> channels_;
};

}  // namespace korvelle::vault
