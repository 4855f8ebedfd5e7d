#pragma once
// Shared by the reader's tests: a fixture that writes a hand-built file and readies the
// reader as a video run does, and the table runner for sequences of video reads.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/testing/test_environment.h"
#include "source/backup_stream_reader.h"
#include "source/record_time.h"
#include "source/tests/record_file_builder.h"
#include "source/tests/scripted_vaultkeeper.h"

namespace korvelle {

using testing::FrameSpec;
using testing::RecordFileBuilder;
using testing::ScriptedVaultkeeper;
using Call = ScriptedVaultkeeper::Call;

inline const std::int32_t T = MakeRecordTime(2024, 3, 15, 10, 0, 0);

struct Read {
  HRESULT hr = S_OK;
  int length = 0;
  int kind = 0;
  int seconds = 0;
  int ms = 0;
  int delay = 0;
};

inline std::string Describe(const Read& r) {
  return "hr=" + std::to_string(r.hr) + " length=" + std::to_string(r.length) +
         " kind=" + std::to_string(r.kind) + " seconds=" + std::to_string(r.seconds) +
         " ms=" + std::to_string(r.ms) + " delay=" + std::to_string(r.delay);
}

// What a case sets up and expects; `build` fills it in.
struct Scene {
  explicit Scene(RecordLayout layout) : file(layout) {}
  RecordFileBuilder file;
  int mode = 1;
  std::vector<ScriptedVaultkeeper::Line> script;
  std::int64_t start = 0;
  int audioSelect = 0;
  std::int64_t audioStart = 0;
  int channel = 0;
  std::vector<Read> reads;                 // expected, one per ReadVideoFrame call
  std::vector<std::string> calls;          // expected file-manager log
  std::optional<std::int64_t> videoAfter;  // expected positions after the last call
  std::optional<std::int64_t> audioAfter;
  std::optional<int> modeAfter;
};

struct VideoCase {
  const char* name;
  RecordLayout layout;
  std::function<void(Scene&)> build;
};

inline std::string At(std::int32_t t) { return "at t=" + std::to_string(t); }
inline std::string Prev(std::int32_t t, std::int64_t p) {
  return "prev t=" + std::to_string(t) + " p=" + std::to_string(p);
}
inline std::string Next(std::int32_t t, std::int64_t p) {
  return "next t=" + std::to_string(t) + " p=" + std::to_string(p);
}

class ReaderFixture {
 public:
  ReaderFixture() : vk_(new ScriptedVaultkeeper), buffer_(CBackupStreamReader::kFrameBufferSize) {}
  ~ReaderFixture() { vk_->Release(); }

  // Writes the file and readies the reader the way a video run does.
  void Start(const Scene& s, const std::string& name = "backup.bin") {
    path_ = korvelle::testing::TempDir() + "/" + name;
    s.file.WriteTo(path_);
    ASSERT_TRUE(reader_.Open(path_));
    reader_.SetVaultkeeperObject(vk_);
    reader_.SetDvrType(s.file.layout() == RecordLayout::Short ? 2 : 1);
    reader_.SetChannelIndex(s.channel);
    reader_.SetCurrentTime(T);
    reader_.SetPlaybackMode(s.mode);
    reader_.SetAudioSelect(s.audioSelect);
    vk_->Script(s.script);
    ASSERT_TRUE(reader_.OpenFile());
    reader_.SetVideoPosition(s.start);
    reader_.SetAudioPosition(s.audioStart);
  }

  Read ReadVideo() {
    Read r;
    r.hr = reader_.ReadVideoFrame(buffer_.data(), &r.length, &r.kind, &r.seconds, &r.ms, &r.delay);
    return r;
  }
  Read ReadAudio() {
    Read r;
    r.hr = reader_.ReadAudioFrame(buffer_.data(), &r.length);
    return r;
  }

  CBackupStreamReader reader_;
  ScriptedVaultkeeper* vk_;
  std::vector<std::uint8_t> buffer_;
  std::string path_;
};

inline void RunVideoCase(const VideoCase& c) {
  SCOPED_TRACE(c.name);
  Scene s(c.layout);
  c.build(s);
  ReaderFixture f;
  f.Start(s);
  for (std::size_t i = 0; i < s.reads.size(); ++i) {
    const Read want = s.reads[i];
    const Read got = f.ReadVideo();
    SCOPED_TRACE("read " + std::to_string(i));
    if (want.hr == E_FAIL) {
      EXPECT_EQ(got.hr, E_FAIL) << Describe(got);
    } else {
      EXPECT_EQ(Describe(got), Describe(want));
    }
  }
  EXPECT_EQ(f.vk_->Log(), s.calls);
  if (s.videoAfter) {
    EXPECT_EQ(f.reader_.GetVideoPosition(), *s.videoAfter);
  }
  if (s.audioAfter) {
    EXPECT_EQ(f.reader_.GetAudioPosition(), *s.audioAfter);
  }
  if (s.modeAfter) {
    EXPECT_EQ(f.reader_.GetPlaybackMode(), *s.modeAfter);
  }
}

inline constexpr RecordLayout kLong = RecordLayout::Long;
inline constexpr RecordLayout kShort = RecordLayout::Short;

}  // namespace korvelle
