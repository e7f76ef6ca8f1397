// Helpers of the program-frame unit tests, on top of the shared test
// support (scratch directories, files, message capture).
#ifndef ZV_TEST_FRAME_UTIL_H
#define ZV_TEST_FRAME_UTIL_H

#include "test_support.h"

#include <string>

// The test catalogue in the source tree.
std::string testCatalogue();

// An installation tree inst/ver/kor/dat holding the test catalogue, set as
// the installation of this process (zvinstdir_set).
// `catalogue` replaces the test catalogue's contents when given.
struct TestInstallation {
  ScratchDir dir;
  std::string inst, ver, kor, messages;
  explicit TestInstallation(const char *catalogue = nullptr);
};

#endif
