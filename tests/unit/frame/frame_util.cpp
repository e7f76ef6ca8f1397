#include "frame_util.h"

#include "zvinstdir.h"

#include <gtest/gtest.h>

std::string testCatalogue() {
  return std::string(ZV_TEST_SOURCE_DIR) + "/fixtures/msgs/en_msgs.txt";
}

TestInstallation::TestInstallation(const char *catalogue) {
  inst = dir.file("inst");
  ver = inst + "/ver";
  kor = ver + "/kor";
  messages = kor + "/dat/en_msgs.txt";
  makeDirs(kor + "/dat");
  writeFile(messages, catalogue ? std::string(catalogue) : readFile(testCatalogue()));
  zvinstdir_reset();
  EXPECT_EQ(zvinstdir_set(ver.c_str()), 0);
}

// Death tests run in a new start of the test program, so that the exit
// handlers of a child never see temporary files of the parent.
[[maybe_unused]] static const bool threadsafeDeathTests = useThreadsafeDeathTests();
