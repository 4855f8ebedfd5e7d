#pragma once
// Builds small backup files record by record for reader tests, with the record format's own
// header writers, and stores them in the test's temporary folder.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "common/backup_record.h"

namespace korvelle::stillcast::testing {

class RecordFileBuilder {
 public:
  explicit RecordFileBuilder(RecordLayout layout) : layout_(layout) {}

  // A video record; `payload` bytes are the frame's (each byte `fill`), padded in the long
  // layout. Returns the record's offset.
  std::size_t Video(std::int32_t channel, std::int32_t time, std::uint32_t payloadLength,
                    bool key, std::uint32_t volIndicator = 1, std::int32_t code = 0,
                    std::uint8_t fill = 0xAB) {
    VideoHeader header;
    header.Head = {MakeRecordTag(RecordKind::VideoFrame, channel), payloadLength};
    header.RecordTime = time;
    header.Flags.FrameKind = key ? 1 : 2;
    header.Flags.VolIndicator = volIndicator;
    SetResolutionCode(layout_, code, &header);
    const std::size_t at = bytes_.size();
    const std::size_t size = VideoHeaderSize(layout_);
    bytes_.resize(at + size);
    if (layout_ == RecordLayout::Long) {
      LongLayout::StoreVideoHeader(header, std::span<std::uint8_t, LongLayout::kVideoHeaderSize>(
                                               bytes_.data() + at, size));
    } else {
      ShortLayout::StoreVideoHeader(header, std::span<std::uint8_t, ShortLayout::kVideoHeaderSize>(
                                                bytes_.data() + at, size));
    }
    bytes_.resize(bytes_.size() + StoredPayloadLength(layout_, payloadLength), fill);
    return at;
  }

  // A video record carrying `payload` (padded with zeros in the long layout).
  std::size_t Video(std::int32_t channel, std::int32_t time, const std::vector<std::uint8_t>& payload,
                    bool key, std::uint32_t volIndicator, std::int32_t code) {
    const std::size_t at =
        Video(channel, time, static_cast<std::uint32_t>(payload.size()), key, volIndicator, code, 0);
    std::copy(payload.begin(), payload.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(at + VideoHeaderSize(layout_)));
    return at;
  }

  void Audio(std::int32_t channel, std::uint32_t payloadLength) {
    Other(MakeRecordTag(RecordKind::AudioBlock, channel), payloadLength, AudioHeaderSize(layout_));
  }
  // Long layout: an audio-sized header and the padded payload; short layout: `PayloadLength`
  // + 2 bytes in all.
  void BlockEnd(std::uint32_t payloadLength) {
    const std::uint32_t tag = MakeRecordTag(RecordKind::BlockEnd, 0);
    if (layout_ == RecordLayout::Short) {
      const std::size_t at = bytes_.size();
      bytes_.resize(at + ShortLayout::BlockEndLength(payloadLength), 0);
      StoreU32LE(bytes_.data() + at, tag);
      StoreU32LE(bytes_.data() + at + 4, payloadLength);
      return;
    }
    Other(tag, payloadLength, AudioHeaderSize(layout_));
  }
  void Unknown(std::uint16_t kind, std::uint32_t payloadLength) {
    Other(kind, payloadLength, AudioHeaderSize(layout_));
  }
  // Only a head, claiming `payloadLength` bytes that are not there.
  void HeadOnly(std::uint32_t tag, std::uint32_t payloadLength) {
    const std::size_t at = bytes_.size();
    bytes_.resize(at + 8);
    StoreU32LE(bytes_.data() + at, tag);
    StoreU32LE(bytes_.data() + at + 4, payloadLength);
  }
  void Raw(const std::vector<std::uint8_t>& more) {
    bytes_.insert(bytes_.end(), more.begin(), more.end());
  }
  void Truncate(std::size_t size) { bytes_.resize(size); }

  std::vector<std::uint8_t>& Bytes() { return bytes_; }

  // Writes the file and opens it for reading.
  int Open(const std::string& path) const {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes_.data()), static_cast<std::streamsize>(bytes_.size()));
    return ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  }

 private:
  void Other(std::uint32_t tag, std::uint32_t payloadLength, std::size_t headerSize) {
    const std::size_t at = bytes_.size();
    bytes_.resize(at + headerSize + StoredPayloadLength(layout_, payloadLength), 0x5A);
    StoreU32LE(bytes_.data() + at, tag);
    StoreU32LE(bytes_.data() + at + 4, payloadLength);
  }

  RecordLayout layout_;
  std::vector<std::uint8_t> bytes_;
};

}  // namespace korvelle::stillcast::testing
