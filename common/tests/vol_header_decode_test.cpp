// Key frames stored without their video object layer header must decode, once the table entry
// of their size is put in front, to exactly the pictures of the stream as the encoder made it;
// checked with both decoders the system uses (libavcodec and XviD).
#include <gtest/gtest.h>
#include <xvid.h>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <cstdint>
#include <memory>
#include <vector>

#include "common/backup_record.h"
#include "tools/mediagen/mediagen.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using Picture = Bytes;  // Y, U, V planes packed

Bytes Concat(const Bytes& a, const Bytes& b) {
  Bytes out(a);
  out.insert(out.end(), b.begin(), b.end());
  return out;
}

// The clip's frames as the reader hands them to a decoder: the first key frame stored with
// VOL indicator zero (the table entry put in front), the rest as stored.
std::vector<Bytes> WithTableHeader(const korvelle::mediagen::EncodedClip& clip, int code) {
  std::vector<Bytes> frames;
  for (std::size_t i = 0; i < clip.packets.size(); ++i) {
    Bytes frame(clip.packets[i]);
    if (i == 0) {
      const std::size_t length = frame.size();
      frame.resize(length + korvelle::kVolHeaderSize);
      const auto grown = korvelle::InsertVolHeaderIfNeeded({0, 1, 0}, code, frame, length);
      EXPECT_TRUE(grown);
      if (grown) frame.resize(*grown);
    }
    frames.push_back(std::move(frame));
  }
  return frames;
}

// libavcodec: the pictures of `frames`, with `extradata` as the stream's global header.
std::vector<Picture> DecodeWithLibav(const std::vector<Bytes>& frames, const Bytes& extradata) {
  const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_MPEG4);
  if (!codec) {
    ADD_FAILURE() << "no MPEG-4 decoder";
    return {};
  }
  std::unique_ptr<AVCodecContext, void (*)(AVCodecContext*)> ctx(
      avcodec_alloc_context3(codec), [](AVCodecContext* c) { avcodec_free_context(&c); });
  ctx->thread_count = 1;
  ctx->flags |= AV_CODEC_FLAG_BITEXACT;
  if (!extradata.empty()) {
    ctx->extradata = static_cast<std::uint8_t*>(
        av_mallocz(extradata.size() + AV_INPUT_BUFFER_PADDING_SIZE));
    std::copy(extradata.begin(), extradata.end(), ctx->extradata);
    ctx->extradata_size = static_cast<int>(extradata.size());
  }
  if (avcodec_open2(ctx.get(), codec, nullptr) < 0) {
    ADD_FAILURE() << "cannot open the decoder";
    return {};
  }
  std::unique_ptr<AVPacket, void (*)(AVPacket*)> packet(av_packet_alloc(),
                                                        [](AVPacket* p) { av_packet_free(&p); });
  std::unique_ptr<AVFrame, void (*)(AVFrame*)> picture(av_frame_alloc(),
                                                       [](AVFrame* f) { av_frame_free(&f); });
  std::vector<Picture> out;
  auto drain = [&] {
    while (avcodec_receive_frame(ctx.get(), picture.get()) == 0) {
      Picture p;
      for (int plane = 0; plane < 3; ++plane) {
        const int w = plane ? picture->width / 2 : picture->width;
        const int h = plane ? picture->height / 2 : picture->height;
        for (int y = 0; y < h; ++y) {
          const std::uint8_t* row = picture->data[plane] + y * picture->linesize[plane];
          p.insert(p.end(), row, row + w);
        }
      }
      out.push_back(std::move(p));
    }
  };
  for (const Bytes& frame : frames) {
    Bytes padded(frame);
    padded.resize(frame.size() + AV_INPUT_BUFFER_PADDING_SIZE, 0);
    packet->data = padded.data();
    packet->size = static_cast<int>(frame.size());
    EXPECT_EQ(avcodec_send_packet(ctx.get(), packet.get()), 0);
    drain();
  }
  avcodec_send_packet(ctx.get(), nullptr);
  drain();
  return out;
}

