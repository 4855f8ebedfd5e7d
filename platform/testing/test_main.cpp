#include <gtest/gtest.h>

#include "platform/testing/test_environment.h"

#ifdef KORVELLE_TEST_GUI
#include <QApplication>
#endif

int main(int argc, char** argv) {
  korvelle::testing::TempDir();  // set the private environment before anything reads it
  ::testing::InitGoogleTest(&argc, argv);
#ifdef KORVELLE_TEST_GUI
  QApplication app(argc, argv);
#endif
  return RUN_ALL_TESTS();
}
