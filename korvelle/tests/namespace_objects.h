#pragma once
// What the started programs of one namespace leave in /dev/shm.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace korvelle::testing {

// The shared objects of a namespace in /dev/shm ("<name>.<ns>" and "<name>.<ns>.<kind>").
inline std::vector<std::string> ObjectsOf(const std::string& ns) {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator("/dev/shm")) {
    const std::string name = e.path().filename().string();
    const auto at = name.find("." + ns);
    const auto end = at + ns.size() + 1;
    if (at != std::string::npos && (end == name.size() || name[end] == '.')) out.push_back(name);
  }
  std::sort(out.begin(), out.end());
  return out;
}

inline std::string Joined(const std::vector<std::string>& names) {
  std::string s;
  for (const auto& n : names) s += " " + n;
  return s.empty() ? " (none)" : s;
}

// Removes whatever a namespace's programs left, however the test ends.
struct NamespaceSweep {
  std::string ns;
  ~NamespaceSweep() {
    for (const auto& n : ObjectsOf(ns)) std::filesystem::remove("/dev/shm/" + n);
  }
};

}  // namespace korvelle::testing
