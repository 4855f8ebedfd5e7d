#include "vaultkeeper/record_scanner.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "common/record_chain.h"
#include "platform/regular_file.h"
#include "vaultkeeper/format_screen.h"

namespace korvelle::vault {
namespace {

constexpr int kProbeRecords = 16;

using Walker = RecordChain<ByteSource>;

struct ChainFound {
  bool ok = true;         // the records chain up to kProbeRecords or the end of the data
  int records = 0, videos = 0;
  std::uint64_t end = 0;  // where the chain broke, or ended
};

// How the records from `start` chain.
ChainFound ChainAt(Walker& w, ByteSource& source, RecordLayout layout, std::uint64_t start) {
  ChainFound c;
  std::uint64_t q = start;
  while (c.records < kProbeRecords && q < w.Size()) {
    bool known = false;
    const auto l = w.Step(q, &known);
    if (!l) {
      c.ok = false;
      break;
    }
    const std::uint32_t tag = LoadU32LE(source.Window(q, 8));
    if (StreamRecordKind(layout, tag) == RecordKind::VideoFrame) ++c.videos;
    ++c.records;
    q += *l;
  }
  c.end = q;
  return c;
}

// A frame whose time is out of line with the channel's frames around it carries a damaged
// time: it is listed under the time it stands for (the frame before's; at the channel's start,
// the first in-line time after it), so that no interval, day or position rests on that time,
// while the record itself stays where the walks find it.
void MendDamagedTimes(std::vector<VideoEntry>& list) {
  std::vector<std::int32_t> after;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const std::int32_t before[2] = {i >= 2 ? list[i - 2].time : 0, i >= 1 ? list[i - 1].time : 0};
    const std::size_t known = std::min<std::size_t>(i, 2);
    after.clear();
    for (std::size_t j = i + 1; j < list.size() && after.size() < kRecordTimeLookAhead; ++j)
      after.push_back(list[j].time);
    const bool afterIsAll = i + 1 + after.size() == list.size();
    if (const auto stands = DamagedRecordTime(std::span<const std::int32_t>(before + 2 - known, known),
                                              list[i].time, after, afterIsAll))
      list[i].time = *stands;
  }
}

}  // namespace

// ---- FileSource --------------------------------------------------------------------------

std::optional<FileSource> FileSource::Open(const std::string& path, std::size_t bufferSize,
                                          const std::optional<FileStamp>& listed) {
  struct stat st {};
  const int fd = OpenRegularFile(path, &st);
  if (fd < 0) return std::nullopt;
  FileStamp stamp = FileStamp::Of(st);
  if (listed && listed->size == stamp.size && listed->mtimeNs == stamp.mtimeNs &&
      listed->ctimeNs == stamp.ctimeNs) {
    stamp = *listed;
  } else {
    stamp = FileStamp::Take(fd, st);
  }
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  return FileSource(fd, stamp, std::max<std::size_t>(bufferSize, 64));
}

FileSource::FileSource(int fd, const FileStamp& stamp, std::size_t bufferSize)
    : fd_(fd), bufferSize_(bufferSize), stamp_(stamp) {}

