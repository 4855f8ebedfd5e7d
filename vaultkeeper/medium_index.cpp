/*
 * Joins the per-file indexes of one medium into per-channel covers sorted by start, a sorted list
 * of UTC day numbers that hold any recording, and a default channel. It then answers calendar,
 * timeline and file-at-time queries from those tables. Build fills every table, and the queries
 * only read them. CoverAt finds a cover through a running maximum of ends, and FileAt and FileData
 * build on CoverAt.
 */
#include "vaultkeeper/medium_index.h"

#include <algorithm>
#include <climits>
#include <ctime>

namespace korvelle::vault {
namespace {

// Field separator of the TimeState and FileData strings; every field is followed by it, the last
// included.
constexpr char kSep = '\x1E';
constexpr std::int64_t kDay = 86400;

// Rounds toward negative infinity: FloorDiv(-1, 86400) is -1 where plain division gives 0, so the
// second before the epoch falls on day -1.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

}  // namespace

std::int64_t UtcDayStart(std::int64_t year, std::int64_t month, std::int64_t day) {
  std::tm tm{};
  // Clamping to half the int range keeps the casts from overflowing; timegm normalises
  // out-of-range fields as mktime does, so month 13 becomes January of the next year.
  tm.tm_year = static_cast<int>(std::clamp<std::int64_t>(year - 1900, INT_MIN / 2, INT_MAX / 2));
  tm.tm_mon = static_cast<int>(std::clamp<std::int64_t>(month - 1, INT_MIN / 2, INT_MAX / 2));
  tm.tm_mday = static_cast<int>(std::clamp<std::int64_t>(day, INT_MIN / 2, INT_MAX / 2));
  return static_cast<std::int64_t>(timegm(&tm));
}

std::int64_t UtcDayNumber(std::int64_t time) { return FloorDiv(time, kDay); }

std::shared_ptr<const MediumIndex> MediumIndex::Build(
    int mediaIndex, std::vector<std::shared_ptr<const FileIndex>> files, bool prepared) {
  auto m = std::make_shared<MediumIndex>();
  m->mediaIndex_ = mediaIndex;
  m->prepared_ = prepared;
  m->files_ = std::move(files);
  // Only the first file decides: 2 when its layout is short, else 1, and also 1 when there are no
  // files.
  m->dvrType_ = !m->files_.empty() && m->files_[0]->Layout() == RecordLayout::Short ? 2 : 1;
  m->channels_.resize(kChannelCount);
  std::vector<std::int64_t> days;
  std::int64_t newest = 0;
  for (std::size_t f = 0; f < m->files_.size(); ++f) {
    m->byPath_.emplace(m->files_[f]->Path(), f);
    for (int ch = 0; ch < kChannelCount; ++ch) {
      for (const FileIndex::Interval& in : m->files_[f]->Intervals(ch)) {
        m->channels_[static_cast<std::size_t>(ch)].covers.push_back(
            {in.start, in.end, static_cast<std::uint32_t>(f), in.letter});
        // Every UTC day that the interval touches, both ends included, is recorded; duplicates are
        // removed after the loop.
        for (std::int64_t d = UtcDayNumber(in.start); d <= UtcDayNumber(in.end); ++d) days.push_back(d);
        newest = std::max<std::int64_t>(newest, in.end);
      }
    }
  }
  std::sort(days.begin(), days.end());
  days.erase(std::unique(days.begin(), days.end()), days.end());
  m->days_ = std::move(days);
  // The newest end of any interval, or 0 when none ends after the epoch.
  m->recordDate_ = static_cast<std::int32_t>(newest);
  for (Channel& c : m->channels_) {
    // The stable sort keeps file order among covers of equal start; coverMaxEnd[i] is the largest
    // end among covers 0..i, which never decreases, so CoverAt can stop early.
    std::stable_sort(c.covers.begin(), c.covers.end(),
                     [](const Cover& a, const Cover& b) { return a.start < b.start; });
    std::int32_t maxEnd = INT32_MIN;
    for (const Cover& cv : c.covers) c.coverMaxEnd.push_back(maxEnd = std::max(maxEnd, cv.end));
  }
  // The default channel is the lowest channel with a cover touching the newest day (only the first
  // 8 for short layout); it is left unchanged when none does.
  if (newest > 0) {
    const std::int64_t dayStart = UtcDayNumber(newest) * kDay;
    const int channels = m->dvrType_ == 2 ? 8 : kChannelCount;
    for (int ch = 0; ch < channels; ++ch) {
      const auto& covers = m->channels_[static_cast<std::size_t>(ch)].covers;
      if (std::any_of(covers.begin(), covers.end(), [&](const Cover& cv) {
            return cv.start < dayStart + kDay && cv.end >= dayStart;
          })) {
        m->defaultChannel_ = ch;
        break;
      }
    }
  }
  return m;
}

const FileIndex* MediumIndex::FileByPath(const std::string& path) const {
  const auto it = byPath_.find(path);
  return it == byPath_.end() ? nullptr : files_[it->second].get();
}

std::uint32_t MediumIndex::DayState(std::int64_t year, std::int64_t month) const {
  std::uint32_t mask = 0;
  const std::int64_t first = UtcDayStart(year, month, 1);
  // Stops at the first day that gmtime puts in another month: day 31 of April reads as May 1.
  for (int day = 1; day <= 31; ++day) {
    const std::int64_t start = first + (day - 1) * kDay;
    std::time_t t = static_cast<std::time_t>(start);
    std::tm tm{};
    if (!gmtime_r(&t, &tm) || tm.tm_mday != day) break;  // past the month's end
    // Bit day-1 is set, so bit 0 stands for the 1st.
    if (std::binary_search(days_.begin(), days_.end(), UtcDayNumber(start))) mask |= 1u << (day - 1);
  }
  return mask;
}

std::string MediumIndex::TimeState(std::int64_t dayStart) const {
  struct Row {
    std::int64_t start, end;
    int channel;
    char letter;
  };
  std::vector<Row> rows;
  const std::int64_t dayLast = dayStart + kDay - 1;
  for (int ch = 0; ch < kChannelCount; ++ch) {
    for (const Cover& cv : channels_[static_cast<std::size_t>(ch)].covers) {
      if (cv.start > dayLast || cv.end < dayStart) continue;
      const std::int64_t start = std::max<std::int64_t>(cv.start, dayStart);
      // The end is one past the last second, kept inside the day: midnight would read as
      // 00:00:00 of this day.
      const std::int64_t end = std::max(start + 1, std::min<std::int64_t>(cv.end + 1, dayLast));
      rows.push_back({start, end, ch, cv.letter});
    }
  }
  // Ordered by start, then channel; each row gives channel, start, end and letter.
  std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
    return a.start != b.start ? a.start < b.start : a.channel < b.channel;
  });
  std::string out;
  for (const Row& r : rows) {
    out += std::to_string(r.channel) + kSep + std::to_string(r.start) + kSep +
           std::to_string(r.end) + kSep + r.letter + kSep;
  }
  return out;
}

