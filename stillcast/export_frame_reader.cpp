#include "stillcast/export_frame_reader.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <limits>
#include <span>

#include "stillcast/xvid_decoder.h"

namespace korvelle::stillcast {
namespace {

constexpr std::size_t kReadAhead = 256 * 1024;
// pread takes a signed offset; a step past this is past any readable data.
constexpr std::uint64_t kMaxPosition = static_cast<std::uint64_t>(std::numeric_limits<off_t>::max());

}  // namespace

ExportFrameReader::ExportFrameReader(int fd, std::int32_t dvrType, std::int32_t channel)
    : fd_(fd),
      layout_(ExportLayoutForDvrType(dvrType)),
      channel_(channel),
      buffer_(kReadAhead),
      frame_(kFrameBufferSize + XvidDecoder::kInputPadding, 0) {}

bool ExportFrameReader::Fill() {
  // Keep what is left, then read on behind it.
  const std::size_t left = filled_ - cursor_;
  std::memmove(buffer_.data(), buffer_.data() + cursor_, left);
  bufferStart_ += cursor_;
  cursor_ = 0;
  filled_ = left;
  const std::uint64_t at = bufferStart_ + filled_;
  if (at > kMaxPosition) return false;
  for (;;) {
    const ssize_t got = ::pread(fd_, buffer_.data() + filled_, buffer_.size() - filled_,
                                static_cast<off_t>(at));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    filled_ += static_cast<std::size_t>(got);
    return true;
  }
}

// Exactly `count` bytes or false: a short read is the end of the data.
bool ExportFrameReader::Read(std::uint8_t* to, std::size_t count) {
  while (count > 0) {
    if (cursor_ == filled_ && !Fill()) return false;
    const std::size_t n = std::min(count, filled_ - cursor_);
    std::memcpy(to, buffer_.data() + cursor_, n);
    cursor_ += n;
    to += n;
    count -= n;
  }
  return true;
}

void ExportFrameReader::SeekTo(std::uint64_t position) {
  if (position >= bufferStart_ && position - bufferStart_ <= filled_) {
    cursor_ = static_cast<std::size_t>(position - bufferStart_);
    return;
  }
  bufferStart_ = position;
  filled_ = 0;
  cursor_ = 0;
}

bool ExportFrameReader::ReadNextChannelFrame(ChannelFrame* frame) {
  const bool longLayout = layout_ == RecordLayout::Long;
  const std::size_t videoHeaderSize = VideoHeaderSize(layout_);
  const std::size_t otherHeaderSize = AudioHeaderSize(layout_);
  std::array<std::uint8_t, LongLayout::kVideoHeaderSize> header{};
  for (;;) {
    const std::uint64_t recordStart = Position();
    if (recordStart > kMaxPosition) return false;
    if (!Read(header.data(), BackupRecordHead::kSize)) return false;
    const BackupRecordHead head = BackupRecordHead::Parse(
        std::span<const std::uint8_t, BackupRecordHead::kSize>(header.data(), BackupRecordHead::kSize));
    const RecordKind kind = ExportRecordKind(head.RecordTag);
    // The long layout's padding is part of the frame as read.
    const std::uint64_t payload = StoredPayloadLength(layout_, head.PayloadLength);

    if (kind == RecordKind::VideoFrame && TagChannel(head.RecordTag) == channel_) {
      if (!Read(header.data() + BackupRecordHead::kSize, videoHeaderSize - BackupRecordHead::kSize)) {
        return false;
      }
      const std::optional<VideoHeader> video =
          ParseVideoHeader(layout_, std::span<const std::uint8_t>(header.data(), videoHeaderSize));
      if (!video) return false;
      if (payload + kVolHeaderSize > kFrameBufferSize) {
        SeekTo(recordStart + videoHeaderSize + payload);
        continue;
      }
      const auto length = static_cast<std::size_t>(payload);
      if (!Read(frame_.data(), length)) return false;
      std::int32_t code = kNoResolutionCode;
      std::size_t handedOn = length;
      if (video->Flags.IsKeyFrame()) {
        code = ResolutionCodeOf(layout_, *video);
        if (video->Flags.NeedsVolHeader()) {
          const std::optional<std::size_t> withHeader = InsertVolHeader(
              code, std::span<std::uint8_t>(frame_.data(), kFrameBufferSize), length);
          if (!withHeader) continue;
          handedOn = *withHeader;
        }
      }
      // Zero what the decoder may read ahead, so no earlier frame's bytes show through.
      std::memset(frame_.data() + handedOn, 0, XvidDecoder::kInputPadding);
      frame->Time = video->RecordTime;
      frame->Length = handedOn;
      frame->ResolutionCode = code;
      return true;
    }

    std::uint64_t next;
    if (kind == RecordKind::VideoFrame) {
      next = recordStart + videoHeaderSize + payload;
    } else if (kind == RecordKind::BlockEnd && !longLayout) {
      next = recordStart + ShortLayout::BlockEndLength(head.PayloadLength);
    } else {
      // Audio, long-layout block ends and unknown kinds: an audio header, then the payload.
      next = recordStart + otherHeaderSize + payload;
    }
    SeekTo(next);
  }
}

}  // namespace korvelle::stillcast
