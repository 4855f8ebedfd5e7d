/*
 * Resolves class ids and ProgIDs through the ClassesRoot hive of the registry to a component
 * library, loads that library, and creates objects through the class factory it exports.
 * CoCreateInstance reads the InprocServer32 path for the class id and loads the library through a
 * process-wide cache guarded by a mutex. It then looks up DllGetClassObject, gets an IClassFactory
 * from it and asks the factory for the requested interface. CLSIDFromProgID parses the class id
 * stored under a ProgID, and CreateInstanceByProgId chains it with CoCreateInstance. The
 * registration helpers load the same cached library and call one of its no-argument entry points.
 */
#include "platform/component.h"

#include <dlfcn.h>

#include <cstdio>
#include <mutex>
#include <unordered_map>

#include "platform/module.h"
#include "platform/registry.h"

namespace korvelle {
namespace {

// GuidToString gives the upper-case braced form, so this builds a key such as "CLSID\{...}" that
// matches registry entries written in that form.
std::string ClassKey(REFCLSID clsid) { return "CLSID\\" + GuidToString(clsid); }

std::mutex g_librariesMutex;
// Handles are never passed to dlclose, so function pointers and objects obtained from a library
// stay valid for the rest of the process.
std::unordered_map<std::string, void*> g_libraries;  // path -> handle, never closed

// Loads a library once per process; null with a diagnostic line when it cannot be loaded.
void* LoadLibrary(const std::string& path) {
  // The lock spans both the lookup and dlopen, so two threads loading the same path cannot both
  // insert a handle.
  std::lock_guard lock(g_librariesMutex);
  if (auto it = g_libraries.find(path); it != g_libraries.end()) return it->second;
  // RTLD_NOW resolves every symbol at load time, so unresolved symbols fail here rather than at
  // the first call. RTLD_LOCAL keeps each library's identically named entry points out of global
  // symbol lookup.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    // Failures are not cached, so a later call for the same path tries dlopen again.
    std::fprintf(stderr, "korvelle: cannot load %s: %s\n", path.c_str(), dlerror());
    return nullptr;
  }
  g_libraries.emplace(path, handle);
  return handle;
}

template <class Fn>
Fn Entry(void* handle, const char* name) {
  // dlsym yields null for a missing symbol, and the cast passes that through so callers can test
  // it.
  return reinterpret_cast<Fn>(dlsym(handle, name));
}

HRESULT RunRegistration(const std::string& path, const char* entry) {
  void* handle = LoadLibrary(path);
  if (!handle) return CO_E_DLLNOTFOUND;
  auto fn = Entry<DllRegisterServerFn>(handle, entry);
  if (!fn) return CO_E_ERRORINDLL;
  return fn();
}

}  // namespace

std::string ComponentLibraryPath(REFCLSID clsid) {
  return Registry::GetString(Hive::ClassesRoot, ClassKey(clsid) + "\\InprocServer32", "")
      .value_or(std::string());
}

HRESULT CreateInstanceByProgId(const std::string& progId, REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  CLSID clsid;
  const HRESULT hr = CLSIDFromProgID(progId, &clsid);
  if (FAILED(hr)) return hr;
  return CoCreateInstance(clsid, iid, object);
}

HRESULT RegisterComponentLibrary(const std::string& path) {
  return RunRegistration(path, "DllRegisterServer");
}

HRESULT UnregisterComponentLibrary(const std::string& path) {
  return RunRegistration(path, "DllUnregisterServer");
}

}  // namespace korvelle

HRESULT CoCreateInstance(REFCLSID clsid, REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  const std::string path = korvelle::ComponentLibraryPath(clsid);
  if (path.empty()) return REGDB_E_CLASSNOTREG;
  void* handle = korvelle::LoadLibrary(path);
  if (!handle) return CO_E_DLLNOTFOUND;
  auto getClassObject = korvelle::Entry<DllGetClassObjectFn>(handle, "DllGetClassObject");
  if (!getClassObject) return CO_E_ERRORINDLL;
  korvelle::ComPtr<IClassFactory> factory;
  // Success with no factory returned is reported as E_UNEXPECTED rather than dereferenced.
  HRESULT hr = getClassObject(&clsid, &IID_IClassFactory, factory.PutVoid());
  if (FAILED(hr)) return hr;
  if (!factory) return E_UNEXPECTED;
  // A null outer object asks for a plain, non-aggregated instance.
  return factory->CreateInstance(nullptr, iid, object);
}

HRESULT CLSIDFromProgID(const std::string& progId, CLSID* clsid) {
  if (!clsid) return E_POINTER;
  // Each failure, whether an empty name, a missing key or unparsable text, is reported as the same
  // CO_E_CLASSSTRING.
  if (progId.empty()) return CO_E_CLASSSTRING;
  const auto text =
      korvelle::Registry::GetString(korvelle::Hive::ClassesRoot, progId + "\\CLSID", "");
  if (!text) return CO_E_CLASSSTRING;
  const auto parsed = ParseGuid(*text);
  if (!parsed) return CO_E_CLASSSTRING;
  *clsid = *parsed;
  return S_OK;
}
