#pragma once
// Hand-built backup files for the reader's tests: records appended one by one, each call
// answering the record's offset, so that a test can name the positions the file manager
// gives out. Payload bytes are a pattern of the record's number, so a test can tell which
// record landed in a buffer.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "common/backup_record.h"

namespace korvelle::testing {

struct FrameSpec {
  std::uint32_t tick = 0;
  std::int32_t time = 0;
  bool key = false;
  std::uint32_t vol = 1;  // VOL indicator; 0 on a key frame means "insert the header"
  std::int32_t code = 2;  // ResolutionCode
  std::uint32_t payload = 8;
  std::int32_t channel = 0;
};

class RecordFileBuilder {
 public:
  explicit RecordFileBuilder(RecordLayout layout) : layout_(layout) {}

  RecordLayout layout() const { return layout_; }
  std::int64_t size() const { return static_cast<std::int64_t>(bytes_.size()); }
  const std::vector<std::uint8_t>& bytes() const { return bytes_; }

  // The byte at payload index i of record number n.
  static std::uint8_t PatternByte(int n, std::size_t i) {
    return static_cast<std::uint8_t>(n * 37 + i);
  }

  std::int64_t Video(const FrameSpec& f) {
    VideoHeader h;
    h.Head.RecordTag = MakeRecordTag(RecordKind::VideoFrame, f.channel);
    h.Head.PayloadLength = f.payload;
    h.TickMs = f.tick;
    h.RecordTime = f.time;
    h.Flags.FrameKind = f.key ? 1 : 0;
    h.Flags.VolIndicator = f.vol;
    SetResolutionCode(layout_, f.code, &h);
    const std::int64_t at = size();
    if (layout_ == RecordLayout::Long) {
      std::uint8_t head[LongLayout::kVideoHeaderSize];
      LongLayout::StoreVideoHeader(h, head);
      bytes_.insert(bytes_.end(), head, head + sizeof head);
    } else {
      std::uint8_t head[ShortLayout::kVideoHeaderSize];
      ShortLayout::StoreVideoHeader(h, head);
      bytes_.insert(bytes_.end(), head, head + sizeof head);
    }
    Payload(f.payload);
    return at;
  }

  std::int64_t Audio(std::uint32_t tick, std::uint32_t payload = 16, std::int32_t channel = 0) {
    AudioHeader h;
    h.Head.RecordTag = MakeRecordTag(RecordKind::AudioBlock, channel);
    h.Head.PayloadLength = payload;
    h.TickMs = tick;
    const std::int64_t at = size();
    if (layout_ == RecordLayout::Long) {
      std::uint8_t head[LongLayout::kAudioHeaderSize];
      LongLayout::StoreAudioHeader(h, head);
      bytes_.insert(bytes_.end(), head, head + sizeof head);
    } else {
      std::uint8_t head[ShortLayout::kAudioHeaderSize];
      ShortLayout::StoreAudioHeader(h, head);
      bytes_.insert(bytes_.end(), head, head + sizeof head);
    }
    Payload(payload);
    return at;
  }

  // A block end: in the long layout 8 head bytes and `payload` bytes; in the short layout
  // `payload` + 2 bytes in all.
  std::int64_t BlockEnd(std::uint32_t payload = 46, std::int32_t channel = 0) {
    return Raw(MakeRecordTag(RecordKind::BlockEnd, channel), payload,
               layout_ == RecordLayout::Long ? 8 + payload : payload + 2);
  }

  // A record with any tag, `span` bytes long in all (at least the 8 head bytes).
  std::int64_t Raw(std::uint32_t tag, std::uint32_t payloadLength, std::uint64_t span) {
    const std::int64_t at = size();
    std::uint8_t head[8];
    BackupRecordHead{tag, payloadLength}.Store(head);
    bytes_.insert(bytes_.end(), head, head + 8);
    bytes_.resize(static_cast<std::size_t>(at) + std::max<std::uint64_t>(span, 8), 0);
    ++records_;
    return at;
  }

  // Cuts the file to `n` bytes (a truncated last record).
  void Truncate(std::int64_t n) { bytes_.resize(static_cast<std::size_t>(n)); }

  void WriteTo(const std::string& path) const {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return;
    std::size_t done = 0;
    while (done < bytes_.size()) {
      const ssize_t n = ::write(fd, bytes_.data() + done, bytes_.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    ::close(fd);
  }

 private:
  void Payload(std::uint32_t n) {
    const std::uint64_t stored = StoredPayloadLength(layout_, n);
    for (std::uint64_t i = 0; i < stored; ++i)
      bytes_.push_back(i < n ? PatternByte(records_, i) : 0);
    ++records_;
  }

  RecordLayout layout_;
  std::vector<std::uint8_t> bytes_;
  int records_ = 0;
};

}  // namespace korvelle::testing
