// Writes a medium: plans every channel's seconds, encodes the channels of a stretch of time in
// parallel (one encoder per channel, kept across stretches), then lays the stretch's records out
// in the file's layout and writes them in one pass.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <map>
#include <set>
#include <thread>

#include "tools/mediagen/encoders.h"
#include "tools/mediagen/mediagen.h"

namespace korvelle::mediagen {
namespace {

namespace fs = std::filesystem;

// Header bytes per layout and class. Header buffers are sized by kLongVideoHead because it is the
// largest.
constexpr int kLongVideoHead = 88, kLongAudioHead = 80, kShortVideoHead = 48, kShortAudioHead = 32;
// The length field says 46 while the record occupies 48 bytes.
constexpr uint32_t kShortBlockEndLength = 46;  // a short-layout block end is this + 2 bytes
constexpr uint16_t kDefaultUnknownKind = 7;

// One record before layout, produced per channel by EncodeStretch. orderMs, order2 and, in the
// short layout, channel give its place in time.
struct Item {
  int64_t orderMs = 0;  // nominal milliseconds since the file's start
  int order2 = 0;       // -1 odd record, 0 video, 1 audio: the order within one millisecond
  RecordClass cls = RecordClass::Video;
  int channel = 0;
  // Second within the file. It also decides which block the record is written in.
  int second = 0;
  int frameNumber = 0;
  uint32_t tick = 0;
  uint16_t kind = 1;
  // Bits ORed into the tag above the kind and channel fields.
  uint32_t extraTagBits = 0;
  bool key = false;
  bool hasVol = false;
  int code = -1;
  std::vector<uint8_t> payload;
};

// What one channel does in every second of its file.
struct ChannelPlan {
  const ChannelSpec* channel = nullptr;
  std::vector<int> code, fps;         // per second
  std::vector<bool> recorded;         // per second
  std::vector<int> runStart, runEnd;  // per recorded second: its run [start, end)
  struct Run {
    int start, end;
    char type;
  };
  std::vector<Run> runs;
};

// One per channel. GenerateFile keeps these across stretches, so encoders, the audio phase and
// prevTick carry on from one stretch to the next.
struct ChannelState {
  VideoEncoder video;
  int encoderStart = -1;  // second at which the encoder was opened
  ToneEncoder tone;
  bool toneOpen = false;
  // Tick of the previous video frame, used by the Equal anomaly.
  uint32_t prevTick = 0;
};

// Little-endian 32-bit store.
void Put32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}

// UTC. The date alone names the day folder (YYYYMMDD); with the time it names a file
// (YYYYMMDD_HHMMSS).
std::string DayOf(int64_t t, bool withTime) {
  time_t tt = static_cast<time_t>(t);
  std::tm tm{};
  gmtime_r(&tt, &tm);
  char text[32];
  if (withTime) {
    std::snprintf(text, sizeof text, "%04d%02d%02d_%02d%02d%02d", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
  } else {
    std::snprintf(text, sizeof text, "%04d%02d%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
  }
  return text;
}

bool Fail(std::string* error, std::string text) {
  if (error) *error = std::move(text);
  return false;
}

bool Validate(const MediumSpec& mediumSpec, std::string* error) {
  if (mediumSpec.files.empty()) return Fail(error, "the medium has no files");
  if (mediumSpec.quantizer < 2 || mediumSpec.quantizer > 31) return Fail(error, "quantizer out of 2..31");
  for (const FileSpec& f : mediumSpec.files) {
    if (f.seconds <= 0) return Fail(error, "a file needs at least one second");
    // Record times are written as signed 32-bit values, so every second of the file must fit.
    if (f.startTime < 0 || f.startTime + f.seconds > INT32_MAX)
      return Fail(error, "a file's times leave the 32-bit range");
    // The long layout needs a block length; the short layout accepts 0, meaning no block ends
    // inside the file.
    if (f.blockSeconds < 0 || (mediumSpec.layout == Layout::Long && f.blockSeconds == 0))
      return Fail(error, "bad block length");
    std::set<int> seen;
    for (const ChannelSpec& c : f.channels) {
      if (c.channel < 0 || c.channel > 15) return Fail(error, "channel out of 0..15");
      if (!seen.insert(c.channel).second) return Fail(error, "a channel appears twice in a file");
      if (c.sizes.empty() || c.sizes.front().atSecond != 0)
        return Fail(error, "a channel's first size must apply from second 0");
      for (const SizeChange& s : c.sizes)
        if (s.code < 0 || s.code > 5) return Fail(error, "resolution code out of 0..5");
      if (c.fps < 0 || c.fps > 30) return Fail(error, "fps out of 0..30");
      if (c.typeLetters.empty()) return Fail(error, "a channel needs a recording-type letter");
    }
    int ends = 0;
    for (const OddRecord& o : f.oddRecords) {
      if (o.kind == OddRecord::Kind::OversizeLength || o.kind == OddRecord::Kind::TruncatedLast) ++ends;
      if (o.atSecond < 0 || o.atSecond >= f.seconds) return Fail(error, "odd record outside the file");
    }
    // OversizeLength and TruncatedLast both end the file, so a file may have at most one of
    // either.
    if (ends > 1) return Fail(error, "a file ends in one way only (oversize or truncated)");
  }
  return true;
}

// Builds per-second facts from the channel spec. For example, with fromSecond 2, toSecond 10 and a
// gap of 3 seconds at 5, seconds 2-4 and 8-9 are recorded as two runs.
ChannelPlan PlanChannel(const FileSpec& file, const ChannelSpec& c) {
  ChannelPlan plan;
  plan.channel = &c;
  const int n = file.seconds;
  plan.code.assign(n, c.sizes.front().code);
  plan.fps.assign(n, 0);
  plan.recorded.assign(n, false);
  plan.runStart.assign(n, -1);
  plan.runEnd.assign(n, -1);
  // A negative toSecond means to the end of the file.
  const int to = c.toSecond < 0 ? n : std::min(c.toSecond, n);
  for (int s = 0; s < n; ++s) {
    for (const SizeChange& sc : c.sizes)
      if (sc.atSecond <= s) plan.code[s] = sc.code;
    int base = DefaultFps(plan.code[s]);
    // A requested fps is capped at the code's default; 0 means the default.
    plan.fps[s] = c.fps > 0 ? std::min(c.fps, base) : base;
    bool rec = s >= c.fromSecond && s < to;
    for (const Gap& g : c.gaps)
      if (s >= g.atSecond && s < g.atSecond + g.seconds) rec = false;
    plan.recorded[s] = rec;
  }
  for (int s = 0; s < n;) {
    if (!plan.recorded[s]) {
      ++s;
      continue;
    }
    int e = s;
    while (e < n && plan.recorded[e]) ++e;
    // Type letters cycle by run: with "NM", runs 0, 1 and 2 get N, M and N.
    char type = c.typeLetters[plan.runs.size() % c.typeLetters.size()];
    plan.runs.push_back({s, e, type});
    for (int k = s; k < e; ++k) {
      plan.runStart[k] = s;
      plan.runEnd[k] = e;
    }
    s = e;
  }
  return plan;
}

// Alternate gives the layer header only to key frames of even seconds.
bool WantsVol(VolMode mode, int second) {
  return mode == VolMode::Always || (mode == VolMode::Alternate && second % 2 == 0);
}

// Encodes seconds [s0, s1) of one channel into records.
bool EncodeStretch(const MediumSpec& mediumSpec, const FileSpec& file, const ChannelPlan& plan,
                   ChannelState& st, int s0, int s1, std::vector<Item>* out, std::string* error) {
  const ChannelSpec& c = *plan.channel;
  for (int s = s0; s < s1; ++s) {
    for (const OddRecord& o : file.oddRecords) {
      if (o.kind == OddRecord::Kind::UnknownKind && o.channel == c.channel && o.atSecond == s) {
        Item it;
        // Placed at the start of its second with order2 -1, so it sorts before frame 0 of that
        // second.
        it.orderMs = static_cast<int64_t>(s) * 1000;
        it.order2 = -1;
        it.cls = RecordClass::Unknown;
        it.channel = c.channel;
        it.second = s;
        it.kind = o.value ? static_cast<uint16_t>(o.value) : kDefaultUnknownKind;
        it.tick = file.tickStart + static_cast<uint32_t>(s) * 1000u;
        it.payload.assign(16, 0);
        for (int i = 0; i < 16; ++i) it.payload[i] = static_cast<uint8_t>(0xF0 + i);
        out->push_back(std::move(it));
      }
    }
    if (!plan.recorded[s]) continue;
    const int code = plan.code[s], fps = plan.fps[s];
    const int base = DefaultFps(code);
    const bool runStarts = plan.runStart[s] == s;
    // A fresh encoder at each run start or size change. Frame 0 of that second then begins a new
    // stream, and pts restart from encoderStart.
    if (runStarts || st.video.code() != code) {
      if (!st.video.Open(code, c.channel, mediumSpec.quantizer, error)) return false;
      st.encoderStart = s;
    }
    for (int n = 0; n < fps; ++n) {
      Item it;
      // Frames are spread evenly over the second; with fps 7, frame 3 lands at 428 ms.
      it.orderMs = static_cast<int64_t>(s) * 1000 + n * 1000 / fps;
      it.cls = RecordClass::Video;
      it.channel = c.channel;
      it.second = s;
      it.frameNumber = n;
      it.code = code;
      uint32_t tick = file.tickStart + static_cast<uint32_t>(s) * 1000u + static_cast<uint32_t>(n * 1000 / fps);
      for (const TickAnomaly& a : c.tickAnomalies) {
        // From the anomaly's frame onward every tick is 700 ms lower; several StepBack anomalies
        // add up.
        bool reached = s > a.atSecond || (s == a.atSecond && n >= a.frame);
        if (a.kind == TickAnomaly::Kind::StepBack && reached) tick -= 700u;
      }
      for (const TickAnomaly& a : c.tickAnomalies)
        if (a.kind == TickAnomaly::Kind::Equal && s == a.atSecond && n == a.frame) tick = st.prevTick;
      it.tick = tick;
      st.prevTick = tick;
      for (const OddRecord& o : file.oddRecords) {
        if (o.channel != c.channel || o.atSecond != s || o.frame != n) continue;
        if (o.kind == OddRecord::Kind::TagBit16) it.extraTagBits |= 1u << 16;
        if (o.kind == OddRecord::Kind::TagBit22) it.extraTagBits |= 1u << 22;
        if (o.kind == OddRecord::Kind::TagBit31) it.extraTagBits |= 1u << 31;
      }
      FrameIdentity id{c.channel, file.startTime + s, n};
      // pts in frame periods since the encoder opened. With code 0 (base 30), fps 10, two seconds
      // in and n = 3: 2 * 30 + 3 * 30 / 10 = 69.
      int64_t pts = static_cast<int64_t>(s - st.encoderStart) * base + n * base / fps;
      std::vector<uint8_t> packet;
      bool key = false;
      // Only frame 0 asks for a key frame; the encoder reports what it actually made.
      if (!st.video.Encode(id, pts, n == 0, &packet, &key, error)) return false;
      it.key = key;
      if (key && WantsVol(c.vol, s)) {
        it.hasVol = true;
        const auto& x = st.video.Extradata();
        // The encoder's own layer header, with the object and layer numbered 1.
        for (size_t i = 0; i + 4 <= x.size(); ++i) {
          // 00 00 01 2x is an MPEG-4 video object layer start code. The bytes after it are kept,
          // and new object and layer start codes are put in front.
          if (x[i] == 0 && x[i + 1] == 0 && x[i + 2] == 1 && (x[i + 3] & 0xF0) == 0x20) {
            it.payload = {0, 0, 1, 0x01, 0, 0, 1, 0x21};
            it.payload.insert(it.payload.end(), x.begin() + i + 4, x.end());
            break;
          }
        }
      }
      it.payload.insert(it.payload.end(), packet.begin(), packet.end());
      out->push_back(std::move(it));
    }
    if (c.audio) {
      if (!st.toneOpen) {
        if (!st.tone.Open(c.channel, error)) return false;
        st.toneOpen = true;
      }
      // Audio is 8000 samples a second, counted from the run's first second. Each block belongs to
      // the second it starts in.
      const int a = plan.runStart[s], b = plan.runEnd[s];
      // First block starting in this second, rounded up. One second into a run it is ceil(8000 /
      // 2048) = 4, so that second gets blocks 4 to 7.
      const int64_t first = (static_cast<int64_t>(s - a) * 8000 + ToneEncoder::kBlockSamples - 1) /
                            ToneEncoder::kBlockSamples;
      for (int64_t k = first;; ++k) {
        int64_t startSample = k * ToneEncoder::kBlockSamples;
        if (startSample >= static_cast<int64_t>(s - a + 1) * 8000) break;
        // A block that would run past the run's end is dropped. A one-second run therefore gets
        // blocks 0 to 2, because block 3 would end at sample 8192.
        if (startSample + ToneEncoder::kBlockSamples > static_cast<int64_t>(b - a) * 8000) break;
        Item it;
        // Eight samples per millisecond: block 4 starts 1024 ms after the run's start.
        it.orderMs = static_cast<int64_t>(a) * 1000 + startSample / 8;
        it.order2 = 1;
        it.cls = RecordClass::Audio;
        it.kind = 2;
        it.channel = c.channel;
        it.second = s;
        it.frameNumber = static_cast<int>(k);
        it.tick = file.tickStart + static_cast<uint32_t>(a) * 1000u + static_cast<uint32_t>(startSample / 8);
        if (!st.tone.Encode(startSample, &it.payload, error)) return false;
        out->push_back(std::move(it));
      }
    }
  }
  // Stable, so records with equal keys keep their order of creation.
  std::stable_sort(out->begin(), out->end(), [](const Item& x, const Item& y) {
    return x.orderMs != y.orderMs ? x.orderMs < y.orderMs : x.order2 < y.order2;
  });
  return true;
}

// Lays records out in the file's layout.
class FileWriter {
 public:
  // Holds a reference to the FileSpec, which must outlive the writer.
  FileWriter(Layout layout, const FileSpec& fileSpec, ManifestFile* mf) : layout_(layout), spec_(fileSpec), mf_(mf) {}
  ~FileWriter() {
    if (f_) std::fclose(f_);
  }

  bool Open(const fs::path& path, std::string* error) {
    f_ = std::fopen(path.c_str(), "wb");
    if (!f_) return Fail(error, "cannot write " + path.string());
    return true;
  }

  // Buffers the header, payload and padding and records the manifest entry; nothing reaches the
  // file until Flush.
  void Write(const Item& it) {
    ManifestRecord r;
    r.offset = offset_;
    r.cls = it.cls;
    r.kind = it.kind;
    r.channel = it.channel;
    // Kind in bits 0-15 and channel from bit 24, plus any extra bits.
    r.tag = static_cast<uint32_t>(it.kind) | (static_cast<uint32_t>(it.channel) << 24) | it.extraTagBits;
    r.payloadLength = static_cast<uint32_t>(it.payload.size());
    r.recordTime = spec_.startTime + it.second;
    r.tickMs = it.tick;
    r.frameNumber = it.frameNumber;
    const bool lng = layout_ == Layout::Long;
    size_t head = 0;
    if (it.cls == RecordClass::Video) {
      head = lng ? kLongVideoHead : kShortVideoHead;
      r.keyFrame = it.key;
      r.hasVol = it.hasVol;
      r.volIndicator = it.hasVol ? 1 : 0;
      r.code = it.code;
      // Kind bits: 1 for key frames, 2 for other frames.
      const uint32_t kindBits = it.key ? 1 : 2;
      if (lng) {
        // Codes 3-5 are not below 3, so a reader takes them from the size index.
        r.sizeCode = static_cast<uint32_t>(it.code);
        // Long layout: VOL indicator in bit 0, kind bits from bit 6, code from bit 10.
        r.frameFlags = static_cast<uint32_t>(r.volIndicator) | (kindBits << 6) |
                       (static_cast<uint32_t>(it.code) << 10);
      } else {
        // Short layout: kind bits from bit 4 and a rotated code from bit 8, so codes 0, 3 and 5
        // are written as 3, 0 and 2.
        r.frameFlags = static_cast<uint32_t>(r.volIndicator) | (kindBits << 4) |
                       (static_cast<uint32_t>((it.code + 3) % 6) << 8);
      }
    } else {
      head = lng ? kLongAudioHead : kShortAudioHead;
    }
    // Zeroed and sized for the largest header, so header fields not set here are zero.
    uint8_t h[kLongVideoHead] = {};
    Put32(h, r.tag);
    Put32(h + 4, r.payloadLength);
    Put32(h + 28, r.tickMs);
    if (it.cls == RecordClass::Video) {
      Put32(h + 32, static_cast<uint32_t>(static_cast<int32_t>(r.recordTime)));
      if (lng) {
        Put32(h + 40, r.sizeCode);
        Put32(h + 48, r.frameFlags);
      } else {
        Put32(h + 44, r.frameFlags);
      }
    }
    Append(h, head);
    Append(it.payload.data(), it.payload.size());
    // The long layout pads each payload to a multiple of four bytes: 13 payload bytes get 3 zero
    // bytes.
    size_t pad = lng ? (4 - it.payload.size() % 4) % 4 : 0;
    static const uint8_t kZero[4] = {};
    Append(kZero, pad);
    r.size = head + it.payload.size() + pad;
    // Remembered for TruncatedLast, which cuts into the last video record.
    if (it.cls == RecordClass::Video) lastVideo_ = mf_->records.size();
    mf_->records.push_back(r);
    sinceBlockEnd_ = true;
  }

  // Records a block end. In the short layout the first 48 bytes of the zeroed header buffer are
  // written.
  void BlockEnd(int channel) {
    ManifestRecord r;
    r.offset = offset_;
    r.cls = RecordClass::BlockEnd;
    r.kind = 3;
    r.channel = channel;
    r.tag = 3u | (static_cast<uint32_t>(channel) << 24);
    uint8_t h[kLongAudioHead] = {};
    if (layout_ == Layout::Long) {
      // Header like an audio record, no payload.
      r.payloadLength = 0;
      r.size = kLongAudioHead;
    } else {
      r.payloadLength = kShortBlockEndLength;
      r.size = kShortBlockEndLength + 2;
    }
    Put32(h, r.tag);
    Put32(h + 4, r.payloadLength);
    Append(h, r.size);
    mf_->records.push_back(r);
    sinceBlockEnd_ = false;
  }

  bool SinceBlockEnd() const { return sinceBlockEnd_; }

  // The file's odd ending, then flush and close.
  bool Finish(const fs::path& path, std::string* error) {
    for (const OddRecord& o : spec_.oddRecords) {
      if (o.kind != OddRecord::Kind::OversizeLength) continue;
      ManifestRecord r;
      r.offset = offset_;
      r.cls = RecordClass::Video;
      r.kind = 1;
      r.channel = o.channel;
      r.tag = 1u | (static_cast<uint32_t>(o.channel) << 24);
      // A value of 0 gives 0xFFFFFFF0.
      r.payloadLength = o.value ? static_cast<uint32_t>(o.value) : 0xFFFFFFF0u;
      r.recordTime = spec_.startTime + spec_.seconds - 1;
      r.frameFlags = layout_ == Layout::Long ? (2u << 6) : (2u << 4);
      r.code = -1;
      r.truncated = true;
      const size_t head = layout_ == Layout::Long ? kLongVideoHead : kShortVideoHead;
      uint8_t h[kLongVideoHead + 64] = {};
      Put32(h, r.tag);
      Put32(h + 4, r.payloadLength);
      Put32(h + 32, static_cast<uint32_t>(r.recordTime));
      Put32(h + (layout_ == Layout::Long ? 48 : 44), r.frameFlags);
      for (int i = 0; i < 64; ++i) h[head + i] = static_cast<uint8_t>(i);
      Append(h, head + 64);
      r.size = head + 64;
      mf_->records.push_back(r);
    }
    // Everything is flushed and closed before truncation, because the cut shortens the file on
    // disk.
    if (!Flush(error)) return false;
    std::fclose(f_);
    f_ = nullptr;
    for (const OddRecord& o : spec_.oddRecords) {
      if (o.kind != OddRecord::Kind::TruncatedLast || lastVideo_ == SIZE_MAX) continue;
      // Drop whatever follows the last video record, then cut into it.
      ManifestRecord& r = mf_->records[lastVideo_];
      const uint64_t head = layout_ == Layout::Long ? kLongVideoHead : kShortVideoHead;
      // A value of 0 or more keeps the header and at most payloadLength - 1 payload bytes, so some
      // of the payload is always lost. A negative value cuts inside the header. Long layout
      // examples: value 10 with 500 payload bytes keeps 98 bytes; -20 keeps 20.
      uint64_t keep = o.value >= 0 ? head + std::min<uint64_t>(o.value, r.payloadLength ? r.payloadLength - 1 : 0)
                                   : std::min<uint64_t>(-o.value, head - 1);
      // Records after the cut record (audio, block ends) no longer exist in the file, so they
      // leave the manifest.
      mf_->records.resize(lastVideo_ + 1);
      r.size = keep;
      r.truncated = true;
      offset_ = r.offset + keep;
      std::error_code ec;
      fs::resize_file(path, offset_, ec);
      if (ec) return Fail(error, "cannot cut " + path.string());
    }
    // The final offset is the file size, after any cut.
    mf_->size = offset_;
    return true;
  }

  // Called after every stretch, so the buffer holds at most one stretch of records.
  bool Flush(std::string* error) {
    if (!buf_.empty() && std::fwrite(buf_.data(), 1, buf_.size(), f_) != buf_.size())
      return Fail(error, "write failed");
    buf_.clear();
    return true;
  }

 private:
  // offset_ always equals the bytes appended so far, so it is the next record's offset in the
  // file.
  void Append(const uint8_t* p, size_t n) {
    buf_.insert(buf_.end(), p, p + n);
    offset_ += n;
  }

  Layout layout_;
  const FileSpec& spec_;
  ManifestFile* mf_;
  FILE* f_ = nullptr;
  std::vector<uint8_t> buf_;
  uint64_t offset_ = 0;
  // Index of the last video record in the manifest, SIZE_MAX while none has been written.
  size_t lastVideo_ = SIZE_MAX;
  // True after any Write since the last BlockEnd.
  bool sinceBlockEnd_ = false;
};

// Writes one S and one E line per run, ordered by time, then starts before ends, then channel. It
// also fills the manifest spans, sorted by start then channel.
void WriteSideFile(const fs::path& path, const FileSpec& file, const std::vector<ChannelPlan>& plans,
                   ManifestFile* mf) {
  struct Entry {
    int64_t time;
    int order;  // starts before ends of the same second
    int channel;
    char type;
  };
  std::vector<Entry> entries;
  for (const ChannelPlan& p : plans) {
    for (const auto& run : p.runs) {
      // The end is inclusive: a run of seconds 0 to 9 ends at startTime + 9.
      int64_t start = file.startTime + run.start, end = file.startTime + run.end - 1;
      mf->spans.push_back({p.channel->channel, start, end, run.type});
      entries.push_back({start, 0, p.channel->channel, run.type});
      entries.push_back({end, 1, p.channel->channel, run.type});
    }
  }
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    if (a.time != b.time) return a.time < b.time;
    if (a.order != b.order) return a.order < b.order;
    return a.channel < b.channel;
  });
  std::sort(mf->spans.begin(), mf->spans.end(), [](const ManifestSpan& a, const ManifestSpan& b) {
    return a.start != b.start ? a.start < b.start : a.channel < b.channel;
  });
  std::string text;
  char line[64];
  for (const Entry& e : entries) {
    // For example, channel 3 with type N starting at time t gives "S 03N t".
    std::snprintf(line, sizeof line, "%c %02d%c %lld\n", e.order ? 'E' : 'S', e.channel, e.type,
                  static_cast<long long>(e.time));
    text += line;
  }
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  }
}

