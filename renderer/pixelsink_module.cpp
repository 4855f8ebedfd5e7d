// The Pixelsink library: one class, the video renderer, served as a media element component.
#include "common/ipixelsink_control.h"
#include "common/playback_time_block.h"
#include "platform/module.h"
#include "renderer/pixelsink_filter.h"

namespace {

// The library opens its view of the shared playback time when it is loaded; the view is
// dropped with the library's own statics. (A static PlaybackTimeBlockModuleScope here
// would be destroyed after the block's holder in the other translation unit.)
[[maybe_unused]] const bool g_playbackTimeOpened = (korvelle::OpenPlaybackTimeBlock(), true);

const korvelle::ClassEntry kClasses[] = {
    {CLSID_Pixelsink, nullptr, nullptr, "Pixelsink",
     &korvelle::CreateMediaElementObject<korvelle::CPixelsinkFilter>},
};

}  // namespace

KORVELLE_COMPONENT_MODULE(kClasses)
