// The file manager's answers over generated media of both layouts, checked against the
// generator's manifest: the scan, the positions the stream source asks for, the days, the
// time states and the file data, second by second.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "vaultkeeper/tests/medium_fixture.h"

namespace korvelle::vault::vaulttest {
namespace {

constexpr mediagen::Layout kLayouts[] = {mediagen::Layout::Long, mediagen::Layout::Short};

struct Connected {
  Medium medium;
  ComPtr<CVaultkeeper> vk;
};

// Builds a fresh medium and connection for one layout. UseFolderAsHdd must come before
// ConnectMedia so that the connect finds this medium. EXPECT_EQ is used rather than ASSERT_EQ
// because gtest's fatal assertions work only in functions that return void.
Connected ConnectEdgeCases(mediagen::Layout layout) {
  Connected c;
  c.medium = Generate(mediagen::EdgeCaseMedium(layout), NameOf(layout));
  UseFolderAsHdd(c.medium.folder);
  c.vk = ComPtr<CVaultkeeper>::Adopt(new CVaultkeeper());
  EXPECT_EQ(c.vk->ConnectMedia(0), S_OK);
  return c;
}

// Keeps only the key-frame records, in manifest order. The tests below rely on that order when
// they use front(), back() and keys[i - 1].
std::vector<mediagen::ManifestRecord> KeysOf(const std::vector<mediagen::ManifestRecord>& v) {
  std::vector<mediagen::ManifestRecord> keys;
  for (const auto& r : v)
    if (r.keyFrame) keys.push_back(r);
  return keys;
}

TEST(VaultkeeperAnswers, ScanFindsExactlyTheVideoRecordsTheSourceSees) {
  for (const auto layout : kLayouts) {
    SCOPED_TRACE(NameOf(layout));
    Connected c = ConnectEdgeCases(layout);
    // Published() hands out the scanned medium, so the test can compare its tables directly with
    // the manifest.
    const auto medium = c.vk->Published();
    ASSERT_TRUE(medium);
    EXPECT_EQ(medium->DvrType(), c.medium.manifest.dvrType);
    ASSERT_EQ(medium->Files().size(), c.medium.manifest.files.size());
    for (std::size_t f = 0; f < c.medium.manifest.files.size(); ++f) {
      const FileIndex* index = medium->FileByPath(c.medium.PathOf(f));
      ASSERT_NE(index, nullptr) << c.medium.PathOf(f);
      const auto expected = ChannelVideo(c.medium.manifest.files[f], layout);
      for (int ch = 0; ch < kChannelCount; ++ch) {
        SCOPED_TRACE(ch);
        const auto& got = index->Scan().channels[static_cast<std::size_t>(ch)];
        const auto it = expected.find(ch);
        const std::size_t n = it == expected.end() ? 0 : it->second.size();
        ASSERT_EQ(got.size(), n);
        for (std::size_t i = 0; i < n; ++i) {
          const auto& want = it->second[i];
          EXPECT_EQ(got[i].offset, want.offset);
          EXPECT_EQ(got[i].time, want.recordTime);
          EXPECT_EQ(got[i].tick, want.tickMs);
          // The scan stores key as an integer; only whether it is non-zero is compared.
          EXPECT_EQ(got[i].key != 0, want.keyFrame);
          EXPECT_EQ(static_cast<int>(got[i].code), want.code);
        }
      }
    }
  }
}

TEST(VaultkeeperAnswers, PositionsFollowTheManifest) {
  for (const auto layout : kLayouts) {
    SCOPED_TRACE(NameOf(layout));
    Connected c = ConnectEdgeCases(layout);
    IVaultkeeper* vk = c.vk.Get();
    for (std::size_t f = 0; f < c.medium.manifest.files.size(); ++f) {
      const std::string path = c.medium.PathOf(f);
      const auto& file = c.medium.manifest.files[f];
      for (const auto& [ch, video] : ChannelVideo(file, layout)) {
        SCOPED_TRACE(::testing::Message() << path << " channel " << ch);
        const auto keys = KeysOf(video);
        ASSERT_FALSE(keys.empty());
        // At a time: the first key frame of that second.
        for (const auto& k : keys) {
          // Searching from the front finds the earliest key of that second. With keys at times
          // 100, 100, 101 and offsets 0, 500, 900, AtTime(100) must give 0 for both of the first
          // two keys.
          const auto first = std::find_if(keys.begin(), keys.end(), [&](const auto& x) {
            return x.recordTime == k.recordTime;
          });
          EXPECT_EQ(AtTime(vk, path, static_cast<std::int32_t>(k.recordTime), ch),
                    static_cast<std::int64_t>(first->offset));
        }
        // Next from a position: the record itself, and from one byte on the next one.
        for (std::size_t i = 0; i < video.size(); ++i) {
          const auto at = static_cast<std::int64_t>(video[i].offset);
          if (at > 0) {
            EXPECT_EQ(Next(vk, path, 0, at, ch), at);
          }
          // One byte past a record must give the channel's next video record, whether or not it is
          // a key, and kNoPosition after the last one.
          EXPECT_EQ(Next(vk, path, 0, at + 1, ch),
                    i + 1 < video.size() ? static_cast<std::int64_t>(video[i + 1].offset) : kNoPosition);
        }
        // Previous from a key frame: the key frame before it, the one at offset 0 too.
        for (std::size_t i = 0; i < keys.size(); ++i) {
          const auto want = i > 0 ? static_cast<std::int64_t>(keys[i - 1].offset) : kNoPosition;
          EXPECT_EQ(Previous(vk, path, 0, static_cast<std::int64_t>(keys[i].offset), ch), want);
        }
        // Without a position: by time.
        const auto t0 = static_cast<std::int32_t>(keys.front().recordTime);
        // With no position the time decides. A time 100 s before the first key gives that first
        // key.
        EXPECT_EQ(Next(vk, path, t0 - 100, kNoPosition, ch), static_cast<std::int64_t>(keys.front().offset));
        EXPECT_EQ(Next(vk, path, static_cast<std::int32_t>(keys.back().recordTime) + 1, kNoPosition, ch),
                  kNoPosition);
        EXPECT_EQ(Previous(vk, path, t0 - 1, kNoPosition, ch), kNoPosition);
        const auto& last = keys.back();
        // A position of 0 together with a time past the end gives the last key frame.
        EXPECT_EQ(Previous(vk, path, static_cast<std::int32_t>(last.recordTime) + 1000, 0, ch),
                  static_cast<std::int64_t>(last.offset));
        // Before the first recorded second and after the last: none.
        EXPECT_EQ(AtTime(vk, path, t0 - 1, ch), kNoPosition);
        // The last recorded second comes from video.back(), which may be a non-key record later
        // than the last key.
        EXPECT_EQ(AtTime(vk, path, static_cast<std::int32_t>(video.back().recordTime) + 1, ch),
                  kNoPosition);
      }
    }
  }
}

// Block ends and the records the source calls unknown: the next position lies beyond them,
// on a video record of the channel, so the source never asks again at the same place.
TEST(VaultkeeperAnswers, NextPositionStepsBeyondBlockEndsAndUnknownRecords) {
  for (const auto layout : kLayouts) {
    SCOPED_TRACE(NameOf(layout));
    Connected c = ConnectEdgeCases(layout);
    // Turns the generator's layout into the reader's RecordLayout, which StreamRecordKind needs to
    // classify tags.
    const RecordLayout l = LayoutOf(layout);
    int checked = 0;
    for (std::size_t f = 0; f < c.medium.manifest.files.size(); ++f) {
      const std::string path = c.medium.PathOf(f);
      const auto& file = c.medium.manifest.files[f];
      const auto video = ChannelVideo(file, layout);
      int block = -1;
      for (const auto& r : file.records) {
        const RecordKind kind = StreamRecordKind(l, r.tag);
        if (l == RecordLayout::Long && kind == RecordKind::VideoFrame && block < 0) block = TagChannel(r.tag);
        if (kind == RecordKind::VideoFrame) continue;
        const bool unknown = !IsKnownKind(kind);
        if (kind == RecordKind::BlockEnd || unknown) {
          // Long layout: the channel of the block it closes (or stands in); short: every channel.
          for (const auto& [ch, records] : video) {
            // While no block is open (block is -1), no channel matches, so an unknown record
            // outside a Long block is not checked.
            if (l == RecordLayout::Long && ch != block) continue;
            // Takes the first video record of the channel that lies past this record's offset.
            // This depends on the records being in the manifest's offset order.
            const auto after = std::find_if(records.begin(), records.end(),
                                            [&](const auto& v) { return v.offset > r.offset; });
            const std::int64_t want = after == records.end() ? kNoPosition
                                                             : static_cast<std::int64_t>(after->offset);
            EXPECT_EQ(Next(c.vk.Get(), path, 0, static_cast<std::int64_t>(r.offset), ch), want)
                << "record at " << r.offset << " tag " << std::hex << r.tag;
            ++checked;
          }
        }
        // The reset comes after the check, so that the block end itself is still checked against
        // the channel of the block it closes.
        if (kind == RecordKind::BlockEnd) block = -1;
      }
    }
    // Keeps the test from passing with nothing checked, for example on a medium with no block ends
    // or unknown records.
    EXPECT_GT(checked, 10);
  }
}

TEST(VaultkeeperAnswers, ReverseWalksReachTheFirstKeyFrameAndThenNone) {
  for (const auto layout : kLayouts) {
    SCOPED_TRACE(NameOf(layout));
    Connected c = ConnectEdgeCases(layout);
    for (std::size_t f = 0; f < c.medium.manifest.files.size(); ++f) {
      const std::string path = c.medium.PathOf(f);
      for (const auto& [ch, video] : ChannelVideo(c.medium.manifest.files[f], layout)) {
        SCOPED_TRACE(ch);
        const auto keys = KeysOf(video);
        // Starts at the last key frame and walks back one Previous call at a time.
        std::int64_t p = static_cast<std::int64_t>(keys.back().offset);
        std::size_t steps = 0;
        // A first key frame at offset 0 is answered too: the first record is a place.
        for (; p > 0;) {
          const std::int64_t q = Previous(c.vk.Get(), path, 0, p, ch);
          if (q == kNoPosition) break;
          ASSERT_GE(q, 0);
          ASSERT_LT(q, p);
          p = q;
          // ASSERT_LT(q, p) already makes the loop end. This bound also fails the walk if it stops
          // at more places than there are key frames.
          ASSERT_LT(++steps, keys.size());
        }
        // Exactly keys.size() - 1 steps means each key frame was visited once, none skipped and
        // none doubled.
        EXPECT_EQ(steps + 1, keys.size());
        EXPECT_EQ(p, static_cast<std::int64_t>(keys.front().offset));
      }
    }
  }
}

// The intervals the side files describe, joined across gaps of up to 15 s, cut at midnight.
std::multiset<std::tuple<int, long long, long long, char>> ExpectedTimeState(
    const mediagen::Manifest& m, long long dayStart) {
  std::multiset<std::tuple<int, long long, long long, char>> out;
  const long long dayLast = dayStart + 86399;
  for (const auto& file : m.files) {
    std::map<int, std::vector<mediagen::ManifestSpan>> byChannel;
    for (const auto& s : file.spans) byChannel[s.channel].push_back(s);
    for (auto& [ch, spans] : byChannel) {
      // Sorting by start lets each span be compared only with the last joined span.
      std::sort(spans.begin(), spans.end(), [](const auto& a, const auto& b) { return a.start < b.start; });
      std::vector<mediagen::ManifestSpan> joined;
      for (const auto& s : spans) {
        // Span ends are inclusive. An end of 100 and a start of 116 leave 15 missing seconds and
        // are joined; a start of 117 leaves 16 and begins a new interval.
        if (!joined.empty() && s.start - joined.back().end <= 16) {
          joined.back().end = s.end;
        } else {
          joined.push_back(s);
        }
      }
      for (const auto& s : joined) {
        // Joined intervals wholly outside this day are dropped.
        if (s.start > dayLast || s.end < dayStart) continue;
        const long long start = std::max<long long>(s.start, dayStart);
        // The end is exclusive and capped at dayLast. A span from dayStart+86000 to dayStart+90000
        // gives an end of dayStart+86399. A span starting at dayLast gives an end of
        // dayStart+86400, because the end is never below start+1.
        out.insert({ch, start, std::max(start + 1, std::min<long long>(s.end + 1, dayLast)), s.type});
      }
    }
  }
  return out;
}

TEST(VaultkeeperAnswers, DaysTimeStatesAndRecordDateFollowTheManifest) {
  for (const auto layout : kLayouts) {
    SCOPED_TRACE(NameOf(layout));
    Connected c = ConnectEdgeCases(layout);
    IVaultkeeper* vk = c.vk.Get();
    std::uint32_t mask = 0;
    // GetTimeState and GetFileData take only a day or a time of day. The year and month come from
    // the GetDayState call made before them.
    ASSERT_EQ(vk->GetDayState(2024, 3, &mask), S_OK);
    // Day n of the month sets bit n-1.
    EXPECT_EQ(mask, (1u << 13) | (1u << 14) | (1u << 30));  // 14th, 15th (after midnight), 31st
    ASSERT_EQ(vk->GetDayState(2024, 4, &mask), S_OK);
    EXPECT_EQ(mask, 1u);  // the month-end recording runs into 1 April
    ASSERT_EQ(vk->GetDayState(2024, 2, &mask), S_OK);
    EXPECT_EQ(mask, 0u);

    // The newest time of any channel's video record; GetRecordDate must answer exactly this value.
    long long newest = 0;
    for (const auto& file : c.medium.manifest.files)
      for (const auto& [ch, v] : ChannelVideo(file, layout))
        for (const auto& r : v) newest = std::max<long long>(newest, r.recordTime);
    std::int32_t date = 0, channel = -1;
    ASSERT_EQ(vk->GetRecordDate(&date), S_OK);
    EXPECT_EQ(date, newest);
    ASSERT_EQ(vk->GetDefaultChannel(&channel), S_OK);
    EXPECT_EQ(channel, 0);

    const struct {
      int month, day;
    } days[] = {{3, 14}, {3, 15}, {3, 31}, {4, 1}, {3, 16}};
    for (const auto& d : days) {
      SCOPED_TRACE(::testing::Message() << d.month << "/" << d.day);
      ASSERT_EQ(vk->GetDayState(2024, d.month, &mask), S_OK);
      std::string ts;
      ASSERT_EQ(vk->GetTimeState(d.day, &ts), S_OK);
      std::multiset<std::tuple<int, long long, long long, char>> got;
      for (const auto& r : ParseTimeState(ts)) {
        // Each time-state record must cover at least one second.
        EXPECT_GE(r.end, r.start + 1);
        got.insert({r.channel, r.start, r.end, r.letter});
      }
      // Days are cut in UTC, as ExpectedTimeState assumes.
      const long long dayStart = UtcDayStart(2024, d.month, d.day);
      EXPECT_EQ(got, ExpectedTimeState(c.medium.manifest, dayStart));
    }
  }
}

// The main program's one-second retry: for every second of a day, the file data names a file
// for a channel exactly when the time state holds that second, and the file then answers a
// key frame of that channel at or before the second.
TEST(VaultkeeperAnswers, FileDataTimeStateAndPositionsAgreeOnEverySecond) {
  for (const auto layout : kLayouts) {
    SCOPED_TRACE(NameOf(layout));
    Connected c = ConnectEdgeCases(layout);
    IVaultkeeper* vk = c.vk.Get();
    const auto medium = c.vk->Published();
    const struct {
      int month, day;
    } days[] = {{3, 14}, {3, 15}, {3, 31}, {4, 1}};
    for (const auto& d : days) {
      SCOPED_TRACE(::testing::Message() << d.month << "/" << d.day);
      std::uint32_t mask = 0;
      ASSERT_EQ(vk->GetDayState(2024, d.month, &mask), S_OK);
      std::string ts;
      ASSERT_EQ(vk->GetTimeState(d.day, &ts), S_OK);
      const auto records = ParseTimeState(ts);
      const long long dayStart = UtcDayStart(2024, d.month, d.day);
      int recorded = 0;
      // Every second of the day is asked, 86400 GetFileData calls for each day and layout.
      for (int s = 0; s < 86400; ++s) {
        std::string fd;
        // The second is split into hour, minute and second: s = 3725 gives 1, 2, 5.
        ASSERT_EQ(vk->GetFileData(s / 3600, s / 60 % 60, s % 60, &fd), S_OK);
        const auto files = ParseFileData(fd);
        const long long t = dayStart + s;
        for (int ch = 0; ch < kChannelCount; ++ch) {
          const bool inState = std::any_of(records.begin(), records.end(), [&](const TimeRecord& r) {
            return r.channel == ch && r.start <= t && (t < r.end || (r.end == dayStart + 86399 && t == r.end));
          });
          // The file data gives one record per channel, indexed by channel; a path of "null" means
          // no file.
          const FileRecord& fr = files[static_cast<std::size_t>(ch)];
          ASSERT_EQ(fr.path != "null", inState) << "second " << s << " channel " << ch;
          if (!inState) {
            ASSERT_EQ(fr.time, -1);
            continue;
          }
          ++recorded;
          ASSERT_EQ(fr.time, t);
          const std::int64_t p = AtTime(vk, fr.path, static_cast<std::int32_t>(t), ch);
          ASSERT_GE(p, 0) << "second " << s << " channel " << ch;
          const auto& entries = medium->FileByPath(fr.path)->Scan().channels[static_cast<std::size_t>(ch)];
          const auto e = std::find_if(entries.begin(), entries.end(),
                                      [&](const VideoEntry& v) { return static_cast<std::int64_t>(v.offset) == p; });
          ASSERT_NE(e, entries.end());
          EXPECT_TRUE(e->key);
          EXPECT_LE(e->time, t);
          // The key frame lies at most 16 s before t: for t = 1000, times 984 to 1000 pass. This
          // matches the 16-second joining of spans.
          EXPECT_GT(e->time, t - 17);
        }
      }
      // At least one recorded second per day, so the per-second loop cannot pass without checking
      // anything.
      EXPECT_GT(recorded, 0);
    }
    // Seconds are counted, not checked: hour 24 and second -1 reach the neighbouring seconds.
    std::uint32_t mask = 0;
    std::string a, b;
    ASSERT_EQ(vk->GetDayState(2024, 3, &mask), S_OK);
    ASSERT_EQ(vk->GetTimeState(14, &a), S_OK);
    // GetTimeState(14) sets the day. Hour 24, second 5 is then 86405 s into the 14th, the same
    // second as 00:00:05 on the 15th.
    ASSERT_EQ(vk->GetFileData(24, 0, 5, &a), S_OK);
    ASSERT_EQ(vk->GetTimeState(15, &b), S_OK);
    ASSERT_EQ(vk->GetFileData(0, 0, 5, &b), S_OK);
    EXPECT_EQ(a, b);
    // The answer carries the epoch second it names, here 00:00:05 on the 15th.
    EXPECT_NE(a.find(std::to_string(UtcDayStart(2024, 3, 15) + 5)), std::string::npos);
    ASSERT_EQ(vk->GetFileData(0, 0, -1, &a), S_OK);
    ASSERT_EQ(vk->GetTimeState(14, &b), S_OK);
    ASSERT_EQ(vk->GetFileData(23, 59, 59, &b), S_OK);
    EXPECT_EQ(a, b);
  }
}

}  // namespace
}  // namespace korvelle::vault::vaulttest
