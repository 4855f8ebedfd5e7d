#pragma once
// Reads the records of one channel of one backup file for the stream source: one video frame
// per call for the video thread, one audio block per call for the audio thread. The file
// manager supplies every start position, block continuation and backward step; the reader
// never scans a file for a time.
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/backup_record.h"
#include "common/ivaultkeeper.h"
#include "common/key_frame_gate.h"
#include "platform/hresult.h"

namespace korvelle {

class CBackupStreamReader {
 public:
  // The pins' buffers: ReadVideoFrame writes at most kFrameBufferSize bytes (a VOL header
  // included), ReadAudioFrame at most kAudioBufferSize.
  static constexpr std::size_t kFrameBufferSize = 131072;
  static constexpr std::size_t kAudioBufferSize = 1026;
  // A path must fit 259 bytes and the terminating zero.
  static constexpr std::size_t kMaxPath = 260;

  CBackupStreamReader();
  ~CBackupStreamReader();
  CBackupStreamReader(const CBackupStreamReader&) = delete;
  CBackupStreamReader& operator=(const CBackupStreamReader&) = delete;

  // Resets the per-file state and remembers the path; true when the file can be opened.
  // The file is not kept open: the video run opens it (OpenFile) and closes it (Close).
  bool Open(const std::string& path);
  void Close();
  // Opens the remembered file read-only unless it is open already; true when open.
  bool OpenFile();
  bool IsFileOpen();

  // 0: a frame is in the buffer; 1: nothing this call, call again; E_FAIL: end of the data.
  HRESULT ReadVideoFrame(std::uint8_t* buffer, int* length, int* frameKind, int* seconds,
                         int* milliseconds, int* delay);
  // 0: a block is in the buffer (length 0 after a short read); 1: none this call; E_FAIL: end.
  HRESULT ReadAudioFrame(std::uint8_t* buffer, int* length);

  // Positions from the file manager for this file and channel; kNoPosition (-2) when it has
  // none, when no file manager is set, or when its call fails.
  std::int64_t LookupPositionAtTime(std::int32_t time);
  std::int64_t LookupPreviousPosition(std::int32_t time, std::int64_t position);
  std::int64_t LookupNextPosition(std::int32_t time, std::int64_t position);

  // Setters of the filter's control interface: single stores, safe from any thread.
  void SetVaultkeeperObject(IVaultkeeper* vaultkeeper) { vaultkeeper_.store(vaultkeeper, kRelaxed); }
  void SetDvrType(std::int32_t dvrType) { dvrType_.store(dvrType, kRelaxed); }
  void SetChannelIndex(int channel) { channel_.store(channel, kRelaxed); }
  void SetAudioSelect(int audioSelect) { audioSelect_.store(audioSelect, kRelaxed); }
  int GetAudioSelect() const { return audioSelect_.load(kRelaxed); }
  void SetPlaybackMode(int mode) { playMode_.store(mode, kRelaxed); }
  int GetPlaybackMode() const { return playMode_.load(kRelaxed); }
  void SetCurrentTime(std::int32_t seconds) { currentTime_.store(seconds, kRelaxed); }
  std::int32_t GetCurrentTime() const { return currentTime_.load(kRelaxed); }
  std::int32_t GetDvrType() const { return dvrType_.load(kRelaxed); }
  int GetChannelIndex() const { return channel_.load(kRelaxed); }

  // Picture of the last video frame handed on (720 x 480 until a frame says otherwise). A
  // frame not handed on names none: zeros may have reached its header, and the video pin
  // restarts its run at every change of size.
  int GetResolutionCode() const { return resolutionCode_.load(kRelaxed); }
  int GetWidth() const { return width_.load(kRelaxed); }
  int GetHeight() const { return height_.load(kRelaxed); }
  const std::string& GetPath() const { return path_; }

  // The two read positions; each access takes the reader's lock.
  std::int64_t GetVideoPosition();
  // `atKeyFrame` false: the place may lie after a key frame (a next position from an earlier
  // run's place), and the frames wait for the next key frame, as after damage.
  void SetVideoPosition(std::int64_t position, bool atKeyFrame = true);
  // False from Open until a run sets the video position: the 0 after Open is a reset, not
  // the file's first record.
  bool HasVideoPosition();
  std::int64_t GetAudioPosition();
  void SetAudioPosition(std::int64_t position);

  // The lock that serialises the reads; re-entrant, so a caller may hold it around a call.
  std::recursive_mutex& Lock() { return lock_; }

 private:
  static constexpr std::memory_order kRelaxed = std::memory_order_relaxed;

  HRESULT ReadVideoFrameLong(std::uint8_t* buffer, int* length, int* frameKind, int* seconds,
                             int* milliseconds, int* delay);
  HRESULT ReadVideoFrameShort(std::uint8_t* buffer, int* length, int* frameKind, int* seconds,
                              int* milliseconds, int* delay);
  HRESULT ReadAudioFrameLong(std::uint8_t* buffer, int* length);
  HRESULT ReadAudioFrameShort(std::uint8_t* buffer, int* length);
  HRESULT FindVideoHeaderShort(std::uint8_t* header);
  HRESULT FindAudioHeaderShort(std::uint8_t* header);

