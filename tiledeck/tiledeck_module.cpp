// The multi-channel viewer's entry points, and its view of the shared playback block for as
// long as the library is loaded (a saved frame is named by the block's time).
#include "common/itiledeck.h"
#include "common/playback_time_block.h"
#include "platform/module.h"
#include "tiledeck/tiledeck_ctrl.h"

namespace {

[[maybe_unused]] const bool g_playbackTimeOpened = (korvelle::OpenPlaybackTimeBlock(), true);

const korvelle::ClassEntry kClasses[] = {
    {CLSID_Tiledeck, kTiledeckProgId, kTiledeckVersionedProgId, "Tiledeck Class",
     &korvelle::CreateComObject<korvelle::tiledeck::CTiledeckCtrl>},
};

}  // namespace

KORVELLE_COMPONENT_MODULE(kClasses)
