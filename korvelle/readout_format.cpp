/*
 * Turns a viewer property's step answer into its read-out text, signed when positive.
 */
#include "korvelle/readout_format.h"

namespace korvelle::app {

std::string FormatReadout(int value) {
  if (value == -1) return "-";
  return (value != 0 ? "+" : "") + std::to_string(value);
}

}  // namespace korvelle::app
