#include <gtest/gtest.h>

#include <cstdlib>

// Every test binary knows its build and source trees, and never opens an
// audio device, however ctest was started.
int main(int argc, char** argv) {
  setenv("HT_BUILD_DIR", HT_TEST_BUILD_DIR, 0);
  setenv("HT_SOURCE_DIR", HT_TEST_SOURCE_DIR, 0);
  setenv("ALSOFT_DRIVERS", "null", 0);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
