#pragma once
// The one JPEG file writer of the player: the multi-channel viewer saves its shown frame with
// it and the frame export engine writes every exported frame with it. Stateless; calls on
// different threads do not meet.
#include <cstdint>
#include <string>

namespace korvelle {

// Encodes a 24-bit B, G, R picture (rows packed, width * 3 bytes each) as a baseline YCbCr
// JPEG (quality 75, luma 2 x 2 against one sample of each chroma component) and writes it to
// `path`. bottomUp 1: the first row in the buffer is the picture's bottom row.
//
// A 720 x 240 or 720 x 288 picture is halved in place to 352 columns (the even columns 0 to
// 702) before encoding, so the buffer may be rewritten.
//
// Answers 1 when the file was written completely, 0 otherwise; a file that could not be
// written completely is removed.
int SaveBgrAsJpeg(std::uint8_t* pixels, int width, int height, const std::string& path,
                  int bottomUp);

}  // namespace korvelle
