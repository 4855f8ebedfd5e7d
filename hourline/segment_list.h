#pragma once
// The recorded intervals of one channel, with the order they were last sorted in. A search
// that needs an order sorts only when the list is in another one; emptying forgets the order.
#include <vector>

#include "hourline/recording_segment.h"

namespace korvelle::hourline {

// Both compare whole seconds of the day: 1, 0 or -1 for greater, equal or less.
int CompareByStart(const RecordingSegment& a, const RecordingSegment& b);
int CompareByEnd(const RecordingSegment& a, const RecordingSegment& b);

using SegmentCompare = int (*)(const RecordingSegment&, const RecordingSegment&);

// In-place quicksort around a copy of the middle element; not stable.
void SortSegments(std::vector<RecordingSegment>& items, SegmentCompare compare);

class SegmentList {
 public:
  enum class Order { None, ByStart, ByEnd };

  // Drops the segment when no memory can be had for it.
  void Append(const RecordingSegment& segment);
  void Clear();
  // Sorts a non-empty list that is not already in this order.
  void PutInOrder(Order order);

  bool empty() const { return items_.empty(); }
  std::size_t size() const { return items_.size(); }
  Order order() const { return order_; }
  const std::vector<RecordingSegment>& items() const { return items_; }
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }

 private:
  std::vector<RecordingSegment> items_;
  Order order_ = Order::None;
};

}  // namespace korvelle::hourline
