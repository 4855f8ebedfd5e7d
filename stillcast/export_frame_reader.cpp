#include "stillcast/export_frame_reader.h"

#include <cstring>
#include <span>

#include "stillcast/xvid_decoder.h"

namespace korvelle::stillcast {

ExportFrameReader::ExportFrameReader(int fd, std::int32_t dvrType, std::int32_t channel)
    : file_(fd),
      chain_(file_, ExportLayoutForDvrType(dvrType)),
      layout_(ExportLayoutForDvrType(dvrType)),
      channel_(channel),
      frame_(kFrameBufferSize + XvidDecoder::kInputPadding, 0) {}

bool ExportFrameReader::ReadNextChannelFrame(ChannelFrame* frame) {
  const std::uint64_t size = chain_.Size();
  const std::size_t videoHeaderSize = VideoHeaderSize(layout_);
  while (next_ <= size && size - next_ >= BackupRecordHead::kSize) {
    const std::uint64_t at = next_;
    bool known = false;
    const std::optional<std::uint64_t> step = chain_.Step(at, &known);
    if (!step) {
      // Damage: go on at the next valid record; none left is the end of the data.
      const std::optional<std::uint64_t> resync = chain_.Resync(at);
      if (!resync) break;
      ++damaged_;
      next_ = *resync;
      continue;
    }
    next_ = at + *step;
    if (!known) continue;

    const std::uint8_t* head = file_.Window(at, BackupRecordHead::kSize);
    if (head == nullptr) break;
    const std::uint32_t tag = LoadU32LE(head);
    if (ExportRecordKind(tag) != RecordKind::VideoFrame || TagChannel(tag) != channel_) continue;
    // The long layout's padding is part of the frame as read.
    const std::uint64_t payload = StoredPayloadLength(layout_, LoadU32LE(head + 4));
    if (payload + kVolHeaderSize > kFrameBufferSize) continue;

    const std::uint8_t* bytes = file_.Window(at, videoHeaderSize + payload);
    if (bytes == nullptr) break;  // the file shrank or cannot be read
    const std::optional<VideoHeader> video =
        ParseVideoHeader(layout_, std::span<const std::uint8_t>(bytes, videoHeaderSize));
    if (!video) break;
    const auto length = static_cast<std::size_t>(payload);
    std::memcpy(frame_.data(), bytes + videoHeaderSize, length);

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
    frameRecord_ = at;
    return true;
  }
  next_ = size;  // the end stays the end
  return false;
}

}  // namespace korvelle::stillcast
