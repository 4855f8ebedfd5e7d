#include "vaultkeeper/index_cache.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <vector>

#include "platform/regular_file.h"
#include "vaultkeeper/index_cache_format.h"
#include "vaultkeeper/medium_locator.h"

namespace korvelle::vault {
namespace {

using namespace cachefile;

// A temporary file of a store is "<cache file>.tmp<pid>.<n>".
constexpr char kTempInfix[] = ".tmp";

// The process id in the name of a store's temporary file; nothing for any other name.
std::optional<pid_t> TempFileWriter(const std::string& name) {
  const std::size_t at = name.find(std::string(".idx") + kTempInfix);
  if (at == std::string::npos) return std::nullopt;
  std::size_t i = at + 4 + sizeof kTempInfix - 1;
  const std::size_t digits = i;
  long long pid = 0;
  for (; i < name.size() && name[i] >= '0' && name[i] <= '9' && pid < (1ll << 31); ++i)
    pid = pid * 10 + (name[i] - '0');
  if (i == digits || i >= name.size() || name[i] != '.' || i + 1 == name.size()) return std::nullopt;
  for (++i; i < name.size(); ++i)
    if (name[i] < '0' || name[i] > '9') return std::nullopt;
  if (pid <= 0 || pid >= (1ll << 31)) return std::nullopt;
  return static_cast<pid_t>(pid);
}

std::uint64_t Fnv1a(const std::string& s) {
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (const unsigned char c : s) h = (h ^ c) * 0x100000001b3ull;
  return h;
}

// The block that a load reads the cached arrays into, not filled first: every byte of it is
// read from the file. A large one is a mapping of its own, aligned so that the system may back
// it with huge pages: faulting tens of megabytes in page by page costs far more than reading
// them (most of all in a virtual machine).
std::shared_ptr<std::byte> NewBlock(std::size_t bytes) {
  constexpr std::size_t kHuge = 2u << 20;
  if (bytes >= kHuge) {
    const std::size_t length = (bytes + 4095) & ~std::size_t{4095};
    void* raw = ::mmap(nullptr, length + kHuge, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw != MAP_FAILED) {
      const auto start = reinterpret_cast<std::uintptr_t>(raw);
      const std::uintptr_t aligned = (start + kHuge - 1) & ~std::uintptr_t{kHuge - 1};
      const std::uintptr_t end = start + length + kHuge;
      if (aligned > start) ::munmap(raw, aligned - start);
      if (end > aligned + length) ::munmap(reinterpret_cast<void*>(aligned + length), end - aligned - length);
      ::madvise(reinterpret_cast<void*>(aligned), length, MADV_HUGEPAGE);
      return std::shared_ptr<std::byte>(reinterpret_cast<std::byte*>(aligned),
                                        [length](std::byte* b) { ::munmap(b, length); });
    }
  }
  return std::shared_ptr<std::byte>(new std::byte[std::max<std::size_t>(bytes, 1)],
                                    std::default_delete<std::byte[]>());
}

bool ReadAt(int fd, void* out, std::size_t n, std::uint64_t at) {
  std::size_t got = 0;
  while (got < n) {
    const ssize_t r = ::pread(fd, static_cast<std::uint8_t*>(out) + got, n - got,
                              static_cast<off_t>(at + got));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    got += static_cast<std::size_t>(r);
  }
  return true;
}

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// A regular file's size, or nothing.
std::optional<std::uint64_t> SizeOf(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return static_cast<std::uint64_t>(st.st_size);
}

struct Place {
  std::uint64_t video = 0, keys = 0, offset = 0, sum = 0;
};

// The tables of a channel laid out in `block` as the format says (sizes checked by the caller).
std::shared_ptr<const FileIndex::Tables> TablesIn(std::shared_ptr<const void> storage,
                                                  const std::byte* block, const Place& p) {
  auto t = std::make_shared<FileIndex::Tables>();
  const std::byte* at = block;
  t->video = {std::launder(reinterpret_cast<const VideoEntry*>(at)), static_cast<std::size_t>(p.video)};
  at += p.video * sizeof(VideoEntry);
  t->keys = {std::launder(reinterpret_cast<const FileIndex::Key*>(at)), static_cast<std::size_t>(p.keys)};
  at += p.keys * sizeof(FileIndex::Key);
  t->keyPrefixMax = {std::launder(reinterpret_cast<const std::int32_t*>(at)), static_cast<std::size_t>(p.keys)};
  at += p.keys * 4;
  t->keySuffixMin = {std::launder(reinterpret_cast<const std::int32_t*>(at)), static_cast<std::size_t>(p.keys)};
  t->storage = std::move(storage);
  return t;
}

// A channel's tables from the cache file, read in one go when first asked for. The file is
// opened again by name and its size and the tables' sum checked, so a cache replaced or cut
// short since the connect is noticed; the backup file is then scanned again.
class CacheTables final : public FileIndex::TableSource {
 public:
  CacheTables(std::string cachePath, std::uint64_t fileBytes, std::array<Place, kChannelCount> places,
              std::string backupPath, RecordLayout layout, const FileStamp& stamp)
      : cachePath_(std::move(cachePath)), fileBytes_(fileBytes), places_(places),
        backupPath_(std::move(backupPath)), layout_(layout), stamp_(stamp) {}

