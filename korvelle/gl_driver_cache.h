#pragma once
// The GL driver's on-disk shader cache. Mesa keeps it under $XDG_CACHE_HOME and maps its
// index file: on a full disk the file is made but its pages cannot be, and the first draw
// that touches them ends the process with SIGBUS. The timeline compiles a few small shaders
// once; it needs no cache on disk.

namespace korvelle::app {

// Turns the driver's disk cache off for this process. Call in main before the application
// object, which opens the display and with it the driver.
void TurnOffGlDriverDiskCache();

}  // namespace korvelle::app
