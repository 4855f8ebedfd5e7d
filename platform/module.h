#pragma once
// What a component library writes once to become loadable: a table of the classes it
// serves and KORVELLE_COMPONENT_MODULE(table), which defines the four exported entry points.
//
//   const korvelle::ClassEntry kClasses[] = {
//     {CLSID_Tiledeck, "TiledeckActX.Tiledeck", "TiledeckActX.Tiledeck.1", "Tiledeck Class",
//      &korvelle::CreateComObject<Tiledeck>},
//   };
//   KORVELLE_COMPONENT_MODULE(kClasses)
#include <new>
#include <span>
#include <string>

#include "platform/component.h"

#define KORVELLE_EXPORT __attribute__((visibility("default")))

namespace korvelle {

struct ClassEntry {
  CLSID clsid;
  const char* progId;           // may be null
  const char* versionedProgId;  // may be null
  const char* description;
  HRESULT (*create)(REFIID iid, void** object);
};

// Creates a T (a ComObject) and asks it for iid, handing over the creation reference.
template <class T>
HRESULT CreateComObject(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  T* p = new (std::nothrow) T();
  if (!p) return E_OUTOFMEMORY;
  const HRESULT hr = p->QueryInterface(iid, object);
  p->Release();
  return hr;
}

// Path of the library that holds the given address.
std::string ModulePath(const void* addressInModule);

// Writes class id -> library, ProgIDs -> class id; and removes them again.
HRESULT RegisterClasses(const std::string& libraryPath, std::span<const ClassEntry> classes);
HRESULT UnregisterClasses(std::span<const ClassEntry> classes);

namespace detail {

class ClassFactory final : public ComObject<IClassFactory> {
 public:
  explicit ClassFactory(const ClassEntry& entry) : entry_(entry) {}
  HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    return entry_.create(iid, object);
  }
  HRESULT LockServer(bool lock) override {
    lock ? ++g_moduleLockCount : --g_moduleLockCount;
    return S_OK;
  }

 private:
  const ClassEntry& entry_;
};

inline HRESULT GetClassObject(std::span<const ClassEntry> classes, const CLSID* clsid,
                              const IID* iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (!clsid || !iid) return E_INVALIDARG;
  for (const ClassEntry& e : classes) {
    if (e.clsid == *clsid) {
      auto* f = new (std::nothrow) ClassFactory(e);
      if (!f) return E_OUTOFMEMORY;
      const HRESULT hr = f->QueryInterface(*iid, object);
      f->Release();
      return hr;
    }
  }
  return CLASS_E_CLASSNOTAVAILABLE;
}

}  // namespace detail
}  // namespace korvelle

#define KORVELLE_COMPONENT_MODULE(table)                                                   \
  extern "C" KORVELLE_EXPORT HRESULT DllGetClassObject(const CLSID* clsid, const IID* iid, \
                                                       void** object) {                    \
    return ::korvelle::detail::GetClassObject(table, clsid, iid, object);                  \
  }                                                                                        \
  extern "C" KORVELLE_EXPORT HRESULT DllRegisterServer() {                                 \
    return ::korvelle::RegisterClasses(                                                    \
        ::korvelle::ModulePath(reinterpret_cast<const void*>(&DllGetClassObject)), table); \
  }                                                                                        \
  extern "C" KORVELLE_EXPORT HRESULT DllUnregisterServer() {                               \
    return ::korvelle::UnregisterClasses(table);                                           \
  }                                                                                        \
  extern "C" KORVELLE_EXPORT HRESULT DllCanUnloadNow() {                                   \
    return ::korvelle::g_moduleObjectCount == 0 && ::korvelle::g_moduleLockCount == 0      \
               ? S_OK                                                                      \
               : S_FALSE;                                                                  \
  }
