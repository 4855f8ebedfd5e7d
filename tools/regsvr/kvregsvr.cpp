// Registers (or with -u unregisters) component libraries in the class registry.
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/component.h"

// Each argument other than -u names a library. A -u switches every later library to
// unregistration; libraries named before it are still registered. The exit status is 0 when every
// call succeeds, 1 when any fails (later libraries are still tried), and 2 when no library was
// named.
int main(int argc, char** argv) {
  bool unregister = false;
  int status = 0;
  int files = 0;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "-u") == 0) {
      unregister = true;
      continue;
    }
    ++files;
    const HRESULT hr = unregister ? korvelle::UnregisterComponentLibrary(argv[i])
                                  : korvelle::RegisterComponentLibrary(argv[i]);
    if (FAILED(hr)) {
      // The HRESULT is printed as eight hex digits.
      std::fprintf(stderr, "kvregsvr: %s failed for %s (0x%08X)\n",
                   unregister ? "unregistration" : "registration", argv[i],
                   static_cast<unsigned>(hr));
      status = 1;
    }
  }
  if (files == 0) {
    std::fprintf(stderr, "usage: kvregsvr [-u] LIBRARY...\n");
    return 2;
  }
  return status;
}
