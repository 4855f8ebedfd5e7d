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
#include "common/testing/fake_vaultkeeper.h"

namespace korvelle {

using testing::FrameSpec;
using testing::RecordFileBuilder;

// The shared fake file manager, scripted in the terms of these tables: a line answers one
// position call given one position (At: any), and the log reads "at t=<time>",
// "prev t=<time> p=<position>" or "next t=<time> p=<position>". Unscripted calls answer -2.
class VaultScript {
 public:
  enum class Call { At, Previous, Next };
  struct Line {
    Call call;
    std::int64_t given;
    std::int64_t answer;
  };

  VaultScript() : fake_(testing::FakeVaultkeeper::Create()) {}
  IVaultkeeper* get() const { return fake_.Get(); }

  void Script(const std::vector<Line>& lines) {
    fake_->ClearPositionRules();
    for (const Line& line : lines) {
      testing::PositionRule rule;
      rule.Method = line.call == Call::At         ? testing::VaultCall::GetPositionAtTime
                    : line.call == Call::Previous ? testing::VaultCall::GetPreviousPosition
                                                  : testing::VaultCall::GetNextPosition;
      if (line.call != Call::At) rule.From = line.given;
      rule.Answer = line.answer;
      fake_->AddPositionRule(rule);
    }
  }
  // Every position call fails from now on.
  void FailAll() {
    for (const auto call : {testing::VaultCall::GetPositionAtTime,
                            testing::VaultCall::GetPreviousPosition,
                            testing::VaultCall::GetNextPosition})
      fake_->SetResult(call, E_FAIL);
  }
  std::vector<std::string> Log() const {
    std::vector<std::string> log;
    for (const testing::LoggedCall& c : fake_->Calls()) {
      const std::string t = "t=" + std::to_string(c.Time);
      const std::string p = " p=" + std::to_string(c.Position);
      if (c.Method == testing::VaultCall::GetPositionAtTime) log.push_back("at " + t);
      if (c.Method == testing::VaultCall::GetPreviousPosition) log.push_back("prev " + t + p);
      if (c.Method == testing::VaultCall::GetNextPosition) log.push_back("next " + t + p);
    }
    return log;
  }
  std::string LastPath() const { return fake_->Calls().back().Path; }
  std::int32_t LastChannel() const { return fake_->Calls().back().Channel; }

 private:
  ComPtr<testing::FakeVaultkeeper> fake_;
};
using Call = VaultScript::Call;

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
  std::vector<VaultScript::Line> script;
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
  ReaderFixture() : buffer_(CBackupStreamReader::kFrameBufferSize) {}

  // Writes the file and readies the reader the way a video run does.
  void Start(const Scene& s, const std::string& name = "backup.bin") {
    path_ = korvelle::testing::TempDir() + "/" + name;
    s.file.WriteTo(path_);
    ASSERT_TRUE(reader_.Open(path_));
    reader_.SetVaultkeeperObject(vk_.get());
    reader_.SetDvrType(s.file.layout() == RecordLayout::Short ? 2 : 1);
    reader_.SetChannelIndex(s.channel);
    reader_.SetCurrentTime(T);
    reader_.SetPlaybackMode(s.mode);
    reader_.SetAudioSelect(s.audioSelect);
    vk_.Script(s.script);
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
  VaultScript vk_;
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
  EXPECT_EQ(f.vk_.Log(), s.calls);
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
