#include "frame_util.h"

#include "alert.h"
#include "osdep.h"
#include "zvinstdir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

ScratchDir::ScratchDir() {
  char name[] = "/tmp/zvframe-test-XXXXXX";
  if (mkdtemp(name)) path = name;
  EXPECT_FALSE(path.empty());
}

ScratchDir::~ScratchDir() {
  if (!path.empty()) osdep_removeTree(path.c_str());
}

void writeFile(const std::string &path, const std::string &contents) {
  std::ofstream out(path, std::ios::binary);
  out << contents;
}

std::string readFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void makeDirs(const std::string &path) { ASSERT_EQ(osdep_mkdirs(path.c_str()), 0) << path; }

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

static std::vector<std::string> lines;

static void collect(const char *line) { lines.emplace_back(line); }

void captureAlerts() {
  lines.clear();
  alert_setFunc(collect);
}

std::vector<std::string> &capturedAlerts() { return lines; }

std::string capturedText() {
  std::string all;
  for (const std::string &l : lines) all += l;
  return all;
}

// Death tests run in a fresh copy of the test program, so that the exit
// handlers of a child never see temporary files of the parent.
static const bool deathTestStyle = [] {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  return true;
}();
