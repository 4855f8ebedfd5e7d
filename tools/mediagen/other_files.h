#pragma once
// Files of the common formats that lie beside backups on a medium (pictures, video, audio,
// archives, documents, programs, text), each with the head and the tail its format has
// (signatures, closing records, the structures programs keep at their ends) and random bytes
// between; and files of random bytes. Made at run time for the file manager's tests and
// benchmark.
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace korvelle::mediagen {

// A made file: its name, its content, and whether it is plain random bytes.
struct OtherFile {
  std::string name;  // a name with the format's extension
  std::vector<char> bytes;
  bool random = false;  // random bytes, no format
};

// Kinds of other file: index % kOtherFileKinds picks one; the last kind is random bytes.
inline constexpr std::size_t kOtherFileKinds = 17;

// The generator is seeded with `seed + index`, so files of the same seed but different index get
// different random bytes.
inline OtherFile MakeOtherFile(std::size_t index, std::size_t size, unsigned seed) {
  std::mt19937 random(seed + static_cast<unsigned>(index));
  std::vector<char> b(size);
  for (char& c : b) c = static_cast<char>(random());
  // Writes `s` at `at` only when all of it fits; a string that would run past the end is dropped
  // whole, so small sizes leave the random bytes in place.
  const auto put = [&b](std::size_t at, const std::string& s) {
    if (at + s.size() <= b.size()) std::memcpy(b.data() + at, s.data(), s.size());
  };
  // Places `s` so that its last byte is the file's last byte.
  const auto putEnd = [&](const std::string& s) { put(b.size() - s.size(), s); };
  const auto u32 = [](std::uint32_t v) {
    return std::string{static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                       static_cast<char>(v >> 24)};
  };
  const auto be32 = [](std::uint32_t v) {
    return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16),
                       static_cast<char>(v >> 8), static_cast<char>(v)};
  };
  const auto u16 = [](std::uint16_t v) {
    return std::string{static_cast<char>(v), static_cast<char>(v >> 8)};
  };
  const std::string z4(4, '\0');
  OtherFile f;
  const std::string n = std::to_string(index);
  // Kinds 3, 10 and 15 write only a head; kind 16 (the default) keeps the random fill untouched.
  switch (index % kOtherFileKinds) {
    case 0:
      f.name = "photo" + n + ".jpg";
      put(0,
          std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00\x01\x01\x00\x00\x48\x00\x48\x00\x00", 20));
      putEnd("\xFF\xD9");
      break;
    case 1: {
      f.name = "screen" + n + ".png";
      // The head ends at byte 41, after the 33-byte signature and header chunk and the data
      // chunk's length and type. The data length `size - 57` is what remains after those 41 bytes,
      // the data chunk's own 4-byte check value and the 12-byte closing chunk.
      put(0, std::string("\x89PNG\r\n\x1A\n", 8) + be32(13) + "IHDR" + be32(1920) + be32(1080) +
                 "\x08\x06" + std::string(3, '\0') + be32(0x12345678) +
                 be32(static_cast<std::uint32_t>(size - 57)) + "IDAT");
      putEnd(be32(0) + "IEND\xAE\x42\x60\x82");
      break;
    }
    case 2:
      f.name = "clip" + n + ".mp4";
      // The first box is 32 bytes long. The media box starts at byte 32 and ends where the
      // 40000-byte movie box at the end begins, so its length is `size - 40000 - 32`.
      put(0, be32(32) + "ftypisom" + be32(512) + "isomiso2avc1mp41" +
                 be32(static_cast<std::uint32_t>(size - 40000 - 32)) + "mdat");
      // The movie box at the end: a tree of boxes of small sizes and tables of small numbers.
      for (std::size_t at = size - 40000 + 8; at + 16 <= size; at += 16)
        put(at, be32(static_cast<std::uint32_t>(at / 16 % 5000)) + be32(1) +
                    be32(static_cast<std::uint32_t>(at % 977)) + be32(0x200));
      // Written after the loop because it overwrites the first 8 bytes of the loop's first 16-byte
      // entry, which starts 8 bytes into the box.
      put(size - 40000 + 0, be32(40000) + "moov" + be32(108) + "mvhd");
      break;
    case 3:
      f.name = "film" + n + ".mkv";
      put(0, std::string("\x1A\x45\xDF\xA3\x9F\x42\x86\x81\x01\x42\xF7\x81\x01\x42\x82\x88matroska",
                         24));
      break;
    case 4:
      f.name = "song" + n + ".mp3";
      put(0, std::string("ID3\x04\x00\x00\x00\x00\x07\x76", 10) + "TIT2" + be32(10) +
                 std::string("\0\0\0song", 7));
      putEnd("TAG" + std::string("A song") + std::string(119, '\0'));
      break;
    case 5: {
      f.name = "photos" + n + ".zip";
      put(0, "PK\x03\x04" + u16(20) + u16(0) + u16(8) + z4 + z4 + z4 + z4 + u16(9) + u16(0) +
                 "photo.jpg");
      // The central directory and its end.
      std::string dir;
      // Forty central directory entries, each pointing at a local header 70000 bytes further on
      // than the one before.
      for (int i = 0; i < 40; ++i)
        dir += "PK\x01\x02" + u16(20) + u16(20) + u16(0) + u16(8) +
               u32(0x5A5A0000u + static_cast<std::uint32_t>(i)) + u32(0xCAFEBABE) + u32(70000) +
               u32(90000) + u16(9) + u16(0) + u16(0) + u16(0) + u16(0) + u32(0) +
               u32(static_cast<std::uint32_t>(i) * 70000) + "photo" +
               std::to_string(1000 + i).substr(1) + ".j";
      // The end record is 22 bytes and `putEnd` places `dir` right before it. The directory
      // therefore starts at `size - dir.size() - 22`, which is the offset recorded here.
      const std::string end = "PK\x05\x06" + u16(0) + u16(0) + u16(40) + u16(40) +
                              u32(static_cast<std::uint32_t>(dir.size())) +
                              u32(static_cast<std::uint32_t>(size - dir.size() - 22)) + u16(0);
      putEnd(dir + end);
      break;
    }
    case 6: {
      f.name = "manual" + n + ".pdf";
      put(0,
          "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n1 0 obj\n<< /Length 99999 /Filter /FlateDecode "
          ">>\nstream\n");
      // A cross-reference table of 40 entries: the free entry 0, then entries 1..39 at offsets i *
      // 51234 in 10-digit fields.
      std::string xref = "endstream\nendobj\nxref\n0 40\n0000000000 65535 f \n";
      for (int i = 1; i < 40; ++i) {
        char line[32];
        std::snprintf(line, sizeof line, "%010d 00000 n \n", i * 51234);
        xref += line;
      }
      xref += "trailer\n<< /Size 40 /Root 1 0 R >>\nstartxref\n2049152\n%%EOF\n";
      putEnd(xref);
      break;
    }
    case 7: {
      f.name = "tool" + n;
      put(0, std::string("\x7F"
                         "ELF\x02\x01\x01\x00",
                         8) +
                 std::string(8, '\0') + u16(3) + u16(62) + u32(1));
      // The section header table offset is written as 64 bits (value then four zero bytes). It
      // points at 30 headers of 64 bytes that `putEnd` places at the very end.
      put(0x28, u32(static_cast<std::uint32_t>(size - 30 * 64)) + z4);  // e_shoff
      put(0x3A, u16(64) + u16(30));                                     // e_shentsize, e_shnum
      // Section headers at the end: small numbers, many zeros.
      std::string sections;
      // Each pass appends two halves of eight 4-byte fields, 64 bytes per header, to match the
      // entry size stated at 0x3A.
      for (std::uint32_t i = 0; i < 30; ++i) {
        sections += u32(i * 11) + u32(i % 11 + 1) + u32(i % 3) + z4 + u32(0x1000 * i) + z4 +
                    u32(0x2000 * i) + z4;
        sections += u32(0x300 + i * 16) + z4 + u32(i % 4) + u32(i % 2) + u32(8) + z4 +
                    u32(i % 3 == 0 ? 24 : 0) + z4;
      }
      putEnd(sections);
      break;
    }
    case 8:
      f.name = "setup" + n + ".exe";
      put(0, "MZ\x90" + std::string(1, '\0') + u16(3) + std::string(0x36, '\0'));
      // The 4-byte field at 0x3C gives the offset of the second header, which is written at 0x80
      // on the next line.
      put(0x3C, u32(0x80));
      put(0x80, std::string("PE\0\0", 4) + u16(0x8664) + u16(6));
      break;
    case 9:
      f.name = "backup" + n + ".tar.gz";
      put(0, std::string("\x1F\x8B\x08\x00\x00\x00\x00\x00\x00\x03", 10));
      // The 8-byte gzip trailer: a check value, then `size * 3` as the stated uncompressed length
      // (kept modulo 2^32 by the cast).
      putEnd(u32(0x1234ABCD) + u32(static_cast<std::uint32_t>(size * 3)));
      break;
    case 10:
      f.name = "pictures" + n + ".7z";
      put(0, std::string("7z\xBC\xAF\x27\x1C\x00\x04", 8));
      break;
    case 11:
      f.name = "report" + n + ".doc";
      put(0, std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(16, '\0') +
                 u16(0x3E) + u16(3) + u16(0xFFFE) + u16(9));
      // Sector chains at the end: runs of counting numbers.
      for (std::size_t at = size - 8192; at + 4 <= size; at += 4)
        put(at, u32(static_cast<std::uint32_t>((at - (size - 8192)) / 4 + 1)));
      break;
    case 12: {
      f.name = "voice" + n + ".wav";
      // The header is 44 bytes long, so the RIFF length is `size - 8` and the data length is `size
      // - 44`.
      put(0, "RIFF" + u32(static_cast<std::uint32_t>(size - 8)) + "WAVEfmt " + u32(16) + u16(1) +
                 u16(2) + u32(44100) + u32(176400) + u16(4) + u16(16) + "data" +
                 u32(static_cast<std::uint32_t>(size - 44)));
      // Quiet 16-bit samples: small numbers, many zero bytes.
      for (std::size_t at = 44; at + 2 <= size; at += 2)
        put(at, u16(static_cast<std::uint16_t>(static_cast<int>(random() % 7) - 3)));
      break;
    }
    case 13: {
      f.name = "files" + n + ".tar";
      std::string header = "notes.bin";
      // The name field is padded to 100 bytes and the whole header to 512, so every field lands at
      // its fixed offset.
      header.resize(100, '\0');
      header += std::string(
          "0000644\0"
          "0001750\0"
          "0001750\0"
          "00000000000\0"
          "14563457331\0",
          48);
      header += "        0";
      header.resize(257, '\0');
      header += std::string(
          "ustar\0"
          "00",
          8);
      header.resize(512, '\0');
      put(0, header);
      // Zeroes the last 10240 bytes, which hold the end blocks.
      put(size - 10240, std::string(10240, '\0'));  // the end blocks, padded to a record
      break;
    }
    case 14: {
      f.name = "events" + n + ".log";
      std::string text;
      for (std::size_t i = 0; text.size() < size; ++i)
        text += "2024-03-14 10:" + std::to_string(10 + i % 50) + ":00 camera " +
                std::to_string(i % 16) + " motion detected, recording started\n";
      text.resize(size);
      b.assign(text.begin(), text.end());
      break;
    }
    case 15:
      f.name = "album" + n + ".flac";
      put(0, std::string("fLaC\x00\x00\x00\x22\x10\x00\x10\x00", 12));
      break;
    default:
      f.name = "other" + n + ".dat";
      f.random = true;
      break;
  }
  f.bytes = std::move(b);
  return f;
}

}  // namespace korvelle::mediagen
