/*
 * Wraps libavcodec to make synthetic test media: VideoEncoder turns painted pictures into one
 * MPEG-4 packet per frame, and ToneEncoder turns a per-channel sine tone into fixed-size G.726
 * blocks. Open must succeed before Encode. VideoEncoder::Open paints the channel's background
 * once, and each Encode passes it with the frame's identity to PaintFrameInto before sending the
 * picture. EncodeClip drives one VideoEncoder over a run of frames, and EncoderVolHeader rebuilds
 * a header from the encoder's extradata. Every error text goes to an optional string.
 */
#include "tools/mediagen/encoders.h"

#include <cmath>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

namespace korvelle::mediagen {
namespace {

// The buffer starts zeroed, so the message stays terminated even if av_strerror writes nothing.
std::string AvError(const char* what, int err) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(err, text, sizeof text);
  return std::string(what) + ": " + text;
}

// A null target drops the text; EncodeClip and EncoderVolHeader pass nullptr this way.
void SetError(std::string* error, std::string text) {
  if (error) *error = std::move(text);
}

}  // namespace

VideoEncoder::~VideoEncoder() { Close(); }

// The free functions null the pointers they release, so Close may run again, as Open does first;
// code_ of -1 marks the encoder closed.
void VideoEncoder::Close() {
  avcodec_free_context(&ctx_);
  av_frame_free(&frame_);
  av_packet_free(&pkt_);
  code_ = -1;
}

bool VideoEncoder::Open(int code, int channel, int quantizer, std::string* error) {
  Close();
  int w = 0, h = 0;
  if (!SizeOfCode(code, &w, &h)) {
    SetError(error, "no such resolution code");
    return false;
  }
  const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
  if (!codec) {
    SetError(error, "libavcodec has no mpeg4 encoder");
    return false;
  }
  ctx_ = avcodec_alloc_context3(codec);
  frame_ = av_frame_alloc();
  pkt_ = av_packet_alloc();
  if (!ctx_ || !frame_ || !pkt_) {
    SetError(error, "out of memory");
    return false;
  }
  ctx_->width = w;
  ctx_->height = h;
  ctx_->pix_fmt = AV_PIX_FMT_YUV420P;
  // The recorder's time bases: NTSC sizes count 30000/1001 per second, PAL sizes 25.
  ctx_->time_base = code < 3 ? AVRational{1001, 30000} : AVRational{1, 25};
  // The frame rate is the time base turned over, e.g. 30000/1001 for codes below 3.
  ctx_->framerate = AVRational{ctx_->time_base.den, ctx_->time_base.num};
  ctx_->max_b_frames = 0;
  ctx_->gop_size = 600;  // the most it takes; key frames come where asked for
  ctx_->thread_count = 1;   // more threads would cut the picture into slices with resync markers
  // GLOBAL_HEADER moves the stream headers into extradata, which Open copies and EncoderVolHeader
  // reads; QSCALE with qmin equal to qmax holds every frame at the one quantizer.
  ctx_->flags |= AV_CODEC_FLAG_BITEXACT | AV_CODEC_FLAG_GLOBAL_HEADER | AV_CODEC_FLAG_QSCALE;
  ctx_->global_quality = FF_QP2LAMBDA * quantizer;
  ctx_->qmin = ctx_->qmax = quantizer;
  av_opt_set_int(ctx_, "mpeg_quant", 0, AV_OPT_SEARCH_CHILDREN);
  // A threshold this high stops the encoder placing key frames of its own, so only Encode's key
  // flag starts one.
  av_opt_set_int(ctx_, "sc_threshold", 1000000000, AV_OPT_SEARCH_CHILDREN);
  av_opt_set(ctx_, "motion_est", "zero", AV_OPT_SEARCH_CHILDREN);
  int err = avcodec_open2(ctx_, codec, nullptr);
  if (err < 0) {
    SetError(error, AvError("mpeg4 encoder", err));
    Close();
    return false;
  }
  extradata_.assign(ctx_->extradata, ctx_->extradata + ctx_->extradata_size);
  frame_->format = AV_PIX_FMT_YUV420P;
  frame_->width = w;
  frame_->height = h;
  err = av_frame_get_buffer(frame_, 0);
  if (err < 0) {
    SetError(error, AvError("frame buffer", err));
    Close();
    return false;
  }
  code_ = code;
  channel_ = channel;
  // YUV 4:2:0 stores w*h luma bytes plus two quarter-size chroma planes, 1.5 bytes per pixel: 352
  // x 240 gives 126720.
  background_.resize(static_cast<size_t>(w) * h * 3 / 2);
  picture_.resize(background_.size());
  PaintBackgroundInto(code, channel, background_.data());
  return true;
}

