#pragma once
// Reads the record headers of a backup file and lists, per channel, the video records exactly
// as the stream source will classify them: the long layout tests tag bits 0-21 and gives every
// video record the channel of its block; the short layout tests bits 0-23 and the whole top
// byte. Payloads are skipped. Damaged stretches (unknown kinds whose length does not chain, a
// length past the end, a truncated record, garbage) are passed by resynchronising on the next
// pair of plausible headers; a damaged record is never listed.
#include <sys/stat.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/backup_record.h"
#include "vaultkeeper/file_stamp.h"

namespace korvelle::vault {

inline constexpr int kChannelCount = 16;

// One video record of a channel.
struct VideoEntry {
  std::uint64_t offset = 0;  // first byte of the record
  std::int32_t time = 0;     // RecordTime
  std::uint32_t tick = 0;    // TickMs
  std::uint8_t key = 0;      // 1: key frame
  std::uint8_t vol = 0;      // VOL indicator as stored (cut to 8 bits)
  std::uint8_t code = 0;     // ResolutionCode
  std::uint8_t reserved = 0;
  std::uint32_t spare = 0;  // keeps the entry free of padding (it is cached byte for byte)
};
static_assert(sizeof(VideoEntry) == 24);

// What a scan of one file gives; the part of the index that is cached. The channels' records
// live in `storage` (the scanner's arrays, or the block a cached scan was read into), shared
// and never changed, so copies of a scan are cheap.
struct FileScan {
  RecordLayout layout = RecordLayout::Long;
  std::uint64_t size = 0;
  std::array<std::span<const VideoEntry>, kChannelCount> channels;  // each in file order
  std::shared_ptr<const void> storage;
  std::uint32_t damagedStretches = 0;  // resynchronisations
};

// Random access to the bytes of a file or buffer.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual std::uint64_t Size() const = 0;
  // The `n` bytes at `offset`, valid until the next call; null when they pass the end.
  virtual const std::uint8_t* Window(std::uint64_t offset, std::size_t n) = 0;
};

class MemorySource final : public ByteSource {
 public:
  explicit MemorySource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::uint64_t Size() const override { return bytes_.size(); }
  const std::uint8_t* Window(std::uint64_t offset, std::size_t n) override {
    if (offset > bytes_.size() || n > bytes_.size() - offset) return nullptr;
    return bytes_.data() + offset;
  }

 private:
  std::span<const std::uint8_t> bytes_;
};

// A regular file read with pread through a large buffer (no mapping: a medium that shrinks
// under us gives short reads, not SIGBUS).
class FileSource final : public ByteSource {
 public:
  // Reads of this size suit a scan of the whole file; with a buffer above kProbeBufferSize the
  // next pieces are asked for ahead of the walk.
  static constexpr std::size_t kScanBufferSize = 4u << 20;
  static constexpr std::size_t kProbeBufferSize = 64u << 10;

  // Opens read-only; nothing when the path is not a regular file that opens. A `listed` stamp
  // of the same size and times (taken moments before) lends its print: it is not taken again.
  static std::optional<FileSource> Open(const std::string& path,
                                        std::size_t bufferSize = kScanBufferSize,
                                        const std::optional<FileStamp>& listed = std::nullopt);
  FileSource(FileSource&& other) noexcept;
  FileSource& operator=(FileSource&&) = delete;
  ~FileSource() override;

  std::uint64_t Size() const override { return stamp_.size; }
  const std::uint8_t* Window(std::uint64_t offset, std::size_t n) override;
  // The file as it was opened.
  const FileStamp& Stamp() const { return stamp_; }

 private:
  FileSource(int fd, const FileStamp& stamp, std::size_t bufferSize);
  int fd_ = -1;
  std::size_t bufferSize_ = kScanBufferSize;
  FileStamp stamp_;
  std::vector<std::uint8_t> buffer_;
  std::uint64_t bufferStart_ = 0;
  std::size_t bufferLength_ = 0;
};

class RecordScanner {
 public:
  // How far into a file the probe looks for its first chain of records when the head is
  // damaged (a bad sector, a copy whose first record was lost): far enough to pass a few large
  // frames, near enough that a file that is no backup file is refused after a bounded read.
  // Its walk looks at most a window of 64 KB past it.
  static constexpr std::uint64_t kProbeReach = 4u << 20;
  static constexpr std::uint64_t kProbeWalkEnd = kProbeReach + (64u << 10) + 8;

  // The layout whose first records parse (past a damaged head, the first chain of records
  // that starts within the first 4 MB), or nothing when the data is not a backup file. Data
  // that chains from its first byte is read only as far as its first records; data plainly of
  // another format (FormatScreen) only at its head and tail. A set `cancel`
  // ends the probe at once, with nothing.
  static std::optional<RecordLayout> ProbeLayout(ByteSource& source,
                                                 const std::atomic<bool>* cancel = nullptr);
  // Every video record of the data in that layout. A set `cancel` ends the scan early (what
  // was found so far is returned; the caller drops it).
  static FileScan Scan(ByteSource& source, RecordLayout layout,
                       const std::atomic<bool>* cancel = nullptr);
};

}  // namespace korvelle::vault
