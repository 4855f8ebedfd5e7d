#pragma once
// Reads one channel's video frames from a backup file, from its start, sequentially and
// without the file manager. It steps over every other record itself, block ends and unknown
// kinds included, and passes damaged stretches by the record chain rule that the file
// manager's scanner follows: the walk goes on at the next valid record, and only the real end
// of the data ends it. A frame's time is judged against the channel's frames before and after
// it (the shared rule of every reader): one that is out of line is marked as damaged.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "common/backup_record.h"
#include "common/record_chain.h"
#include "stillcast/file_window.h"

namespace korvelle::stillcast {

struct ChannelFrame {
  std::int32_t Time = 0;            // `RecordTime`
  std::size_t Length = 0;           // bytes in the frame buffer, VOL header included
  std::int32_t ResolutionCode = kNoResolutionCode;  // key frames only; 6 for the others
  // The time is out of line with the channel's frames around it: damage. The picture may
  // still be needed by the frames that follow.
  bool TimeDamaged = false;
};

class ExportFrameReader {
 public:
  // A frame as read, with the 19-byte header that may be put in front, must fit this.
  static constexpr std::size_t kFrameBufferSize = 163840;

  // `fd` is read from position 0 on; it stays the caller's. `dvrType` 1 selects the long
  // layout, any other value the short one. A non-zero `stop` ends a walk over damage or over
  // other records within 64 KB, as if the data ended there.
  ExportFrameReader(int fd, std::int32_t dvrType, std::int32_t channel,
                    const std::atomic<std::int32_t>* stop = nullptr);

  // The next video frame of the channel into FrameData(); false at the end of the readable
  // data. A frame too large for the frame buffer is stepped over.
  bool ReadNextChannelFrame(ChannelFrame* frame);
  // `RecordTime` of the channel's next video frame, without reading it; nothing at the end.
  std::optional<std::int32_t> PeekNextChannelTime();

  const std::uint8_t* FrameData() const { return frame_.data(); }

  // Where the walk goes on: the record after the last one read.
  std::uint64_t NextRecord() const { return next_; }
  // Where the last frame handed on begins.
  std::uint64_t FrameRecord() const { return frameRecord_; }
  // Damaged stretches passed so far, frames that zeros reached included.
  int DamagedStretches() const { return damaged_; }

 private:
  // A video record of the channel and where the walk goes on after it.
  struct Found {
    std::uint64_t at = 0;
    std::uint64_t after = 0;
    std::int32_t time = 0;
    int damaged = 0;  // damaged stretches passed on the way
  };
  std::optional<Found> FindChannelRecord(std::uint64_t from);
  // The next record of the channel, taken from the look-ahead when there is one.
  std::optional<Found> TakeChannelRecord();
  // Fills the look-ahead with up to `count` of the channel's next records (fewer at the end).
  void LookAhead(std::size_t count);
  bool Stopped() const;

  FileWindow file_;
  RecordChain<FileWindow> chain_;
  RecordLayout layout_;
  std::int32_t channel_;
  std::uint64_t next_ = 0;
  std::uint64_t frameRecord_ = 0;
  int damaged_ = 0;
  const std::atomic<std::int32_t>* stop_;
  // The look-ahead: the channel's next records from `next_` on, in file order; `aheadEnds_`
  // when the data ends after them.
  std::deque<Found> ahead_;
  bool aheadEnds_ = false;
  // Times of the last two frames handed on, as judged (oldest first).
  std::vector<std::int32_t> lastTimes_;
  // The frame buffer, with zeroed room behind the frame for the decoder's read-ahead.
  std::vector<std::uint8_t> frame_;
};

}  // namespace korvelle::stillcast
