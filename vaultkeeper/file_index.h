#pragma once
// The index of one backup file: per channel the recorded intervals (one channel's frames with
// no gap above 15 s, from the first key frame on), always at hand, and the per-frame tables
// (video records, key frames) that the stream source's position questions search, loaded on
// a channel's first lookup. Everything is immutable once there, so any number of threads may
// ask at once.
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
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
    std::uint32_t spare = 0;  // keeps the entry free of padding (it is cached byte for byte)
  };
  static_assert(sizeof(Key) == 16);

  // One channel's per-frame tables, used where they lie (the scanner's arrays or a block read
  // from the cache).
  struct Tables {
    std::span<const VideoEntry> video;          // file order
    std::span<const Key> keys;                  // file order
    std::span<const std::int32_t> keyPrefixMax; // max time of keys[0..i]
    std::span<const std::int32_t> keySuffixMin; // min time of keys[i..]
    std::shared_ptr<const void> storage;
  };
  // Where the tables of a channel come from on its first lookup; null when they cannot be had.
  class TableSource {
   public:
    virtual ~TableSource() = default;
    virtual std::shared_ptr<const Tables> Load(int channel) const = 0;
  };

  // What the records of one channel give: its intervals (by start, no letters) and its tables.
  struct ChannelBuild {
    std::vector<Interval> intervals;
    std::vector<Key> keys;
    std::vector<std::int32_t> keyPrefixMax, keySuffixMin;
  };
  static ChannelBuild BuildChannel(std::span<const VideoEntry> video);

  // Consecutive frames further apart than this many seconds start a new interval (a gap of
  // more than 15 seconds without a frame).
  static constexpr std::int32_t kMaxStep = 16;

  // Everything from a scan, held in memory.
  static std::shared_ptr<const FileIndex> Build(std::string path, FileScan scan,
                                                const std::vector<SideSpan>& spans);
  // Intervals known (from a cache), tables loaded from `source` when first asked for.
  static std::shared_ptr<const FileIndex> Lazy(
      std::string path, RecordLayout layout, std::uint64_t size,
      std::array<std::vector<Interval>, kChannelCount> intervals,
      std::shared_ptr<const TableSource> source, const std::vector<SideSpan>& spans);
  // The intervals as the side file tells them, while the file itself is still being read: its
  // spans of a channel joined where the gap between them is not one that splits an interval.
  // It holds no records, so it answers no position.
  static std::shared_ptr<const FileIndex> FromSideSpans(std::string path, RecordLayout layout,
                                                        const std::vector<SideSpan>& spans);

  FileIndex() = default;
  FileIndex(const FileIndex&) = delete;
  FileIndex& operator=(const FileIndex&) = delete;

  const std::string& Path() const { return path_; }
  RecordLayout Layout() const { return layout_; }
  std::uint64_t Size() const { return size_; }
  // Every channel's video records (loads all tables; for checks and tools).
  const FileScan& Scan() const;
  // By start (ties in file order).
  const std::vector<Interval>& Intervals(int channel) const;
  std::span<const Key> Keys(int channel) const;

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
    std::vector<Interval> intervals;           // by start
    std::vector<std::int32_t> intervalMaxEnd;  // max end of intervals[0..i]
  };
  void SetIntervals(int channel, std::vector<Interval> intervals, const std::vector<SideSpan>& spans);
  // The channel's tables (empty ones when they cannot be had); null for a channel out of range.
  const Tables* TablesOf(int channel) const;

  std::string path_;
  RecordLayout layout_ = RecordLayout::Long;
  std::uint64_t size_ = 0;
  std::array<Channel, kChannelCount> channels_;
  std::shared_ptr<const TableSource> source_;
  // Published once per channel: a lookup reads the pointer without a lock.
  mutable std::array<std::atomic<const Tables*>, kChannelCount> tables_{};
  mutable std::array<std::shared_ptr<const Tables>, kChannelCount> held_;  // under loadLock_
  mutable std::mutex loadLock_;
  mutable std::once_flag scanOnce_;
  mutable FileScan scan_;
};

}  // namespace korvelle::vault
