#pragma once
// The stream source behind a "reelfeed" element: the one reader of the loaded file, the video
// and the audio pad, and the calls of the control and file-loading interfaces. The element's
// state changes bracket every run: RunStart as the pipeline leaves READY (before the pads'
// tasks start), RunEnd when it returns to READY (after both tasks have stopped).
#include <gst/gst.h>

#include <cstdint>

#include "platform/hresult.h"
#include "platform/unknown.h"
#include "source/backup_stream_reader.h"
#include "source/reelfeed_audio_pin.h"
#include "source/reelfeed_video_pin.h"

namespace korvelle {

class CReelfeedSource {
 public:
  CReelfeedSource(GstElement* element, GstPad* videoPad, GstPad* audioPad);
  CReelfeedSource(const CReelfeedSource&) = delete;
  CReelfeedSource& operator=(const CReelfeedSource&) = delete;

  // IFileSourceFilter
  HRESULT Load(const char* name);

  // IReelfeedControl
  HRESULT SetTimeOffset(std::int32_t seconds);
  HRESULT SetPlaybackMode(int mode);
  HRESULT GetAudioSelect(int* audioSelect);
  HRESULT SetAudioSelect(int audioSelect);
  HRESULT SetVaultkeeperObject(IUnknown* vaultkeeper);
  HRESULT SetDvrType(std::int32_t dvrType);
  HRESULT SetChannelIndex(int channel);

  // Run start: the video pad's, then the audio pad's when that pad is linked. Each under its
  // pad's stream lock, which the pad's task holds for every pass, so a pass always sees what
  // the run start set.
  void RunStart();
  // Whether the audio pad takes part in the current run (its task is started only then).
  bool AudioRuns() const { return audioRuns_; }
  void RunEnd();

  CReelfeedVideoPin& VideoPin() { return videoPin_; }
  CReelfeedAudioPin& AudioPin() { return audioPin_; }
  CBackupStreamReader& Reader() { return reader_; }

 private:
  GstPad* videoPad_;
  GstPad* audioPad_;
  CBackupStreamReader reader_;
  CReelfeedVideoPin videoPin_;
  CReelfeedAudioPin audioPin_;
  bool running_ = false;
  bool audioRuns_ = false;
};

}  // namespace korvelle