bool VideoEncoder::Encode(const FrameIdentity& id, int64_t tick, bool key,
                          std::vector<uint8_t>* packet, bool* keyOut, std::string* error) {
  if (!ctx_) {
    SetError(error, "encoder not open");
    return false;
  }
  int err = av_frame_make_writable(frame_);
  if (err < 0) {
    SetError(error, AvError("frame", err));
    return false;
  }
  PaintFrameInto(code_, id, picture_.data(), background_.data());
  const int w = ctx_->width, h = ctx_->height;
  const uint8_t* src = picture_.data();
  // picture_ holds the planes packed back to back, while frame_ rows lie linesize apart, so each
  // row is copied on its own; chroma planes are half as wide and half as high.
  for (int plane = 0; plane < 3; ++plane) {
    int pw = plane ? w / 2 : w, ph = plane ? h / 2 : h;
    for (int y = 0; y < ph; ++y, src += pw)
      std::memcpy(frame_->data[plane] + static_cast<size_t>(y) * frame_->linesize[plane], src, pw);
  }
  frame_->pts = tick;
  // NONE leaves the picture type to the encoder, which with key frames set only here gives
  // predicted frames.
  frame_->pict_type = key ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
  err = avcodec_send_frame(ctx_, frame_);
  if (err < 0) {
    SetError(error, AvError("mpeg4 encoding", err));
    return false;
  }
  // With no B-frames and one thread, each frame sent yields its packet at once; a receive that
  // returns nothing counts as a failure.
  err = avcodec_receive_packet(ctx_, pkt_);
  if (err < 0) {
    SetError(error, AvError("mpeg4 encoding gave no frame", err));
    return false;
  }
  packet->assign(pkt_->data, pkt_->data + pkt_->size);
  *keyOut = (pkt_->flags & AV_PKT_FLAG_KEY) != 0;
  av_packet_unref(pkt_);
  return true;
}

ToneEncoder::~ToneEncoder() {
  avcodec_free_context(&ctx_);
  av_frame_free(&frame_);
  av_packet_free(&pkt_);
}

bool ToneEncoder::Open(int channel, std::string* error) {
  const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_ADPCM_G726);
  if (!codec) {
    SetError(error, "libavcodec has no adpcm_g726 encoder");
    return false;
  }
  ctx_ = avcodec_alloc_context3(codec);
  frame_ = av_frame_alloc();
  pkt_ = av_packet_alloc();
  if (!ctx_ || !frame_ || !pkt_) {
    SetError(error, "out of memory");
    return false;
  }
  ctx_->sample_fmt = AV_SAMPLE_FMT_S16;
  ctx_->sample_rate = 8000;
  ctx_->ch_layout = AV_CHANNEL_LAYOUT_MONO;
  ctx_->bit_rate = 32000;
  ctx_->flags |= AV_CODEC_FLAG_BITEXACT;
  ctx_->thread_count = 1;
  int err = avcodec_open2(ctx_, codec, nullptr);
  if (err < 0) {
    SetError(error, AvError("adpcm_g726 encoder", err));
    return false;
  }
  // Encode fills exactly kBlockSamples per frame, so an encoder wanting another count cannot be
  // used.
  if (ctx_->frame_size != kBlockSamples) {
    SetError(error, "adpcm_g726 encoder has an unexpected frame size");
    return false;
  }
  frame_->format = AV_SAMPLE_FMT_S16;
  frame_->nb_samples = kBlockSamples;
  frame_->sample_rate = 8000;
  av_channel_layout_copy(&frame_->ch_layout, &ctx_->ch_layout);
  err = av_frame_get_buffer(frame_, 0);
  if (err < 0) {
    SetError(error, AvError("audio frame", err));
    return false;
  }
  channel_ = channel;
  return true;
}