// XviD: the pictures of `frames`, each frame decoded in as many calls as it takes (a video
// object layer header first, then the picture).
std::vector<Picture> DecodeWithXvid(const std::vector<Bytes>& frames, int width, int height) {
  xvid_gbl_init_t init{};
  init.version = XVID_VERSION;
  EXPECT_GE(xvid_global(nullptr, XVID_GBL_INIT, &init, nullptr), 0);
  xvid_dec_create_t create{};
  create.version = XVID_VERSION;
  create.width = width;
  create.height = height;
  if (xvid_decore(nullptr, XVID_DEC_CREATE, &create, nullptr) < 0) {
    ADD_FAILURE() << "cannot create the XviD decoder";
    return {};
  }
  std::vector<Picture> out;
  const std::size_t lumaSize = static_cast<std::size_t>(width) * height;
  for (const Bytes& frame : frames) {
    std::size_t offset = 0;
    while (offset < frame.size()) {
      Picture p(lumaSize * 3 / 2);
      xvid_dec_frame_t dec{};
      dec.version = XVID_VERSION;
      dec.general = XVID_LOWDELAY;
      dec.bitstream = const_cast<std::uint8_t*>(frame.data() + offset);
      dec.length = static_cast<int>(frame.size() - offset);
      dec.output.csp = XVID_CSP_PLANAR;
      dec.output.plane[0] = p.data();
      dec.output.plane[1] = p.data() + lumaSize;
      dec.output.plane[2] = p.data() + lumaSize + lumaSize / 4;
      dec.output.stride[0] = width;
      dec.output.stride[1] = width / 2;
      dec.output.stride[2] = width / 2;
      xvid_dec_stats_t stats{};
      stats.version = XVID_VERSION;
      const int used = xvid_decore(create.handle, XVID_DEC_DECODE, &dec, &stats);
      if (used <= 0) {
        ADD_FAILURE() << "XviD decode failed: " << used;
        break;
      }
      offset += static_cast<std::size_t>(used);
      if (stats.type == XVID_TYPE_VOL) {
        EXPECT_EQ(stats.data.vol.width, width);
        EXPECT_EQ(stats.data.vol.height, height);
        continue;
      }
      if (stats.type > 0) out.push_back(std::move(p));
      break;
    }
  }
  xvid_decore(create.handle, XVID_DEC_DESTROY, nullptr, nullptr);
  return out;
}

TEST(VolHeaderDecode, TableEntriesDecodeLikeTheEncodersOwnHeader) {
  constexpr int kFrames = 4;
  for (int code = 0; code < korvelle::kResolutionCodeCount; ++code) {
    SCOPED_TRACE(testing::Message() << "code " << code);
    std::int32_t width = 0, height = 0;
    ASSERT_TRUE(korvelle::ResolutionFromCode(code, &width, &height));
    const auto clip = korvelle::mediagen::EncodeClip(code, code + 2, 1709280000 + code, kFrames);
    ASSERT_EQ(clip.packets.size(), static_cast<std::size_t>(kFrames));
    ASSERT_TRUE(clip.keyFrames[0]);
    const korvelle::VolHeader& entry = korvelle::VolHeaderTable[static_cast<std::size_t>(code)];
    EXPECT_EQ(korvelle::mediagen::EncoderVolHeader(code), Bytes(entry.begin(), entry.end()))
        << "the generator's encoder is set up to write the table's header";

    const std::vector<Bytes> tabled = WithTableHeader(clip, code);
    ASSERT_EQ(tabled[0].size(), clip.packets[0].size() + korvelle::kVolHeaderSize);

    // libavcodec: the stream as encoded (global header) against the table entry in band.
    const std::vector<Picture> reference = DecodeWithLibav(clip.packets, clip.extradata);
    const std::vector<Picture> decoded = DecodeWithLibav(tabled, {});
    ASSERT_EQ(reference.size(), static_cast<std::size_t>(kFrames));
    ASSERT_EQ(decoded.size(), reference.size());
    for (std::size_t i = 0; i < decoded.size(); ++i) {
      EXPECT_TRUE(decoded[i] == reference[i]) << "libavcodec frame " << i;
      ASSERT_EQ(decoded[i].size(), static_cast<std::size_t>(width) * height * 3 / 2);
      EXPECT_EQ(korvelle::mediagen::ReadFrameIdentityLuma(decoded[i].data(), width, height, width),
                clip.identities[i]);
    }

    // XviD: the encoder's global header in front of the first key frame against the entry.
    std::vector<Bytes> original = clip.packets;
    original[0] = Concat(clip.extradata, original[0]);
    const std::vector<Picture> xvidReference = DecodeWithXvid(original, width, height);
    const std::vector<Picture> xvidDecoded = DecodeWithXvid(tabled, width, height);
    ASSERT_EQ(xvidReference.size(), static_cast<std::size_t>(kFrames));
    ASSERT_EQ(xvidDecoded.size(), xvidReference.size());
    for (std::size_t i = 0; i < xvidDecoded.size(); ++i) {
      EXPECT_TRUE(xvidDecoded[i] == xvidReference[i]) << "XviD frame " << i;
      EXPECT_EQ(
          korvelle::mediagen::ReadFrameIdentityLuma(xvidDecoded[i].data(), width, height, width),
          clip.identities[i]);
    }
  }
}

}  // namespace