  // A frame's time is judged against the channel's frames read before it and those the
  // look-ahead finds after it, by the rule every reader shares: one out of line with them is
  // damage and decides nothing.
  // The last few times of a walk in order; a full list drops its oldest to take a new one.
  struct Times {
    std::array<std::int32_t, kRecordTimeLookAhead> at{};
    std::size_t count = 0;
    std::size_t capacity = at.size();
    void Push(std::int32_t t);
    std::span<const std::int32_t> View() const { return {at.data(), count}; }
  };
  static Times RecentTimes() { return Times{{}, 0, 2}; }
  struct TimeBefore {
    Times frames = RecentTimes();  // the last two read in this walk as judged, else its start
    std::int32_t current = 0;      // the current time before this frame
  };
  TimeBefore TakeFrameTime(std::int32_t time);
  // `after`: the times of the frames the look-ahead found (nearest first); `afterIsAll`: the
  // data ends after them. Except backward, where those cannot tell a run of damaged times from
  // a gap, the frames from `from` on (the byte after the last frame at hand) are read for more.
  void JudgeFrameTime(const TimeBefore& before, std::int32_t time, Times after,
                      bool afterIsAll, std::int64_t from, bool key, int* seconds);
  // Adds the times of the channel's frames from `from` on until `after` is full; true when the
  // data ends before that. The reading position is left as it was.
  bool ReadFollowingTimes(std::int64_t from, Times* after);
  // The key frame a backward walk ends on, judged as the channel's first frame in the file;
  // `from` is the byte after it.
  void JudgeWalksLastFrame(const TimeBefore& before, std::int32_t time, std::int64_t from,
                           int* seconds);
  // A record at the video position that the reader steps over by asking the file manager:
  // the frames after it wait for a key frame when it may have taken one of the channel's.
  void PassUnreadRecord(std::uint32_t tag, std::uint32_t payloadLength);
  // A frame not handed on (zeros reached it): nothing this call, the times as before it.
  HRESULT DropFrame(const TimeBefore& before, int* length, int* frameKind, int* seconds,
                    int* milliseconds);

  // Where the data goes on when a rule asks the file manager: forward, backward or anew,
  // by play mode.
  std::int64_t LookupByMode(int mode, std::int64_t position);
  // The frame just read goes out although nothing follows it: the next read ends the data.
  HRESULT DeliverThenEnd();
  // The last frame of a backward walk: delivered with a key frame's time, then the end.
  HRESULT EndWalkWith(int mode, int* delay);
  // Backward from the frame at `position`: the previous key frame's position (0, the file's
  // first record, included); none before the first record.
  std::int64_t PreviousKeyPosition(std::int64_t position);
  // Puts the VOL header of the stored code in front of the frame; returns the new length.
  int PutVolHeader(std::uint8_t* buffer, std::uint64_t length);
  // Stores the code of a video frame and the picture size that goes with it.
  void TakeResolution(int code);

  // File access in the seek-then-read model over a read window of our own: a logical offset,
  // and a 64 KB buffer filled with pread. Both seeks answer the new offset, or -1 (a negative
  // position fails and leaves the offset as is). No mapping: a file cut short under a mapping
  // raises SIGBUS.
  std::int64_t SeekTo(std::int64_t position);
  std::int64_t SeekBy(std::int64_t delta);
  std::int64_t Tell();
  // True when all `count` bytes came. A short read moves the offset by what came, as read()
  // does; bytes past the window's end are read anew, so data appended to the file is seen.
  bool ReadExact(void* data, std::size_t count);
  void DropWindow();

  std::atomic<std::int32_t> dvrType_{0};
  std::string path_;
  int fd_ = -1;
  static constexpr std::size_t kWindowSize = 64 * 1024;
  std::int64_t offset_ = 0;
  std::vector<std::uint8_t> window_;
  std::int64_t windowStart_ = 0;
  std::size_t windowLength_ = 0;
  std::atomic<int> resolutionCode_{2};
  std::atomic<int> width_{720};
  std::atomic<int> height_{480};
  std::atomic<int> audioSelect_{0};
  std::atomic<std::int32_t> currentTime_{0};
  std::int64_t videoPosition_ = 0;
  bool videoPositionSet_ = false;
  std::int64_t audioPosition_ = 0;
  // The last read delivered what it had and found nothing after it: the next read of that
  // stream answers the end of the data. Cleared when a run sets the position anew.
  bool videoEnds_ = false;
  bool audioEnds_ = false;
  // Times of the last two video frames read since the position was last set, as judged.
  Times lastTimes_ = RecentTimes();
  // Damage passed since the position was last set holds the frames back until a key frame.
  KeyFrameGate afterDamage_;
  // The short-layout look-ahead's find, for the next call that scans from the same place:
  // from the video position a scan left, only other channels' frames lie before the header
  // found, so scanning again would find the same header without asking anything.
  struct FoundHeader {
    bool valid = false;
    int channel = 0;
    std::int64_t from = 0;      // the video position (and file offset) the scan may start at
    std::int64_t headerAt = 0;  // where the header lies
    std::uint8_t header[48] = {};
  };
  FoundHeader found_;
  std::atomic<int> channel_{0};
  std::recursive_mutex lock_;
  std::atomic<int> playMode_{0};
  std::atomic<IVaultkeeper*> vaultkeeper_{nullptr};
};

}  // namespace korvelle