const MediumIndex::Cover* MediumIndex::CoverAt(int channel, std::int64_t time) const {
  if (channel < 0 || channel >= kChannelCount) return nullptr;
  const Channel& c = channels_[static_cast<std::size_t>(channel)];
  // Covers before it start at or before time; scanning back returns the latest-starting one that
  // holds time. With covers [0,10], [5,20], [30,40] and time 25, the scan begins at index 1, whose
  // running maximum 20 is below 25, so nothing matches.
  auto it = std::upper_bound(c.covers.begin(), c.covers.end(), time,
                             [](std::int64_t t, const Cover& cv) { return t < cv.start; });
  for (auto i = static_cast<std::size_t>(it - c.covers.begin()); i-- > 0;) {
    if (c.coverMaxEnd[i] < time) break;
    if (c.covers[i].end >= time) return &c.covers[i];
  }
  return nullptr;
}

const FileIndex* MediumIndex::FileAt(int channel, std::int64_t time) const {
  const Cover* cv = CoverAt(channel, time);
  return cv ? files_[cv->file].get() : nullptr;
}

std::string MediumIndex::FileData(std::int64_t time) const {
  std::string out;
  for (int ch = 0; ch < kChannelCount; ++ch) {
    // For each channel: its number, then the path or "null", then the time or "-1".
    const FileIndex* f = FileAt(ch, time);
    out += std::to_string(ch) + kSep + (f ? f->Path() : std::string("null")) + kSep +
           (f ? std::to_string(time) : std::string("-1")) + kSep;
  }
  return out;
}

}  // namespace korvelle::vault
