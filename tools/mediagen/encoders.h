#pragma once
// The generator's own wrappers around libavcodec: one MPEG-4 Part 2 video stream and one
// G.726 tone, each for one channel. Not part of the generator's public interface.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tools/mediagen/mediagen.h"

struct AVCodecContext;
struct AVFrame;
struct AVPacket;

namespace korvelle::mediagen {

void PaintFrameInto(int code, const FrameIdentity& id, uint8_t* yuv, const uint8_t* background);
void PaintBackgroundInto(int code, int channel, uint8_t* yuv);

// One run of a channel's video at one picture size. Each key frame is asked for; the encoder
// makes no others.
class VideoEncoder {
 public:
  VideoEncoder() = default;
  ~VideoEncoder();
  VideoEncoder(const VideoEncoder&) = delete;
  VideoEncoder& operator=(const VideoEncoder&) = delete;

  bool Open(int code, int channel, int quantizer, std::string* error);
  // Encodes the picture of `id`; `tick` counts frame periods of the code's time base since
  // Open (30000/1001 or 25 per second) and must grow.
  bool Encode(const FrameIdentity& id, int64_t tick, bool key, std::vector<uint8_t>* packet,
              bool* keyOut, std::string* error);
  const std::vector<uint8_t>& Extradata() const { return extradata_; }
  int code() const { return code_; }

 private:
  void Close();
  AVCodecContext* ctx_ = nullptr;
  AVFrame* frame_ = nullptr;
  AVPacket* pkt_ = nullptr;
  int code_ = -1;
  int channel_ = 0;
  std::vector<uint8_t> background_;
  std::vector<uint8_t> picture_;
  std::vector<uint8_t> extradata_;
};

// A steady tone of one channel as G.726 32 kbit/s blocks of 1024 bytes (2048 samples).
class ToneEncoder {
 public:
  static constexpr int kBlockSamples = 2048;
  static constexpr int kBlockBytes = 1024;
  ToneEncoder() = default;
  ~ToneEncoder();
  ToneEncoder(const ToneEncoder&) = delete;
  ToneEncoder& operator=(const ToneEncoder&) = delete;

  bool Open(int channel, std::string* error);
  // The next block of the tone; `firstSample` is the tone's phase in samples.
  bool Encode(int64_t firstSample, std::vector<uint8_t>* block, std::string* error);

 private:
  AVCodecContext* ctx_ = nullptr;
  AVFrame* frame_ = nullptr;
  AVPacket* pkt_ = nullptr;
  int channel_ = 0;
  std::vector<int16_t> period_;
};

}  // namespace korvelle::mediagen