FileSource::FileSource(FileSource&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      bufferSize_(other.bufferSize_),
      stamp_(other.stamp_),
      buffer_(std::move(other.buffer_)),
      bufferStart_(other.bufferStart_),
      bufferLength_(std::exchange(other.bufferLength_, 0)) {}

FileSource::~FileSource() {
  if (fd_ >= 0) ::close(fd_);
}

const std::uint8_t* FileSource::Window(std::uint64_t offset, std::size_t n) {
  if (offset >= bufferStart_ && n <= bufferLength_ && offset - bufferStart_ <= bufferLength_ - n)
    return buffer_.data() + (offset - bufferStart_);
  if (offset > stamp_.size || n > stamp_.size - offset) return nullptr;
  if (buffer_.size() < bufferSize_) buffer_.resize(bufferSize_);
  // Bytes already read that the new window starts with are kept, not read again (a walk asks
  // for windows that overlap the end of the last one).
  std::size_t kept = 0;
  if (offset > bufferStart_ && offset - bufferStart_ < bufferLength_) {
    kept = bufferLength_ - static_cast<std::size_t>(offset - bufferStart_);
    std::memmove(buffer_.data(), buffer_.data() + (offset - bufferStart_), kept);
  }
  bufferStart_ = offset;
  bufferLength_ = kept;
  while (bufferLength_ < bufferSize_) {
    const ssize_t got = ::pread(fd_, buffer_.data() + bufferLength_, bufferSize_ - bufferLength_,
                                static_cast<off_t>(offset + bufferLength_));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    bufferLength_ += static_cast<std::size_t>(got);
  }
  if (bufferLength_ < n) return nullptr;  // the file shrank or cannot be read
  // A scan asks the system for the next pieces now, so that reading them overlaps parsing
  // this one (a probe reads too little to gain).
  if (bufferSize_ > kProbeBufferSize && bufferLength_ == bufferSize_)
    ::posix_fadvise(fd_, static_cast<off_t>(offset + bufferLength_), static_cast<off_t>(2 * bufferSize_),
                    POSIX_FADV_WILLNEED);
  return buffer_.data();
}

// ---- RecordScanner -----------------------------------------------------------------------

std::optional<RecordLayout> RecordScanner::ProbeLayout(ByteSource& source,
                                                       const std::atomic<bool>* cancel) {
  const auto stopped = [cancel] {
    return cancel != nullptr && cancel->load(std::memory_order_relaxed);
  };
  constexpr RecordLayout kLayouts[] = {RecordLayout::Long, RecordLayout::Short};
  // A file that chains from its first byte is taken at once: no later chain can be earlier.
  std::optional<RecordLayout> chosen;
  int best = 0;
  for (const RecordLayout layout : kLayouts) {
    Walker w(source, layout);
    const ChainFound c = ChainAt(w, source, layout, 0);
    if (c.ok && c.videos > 0 && (!chosen || c.records > best)) {
      chosen = layout;
      best = c.records;
    }
  }
  if (chosen || stopped()) return chosen;
  // A file plainly of another format is left after a look at its head and tail.
  if (FormatScreen::OtherFormat(source)) return std::nullopt;

  // A damaged head, or no backup file. Per layout, the first place within the reach where
  // kProbeRecords records chain with a video record among them; the earliest wins, then the
  // longer chain. The second layout's walk ends where the first one chained. A file is probed
  // once in its life (the answer is kept), so the walk may read the whole reach; a file
  // source of a probe reads each byte once for both walks.
  std::uint64_t bestStart = 0;
  for (std::size_t i = 0; i < 2; ++i) {
    const RecordLayout layout = kLayouts[i];
    Walker w(source, layout);
    const std::uint64_t limit = chosen ? bestStart + 1 : RecordScanner::kProbeReach;
    std::uint64_t start = 0;
    for (;;) {
      const ChainFound c = ChainAt(w, source, layout, start);
      if (c.ok && c.videos > 0) {
        if (!chosen || start < bestStart || (start == bestStart && c.records > best)) {
          chosen = layout;
          bestStart = start;
          best = c.records;
        }
        break;
      }
      const auto r = w.Resync(c.ok ? start : c.end, stopped, limit);
      if (!r) break;
      start = *r;
    }
    if (stopped()) return std::nullopt;
  }
  return chosen;
}

FileScan RecordScanner::Scan(ByteSource& source, RecordLayout layout,
                             const std::atomic<bool>* cancel) {
  FileScan scan;
  auto lists = std::make_shared<std::array<std::vector<VideoEntry>, kChannelCount>>();
  scan.layout = layout;
  scan.size = source.Size();
  Walker w(source, layout);
  const std::size_t headerSize = VideoHeaderSize(layout);
  int blockChannel = -1;  // long layout: the channel of the block being read
  std::uint64_t q = 0;
  std::uint32_t records = 0;
  // The cancel is looked at every 4096 records and every 256 KB: large frames would otherwise
  // put hundreds of megabytes (many seconds of an optical drive) between two looks.
  constexpr std::uint64_t kCancelBytes = 256u << 10;
  std::uint64_t lookAt = kCancelBytes;
  while (q < w.Size() && w.Size() - q >= 8) {
    if (cancel && ((++records & 4095u) == 0 || q >= lookAt)) {
      lookAt = q + kCancelBytes;
      if (cancel->load(std::memory_order_relaxed)) break;
    }
    bool known = false;
    const auto l = w.Step(q, &known);
    if (!l) {
      ++scan.damagedStretches;
      blockChannel = -1;  // a block end may lie in the damage
      const auto r = w.Resync(q, [cancel] {
        return cancel != nullptr && cancel->load(std::memory_order_relaxed);
      });
      if (!r) break;
      q = *r;
      continue;
    }
    if (known) {
      const std::uint32_t tag = LoadU32LE(source.Window(q, 8));
      const RecordKind kind = StreamRecordKind(layout, tag);
      int channel = -1;
      if (layout == RecordLayout::Long) {
        if (kind == RecordKind::BlockEnd) blockChannel = -1;
        if (kind == RecordKind::VideoFrame) {
          if (blockChannel < 0) blockChannel = TagChannel(tag);
          channel = blockChannel;
        }
      } else if (kind == RecordKind::VideoFrame && (tag >> 24) < kChannelCount) {
        channel = static_cast<int>(tag >> 24);
      }
      if (channel >= 0) {
        const std::uint8_t* h = source.Window(q, headerSize);
        if (h) {
          const auto header = ParseVideoHeader(layout, std::span<const std::uint8_t>(h, headerSize));
          VideoEntry e;
          e.offset = q;
          e.time = header->RecordTime;
          e.tick = header->TickMs;
          e.key = header->Flags.IsKeyFrame() ? 1 : 0;
          e.vol = static_cast<std::uint8_t>(header->Flags.VolIndicator);
          e.code = static_cast<std::uint8_t>(ResolutionCodeOf(layout, *header));
          (*lists)[static_cast<std::size_t>(channel)].push_back(e);
        }
      }
    }
    q += *l;
  }
  for (int ch = 0; ch < kChannelCount; ++ch) {
    MendDamagedTimes((*lists)[static_cast<std::size_t>(ch)]);
    scan.channels[static_cast<std::size_t>(ch)] = (*lists)[static_cast<std::size_t>(ch)];
  }
  scan.storage = std::move(lists);
  return scan;
}

}  // namespace korvelle::vault
