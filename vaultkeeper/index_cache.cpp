#include "vaultkeeper/index_cache.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <vector>

namespace korvelle::vault {
namespace {

// Cached arrays are read and summed in pieces of this size (a multiple of the sum's step).
constexpr std::size_t kReadPiece = 256u << 10;

constexpr char kMagic[8] = {'K', 'V', 'I', 'D', 'X', 0, 0, 3};

std::uint64_t Fnv1a(const std::string& s) {
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (const unsigned char c : s) h = (h ^ c) * 0x100000001b3ull;
  return h;
}

// Check sum of 64-bit words in eight independent lanes of running sums and sums of sums (the
// second makes it depend on the order), cheap enough to run over every cached array at each
// warm connect. It guards against damage, not against forgery. Fed in pieces, every piece but
// the last a multiple of kStep bytes, so that a load sums what it has just read while it is
// still in the processor's cache.
class CheckSum {
 public:
  static constexpr std::size_t kStep = 64;
  explicit CheckSum(std::size_t total) : total_(total) {}
  CheckSum(const void* p, std::size_t n) : total_(n) { Add(p, n); }

  void Add(const void* data, std::size_t n) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    std::size_t i = 0;
    for (; i + kStep <= n; i += kStep) {
      for (std::size_t k = 0; k < kStep / 8; ++k) {
        std::uint64_t w;
        std::memcpy(&w, p + i + 8 * k, 8);
        a_[k] += w;
        b_[k] += a_[k];
      }
    }
    for (; i < n; ++i) tail_ = (tail_ ^ p[i]) * 0x100000001b3ull;
  }
  std::uint64_t Value() const {
    std::uint64_t h = 0x9E3779B97F4A7C15ull ^ total_;
    for (std::size_t k = 0; k < kStep / 8; ++k) {
      h = (h ^ a_[k]) * 0xff51afd7ed558ccdull;
      h = (h ^ b_[k]) * 0xff51afd7ed558ccdull;
    }
    h = (h ^ tail_) * 0xff51afd7ed558ccdull;
    return h ^ (h >> 29);
  }

 private:
  std::uint64_t a_[kStep / 8] = {}, b_[kStep / 8] = {};
  std::uint64_t tail_ = 0xcbf29ce484222325ull;
  std::size_t total_;
};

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

void PutBytes(std::vector<std::uint8_t>* out, const void* p, std::size_t n) {
  const std::size_t at = out->size();
  out->resize(at + n);
  if (n) std::memcpy(out->data() + at, p, n);
}
template <class T>
void Put(std::vector<std::uint8_t>* out, const T& v) {
  PutBytes(out, &v, sizeof v);
}

class Reader {
 public:
  Reader(const std::uint8_t* p, std::size_t n) : p_(p), n_(n) {}
  template <class T>
  bool Get(T* v) {
    if (n_ - at_ < sizeof *v) return false;
    std::memcpy(v, p_ + at_, sizeof *v);
    at_ += sizeof *v;
    return true;
  }
  bool Bytes(void* out, std::size_t n) {
    if (n_ - at_ < n) return false;
    if (n) std::memcpy(out, p_ + at_, n);
    at_ += n;
    return true;
  }