bool GenerateFile(const MediumSpec& mediumSpec, const FileSpec& file, const fs::path& folder,
                  const std::string& relPath, ManifestFile* mf, std::string* error) {
  mf->path = relPath;
  mf->sideFilePath = relPath + ".eve";
  mf->startTime = file.startTime;
  mf->endTime = file.startTime + file.seconds - 1;

  // A sorted copy, so plans and long-layout blocks go in channel order. The plans point into this
  // copy, which lives as long as they do.
  std::vector<ChannelSpec> channels = file.channels;
  std::sort(channels.begin(), channels.end(),
            [](const ChannelSpec& a, const ChannelSpec& b) { return a.channel < b.channel; });
  std::vector<ChannelPlan> plans;
  for (const ChannelSpec& c : channels) plans.push_back(PlanChannel(file, c));
  std::vector<ChannelState> states(plans.size());

  const fs::path path = folder / relPath;
  FileWriter writer(mediumSpec.layout, file, mf);
  if (!writer.Open(path, error)) return false;

  const int block = file.blockSeconds;
  // The stretch is the smallest whole number of blocks covering at least 20 seconds: block 7 gives
  // 21, block 30 gives 30, no block gives 20. Blocks therefore never straddle two stretches.
  const int stretch = block > 0 ? block * std::max(1, (20 + block - 1) / block) : 20;
  unsigned threads = mediumSpec.threads > 0 ? mediumSpec.threads : std::max(1u, std::thread::hardware_concurrency());
  // No more threads than channels.
  threads = std::min<unsigned>(threads, std::max<size_t>(1, plans.size()));

  for (int s0 = 0; s0 < file.seconds; s0 += stretch) {
    const int s1 = std::min(file.seconds, s0 + stretch);
    std::vector<std::vector<Item>> items(plans.size());
    std::vector<std::string> errors(plans.size());
    std::vector<char> ok(plans.size(), 1);
    std::atomic<size_t> next{0};
    auto work = [&] {
      // Workers claim channel indexes from the atomic counter until none remain. Each plan is
      // encoded by one thread, which writes only that plan's slots.
      for (size_t i; (i = next.fetch_add(1)) < plans.size();)
        ok[i] = EncodeStretch(mediumSpec, file, plans[i], states[i], s0, s1, &items[i], &errors[i]);
    };
    std::vector<std::thread> pool;
    // The calling thread works too, so threads counts it.
    for (unsigned t = 1; t < threads; ++t) pool.emplace_back(work);
    work();
    for (auto& t : pool) t.join();
    // Failures are checked after all threads have joined; the lowest failing plan's error is
    // reported.
    for (size_t i = 0; i < plans.size(); ++i)
      if (!ok[i]) return Fail(error, errors[i]);

    if (mediumSpec.layout == Layout::Long) {
      // Blocks of one channel each, channel after channel for every block of seconds.
      for (int b = s0; b < s1; b += block) {
        for (size_t i = 0; i < plans.size(); ++i) {
          bool any = false;
          for (const Item& it : items[i]) {
            if (it.second < b || it.second >= b + block) continue;
            writer.Write(it);
            any = true;
          }
          // A block end follows only a channel that wrote at least one record in the block.
          if (any) writer.BlockEnd(plans[i].channel->channel);
        }
      }
    } else {
      // Channels interleaved record by record in time order.
      std::vector<const Item*> all;
      for (const auto& v : items)
        for (const Item& it : v) all.push_back(&it);
      // The same time keys as within a channel, with the channel number breaking the remaining
      // ties.
      std::stable_sort(all.begin(), all.end(), [](const Item* x, const Item* y) {
        if (x->orderMs != y->orderMs) return x->orderMs < y->orderMs;
        if (x->order2 != y->order2) return x->order2 < y->order2;
        return x->channel < y->channel;
      });
      size_t k = 0;
      // With no block length the step is the whole stretch, so one pass writes everything and no
      // block end is placed here.
      for (int b = s0; b < s1; b += (block > 0 ? block : s1 - s0)) {
        const int e = block > 0 ? b + block : s1;
        for (; k < all.size() && all[k]->second < e; ++k) writer.Write(*all[k]);
        // The short layout writes block ends on channel 0, and only when something has been
        // written since the previous one.
        if (block > 0 && writer.SinceBlockEnd()) writer.BlockEnd(0);
      }
    }
    if (!writer.Flush(error)) return false;
  }
  // Closes the last short-layout block; with no block length this is the file's only block end.
  if (mediumSpec.layout == Layout::Short && writer.SinceBlockEnd()) writer.BlockEnd(0);
  // The side file is written after the data file is complete.
  if (!writer.Finish(path, error)) return false;
  WriteSideFile(folder / mf->sideFilePath, file, plans, mf);
  return true;
}

}  // namespace

