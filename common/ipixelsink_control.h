#pragma once
// The video renderer Pixelsink: its class id and its private control interface. The viewer
// creates it by class id (a media element component, platform/media_element.h), places its
// video window through IVideoWindow (common/ivideo_window.h) and drives the caption's channel
// and the speaker icon through IPixelsinkControl.
#include <cstdint>

#include "platform/unknown.h"

inline constexpr CLSID CLSID_Pixelsink = MakeGuid("{222592D6-B4D6-415A-BB80-22DFC8FE6337}");

struct IPixelsinkControl : IUnknown {
  static constexpr IID kIid = MakeGuid("{EFE4DB72-3E8A-4EBB-960E-2C06A0CB496E}");

  // The caption shows nChannel + 1.
  virtual HRESULT SetOverlayChannel(int nChannel) = 0;
  // 2 sound on, 1 sound off, any other value no sound.
  virtual HRESULT SetAudioState(int nAudioState) = 0;
  // Black picture, shown.
  virtual HRESULT ClearDisplay() = 0;
  // Shows the last composed picture again and stops drawing (ShowFrames := 0).
  virtual HRESULT RefreshDisplay() = 0;

  // The recording second (CurrentTime) shown with the frame presented last in the current
  // run; S_FALSE, and 0, when the run has presented none.
  virtual HRESULT GetPresentedTime(std::int32_t* seconds) = 0;
};
inline constexpr IID IID_IPixelsinkControl = IPixelsinkControl::kIid;
