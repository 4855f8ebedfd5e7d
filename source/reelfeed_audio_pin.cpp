#include "source/reelfeed_audio_pin.h"

#include "source/reelfeed_pin_support.h"

namespace korvelle {

CReelfeedAudioPin::CReelfeedAudioPin(CBackupStreamReader* reader, GstElement* element,
                                     GstPad* pad)
    : reader_(reader),
      element_(element),
      pad_(pad),
      buffer_(CBackupStreamReader::kAudioBufferSize) {}

GstCaps* CReelfeedAudioPin::Caps() {
  // The G.726 decoder outputs nothing without the bit rate.
  return gst_caps_new_simple("audio/x-adpcm", "layout", G_TYPE_STRING, "g726", "bitrate",
                             G_TYPE_INT, 32000, "rate", G_TYPE_INT, 8000, "channels", G_TYPE_INT,
                             1, nullptr);
}

HRESULT CReelfeedAudioPin::OnThreadCreate() {
  std::lock_guard pin(pinLock_);
  loopBegun_ = false;
  // Stored under the reader's lock: the video task may already be reading.
  reader_->SetAudioPosition(reader_->LookupPositionAtTime(reader_->GetCurrentTime()));
  return S_OK;
}

HRESULT CReelfeedAudioPin::OnThreadDestroy() {
  std::lock_guard pin(pinLock_);
  return S_OK;
}

void CReelfeedAudioPin::EndLoop() { gst_pad_pause_task(pad_); }

void CReelfeedAudioPin::Pass() {
  if (!loopBegun_) {
    loopBegun_ = true;
    firstSample_ = true;
    length_ = 0;
    PushRunStart(pad_, element_, "audio", Caps());
  }
  // Forward play ended (the video loop set the mode to 0): no end of stream here.
  if (reader_->GetPlaybackMode() == 0) {
    EndLoop();
    return;
  }
  SleepOnePass();
  // Outside play mode 1 nothing is read, and nothing is handed on: the block read last
  // would otherwise be heard again on every pass.
  HRESULT r = S_FALSE;
  if (reader_->GetPlaybackMode() == 1) r = reader_->ReadAudioFrame(buffer_.data(), &length_);
  if (r == S_FALSE) {
    length_ = 0;
  } else if (r != S_OK) {
    gst_pad_push_event(pad_, gst_event_new_eos());
    EndLoop();
    return;
  }
  if (length_ == 0) return;
  GstBuffer* buffer = MakeSampleBuffer(buffer_.data(), length_, firstSample_, firstSample_);
  firstSample_ = false;
  if (gst_pad_push(pad_, buffer) != GST_FLOW_OK) {
    gst_pad_push_event(pad_, gst_event_new_eos());
    EndLoop();
  }
}

}  // namespace korvelle
