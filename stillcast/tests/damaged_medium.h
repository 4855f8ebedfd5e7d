#pragma once
// A generated one-file medium and a copy of its backup file with damage, for export tests: a
// stretch of garbage or of zeros written over a part of the recording, or the `RecordTime` of
// one frame or of frames in a row overwritten. It lists the wanted channel's frames in the interval that the
// damage leaves intact: the record untouched and the record head after it untouched too (a
// frame whose successor is garbage cannot be told from a frame with a wrong length, and the
// file manager drops it as well); a frame whose time was overwritten is not intact.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "common/backup_record.h"
#include "tools/mediagen/mediagen.h"

namespace korvelle::stillcast::testing {

struct IntactFrame {
  mediagen::FrameIdentity identity;
  bool clean = true;  // no frame of the channel lost since the last key frame: decodes exactly
};

enum class Damage {
  Garbage,         // damageBytes of bytes from a fixed generator
  Zeros,           // damageBytes of zeros
  KeyTime,         // RecordTime 0x7FFFFFF0 in a key frame
  FrameTime,       // RecordTime 0x7FFFFFF0 in a frame between two key frames
  TwoFrameTimes,   // RecordTime 0x7FFFFFF0 in two frames in a row between key frames
  FirstFrameTime,  // RecordTime 3 (1970) in the channel's first frame, a key frame
  HeadLength,      // PayloadLength 0xFFFFFFF0 in the file's first record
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
                                       const std::string& folder, std::uint64_t damageBytes = 4096,
                                       Damage damage = Damage::Garbage) {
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

  // From inside a frame of the channel's third second, before its gap (time damage: the
  // frames whose times are overwritten).
  const bool timeDamage =
      damage != Damage::Garbage && damage != Damage::Zeros && damage != Damage::HeadLength;
  std::set<std::uint64_t> timeDamaged;
  bool first = true;
  for (const mg::ManifestRecord& r : file.records) {
    if (r.cls != mg::RecordClass::Video || r.channel != kDamagedChannel) continue;
    const bool third = r.recordTime == start + 2;
    if ((damage == Damage::FirstFrameTime && first) ||
        (damage == Damage::KeyTime && third && r.frameNumber == 0) ||
        (damage == Damage::FrameTime && third && r.frameNumber == 3) ||
        (damage == Damage::TwoFrameTimes && third && (r.frameNumber == 3 || r.frameNumber == 4))) {
      EXPECT_EQ(r.keyFrame, damage == Damage::KeyTime || damage == Damage::FirstFrameTime);
      timeDamaged.insert(r.offset);
    }
    if (!timeDamage && third && r.frameNumber == 3) out.damageAt = r.offset + 30;
    first = false;
  }
  if (timeDamage) {
    EXPECT_FALSE(timeDamaged.empty());
    out.damageAt = *timeDamaged.begin();
    const std::uint32_t time = damage == Damage::FirstFrameTime ? 3u : 0x7FFFFFF0u;
    char bytes[4];  // RecordTime, little-endian
    for (std::size_t i = 0; i < 4; ++i) bytes[i] = static_cast<char>(time >> (8 * i));
    std::fstream f(out.damaged, std::ios::in | std::ios::out | std::ios::binary);
    static_assert(LongLayout::kRecordTimeOffset == ShortLayout::kRecordTimeOffset);
    for (const std::uint64_t at : timeDamaged) {
      f.seekp(static_cast<std::streamoff>(at + LongLayout::kRecordTimeOffset));
      f.write(bytes, 4);
    }
    for (const mg::ManifestRecord& r : file.records) {
      if (r.cls != mg::RecordClass::Video || r.channel != kDamagedChannel) continue;
      const mg::FrameIdentity id{kDamagedChannel, r.recordTime, r.frameNumber};
      out.all.push_back({id, true});
      if (!timeDamaged.contains(r.offset)) out.intact.push_back({id, true});
    }
    return out;
  }
  if (damage == Damage::HeadLength) {
    out.damageAt = 0;
    damageBytes = 8;
  }
  std::vector<char> bytes(damageBytes, 0);
  if (damage == Damage::HeadLength) {
    const std::uint32_t tag = file.records.front().tag, length = 0xFFFFFFF0u;
    for (std::size_t i = 0; i < 4; ++i) {
      bytes[i] = static_cast<char>(tag >> (8 * i));
      bytes[4 + i] = static_cast<char>(length >> (8 * i));
    }
  } else if (damage == Damage::Garbage) {
    std::uint32_t x = 0x2545F491u;
    for (char& c : bytes) {
      x = x * 1664525u + 1013904223u;
      c = static_cast<char>(x >> 24);
    }
  }
  {
    std::fstream f(out.damaged, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(static_cast<std::streamoff>(out.damageAt));
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }

  const std::uint64_t from = out.damageAt, to = out.damageAt + bytes.size();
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