  std::shared_ptr<const FileIndex::Tables> Load(int channel) const override {
    if (auto t = FromCache(channel)) return t;
    Diagnose("the index cache of " + backupPath_ + " changed or cannot be read: scanning again");
    return Rescan(channel);
  }

 private:
  std::shared_ptr<const FileIndex::Tables> FromCache(int channel) const {
    const Place& p = places_[static_cast<std::size_t>(channel)];
    const Fd fd(OpenRegularFile(cachePath_));
    if (fd.get() < 0 || SizeOf(fd.get()) != fileBytes_) return nullptr;
    const std::uint64_t bytes = TablesBytes(p.video, p.keys);
    std::shared_ptr<std::byte> block = NewBlock(static_cast<std::size_t>(bytes));
    if (!ReadAt(fd.get(), block.get(), static_cast<std::size_t>(bytes), p.offset) ||
        CheckSum(block.get(), static_cast<std::size_t>(bytes)).Value() != p.sum)
      return nullptr;
    const std::byte* data = block.get();
    return TablesIn(std::move(block), data, p);
  }

  std::shared_ptr<const FileIndex::Tables> Rescan(int channel) const {
    auto source = FileSource::Open(backupPath_);
    if (!source || source->Stamp() != stamp_) return nullptr;
    auto scan = std::make_shared<FileScan>(RecordScanner::Scan(*source, layout_));
    const auto video = scan->channels[static_cast<std::size_t>(channel)];
    auto built = std::make_shared<FileIndex::ChannelBuild>(FileIndex::BuildChannel(video));
    const Place& p = places_[static_cast<std::size_t>(channel)];
    if (video.size() != p.video || built->keys.size() != p.keys) return nullptr;
    auto t = std::make_shared<FileIndex::Tables>();
    t->video = video;
    t->keys = built->keys;
    t->keyPrefixMax = built->keyPrefixMax;
    t->keySuffixMin = built->keySuffixMin;
    t->storage = std::make_shared<std::pair<std::shared_ptr<FileScan>, std::shared_ptr<FileIndex::ChannelBuild>>>(
        std::move(scan), std::move(built));
    return t;
  }

  std::string cachePath_;
  std::uint64_t fileBytes_;
  std::array<Place, kChannelCount> places_;
  std::string backupPath_;
  RecordLayout layout_;
  FileStamp stamp_;
};

template <class T>
void Put(std::vector<std::uint8_t>* out, const T& v) {
  const std::size_t at = out->size();
  out->resize(at + sizeof v);
  std::memcpy(out->data() + at, &v, sizeof v);
}

// Sums bytes fed in pieces of any size (the check sum takes whole steps but for the last).
class StreamSum {
 public:
  explicit StreamSum(std::size_t total) : sum_(total) {}
  void Feed(const void* data, std::size_t n) {
    if (n == 0) return;  // an empty array may have no address
    const auto* p = static_cast<const std::uint8_t*>(data);
    if (carried_ > 0) {
      const std::size_t take = std::min(CheckSum::kStep - carried_, n);
      std::memcpy(carry_ + carried_, p, take);
      carried_ += take, p += take, n -= take;
      if (carried_ < CheckSum::kStep) return;
      sum_.Add(carry_, CheckSum::kStep);
      carried_ = 0;
    }
    const std::size_t whole = n - n % CheckSum::kStep;
    sum_.Add(p, whole);
    std::memcpy(carry_, p + whole, n - whole);
    carried_ = n - whole;
  }
  std::uint64_t Value() {
    sum_.Add(carry_, carried_);
    carried_ = 0;
    return sum_.Value();
  }

