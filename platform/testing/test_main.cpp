#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/testing/test_environment.h"

#ifdef KORVELLE_TEST_GUI
#include <QApplication>
#endif

int main(int argc, char** argv) {
  korvelle::testing::TempDir();  // set the private environment before anything reads it
  ::testing::InitGoogleTest(&argc, argv);
#ifdef KORVELLE_TEST_GUI
  // Test discovery lists the tests without the test's environment: no display needed then.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
#endif
  return RUN_ALL_TESTS();
}
