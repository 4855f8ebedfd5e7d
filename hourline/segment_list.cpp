#include "hourline/segment_list.h"

#include <new>
#include <utility>

namespace korvelle::hourline {

namespace {

int StartSeconds(const RecordingSegment& s) {
  return s.startHour * 3600 + s.startMinute * 60 + s.startSecond;
}
int EndSeconds(const RecordingSegment& s) {
  return s.endHour * 3600 + s.endMinute * 60 + s.endSecond;
}
int Sign(int d) { return d > 0 ? 1 : (d < 0 ? -1 : 0); }

void SortRange(std::vector<RecordingSegment>& a, int lo, int hi, SegmentCompare compare) {
  // Recurse into the smaller part and loop on the larger, so a bad pivot run cannot
  // exhaust the stack; the order produced is that of the plain two-way recursion.
  while (lo < hi) {
    const RecordingSegment pivot = a[(lo + hi) / 2];
    int i = lo;
    int j = hi;
    while (i <= j) {
      while (compare(a[i], pivot) < 0 && i < hi) ++i;
      while (compare(a[j], pivot) > 0 && j > lo) --j;
      if (i <= j) {
        std::swap(a[i], a[j]);
        ++i;
        --j;
      }
    }
    if (j - lo < hi - i) {
      if (lo < j) SortRange(a, lo, j, compare);
      lo = i;
    } else {
      if (i < hi) SortRange(a, i, hi, compare);
      hi = j;
    }
  }
}

}  // namespace

int CompareByStart(const RecordingSegment& a, const RecordingSegment& b) {
  return Sign(StartSeconds(a) - StartSeconds(b));
}
int CompareByEnd(const RecordingSegment& a, const RecordingSegment& b) {
  return Sign(EndSeconds(a) - EndSeconds(b));
}

void SortSegments(std::vector<RecordingSegment>& items, SegmentCompare compare) {
  if (items.size() > 1) SortRange(items, 0, static_cast<int>(items.size()) - 1, compare);
}

void SegmentList::Append(const RecordingSegment& segment) {
  try {
    items_.push_back(segment);
  } catch (const std::bad_alloc&) {
    // Left out without notice; the rest of the day still shows.
  }
}

void SegmentList::Clear() {
  items_.clear();
  order_ = Order::None;
}

void SegmentList::PutInOrder(Order order) {
  if (items_.empty() || order_ == order || order == Order::None) return;
  SortSegments(items_, order == Order::ByStart ? &CompareByStart : &CompareByEnd);
  order_ = order;
}

}  // namespace korvelle::hourline
