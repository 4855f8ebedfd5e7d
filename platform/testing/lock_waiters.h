#pragma once
// Whether a process waits for a lock on a file: the kernel's lock table lists the waiters
// ("->") of each file by its inode.
#include <sys/stat.h>

#include <fstream>
#include <string>

namespace korvelle::testing {

inline bool SomeoneWaitsToLock(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return false;
  const std::string inode = ":" + std::to_string(st.st_ino) + " ";
  std::ifstream locks("/proc/locks");
  for (std::string line; std::getline(locks, line);) {
    if (line.find(" -> ") != std::string::npos && line.find(inode) != std::string::npos)
      return true;
  }
  return false;
}

}  // namespace korvelle::testing
