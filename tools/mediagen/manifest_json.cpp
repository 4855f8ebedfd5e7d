/*
 * Turns a manifest into JSON text by hand, filling a fixed line buffer with snprintf piece by
 * piece. The output is a header with the layout and recorder type, then each file with its spans
 * and its records, one object per line. Quote escapes the two path strings a file carries. The
 * other values are numbers, booleans, class words or the single span type letter.
 */
#include <cstdio>

#include "tools/mediagen/manifest.h"

namespace korvelle::mediagen {
namespace {

// Maps the class to the word used in the JSON; the return after the switch covers values outside
// the enum.
const char* ClassName(RecordClass c) {
  switch (c) {
    case RecordClass::Video: return "video";
    case RecordClass::Audio: return "audio";
    case RecordClass::BlockEnd: return "blockend";
    case RecordClass::Unknown: return "unknown";
  }
  return "unknown";
}

// Paths come from our own naming (digits, '_', '/', '.'), but escape anyway.
std::string Quote(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\u%04x", c);
      out += esc;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

}  // namespace

std::string ManifestToJson(const Manifest& m) {
  std::string out;
  char line[512];
  std::snprintf(line, sizeof line, "{\n\"layout\": \"%s\",\n\"dvrType\": %d,\n\"files\": [\n",
                m.layout == Layout::Long ? "long" : "short", m.dvrType);
  out += line;
  for (size_t f = 0; f < m.files.size(); ++f) {
    const ManifestFile& file = m.files[f];
    out += "{\"path\": " + Quote(file.path) + ", \"sideFile\": " + Quote(file.sideFilePath);
    std::snprintf(line, sizeof line, ", \"startTime\": %lld, \"endTime\": %lld, \"size\": %llu,\n",
                  static_cast<long long>(file.startTime), static_cast<long long>(file.endTime),
                  static_cast<unsigned long long>(file.size));
    out += line;
    out += "\"spans\": [";
    // Each element is preceded by a comma and a line break, except the first, so the arrays never
    // end in a trailing comma.
    for (size_t i = 0; i < file.spans.size(); ++i) {
      const ManifestSpan& s = file.spans[i];
      std::snprintf(line, sizeof line, "%s\n{\"channel\": %d, \"start\": %lld, \"end\": %lld, \"type\": \"%c\"}",
                    i ? "," : "", s.channel, static_cast<long long>(s.start),
                    static_cast<long long>(s.end), s.type);
      out += line;
    }
    out += "],\n\"records\": [";
    // Every record field is written even where it does not apply to the class, so each record line
    // has the same keys in the same order.
    for (size_t i = 0; i < file.records.size(); ++i) {
      const ManifestRecord& r = file.records[i];
      std::snprintf(line, sizeof line,
                    "%s\n{\"offset\": %llu, \"size\": %llu, \"class\": \"%s\", \"kind\": %u, "
                    "\"tag\": %u, \"channel\": %d, \"length\": %u, \"recordTime\": %lld, "
                    "\"tickMs\": %u, \"key\": %s, \"vol\": %d, \"hasVol\": %s, \"code\": %d, "
                    "\"frame\": %d, \"frameFlags\": %u, \"sizeCode\": %u, \"truncated\": %s}",
                    i ? "," : "", static_cast<unsigned long long>(r.offset),
                    static_cast<unsigned long long>(r.size), ClassName(r.cls), r.kind, r.tag,
                    r.channel, r.payloadLength, static_cast<long long>(r.recordTime), r.tickMs,
                    r.keyFrame ? "true" : "false", r.volIndicator, r.hasVol ? "true" : "false",
                    r.code, r.frameNumber, r.frameFlags, r.sizeCode,
                    r.truncated ? "true" : "false");
      out += line;
    }
    // Closes the records array and the file object, with a comma after every file except the last.
    out += f + 1 < m.files.size() ? "]},\n" : "]}\n";
  }
  out += "]\n}\n";
  return out;
}

}  // namespace korvelle::mediagen
