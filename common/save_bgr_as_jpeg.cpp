#include "common/save_bgr_as_jpeg.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>

namespace korvelle {
namespace {

constexpr int kQuality = 75;

// libjpeg's default error handler calls exit(); ours jumps back to the caller instead.
struct ReturningErrorManager {
  jpeg_error_mgr base;
  std::jmp_buf back;
};

void ReturnOnError(j_common_ptr info) {
  auto* manager = reinterpret_cast<ReturningErrorManager*>(info->err);
  std::longjmp(manager->back, 1);
}

void SilentMessage(j_common_ptr) {}

// Halves 720-wide rows to 352 pixels in place, taking the even columns. Each new row is
// written at or before the place it is read from, so one forward pass is safe.
void HalveRowsInPlace(std::uint8_t* pixels, int height) {
  constexpr std::size_t kOldStride = 720 * 3;
  constexpr std::size_t kNewStride = 352 * 3;
  for (std::size_t row = 0; row < static_cast<std::size_t>(height); ++row) {
    const std::uint8_t* from = pixels + row * kOldStride;
    std::uint8_t* to = pixels + row * kNewStride;
    for (std::size_t x = 0; x < 352; ++x) {
      std::memmove(to + 3 * x, from + 6 * x, 3);
    }
  }
}

// Collects the encoded bytes in one growing malloc() block that the caller frees, also after
// an error.
struct MemoryDestination {
  jpeg_destination_mgr base;
  unsigned char* data = nullptr;
  std::size_t capacity = 0;
  std::size_t size = 0;  // valid after the final flush
};

void StartDestination(j_compress_ptr info) {
  auto* dest = reinterpret_cast<MemoryDestination*>(info->dest);
  dest->base.next_output_byte = dest->data;
  dest->base.free_in_buffer = dest->capacity;
}

boolean GrowDestination(j_compress_ptr info) {
  auto* dest = reinterpret_cast<MemoryDestination*>(info->dest);
  // Called with the whole block full, whatever free_in_buffer says.
  const std::size_t used = dest->capacity;
  const std::size_t grown = dest->capacity * 2;
  auto* data = static_cast<unsigned char*>(std::realloc(dest->data, grown));
  if (data == nullptr) {
    info->err->msg_code = 0;
    (*info->err->error_exit)(reinterpret_cast<j_common_ptr>(info));
  }
  dest->data = data;
  dest->capacity = grown;
  dest->base.next_output_byte = data + used;
  dest->base.free_in_buffer = grown - used;
  return TRUE;
}

void FinishDestination(j_compress_ptr info) {
  auto* dest = reinterpret_cast<MemoryDestination*>(info->dest);
  dest->size = dest->capacity - dest->base.free_in_buffer;
}

// Only plain data lives in this frame, so the error jump skips no destructor.
bool Encode(const std::uint8_t* pixels, int width, int height, bool bottomUp,
            MemoryDestination* dest) {
  jpeg_compress_struct info;
  ReturningErrorManager errors;
  info.err = jpeg_std_error(&errors.base);
  errors.base.error_exit = ReturnOnError;
  errors.base.output_message = SilentMessage;
  if (setjmp(errors.back)) {
    jpeg_destroy_compress(&info);
    return false;
  }
  jpeg_create_compress(&info);
  dest->base.init_destination = StartDestination;
  dest->base.empty_output_buffer = GrowDestination;
  dest->base.term_destination = FinishDestination;
  info.dest = &dest->base;
  info.image_width = static_cast<JDIMENSION>(width);
  info.image_height = static_cast<JDIMENSION>(height);
  info.input_components = 3;
  info.in_color_space = JCS_EXT_BGR;
  jpeg_set_defaults(&info);  // YCbCr, luma 2 x 2, chroma 1 x 1, baseline Huffman tables
  jpeg_set_quality(&info, kQuality, TRUE);
  jpeg_start_compress(&info, TRUE);
  const std::size_t stride = static_cast<std::size_t>(width) * 3;
  while (info.next_scanline < info.image_height) {
    const std::size_t row =
        bottomUp ? static_cast<std::size_t>(height) - 1 - info.next_scanline : info.next_scanline;
    JSAMPROW line = const_cast<JSAMPROW>(pixels + row * stride);
    jpeg_write_scanlines(&info, &line, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  return true;
}

bool WriteAll(int fd, const unsigned char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

// Writes the whole file or answers false. A regular file left incomplete is removed; other
// kinds of path (a device, a pipe) are never unlinked.
bool WriteFile(const std::string& path, const unsigned char* data, std::size_t size) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  struct stat status {};
  const bool regular = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
  bool ok = WriteAll(fd, data, size);
  if (::close(fd) != 0) ok = false;
  if (!ok && regular) ::unlink(path.c_str());
  return ok;
}

}  // namespace

int SaveBgrAsJpeg(std::uint8_t* pixels, int width, int height, const std::string& path,
                  int bottomUp) {
  if (pixels == nullptr || width <= 0 || height <= 0 || path.empty()) return 0;
  if (width == 720 && (height == 240 || height == 288)) {
    HalveRowsInPlace(pixels, height);
    width = 352;
  }
  // The raw picture's size is ample for quality 75; the block grows for tiny pictures.
  MemoryDestination dest;
  dest.capacity = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3 + 4096;
  dest.data = static_cast<unsigned char*>(std::malloc(dest.capacity));
  if (dest.data == nullptr) return 0;
  const bool written = Encode(pixels, width, height, bottomUp != 0, &dest) &&
                       WriteFile(path, dest.data, dest.size);
  std::free(dest.data);
  return written ? 1 : 0;
}

}  // namespace korvelle
