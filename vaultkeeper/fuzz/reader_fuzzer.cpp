// libFuzzer target: any bytes as a backup file of either layout, indexed by the file manager's
// own scanner and index, then read by the stream source's reader the way its video run does:
// forward, fast forward, reverse, step and go-to-last from the channels' first and last key
// frames. Beyond not crashing, every walk must end: a forward walk moves on with every call,
// and no walk takes more calls than the file has bytes to give.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/ivaultkeeper.h"
#include "source/backup_stream_reader.h"
#include "vaultkeeper/file_index.h"
#include "vaultkeeper/record_scanner.h"

namespace korvelle::vault {
namespace {

[[noreturn]] void Broken(const char* what, int layout, int channel, int mode, std::int64_t at) {
  std::fprintf(stderr, "reader fuzzer: %s (layout %d, channel %d, mode %d, at %lld)\n", what,
               layout, channel, mode, static_cast<long long>(at));
  std::abort();
}

// The position answers of the file manager (CVaultkeeper's, over one file's index).
class IndexAnswers final : public ComObject<IVaultkeeper> {
 public:
  explicit IndexAnswers(const FileIndex& index) : index_(index) {}
  HRESULT GetDayState(std::int32_t, std::int32_t, std::uint32_t*) override { return E_NOTIMPL; }
  HRESULT GetTimeState(std::int32_t, std::string*) override { return E_NOTIMPL; }
  HRESULT GetFileData(std::int32_t, std::int32_t, std::int32_t, std::string*) override {
    return E_NOTIMPL;
  }
  HRESULT GetPositionAtTime(const std::string& path, std::int32_t time, std::int32_t channel,
                            std::int32_t* high, std::int32_t* low) override {
    Put(path == index_.Path() ? index_.PositionAtTime(channel, time) : kNoPosition, high, low);
    return S_OK;
  }
  HRESULT GetPreviousPosition(const std::string& path, std::int32_t time, std::int32_t high,
                              std::int32_t low, std::int32_t channel, std::int32_t* outHigh,
                              std::int32_t* outLow) override {
    Put(path == index_.Path() ? index_.PreviousPosition(channel, time, JoinPosition(high, low))
                              : kNoPosition,
        outHigh, outLow);
    return S_OK;
  }
  HRESULT GetNextPosition(const std::string& path, std::int32_t time, std::int32_t high,
                          std::int32_t low, std::int32_t channel, std::int32_t* outHigh,
                          std::int32_t* outLow) override {
    Put(path == index_.Path() ? index_.NextPosition(channel, time, JoinPosition(high, low))
                              : kNoPosition,
        outHigh, outLow);
    return S_OK;
  }
  HRESULT ConnectMedia(std::int32_t) override { return E_NOTIMPL; }
  HRESULT DisconnectMedia() override { return E_NOTIMPL; }
  HRESULT GetDvrType(std::int32_t, std::int32_t*) override { return E_NOTIMPL; }
  HRESULT GetDefaultChannel(std::int32_t*) override { return E_NOTIMPL; }
  HRESULT GetRecordDate(std::int32_t*) override { return E_NOTIMPL; }

 private:
  static void Put(std::int64_t p, std::int32_t* high, std::int32_t* low) {
    SplitPosition(p, high, low);
  }
  const FileIndex& index_;
};

const std::string& FilePath() {
  static const std::string path = [] {
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir && *dir ? dir : "/tmp") + "/korvelle-reader-fuzz-" +
           std::to_string(getpid()) + ".dvr";
  }();
  return path;
}

bool WriteFile(const std::uint8_t* data, std::size_t size) {
  const int fd = ::open(FilePath().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd, data + done, size - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
  return done == size;
}

// One run as the video pin makes it, read until it ends.
void Walk(IVaultkeeper* vk, int layout, int channel, int mode, std::int32_t time,
          std::size_t size) {
  static std::vector<std::uint8_t> buffer(CBackupStreamReader::kFrameBufferSize);
  CBackupStreamReader reader;
  if (!reader.Open(FilePath())) return;
  reader.SetVaultkeeperObject(vk);
  reader.SetDvrType(layout == 0 ? 1 : 2);
  reader.SetChannelIndex(channel);
  reader.SetCurrentTime(time);
  reader.SetPlaybackMode(mode);
  reader.SetAudioSelect(2);
  if (!reader.OpenFile()) return;
  std::int64_t p = reader.LookupPositionAtTime(time);
  if (p < 0 && (mode == 1 || mode == 3)) p = reader.LookupNextPosition(time, p);
  if (p < 0 && (mode == 2 || mode == 4)) p = reader.LookupPreviousPosition(time, p);
  reader.SetVideoPosition(p);
  reader.SetAudioPosition(p);
  const bool forward = mode == 1 || mode == 3 || mode == 5;
  // Every call that goes on consumes at least one record of 8 bytes or more. The go-to modes
  // deliver the same frame again on purpose (the viewer stops them): a few calls do.
  const std::size_t bound = size / 8 + 64;
  for (std::size_t calls = 0;; ++calls) {
    if (mode >= 6 && calls >= 4) return;
    if (calls > bound) Broken("the walk does not end", layout, channel, mode, reader.GetVideoPosition());
    const std::int64_t before = reader.GetVideoPosition();
    int length = 0, kind = 0, seconds = 0, ms = 0, delay = 0;
    const HRESULT hr = reader.ReadVideoFrame(buffer.data(), &length, &kind, &seconds, &ms, &delay);
    if (length < 0 || static_cast<std::size_t>(length) > buffer.size())
      Broken("length outside the buffer", layout, channel, mode, before);
    if (mode == 1) {
      int audio = 0;
      if (reader.ReadAudioFrame(buffer.data(), &audio) == S_OK &&
          (audio < 0 || static_cast<std::size_t>(audio) > CBackupStreamReader::kAudioBufferSize))
        Broken("audio length outside the buffer", layout, channel, mode, before);
    }
    if (hr != S_OK && hr != S_FALSE) return;  // the end of the data
    const std::int64_t after = reader.GetVideoPosition();
    if (hr == S_FALSE && after < 0) return;   // nowhere left to read
    if (mode >= 6) continue;
    if (forward && after <= before)
      Broken("a forward walk handed out a position without progress", layout, channel, mode, after);
  }
}

}  // namespace
}  // namespace korvelle::vault

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace korvelle;
  using namespace korvelle::vault;
  if (!WriteFile(data, size)) return 0;
  const std::span<const std::uint8_t> bytes(data, size);
  for (int layout = 0; layout < 2; ++layout) {
    MemorySource source(bytes);
    FileScan scan = RecordScanner::Scan(source, layout == 0 ? RecordLayout::Long : RecordLayout::Short);
    const auto index = FileIndex::Build(FilePath(), std::move(scan), {});
    IndexAnswers answers(*index);
    answers.AddRef();  // on the stack: never released to zero
    int channels = 0;
    for (int ch = 0; ch < kChannelCount && channels < 3; ++ch) {
      const auto& keys = index->Keys(ch);
      if (keys.empty()) continue;
      ++channels;
      for (const std::int32_t t : {keys.front().time, keys.back().time}) {
        for (const int mode : {1, 2, 3, 5, 7}) Walk(&answers, layout, ch, mode, t, size);
      }
    }
    // A channel the index does not know: no position anywhere.
    Walk(&answers, layout, 15, 1, 0, size);
  }
  return 0;
}
