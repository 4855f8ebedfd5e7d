/*
 * Turns the control and loading calls into settings on the shared reader and video pin, and writes
 * the time into the shared playback block when there is one. RunStart and RunEnd bracket each run,
 * setting each pin up or down under its pad's stream lock. The audio pin takes part only when its
 * pad is linked at RunStart.
 */
#include "source/reelfeed_source.h"

#include "common/ivaultkeeper.h"
#include "common/playback_time_block.h"

GST_DEBUG_CATEGORY_STATIC(reelfeed_debug);
#define GST_CAT_DEFAULT reelfeed_debug

namespace korvelle {

CReelfeedSource::CReelfeedSource(GstElement* element, GstPad* videoPad, GstPad* audioPad)
    : videoPad_(videoPad),
      audioPad_(audioPad),
      videoPin_(&reader_, element, videoPad),
      audioPin_(&reader_, element, audioPad) {
  // The static's initializer runs once per process, so the first source alone sets up the debug
  // category.
  static const bool once = [] {
    GST_DEBUG_CATEGORY_INIT(reelfeed_debug, "reelfeed", 0, "Korvelle backup stream source");
    return true;
  }();
  (void)once;
}

HRESULT CReelfeedSource::Load(const char* name) {
  if (!name) return E_POINTER;
  // A file that does not open shows as an end of stream at the first run.
  reader_.Open(name);
  // A new file starts from time 0, with nothing of it known to be on screen.
  videoPin_.SetGivenTime(0);
  videoPin_.ForgetShownFrame();
  return S_OK;
}

HRESULT CReelfeedSource::SetTimeOffset(std::int32_t seconds) {
  reader_.SetCurrentTime(seconds);
  videoPin_.SetGivenTime(seconds);
  // The shared block is written only when a view of it exists.
  if (PlaybackTimeBlock* block = PlaybackTimeView()) {
    WriteField(block->CurrentTime, seconds);
    WriteField(block->ShowFrames, 1);
    GST_DEBUG("m_lTimeStamp[%d]", ReadField(block->CurrentTime));
  }
  return S_OK;
}

HRESULT CReelfeedSource::SetPlaybackMode(int mode) {
  reader_.SetPlaybackMode(mode);
  return S_OK;
}

HRESULT CReelfeedSource::GetAudioSelect(int* audioSelect) {
  if (!audioSelect) return E_POINTER;
  *audioSelect = reader_.GetAudioSelect();
  return S_OK;
}

HRESULT CReelfeedSource::SetAudioSelect(int audioSelect) {
  reader_.SetAudioSelect(audioSelect);
  return S_OK;
}

HRESULT CReelfeedSource::SetVaultkeeperObject(IUnknown* vaultkeeper) {
  // The file manager's own interface pointer, kept without a reference: asking for it (and
  // dropping the reference the question adds) finds it behind any of its interfaces.
  IVaultkeeper* keeper = nullptr;
  if (vaultkeeper &&
      SUCCEEDED(vaultkeeper->QueryInterface(IID_IVaultkeeper, reinterpret_cast<void**>(&keeper))) &&
      keeper) {
    keeper->Release();
  } else {
    // A failed query may still have written to keeper, so the reader is given null instead.
    keeper = nullptr;
  }
  reader_.SetVaultkeeperObject(keeper);
  return S_OK;
}

HRESULT CReelfeedSource::SetDvrType(std::int32_t dvrType) {
  reader_.SetDvrType(dvrType);
  return S_OK;
}

HRESULT CReelfeedSource::SetChannelIndex(int channel) {
  reader_.SetChannelIndex(channel);
  return S_OK;
}

void CReelfeedSource::RunStart() {
  // A second RunStart without a RunEnd between does nothing.
  if (running_) return;
  running_ = true;
  GST_PAD_STREAM_LOCK(videoPad_);
  videoPin_.OnThreadCreate();
  GST_PAD_STREAM_UNLOCK(videoPad_);
  // Kept for the run, so RunEnd tears down the audio pin only when RunStart set it up, whatever
  // the link state by then.
  audioRuns_ = gst_pad_is_linked(audioPad_);
  if (audioRuns_) {
    GST_PAD_STREAM_LOCK(audioPad_);
    audioPin_.OnThreadCreate();
    GST_PAD_STREAM_UNLOCK(audioPad_);
  }
}

void CReelfeedSource::RunEnd() {
  if (!running_) return;
  running_ = false;
  GST_PAD_STREAM_LOCK(videoPad_);
  videoPin_.OnThreadDestroy();
  GST_PAD_STREAM_UNLOCK(videoPad_);
  if (audioRuns_) {
    GST_PAD_STREAM_LOCK(audioPad_);
    audioPin_.OnThreadDestroy();
    GST_PAD_STREAM_UNLOCK(audioPad_);
  }
  audioRuns_ = false;
}

}  // namespace korvelle
