/*
 * Turns a library's class table into class-registry entries and removes them again, and finds the
 * file a code address lies in so that registration can name its own library. For each entry
 * RegisterClasses writes the class id key with its description and InprocServer32 path, then each
 * ProgID's CLSID value and the class's ProgID value; UnregisterClasses deletes the class id key
 * and each ProgID key.
 */
#include "platform/module.h"

#include <dlfcn.h>

#include <cstdlib>
#include <memory>

#include "platform/registry.h"

namespace korvelle {

std::string ModulePath(const void* addressInModule) {
  Dl_info info{};
  if (!dladdr(addressInModule, &info) || !info.dli_fname) return {};
  // realpath resolves symbolic links and relative parts so the stored path still finds the library
  // from another working directory; when it fails, the name dladdr gave is kept.
  std::unique_ptr<char, decltype(&std::free)> real(realpath(info.dli_fname, nullptr), &std::free);
  return real ? std::string(real.get()) : std::string(info.dli_fname);
}

HRESULT RegisterClasses(const std::string& libraryPath, std::span<const ClassEntry> classes) {
  if (libraryPath.empty()) return E_FAIL;
  for (const ClassEntry& e : classes) {
    const std::string clsid = GuidToString(e.clsid);
    const std::string key = "CLSID\\" + clsid;
    bool ok = Registry::SetString(Hive::ClassesRoot, key, "", e.description ? e.description : "") &&
              Registry::SetString(Hive::ClassesRoot, key + "\\InprocServer32", "", libraryPath);
    for (const char* progId : {e.progId, e.versionedProgId}) {
      if (!progId) continue;
      ok = ok && Registry::SetString(Hive::ClassesRoot, std::string(progId) + "\\CLSID", "", clsid);
    }
    if (e.progId) ok = ok && Registry::SetString(Hive::ClassesRoot, key + "\\ProgID", "", e.progId);
    // Stops at the first entry that fails; entries written before it stay in the file.
    if (!ok) return E_ACCESSDENIED;
  }
  return S_OK;
}

HRESULT UnregisterClasses(std::span<const ClassEntry> classes) {
  bool ok = true;
  for (const ClassEntry& e : classes) {
    // The delete is evaluated before "&& ok" so that one failure does not skip the remaining
    // deletions.
    ok = Registry::DeleteKey(Hive::ClassesRoot, "CLSID\\" + GuidToString(e.clsid)) && ok;
    for (const char* progId : {e.progId, e.versionedProgId}) {
      if (progId) ok = Registry::DeleteKey(Hive::ClassesRoot, progId) && ok;
    }
  }
  return ok ? S_OK : E_ACCESSDENIED;
}

}  // namespace korvelle
