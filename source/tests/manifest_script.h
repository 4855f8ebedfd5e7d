#pragma once
// Scripts the shared fake file manager from the generator's manifest, the way the real file
// manager will answer for one channel of one file: the position at any time is the channel's
// first record; in the long layout, the position after a block end of the channel is the start
// of the channel's next block, and none after its last one.
#include <cstdint>
#include <vector>

#include "common/ivaultkeeper.h"
#include "common/testing/fake_vaultkeeper.h"
#include "tools/mediagen/manifest.h"

namespace korvelle::testing {

// The channel's video records in file order.
inline std::vector<const mediagen::ManifestRecord*> ChannelFrames(
    const mediagen::ManifestFile& file, int channel) {
  std::vector<const mediagen::ManifestRecord*> frames;
  for (const auto& r : file.records) {
    if (r.cls == mediagen::RecordClass::Video && r.channel == channel && !r.truncated)
      frames.push_back(&r);
  }
  return frames;
}

inline void ScriptFromManifest(FakeVaultkeeper* vault, const mediagen::ManifestFile& file,
                               mediagen::Layout layout, int channel) {
  struct Block {
    std::int64_t start = -1;
    std::int64_t end = -1;  // the block end record
    int channel = -1;
  };
  std::vector<Block> blocks;
  Block cur;
  for (const auto& r : file.records) {
    if (cur.start < 0) cur.start = static_cast<std::int64_t>(r.offset);
    if ((r.cls == mediagen::RecordClass::Video || r.cls == mediagen::RecordClass::Audio) &&
        cur.channel < 0)
      cur.channel = r.channel;
    if (r.cls == mediagen::RecordClass::BlockEnd) {
      cur.end = static_cast<std::int64_t>(r.offset);
      blocks.push_back(cur);
      cur = Block{};
    }
  }
  if (cur.start >= 0) blocks.push_back(cur);

  std::vector<const Block*> mine;
  for (const Block& b : blocks) {
    if (layout == mediagen::Layout::Short || b.channel == channel) mine.push_back(&b);
  }
  if (mine.empty()) return;
  PositionRule at;
  at.Method = VaultCall::GetPositionAtTime;
  at.Channel = channel;
  at.Answer = layout == mediagen::Layout::Short ? 0 : mine.front()->start;
  vault->AddPositionRule(at);
  if (layout == mediagen::Layout::Long) {
    for (std::size_t i = 0; i + 1 < mine.size(); ++i) {
      if (mine[i]->end >= 0) vault->AnswerNextPosition(mine[i]->end, mine[i + 1]->start);
    }
  }
}

}  // namespace korvelle::testing
