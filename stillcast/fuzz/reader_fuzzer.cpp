// libFuzzer target: any bytes as a backup file, read by the export frame reader in both layouts
// for the channel of its first record. Beyond not crashing or hanging, every call must make progress: each
// frame handed on lies after the one before, is a whole video record of that channel in the
// data, and carries that record's payload; the walk never passes the end and the end stays
// the end.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>

#include "stillcast/export_frame_reader.h"

namespace {

using namespace korvelle;
using korvelle::stillcast::ChannelFrame;
using korvelle::stillcast::ExportFrameReader;

[[noreturn]] void Broken(const char* what, std::uint64_t at) {
  std::fprintf(stderr, "reader fuzzer: %s: %llu\n", what, static_cast<unsigned long long>(at));
  std::abort();
}

void CheckChannel(int fd, std::span<const std::uint8_t> data, std::int32_t dvrType,
                  std::int32_t channel) {
  const RecordLayout layout = ExportLayoutForDvrType(dvrType);
  const std::size_t head = VideoHeaderSize(layout);
  ExportFrameReader reader(fd, dvrType, channel);
  ChannelFrame frame;
  std::uint64_t calls = 0;
  bool first = true;
  std::uint64_t last = 0;
  while (reader.ReadNextChannelFrame(&frame)) {
    if (++calls > data.size() / BackupRecordHead::kSize + 1) Broken("more frames than records fit", calls);
    const std::uint64_t at = reader.FrameRecord();
    if (!first && at <= last) Broken("no progress", at);
    first = false;
    last = at;
    if (reader.NextRecord() <= at || reader.NextRecord() > data.size()) Broken("walk position", at);
    if (at > data.size() || data.size() - at < head) Broken("header past the end", at);
    const std::uint32_t tag = LoadU32LE(data.data() + at);
    if (ExportRecordKind(tag) != RecordKind::VideoFrame || TagChannel(tag) != channel)
      Broken("not a video record of the channel", at);
    const std::uint64_t stored = StoredPayloadLength(layout, LoadU32LE(data.data() + at + 4));
    if (stored > data.size() - at - head) Broken("payload past the end", at);
    if (frame.Length > ExportFrameReader::kFrameBufferSize) Broken("frame too long", at);
    // The payload is the frame's tail (a VOL header may stand in front of it).
    if (frame.Length != stored && frame.Length != stored + kVolHeaderSize) Broken("frame length", at);
    if (std::memcmp(reader.FrameData() + (frame.Length - stored), data.data() + at + head, stored) != 0)
      Broken("frame bytes", at);
  }
  if (reader.ReadNextChannelFrame(&frame)) Broken("a frame after the end", reader.FrameRecord());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const int fd = ::memfd_create("backup", MFD_CLOEXEC);
  if (fd < 0) std::abort();
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd, data + done, size - done);
    if (n <= 0) std::abort();
    done += static_cast<std::size_t>(n);
  }
  const std::span<const std::uint8_t> bytes(data, size);
  // The channel of the first record (where there is one), so that its frames are read.
  const std::int32_t channel = size >= 4 ? TagChannel(LoadU32LE(data)) & 0xF : 0;
  for (const std::int32_t dvrType : {1, 2}) CheckChannel(fd, bytes, dvrType, channel);
  ::close(fd);
  return 0;
}