bool ToneEncoder::Encode(int64_t firstSample, std::vector<uint8_t>* block, std::string* error) {
  int err = av_frame_make_writable(frame_);
  if (err < 0) {
    SetError(error, AvError("audio frame", err));
    return false;
  }
  auto* samples = reinterpret_cast<int16_t*>(frame_->data[0]);
  // Filled on the first Encode, after Open has set channel_ for ToneHz.
  if (period_.empty()) {
    // Whole-hertz tones repeat every 8000 samples: one period, computed once.
    period_.resize(8000);
    const double step = 2.0 * M_PI * ToneHz(channel_) / 8000.0;
    for (int n = 0; n < 8000; ++n)
      period_[n] = static_cast<int16_t>(std::lround(9000.0 * std::sin(step * n)));
  }
  // Indexing by the absolute sample keeps the phase running across blocks: firstSample 8100 starts
  // at period_[100].
  for (int i = 0; i < kBlockSamples; ++i) samples[i] = period_[(firstSample + i) % 8000];
  frame_->pts = firstSample;
  err = avcodec_send_frame(ctx_, frame_);
  if (err >= 0) err = avcodec_receive_packet(ctx_, pkt_);
  if (err < 0) {
    SetError(error, AvError("adpcm_g726 encoding", err));
    return false;
  }
  block->assign(pkt_->data, pkt_->data + pkt_->size);
  av_packet_unref(pkt_);
  // Each block must have the fixed byte size the caller lays out.
  if (block->size() != static_cast<size_t>(kBlockBytes)) {
    SetError(error, "adpcm_g726 block of an unexpected size");
    return false;
  }
  return true;
}

// Channels 0 to 15 give 400 to 1900 Hz; channel 16 wraps back to 400.
double ToneHz(int channel) { return 400.0 + 100.0 * (channel & 15); }

std::vector<uint8_t> EncoderVolHeader(int code) {
  VideoEncoder enc;
  if (!enc.Open(code, 0, 6, nullptr)) return {};
  const auto& x = enc.Extradata();
  for (size_t i = 0; i + 4 <= x.size(); ++i) {
    // Looks for a start code whose fourth byte has a high nibble of 2, then prepends two fixed
    // start codes to the bytes after it; an encoder that fails to open or a header that is not
    // found yields an empty vector.
    if (x[i] == 0 && x[i + 1] == 0 && x[i + 2] == 1 && (x[i + 3] & 0xF0) == 0x20) {
      std::vector<uint8_t> vol = {0, 0, 1, 0x01, 0, 0, 1, 0x21};
      vol.insert(vol.end(), x.begin() + i + 4, x.end());
      return vol;
    }
  }
  return {};
}

EncodedClip EncodeClip(int code, int channel, int64_t recordTime, int frames, int fps,
                       int quantizer) {
  EncodedClip clip;
  if (fps <= 0) fps = DefaultFps(code);
  VideoEncoder enc;
  if (!enc.Open(code, channel, quantizer, nullptr)) return clip;
  clip.extradata = enc.Extradata();
  const int base = code < 3 ? 30 : 25;
  for (int i = 0; i < frames; ++i) {
    FrameIdentity id{channel, recordTime + i / fps, i % fps};
    // base ticks make one second: with fps 15 and base 30, frame 37 lies in second 2 at tick 60 +
    // 7*30/15 = 74.
    int64_t tick = static_cast<int64_t>(i / fps) * base + (i % fps) * base / fps;
    std::vector<uint8_t> packet;
    bool key = false;
    // The first frame of each second is asked to be a key frame; on a failed frame the clip ends
    // early with the frames encoded so far.
    if (!enc.Encode(id, tick, i % fps == 0, &packet, &key, nullptr)) break;
    clip.packets.push_back(std::move(packet));
    clip.keyFrames.push_back(key);
    clip.identities.push_back(id);
  }
  return clip;
}

}  // namespace korvelle::mediagen
