#pragma once
// Description of a backup medium for the generator: which backup files it holds, which channels
// each file records, when, at which picture size and rate, with which gaps, anomalies and odd
// records. Everything is plain data; the same description always gives the same bytes.
//
// Times: a recording time is seconds since 1970 of the recorder's wall clock (broken down with
// UTC rules). Offsets inside a file's description ("at second") count whole seconds from the
// file's start time.
#include <cstdint>
#include <string>
#include <vector>

namespace korvelle::mediagen {

// Record layout of a medium: every file of a medium has the same one. Long is the layout of
// recorder type 1 (16 channels), Short that of recorder type 2.
enum class Layout { Long, Short };

inline int DvrTypeOf(Layout layout) { return layout == Layout::Short ? 2 : 1; }

// Where the video object layer header goes on key frames.
enum class VolMode {
  Always,     // every key frame carries it (VOL indicator non-zero)
  Never,      // no key frame carries it (VOL indicator zero; the reader puts it in front)
  Alternate,  // key frames of even seconds carry it, those of odd seconds do not
};

// Picture size from this second on; the change happens at that second's key frame.
struct SizeChange {
  int atSecond = 0;
  int code = 0;  // ResolutionCode 0..5
};

// Seconds [atSecond, atSecond + seconds) of a channel hold no records.
struct Gap {
  int atSecond = 0;
  int seconds = 0;
};

// Disturbances of a channel's millisecond counter.
struct TickAnomaly {
  enum class Kind {
    StepBack,  // from frame `frame` of that second on, the counter runs 700 ms behind
    Equal,     // frame `frame` of that second repeats the counter of the frame before it
  };
  Kind kind = Kind::StepBack;
  int atSecond = 0;
  int frame = 1;
};

// One channel of a backup file.
struct ChannelSpec {
  int channel = 0;               // 0-based, 0..15
  int fromSecond = 0;            // first recorded second (file offset)
  int toSecond = -1;             // one past the last recorded second; -1: the file's end
  int fps = 0;                   // frames per second; 0: 30 for codes 0-2, 25 for codes 3-5
  std::vector<SizeChange> sizes = {{0, 0}};  // sorted by atSecond; the first applies from 0
  std::vector<Gap> gaps;
  bool audio = true;
  VolMode vol = VolMode::Alternate;
  // Recording-type letter of each recorded interval (the pieces between gaps), used in turn:
  // A, M, N, P, S or V.
  std::string typeLetters = "N";
  std::vector<TickAnomaly> tickAnomalies;
};

// A record that a careful reader must survive. Placed right before the first record of the
// given second (the file's end for kinds that need it).
struct OddRecord {
  enum class Kind {
    UnknownKind,     // a record of kind `value` (default 7), header and payload like audio
    TagBit16,        // frame `frame` of the channel's second has tag bit 16 set
    TagBit22,        // ... bit 22
    TagBit31,        // ... bit 31
    OversizeLength,  // last record: a video head whose PayloadLength is `value` (near 2^32),
                     // followed by only 64 bytes
    TruncatedLast,   // the file ends inside the last video record: head plus `value` payload
                     // bytes are kept (the header itself if `value` is negative: -value bytes)
  };
  Kind kind = Kind::UnknownKind;
  int channel = 0;
  int atSecond = 0;
  int frame = 1;
  int64_t value = 0;
};

// One backup file and its span side file.
struct FileSpec {
  std::string name;        // file name inside its day folder; empty: derived from the start
  int64_t startTime = 0;   // recording time of the first second
  int seconds = 60;        // length of the file in seconds
  std::vector<ChannelSpec> channels;
  // Long layout: seconds per block of one channel (each block closed by a block end).
  // Short layout: seconds between block ends; 0 puts one only at the end of the file.
  int blockSeconds = 2;
  // Initial value of the millisecond counter at the file's start; a value near 2^32 makes it
  // wrap inside the file.
  uint32_t tickStart = 10000;
  std::vector<OddRecord> oddRecords;
};

struct MediumSpec {
  Layout layout = Layout::Long;
  std::vector<FileSpec> files;
  int quantizer = 6;   // fixed MPEG-4 quantiser (2..31): smaller is better and bigger
  int threads = 0;     // encoder threads (one channel each); 0: the machine's cores
};

}  // namespace korvelle::mediagen
