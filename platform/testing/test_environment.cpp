/*
 * Builds, on first use, one temporary folder per test process and points the registry file, the
 * object namespace, the XDG cache and config folders and HOME into it, so that each process gets
 * its own. At static destruction it removes that folder and the /dev/shm objects whose names carry
 * this process's namespace. Beside that it keeps a list of functions that the test main runs
 * before its QApplication ends, and a setter that puts an environment variable back at the end of
 * a scope.
 */
#include "platform/testing/test_environment.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <utility>
#include <vector>
#include <stdexcept>

namespace korvelle::testing {
namespace {

std::string MakeTempDir() {
  std::string base = std::filesystem::temp_directory_path().string() + "/korvelle-test-XXXXXX";
  if (!mkdtemp(base.data())) throw std::runtime_error("mkdtemp failed");
  return base;
}

struct Environment {
  Environment() : dir(MakeTempDir()) {
    const auto sub = [&](const char* name) {
      const std::string p = dir + "/" + name;
      std::filesystem::create_directories(p);
      return p;
    };
    setenv("KORVELLE_REGISTRY", (dir + "/registry.ini").c_str(), 1);
    // mkdtemp replaced the XXXXXX after the last '-', so the namespace takes those random
    // characters, e.g. "/tmp/korvelle-test-a1B2c3" gives "test-a1B2c3".
    setenv("KORVELLE_NAMESPACE", ("test-" + dir.substr(dir.rfind('-') + 1)).c_str(), 1);
    setenv("XDG_CACHE_HOME", sub("cache").c_str(), 1);
    setenv("XDG_CONFIG_HOME", sub("config").c_str(), 1);
    setenv("HOME", sub("home").c_str(), 1);
    // Overwrite flag 0: a sink the caller already chose is kept.
    setenv("KORVELLE_AUDIO_SINK", "fakesink", 0);
  }
  ~Environment() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    // The named objects of this process's namespace (shared memory objects, "<name>.<ns>...").
    const char* own = std::getenv("KORVELLE_NAMESPACE");
    if (!own || !*own) return;
    const std::string ns = std::string(".") + own;
    for (const auto& e : std::filesystem::directory_iterator("/dev/shm", ec)) {
      const std::string name = e.path().filename().string();
      const auto at = name.find(ns);
      // The namespace must end the name or be followed by '.', so ".test-a1B2c3" matches
      // "Block.test-a1B2c3" and "Gone.test-a1B2c3.lock" but not "Block.test-a1B2c3x", which
      // belongs to another process.
      if (at != std::string::npos &&
          (at + ns.size() == name.size() || name[at + ns.size()] == '.')) {
        std::filesystem::remove(e.path(), ec);
      }
    }
  }
  std::string dir;
};

Environment& Env() {
  // A function-local static is made at its first call, which the test main makes before anything
  // reads the environment, and is destroyed at exit.
  static Environment env;
  return env;
}

}  // namespace

const std::string& TempDir() { return Env().dir; }

ScopedEnvironmentVariable::ScopedEnvironmentVariable(std::string name, const std::string& value)
    : name_(std::move(name)) {
  // before_ stays empty when the variable was unset, so the destructor unsets it rather than
  // leaving it set to an empty string.
  if (const char* was = std::getenv(name_.c_str())) before_ = was;
  setenv(name_.c_str(), value.c_str(), 1);
}

ScopedEnvironmentVariable::~ScopedEnvironmentVariable() {
  if (before_) {
    setenv(name_.c_str(), before_->c_str(), 1);
  } else {
    unsetenv(name_.c_str());
  }
}

namespace {
std::vector<void (*)()>& QtEndHooks() {
  static std::vector<void (*)()> hooks;
  return hooks;
}
}  // namespace

void RunBeforeQtEnds(void (*fn)()) {
  auto& hooks = QtEndHooks();
  // Functions are kept once by pointer, so registering the same one again (as each InitGstForTests
  // call does) runs it only once.
  if (std::find(hooks.begin(), hooks.end(), fn) == hooks.end()) hooks.push_back(fn);
}

void RunQtEndHooks() {
  for (auto* fn : QtEndHooks()) fn();
}

std::string BuildDir() {
  const char* b = std::getenv("KORVELLE_BUILD_DIR");
  // An unset or empty KORVELLE_BUILD_DIR falls back to the path given at compile time.
  return b && *b ? b : KORVELLE_BUILD_DIR_PATH;
}

}  // namespace korvelle::testing
