// The file manager component's entry points. The design names no ProgID; the one here lets a
// script create the object by name.
#include "platform/module.h"
#include "vaultkeeper/vaultkeeper.h"

namespace {

const korvelle::ClassEntry kClasses[] = {
    {CLSID_Vaultkeeper, "Vaultkeeper.Vaultkeeper", "Vaultkeeper.Vaultkeeper.1", "Vaultkeeper Class",
     &korvelle::CreateComObject<korvelle::vault::CVaultkeeper>},
};

}  // namespace

KORVELLE_COMPONENT_MODULE(kClasses)
