#pragma once
// Reads one channel's video frames from a backup file, from its start, sequentially and
// without the file manager. It steps over every other record itself, block ends and unknown
// kinds included.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/backup_record.h"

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

 private:
  bool Read(std::uint8_t* to, std::size_t count);
  void SeekTo(std::uint64_t position);
  std::uint64_t Position() const { return bufferStart_ + cursor_; }
  bool Fill();

  int fd_;
  RecordLayout layout_;
  std::int32_t channel_;
  // Read-ahead: bytes [bufferStart_, bufferStart_ + filled_) of the file; cursor_ into it.
  std::vector<std::uint8_t> buffer_;
  std::uint64_t bufferStart_ = 0;
  std::size_t filled_ = 0;
  std::size_t cursor_ = 0;
  // The frame buffer, with zeroed room behind the frame for the decoder's read-ahead.
  std::vector<std::uint8_t> frame_;
};

}  // namespace korvelle::stillcast
