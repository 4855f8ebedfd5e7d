#pragma once
// One XviD decoder instance for one frame size, decoding MPEG-4 frames into 24-bit B, G, R
// pictures.
#include <cstddef>
#include <cstdint>
#include <memory>

namespace korvelle::stillcast {

class XvidDecoder {
 public:
  // Extra bytes a caller keeps readable (and zeroed) after the frame data: the bitstream
  // reader fetches whole words ahead of the position it decodes.
  static constexpr std::size_t kInputPadding = 32;

  // The library's global initialisation; safe to call more than once.
  static bool InitGlobal();
  // A decoder for pictures of that size, or null when the library refuses one.
  static std::unique_ptr<XvidDecoder> Create(int width, int height);
  ~XvidDecoder();
  XvidDecoder(const XvidDecoder&) = delete;
  XvidDecoder& operator=(const XvidDecoder&) = delete;

  int Width() const { return width_; }
  int Height() const { return height_; }
  // Bytes per row of the output picture: width x 3 rounded up to a multiple of 4.
  std::size_t Stride() const { return (static_cast<std::size_t>(width_) * 3 + 3) & ~std::size_t{3}; }

  // Decodes one frame (a video object layer header in front is taken first) into `picture`,
  // top row first, which must hold Height() rows of Stride() bytes. True when a picture was
  // decoded. A video object layer header of another size fails the frame; the library, created
  // with fixed dimensions, never resizes itself, so it never writes past `picture`.
  bool DecodeFrameToBgr(const std::uint8_t* data, std::size_t length, std::uint8_t* picture);

 private:
  XvidDecoder(void* handle, int width, int height);

  void* handle_;
  int width_;
  int height_;
};

}  // namespace korvelle::stillcast
