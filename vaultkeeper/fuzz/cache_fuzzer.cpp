// libFuzzer target: any bytes as a cache file, read as the connect and the first lookups read
// it, then the loaded index asked every question. The first byte chooses the mode:
//   bit 0  reseal the bytes (magic, path, table places and every check sum made to fit), which
//          takes the fuzzer past the sums into the checks of counts, intervals and sizes;
//   bit 1  round trip: the rest is a backup file (bit 2: short layout), scanned and stored as
//          a cache, which must load and answer as the index built in memory does; then one
//          byte of it, chosen by the input, is changed and the result read as above.
// Beyond not crashing, every position answered must be none or a record the loaded tables
// list.
#include <unistd.h>

#include <fstream>
#include <iterator>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/ivaultkeeper.h"
#include "vaultkeeper/index_cache.h"
#include "vaultkeeper/index_cache_format.h"
#include "vaultkeeper/medium_index.h"

namespace korvelle::vault {

// The fuzzer links no medium locator: diagnostics are only counted.
int g_diagnostics = 0;
void Diagnose(const std::string&) { ++g_diagnostics; }

namespace {

using namespace cachefile;

// Never a real file: a table read that fails its sum tries a rescan, which finds nothing.
const std::string kBackupPath = "/nonexistent/korvelle-fuzz/20240314_100000.dvr";

[[noreturn]] void Broken(const char* what, std::int64_t at) {
  std::fprintf(stderr, "cache fuzzer: %s: %lld\n", what, static_cast<long long>(at));
  std::abort();
}

// A folder of this process's own, also the cache folder of the round trips.
const std::string& Folder() {
  static const std::string folder = [] {
    char name[] = "/tmp/korvelle-cache-fuzz-XXXXXX";
    if (!::mkdtemp(name)) std::abort();
    ::setenv("XDG_CACHE_HOME", name, 1);
    return std::string(name);
  }();
  return folder;
}

const std::string& CachePath() {
  static const std::string path = Folder() + "/cache.idx";
  return path;
}

// Makes magic, path, table places and sums fit, as far as the bytes reach.
void Reseal(std::vector<std::uint8_t>* bytes) {
  constexpr std::size_t kFixed = sizeof(Head) + sizeof(ChannelHead) * kChannelCount;
  if (bytes->size() < kFixed) return;
  Head h;
  std::memcpy(&h, bytes->data(), sizeof h);
  std::memcpy(h.magic, kMagic, sizeof kMagic);
  h.layout &= 1;
  h.pathLength = static_cast<std::uint32_t>(kBackupPath.size());
  std::memcpy(bytes->data(), &h, sizeof h);
  ChannelHead channels[kChannelCount];
  std::memcpy(channels, bytes->data() + sizeof h, sizeof channels);
  std::uint64_t intervals = 0;
  for (ChannelHead& c : channels) {
    // Small counts, so that the tables can lie inside the input.
    c.videoCount %= 4096;
    c.keyCount %= c.videoCount + 1;
    c.intervalCount %= c.keyCount + 1;
    intervals += c.intervalCount;
  }
  const std::uint64_t headBytes = HeadBytes(kBackupPath.size(), intervals);
  if (bytes->size() < headBytes + 8) bytes->resize(static_cast<std::size_t>(headBytes + 8), 0);
  std::memcpy(bytes->data() + kFixed, kBackupPath.data(), kBackupPath.size());
  std::uint64_t offset = headBytes + 8;
  for (ChannelHead& c : channels) {
    c.tablesOffset = offset;
    const std::uint64_t n = TablesBytes(c.videoCount, c.keyCount);
    if (offset + n <= bytes->size()) c.tablesSum = CheckSum(bytes->data() + offset, static_cast<std::size_t>(n)).Value();
    offset += n;
  }
  std::memcpy(bytes->data() + sizeof h, channels, sizeof channels);
  const std::uint64_t sum = CheckSum(bytes->data(), static_cast<std::size_t>(headBytes)).Value();
  std::memcpy(bytes->data() + headBytes, &sum, 8);
}

bool IsListed(std::span<const VideoEntry> video, std::span<const FileIndex::Key> keys,
              std::int64_t p, bool keyOnly) {
  if (p == kNoPosition) return true;
  if (keyOnly)
    return std::any_of(keys.begin(), keys.end(), [&](const FileIndex::Key& k) { return static_cast<std::int64_t>(k.offset) == p; });
  return std::any_of(video.begin(), video.end(), [&](const VideoEntry& e) { return static_cast<std::int64_t>(e.offset) == p; });
}

void Ask(const FileIndex& index) {
  for (int ch = -1; ch <= kChannelCount; ++ch) {
    const auto keys = index.Keys(ch);
    const auto video = ch >= 0 && ch < kChannelCount ? index.Scan().channels[static_cast<std::size_t>(ch)]
                                                     : std::span<const VideoEntry>();
    std::vector<std::int32_t> times;
    for (const auto& in : index.Intervals(ch)) times.insert(times.end(), {in.start, in.end});
    for (const auto& k : keys) times.push_back(k.time);
    if (times.size() > 64) times.resize(64);
    times.insert(times.end(), {INT32_MIN, -1, 0, INT32_MAX});
    for (const std::int32_t t : times) {
      if (!IsListed(video, keys, index.PositionAtTime(ch, t), true)) Broken("position at a time", t);
      if (!IsListed(video, keys, index.NextPosition(ch, t, kNoPosition), true)) Broken("next by time", t);
      const std::int64_t back = index.PreviousPosition(ch, t, kNoPosition);
      if (!IsListed(video, keys, back, true)) Broken("previous by time", back);
    }
    for (std::size_t i = 0; i < video.size() && i < 64; ++i) {
      // Damaged tables may hold any offset: a position not above 0 asks by time.
      const auto p = static_cast<std::int64_t>(video[i].offset & 0x3FFFFFFFFFFFFFFFull);
      if (!IsListed(video, keys, index.NextPosition(ch, video[i].time, p + 1), false)) Broken("next", p);
      const std::int64_t prev = index.PreviousPosition(ch, video[i].time, p);
      if (!IsListed(video, keys, prev, true)) Broken("previous", p);
    }
  }
}

// Reads the bytes as a cache file and asks the index it gives, if any.
void ReadAndAsk(const std::vector<std::uint8_t>& bytes) {
  FILE* f = std::fopen(CachePath().c_str(), "wb");
  if (!f) std::abort();
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) std::abort();
  std::fclose(f);
  // The identity the bytes claim, so that only the checks of the reader decide.
  Head h{};
  if (bytes.size() >= sizeof h) std::memcpy(&h, bytes.data(), sizeof h);
  auto cached =
      IndexCache::OpenFile(CachePath(), kBackupPath, {h.size, h.mtimeNs, h.ctimeNs, h.print});
  if (!cached) return;
  auto index = FileIndex::Lazy(kBackupPath, cached->layout, cached->size, std::move(cached->intervals),
                               std::move(cached->tables), {});
  Ask(*index);
  // The program's questions over the file's days (a few of them).
  const auto medium = MediumIndex::Build(0, {index});
  std::int64_t day = -1;
  for (int ch = 0; ch < kChannelCount && day < 0; ++ch)
    for (const auto& in : index->Intervals(ch)) day = UtcDayNumber(in.start);
  if (day >= 0) {
    (void)medium->TimeState(day * 86400);
    (void)medium->FileData(day * 86400 + 43200);
    (void)medium->DayState(2024, 3);
  }
}

// The stored cache of a scan loads and answers as the index built from the scan in memory.
void RoundTrip(std::span<const std::uint8_t> file, RecordLayout layout, std::uint64_t choice,
               bool reseal) {
  MemorySource source(file);
  FileScan scan = RecordScanner::Scan(source, layout);
  const auto built = FileIndex::Build(kBackupPath, scan, {});
  const FileStamp stamp{scan.size, 1710410400123456789, 1710410460987654321};
  if (!IndexCache::Store(kBackupPath, stamp, scan)) Broken("store", 0);
  auto cached = IndexCache::Open(kBackupPath, stamp);
  if (!cached) Broken("own cache rejected", 0);
  const auto loaded = FileIndex::Lazy(kBackupPath, cached->layout, cached->size,
                                      std::move(cached->intervals), std::move(cached->tables), {});
  g_diagnostics = 0;
  for (int ch = 0; ch < kChannelCount; ++ch) {
    const auto& a = built->Intervals(ch);
    const auto& b = loaded->Intervals(ch);
    if (a.size() != b.size()) Broken("intervals", ch);
    for (std::size_t i = 0; i < a.size(); ++i)
      if (a[i].start != b[i].start || a[i].end != b[i].end || a[i].firstKey != b[i].firstKey ||
          a[i].lastKey != b[i].lastKey)
        Broken("interval", static_cast<std::int64_t>(i));
    for (const VideoEntry& e : scan.channels[static_cast<std::size_t>(ch)]) {
      const auto p = static_cast<std::int64_t>(e.offset);
      if (built->PositionAtTime(ch, e.time) != loaded->PositionAtTime(ch, e.time) ||
          built->NextPosition(ch, e.time, p + 1) != loaded->NextPosition(ch, e.time, p + 1) ||
          built->NextPosition(ch, e.time, 0) != loaded->NextPosition(ch, e.time, 0) ||
          built->PreviousPosition(ch, e.time, p) != loaded->PreviousPosition(ch, e.time, p) ||
          built->PreviousPosition(ch, e.time, 0) != loaded->PreviousPosition(ch, e.time, 0))
        Broken("answer differs after the round trip", p);
    }
  }
  // Every table came from the cache itself (a failed sum would have asked for a rescan).
  if (g_diagnostics != 0) Broken("own tables rejected", g_diagnostics);
  std::ifstream in(IndexCache::FileFor(kBackupPath), std::ios::binary);
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.empty()) return;
  bytes[static_cast<std::size_t>(choice % bytes.size())] ^= static_cast<std::uint8_t>(1 + (choice >> 56) % 255);
  if (reseal) Reseal(&bytes);
  ReadAndAsk(bytes);
}

}  // namespace
}  // namespace korvelle::vault

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace korvelle;
  using namespace korvelle::vault;
  if (size == 0) return 0;
  (void)Folder();
  std::vector<std::uint8_t> bytes(data + 1, data + size);
  if (data[0] & 2) {
    std::uint64_t choice = 0xcbf29ce484222325ull;
    for (std::size_t i = 0; i < size; ++i) choice = (choice ^ data[i]) * 0x100000001b3ull;
    RoundTrip(bytes, data[0] & 4 ? RecordLayout::Short : RecordLayout::Long, choice, data[0] & 1);
    return 0;
  }
  if (data[0] & 1) Reseal(&bytes);
  ReadAndAsk(bytes);
  return 0;
}
