/*
 * Builds and answers the per-channel index of a backup file. Build turns a scan's video entries
 * into intervals and key tables through BuildChannel and publishes every table at once. Lazy takes
 * cached intervals and leaves the tables to a TableSource, which TablesOf loads on first use
 * behind an atomic pointer and a lock. FromSideSpans joins side-file spans into intervals and has
 * no tables. Position questions pair IntervalAt's binary search with ordered searches over the
 * keys, their running maximum and their suffix minimum.
 */
#include "vaultkeeper/file_index.h"

#include <algorithm>

#include "common/ivaultkeeper.h"

namespace korvelle::vault {
namespace {

// The letter of the first span of the same channel that overlaps the interval, both ends
// inclusive; e.g. a span 100..200 meets an interval 200..260. 'N' when none overlaps.
char LetterFor(const std::vector<SideSpan>& spans, int channel, const FileIndex::Interval& in) {
  for (const SideSpan& s : spans) {
    if (s.channel == channel && s.end >= in.start && s.start <= in.end) return s.letter;
  }
  return 'N';
}

}  // namespace

// Every key frame goes into keys, undated ones too, so an interval's firstKey and lastKey index
// the channel's whole key array.
FileIndex::ChannelBuild FileIndex::BuildChannel(std::span<const VideoEntry> video) {
  ChannelBuild c;
  const auto keyCount = static_cast<std::size_t>(
      std::count_if(video.begin(), video.end(), [](const VideoEntry& e) { return e.key != 0; }));
  c.keys.reserve(keyCount);
  c.keyPrefixMax.reserve(keyCount);
  bool open = false;
  std::int32_t last = 0;
  for (const VideoEntry& e : video) {
    // An interval closes when time steps back, jumps by more than kMaxStep or is undated; e.g.
    // after 100, a frame at 117 closes it and one at 116 does not. The difference is taken in 64
    // bits so it cannot overflow.
    if (open && (e.time < last || e.time - static_cast<std::int64_t>(last) > kMaxStep || e.time < 0))
      open = false;
    if (e.key) c.keys.push_back({e.offset, e.time, 0});
    if (e.time < 0) continue;  // no date: in no interval
    if (!open) {
      // After a gap, frames before the next key frame belong to no interval.
      if (!e.key) continue;  // an interval starts at a key frame
      Interval in;
      in.start = in.end = e.time;
      // keys.size() - 1 is the key frame just pushed, since e.key holds here.
      in.firstKey = in.lastKey = static_cast<std::uint32_t>(c.keys.size() - 1);
      c.intervals.push_back(in);
      open = true;
    }
    Interval& in = c.intervals.back();
    in.end = e.time;
    if (e.key) in.lastKey = static_cast<std::uint32_t>(c.keys.size() - 1);
    last = e.time;
  }
  // Intervals arrive in file order; the stable sort keeps that order among equal starts.
  std::stable_sort(c.intervals.begin(), c.intervals.end(),
                   [](const Interval& a, const Interval& b) { return a.start < b.start; });
  std::int32_t hi = INT32_MIN;
  // Both arrays are nondecreasing, which the binary searches in NextPosition and PreviousPosition
  // need; e.g. key times 5, 3, 8 give prefix max 5, 5, 8 and suffix min 3, 3, 8.
  for (const Key& k : c.keys) c.keyPrefixMax.push_back(hi = std::max(hi, k.time));
  c.keySuffixMin.resize(c.keys.size());
  std::int32_t lo = INT32_MAX;
  for (std::size_t i = c.keys.size(); i-- > 0;) c.keySuffixMin[i] = lo = std::min(lo, c.keys[i].time);
  return c;
}

void FileIndex::SetIntervals(int channel, std::vector<Interval> intervals,
                             const std::vector<SideSpan>& spans) {
  Channel& c = channels_[static_cast<std::size_t>(channel)];
  c.intervals = std::move(intervals);
  c.intervalMaxEnd.clear();
  std::int32_t maxEnd = INT32_MIN;
  for (Interval& in : c.intervals) {
    in.letter = LetterFor(spans, channel, in);
    // The running maximum of ends lets IntervalAt stop walking back once no earlier interval can
    // reach the time.
    c.intervalMaxEnd.push_back(maxEnd = std::max(maxEnd, in.end));
  }
}

std::shared_ptr<const FileIndex> FileIndex::Build(std::string path, FileScan scan,
                                                  const std::vector<SideSpan>& spans) {
  auto index = std::make_shared<FileIndex>();
  index->path_ = std::move(path);
  index->layout_ = scan.layout;
  index->size_ = scan.size;
  for (int ch = 0; ch < kChannelCount; ++ch) {
    const auto video = scan.channels[static_cast<std::size_t>(ch)];
    // Held by a shared pointer so the spans in Tables point into vectors that storage keeps alive.
    auto built = std::make_shared<ChannelBuild>(BuildChannel(video));
    index->SetIntervals(ch, std::move(built->intervals), spans);
    auto tables = std::make_shared<Tables>();
    tables->video = video;
    tables->keys = built->keys;
    tables->keyPrefixMax = built->keyPrefixMax;
    tables->keySuffixMin = built->keySuffixMin;
    // The tables keep both the scan's arrays and the key arrays alive.
    tables->storage = std::make_shared<std::pair<std::shared_ptr<const void>, std::shared_ptr<ChannelBuild>>>(
        scan.storage, std::move(built));
    // No other thread can see the index before Build returns it, so a relaxed store is enough
    // here.
    index->tables_[static_cast<std::size_t>(ch)].store(tables.get(), std::memory_order_relaxed);
    index->held_[static_cast<std::size_t>(ch)] = std::move(tables);
  }
  index->scan_ = std::move(scan);
  // Consumes the once flag so Scan never rebuilds scan_ from the tables.
  std::call_once(index->scanOnce_, [] {});
  return index;
}

std::shared_ptr<const FileIndex> FileIndex::Lazy(
    std::string path, RecordLayout layout, std::uint64_t size,
    std::array<std::vector<Interval>, kChannelCount> intervals,
    std::shared_ptr<const TableSource> source, const std::vector<SideSpan>& spans) {
  auto index = std::make_shared<FileIndex>();
  index->path_ = std::move(path);
  index->layout_ = layout;
  index->size_ = size;
  for (int ch = 0; ch < kChannelCount; ++ch)
    index->SetIntervals(ch, std::move(intervals[static_cast<std::size_t>(ch)]), spans);
  // The tables stay null here, so each channel's first TablesOf call loads them from the source.
  index->source_ = std::move(source);
  return index;
}

std::shared_ptr<const FileIndex> FileIndex::FromSideSpans(std::string path, RecordLayout layout,
                                                          const std::vector<SideSpan>& spans) {
  auto index = std::make_shared<FileIndex>();
  index->path_ = std::move(path);
  index->layout_ = layout;
  std::array<std::vector<Interval>, kChannelCount> intervals;
  for (const SideSpan& s : spans) {  // by start
    // Skipped: a channel out of range, an undated start, or an end that does not fit in 32 bits.
    if (s.channel < 0 || s.channel >= kChannelCount || s.start < 0 || s.end > INT32_MAX) continue;
    auto& list = intervals[static_cast<std::size_t>(s.channel)];
    // A span starting at or after the last interval's end within kMaxStep extends it; e.g. 0..100
    // and 110..150 become 0..150. An overlapping or farther span starts a new interval.
    if (!list.empty() && s.start >= list.back().end && s.start - list.back().end <= kMaxStep) {
      list.back().end = std::max(list.back().end, static_cast<std::int32_t>(s.end));
      continue;
    }
    Interval in;
    in.start = static_cast<std::int32_t>(s.start);
    in.end = static_cast<std::int32_t>(s.end);
    list.push_back(in);
  }
  // These intervals keep firstKey and lastKey at 0 and there is no source, so TablesOf gives empty
  // tables and PositionAtTime's lastKey check answers kNoPosition.
  for (int ch = 0; ch < kChannelCount; ++ch)
    index->SetIntervals(ch, std::move(intervals[static_cast<std::size_t>(ch)]), spans);
  return index;
}

const FileIndex::Tables* FileIndex::TablesOf(int channel) const {
  if (channel < 0 || channel >= kChannelCount) return nullptr;
  const auto ch = static_cast<std::size_t>(channel);
  // Double-checked: the acquire load pairs with the release store below, and the lock orders the
  // second check. A failed or missing load is replaced by empty tables, so it is not retried.
  if (const Tables* t = tables_[ch].load(std::memory_order_acquire)) return t;
  std::lock_guard guard(loadLock_);
  if (const Tables* t = tables_[ch].load(std::memory_order_relaxed)) return t;
  std::shared_ptr<const Tables> loaded = source_ ? source_->Load(channel) : nullptr;
  if (!loaded) loaded = std::make_shared<const Tables>();
  held_[ch] = loaded;
  tables_[ch].store(loaded.get(), std::memory_order_release);
  return loaded.get();
}

const FileScan& FileIndex::Scan() const {
  // For a lazy index this loads every channel's tables and gathers their storage, so the spans in
  // scan_ stay alive.
  std::call_once(scanOnce_, [this] {
    scan_.layout = layout_;
    scan_.size = size_;
    auto all = std::make_shared<std::vector<std::shared_ptr<const void>>>();
    for (int ch = 0; ch < kChannelCount; ++ch) {
      const Tables* t = TablesOf(ch);
      scan_.channels[static_cast<std::size_t>(ch)] = t->video;
      all->push_back(t->storage);
    }
    scan_.storage = std::move(all);
  });
  return scan_;
}

const std::vector<FileIndex::Interval>& FileIndex::Intervals(int channel) const {
  // A static empty list so a bad channel still gets a reference.
  static const std::vector<Interval> kNone;
  if (channel < 0 || channel >= kChannelCount) return kNone;
  return channels_[static_cast<std::size_t>(channel)].intervals;
}

std::span<const FileIndex::Key> FileIndex::Keys(int channel) const {
  const Tables* t = TablesOf(channel);
  return t ? t->keys : std::span<const Key>();
}

const FileIndex::Interval* FileIndex::IntervalAt(int channel, std::int32_t time) const {
  if (channel < 0 || channel >= kChannelCount) return nullptr;
  const Channel* c = &channels_[static_cast<std::size_t>(channel)];
  // The latest-starting interval that holds the second; ends are bounded by the running max.
  auto it = std::upper_bound(c->intervals.begin(), c->intervals.end(), time,
                             [](std::int32_t t, const Interval& in) { return t < in.start; });
  // e.g. intervals 0..50, 10..20, 30..40 and time 45: 30..40 and 10..20 end too early, but the
  // running maximum stays 50, so the walk reaches 0..50 and returns it.
  for (auto i = static_cast<std::size_t>(it - c->intervals.begin()); i-- > 0;) {
    if (c->intervalMaxEnd[i] < time) break;
    if (c->intervals[i].end >= time) return &c->intervals[i];
  }
  return nullptr;
}

std::int64_t FileIndex::PositionAtTime(int channel, std::int32_t time) const {
  const Interval* in = IntervalAt(channel, time);
  if (!in) return kNoPosition;
  // Not null: IntervalAt has already checked the channel's range.
  const std::span<const Key> keys = TablesOf(channel)->keys;
  if (in->lastKey >= keys.size()) return kNoPosition;  // intervals without records
  const auto first = keys.begin() + in->firstKey, end = keys.begin() + in->lastKey + 1;
  // Within an interval key times never step back, so this search is ordered; e.g. key times 10,
  // 14, 20 give the offset of 14 for the time 14 and also for 16.
  const auto k = std::lower_bound(first, end, time,
                                  [](const Key& key, std::int32_t t) { return key.time < t; });
  if (k != end && k->time == time) return static_cast<std::int64_t>(k->offset);
  if (k != first) return static_cast<std::int64_t>((k - 1)->offset);
  if (k != end) return static_cast<std::int64_t>(k->offset);
  return kNoPosition;
}

std::int64_t FileIndex::NextPosition(int channel, std::int32_t time, std::int64_t position) const {
  const Tables* c = TablesOf(channel);
  if (!c) return kNoPosition;
  // Video entries are in file order, so their offsets ascend and lower_bound finds the first
  // record at or after the position.
  if (position > 0) {
    const auto video = c->video;
    const auto it = std::lower_bound(
        video.begin(), video.end(), static_cast<std::uint64_t>(position),
        [](const VideoEntry& e, std::uint64_t p) { return e.offset < p; });
    return it == video.end() ? kNoPosition : static_cast<std::int64_t>(it->offset);
  }
  // The first index whose running maximum reaches the time is the first key frame in file order
  // with a time at or after it; e.g. maxima 5, 5, 8 and time 6 give index 2.
  const auto it = std::lower_bound(c->keyPrefixMax.begin(), c->keyPrefixMax.end(), time);
  if (it == c->keyPrefixMax.end()) return kNoPosition;
  return static_cast<std::int64_t>(c->keys[static_cast<std::size_t>(it - c->keyPrefixMax.begin())].offset);
}

std::int64_t FileIndex::PreviousPosition(int channel, std::int32_t time,
                                         std::int64_t position) const {
  const Tables* c = TablesOf(channel);
  if (!c) return kNoPosition;
  std::size_t n = 0;  // keys[0..n) are the candidates
  if (position > 0) {
    // n counts the key frames with an offset below the position, so keys[n - 1] lies strictly
    // before it.
    n = static_cast<std::size_t>(
        std::lower_bound(c->keys.begin(), c->keys.end(), static_cast<std::uint64_t>(position),
                         [](const Key& k, std::uint64_t p) { return k.offset < p; }) -
        c->keys.begin());
  } else {
    // n counts the suffix minima at or below the time, so keys[n - 1] is the last key frame in
    // file order at or before it; e.g. minima 3, 3, 8 and time 4 give n = 2.
    n = static_cast<std::size_t>(
        std::upper_bound(c->keySuffixMin.begin(), c->keySuffixMin.end(), time) -
        c->keySuffixMin.begin());
  }
  // A key frame at offset 0 (the file's first record) is a place to go back to as well:
  // the player shows a recording's first frame from there.
  if (n == 0) return kNoPosition;
  return static_cast<std::int64_t>(c->keys[n - 1].offset);
}

}  // namespace korvelle::vault
