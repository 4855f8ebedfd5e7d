#include "stillcast/export_frame_reader.h"

#include <algorithm>
#include <cstring>
#include <span>

#include "stillcast/xvid_decoder.h"

namespace korvelle::stillcast {

namespace {

// The walk tests the stop flag after this many bytes of records or damage.
constexpr std::uint64_t kStopCheckBytes = 64u << 10;

}  // namespace

ExportFrameReader::ExportFrameReader(int fd, std::int32_t dvrType, std::int32_t channel,
                                     const std::atomic<std::int32_t>* stop)
    : file_(fd),
      chain_(file_, ExportLayoutForDvrType(dvrType)),
      layout_(ExportLayoutForDvrType(dvrType)),
      channel_(channel),
      stop_(stop),
      frame_(kFrameBufferSize + XvidDecoder::kInputPadding, 0) {}

bool ExportFrameReader::Stopped() const {
  return stop_ != nullptr && stop_->load(std::memory_order_relaxed) != 0;
}

std::optional<ExportFrameReader::Found> ExportFrameReader::FindChannelRecord(std::uint64_t from) {
  const std::uint64_t size = chain_.Size();
  const std::size_t videoHeaderSize = VideoHeaderSize(layout_);
  Found found;
  std::uint64_t q = from;
  std::uint64_t checked = from;
  while (q <= size && size - q >= BackupRecordHead::kSize) {
    if (q - checked >= kStopCheckBytes) {
      if (Stopped()) return std::nullopt;
      checked = q;
    }
    const std::uint64_t at = q;
    bool known = false;
    const std::optional<std::uint64_t> step = chain_.Step(at, &known);
    if (!step) {
      // Damage: go on at the next valid record; none left is the end of the data.
      const std::optional<std::uint64_t> resync = chain_.Resync(at, [this] { return Stopped(); });
      if (!resync) return std::nullopt;
      ++found.damaged;
      q = checked = *resync;
      continue;
    }
    q = at + *step;
    if (!known) continue;
    const std::uint8_t* head = file_.Window(at, videoHeaderSize);
    if (head == nullptr) return std::nullopt;  // the file shrank or cannot be read
    const std::uint32_t tag = LoadU32LE(head);
    if (ExportRecordKind(tag) != RecordKind::VideoFrame || TagChannel(tag) != channel_) continue;
    found.at = at;
    found.after = q;
    found.time = ParseVideoHeader(layout_, std::span<const std::uint8_t>(head, videoHeaderSize))
                     ->RecordTime;
    return found;
  }
  return std::nullopt;
}

void ExportFrameReader::LookAhead(std::size_t count) {
  while (ahead_.size() < count && !aheadEnds_) {
    std::optional<Found> found = FindChannelRecord(ahead_.empty() ? next_ : ahead_.back().after);
    if (!found) {
      aheadEnds_ = true;
      break;
    }
    ahead_.push_back(*found);
  }
}

std::optional<ExportFrameReader::Found> ExportFrameReader::TakeChannelRecord() {
  LookAhead(1);
  if (ahead_.empty()) return std::nullopt;
  const Found found = ahead_.front();
  ahead_.pop_front();
  next_ = found.after;
  damaged_ += found.damaged;
  return found;
}

std::optional<std::int32_t> ExportFrameReader::PeekNextChannelTime() {
  LookAhead(1);
  if (ahead_.empty()) return std::nullopt;
  return ahead_.front().time;
}

bool ExportFrameReader::ReadNextChannelFrame(ChannelFrame* frame) {
  const std::size_t videoHeaderSize = VideoHeaderSize(layout_);
  for (;;) {
    const std::optional<Found> found = TakeChannelRecord();
    if (!found) break;
    const std::uint64_t at = found->at;
    const std::uint8_t* head = file_.Window(at, BackupRecordHead::kSize);
    if (head == nullptr) break;
    // The long layout's padding is part of the frame as read.
    const std::uint64_t payload = StoredPayloadLength(layout_, LoadU32LE(head + 4));
    if (payload + kVolHeaderSize > kFrameBufferSize) continue;

    const std::uint8_t* bytes = file_.Window(at, videoHeaderSize + payload);
    if (bytes == nullptr) break;  // the file shrank or cannot be read
    const std::optional<VideoHeader> video =
        ParseVideoHeader(layout_, std::span<const std::uint8_t>(bytes, videoHeaderSize));
    if (!video) break;
    const auto length = static_cast<std::size_t>(payload);
    // A frame that a zeroed stretch reached is damage, however well it chains on.
    if (HoldsZeroedStretch(std::span<const std::uint8_t>(bytes + videoHeaderSize,
                                                         video->Head.PayloadLength))) {
      ++damaged_;
      continue;
    }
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
    // The look-ahead leaves the walk where it was; its finds are taken by the next calls.
    LookAhead(kRecordTimeLookAhead);
    std::int32_t after[kRecordTimeLookAhead];
    for (std::size_t i = 0; i < ahead_.size() && i < kRecordTimeLookAhead; ++i)
      after[i] = ahead_[i].time;
    const std::optional<std::int32_t> standsFor = DamagedRecordTime(
        lastTimes_, frame->Time,
        std::span<const std::int32_t>(after, std::min(ahead_.size(), kRecordTimeLookAhead)),
        aheadEnds_);
    frame->TimeDamaged = standsFor.has_value();
    lastTimes_.push_back(standsFor.value_or(frame->Time));
    if (lastTimes_.size() > 2) lastTimes_.erase(lastTimes_.begin());
    frameRecord_ = at;
    return true;
  }
  next_ = chain_.Size();  // the end stays the end
  ahead_.clear();
  aheadEnds_ = true;
  return false;
}

}  // namespace korvelle::stillcast
