// The Monopane library: the single-channel viewer control. Loading it writes the video
// decoder's defaults, as the control always did when its library was loaded.
#include "common/imonopane.h"
#include "monopane/filters/divx_decoder.h"
#include "monopane/monopane_ctrl.h"
#include "platform/module.h"

namespace {

[[maybe_unused]] const bool g_decoderDefaults = (monopane::WriteDivxDefaults(), true);

const korvelle::ClassEntry kClasses[] = {
    {CLSID_Monopane, kMonopaneProgId, kMonopaneVersionedProgId, "Monopane Class",
     &korvelle::CreateComObject<monopane::CMonopaneCtrl>},
};

}  // namespace

KORVELLE_COMPONENT_MODULE(kClasses)
