#pragma once

#include <QProcess>

namespace korvelle::testing {

// Ends a started program when the scope is left, however it is left (a failed assertion too).
class ProgramGuard {
 public:
  explicit ProgramGuard(QProcess& program) : program_(program) {}
  ~ProgramGuard() {
    program_.kill();
    program_.waitForFinished();
  }
  ProgramGuard(const ProgramGuard&) = delete;
  ProgramGuard& operator=(const ProgramGuard&) = delete;

 private:
  QProcess& program_;
};

}  // namespace korvelle::testing
