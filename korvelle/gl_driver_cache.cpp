#include "korvelle/gl_driver_cache.h"

#include <cstdlib>

namespace korvelle::app {

// Overrides a value from the environment too: the window must come up whatever the state of
// the cache folder.
void TurnOffGlDriverDiskCache() { setenv("MESA_SHADER_CACHE_DISABLE", "true", 1); }

}  // namespace korvelle::app
