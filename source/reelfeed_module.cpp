// The Reelfeed library: one class, the backup stream source, served as a media element
// component.
#include "common/ireelfeed_control.h"
#include "common/playback_time_block.h"
#include "platform/module.h"
#include "source/reelfeed_filter.h"

namespace {

// The library opens its view of the shared playback time when it is loaded; the view is
// dropped with the library's own statics.
[[maybe_unused]] const bool g_playbackTimeOpened = (korvelle::OpenPlaybackTimeBlock(), true);

const korvelle::ClassEntry kClasses[] = {
    {CLSID_Reelfeed, nullptr, nullptr, "Reelfeed",
     &korvelle::CreateMediaElementObject<korvelle::CReelfeedFilter>},
};

}  // namespace

KORVELLE_COMPONENT_MODULE(kClasses)
