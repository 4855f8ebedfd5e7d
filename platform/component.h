#pragma once
// Creating components by class id or ProgID. The class registry maps a class id to the
// library that serves it and a ProgID to its class id; creation loads the library and asks
// its class factory. Libraries stay loaded for the life of the process.
#include <string>

#include "platform/unknown.h"

struct IClassFactory : IUnknown {
  static constexpr IID kIid = MakeGuid("{00000001-0000-0000-C000-000000000046}");
  virtual HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) = 0;
  virtual HRESULT LockServer(bool lock) = 0;
};
inline constexpr IID IID_IClassFactory = IClassFactory::kIid;

// The four entry points every component library exports.
using DllGetClassObjectFn = HRESULT (*)(const CLSID* clsid, const IID* iid, void** object);
using DllRegisterServerFn = HRESULT (*)();
using DllUnregisterServerFn = HRESULT (*)();
using DllCanUnloadNowFn = HRESULT (*)();

// Creates an object of a registered class and asks it for iid.
// REGDB_E_CLASSNOTREG: not registered; CO_E_DLLNOTFOUND: the library cannot be loaded;
// CO_E_ERRORINDLL: it lacks the entry points.
HRESULT CoCreateInstance(REFCLSID clsid, REFIID iid, void** object);
// Class id of a ProgID ("TiledeckActX.Tiledeck" or its ".1" form); CO_E_CLASSSTRING if unknown.
HRESULT CLSIDFromProgID(const std::string& progId, CLSID* clsid);

namespace korvelle {

HRESULT CreateInstanceByProgId(const std::string& progId, REFIID iid, void** object);

template <class T>
HRESULT CreateInstance(REFCLSID clsid, ComPtr<T>* out) {
  return CoCreateInstance(clsid, T::kIid, out->PutVoid());
}

// Path of the library registered for a class id, or empty.
std::string ComponentLibraryPath(REFCLSID clsid);

// Loads a library and runs its DllRegisterServer / DllUnregisterServer.
HRESULT RegisterComponentLibrary(const std::string& path);
HRESULT UnregisterComponentLibrary(const std::string& path);

}  // namespace korvelle
