// The reader over generated backup files of both layouts, frame by frame against the
// generator's manifest. The file manager is the shared fake, scripted from the manifest
// (our own file manager is not built yet).
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "common/backup_record.h"
#include "common/vol_header_table.h"
#include "source/tests/manifest_script.h"
#include "source/tests/reader_test_support.h"
#include "tools/mediagen/mediagen.h"

namespace korvelle {
namespace {

std::vector<std::uint8_t> Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Expected delay from this frame's tick to the next one's, capped at 15000 in both layouts. Long
// layout: the unsigned difference is read as signed, so cur 1000 and next 1040 give 40, and cur
// 100 and next 90 give -10. Short layout: both ticks are read as signed 32-bit, and a next tick
// that is not later gives 1, so 500 and 500 give 1.
int ExpectedDelay(mediagen::Layout layout, std::uint32_t cur, std::uint32_t next) {
  if (layout == mediagen::Layout::Long) {
    const auto d = static_cast<std::int32_t>(next - cur);
    return d > 15000 ? 15000 : d;
  }
  // The ticks are widened to 64 bits so that n - c cannot overflow even when the signed ticks are
  // far apart.
  const std::int64_t c = static_cast<std::int32_t>(cur), n = static_cast<std::int32_t>(next);
  const std::int64_t d = n > c ? n - c : 1;
  return static_cast<int>(d > 15000 ? 15000 : d);
}

TEST(BackupStreamReaderGenerated, ForwardPlayMatchesTheManifest) {
  for (const mediagen::Layout layout : {mediagen::Layout::Long, mediagen::Layout::Short}) {
    SCOPED_TRACE(layout == mediagen::Layout::Long ? "long" : "short");
    const std::string folder = korvelle::testing::TempDir() +
                               (layout == mediagen::Layout::Long ? "/long" : "/short");
    mediagen::Manifest manifest;
    std::string error;
    ASSERT_TRUE(mediagen::GenerateMedium(mediagen::TinyMedium(layout), folder, &manifest, &error))
        << error;
    ASSERT_EQ(manifest.files.size(), 1u);
    const mediagen::ManifestFile& file = manifest.files[0];
    const std::string path = folder + "/" + file.path;
    // Slurp returns an empty vector when the file cannot be opened. Payload comparisons below
    // index into these bytes by manifest offset.
    const std::vector<std::uint8_t> bytes = Slurp(path);
    const RecordLayout recordLayout =
        layout == mediagen::Layout::Long ? RecordLayout::Long : RecordLayout::Short;

    for (const int channel : {0, 1}) {
      SCOPED_TRACE(channel);
      const auto frames = korvelle::testing::ChannelFrames(file, channel);
      ASSERT_GT(frames.size(), 20u);
      auto vault = korvelle::testing::FakeVaultkeeper::Create();
      // The fake must be scripted before OpenFile and the position lookup below, because the
      // reader asks the fake for those positions.
      korvelle::testing::ScriptFromManifest(vault.Get(), file, layout, channel);

      CBackupStreamReader reader;
      ASSERT_TRUE(reader.Open(path));
      reader.SetVaultkeeperObject(vault.Get());
      reader.SetDvrType(manifest.dvrType);
      reader.SetChannelIndex(channel);
      reader.SetCurrentTime(static_cast<std::int32_t>(file.startTime));
      reader.SetPlaybackMode(1);
      ASSERT_TRUE(reader.OpenFile());
      // The walk starts wherever the fake answers for the file's start time, which is the
      // channel's first record.
      reader.SetVideoPosition(reader.LookupPositionAtTime(reader.GetCurrentTime()));

      std::vector<std::uint8_t> buffer(CBackupStreamReader::kFrameBufferSize);
      std::size_t index = 0;
      int sizeChanges = 0;
      int lastWidth = reader.GetWidth();
      // An S_FALSE result is skipped without advancing index. Any result other than S_OK or
      // S_FALSE ends the walk. The guard caps the number of calls so a reader that keeps answering
      // S_FALSE cannot hang the test.
      for (int guard = 0; guard < 100000; ++guard) {
        Read r;
        r.hr = reader.ReadVideoFrame(buffer.data(), &r.length, &r.kind, &r.seconds, &r.ms,
                                     &r.delay);
        if (r.hr == S_FALSE) continue;
        if (r.hr != S_OK) break;
        ASSERT_LT(index, frames.size());
        const auto& m = *frames[index];
        SCOPED_TRACE("frame " + std::to_string(index) + " at " + std::to_string(m.offset));
        const FrameFlags flags = FrameFlags::Decode(recordLayout, m.frameFlags);
        const bool vol = flags.NeedsVolHeader();
        const std::uint64_t stored = StoredPayloadLength(recordLayout, m.payloadLength);
        // The returned length is the stored payload length, plus kVolHeaderSize when the frame's
        // flags ask for a VOL header.
        ASSERT_EQ(r.length, static_cast<int>(stored + (vol ? kVolHeaderSize : 0)));
        EXPECT_EQ(r.kind, static_cast<int>(flags.FrameKind));
        EXPECT_EQ(r.seconds, m.recordTime);
        EXPECT_EQ(r.ms, static_cast<int>(m.tickMs));
        // Each frame's delay is timed against the next frame of the same channel in the manifest.
        // The last frame expects 0.
        const int want = index + 1 < frames.size()
                             ? ExpectedDelay(layout, m.tickMs, frames[index + 1]->tickMs)
                             : 0;
        EXPECT_EQ(r.delay, want);
        // When a VOL header is inserted, the table entry for the frame's resolution code fills the
        // start of the buffer.
        if (vol) {
          EXPECT_TRUE(std::equal(VolHeaderTable[m.code].begin(), VolHeaderTable[m.code].end(),
                                 buffer.begin()));
        }
        // The payload must match the file bytes that start right after the record's video header
        // at its manifest offset.
        const std::size_t head = VideoHeaderSize(recordLayout);
        EXPECT_TRUE(std::equal(buffer.begin() + (vol ? kVolHeaderSize : 0),
                               buffer.begin() + r.length,
                               bytes.begin() + static_cast<std::ptrdiff_t>(m.offset + head)));
        EXPECT_EQ(reader.GetResolutionCode(), m.code);
        // Width changes are counted here and checked against the expected count after the loop.
        if (reader.GetWidth() != lastWidth) ++sizeChanges;
        lastWidth = reader.GetWidth();
        // Only key frames are expected to move the reader's current time to the frame's record
        // time.
        if (flags.IsKeyFrame()) {
          EXPECT_EQ(reader.GetCurrentTime(), m.recordTime);
        }
        ++index;
      }
      // The last frame has no next frame to time it by: the data ends there.
      EXPECT_GE(index + 1, frames.size());
      // From 720 x 480 after Open to 352 x 240 at the first frame; channel 0 goes to 720 x 480
      // at its third second.
      EXPECT_EQ(sizeChanges, channel == 0 ? 2 : 1);
    }
  }
}

}  // namespace
}  // namespace korvelle
