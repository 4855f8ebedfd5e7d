/*
 * Builds names for process-shared objects by adding the namespace suffix, KORVELLE_NAMESPACE or
 * else the numeric user id, and replacing unsafe characters.
 */
#include "platform/object_names.h"

#include <unistd.h>

#include <cstdlib>

namespace korvelle {

std::string NamespaceSuffix() {
  const char* ns = std::getenv("KORVELLE_NAMESPACE");
  if (ns && *ns) return ns;
  return std::to_string(getuid());
}

std::string ObjectFileName(std::string_view name) {
  std::string out;
  const std::string full = std::string(name) + "." + NamespaceSuffix();
  for (char c : full) {
    const bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '.' || c == '-' || c == '_';
    // For example "a/b c" with user id 1000 becomes "a_b_c.1000".
    out += safe ? c : '_';
  }
  return out;
}

}  // namespace korvelle
