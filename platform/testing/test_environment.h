#pragma once
// Every test process runs with its own registry file, namespace, cache, config and home,
// all under one temporary folder that is removed at exit (with the namespace's named objects),
// so that tests never touch the user's settings and parallel tests never share a named object.
#include <optional>
#include <string>

namespace korvelle::testing {

// The process's temporary folder (created by the test main).
const std::string& TempDir();
// The build tree (for tools such as the media generator): KORVELLE_BUILD_DIR.
std::string BuildDir();

// Sets an environment variable for a scope and then puts back what was there: a test sets
// what it relies on rather than take it from the environment it was started in.
class ScopedEnvironmentVariable {
 public:
  ScopedEnvironmentVariable(std::string name, const std::string& value);
  ~ScopedEnvironmentVariable();
  ScopedEnvironmentVariable(const ScopedEnvironmentVariable&) = delete;
  ScopedEnvironmentVariable& operator=(const ScopedEnvironmentVariable&) = delete;

 private:
  std::string name_;
  std::optional<std::string> before_;
};

// Work the test main does after the tests, before its QApplication ends (once per function).
void RunBeforeQtEnds(void (*fn)());
void RunQtEndHooks();

}  // namespace korvelle::testing
