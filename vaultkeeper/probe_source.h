#pragma once
// A file read for a probe: in pieces sized to what the walk asks for (whole 16 KB blocks),
// without the system's read-ahead, and each byte read once however many layouts walk it. What
// was read is kept until the source goes; a probe reads at most a few megabytes.
//
// A walk that goes on from where the last read ended is read in pieces that double (up to
// 1 MB), the next one asked for ahead, but never past the end of the probe's walk: few reads,
// overlapping the walk, and none past the bytes a walk over the whole reach looks at.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "vaultkeeper/record_scanner.h"

namespace korvelle::vault {

class ProbeSource final : public ByteSource {
 public:
  static constexpr std::uint64_t kBlock = 16u << 10;
  static constexpr std::uint64_t kMostAhead = 1u << 20;

  // Opens read-only; nothing when the path is not a regular file that opens.
  static std::optional<ProbeSource> Open(const std::string& path);
  ProbeSource(ProbeSource&& other) noexcept;
  ProbeSource& operator=(ProbeSource&&) = delete;
  ~ProbeSource() override;

  std::uint64_t Size() const override { return stamp_.size; }
  const std::uint8_t* Window(std::uint64_t offset, std::size_t n) override;
  // The file as it was opened (its print taken where the file system needs one).
  const FileStamp& Stamp() const { return stamp_; }
  // Bytes read from the file by the probe's windows (the print not counted).
  std::uint64_t BytesRead() const { return bytesRead_; }

 private:
  ProbeSource(int fd, const FileStamp& stamp) : fd_(fd), stamp_(stamp) {}
  // Reads [from, to) into the pieces, joining a piece that ends at `from`; false on a short
  // read.
  bool Fill(std::uint64_t from, std::uint64_t to);

  int fd_ = -1;
  FileStamp stamp_;
  // Runs of the file read so far, by their start; they never overlap or touch.
  std::map<std::uint64_t, std::vector<std::uint8_t>> pieces_;
  std::uint64_t bytesRead_ = 0;
  std::uint64_t ahead_ = 4 * kBlock;  // the next read of a walk that goes on
};

}  // namespace korvelle::vault
