// The timeline component's entry points, and its view of the shared playback block for as
// long as the library is loaded.
#include "common/playback_time_block.h"
#include "hourline/hourline_ctrl.h"
#include "platform/module.h"

namespace {

// Opened at load; the view goes with the library's own statics. (A static
// PlaybackTimeBlockModuleScope here would be destroyed after the block's holder in the other
// translation unit and free it twice.)
[[maybe_unused]] const bool g_playbackTimeOpened = (korvelle::OpenPlaybackTimeBlock(), true);

const korvelle::ClassEntry kClasses[] = {
    {CLSID_Hourline, kHourlineProgId, kHourlineVersionedProgId, "Hourline Class",
     &korvelle::CreateComObject<korvelle::hourline::CHourlineCtrl>},
};

}  // namespace

KORVELLE_COMPONENT_MODULE(kClasses)
