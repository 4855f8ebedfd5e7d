#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "platform/testing/test_environment.h"

#ifdef KORVELLE_TEST_GUI
#include <QApplication>
#endif

int main(int argc, char** argv) {
  korvelle::testing::TempDir();  // set the private environment before anything reads it
#ifdef KORVELLE_TEST_GUI
  // Tests that show OpenGL need a real X server; the others draw offscreen. Listing the
  // tests needs no display at all.
  bool listing = false;
  for (int i = 1; i < argc; ++i) listing = listing || std::strcmp(argv[i], "--gtest_list_tests") == 0;
  setenv("QT_QPA_PLATFORM", listing ? "offscreen" : KORVELLE_TEST_QPA, 1);
#endif
  ::testing::InitGoogleTest(&argc, argv);
#ifdef KORVELLE_TEST_GUI
  QApplication app(argc, argv);
#endif
  const int result = RUN_ALL_TESTS();
  korvelle::testing::RunQtEndHooks();
  return result;
}
