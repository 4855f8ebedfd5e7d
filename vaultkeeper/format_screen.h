#pragma once
// Tells a file that is plainly of another format (a picture, video, audio, archive, document,
// program or text) from one that may be a backup file, by one small read of its head and of
// its tail, so that a probe need not walk it looking for records behind a damaged head.
//
// A head signature alone does not decide: a backup file whose first cluster holds another
// file's bytes (a file system mended after a crash) bears that file's signature. A file is
// left when, beside the signature, its format's end shows (a closing mark in the tail, or a
// structure the head describes that ends where the file does: a ZIP's directory, an ELF's
// section headers, MP4 boxes, a RIFF size), or else its tail shows no record of either layout.
// A tail of zeros tells nothing (a backup file written into space set aside for it ends so):
// such a file is walked.
#include <cstdint>
#include <span>

#include "vaultkeeper/record_scanner.h"

namespace korvelle::vault {

class FormatScreen {
 public:
  static constexpr std::size_t kHead = 4096;
  static constexpr std::size_t kTail = 16384;

  // The format the data plainly is ("JPEG picture", ...), or null when it may be a backup
  // file. Reads the first kHead and the last kTail bytes (and an MP4's box heads).
  static const char* OtherFormat(ByteSource& source);
  // The format whose signature the head bears, or null.
  static const char* HeadSignature(std::span<const std::uint8_t> head, std::uint64_t size);
  // Whether the tail bytes (the last of data of `size` bytes) may be a backup file's: a
  // record of either layout in them ends the data, runs past its end (a copy cut short), or
  // is followed by another record or by zeros; or the tail is all zeros.
  static bool TailMayHoldRecords(std::span<const std::uint8_t> tail, std::uint64_t size);
};

}  // namespace korvelle::vault
