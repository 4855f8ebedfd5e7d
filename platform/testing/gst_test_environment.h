#pragma once
// GStreamer for tests: one plugin registry for all test processes of this build, so that
// none of them rescans the plugins.
#include <cstdlib>
#include <string>

#include "platform/media_element.h"
#include "platform/testing/test_environment.h"

namespace korvelle::testing {

inline void InitGstForTests() {
  if (!BuildDir().empty()) setenv("GST_REGISTRY", (BuildDir() + "/gst-registry-tests.bin").c_str(), 0);
  EnsureGstInitialised();
  // The streaming threads end before the test main's QApplication does.
  RunBeforeQtEnds(&EndMediaThreads);
}

}  // namespace korvelle::testing