 private:
  CheckSum sum_;
  std::uint8_t carry_[CheckSum::kStep];
  std::size_t carried_ = 0;
};

bool WriteAll(int fd, const std::uint8_t* p, std::size_t n) {
  std::size_t done = 0;
  while (done < n) {
    const ssize_t w = ::write(fd, p + done, n - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    done += static_cast<std::size_t>(w);
  }
  return true;
}

// Writes a cache file under a temporary name of its own and renames it, so that a reader
// (another process included) never sees half a file.
template <class Write>
bool WriteCacheFile(const std::string& final, Write&& write) {
  std::error_code ec;
  std::filesystem::create_directories(IndexCache::Folder(), ec);
  // A name of its own per writer: two processes, or two connects of one, may store at once.
  static std::atomic<unsigned> serial{0};
  std::string temp;
  int fd = -1;
  for (int attempt = 0; attempt < 3 && fd < 0; ++attempt) {
    temp = final + kTempInfix + std::to_string(::getpid()) + "." + std::to_string(serial++);
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    // Locked until the rename: a sweep leaves a locked file alone. One that took the name
    // between the open and the lock (it could not see that this process runs) unlinked it:
    // then another name.
    ::flock(fd, LOCK_EX);
    struct stat mine {}, named {};
    if (::fstat(fd, &mine) != 0 || ::stat(temp.c_str(), &named) != 0 ||
        mine.st_ino != named.st_ino || mine.st_dev != named.st_dev) {
      ::close(fd);
      fd = -1;
    }
  }
  if (fd < 0) return false;
  // The lock belongs to the open file, so it outlives the close that reports write errors
  // (on a network file system the data is flushed there) until the rename is done.
  const int held = ::dup(fd);
  bool ok = held >= 0 && write(fd);
  ok = ::close(fd) == 0 && ok;
  bool renamed = ok && std::rename(temp.c_str(), final.c_str()) == 0;
  // A folder in the cache file's place (the name is ours) would keep every later store from
  // landing, and every connect would do the work again: it goes.
  struct stat there {};
  if (ok && !renamed && ::lstat(final.c_str(), &there) == 0 && S_ISDIR(there.st_mode)) {
    std::filesystem::remove_all(final, ec);
    renamed = std::rename(temp.c_str(), final.c_str()) == 0;
  }
  if (!renamed) {
    std::remove(temp.c_str());
    if (held >= 0) ::close(held);
    return false;
  }
  ::close(held);
  return true;
}

// A folder's list of probe answers is bounded: a folder of a hundred thousand files fits.
constexpr std::size_t kMaxListBytes = 16u << 20;

std::string ListFileFor(const std::string& folder) {
  char name[32];
  std::snprintf(name, sizeof name, "%016llx.dir.idx",
                static_cast<unsigned long long>(Fnv1a(folder)));
  return IndexCache::Folder() + "/" + name;
}

}  // namespace

std::string IndexCache::Folder() {
  const char* xdg = std::getenv("XDG_CACHE_HOME");
  std::string base;
  if (xdg && *xdg) {
    base = xdg;
  } else {
    const char* home = std::getenv("HOME");
    base = std::string(home ? home : "/tmp") + "/.cache";
  }
  return base + "/korvelle/vaultkeeper";
}

std::string IndexCache::FileFor(const std::string& backupPath) {
  char name[32];
  std::snprintf(name, sizeof name, "%016llx.idx",
                static_cast<unsigned long long>(Fnv1a(backupPath)));
  return Folder() + "/" + name;
}

std::optional<CachedIndex> IndexCache::Open(const std::string& backupPath, const FileStamp& stamp) {
  return OpenFile(FileFor(backupPath), backupPath, stamp);
}

std::optional<CachedIndex> IndexCache::OpenFile(const std::string& cachePath,
                                                const std::string& backupPath,
                                                const FileStamp& stamp) {
  const Fd fd(OpenRegularFile(cachePath));
  if (fd.get() < 0) return std::nullopt;
  const auto fileBytes = SizeOf(fd.get());
  constexpr std::uint64_t kFixed = sizeof(Head) + sizeof(ChannelHead) * kChannelCount;
  if (!fileBytes || *fileBytes < kFixed + 8) return std::nullopt;
  // One read holds the head and intervals of a usual file.
  std::vector<std::uint8_t> head(static_cast<std::size_t>(std::min<std::uint64_t>(*fileBytes, 64u << 10)));
  if (!ReadAt(fd.get(), head.data(), head.size(), 0)) return std::nullopt;
  Head h;
  std::memcpy(&h, head.data(), sizeof h);
  if (std::memcmp(h.magic, kMagic, sizeof kMagic) != 0 || h.layout > 1 || h.size != stamp.size ||
      h.mtimeNs != stamp.mtimeNs || h.ctimeNs != stamp.ctimeNs || h.print != stamp.print ||
      h.pathLength != backupPath.size())
    return std::nullopt;
  ChannelHead channels[kChannelCount];
  std::memcpy(channels, head.data() + sizeof(Head), sizeof channels);
  std::uint64_t intervals = 0;
  for (const ChannelHead& c : channels) {
    // Each bound keeps the sums below far from overflow.
    if (c.videoCount > *fileBytes / sizeof(VideoEntry) || c.keyCount > c.videoCount ||
        c.intervalCount > c.keyCount)
      return std::nullopt;
    intervals += c.intervalCount;
  }
  const std::uint64_t headBytes = HeadBytes(h.pathLength, intervals);
  if (headBytes + 8 > *fileBytes) return std::nullopt;
  if (head.size() < headBytes + 8) {
    const std::size_t had = head.size();
    head.resize(static_cast<std::size_t>(headBytes + 8));
    if (!ReadAt(fd.get(), head.data() + had, head.size() - had, had)) return std::nullopt;
  }
  std::uint64_t headSum = 0;
  std::memcpy(&headSum, head.data() + headBytes, 8);
  if (headSum != CheckSum(head.data(), static_cast<std::size_t>(headBytes)).Value() ||
      std::memcmp(head.data() + kFixed, backupPath.data(), backupPath.size()) != 0)
    return std::nullopt;

  CachedIndex cached;
  cached.layout = h.layout == 0 ? RecordLayout::Long : RecordLayout::Short;
  cached.size = h.size;
  cached.damagedStretches = h.damagedStretches;
  std::array<Place, kChannelCount> places;
  const std::uint8_t* at = head.data() + kFixed + Pad8(h.pathLength);
  std::uint64_t offset = headBytes + 8;
  for (int ch = 0; ch < kChannelCount; ++ch) {
    const ChannelHead& c = channels[ch];
    auto& list = cached.intervals[static_cast<std::size_t>(ch)];
    list.reserve(static_cast<std::size_t>(c.intervalCount));
    for (std::uint64_t i = 0; i < c.intervalCount; ++i, at += sizeof(CachedInterval)) {
      CachedInterval ci;
      std::memcpy(&ci, at, sizeof ci);
      if (ci.start > ci.end || ci.firstKey > ci.lastKey || ci.lastKey >= c.keyCount ||
          (!list.empty() && ci.start < list.back().start))
        return std::nullopt;
      FileIndex::Interval in;
      in.start = ci.start, in.end = ci.end, in.firstKey = ci.firstKey, in.lastKey = ci.lastKey;
      list.push_back(in);
    }
    if (c.tablesOffset != offset) return std::nullopt;
    places[static_cast<std::size_t>(ch)] = {c.videoCount, c.keyCount, c.tablesOffset, c.tablesSum};
    offset += TablesBytes(c.videoCount, c.keyCount);
    if (offset > *fileBytes) return std::nullopt;
  }
  // Exactly the tables the counts announce: a file cut short is caught here, before use.
  if (offset != *fileBytes) return std::nullopt;
  cached.tables = std::make_shared<CacheTables>(cachePath, *fileBytes, places, backupPath,
                                                cached.layout, stamp);
  return cached;
}

std::optional<FileScan> IndexCache::Load(const std::string& backupPath, const FileStamp& stamp) {
  auto cached = Open(backupPath, stamp);
  if (!cached) return std::nullopt;
  FileScan scan;
  scan.layout = cached->layout;
  scan.size = cached->size;
  scan.damagedStretches = cached->damagedStretches;
  auto held = std::make_shared<std::vector<std::shared_ptr<const FileIndex::Tables>>>();
  for (int ch = 0; ch < kChannelCount; ++ch) {
    auto t = cached->tables->Load(ch);
    if (!t) return std::nullopt;
    scan.channels[static_cast<std::size_t>(ch)] = t->video;
    held->push_back(std::move(t));
  }
  scan.storage = std::move(held);
  return scan;
}

bool IndexCache::Store(const std::string& backupPath, const FileStamp& stamp,
                       const FileScan& scan) {
  // Each channel's tables are written from where they lie, in the file's order: the pieces
  // of one channel are summed as one.
  struct Piece {
    const void* data;
    std::size_t bytes;
  };
  static constexpr std::uint8_t kZeros[8] = {};
  std::vector<FileIndex::ChannelBuild> built(kChannelCount);
  std::vector<std::array<Piece, 5>> pieces(kChannelCount);
  ChannelHead channels[kChannelCount] = {};
  std::uint64_t intervals = 0;
  for (int ch = 0; ch < kChannelCount; ++ch) {
    const auto video = scan.channels[static_cast<std::size_t>(ch)];
    FileIndex::ChannelBuild& b = built[static_cast<std::size_t>(ch)];
    b = FileIndex::BuildChannel(video);
    const std::size_t used = video.size_bytes() + b.keys.size() * (sizeof(FileIndex::Key) + 8);
    const std::uint64_t total = TablesBytes(video.size(), b.keys.size());
    auto& p = pieces[static_cast<std::size_t>(ch)];
    p = {Piece{video.data(), video.size_bytes()}, Piece{b.keys.data(), b.keys.size() * sizeof(FileIndex::Key)},
         Piece{b.keyPrefixMax.data(), b.keyPrefixMax.size() * 4}, Piece{b.keySuffixMin.data(), b.keySuffixMin.size() * 4},
         Piece{kZeros, static_cast<std::size_t>(total - used)}};
    StreamSum sum(static_cast<std::size_t>(total));
    for (const Piece& q : p) sum.Feed(q.data, q.bytes);
    channels[ch] = {video.size(), b.keys.size(), b.intervals.size(), 0, sum.Value()};
    intervals += b.intervals.size();
  }
  std::vector<std::uint8_t> head;
  const std::uint64_t headBytes = HeadBytes(backupPath.size(), intervals);
  head.reserve(static_cast<std::size_t>(headBytes + 8));
  std::uint64_t offset = headBytes + 8;
  for (ChannelHead& c : channels) {
    c.tablesOffset = offset;
    offset += TablesBytes(c.videoCount, c.keyCount);
  }
  Head h{};
  std::memcpy(h.magic, kMagic, sizeof kMagic);
  h.layout = scan.layout == RecordLayout::Long ? 0 : 1;
  h.damagedStretches = scan.damagedStretches;
  h.size = scan.size;
  h.mtimeNs = stamp.mtimeNs;
  h.ctimeNs = stamp.ctimeNs;
  h.print = stamp.print;
  h.pathLength = static_cast<std::uint32_t>(backupPath.size());
  Put(&head, h);
  for (const ChannelHead& c : channels) Put(&head, c);
  head.insert(head.end(), backupPath.begin(), backupPath.end());
  head.resize(static_cast<std::size_t>(Pad8(head.size())), 0);
  for (const FileIndex::ChannelBuild& b : built)
    for (const FileIndex::Interval& in : b.intervals)
      Put(&head, CachedInterval{in.start, in.end, in.firstKey, in.lastKey});
  Put(&head, CheckSum(head.data(), head.size()).Value());

  return WriteCacheFile(FileFor(backupPath), [&](int fd) {
    bool ok = WriteAll(fd, head.data(), head.size());
    for (const auto& p : pieces)
      for (const Piece& q : p)
        ok = ok && WriteAll(fd, static_cast<const std::uint8_t*>(q.data), q.bytes);
    return ok;
  });
}

std::vector<ProbeAnswer> IndexCache::ProbeAnswers(const std::string& folder) {
  std::vector<ProbeAnswer> answers;
  const auto text = ReadRegularFile(ListFileFor(folder), kMaxListBytes);
  if (!text || text->size() < sizeof(ListHead) + 8) return answers;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text->data());
  const std::size_t summed = text->size() - 8;
  std::uint64_t sum = 0;
  std::memcpy(&sum, bytes + summed, 8);
  ListHead h;
  std::memcpy(&h, bytes, sizeof h);
  if (std::memcmp(h.magic, kListMagic, sizeof kListMagic) != 0 ||
      sum != CheckSum(bytes, summed).Value())
    return answers;
  std::size_t at = sizeof h;
  for (std::uint64_t i = 0; i < h.count; ++i) {
    ListEntry e;
    if (summed - at < sizeof e) return {};
    std::memcpy(&e, bytes + at, sizeof e);
    at += sizeof e;
    if (e.pathLength > summed - at || e.layout < -1 || e.layout > 1) return {};
    ProbeAnswer a;
    a.path.assign(text->data() + at, e.pathLength);
    a.stamp = {e.size, e.mtimeNs, e.ctimeNs, e.print};
    if (e.layout >= 0) a.layout = e.layout == 0 ? RecordLayout::Long : RecordLayout::Short;
    answers.push_back(std::move(a));
    at += static_cast<std::size_t>(Pad8(e.pathLength));
    if (at > summed) return {};
  }
  return at == summed ? answers : std::vector<ProbeAnswer>();
}

bool IndexCache::StoreProbeAnswers(const std::string& folder,
                                   const std::vector<ProbeAnswer>& answers) {
  std::vector<std::uint8_t> out;
  ListHead h{};
  std::memcpy(h.magic, kListMagic, sizeof kListMagic);
  h.count = answers.size();
  Put(&out, h);
  for (const ProbeAnswer& a : answers) {
    Put(&out, ListEntry{a.stamp.size, a.stamp.mtimeNs, a.stamp.ctimeNs, a.stamp.print,
                        static_cast<std::uint32_t>(a.path.size()),
                        !a.layout ? -1 : (*a.layout == RecordLayout::Long ? 0 : 1)});
    out.insert(out.end(), a.path.begin(), a.path.end());
    out.resize(static_cast<std::size_t>(Pad8(out.size())), 0);
  }
  Put(&out, CheckSum(out.data(), out.size()).Value());
  if (out.size() > kMaxListBytes) return false;
  return WriteCacheFile(ListFileFor(folder),
                        [&](int fd) { return WriteAll(fd, out.data(), out.size()); });
}

void IndexCache::RemoveAbandonedWrites() {
  const std::string folder = Folder();
  std::error_code ec;
  for (auto it = std::filesystem::directory_iterator(folder, ec);
       !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    const std::string name = it->path().filename().string();
    const std::optional<pid_t> writer = TempFileWriter(name);
    if (!writer || *writer == ::getpid()) continue;
    // Its process still runs (or runs under another user): it may be writing.
    if (::kill(*writer, 0) == 0 || errno != ESRCH) continue;
    const std::string path = folder + "/" + name;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
    if (fd < 0) continue;
    struct stat st {};
    // A writer of another pid namespace shows as gone, but holds its file locked.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
      ::unlink(path.c_str());
    ::close(fd);
  }
}

}  // namespace korvelle::vault
