#include "vaultkeeper/index_cache.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

namespace korvelle::vault {
namespace {

constexpr char kMagic[8] = {'K', 'V', 'I', 'D', 'X', 0, 0, 2};

std::uint64_t Fnv1a(const std::string& s) {
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (const unsigned char c : s) h = (h ^ c) * 0x100000001b3ull;
  return h;
}

// Word-at-a-time check sum; fast enough not to matter next to reading the file.
std::uint64_t CheckSum(const std::uint8_t* p, std::size_t n) {
  std::uint64_t h = 0x9E3779B97F4A7C15ull ^ n;
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t w;
    std::memcpy(&w, p + i, 8);
    h = (h ^ w) * 0xff51afd7ed558ccdull;
    h ^= h >> 32;
  }
  for (; i < n; ++i) h = (h ^ p[i]) * 0x100000001b3ull;
  return h ^ (h >> 29);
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
          headSum == CheckSum(head.data(), head.size())) {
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
        for (auto& c : counts) ok = ok && r.Get(&c) && c <= size / 8;
        for (int ch = 0; ok && ch < kChannelCount; ++ch) {
          auto& v = scan.channels[static_cast<std::size_t>(ch)];
          v.resize(static_cast<std::size_t>(counts[ch]));
          std::uint64_t sum = 0;
          const std::size_t n = v.size() * sizeof(VideoEntry);
          ok = read(v.data(), n) && read(&sum, 8) &&
               sum == CheckSum(reinterpret_cast<const std::uint8_t*>(v.data()), n);
        }
        if (ok) {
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
  Put(&out, CheckSum(out.data(), out.size()));
  // Each array with its own check sum, so that a load reads it in place.
  for (const auto& v : scan.channels) {
    const std::size_t n = v.size() * sizeof(VideoEntry);
    PutBytes(&out, v.data(), n);
    Put(&out, CheckSum(reinterpret_cast<const std::uint8_t*>(v.data()), n));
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