bool GenerateMedium(const MediumSpec& mediumSpec, const std::string& folder, Manifest* manifest,
                    std::string* error) {
  Manifest local;
  // With no manifest given, a local one collects the results.
  Manifest& m = manifest ? *manifest : local;
  // Reset before validation, so even a failed call leaves the layout and recorder type set.
  m = Manifest{};
  m.layout = mediumSpec.layout;
  m.dvrType = DvrTypeOf(mediumSpec.layout);
  if (!Validate(mediumSpec, error)) return false;
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return Fail(error, "cannot create " + folder);
  // medium.ini is written first, with the recorder type that matches the layout.
  if (FILE* f = std::fopen((fs::path(folder) / "medium.ini").c_str(), "wb")) {
    std::fprintf(f, "[Medium]\nDvrType=%d\n", m.dvrType);
    std::fclose(f);
  } else {
    return Fail(error, "cannot write medium.ini in " + folder);
  }
  std::set<std::string> used;
  for (const FileSpec& file : mediumSpec.files) {
    const std::string day = DayOf(file.startTime, false);
    std::string name = file.name.empty() ? DayOf(file.startTime, true) + ".dvr" : file.name;
    // Unnamed files are named from their UTC start time and get _2, _3 and so on when that name is
    // already used in the same day folder.
    if (file.name.empty()) {
      for (int n = 2; used.count(day + "/" + name); ++n)
        name = DayOf(file.startTime, true) + "_" + std::to_string(n) + ".dvr";
    }
    const std::string rel = day + "/" + name;
    // Repeated explicit names are refused.
    if (!used.insert(rel).second) return Fail(error, "two files named " + rel);
    fs::create_directories(fs::path(folder) / day, ec);
    if (ec) return Fail(error, "cannot create " + day + " in " + folder);
    m.files.emplace_back();
    if (!GenerateFile(mediumSpec, file, folder, rel, &m.files.back(), error)) return false;
  }
  return true;
}

}  // namespace korvelle::mediagen
