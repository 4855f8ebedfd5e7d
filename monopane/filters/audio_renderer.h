#pragma once
// The "Audio Renderer": audioconvert ! audioresample ! volume ! <audio sink>, with the
// volume in hundredths of a decibel (IBasicAudio). The sink is KORVELLE_AUDIO_SINK (a
// GStreamer description; default autoaudiosink). The renderer cannot be created when that is
// "none", or when no real audio output reaches READY: a silent fallback to a fake sink counts
// as none, so the user sees the no-sound icon rather than a speaker that plays nothing.
//
// The bin handles its sink's preroll itself: while the branch is unlinked it must not hold
// the graph back from pausing.
#include "monopane/filter_graph.h"
#include "monopane/filters/element_filter.h"

namespace monopane {

class CAudioRenderer final : public CElementFilter<IBasicAudio> {
 public:
  CAudioRenderer();
  HRESULT CreationError() const { return VFW_E_NO_AUDIO_HARDWARE; }

  HRESULT put_Volume(long volume) override;
  HRESULT get_Volume(long* volume) override;

 private:
  GstElement* volume_ = nullptr;  // inside the bin
};

}  // namespace monopane
