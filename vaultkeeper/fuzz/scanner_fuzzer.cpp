// libFuzzer target: any bytes as a backup file, scanned in both layouts and indexed, then the
// index asked the stream source's position questions. Beyond not crashing or hanging, the
// index must never name a place the source cannot read as a video frame of that channel.
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "common/ivaultkeeper.h"
#include "vaultkeeper/file_index.h"
#include "vaultkeeper/record_scanner.h"

namespace korvelle::vault {
namespace {

[[noreturn]] void Broken(const char* what, std::int64_t at, std::int64_t from = -1) {
  std::fprintf(stderr, "scanner fuzzer: %s: %lld (from %lld)\n", what, static_cast<long long>(at),
               static_cast<long long>(from));
  std::abort();
}

// A listed record is a whole video record of the channel as the stream source classifies it.
void CheckScan(const FileScan& scan, std::span<const std::uint8_t> data, RecordLayout layout) {
  const std::size_t head = VideoHeaderSize(layout);
  for (int ch = 0; ch < kChannelCount; ++ch) {
    std::uint64_t last = 0;
    bool first = true;
    for (const VideoEntry& e : scan.channels[static_cast<std::size_t>(ch)]) {
      if (!first && e.offset <= last) Broken("entries out of file order", e.offset);
      first = false;
      last = e.offset;
      if (e.offset > data.size() || data.size() - e.offset < head) Broken("header past the end", e.offset);
      const std::uint32_t tag = LoadU32LE(data.data() + e.offset);
      const std::uint32_t length = LoadU32LE(data.data() + e.offset + 4);
      if (StreamRecordKind(layout, tag) != RecordKind::VideoFrame) Broken("not a video record", e.offset);
      if (layout == RecordLayout::Short && (tag >> 24) != static_cast<std::uint32_t>(ch))
        Broken("another channel's record", e.offset);
      if (StoredPayloadLength(layout, length) > data.size() - e.offset - head)
        Broken("payload past the end", e.offset);
    }
  }
}

// The entries are in file order (checked first).
bool IsEntry(std::span<const VideoEntry> v, std::int64_t p, bool keyOnly) {
  if (p < 0) return false;
  const auto it = std::lower_bound(v.begin(), v.end(), static_cast<std::uint64_t>(p),
                                   [](const VideoEntry& e, std::uint64_t at) { return e.offset < at; });
  return it != v.end() && it->offset == static_cast<std::uint64_t>(p) && (!keyOnly || it->key);
}

// Every answer is none or a listed record: a key frame for a time, any frame going forward.
void CheckAnswers(const FileIndex& index) {
  for (int ch = 0; ch < kChannelCount; ++ch) {
    const auto& v = index.Scan().channels[static_cast<std::size_t>(ch)];
    for (const VideoEntry& e : v) {
      const auto p = static_cast<std::int64_t>(e.offset);
      for (const std::int64_t wide : {std::int64_t{e.time} - 1, std::int64_t{e.time}, std::int64_t{e.time} + 1}) {
        const auto t = static_cast<std::int32_t>(std::clamp<std::int64_t>(wide, INT32_MIN, INT32_MAX));
        const std::int64_t at = index.PositionAtTime(ch, t);
        if (at != kNoPosition && !IsEntry(v, at, true)) Broken("position at a time is no key frame", at);
        const std::int64_t byTime = index.NextPosition(ch, t, kNoPosition);
        if (byTime != kNoPosition && !IsEntry(v, byTime, true)) Broken("next by time is no key frame", byTime);
        const std::int64_t back = index.PreviousPosition(ch, t, kNoPosition);
        if (back != kNoPosition && (back < 0 || !IsEntry(v, back, true)))
          Broken("previous by time is no key frame", back);
      }
      const std::int64_t next = index.NextPosition(ch, e.time, p + 1);
      if (next != kNoPosition && (next <= p || !IsEntry(v, next, false))) Broken("next position", next, p);
      if (p == 0) continue;  // position 0 asks by time, checked above
      const std::int64_t prev = index.PreviousPosition(ch, e.time, p);
      if (prev != kNoPosition && (prev < 0 || prev >= p || !IsEntry(v, prev, true)))
        Broken("previous position", prev, p);
    }
  }
}

}  // namespace
}  // namespace korvelle::vault

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace korvelle;
  using namespace korvelle::vault;
  const std::span<const std::uint8_t> bytes(data, size);
  MemorySource source(bytes);
  (void)RecordScanner::ProbeLayout(source);
  for (const RecordLayout layout : {RecordLayout::Long, RecordLayout::Short}) {
    FileScan scan = RecordScanner::Scan(source, layout);
    CheckScan(scan, bytes, layout);
    const auto index = FileIndex::Build("fuzz.dvr", std::move(scan), {});
    CheckAnswers(*index);
  }
  return 0;
}
