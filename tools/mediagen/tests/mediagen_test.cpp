/*
 * Checks the media generator end to end: Generate writes a preset into a fresh temp folder, and
 * the tests then read the written bytes back with their own walker (Le32, Walk, CodeOf) and
 * compare each record head with the manifest the generator returned. Other tests decode the stored
 * video and audio through the Decoder wrapper around libavcodec, and check that each picture
 * carries the identity the manifest names and that each audio block carries its channel's tone.
 * The remaining tests cover byte-identical output across thread counts, the side file of
 * intervals, the VOL header table and the check bits of the painted identity.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <sstream>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
}

#include "platform/testing/test_environment.h"
#include "tools/mediagen/mediagen.h"

namespace korvelle::mediagen {
namespace {

namespace fs = std::filesystem;

// The six video object layer headers that key frames without one get, by resolution code.
const uint8_t kVolTable[6][19] = {
    {0x00, 0x00, 0x01, 0x01, 0x00, 0x00, 0x01, 0x21, 0x00, 0xc4, 0x8d, 0x8b, 0xa9, 0x85, 0x0b, 0x04, 0x1e, 0x14, 0x63},
    {0x00, 0x00, 0x01, 0x01, 0x00, 0x00, 0x01, 0x21, 0x00, 0xc4, 0x8d, 0x8b, 0xa9, 0x85, 0x16, 0x84, 0x1e, 0x14, 0x63},
    {0x00, 0x00, 0x01, 0x01, 0x00, 0x00, 0x01, 0x21, 0x00, 0xc4, 0x8d, 0x8b, 0xa9, 0x85, 0x16, 0x84, 0x3c, 0x14, 0x63},
    {0x00, 0x00, 0x01, 0x01, 0x00, 0x00, 0x01, 0x21, 0x00, 0xc4, 0x8d, 0x88, 0x00, 0xcd, 0x0b, 0x04, 0x24, 0x14, 0x63},
    {0x00, 0x00, 0x01, 0x01, 0x00, 0x00, 0x01, 0x21, 0x00, 0xc4, 0x8d, 0x88, 0x00, 0xcd, 0x16, 0x84, 0x24, 0x14, 0x63},
    {0x00, 0x00, 0x01, 0x01, 0x00, 0x00, 0x01, 0x21, 0x00, 0xc4, 0x8d, 0x88, 0x00, 0xcd, 0x16, 0x84, 0x48, 0x14, 0x63},
};

// A file that cannot be opened gives an empty vector, because the failed stream yields no
// characters.
std::vector<uint8_t> ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Reads a little-endian word, so bytes 01 02 03 04 give 0x04030201. The caller must keep at + 3
// inside the vector, since operator[] does no bounds check. The top byte is cast before its shift
// so that the shift by 24 is done in unsigned arithmetic.
uint32_t Le32(const std::vector<uint8_t>& b, uint64_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

// A record head as read straight from the file, independent of the generator's own writer.
struct WalkedRecord {
  // offset is where the record starts; size is the number of bytes the walk stepped over, which is
  // the head plus the padded payload, clipped at the file end when truncated.
  uint64_t offset = 0, size = 0;
  // These fields stay 0 when too few bytes remain to read them. sizeCode is filled only for
  // long-layout kind-1 records.
  uint32_t tag = 0, length = 0, tick = 0, flags = 0, sizeCode = 0;
  int32_t time = 0;
  bool truncated = false;
};

// Walks a whole file record by record, stepping by the layout's header sizes: long-layout
// records are padded to 4 bytes and block ends and unknown kinds carry an audio-sized header;
// a short-layout block end is PayloadLength + 2 bytes in all.
std::vector<WalkedRecord> Walk(const std::vector<uint8_t>& b, Layout layout) {
  std::vector<WalkedRecord> out;
  const bool lng = layout == Layout::Long;
  uint64_t at = 0;
  while (at < b.size()) {
    WalkedRecord r;
    r.offset = at;
    // Fewer than 8 bytes cannot hold the tag and the length, so the remainder becomes one
    // truncated record and the walk stops.
    if (b.size() - at < 8) {
      r.size = b.size() - at;
      r.truncated = true;
      out.push_back(r);
      break;
    }
    r.tag = Le32(b, at);
    r.length = Le32(b, at + 4);
    // The low 16 bits of the tag select the head size: kind 1 gets 88 or 48 bytes, a short-layout
    // kind 3 gets none, and every other kind gets 80 or 32.
    const uint32_t kind = r.tag & 0xFFFF;
    uint64_t head = 0, payload = r.length;
    if (kind == 1) {
      head = lng ? 88 : 48;
    } else if (kind == 3 && !lng) {
      head = 0;
      // In this case the 8 bytes of tag and length count inside PayloadLength + 2, so a length of
      // 30 steps exactly 32 bytes.
      payload = static_cast<uint64_t>(r.length) + 2;
    } else {
      head = lng ? 80 : 32;
    }
    // The long layout rounds the payload up to a multiple of 4, so 1025 becomes 1028.
    if (lng) payload = (payload + 3) / 4 * 4;
    // The tick is read only when 32 bytes remain, so a short tail never reads past the end.
    if (b.size() - at >= 32) r.tick = Le32(b, at + 28);
    // Time and flags are read only when the whole kind-1 head is present. The flags word sits at
    // offset 48 in the long layout and 44 in the short one.
    if (kind == 1 && b.size() - at >= head) {
      r.time = static_cast<int32_t>(Le32(b, at + 32));
      r.flags = Le32(b, at + (lng ? 48 : 44));
      if (lng) r.sizeCode = Le32(b, at + 40);
    }
    // The sum is computed in 64 bits, so a length of 0xFFFFFFF0 plus an 80-byte head does not
    // wrap. It then exceeds the remaining bytes, which marks the record truncated and ends the
    // walk.
    r.size = head + payload;
    if (b.size() - at < r.size) {
      r.size = b.size() - at;
      r.truncated = true;
    }
    out.push_back(r);
    // Stepping by the clipped size brings at to the file end after a truncated record, which ends
    // the loop.
    at += r.size;
  }
  return out;
}

// The code a reader works out for a video record.
int CodeOf(const WalkedRecord& r, Layout layout) {
  // In the long layout, a value of 0..2 in the low four bits of sizeCode is the code itself;
  // otherwise the code is flag bits 10..13 modulo 6. In the short layout the code is flag bits
  // 8..11 plus 3, modulo 6, so a field of 0 gives code 3 and a field of 3 gives code 0.
  if (layout == Layout::Long) return (r.sizeCode & 15) < 3 ? static_cast<int>(r.sizeCode & 15) : static_cast<int>((r.flags >> 10) & 15) % 6;
  return (static_cast<int>((r.flags >> 8) & 15) + 3) % 6;
}

// Owns a decoder context, a frame and a packet, all freed in the destructor through raw pointers.
// The tests hold each instance through unique_ptr.
class Decoder {
 public:
  explicit Decoder(AVCodecID id, int sampleRate = 0) {
    const AVCodec* codec = avcodec_find_decoder(id);
    ctx_ = avcodec_alloc_context3(codec);
    // A nonzero sample rate selects the audio setup: mono at 4 bits per coded sample. At 8000 Hz
    // that is 8000 × 4 = 32000 bit/s, the bit rate set here.
    if (sampleRate) {
      ctx_->sample_rate = sampleRate;
      ctx_->ch_layout = AV_CHANNEL_LAYOUT_MONO;
      ctx_->bits_per_coded_sample = 4;
      ctx_->bit_rate = 32000;
    }
    // A single thread avoids the delay that frame threading adds, so a frame can come back right
    // after its packet. The bit-exact flag keeps the output reproducible.
    ctx_->thread_count = 1;
    ctx_->flags |= AV_CODEC_FLAG_BITEXACT;
    // Decode does not check ok_; only the audio test asserts it.
    ok_ = avcodec_open2(ctx_, codec, nullptr) >= 0;
    frame_ = av_frame_alloc();
    pkt_ = av_packet_alloc();
  }
  ~Decoder() {
    avcodec_free_context(&ctx_);
    av_frame_free(&frame_);
    av_packet_free(&pkt_);
  }
  bool ok() const { return ok_; }
  // Decodes one unit and returns the frame it gives (low delay: one per packet), or null.
  AVFrame* Decode(const std::vector<uint8_t>& data) {
    // libavcodec may read up to AV_INPUT_BUFFER_PADDING_SIZE bytes past the data, so the copy gets
    // zeroed padding while the packet size keeps the true length.
    std::vector<uint8_t> padded(data);
    padded.resize(data.size() + AV_INPUT_BUFFER_PADDING_SIZE, 0);
    pkt_->data = padded.data();
    pkt_->size = static_cast<int>(data.size());
    // Each send is followed by exactly one receive, so a decoder that held a frame back would
    // return null here, and the tests treat null as a failure.
    if (avcodec_send_packet(ctx_, pkt_) < 0) return nullptr;
    // The returned frame belongs to the Decoder and is overwritten by the next Decode.
    return avcodec_receive_frame(ctx_, frame_) < 0 ? nullptr : frame_;
  }

 private:
  AVCodecContext* ctx_ = nullptr;
  AVFrame* frame_ = nullptr;
  AVPacket* pkt_ = nullptr;
  bool ok_ = false;
};

struct Generated {
  Manifest manifest;
  std::string folder;
};

Generated Generate(const MediumSpec& mediumSpec, const std::string& name) {
  Generated g;
  // Each name gets its own folder, and the folder is removed first so that files from an earlier
  // run cannot mix in.
  g.folder = korvelle::testing::TempDir() + "/" + name;
  fs::remove_all(g.folder);
  std::string error;
  // EXPECT rather than ASSERT lets the helper return a value; on failure the test goes on with
  // whatever manifest was filled.
  EXPECT_TRUE(GenerateMedium(mediumSpec, g.folder, &g.manifest, &error)) << error;
  return g;
}

// Generation with 1 thread and with 4 threads must give byte-identical media files, .eve companion
// files and manifest JSON, for both layouts.
TEST(MediaGenerator, SameSpecGivesSameBytes) {
  for (Layout layout : {Layout::Long, Layout::Short}) {
    MediumSpec mediumSpec = EdgeCaseMedium(layout);
    mediumSpec.threads = 1;
    Generated a = Generate(mediumSpec, "same_a");
    mediumSpec.threads = 4;
    Generated b = Generate(mediumSpec, "same_b");
    ASSERT_EQ(a.manifest.files.size(), b.manifest.files.size());
    for (size_t i = 0; i < a.manifest.files.size(); ++i) {
      // Both folders are read with the paths from the first manifest; the size assertion above
      // keeps the index range valid for the second.
      const std::string& rel = a.manifest.files[i].path;
      EXPECT_EQ(ReadAll(fs::path(a.folder) / rel), ReadAll(fs::path(b.folder) / rel)) << rel;
      EXPECT_EQ(ReadAll(fs::path(a.folder) / (rel + ".eve")), ReadAll(fs::path(b.folder) / (rel + ".eve")));
    }
    EXPECT_EQ(ManifestToJson(a.manifest), ManifestToJson(b.manifest));
  }
}

// Walks every written file with the reader above and compares each head with the manifest.
TEST(MediaGenerator, ManifestAgreesWithTheBytes) {
  for (Layout layout : {Layout::Long, Layout::Short}) {
    SCOPED_TRACE(layout == Layout::Long ? "long" : "short");
    Generated g = Generate(EdgeCaseMedium(layout), "walk");
    EXPECT_EQ(ReadAll(fs::path(g.folder) / "medium.ini").size(), 19u);
    for (const ManifestFile& mf : g.manifest.files) {
      SCOPED_TRACE(mf.path);
      std::vector<uint8_t> bytes = ReadAll(fs::path(g.folder) / mf.path);
      EXPECT_EQ(bytes.size(), mf.size);
      std::vector<WalkedRecord> walked = Walk(bytes, layout);
      // An oversize length hides nothing from the walk: it ends the file.
      ASSERT_EQ(walked.size(), mf.records.size());
      for (size_t i = 0; i < walked.size(); ++i) {
        const WalkedRecord& w = walked[i];
        const ManifestRecord& r = mf.records[i];
        // ASSERT, because once the offsets differ every later comparison would be misaligned.
        ASSERT_EQ(w.offset, r.offset) << i;
        EXPECT_EQ(w.size, r.size) << i;
        EXPECT_EQ(w.truncated, r.truncated) << i;
        // A tail shorter than 8 bytes has no tag or length to compare.
        if (w.truncated && w.size < 8) continue;
        EXPECT_EQ(w.tag, r.tag) << i;
        EXPECT_EQ(w.length, r.payloadLength) << i;
        // The channel is tag bits 24..30; bit 31 is masked off because the edge-case files set it
        // on some records.
        EXPECT_EQ(static_cast<int>((w.tag >> 24) & 0x7F), r.channel) << i;
        if (r.cls == RecordClass::Video || r.cls == RecordClass::Audio) {
          EXPECT_EQ(w.tick, r.tickMs) << i;
        }
        if (r.cls != RecordClass::Video || r.code < 0) continue;
        EXPECT_EQ(w.time, r.recordTime) << i;
        EXPECT_EQ(CodeOf(w, layout), r.code) << i;
        const bool lng = layout == Layout::Long;
        // A key frame has a two-bit field equal to 1, at bit 6 in the long layout and at bit 4 in
        // the short one. The VOL indicator is the bits below that field.
        EXPECT_EQ(((w.flags >> (lng ? 6 : 4)) & 3) == 1, r.keyFrame) << i;
        EXPECT_EQ(static_cast<int>(w.flags & (lng ? 0x3F : 0x0F)), r.volIndicator) << i;
        // A truncated record may lack the 19 payload bytes, so only complete records have their
        // VOL prefix compared.
        if (!w.truncated) {
          const uint64_t head = lng ? 88 : 48;
          bool startsWithVol = std::memcmp(&bytes[w.offset + head], kVolTable[r.code], 19) == 0;
          EXPECT_EQ(startsWithVol, r.hasVol) << i;
        }
      }
    }
  }
}

// The structure the players depend on: one channel per long-layout block, every block closed,
// a key frame at the start of every second, time and counter moving together.
TEST(MediaGenerator, StructureFollowsTheSpec) {
  for (Layout layout : {Layout::Long, Layout::Short}) {
    SCOPED_TRACE(layout == Layout::Long ? "long" : "short");
    MediumSpec mediumSpec = EdgeCaseMedium(layout);
    Generated g = Generate(mediumSpec, "structure");
    std::map<std::pair<int, int>, int> sizesSeen;
    std::set<int> codes;
    // These flags collect edge cases over all three files. They are asserted after the loop, so
    // each case must occur at least once somewhere in the medium.
    bool keyWithVol = false, keyWithoutVol = false, stepBack = false, equalTicks = false, wrap = false;
    std::set<int> tagBits;
    for (size_t f = 0; f < g.manifest.files.size(); ++f) {
      const ManifestFile& mf = g.manifest.files[f];
      // blockChannel is -1 between blocks. The first long-layout record of a block fixes it, and
      // every later record up to and including the block end must match it.
      int blockChannel = -1;
      // The pointers point into mf.records, which stays unchanged during the loop.
      std::map<int, const ManifestRecord*> lastVideo;
      for (const ManifestRecord& r : mf.records) {
        if (r.cls == RecordClass::BlockEnd) {
          if (layout == Layout::Long) {
            EXPECT_EQ(r.channel, blockChannel);
          }
          blockChannel = -1;
          continue;
        }
        if (layout == Layout::Long && r.cls != RecordClass::BlockEnd) {
          if (blockChannel < 0) blockChannel = r.channel;
          EXPECT_EQ(r.channel, blockChannel) << "a long-layout block mixes channels at " << r.offset;
        }
        if (r.cls != RecordClass::Video || r.code < 0) continue;
        codes.insert(r.code);
        // A record is a key frame exactly when its frame number is 0.
        EXPECT_EQ(r.keyFrame, r.frameNumber == 0);
        if (r.keyFrame) (r.hasVol ? keyWithVol : keyWithoutVol) = true;
        for (int bit : {16, 22, 31})
          if (r.tag & (1u << bit)) tagBits.insert(bit);
        auto prev = lastVideo.find(r.channel);
        if (prev != lastVideo.end()) {
          const ManifestRecord& p = *prev->second;
          if (r.code != p.code) {
            EXPECT_TRUE(r.keyFrame) << "size changes only at key frames";
          }
          // The difference is taken modulo 2^32 and read as signed. Going from 0xFFFFFFFF − 100 to
          // 100 makes r.tickMs smaller than p.tickMs, yet d is 201, so that pair counts as a wrap.
          // A real step back gives a negative d.
          int32_t d = static_cast<int32_t>(r.tickMs - p.tickMs);
          if (r.tickMs < p.tickMs && d > 0) wrap = true;
          if (d < 0) stepBack = true;
          if (d == 0) equalTicks = true;
          // Within one record second, the counter may advance by at most 1000 ms.
          if (r.recordTime == p.recordTime && d > 0) {
            EXPECT_LE(d, 1000);
          }
        }
        lastVideo[r.channel] = &r;
      }
      // In the short layout, every file that is not cut short ends on a block end.
      if (layout == Layout::Short && !mf.records.back().truncated) {
        EXPECT_EQ(mf.records.back().cls, RecordClass::BlockEnd);
      }
    }
    EXPECT_EQ(codes, (std::set<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_TRUE(keyWithVol && keyWithoutVol);
    EXPECT_TRUE(stepBack && equalTicks && wrap);
    EXPECT_EQ(tagBits, (std::set<int>{16, 22, 31}));
    // Midnight and the month end.
    const ManifestFile& month = g.manifest.files[2];
    EXPECT_EQ(month.path.substr(0, 8), "20240331");
    EXPECT_GT(month.endTime, 1711929600);  // 2024-04-01 00:00:00
  }
}

TEST(MediaGenerator, SideFileListsEveryInterval) {
  Generated g = Generate(EdgeCaseMedium(Layout::Long), "side");
  const ManifestFile& mf = g.manifest.files[0];
  std::ifstream in(fs::path(g.folder) / mf.sideFilePath);
  std::vector<std::string> tokens{std::istream_iterator<std::string>(in), std::istream_iterator<std::string>()};
  // The side file holds whitespace-separated triples of a letter (S or E), a token of channel
  // digits plus a type letter, and a time. Each span gives one S triple and one E triple.
  ASSERT_EQ(tokens.size() % 3, 0u);
  ASSERT_EQ(tokens.size() / 3, mf.spans.size() * 2);
  // First entry is the earliest start, last the latest end: what a span reader takes.
  EXPECT_EQ(tokens.front(), "S");
  EXPECT_EQ(tokens[tokens.size() - 3], "E");
  EXPECT_EQ(std::stoll(tokens[2]), mf.startTime);
  // Channel 0 has gaps of 5 s at second 6 and 20 s at 15: three intervals typed A, M, N.
  std::vector<ManifestSpan> ch0;
  for (const ManifestSpan& s : mf.spans)
    if (s.channel == 0) ch0.push_back(s);
  ASSERT_EQ(ch0.size(), 3u);
  EXPECT_EQ(ch0[0].end - ch0[0].start, 5);
  // Span ends are inclusive, so the gap between two spans is start − end − 1 seconds.
  EXPECT_EQ(ch0[1].start - ch0[0].end - 1, 5);
  EXPECT_EQ(ch0[2].start - ch0[1].end - 1, 20);
  EXPECT_EQ(std::string({ch0[0].type, ch0[1].type, ch0[2].type}), "AMN");
  bool found = false;
  // Looks for the start triple of the second span, written with channel 00 and type M.
  for (size_t i = 0; i + 2 < tokens.size(); i += 3)
    if (tokens[i] == "S" && tokens[i + 1] == "00M" && std::stoll(tokens[i + 2]) == ch0[1].start) found = true;
  EXPECT_TRUE(found);
}

TEST(MediaGenerator, EncoderVolHeaderIsTheTableEntry) {
  for (int code = 0; code < 6; ++code) {
    SCOPED_TRACE(code);
    // For each code, EncoderVolHeader must return exactly that code's table row.
    std::vector<uint8_t> vol = EncoderVolHeader(code);
    ASSERT_EQ(vol, std::vector<uint8_t>(kVolTable[code], kVolTable[code] + 19));
    // The encoder's global header ends in the same layer, numbered 0.
    EncodedClip clip = EncodeClip(code, 0, 1709287200, 1);
    ASSERT_GE(clip.extradata.size(), 19u);
    std::vector<uint8_t> tail(clip.extradata.end() - 19, clip.extradata.end());
    std::vector<uint8_t> expect(kVolTable[code], kVolTable[code] + 19);
    // The encoder's header is expected to differ from the table row only in bytes 3 and 7.
    expect[3] = 0x00;
    expect[7] = 0x20;
    EXPECT_EQ(tail, expect);
  }
}

// Every stored frame decodes (the VOL put in front where the key frame has none) to a picture
// whose identity reads back as the manifest says, also after scaling.
TEST(MediaGenerator, FramesDecodeToTheirIdentity) {
  for (Layout layout : {Layout::Long, Layout::Short}) {
    SCOPED_TRACE(layout == Layout::Long ? "long" : "short");
    Generated g = Generate(EdgeCaseMedium(layout), "decode");
    const ManifestFile& mf = g.manifest.files[0];
    std::vector<uint8_t> bytes = ReadAll(fs::path(g.folder) / mf.path);
    std::map<int, std::unique_ptr<Decoder>> decoders;
    int checked = 0;
    for (const ManifestRecord& r : mf.records) {
      // Truncated records lack a full payload, so they are skipped.
      if (r.cls != RecordClass::Video || r.truncated) continue;
      const uint64_t head = layout == Layout::Long ? 88 : 48;
      std::vector<uint8_t> unit(bytes.begin() + r.offset + head, bytes.begin() + r.offset + head + r.payloadLength);
      // Key frames with VOL indicator 0 are stored without a header, so the table row for their
      // code is put in front. Key frames with a nonzero indicator are decoded as stored.
      if (r.keyFrame && r.volIndicator == 0) unit.insert(unit.begin(), kVolTable[r.code], kVolTable[r.code] + 19);
      auto& dec = decoders[r.channel];
      // A fresh decoder at each key frame starts every group from a clean state, so a size change
      // at a key frame needs no reconfiguration.
      if (!dec || r.keyFrame) dec = std::make_unique<Decoder>(AV_CODEC_ID_MPEG4);
      AVFrame* pic = dec->Decode(unit);
      ASSERT_NE(pic, nullptr) << r.offset;
      int w = 0, h = 0;
      SizeOfCode(r.code, &w, &h);
      EXPECT_EQ(pic->width, w);
      EXPECT_EQ(pic->height, h);
      auto id = ReadFrameIdentityLuma(pic->data[0], pic->width, pic->height, pic->linesize[0]);
      ASSERT_TRUE(id.has_value()) << r.offset;
      EXPECT_EQ(*id, (FrameIdentity{r.channel, r.recordTime, r.frameNumber}));
      ++checked;
      // Only every seventh checked frame also goes through the scaling check.
      if (checked % 7 == 0) {
        // Scaled to another size as BGR, bottom-up and top-down, the way players hand it over.
        for (auto [sw, sh] : {std::pair{802, 586}, std::pair{176, 120}, std::pair{352, 240}}) {
          // BGR rows are padded to 4 bytes, so a row of 802 × 3 = 2406 bytes gets a stride of
          // 2408.
          const int stride = (sw * 3 + 3) / 4 * 4;
          std::vector<uint8_t> bgr(static_cast<size_t>(stride) * sh);
          for (int y = 0; y < sh; ++y)
            for (int x = 0; x < sw; ++x) {
              // Luma is sampled nearest-neighbour and written to row sh − 1 − y, so the buffer is
              // stored bottom-up. It must read back as the identity when passed true and as
              // nothing when passed false.
              uint8_t l = pic->data[0][(y * pic->height / sh) * pic->linesize[0] + x * pic->width / sw];
              uint8_t* px = &bgr[static_cast<size_t>(sh - 1 - y) * stride + x * 3];
              px[0] = px[1] = px[2] = l;
            }
          EXPECT_EQ(ReadFrameIdentity(bgr.data(), sw, sh, stride, true), id) << sw;
          EXPECT_FALSE(ReadFrameIdentity(bgr.data(), sw, sh, stride, false).has_value()) << sw;
        }
      }
    }
    // The first edge-case file must yield more than 100 checked frames.
    EXPECT_GT(checked, 100);
  }
}

TEST(MediaGenerator, IdentityNeedsItsCheckBits) {
  std::vector<uint8_t> yuv = PaintFrameYuv(0, FrameIdentity{7, 1709287200, 12});
  // The painted plane is read as 352 × 240 with a stride of 352.
  ASSERT_EQ(ReadFrameIdentityLuma(yuv.data(), 352, 240, 352), (FrameIdentity{7, 1709287200, 12}));
  // Flip one cell of the grid (row 1, column 2: x 73..98, y 145..165 at this size).
  for (int y = 148; y < 162; ++y)
    for (int x = 76; x < 95; ++x) yuv[y * 352 + x] = static_cast<uint8_t>(255 - yuv[y * 352 + x]);
  EXPECT_FALSE(ReadFrameIdentityLuma(yuv.data(), 352, 240, 352).has_value());
  // A flat mid-grey picture carries no grid and must read as nothing.
  std::vector<uint8_t> flat(352 * 240, 128);
  EXPECT_FALSE(ReadFrameIdentityLuma(flat.data(), 352, 240, 352).has_value());
}

// Each period of a tone crosses zero twice, and n samples at 8000 Hz last n / 8000 s. So 2048
// samples with 512 crossings give 512 × 8000 / 4096 = 1000 Hz.
double ZeroCrossingHz(const int16_t* s, int n) {
  int crossings = 0;
  for (int i = 1; i < n; ++i)
    if ((s[i - 1] < 0) != (s[i] < 0)) ++crossings;
  return crossings * 8000.0 / (2.0 * n);
}

TEST(MediaGenerator, AudioBlocksDecodeToTheChannelsTone) {
  Generated g = Generate(EdgeCaseMedium(Layout::Short), "audio");
  const ManifestFile& mf = g.manifest.files[0];
  std::vector<uint8_t> bytes = ReadAll(fs::path(g.folder) / mf.path);
  std::map<int, std::unique_ptr<Decoder>> decoders;
  std::map<int, int> blocks;
  for (const ManifestRecord& r : mf.records) {
    if (r.cls != RecordClass::Audio) continue;
    // Each audio record holds 1024 bytes, which decode to 2048 samples at 4 bits each.
    EXPECT_EQ(r.payloadLength, 1024u);
    auto& dec = decoders[r.channel];
    if (!dec) dec = std::make_unique<Decoder>(AV_CODEC_ID_ADPCM_G726, 8000);
    ASSERT_TRUE(dec->ok());
    // The audio payload starts after a 32-byte head, which is the short-layout head for kinds
    // other than 1.
    std::vector<uint8_t> unit(bytes.begin() + r.offset + 32, bytes.begin() + r.offset + 32 + r.payloadLength);
    AVFrame* pcm = dec->Decode(unit);
    ASSERT_NE(pcm, nullptr);
    ASSERT_EQ(pcm->nb_samples, 2048);
    if (blocks[r.channel]++ == 0) continue;  // the decoder settles in its first block
    double hz = ZeroCrossingHz(reinterpret_cast<const int16_t*>(pcm->data[0]), pcm->nb_samples);
    // The measured frequency must be within 15 Hz of the channel's tone.
    EXPECT_NEAR(hz, ToneHz(r.channel), 15.0) << r.channel;
  }
  EXPECT_GT(blocks[0], 10);
  EXPECT_GT(blocks[1], 10);
  EXPECT_EQ(blocks.count(2), 0u);  // channel 2 records no audio
}

TEST(MediaGenerator, PresetsAreQuick) {
  // Tiny runs in well under a second; here only that it is small and well formed.
  Generated g = Generate(TinyMedium(), "tiny");
  ASSERT_EQ(g.manifest.files.size(), 1u);
  // The path is made of a date folder and a file name built from the start date and time.
  EXPECT_EQ(g.manifest.files[0].path, "20240301/20240301_100000.dvr");
  EXPECT_LT(g.manifest.files[0].size, 2u << 20);
  EXPECT_EQ(MediumSpec{}.layout, Layout::Long);
  MediumSpec bad = TinyMedium();
  // Code 6 lies outside the six codes 0..5, so generation must fail with a message. A null
  // manifest pointer is passed here.
  bad.files[0].channels[0].sizes = {{0, 6}};
  std::string error;
  EXPECT_FALSE(GenerateMedium(bad, ::testing::TempDir() + "/bad", nullptr, &error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace korvelle::mediagen
