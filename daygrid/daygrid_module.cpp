// The calendar component's entry points.
#include "daygrid/daygrid_ctrl.h"
#include "platform/module.h"

namespace {

// The one class entry lists the Daygrid class id, its plain and versioned ProgIds, a display name
// and a factory that builds a CDaygridCtrl.
const korvelle::ClassEntry kClasses[] = {
    {CLSID_Daygrid, kDaygridProgId, kDaygridVersionedProgId, "Daygrid Class",
     &korvelle::CreateComObject<daygrid::CDaygridCtrl>},
};

}  // namespace

KORVELLE_COMPONENT_MODULE(kClasses)
