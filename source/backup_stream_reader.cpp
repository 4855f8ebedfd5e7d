#include "source/backup_stream_reader.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "common/backup_record.h"
#include "common/record_chain.h"
#include "platform/regular_file.h"

namespace korvelle {

namespace {

std::uint64_t LongStored(std::uint32_t payloadLength) {
  return StoredPayloadLength(RecordLayout::Long, payloadLength);
}

// Bytes a short-layout audio record or block end spans from its first byte.
std::int64_t ShortRecordLength(RecordKind kind, std::uint32_t payloadLength) {
  return static_cast<std::int64_t>(kind == RecordKind::BlockEnd
                                       ? ShortLayout::BlockEndLength(payloadLength)
                                   : kind == RecordKind::AudioBlock
                                       ? ShortLayout::AudioRecordLength(payloadLength)
                                       : ShortLayout::VideoRecordLength(payloadLength));
}

// Fills the outputs with 0 as every read call starts.
void ClearVideoOutputs(int* length, int* frameKind, int* seconds, int* milliseconds, int* delay) {
  *length = 0;
  *frameKind = 0;
  *seconds = 0;
  *milliseconds = 0;
  *delay = 0;
}

// A frame must fit the pin's buffer with the VOL header that may go in front of it.
bool FitsFrameBuffer(const FrameFlags& flags, std::uint64_t stored) {
  return stored + (flags.NeedsVolHeader() ? kVolHeaderSize : 0) <=
         CBackupStreamReader::kFrameBufferSize;
}

int CapDelay(std::int32_t delay) { return delay > 15000 ? 15000 : delay; }

bool IsForward(int mode) { return mode == 1 || mode == 3 || mode == 5; }
bool IsBackward(int mode) { return mode == 2 || mode == 4; }

// A file manager's answer that names no place to read on from: any negative value, and 0
// going forward (the file's first record never lies ahead). Backward, 0 is the file's first
// record, where its first key frame lies.
bool NoPositionFrom(int mode, std::int64_t answer) {
  return answer < 0 || (answer == 0 && IsForward(mode));
}

}  // namespace

CBackupStreamReader::CBackupStreamReader() = default;

CBackupStreamReader::~CBackupStreamReader() { Close(); }

bool CBackupStreamReader::Open(const std::string& path) {
  std::lock_guard guard(lock_);
  Close();
  path_.clear();
  resolutionCode_.store(2, kRelaxed);
  width_.store(720, kRelaxed);
  height_.store(480, kRelaxed);
  audioSelect_.store(0, kRelaxed);
  currentTime_.store(0, kRelaxed);
  videoPosition_ = 0;
  videoPositionSet_ = false;
  audioPosition_ = 0;
  lastTimes_ = RecentTimes();
  afterDamage_.Reset();
  videoEnds_ = false;
  audioEnds_ = false;
  channel_.store(0, kRelaxed);
  // A cut path could name another file: refuse it whole.
  if (path.size() >= kMaxPath || path.find('\0') != std::string::npos) return false;
  path_ = path;
  const int fd = OpenRegularFile(path_);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

void CBackupStreamReader::Close() {
  std::lock_guard guard(lock_);
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  DropWindow();
}

bool CBackupStreamReader::OpenFile() {
  std::lock_guard guard(lock_);
  if (fd_ < 0 && !path_.empty()) {
    fd_ = OpenRegularFile(path_);
    DropWindow();
    offset_ = 0;
  }
  return fd_ >= 0;
}

void CBackupStreamReader::DropWindow() {
  windowStart_ = 0;
  windowLength_ = 0;
  found_.valid = false;
}

bool CBackupStreamReader::IsFileOpen() {
  std::lock_guard guard(lock_);
  return fd_ >= 0;
}

std::int64_t CBackupStreamReader::GetVideoPosition() {
  std::lock_guard guard(lock_);
  return videoPosition_;
}

void CBackupStreamReader::SetVideoPosition(std::int64_t position, bool atKeyFrame) {
  std::lock_guard guard(lock_);
  videoPosition_ = position;
  videoPositionSet_ = true;
  lastTimes_ = RecentTimes();  // a new place: the frames before are not this one's neighbours
  afterDamage_.Reset();
  // Frames before the next key frame would decode against a picture the decoder never had.
  if (!atKeyFrame) afterDamage_.Damaged();
  videoEnds_ = false;
}

bool CBackupStreamReader::HasVideoPosition() {
  std::lock_guard guard(lock_);
  return videoPositionSet_;
}

std::int64_t CBackupStreamReader::GetAudioPosition() {
  std::lock_guard guard(lock_);
  return audioPosition_;
}

void CBackupStreamReader::SetAudioPosition(std::int64_t position) {
  std::lock_guard guard(lock_);
  audioPosition_ = position;
  audioEnds_ = false;
}

// ---- file manager ------------------------------------------------------------------------

std::int64_t CBackupStreamReader::LookupPositionAtTime(std::int32_t time) {
  IVaultkeeper* vk = vaultkeeper_.load(kRelaxed);
  if (!vk) return kNoPosition;
  std::int32_t high = -1, low = -2;
  if (FAILED(vk->GetPositionAtTime(path_, time, channel_.load(kRelaxed), &high, &low)))
    return kNoPosition;
  return JoinPosition(high, low);
}

std::int64_t CBackupStreamReader::LookupPreviousPosition(std::int32_t time, std::int64_t position) {
  IVaultkeeper* vk = vaultkeeper_.load(kRelaxed);
  if (!vk) return kNoPosition;
  std::int32_t high = 0, low = 0, outHigh = -1, outLow = -2;
  SplitPosition(position, &high, &low);
  if (FAILED(vk->GetPreviousPosition(path_, time, high, low, channel_.load(kRelaxed), &outHigh,
                                     &outLow)))
    return kNoPosition;
  return JoinPosition(outHigh, outLow);
}

std::int64_t CBackupStreamReader::LookupNextPosition(std::int32_t time, std::int64_t position) {
  IVaultkeeper* vk = vaultkeeper_.load(kRelaxed);
  if (!vk) return kNoPosition;
  std::int32_t high = 0, low = 0, outHigh = -1, outLow = -2;
  SplitPosition(position, &high, &low);
  if (FAILED(vk->GetNextPosition(path_, time, high, low, channel_.load(kRelaxed), &outHigh,
                                 &outLow)))
    return kNoPosition;
  return JoinPosition(outHigh, outLow);
}

// Step 5 (and the block end of the long layout) treat play mode 5 as forward, like 1 and 3;
// without that a step run could ask for the same place for ever.
std::int64_t CBackupStreamReader::LookupByMode(int mode, std::int64_t position) {
  const std::int32_t time = currentTime_.load(kRelaxed);
  if (IsForward(mode)) return LookupNextPosition(time, position);
  if (IsBackward(mode)) return PreviousKeyPosition(position);
  return LookupPositionAtTime(time);
}

HRESULT CBackupStreamReader::EndWalkWith(int mode, int* delay) {
  // A recording's first key frame stands as long as the key frames before it did (one a
  // second, half that fast), and only then does the data end.
  *delay = mode == 4 ? 500 : 1000;
  return DeliverThenEnd();
}

std::int64_t CBackupStreamReader::PreviousKeyPosition(std::int64_t position) {
  // Nothing lies before the file's first record; asked with position 0, the file manager
  // would answer by time, with this very frame again.
  if (position <= 0) return kNoPosition;
  return LookupPreviousPosition(currentTime_.load(kRelaxed), position);
}

HRESULT CBackupStreamReader::DeliverThenEnd() {
  videoEnds_ = true;
  // The position stays where reading stopped, never "none": no position left after a frame
  // means a completion, and the end of the data brings its own.
  if (videoPosition_ < 0) videoPosition_ = std::max<std::int64_t>(Tell(), 0);
  return S_OK;
}

int CBackupStreamReader::PutVolHeader(std::uint8_t* buffer, std::uint64_t length) {
  const auto n = InsertVolHeader(resolutionCode_.load(kRelaxed),
                                 std::span<std::uint8_t>(buffer, kFrameBufferSize),
                                 static_cast<std::size_t>(length));
  return static_cast<int>(n.value_or(length));
}

void CBackupStreamReader::TakeResolution(int code) {
  if (code == resolutionCode_.load(kRelaxed)) return;
  resolutionCode_.store(code, kRelaxed);
  int width = width_.load(kRelaxed);
  int height = height_.load(kRelaxed);
  ResolutionFromCode(code, &width, &height);
  width_.store(width, kRelaxed);
  height_.store(height, kRelaxed);
}

void CBackupStreamReader::Times::Push(std::int32_t t) {
  if (count == capacity) {
    std::move(at.begin() + 1, at.begin() + static_cast<std::ptrdiff_t>(count), at.begin());
    --count;
  }
  at[count++] = t;
}

CBackupStreamReader::TimeBefore CBackupStreamReader::TakeFrameTime(std::int32_t time) {
  const std::int32_t current = currentTime_.load(kRelaxed);
  // A walk's first frame is judged against the time the walk started from.
  TimeBefore before{lastTimes_, current};
  if (before.frames.count == 0 && current > 0) before.frames.Push(current);
  lastTimes_.Push(time);
  return before;
}

void CBackupStreamReader::JudgeFrameTime(const TimeBefore& before, std::int32_t time,
                                         Times after, bool afterIsAll, std::int64_t from,
                                         bool key, int* seconds) {
  // A time apart from the frame before it is a gap, damage or a run of damage: forward (and
  // where the position stays on the frame), the frames after the ones at hand tell which.
  const bool apart =
      before.frames.count == 0 ||
      std::abs(std::int64_t{time} - before.frames.View().back()) > kRecordTimeMaxStep;
  if (apart && !afterIsAll && from > 0 && !IsBackward(playMode_.load(kRelaxed)))
    afterIsAll = ReadFollowingTimes(from, &after);
  const std::optional<std::int32_t> standsFor =
      DamagedRecordTime(before.frames.View(), time, after.View(), afterIsAll);
  if (!standsFor) return;
  // A damaged time: the frame is shown under the time it stands for, and the current time
  // stays where it was.
  *seconds = *standsFor;
  lastTimes_ = before.frames;
  lastTimes_.Push(*standsFor);
  if (key) currentTime_.store(before.current, kRelaxed);
}

void CBackupStreamReader::JudgeWalksLastFrame(const TimeBefore& before, std::int32_t time,
                                              std::int64_t from, int* seconds) {
  // In line with the key frame the walk came from: a time to trust.
  if (before.frames.count > 0 &&
      std::abs(std::int64_t{time} - before.frames.View().back()) <= kRecordTimeMaxStep)
    return;
  // No key frame of the channel lies before it: as the file's first, its time is judged
  // against the frames after it in the file, as the index judged it (the key frames this walk
  // came down through cannot tell a damaged time from a gap after the first frame).
  Times after;
  const bool afterIsAll = ReadFollowingTimes(from, &after);
  const std::optional<std::int32_t> standsFor =
      DamagedRecordTime(std::span<const std::int32_t>(), time, after.View(), afterIsAll);
  if (!standsFor) return;
  *seconds = *standsFor;
  lastTimes_ = RecentTimes();
  lastTimes_.Push(*standsFor);
  currentTime_.store(before.current, kRelaxed);
}

void CBackupStreamReader::PassUnreadRecord(std::uint32_t tag, std::uint32_t payloadLength) {
  if (UnreadRecordCostsChannel(tag, payloadLength, channel_.load(kRelaxed))) afterDamage_.Damaged();
}

bool CBackupStreamReader::ReadFollowingTimes(std::int64_t from, Times* after) {
  const std::int64_t offset = offset_;
  const int channel = channel_.load(kRelaxed);
  const bool longLayout = dvrType_.load(kRelaxed) != 2;
  bool ends = false;
  // Bounded like the short layout's scan: a damaged stretch is not looked through here.
  for (int records = 0; records < 160 && after->count < after->capacity; ++records) {
    std::uint8_t head[LongLayout::kVideoHeaderSize];
    if (SeekTo(from) < 0 || !ReadExact(head, BackupRecordHead::kSize)) {
      ends = true;
      break;
    }
    const std::uint32_t tag = LoadU32LE(head);
    const std::uint32_t payload = LoadU32LE(head + 4);
    const RecordLayout layout = longLayout ? RecordLayout::Long : RecordLayout::Short;
    const RecordKind kind = StreamRecordKind(layout, tag);
    if (kind == RecordKind::VideoFrame) {
      if (!ReadExact(head + BackupRecordHead::kSize, VideoHeaderSize(layout) - BackupRecordHead::kSize)) {
        ends = true;
        break;
      }
      if (longLayout || TagTopByteIsChannel(tag, channel))
        after->Push(static_cast<std::int32_t>(LoadU32LE(head + LongLayout::kRecordTimeOffset)));
      from += static_cast<std::int64_t>(VideoHeaderSize(layout) + StoredPayloadLength(layout, payload));
    } else if (kind == RecordKind::AudioBlock || (kind == RecordKind::BlockEnd && !longLayout)) {
      from += longLayout ? static_cast<std::int64_t>(LongLayout::kAudioHeaderSize + LongStored(payload))
                         : ShortRecordLength(kind, payload);
    } else {
      // A block end or an unknown record: where the file manager says the data goes on.
      const std::int64_t on = LookupNextPosition(currentTime_.load(kRelaxed), from);
      if (on <= 0) {
        ends = true;
        break;
      }
      if (on <= from) break;  // no progress: cannot tell
      from = on;
    }
  }
  offset_ = offset;
  return ends;
}

HRESULT CBackupStreamReader::DropFrame(const TimeBefore& before, int* length, int* frameKind,
                                       int* seconds, int* milliseconds) {
  *length = *frameKind = *seconds = *milliseconds = 0;
  lastTimes_ = before.frames;
  currentTime_.store(before.current, kRelaxed);
  return S_FALSE;
}

// ---- file access -------------------------------------------------------------------------

std::int64_t CBackupStreamReader::SeekTo(std::int64_t position) {
  if (position < 0 || fd_ < 0) return -1;
  offset_ = position;
  return offset_;
}

std::int64_t CBackupStreamReader::SeekBy(std::int64_t delta) {
  if (fd_ < 0) return -1;
  const std::int64_t to = offset_ + delta;
  if (to < 0 || (delta > 0 && to < offset_)) return -1;
  offset_ = to;
  return offset_;
}

std::int64_t CBackupStreamReader::Tell() { return fd_ < 0 ? -1 : offset_; }

bool CBackupStreamReader::ReadExact(void* data, std::size_t count) {
  if (fd_ < 0) return false;
  auto* out = static_cast<std::uint8_t*>(data);
  std::size_t done = 0;
  while (done < count) {
    if (offset_ >= windowStart_ &&
        offset_ < windowStart_ + static_cast<std::int64_t>(windowLength_)) {
      const auto at = static_cast<std::size_t>(offset_ - windowStart_);
      const std::size_t n = std::min(windowLength_ - at, count - done);
      std::memcpy(out + done, window_.data() + at, n);
      offset_ += static_cast<std::int64_t>(n);
      done += n;
      continue;
    }
    const std::size_t rest = count - done;
    // Large payloads go straight to the caller (one copy, not two).
    const bool direct = rest >= kWindowSize / 4;
    if (window_.empty() && !direct) window_.resize(kWindowSize);
    const ssize_t n = direct ? ::pread(fd_, out + done, rest, static_cast<off_t>(offset_))
                             : ::pread(fd_, window_.data(), kWindowSize, static_cast<off_t>(offset_));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (!direct) DropWindow();
      return false;
    }
    if (direct) {
      offset_ += n;
      done += static_cast<std::size_t>(n);
    } else {
      windowStart_ = offset_;
      windowLength_ = static_cast<std::size_t>(n);
    }
  }
  return true;
}

// ---- video -------------------------------------------------------------------------------

HRESULT CBackupStreamReader::ReadVideoFrame(std::uint8_t* buffer, int* length, int* frameKind,
                                            int* seconds, int* milliseconds, int* delay) {
  ClearVideoOutputs(length, frameKind, seconds, milliseconds, delay);
  std::lock_guard guard(lock_);
  if (videoEnds_) return E_FAIL;
  if (videoPosition_ < 0) return S_FALSE;
  if (dvrType_.load(kRelaxed) == 2)
    return ReadVideoFrameShort(buffer, length, frameKind, seconds, milliseconds, delay);
  return ReadVideoFrameLong(buffer, length, frameKind, seconds, milliseconds, delay);
}

HRESULT CBackupStreamReader::ReadVideoFrameLong(std::uint8_t* buffer, int* length, int* frameKind,
                                                int* seconds, int* milliseconds, int* delay) {
  const int mode = playMode_.load(kRelaxed);
  // Every header is read as its tag and then the rest: the same file position as stepping
  // back over the tag and reading it whole, one system call fewer.
  std::uint8_t head[LongLayout::kVideoHeaderSize];
  SeekTo(videoPosition_);
  if (!ReadExact(head, 4)) return E_FAIL;

  switch (StreamRecordKind(RecordLayout::Long, LoadU32LE(head))) {
    case RecordKind::AudioBlock: {
      if (!ReadExact(head + 4, LongLayout::kAudioHeaderSize - 4)) return E_FAIL;
      videoPosition_ = SeekBy(LongStored(LoadU32LE(head + 4)));
      return S_FALSE;
    }
    case RecordKind::BlockEnd: {
      // The record carries no length we trust: ask where the data goes on, as the
      // look-ahead does.
      const int way = IsBackward(mode) ? mode : 1;  // the other modes read on forward
      const std::int64_t next = LookupByMode(way, videoPosition_);
      if (NoPositionFrom(way, next)) return E_FAIL;
      videoPosition_ = next;
      SeekTo(next);
      return S_FALSE;
    }
    case RecordKind::VideoFrame:
      break;
    default:
      PassUnreadRecord(LoadU32LE(head), ReadExact(head + 4, 4) ? LoadU32LE(head + 4) : 0);
      if (IsForward(mode))
        videoPosition_ = LookupNextPosition(currentTime_.load(kRelaxed), videoPosition_);
      else if (IsBackward(mode))
        videoPosition_ = PreviousKeyPosition(videoPosition_);
      return S_FALSE;
  }

  const std::int64_t framePosition = videoPosition_;
  if (!ReadExact(head + 4, sizeof head - 4)) return E_FAIL;
  const VideoHeader frame = LongLayout::ParseVideoHeader(head);
  const std::uint64_t stored = LongStored(frame.Head.PayloadLength);
  if (!FitsFrameBuffer(frame.Flags, stored)) return E_FAIL;  // cannot be a frame: corrupt data
  if (!ReadExact(buffer, stored)) return E_FAIL;
  *length = static_cast<int>(stored);
  *frameKind = static_cast<int>(frame.Flags.FrameKind);
  *seconds = frame.RecordTime;
  *milliseconds = static_cast<int>(frame.TickMs);
  const std::uint32_t tick = frame.TickMs;
  const bool key = frame.Flags.IsKeyFrame();
  const TimeBefore before = TakeFrameTime(frame.RecordTime);
  const bool zeroed =
      HoldsZeroedStretch(std::span<const std::uint8_t>(buffer, frame.Head.PayloadLength));

  if (key) currentTime_.store(frame.RecordTime, kRelaxed);
  // Only a frame handed on names the picture (and gets its VOL header).
  const auto handOn = [&] {
    TakeResolution(ResolutionCodeOf(RecordLayout::Long, frame));
    if (frame.Flags.NeedsVolHeader()) *length = PutVolHeader(buffer, stored);
  };

  if (IsForward(mode)) {
    videoPosition_ = framePosition + static_cast<std::int64_t>(sizeof head + stored);
  } else if (IsBackward(mode)) {
    if (key) {
      videoPosition_ = PreviousKeyPosition(framePosition);
      SeekTo(videoPosition_);
    }
  } else {
    // Modes 0, 6, 7, 8 stay on this frame and need no delay; its time is judged by the frames
    // after it.
    handOn();
    JudgeFrameTime(before, frame.RecordTime, Times{}, false,
                   framePosition + static_cast<std::int64_t>(sizeof head + stored), key, seconds);
    return S_OK;
  }
  // A frame that zeros reached is damage: not played. The position has left it (backward,
  // only a key frame moves it). Nor are the frames after damage before the next key frame:
  // they would decode against a frame the damage took.
  if (IsForward(mode) || key) {
    if (zeroed) afterDamage_.Damaged();
    if (!afterDamage_.Passes(key && !zeroed))
      return DropFrame(before, length, frameKind, seconds, milliseconds);
  }
  handOn();
  // Backward from a key frame with none before it: the walk ends with this frame, its time
  // judged by the frames after it.
  if (IsBackward(mode) && key && videoPosition_ < 0) {
    JudgeWalksLastFrame(before, frame.RecordTime,
                        framePosition + static_cast<std::int64_t>(sizeof head + stored), seconds);
    return EndWalkWith(mode, delay);
  }

  // Where nothing of the channel follows, forward, the frame is judged as the data's last.
  const auto lastOfData = [&] {
    if (IsForward(mode)) JudgeFrameTime(before, frame.RecordTime, Times{}, true, 0, key, seconds);
  };
  // Look ahead to the channel's next frame for the delay.
  std::uint32_t nextTick = 0;
  std::uint8_t nextHead[LongLayout::kVideoHeaderSize];
  for (;;) {
    if (!ReadExact(nextHead, 4)) return lastOfData(), S_OK;
    const RecordKind next = StreamRecordKind(RecordLayout::Long, LoadU32LE(nextHead));
    if (next == RecordKind::VideoFrame) {
      if (!ReadExact(nextHead + 4, sizeof nextHead - 4)) return lastOfData(), S_OK;
      const VideoHeader following = LongLayout::ParseVideoHeader(nextHead);
      nextTick = following.TickMs;
      JudgeFrameTime(before, frame.RecordTime, Times{{following.RecordTime}, 1}, false,
                     Tell() + static_cast<std::int64_t>(LongStored(following.Head.PayloadLength)),
                     key, seconds);
      break;
    }
    if (next == RecordKind::AudioBlock) {
      if (key && mode == 1 && audioSelect_.load(kRelaxed) == 2) {
        const std::int64_t here = Tell() - 4;
        if (here > audioPosition_) audioPosition_ = here;
      }
      if (!ReadExact(nextHead + 4, LongLayout::kAudioHeaderSize - 4)) return lastOfData(), S_OK;
      const std::int64_t after = SeekBy(LongStored(LoadU32LE(nextHead + 4)));
      videoPosition_ = after;
      continue;
    }
    // Where the file manager has no position to go on from, the data ends after this frame:
    // it is delivered (without a delay) and the next call answers the end.
    if (next == RecordKind::BlockEnd) {
      const std::int64_t on = LookupNextPosition(currentTime_.load(kRelaxed), videoPosition_);
      if (on <= 0) return lastOfData(), DeliverThenEnd();
      videoPosition_ = SeekTo(on);
      continue;
    }
    // Unknown kind: the frame goes out without a delay; the next call starts where the file
    // manager says.
    PassUnreadRecord(LoadU32LE(nextHead), ReadExact(nextHead + 4, 4) ? LoadU32LE(nextHead + 4) : 0);
    if (IsForward(mode)) {
      const std::int64_t on = LookupNextPosition(currentTime_.load(kRelaxed), videoPosition_);
      if (on <= 0) return lastOfData(), DeliverThenEnd();
      videoPosition_ = on;
      return S_OK;
    }
    const std::int64_t back = PreviousKeyPosition(videoPosition_);
    if (back >= 0) {
      videoPosition_ = back;
      return S_OK;
    }
    playMode_.store(0, kRelaxed);
    return DeliverThenEnd();
  }

  // Delays in 32-bit arithmetic: reverse and step-back ticks may give negative values.
  switch (mode) {
    case 1:
      *delay = CapDelay(static_cast<std::int32_t>(nextTick - tick));
      break;
    case 2:
      *delay = CapDelay(static_cast<std::int32_t>(tick - nextTick));
      break;
    case 3:
      *delay = tick > nextTick ? 0 : CapDelay(static_cast<std::int32_t>((nextTick - tick) / 2));
      break;
    case 4:
      *delay = tick < nextTick ? 0 : CapDelay(static_cast<std::int32_t>((tick - nextTick) / 2));
      break;
    default:
      *delay = 10;
      break;
  }
  return S_OK;
}

HRESULT CBackupStreamReader::ReadVideoFrameShort(std::uint8_t* buffer, int* length, int* frameKind,
                                                 int* seconds, int* milliseconds, int* delay) {
  const int mode = playMode_.load(kRelaxed);
  std::uint8_t head[ShortLayout::kVideoHeaderSize];
  SeekTo(videoPosition_);
  if (const HRESULT hr = FindVideoHeaderShort(head); hr != S_OK) return hr;

  const VideoHeader frame = ShortLayout::ParseVideoHeader(head);
  const std::uint64_t payload = frame.Head.PayloadLength;
  if (!FitsFrameBuffer(frame.Flags, payload)) return E_FAIL;  // cannot be a frame: corrupt data
  *length = static_cast<int>(payload);
  *frameKind = static_cast<int>(frame.Flags.FrameKind);
  *seconds = frame.RecordTime;
  *milliseconds = static_cast<int>(frame.TickMs);
  if (!ReadExact(buffer, payload)) return E_FAIL;
  const TimeBefore before = TakeFrameTime(frame.RecordTime);
  const bool zeroed = HoldsZeroedStretch(std::span<const std::uint8_t>(buffer, payload));

  const bool key = frame.Flags.IsKeyFrame();
  if (key) currentTime_.store(frame.RecordTime, kRelaxed);
  // Only a frame handed on names the picture (and gets its VOL header).
  const auto handOn = [&] {
    TakeResolution(ResolutionCodeOf(RecordLayout::Short, frame));
    if (frame.Flags.NeedsVolHeader()) *length = PutVolHeader(buffer, payload);
  };

  // Backward from a key frame with none before it, the walk ends with this frame: it is
  // shown (a recording's first), and the next call answers the end. Position 0 is the file's
  // first record, where a file's first key frame lies.
  bool walkEnds = false;
  if (IsForward(mode)) {
    videoPosition_ = Tell();
  } else if (IsBackward(mode) && key) {
    const std::int64_t back = PreviousKeyPosition(videoPosition_);
    walkEnds = back < 0;
    if (!walkEnds) {
      videoPosition_ = back;
      SeekTo(videoPosition_);
    }
  }
  if (mode < 1 || mode > 5) {
    handOn();
    JudgeFrameTime(before, frame.RecordTime, Times{}, false, Tell(), key, seconds);
    return S_OK;
  }
  // A frame that zeros reached is damage: not played. The position has left it (backward,
  // only a key frame moves it); a walk that ends here ends without it. Nor are the frames
  // after damage before the next key frame: they would decode against a frame the damage took.
  if (zeroed && walkEnds) return E_FAIL;
  if (IsForward(mode) || key) {
    if (zeroed) afterDamage_.Damaged();
    if (!afterDamage_.Passes(key && !zeroed))
      return DropFrame(before, length, frameKind, seconds, milliseconds);
  }
  handOn();
  if (walkEnds) {
    JudgeWalksLastFrame(before, frame.RecordTime, Tell(), seconds);
    return EndWalkWith(mode, delay);
  }

  if (key && (mode == 1 || mode == 3)) {
    // Audio that follows a key frame at once starts the audio stream there.
    std::uint8_t tag[4];
    if (!ReadExact(tag, sizeof tag)) {
      JudgeFrameTime(before, frame.RecordTime, Times{}, true, 0, key, seconds);
      return DeliverThenEnd();
    }
    const std::int64_t here = SeekBy(-4);
    const std::uint32_t t = LoadU32LE(tag);
    if (StreamRecordKind(RecordLayout::Short, t) == RecordKind::AudioBlock &&
        TagTopByteIsChannel(t, channel_.load(kRelaxed)))
      audioPosition_ = here;
  }
  // No next frame of the channel: the data ends after this one.
  std::uint8_t nextHead[ShortLayout::kVideoHeaderSize];
  if (FindVideoHeaderShort(nextHead) != S_OK) {
    if (IsForward(mode)) JudgeFrameTime(before, frame.RecordTime, Times{}, true, 0, key, seconds);
    return DeliverThenEnd();
  }
  const VideoHeader following = ShortLayout::ParseVideoHeader(nextHead);
  JudgeFrameTime(before, frame.RecordTime, Times{{following.RecordTime}, 1}, false,
                 Tell() + static_cast<std::int64_t>(following.Head.PayloadLength), key, seconds);

  // Signed ticks compared before subtracting, in 64 bits so the difference cannot wrap.
  const std::int64_t cur = static_cast<std::int32_t>(frame.TickMs);
  const std::int64_t next = static_cast<std::int32_t>(following.TickMs);
  std::int64_t d = 1;
  switch (mode) {
    case 1:
    case 5:
      if (next > cur) d = next - cur;
      break;
    case 2:
      if (cur > next) d = cur - next;
      break;
    case 3:
      if (next > cur) d = (next - cur) / 2;
      break;
    default:
      if (cur > next) d = (cur - next) / 2;
      break;
  }
  *delay = d > 15000 ? 15000 : static_cast<int>(d);
  return S_OK;
}

// Scans from the file position for the channel's next video header: 160 header reads, then
// a fresh place from the file manager and 10 more. The read that uses up a budget never
// matches.
HRESULT CBackupStreamReader::FindVideoHeaderShort(std::uint8_t* header) {
  const int mode = playMode_.load(kRelaxed);
  const int channel = channel_.load(kRelaxed);
  static_assert(sizeof found_.header == ShortLayout::kVideoHeaderSize);
  if (found_.valid && found_.channel == channel && Tell() == found_.from &&
      videoPosition_ == found_.from) {
    SeekTo(found_.headerAt + static_cast<std::int64_t>(sizeof found_.header));
    std::memcpy(header, found_.header, sizeof found_.header);
    return S_OK;
  }
  // A find is kept only where a new scan from the video position would repeat it: the scan
  // started there, or moved the position on itself (past audio or a block end), and never
  // asked the file manager.
  const bool startsAtPosition = Tell() == videoPosition_;
  bool moved = false;
  bool asked = false;
  for (const int passBudget : {160, 10}) {
    int budget = passBudget;
    for (;;) {
      std::uint8_t head[ShortLayout::kVideoHeaderSize];
      if (!ReadExact(head, sizeof head)) return E_FAIL;
      --budget;
      const std::uint32_t tag = LoadU32LE(head);
      const std::uint32_t payload = LoadU32LE(head + 4);
      const RecordKind kind = StreamRecordKind(RecordLayout::Short, tag);
      if (kind == RecordKind::VideoFrame) {
        if (TagTopByteIsChannel(tag, channel)) {
          if (budget > 0) {
            std::memcpy(header, head, sizeof head);
            found_.valid = !asked && (startsAtPosition || moved);
            if (found_.valid) {
              found_.channel = channel;
              found_.from = videoPosition_;
              found_.headerAt = Tell() - static_cast<std::int64_t>(sizeof head);
              std::memcpy(found_.header, head, sizeof head);
            }
            return S_OK;
          }
        } else {
          SeekBy(payload);
        }
      } else if (kind == RecordKind::AudioBlock || kind == RecordKind::BlockEnd) {
        videoPosition_ = SeekBy(ShortRecordLength(kind, payload) - std::int64_t{sizeof head});
        moved = true;
      } else {
        // The scan reads on from where the file is; the position is for the next call. No
        // position means the data ends here: handed back as a position, "none" would make
        // the file manager answer by time and start the walk again.
        // Only the first such head is a record's: the scan then reads on through its payload.
        if (!asked) PassUnreadRecord(tag, payload);
        const std::int64_t next = LookupByMode(mode, videoPosition_);
        asked = true;
        if (NoPositionFrom(mode, next)) return E_FAIL;
        videoPosition_ = next;
      }
      if (budget == 0) break;
    }
    const std::int64_t fresh = LookupByMode(mode, videoPosition_);
    asked = true;
    if (NoPositionFrom(mode, fresh)) return E_FAIL;
    SeekTo(fresh);
  }
  return E_FAIL;
}

HRESULT CBackupStreamReader::FindAudioHeaderShort(std::uint8_t* header) {
  const int mode = playMode_.load(kRelaxed);
  const int channel = channel_.load(kRelaxed);
  int budget = 240;
  for (;;) {
    std::uint8_t head[ShortLayout::kAudioHeaderSize];
    if (!ReadExact(head, sizeof head)) return E_FAIL;
    --budget;
    const std::uint32_t tag = LoadU32LE(head);
    const std::uint32_t payload = LoadU32LE(head + 4);
    const RecordKind kind = StreamRecordKind(RecordLayout::Short, tag);
    if (kind == RecordKind::AudioBlock) {
      if (TagTopByteIsChannel(tag, channel)) {
        if (budget == 0) return E_FAIL;
        std::memcpy(header, head, sizeof head);
        return S_OK;
      }
      SeekBy(ShortRecordLength(kind, payload) - std::int64_t{sizeof head});
    } else if (kind == RecordKind::VideoFrame || kind == RecordKind::BlockEnd) {
      audioPosition_ = SeekBy(ShortRecordLength(kind, payload) - std::int64_t{sizeof head});
    } else {
      const std::int64_t next = LookupByMode(mode, audioPosition_);
      if (NoPositionFrom(mode, next)) return E_FAIL;
      audioPosition_ = next;
    }
    if (budget == 0) return E_FAIL;
  }
}

// ---- audio -------------------------------------------------------------------------------

HRESULT CBackupStreamReader::ReadAudioFrame(std::uint8_t* buffer, int* length) {
  *length = 0;
  std::lock_guard guard(lock_);
  // Any negative position means there is none.
  if (audioSelect_.load(kRelaxed) != 2 || playMode_.load(kRelaxed) != 1) return S_FALSE;
  if (audioEnds_) return E_FAIL;
  if (audioPosition_ < 0) return S_FALSE;
  if (dvrType_.load(kRelaxed) == 2) return ReadAudioFrameShort(buffer, length);
  return ReadAudioFrameLong(buffer, length);
}

HRESULT CBackupStreamReader::ReadAudioFrameLong(std::uint8_t* buffer, int* length) {
  std::uint8_t head[LongLayout::kVideoHeaderSize];
  SeekTo(audioPosition_);
  if (!ReadExact(head, 4)) return E_FAIL;
  switch (StreamRecordKind(RecordLayout::Long, LoadU32LE(head))) {
    case RecordKind::VideoFrame: {
      if (!ReadExact(head + 4, LongLayout::kVideoHeaderSize - 4)) return E_FAIL;
      audioPosition_ = SeekBy(LongStored(LoadU32LE(head + 4)));
      return S_FALSE;
    }
    case RecordKind::AudioBlock:
      break;
    default:
      return S_FALSE;  // the video look-ahead moves the audio on after a later key frame
  }
  if (!ReadExact(head + 4, LongLayout::kAudioHeaderSize - 4)) return E_FAIL;
  const std::int64_t stored = LongStored(LoadU32LE(head + 4));
  if (stored > static_cast<std::int64_t>(kAudioBufferSize)) return E_FAIL;  // corrupt
  if (!ReadExact(buffer, static_cast<std::size_t>(stored))) return S_OK;
  *length = static_cast<int>(stored);
  // Walk on over video to the next audio block, block end or unknown record.
  audioPosition_ = Tell();
  for (;;) {
    if (!ReadExact(head, 4)) break;
    if (StreamRecordKind(RecordLayout::Long, LoadU32LE(head)) != RecordKind::VideoFrame) break;
    if (!ReadExact(head + 4, LongLayout::kVideoHeaderSize - 4)) break;
    audioPosition_ = SeekBy(LongStored(LoadU32LE(head + 4)));
  }
  return S_OK;
}

HRESULT CBackupStreamReader::ReadAudioFrameShort(std::uint8_t* buffer, int* length) {
  std::uint8_t head[ShortLayout::kAudioHeaderSize];
  SeekTo(audioPosition_);
  if (const HRESULT hr = FindAudioHeaderShort(head); hr != S_OK) return hr;
  const std::uint32_t payload = LoadU32LE(head + 4);
  if (payload > kAudioBufferSize) return E_FAIL;  // corrupt
  if (!ReadExact(buffer, payload)) return S_OK;
  audioPosition_ = Tell();
  *length = static_cast<int>(payload);
  // No next block of the channel: this one is still heard, and the next call ends the data.
  std::uint8_t next[ShortLayout::kAudioHeaderSize];
  if (FindAudioHeaderShort(next) != S_OK) audioEnds_ = true;
  return S_OK;
}

}  // namespace korvelle
