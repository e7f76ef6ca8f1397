// Helpers shared by the program-frame unit tests.
#ifndef ZV_TEST_FRAME_UTIL_H
#define ZV_TEST_FRAME_UTIL_H

#include <string>
#include <vector>

// A scratch directory below /tmp, removed with everything in it when the
// object goes.
struct ScratchDir {
  ScratchDir();
  ~ScratchDir();
  std::string path;
  std::string file(const std::string &name) const { return path + "/" + name; }
};

void writeFile(const std::string &path, const std::string &contents);
std::string readFile(const std::string &path);
void makeDirs(const std::string &path);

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

// Collects the message lines of the message system (alert_setFunc).
void captureAlerts();
std::vector<std::string> &capturedAlerts();
std::string capturedText();

#endif
