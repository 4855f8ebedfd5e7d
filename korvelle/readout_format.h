#pragma once
// The text of a picture or volume read-out: -1 (no such property now) shows "-", 0 shows
// "0", any other value v shows "+v".
#include <string>

namespace korvelle::app {

std::string FormatReadout(int value);

}  // namespace korvelle::app
