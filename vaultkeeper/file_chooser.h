#pragma once
// The file chooser of "file open" (medium 3). ConnectMedia may run on any thread (the main
// program calls it on a worker while its GUI thread waits in an event loop), but a widget can
// only live on the GUI thread: the chooser is shown there, and a caller on another thread waits
// for the answer, which needs the GUI thread's event loop to be running.
#include <string>

namespace korvelle::vault {

// The file the user picked; empty when the choice was cancelled or there is no GUI.
std::string ChooseBackupFile();

}  // namespace korvelle::vault
