#include "vaultkeeper/format_screen.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include "common/record_chain.h"

namespace korvelle::vault {
namespace {

// How a format's end shows, where it shows: a closing mark in the tail, or a structure that
// the head describes and that reaches exactly to the end of the file.
enum class Ending {
  None,
  Jpeg,
  Png,
  Boxes,
  Id3v1,
  Zip,
  Tar,
  Pdf,
  Ole,
  Elf,
  SevenZip,
  Ogg,
  Text,
  Riff,
  Packets
};

struct Magic {
  std::size_t at;
  std::string_view bytes;
  const char* format;
  Ending ending = Ending::None;
};

using namespace std::string_view_literals;

// Signatures of at least four bytes (or three with a fixed fourth), so that a head of random
// bytes bears one about once in a hundred million files.
constexpr Magic kMagics[] = {
    // pictures
    {0, "\xFF\xD8\xFF"sv, "JPEG picture", Ending::Jpeg},
    {0, "\x89PNG\r\n\x1A\n"sv, "PNG picture", Ending::Png},
    {0, "GIF87a"sv, "GIF picture"},
    {0, "GIF89a"sv, "GIF picture"},
    {0, "II*\0"sv, "TIFF picture"},
    {0, "MM\0*"sv, "TIFF picture"},
    {0, "8BPS"sv, "Photoshop picture"},
    {0, "\0\0\0\x0CjP  "sv, "JPEG 2000 picture"},
    // video and audio
    {4, "ftyp"sv, "MP4/QuickTime video or audio", Ending::Boxes},
    {4, "moov"sv, "QuickTime video", Ending::Boxes},
    {4, "mdat"sv, "QuickTime video", Ending::Boxes},
    {4, "wide"sv, "QuickTime video", Ending::Boxes},
    {4, "free"sv, "QuickTime video", Ending::Boxes},
    {0, "\x1A\x45\xDF\xA3"sv, "Matroska/WebM video"},
    {0, "\0\0\x01\xBA"sv, "MPEG program stream"},
    {0, "\0\0\x01\xB3"sv, "MPEG video"},
    {0, "FLV\x01"sv, "Flash video"},
    {0, "\x30\x26\xB2\x75\x8E\x66\xCF\x11"sv, "Windows Media video or audio"},
    {0, "ID3"sv, "MP3 audio", Ending::Id3v1},
    {0, "fLaC"sv, "FLAC audio"},
    {0, "OggS"sv, "Ogg audio or video", Ending::Ogg},
    {0, "MThd"sv, "MIDI audio"},
    {0, "#!AMR"sv, "AMR audio"},
    {0, ".snd"sv, "Sun audio"},
    // archives and packages
    {0, "PK\x03\x04"sv, "ZIP archive", Ending::Zip},
    {0, "PK\x05\x06"sv, "ZIP archive", Ending::Zip},
    {0, "PK\x07\x08"sv, "ZIP archive", Ending::Zip},
    {0, "Rar!\x1A\x07"sv, "RAR archive"},
    {0, "7z\xBC\xAF\x27\x1C"sv, "7-Zip archive", Ending::SevenZip},
    {0, "\x1F\x8B\x08"sv, "gzip archive"},
    {0,
     "\xFD"
     "7zXZ\0"sv,
     "xz archive"},
    {0, "\x28\xB5\x2F\xFD"sv, "Zstandard archive"},
    {0, "\x04\x22\x4D\x18"sv, "LZ4 archive"},
    {257, "ustar"sv, "tar archive", Ending::Tar},
    {0, "MSCF"sv, "Cabinet archive"},
    {0, "!<arch>\n"sv, "ar archive or Debian package"},
    {0, "\xED\xAB\xEE\xDB"sv, "RPM package"},
    // documents and data
    {0, "%PDF-"sv, "PDF document", Ending::Pdf},
    {0, "%!PS"sv, "PostScript document"},
    {0, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"sv, "Office document or installer", Ending::Ole},
    {0, "{\\rtf"sv, "RTF document"},
    {0, "SQLite format 3\0"sv, "SQLite database"},
    {0, "\xEF\xBB\xBF"sv, "text", Ending::Text},
    // programs
    {0,
     "\x7F"
     "ELF"sv,
     "ELF program or library", Ending::Elf},
    {0, "\xFE\xED\xFA\xCE"sv, "Mach-O program"},
    {0, "\xFE\xED\xFA\xCF"sv, "Mach-O program"},
    {0, "\xCE\xFA\xED\xFE"sv, "Mach-O program"},
    {0, "\xCF\xFA\xED\xFE"sv, "Mach-O program"},
    {0, "\xCA\xFE\xBA\xBE"sv, "Mach-O or Java program"},
    {0, "dex\n"sv, "Android program"},
    {0, "\0asm"sv, "WebAssembly program"},
};

bool At(std::span<const std::uint8_t> head, std::size_t at, std::string_view bytes) {
  return head.size() >= at + bytes.size() &&
         std::memcmp(head.data() + at, bytes.data(), bytes.size()) == 0;
}

// RIFF and IFF containers name their form at byte 8.
const char* RiffForm(std::span<const std::uint8_t> head) {
  if (!At(head, 0, "RIFF"sv) && !At(head, 0, "FORM"sv)) return nullptr;
  const struct {
    std::string_view form;
    const char* format;
  } forms[] = {{"WEBP"sv, "WebP picture"}, {"AVI "sv, "AVI video"},  {"WAVE"sv, "WAV audio"},
               {"AIFF"sv, "AIFF audio"},   {"AIFC"sv, "AIFF audio"}, {"ACON"sv, "animated cursor"}};
  for (const auto& f : forms)
    if (At(head, 8, f.form)) return f.format;
  return nullptr;
}

// A Windows program: "MZ" and, where the DOS header points, "PE\0\0".
bool WindowsProgram(std::span<const std::uint8_t> head) {
  if (!At(head, 0, "MZ"sv) || head.size() < 0x40) return false;
  const std::uint32_t pe = LoadU32LE(head.data() + 0x3C);
  return pe + 4 <= head.size() && At(head, pe, "PE\0\0"sv);
}

// A bitmap states its own size in its first bytes.
bool Bitmap(std::span<const std::uint8_t> head, std::uint64_t size) {
  return At(head, 0, "BM"sv) && head.size() >= 14 && LoadU32LE(head.data() + 2) == size &&
         LoadU32LE(head.data() + 10) < size;
}

// An MPEG transport stream: a sync byte every 188 bytes.
bool TransportStream(std::span<const std::uint8_t> head) {
  constexpr std::size_t kPacket = 188, kPackets = 8;
  if (head.size() < kPacket * kPackets) return false;
  for (std::size_t i = 0; i < kPackets; ++i)
    if (head[i * kPacket] != 0x47) return false;
  return true;
}

// Text: no control bytes but white space (UTF-8 and other 8-bit text pass). Records always
// hold some.
bool Text(std::span<const std::uint8_t> head) {
  if (head.size() < 16) return false;
  return std::all_of(head.begin(), head.end(), [](std::uint8_t b) {
    return b >= 0x20 ? b != 0x7F : (b == '\t' || b == '\n' || b == '\r' || b == '\f');
  });
}

template <RecordLayout kLayout>
bool RecordsInTail(std::span<const std::uint8_t> tail, std::uint64_t size) {
  // The tail as a source of a file without end, so that a record's length is known even where
  // it runs past the data; only the tail's own bytes are there.
  class View {
   public:
    View(std::span<const std::uint8_t> tail, std::uint64_t base) : tail_(tail), base_(base) {}
    std::uint64_t Size() const { return UINT64_MAX / 2; }
    const std::uint8_t* Window(std::uint64_t offset, std::size_t n) {
      if (offset < base_ || offset - base_ > tail_.size() || n > tail_.size() - (offset - base_))
        return nullptr;
      return tail_.data() + (offset - base_);
    }

   private:
    std::span<const std::uint8_t> tail_;
    std::uint64_t base_;
  };
  const std::uint64_t base = size - tail.size();
  View view(tail, base);
  RecordChain<View> chain(view, kLayout);
  for (std::uint64_t q = base; q + 8 <= size; ++q) {
    const std::uint8_t* h = tail.data() + (q - base);
    // The cheap part of the head test first: kind bits 8-15 zero, kind 1-3, a channel.
    if (h[1] != 0 || h[0] < 1 || h[0] > 3 || (h[3] & 0x7F) >= 16) continue;
    const auto l = chain.KnownLength(q);
    if (!l || *l == 0) continue;
    const std::uint64_t next = q + *l;
    if (next >= size) return true;  // ends the data, or runs past it
    if (size - next < 8) continue;
    const std::uint8_t* n = tail.data() + (next - base);
    if (LoadU32LE(n) == 0 && LoadU32LE(n + 4) == 0) return true;
    if (chain.KnownLength(next)) return true;
  }
  return false;
}

struct Identified {
  const char* format = nullptr;
  Ending ending = Ending::None;
};

Identified Identify(std::span<const std::uint8_t> head, std::uint64_t size) {
  for (const Magic& m : kMagics)
    if (At(head, m.at, m.bytes)) return {m.format, m.ending};
  if (const char* form = RiffForm(head)) return {form, Ending::Riff};
  if (WindowsProgram(head)) return {"Windows program"};
  if (Bitmap(head, size)) return {"BMP picture"};
  if (TransportStream(head)) return {"MPEG transport stream", Ending::Packets};
  if (Text(head)) return {"text", Ending::Text};
  return {};
}

std::uint64_t Load(const std::uint8_t* p, int bytes, bool bigEndian) {
  std::uint64_t v = 0;
  for (int i = 0; i < bytes; ++i) v |= std::uint64_t{p[bigEndian ? bytes - 1 - i : i]} << (8 * i);
  return v;
}

// Top-level boxes (MP4, QuickTime) that follow each other to the end of the file.
bool BoxesReachTheEnd(ByteSource& source, std::uint64_t size) {
  std::uint64_t q = 0;
  for (int boxes = 0; boxes < 64 && q + 8 <= size; ++boxes) {
    const std::uint8_t* h = source.Window(q, q + 16 <= size ? 16 : 8);
    if (!h) return false;
    std::uint64_t length = Load(h, 4, true);
    for (int i = 4; i < 8; ++i)
      if (h[i] < 0x20 || h[i] > 0x7E) return false;
    if (length == 0) return true;  // the last box, to the end
    if (length == 1) {
      if (q + 16 > size) return false;
      length = Load(h + 8, 8, true);
    }
    if (length < 8 || length > size - q) return false;
    q += length;
  }
  return q == size;
}

// Whether the format's own end shows: a closing mark in the tail, or a structure that the
// head describes and that ends where the file does.
bool EndShows(Ending ending, ByteSource& source, std::span<const std::uint8_t> head,
              std::span<const std::uint8_t> tail, std::uint64_t size) {
  const auto tailEndsWith = [&](std::string_view mark) {
    return tail.size() >= mark.size() && At(tail, tail.size() - mark.size(), mark);
  };
  const auto tailHolds = [&](std::string_view mark, std::size_t within) {
    const std::size_t from = tail.size() > within ? tail.size() - within : 0;
    return std::search(tail.begin() + static_cast<std::ptrdiff_t>(from), tail.end(), mark.begin(),
                       mark.end()) != tail.end();
  };
  switch (ending) {
    case Ending::None:
      return false;
    case Ending::Jpeg:
      return tailEndsWith("\xFF\xD9"sv);
    case Ending::Png:
      return tailEndsWith("IEND\xAE\x42\x60\x82"sv);
    case Ending::Boxes:
      return BoxesReachTheEnd(source, size);
    case Ending::Id3v1:
      return tail.size() >= 128 && At(tail, tail.size() - 128, "TAG"sv);
    case Ending::Zip:
      // The end of the central directory, its comment reaching the end.
      for (std::size_t i = tail.size() >= 22 ? tail.size() - 22 : 0; i + 22 <= tail.size(); --i) {
        if (At(tail, i, "PK\x05\x06"sv) && i + 22 + Load(&tail[i + 20], 2, false) == tail.size())
          return true;
        if (i == 0) break;
      }
      return false;
    case Ending::Tar:
      return size % 512 == 0 && tail.size() >= 1024 &&
             std::all_of(tail.end() - 1024, tail.end(), [](std::uint8_t b) { return b == 0; });
    case Ending::Pdf:
      return tailHolds("%%EOF"sv, 1024);
    case Ending::Ole: {
      const std::uint64_t shift = head.size() >= 0x20 ? Load(&head[0x1E], 2, false) : 0;
      return (shift == 9 || shift == 12) && size % (std::uint64_t{1} << shift) == 0;
    }
    case Ending::Elf: {
      // The section headers, which end the file.
      if (head.size() < 0x40 || (head[5] != 1 && head[5] != 2)) return false;
      const bool big = head[5] == 2;
      const bool wide = head[4] == 2;
      const std::uint64_t at = wide ? Load(&head[0x28], 8, big) : Load(&head[0x20], 4, big);
      const std::uint64_t entry = Load(&head[wide ? 0x3A : 0x2E], 2, big);
      const std::uint64_t count = Load(&head[wide ? 0x3C : 0x30], 2, big);
      return at > 0 && entry > 0 && at <= size && at + entry * count == size;
    }
    case Ending::SevenZip:
      return head.size() >= 32 &&
             32 + Load(&head[12], 8, false) + Load(&head[20], 8, false) == size;
    case Ending::Ogg:
      return tailHolds("OggS"sv, tail.size());
    case Ending::Text:
      return Text(tail);
    case Ending::Riff: {
      const std::uint64_t length = Load(&head[4], 4, false) + 8;
      return length == size || length + 1 == size;
    }
    case Ending::Packets:
      return size % 188 == 0 && TransportStream(tail.subspan(tail.size() % 188));
  }
  return false;
}

}  // namespace

const char* FormatScreen::HeadSignature(std::span<const std::uint8_t> head, std::uint64_t size) {
  return Identify(head, size).format;
}

bool FormatScreen::TailMayHoldRecords(std::span<const std::uint8_t> tail, std::uint64_t size) {
  if (std::all_of(tail.begin(), tail.end(), [](std::uint8_t b) { return b == 0; })) return true;
  return RecordsInTail<RecordLayout::Long>(tail, size) ||
         RecordsInTail<RecordLayout::Short>(tail, size);
}

const char* FormatScreen::OtherFormat(ByteSource& source) {
  const std::uint64_t size = source.Size();
  const auto headBytes = static_cast<std::size_t>(std::min<std::uint64_t>(size, kHead));
  const std::uint8_t* h = source.Window(0, headBytes);
  if (!h) return nullptr;
  // Copied: the source's windows last only until its next one.
  const std::vector<std::uint8_t> head(h, h + headBytes);
  const Identified found = Identify(head, size);
  if (!found.format) return nullptr;
  const auto tailBytes = static_cast<std::size_t>(std::min<std::uint64_t>(size, kTail));
  const std::uint8_t* t = source.Window(size - tailBytes, tailBytes);
  if (!t) return nullptr;
  const std::vector<std::uint8_t> tail(t, t + tailBytes);
  if (EndShows(found.ending, source, head, tail, size)) return found.format;
  return TailMayHoldRecords(tail, size) ? nullptr : found.format;
}

}  // namespace korvelle::vault
