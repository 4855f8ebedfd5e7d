#include "stillcast/xvid_decoder.h"

#include <xvid.h>

#include <climits>

namespace korvelle::stillcast {

bool XvidDecoder::InitGlobal() {
  xvid_gbl_init_t init{};
  init.version = XVID_VERSION;
  init.cpu_flags = 0;  // detect the processor
  init.debug = 0;
  return xvid_global(nullptr, XVID_GBL_INIT, &init, nullptr) >= 0;
}

std::unique_ptr<XvidDecoder> XvidDecoder::Create(int width, int height) {
  if (width <= 0 || height <= 0) return nullptr;
  xvid_dec_create_t create{};
  create.version = XVID_VERSION;
  create.width = width;
  create.height = height;
  if (xvid_decore(nullptr, XVID_DEC_CREATE, &create, nullptr) < 0 || create.handle == nullptr) {
    return nullptr;
  }
  return std::unique_ptr<XvidDecoder>(new XvidDecoder(create.handle, width, height));
}

XvidDecoder::XvidDecoder(void* handle, int width, int height)
    : handle_(handle), width_(width), height_(height) {}

XvidDecoder::~XvidDecoder() { xvid_decore(handle_, XVID_DEC_DESTROY, nullptr, nullptr); }

bool XvidDecoder::DecodeFrameToBgr(const std::uint8_t* data, std::size_t length,
                                   std::uint8_t* picture) {
  if (data == nullptr || picture == nullptr || length == 0 ||
      length > static_cast<std::size_t>(INT_MAX)) {
    return false;
  }
  std::size_t offset = 0;
  // Each pass either decodes a picture or takes one video object layer header off the front.
  while (offset < length) {
    xvid_dec_frame_t frame{};
    frame.version = XVID_VERSION;
    frame.general = XVID_LOWDELAY;
    frame.bitstream = const_cast<std::uint8_t*>(data + offset);
    frame.length = static_cast<int>(length - offset);
    frame.output.csp = XVID_CSP_BGR;
    frame.output.plane[0] = picture;
    frame.output.stride[0] = static_cast<int>(Stride());
    xvid_dec_stats_t stats{};
    stats.version = XVID_VERSION;
    const int used = xvid_decore(handle_, XVID_DEC_DECODE, &frame, &stats);
    if (used < 0) return false;
    if (stats.type == XVID_TYPE_VOL) {
      if (stats.data.vol.width != width_ || stats.data.vol.height != height_ || used <= 0) {
        return false;
      }
      offset += static_cast<std::size_t>(used);
      continue;
    }
    // Nothing decoded counts as a failure even without bytes consumed: the picture would
    // hold no frame of this data.
    return stats.type > 0;
  }
  return false;  // only a header, no picture
}

}  // namespace korvelle::stillcast
