/*
 * Generates test media with mediagen under the test's temporary folder and points medium 0 at
 * them. It predicts from the manifest which video records each channel should yield. It also
 * parses the 0x1E-terminated TimeState and FileData strings and wraps the file manager's position
 * calls, joining high and low halves into one 64-bit position.
 */
#pragma once
// Generated media for the file manager's tests, and what the stream source should see in them
// according to the generator's manifest (which knows every record it wrote).
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "common/backup_record.h"
#include "platform/registry.h"
#include "platform/testing/test_environment.h"
#include "tools/mediagen/mediagen.h"
#include "vaultkeeper/medium_locator.h"
#include "vaultkeeper/vaultkeeper.h"

namespace korvelle::vault::vaulttest {

inline RecordLayout LayoutOf(mediagen::Layout l) {
  return l == mediagen::Layout::Long ? RecordLayout::Long : RecordLayout::Short;
}
inline const char* NameOf(mediagen::Layout l) {
  return l == mediagen::Layout::Long ? "long" : "short";
}

// A generated medium in the test's temporary folder.
struct Medium {
  std::string folder;
  mediagen::Manifest manifest;
  std::string PathOf(std::size_t file) const { return folder + "/" + manifest.files[file].path; }
};

inline Medium Generate(const mediagen::MediumSpec& mediumSpec, const std::string& name) {
  Medium m;
  m.folder = korvelle::testing::TempDir() + "/" + name;
  std::string error;
  // A failed generation is reported with its error, but the Medium is still returned to the
  // caller.
  EXPECT_TRUE(mediagen::GenerateMedium(mediumSpec, m.folder, &m.manifest, &error)) << error;
  return m;
}

// Points medium 0 ("External HDD") at the folder.
inline void UseFolderAsHdd(const std::string& folder) {
  Registry::SetString(Hive::CurrentUser, kSettingsKey, kMediumValueNames[0], folder);
}

// The video records of each channel as the stream source classifies them (whole records only).
inline std::map<int, std::vector<mediagen::ManifestRecord>> ChannelVideo(
    const mediagen::ManifestFile& file, mediagen::Layout layout) {
  std::map<int, std::vector<mediagen::ManifestRecord>> out;
  const RecordLayout l = LayoutOf(layout);
  // In the long layout, the first video frame after a BlockEnd names the block's channel. Every
  // later video frame up to the next BlockEnd goes to that channel, whatever its own tag says.
  int block = -1;
  for (const mediagen::ManifestRecord& r : file.records) {
    // Truncated records are skipped, so only whole records are listed.
    if (r.truncated) continue;
    const RecordKind kind = StreamRecordKind(l, r.tag);
    if (l == RecordLayout::Long) {
      if (kind == RecordKind::BlockEnd) block = -1;
      if (kind != RecordKind::VideoFrame) continue;
      if (block < 0) block = TagChannel(r.tag);
      out[block].push_back(r);
    } else if (kind == RecordKind::VideoFrame && (r.tag >> 24) < 16) {
      out[static_cast<int>(r.tag >> 24)].push_back(r);
    }
  }
  return out;
}

// TimeState / FileData fields split at 0x1E.
inline std::vector<std::string> Fields(const std::string& s) {
  std::vector<std::string> f;
  std::string cur;
  for (const char c : s) {
    if (c == '\x1E') {
      f.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  // Every field must end in 0x1E. For "a\x1Eb" the result is {"a"}, and the unterminated "b" fails
  // this check.
  EXPECT_TRUE(cur.empty()) << "unterminated field";
  return f;
}

struct TimeRecord {
  int channel;
  long long start, end;
  char letter;
};
inline std::vector<TimeRecord> ParseTimeState(const std::string& s) {
  const auto f = Fields(s);
  // Each record is four fields: channel, start, end and letter. A leftover of fewer than four
  // fields is not parsed.
  EXPECT_EQ(f.size() % 4, 0u);
  std::vector<TimeRecord> out;
  for (std::size_t i = 0; i + 3 < f.size(); i += 4)
    out.push_back({std::stoi(f[i]), std::stoll(f[i + 1]), std::stoll(f[i + 2]), f[i + 3].at(0)});
  return out;
}

struct FileRecord {
  std::string path;
  long long time;
};
inline std::vector<FileRecord> ParseFileData(const std::string& s) {
  const auto f = Fields(s);
  // There are 16 channels of three fields each (index, path and time), and each index must equal
  // its place in the list.
  EXPECT_EQ(f.size(), 48u);
  std::vector<FileRecord> out;
  for (std::size_t i = 0; i + 2 < f.size(); i += 3) {
    EXPECT_EQ(std::stoi(f[i]), static_cast<int>(i / 3));
    out.push_back({f[i + 1], std::stoll(f[i + 2])});
  }
  return out;
}

inline std::int64_t Position(std::int32_t high, std::int32_t low) { return JoinPosition(high, low); }

inline std::int64_t AtTime(IVaultkeeper* vk, const std::string& path, std::int32_t t, int ch) {
  // The outputs are preset to 7, so a call that writes neither of them does not read back as
  // position 0.
  std::int32_t h = 7, l = 7;
  EXPECT_EQ(vk->GetPositionAtTime(path, t, ch, &h, &l), S_OK);
  return Position(h, l);
}
inline std::int64_t Next(IVaultkeeper* vk, const std::string& path, std::int32_t t,
                         std::int64_t p, int ch) {
  std::int32_t ih, il, h = 7, l = 7;
  // The position p is split into the high and low halves that the interface takes as its input.
  SplitPosition(p, &ih, &il);
  EXPECT_EQ(vk->GetNextPosition(path, t, ih, il, ch, &h, &l), S_OK);
  return Position(h, l);
}
inline std::int64_t Previous(IVaultkeeper* vk, const std::string& path, std::int32_t t,
                             std::int64_t p, int ch) {
  std::int32_t ih, il, h = 7, l = 7;
  SplitPosition(p, &ih, &il);
  EXPECT_EQ(vk->GetPreviousPosition(path, t, ih, il, ch, &h, &l), S_OK);
  return Position(h, l);
}

}  // namespace korvelle::vault::vaulttest
