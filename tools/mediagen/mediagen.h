#pragma once
// The backup-media generator: writes real backup media (MPEG-4 Part 2 video from libavcodec's
// mpeg4 encoder, G.726 audio from adpcm_g726) for tests, benchmarks and the demo.
//
// A medium is a folder:
//   <medium>/medium.ini                       "DvrType=1" (long layout) or "DvrType=2" (short)
//   <medium>/<YYYYMMDD>/<YYYYMMDD>_<HHMMSS>.dvr      a backup file, named by its start time
//   <medium>/<YYYYMMDD>/<YYYYMMDD>_<HHMMSS>.dvr.eve  its span side file
// The day folder and the name are those of the file's first second; a file may run past
// midnight and stays in the folder of the day it started.
//
// Span side file: one entry per line, "S <tt> <time>" at the start and "E <tt> <time>" at the
// end (last recorded second) of every recorded interval of every channel, all entries in time
// order (a start before an end of the same second), where <tt> is the two-digit 0-based channel
// followed by the recording-type letter (A, M, N, P, S or V), e.g. "S 03M 1709280000".
//
// Frame pictures: each shows its channel, recording second and frame number twice: as a grid of
// black and white cells in the lower half (ReadFrameIdentity reads it back at any scale) and as
// large digits for people ("CH 04", date, time, "F 07"; the channel shown as index + 1).
//
// Audio: a steady tone per channel (ToneHz), in blocks of 1024 bytes (2048 samples, 256 ms).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/mediagen/manifest.h"
#include "tools/mediagen/medium_spec.h"

namespace korvelle::mediagen {

// Writes the medium described by `mediumSpec` into `folder` (created; existing backup files of the
// same names are replaced) and returns what was written. On failure returns false and says why
// in `error`.
bool GenerateMedium(const MediumSpec& mediumSpec, const std::string& folder, Manifest* manifest,
                    std::string* error = nullptr);

// Ready-made media.
// Tiny: one file of 6 s, 2 channels at 352 x 240, audio on one of them, 10 fps, a size change
// to 720 x 480 at second 3, VOL on alternate key frames. Generates in well under a second.
MediumSpec TinyMedium(Layout layout = Layout::Long);
// Realistic: 16 channels (8 in the short layout) x 1 hour at 352 x 240 and 10 fps with audio,
// in one file (about a gigabyte).
MediumSpec RealisticMedium(Layout layout = Layout::Long);
// Demo: two days of eight channels at 10 fps with gaps, sizes, types and a recording across
// midnight, in four files.
MediumSpec DemoMedium(Layout layout = Layout::Long);
// Every case at once, small: all six codes with a mid-file change, gaps of 5 s and 20 s,
// recordings across midnight and across a month end, counter anomalies and a wrap, and the odd
// records (unknown kind, tag bits 16, 22, 31, an oversize length, a truncated last record).
MediumSpec EdgeCaseMedium(Layout layout = Layout::Long);

// One backup file from `start`, `seconds` long, holding the given channels.
MediumSpec OneFileMedium(Layout layout, std::int64_t start, int seconds,
                         std::vector<ChannelSpec> channels, int blockSeconds = 2);

// Frames per second that a channel records at with a code when its description says 0.
int DefaultFps(int code);
// Width and height of a ResolutionCode (0..5); false for another code.
bool SizeOfCode(int code, int* width, int* height);
// Tone frequency of a channel's audio.
double ToneHz(int channel);

// Identity drawn into every frame.
struct FrameIdentity {
  int channel = 0;         // 0-based
  int64_t recordTime = 0;  // RecordTime of the frame (32-bit range)
  int frameNumber = 0;     // frame within its second, 0..127
  bool operator==(const FrameIdentity&) const = default;
};

// Reads the identity back from a decoded picture of any size (the picture scaled as a whole).
// 24-bit BGR rows of `stride` bytes, bottom-up when `bottomUp`. Empty when no identity is
// found (the check bits disagree).
std::optional<FrameIdentity> ReadFrameIdentity(const uint8_t* bgr, int width, int height,
                                               int stride, bool bottomUp);
// The same from a luminance plane (for example the Y plane of a decoded YUV 4:2:0 picture).
std::optional<FrameIdentity> ReadFrameIdentityLuma(const uint8_t* luma, int width, int height,
                                                   int stride);

// Draws a frame's picture as planar YUV 4:2:0 (Y, then U, then V, each plane packed).
std::vector<uint8_t> PaintFrameYuv(int code, const FrameIdentity& identity);

// The encoder's own video object layer header for a code: its global header with the video
// object and video object layer start codes numbered 1 (00 00 01 01, 00 00 01 21), 19 bytes.
std::vector<uint8_t> EncoderVolHeader(int code);

// A short stretch of one channel's video exactly as the encoder makes it, for decoding tests.
struct EncodedClip {
  std::vector<uint8_t> extradata;  // the encoder's global header, unchanged
  std::vector<std::vector<uint8_t>> packets;
  std::vector<bool> keyFrames;
  std::vector<FrameIdentity> identities;
};
// `frames` frames of `channel` from `recordTime` at `fps` (0: the code's default), a key frame
// at the start of every second.
EncodedClip EncodeClip(int code, int channel, int64_t recordTime, int frames, int fps = 0,
                       int quantizer = 6);

}  // namespace korvelle::mediagen
