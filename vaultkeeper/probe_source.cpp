#include "vaultkeeper/probe_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <utility>

#include "platform/regular_file.h"

namespace korvelle::vault {

std::optional<ProbeSource> ProbeSource::Open(const std::string& path) {
  struct stat st {};
  const int fd = OpenRegularFile(path, &st);
  if (fd < 0) return std::nullopt;
  // A probe reads a small part of a file, often far from where it read before: read-ahead
  // would bring in what it never looks at (on a USB stick, seconds per medium).
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_RANDOM);
  return ProbeSource(fd, FileStamp::Take(fd, st));
}

ProbeSource::ProbeSource(ProbeSource&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      stamp_(other.stamp_),
      pieces_(std::move(other.pieces_)),
      bytesRead_(other.bytesRead_) {}

ProbeSource::~ProbeSource() {
  if (fd_ >= 0) ::close(fd_);
}

bool ProbeSource::Fill(std::uint64_t from, std::uint64_t to) {
  auto before = pieces_.lower_bound(from);
  std::vector<std::uint8_t>* piece = nullptr;
  if (before != pieces_.begin()) {
    auto p = std::prev(before);
    if (p->first + p->second.size() == from) piece = &p->second;
  }
  if (!piece) piece = &pieces_[from];
  const std::size_t at = piece->size();
  const auto n = static_cast<std::size_t>(to - from);
  piece->resize(at + n);
  std::size_t got = 0;
  while (got < n) {
    const ssize_t r =
        ::pread(fd_, piece->data() + at + got, n - got, static_cast<off_t>(from + got));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    got += static_cast<std::size_t>(r);
  }
  bytesRead_ += got;
  piece->resize(at + got);
  if (got < n) return false;
  // A piece that starts where this one now ends joins it.
  if (auto next = pieces_.find(to); next != pieces_.end()) {
    piece->insert(piece->end(), next->second.begin(), next->second.end());
    pieces_.erase(next);
  }
  return true;
}

const std::uint8_t* ProbeSource::Window(std::uint64_t offset, std::size_t n) {
  if (offset > stamp_.size || n > stamp_.size - offset) return nullptr;
  const std::uint64_t end = offset + n;
  for (int pass = 0; pass < 2; ++pass) {
    // The piece that holds the offset, if any.
    auto it = pieces_.upper_bound(offset);
    if (it != pieces_.begin()) {
      --it;
      if (end <= it->first + it->second.size()) return it->second.data() + (offset - it->first);
    }
    if (pass == 1) break;
    // Read the blocks of the window that are missing, each gap at once.
    std::uint64_t q = offset / kBlock * kBlock;
    const std::uint64_t last = std::min(stamp_.size, (end + kBlock - 1) / kBlock * kBlock);
    while (q < last) {
      auto held = pieces_.upper_bound(q);
      if (held != pieces_.begin()) {
        auto p = std::prev(held);
        if (q < p->first + p->second.size()) {
          q = p->first + p->second.size();
          continue;
        }
      }
      std::uint64_t gapEnd = held == pieces_.end() ? last : std::min(last, held->first);
      // A walk that goes on where the last read ended reads ahead of its window, up to the
      // end of the probe's walk.
      if (q > 0 && pieces_.count(q) == 0) {
        auto before = pieces_.lower_bound(q);
        if (before != pieces_.begin() &&
            std::prev(before)->first + std::prev(before)->second.size() == q) {
          const std::uint64_t walkEnd =
              (RecordScanner::kProbeWalkEnd + kBlock - 1) / kBlock * kBlock;
          std::uint64_t to = std::min({q + ahead_, stamp_.size, walkEnd});
          if (held != pieces_.end()) to = std::min(to, held->first);
          gapEnd = std::max(gapEnd, to);
          ahead_ = std::min(2 * ahead_, kMostAhead);
          // The piece after it is asked for now, so that reading it overlaps walking this one
          // (still within the walk's end: a walk that goes on reads it anyway).
          const std::uint64_t next = std::min({gapEnd + ahead_, stamp_.size, walkEnd});
          if (next > gapEnd)
            ::posix_fadvise(fd_, static_cast<off_t>(gapEnd), static_cast<off_t>(next - gapEnd),
                            POSIX_FADV_WILLNEED);
        }
      }
      if (!Fill(q, gapEnd)) return nullptr;  // the file shrank or cannot be read
      q = gapEnd;
    }
  }
  return nullptr;
}

}  // namespace korvelle::vault
