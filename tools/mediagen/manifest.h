#pragma once
// What the generator wrote: every record of every backup file, and every recorded interval,
// as the ground truth that tests compare a reader's results with.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/mediagen/medium_spec.h"

namespace korvelle::mediagen {

enum class RecordClass { Video, Audio, BlockEnd, Unknown };

struct ManifestRecord {
  uint64_t offset = 0;         // first byte of the record in its file
  uint64_t size = 0;           // bytes the record occupies in the file (header, payload, padding)
  RecordClass cls = RecordClass::Video;
  uint32_t tag = 0;            // RecordTag as written
  uint16_t kind = 0;           // bits 0-15 of the tag
  int channel = 0;             // the channel the record belongs to (bits 24-30 of the tag)
  uint32_t payloadLength = 0;  // PayloadLength as written
  int64_t recordTime = 0;      // the second the record belongs to (written only in video heads)
  uint32_t tickMs = 0;         // TickMs as written (video and audio)
  bool keyFrame = false;
  int volIndicator = 0;        // VOL indicator as written
  bool hasVol = false;         // payload starts with the video object layer header
  int code = -1;               // ResolutionCode of a video record
  int frameNumber = -1;        // frame within its second (video), block within the run (audio)
  uint32_t frameFlags = 0;     // FrameFlags as written (video)
  uint32_t sizeCode = 0;       // SizeCode as written (long-layout video)
  bool truncated = false;      // the file ends inside this record
};

// A recorded interval of one channel, as the span side file lists it. End is the last
// recorded second (inclusive).
struct ManifestSpan {
  int channel = 0;
  int64_t start = 0;
  int64_t end = 0;
  char type = 'N';
};

struct ManifestFile {
  std::string path;          // relative to the medium folder, '/'-separated
  std::string sideFilePath;  // the ".eve" file, relative as well
  int64_t startTime = 0;
  int64_t endTime = 0;       // last recorded second
  uint64_t size = 0;
  std::vector<ManifestRecord> records;
  std::vector<ManifestSpan> spans;
};

struct Manifest {
  Layout layout = Layout::Long;
  int dvrType = 1;
  std::vector<ManifestFile> files;
};

// JSON text of the manifest (stable key order; records as one object per line).
std::string ManifestToJson(const Manifest& manifest);

}  // namespace korvelle::mediagen
