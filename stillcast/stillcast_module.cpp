// The Stillcast library: the frame export object.
#include "common/istillcast.h"
#include "platform/module.h"
#include "stillcast/stillcast.h"

namespace {

const korvelle::ClassEntry kClasses[] = {
    {CLSID_Stillcast, kStillcastProgId, kStillcastVersionedProgId, "Stillcast Class",
     &korvelle::CreateComObject<korvelle::stillcast::CStillcast>},
};

}  // namespace

KORVELLE_COMPONENT_MODULE(kClasses)
