#pragma once
// A generated one-file medium and a copy of its backup file with a stretch of garbage written
// over a part of the recording, for export tests. It lists the wanted channel's frames in the interval that
// the damage leaves intact: the record untouched and the record head after it untouched too
// (a frame whose successor is garbage cannot be told from a frame with a wrong length, and
// the file manager drops it as well).
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "tools/mediagen/mediagen.h"

namespace korvelle::stillcast::testing {

struct IntactFrame {
  mediagen::FrameIdentity identity;
  bool clean = true;  // no frame of the channel lost since the last key frame: decodes exactly
};

struct DamagedMedium {
  std::string folder;    // the medium
  std::string backup;    // the undamaged backup file
  std::string damaged;   // the damaged copy (its side file beside it)
  mediagen::Manifest manifest;
  std::uint64_t damageAt = 0;
  std::vector<IntactFrame> intact;  // in file order
  std::vector<IntactFrame> all;     // every frame of the channel in the interval, undamaged
};

// Seconds of the medium and the channel that the tests export.
inline constexpr int kDamagedSeconds = 8;
inline constexpr int kDamagedChannel = 3;

// `start` is the medium's first second; the channel records 10 frames a second with a gap of
// two seconds in the middle, beside another channel with audio.
inline DamagedMedium MakeDamagedMedium(mediagen::Layout layout, std::int64_t start,
                                       const std::string& folder, std::uint64_t damageBytes = 4096) {
  namespace mg = mediagen;
  DamagedMedium out;
  out.folder = folder;
  std::filesystem::remove_all(folder);
  mg::ChannelSpec other;
  other.channel = 0;
  other.fps = 5;
  mg::ChannelSpec wanted;
  wanted.channel = kDamagedChannel;
  wanted.fps = 10;
  wanted.audio = true;
  wanted.gaps = {{3, 2}};
  wanted.vol = mg::VolMode::Alternate;
  std::string error;
  EXPECT_TRUE(mg::GenerateMedium(mg::OneFileMedium(layout, start, kDamagedSeconds, {other, wanted}, 1),
                                 folder, &out.manifest, &error))
      << error;
  if (out.manifest.files.empty()) return out;
  const mg::ManifestFile& file = out.manifest.files[0];
  out.backup = folder + "/" + file.path;
  out.damaged = out.backup + ".damaged.dvr";
  std::filesystem::copy_file(out.backup, out.damaged);
  std::filesystem::copy_file(folder + "/" + file.sideFilePath, out.damaged + ".eve");

  // Garbage from a fixed generator from inside a frame of the channel's third second, before
  // its gap.
  for (const mg::ManifestRecord& r : file.records) {
    if (r.cls == mg::RecordClass::Video && r.channel == kDamagedChannel &&
        r.recordTime == start + 2 && r.frameNumber == 3)
      out.damageAt = r.offset + 30;
  }
  std::vector<char> garbage(damageBytes);
  std::uint32_t x = 0x2545F491u;
  for (char& c : garbage) {
    x = x * 1664525u + 1013904223u;
    c = static_cast<char>(x >> 24);
  }
  {
    std::fstream f(out.damaged, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(static_cast<std::streamoff>(out.damageAt));
    f.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
  }

  const std::uint64_t from = out.damageAt, to = out.damageAt + damageBytes;
  bool lost = false;
  for (const mg::ManifestRecord& r : file.records) {
    if (r.cls != mg::RecordClass::Video || r.channel != kDamagedChannel) continue;
    const mg::FrameIdentity id{kDamagedChannel, r.recordTime, r.frameNumber};
    out.all.push_back({id, true});
    const bool untouched = r.offset + r.size + 8 <= from || r.offset >= to;
    if (r.keyFrame) lost = false;
    if (!untouched) {
      lost = true;
      continue;
    }
    out.intact.push_back({id, !lost});
  }
  return out;
}

}  // namespace korvelle::stillcast::testing