 private:
  const std::uint8_t* p_;
  std::size_t n_;
  std::size_t at_ = 0;
};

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

std::optional<FileScan> IndexCache::Load(const std::string& backupPath, std::uint64_t size,
                                         std::int64_t mtimeNs) {
  const int fd = ::open(FileFor(backupPath).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::optional<FileScan> result;
  std::uint64_t at = 0;
  // Reads straight into the destination: the arrays are the bulk of the file.
  auto read = [&](void* out, std::size_t n) {
    std::size_t got = 0;
    while (got < n) {
      const ssize_t r = ::pread(fd, static_cast<std::uint8_t*>(out) + got, n - got,
                                static_cast<off_t>(at + got));
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) return false;
      got += static_cast<std::size_t>(r);
    }
    at += n;
    return true;
  };
  const std::size_t fixed = 8 + 4 + 8 + 8 + 4;
  std::vector<std::uint8_t> head(fixed);
  if (read(head.data(), fixed)) {
    std::uint32_t pathLength = 0;
    std::memcpy(&pathLength, head.data() + 28, 4);
    const std::size_t rest = pathLength + 4 + 8 * kChannelCount;
    if (pathLength == backupPath.size()) {
      head.resize(fixed + rest);
      std::uint64_t headSum = 0;
      if (read(head.data() + fixed, rest) && read(&headSum, 8) &&
          headSum == CheckSum(head.data(), head.size()).Value()) {
        Reader r(head.data(), head.size());
        char magic[8];
        std::uint32_t layout = 0;
        std::uint64_t storedSize = 0;
        std::int64_t storedMtime = 0;
        std::string path(pathLength, '\0');
        FileScan scan;
        std::uint64_t counts[kChannelCount];
        bool ok = r.Bytes(magic, 8) && std::memcmp(magic, kMagic, 8) == 0 && r.Get(&layout) &&
                  r.Get(&storedSize) && r.Get(&storedMtime) && r.Get(&pathLength) &&
                  r.Bytes(path.data(), pathLength) && r.Get(&scan.damagedStretches) &&
                  layout <= 1 && storedSize == size && storedMtime == mtimeNs && path == backupPath;
        std::uint64_t entries = 0;
        for (auto& c : counts) {
          ok = ok && r.Get(&c) && c <= size / 8;
          entries += ok ? c : 0;
        }
        // The file holds exactly the arrays the counts announce, each with its check sum.
        struct stat st {};
        ok = ok && ::fstat(fd, &st) == 0 &&
             static_cast<std::uint64_t>(st.st_size) ==
                 at + entries * sizeof(VideoEntry) + 8 * kChannelCount;
        // One block for all channels.
        std::shared_ptr<std::byte> block;
        if (ok) block = NewBlock(static_cast<std::size_t>(entries) * sizeof(VideoEntry));
        std::size_t used = 0;
        for (int ch = 0; ok && ch < kChannelCount; ++ch) {
          const auto count = static_cast<std::size_t>(counts[ch]);
          const std::size_t n = count * sizeof(VideoEntry);
          std::byte* data = block.get() + used;
          CheckSum sum(n);
          for (std::size_t done = 0; ok && done < n;) {
            const std::size_t piece = std::min(n - done, kReadPiece);
            ok = read(data + done, piece);
            sum.Add(data + done, piece);
            done += piece;
          }
          std::uint64_t stored = 0;
          ok = ok && read(&stored, 8) && stored == sum.Value();
          scan.channels[static_cast<std::size_t>(ch)] =
              std::span<const VideoEntry>(std::launder(reinterpret_cast<const VideoEntry*>(data)), count);
          used += n;
        }
        if (ok) {
          scan.storage = std::move(block);
          scan.layout = layout == 0 ? RecordLayout::Long : RecordLayout::Short;
          scan.size = storedSize;
          result = std::move(scan);
        }
      }
    }
  }
  ::close(fd);
  return result;
}

bool IndexCache::Store(const std::string& backupPath, std::int64_t mtimeNs, const FileScan& scan) {
  std::vector<std::uint8_t> out;
  std::size_t entries = 0;
  for (const auto& v : scan.channels) entries += v.size();
  out.reserve(128 + backupPath.size() + entries * sizeof(VideoEntry));
  PutBytes(&out, kMagic, sizeof kMagic);
  Put(&out, static_cast<std::uint32_t>(scan.layout == RecordLayout::Long ? 0 : 1));
  Put(&out, scan.size);
  Put(&out, mtimeNs);
  Put(&out, static_cast<std::uint32_t>(backupPath.size()));
  PutBytes(&out, backupPath.data(), backupPath.size());
  Put(&out, scan.damagedStretches);
  for (const auto& v : scan.channels) Put(&out, static_cast<std::uint64_t>(v.size()));
  Put(&out, CheckSum(out.data(), out.size()).Value());
  // Each array with its own check sum, so that a load reads it in place.
  for (const auto& v : scan.channels) {
    const std::size_t n = v.size() * sizeof(VideoEntry);
    PutBytes(&out, v.data(), n);
    Put(&out, CheckSum(v.data(), n).Value());
  }

  std::error_code ec;
  std::filesystem::create_directories(Folder(), ec);
  const std::string final = FileFor(backupPath);
  const std::string temp = final + ".tmp" + std::to_string(::getpid());
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  std::size_t done = 0;
  while (done < out.size()) {
    const ssize_t w = ::write(fd, out.data() + done, out.size() - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) break;
    done += static_cast<std::size_t>(w);
  }
  const bool ok = ::close(fd) == 0 && done == out.size();
  if (!ok || std::rename(temp.c_str(), final.c_str()) != 0) {
    std::remove(temp.c_str());
    return false;
  }
  return true;
}

}  // namespace korvelle::vault
