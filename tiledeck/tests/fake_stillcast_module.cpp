// The fake frame export object as a component library, registered by the tests that need
// the control to find it by class id in a class registry of their own.
#include "platform/module.h"
#include "tiledeck/tests/fake_stillcast.h"

namespace {

using korvelle::tiledeck::testing::FakeStillcast;
using korvelle::tiledeck::testing::FakeStillcastScript;

FakeStillcastScript g_script;

HRESULT CreateFakeStillcast(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  auto* p = new FakeStillcast(&g_script);
  const HRESULT hr = p->QueryInterface(iid, object);
  p->Release();
  return hr;
}

const korvelle::ClassEntry kClasses[] = {
    {CLSID_Stillcast, kStillcastProgId, kStillcastVersionedProgId, "Stillcast Class",
     &CreateFakeStillcast},
};

}  // namespace

extern "C" KORVELLE_EXPORT FakeStillcastScript* FakeStillcastScriptOfModule() { return &g_script; }

KORVELLE_COMPONENT_MODULE(kClasses)
