/*
 * Decodes a whole JPEG file from memory with libjpeg. It records the header's sampling factors,
 * colour space, progressive flag and first luma quantizer, then decodes the rows top-down as BGR.
 * Any libjpeg error jumps back and gives a result with ok false.
 */
#include "common/testing/jpeg_file_reader.h"

#include <csetjmp>
#include <fstream>
#include <iterator>

namespace korvelle::testing {
namespace {

struct ErrorManager {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
};

// Replaces libjpeg's default exit on error with a jump back into ReadJpegFile.
void OnError(j_common_ptr info) { std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1); }

}  // namespace

DecodedJpeg ReadJpegFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<std::uint8_t> file{std::istreambuf_iterator<char>(in), {}};
  DecodedJpeg d;
  if (file.empty()) return d;
  jpeg_decompress_struct info;
  ErrorManager errors;
  info.err = jpeg_std_error(&errors.pub);
  errors.pub.error_exit = &OnError;
  jpeg_create_decompress(&info);
  // This is set after create so that a jump can always destroy the decompressor. The error path
  // returns a fresh result rather than the partly filled d.
  if (setjmp(errors.jump)) {
    jpeg_destroy_decompress(&info);
    return DecodedJpeg{};
  }
  jpeg_mem_src(&info, file.data(), file.size());
  jpeg_read_header(&info, TRUE);
  d.colorSpace = info.jpeg_color_space;
  d.progressive = info.progressive_mode;
  d.lumaH = info.comp_info[0].h_samp_factor;
  d.lumaV = info.comp_info[0].v_samp_factor;
  if (info.num_components >= 3) {
    d.cbH = info.comp_info[1].h_samp_factor;
    d.cbV = info.comp_info[1].v_samp_factor;
    d.crH = info.comp_info[2].h_samp_factor;
    d.crV = info.comp_info[2].v_samp_factor;
  }
  d.firstLumaQuant = info.quant_tbl_ptrs[0] ? info.quant_tbl_ptrs[0]->quantval[0] : 0;
  info.out_color_space = JCS_EXT_BGR;
  jpeg_start_decompress(&info);
  d.width = static_cast<int>(info.output_width);
  d.height = static_cast<int>(info.output_height);
  d.bgr.resize(static_cast<std::size_t>(d.width) * d.height * 3);
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = d.bgr.data() + static_cast<std::size_t>(info.output_scanline) * d.width * 3;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  // Checks every adjacent byte pair in the file, so an FF C0 pair anywhere in the file sets the
  // flag.
  for (std::size_t i = 0; i + 1 < file.size(); ++i) {
    if (file[i] == 0xFF && file[i + 1] == 0xC0) d.baselineMarker = true;
  }
  d.ok = true;
  return d;
}

}  // namespace korvelle::testing
