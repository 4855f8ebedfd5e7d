#pragma once
// Reads one channel's video frames from a backup file, from its start, sequentially and
// without the file manager. It steps over every other record itself, block ends and unknown
// kinds included, and passes damaged stretches by the record chain rule that the file
// manager's scanner follows: the walk goes on at the next valid record, and only the real end
// of the data ends it.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/backup_record.h"
#include "common/record_chain.h"
#include "stillcast/file_window.h"

namespace korvelle::stillcast {

struct ChannelFrame {
  std::int32_t Time = 0;            // `RecordTime`
  std::size_t Length = 0;           // bytes in the frame buffer, VOL header included
  std::int32_t ResolutionCode = kNoResolutionCode;  // key frames only; 6 for the others
};

class ExportFrameReader {
 public:
  // A frame as read, with the 19-byte header that may be put in front, must fit this.
  static constexpr std::size_t kFrameBufferSize = 163840;

  // `fd` is read from position 0 on; it stays the caller's. `dvrType` 1 selects the long
  // layout, any other value the short one.
  ExportFrameReader(int fd, std::int32_t dvrType, std::int32_t channel);

  // The next video frame of the channel into FrameData(); false at the end of the readable
  // data. A frame too large for the frame buffer is stepped over.
  bool ReadNextChannelFrame(ChannelFrame* frame);

  const std::uint8_t* FrameData() const { return frame_.data(); }

  // Where the walk goes on: the record after the last one read.
  std::uint64_t NextRecord() const { return next_; }
  // Where the last frame handed on begins.
  std::uint64_t FrameRecord() const { return frameRecord_; }
  // Damaged stretches passed so far.
  int DamagedStretches() const { return damaged_; }

 private:
  FileWindow file_;
  RecordChain<FileWindow> chain_;
  RecordLayout layout_;
  std::int32_t channel_;
  std::uint64_t next_ = 0;
  std::uint64_t frameRecord_ = 0;
  int damaged_ = 0;
  // The frame buffer, with zeroed room behind the frame for the decoder's read-ahead.
  std::vector<std::uint8_t> frame_;
};

}  // namespace korvelle::stillcast
