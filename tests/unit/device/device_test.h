// Helpers shared by the device model tests.
#ifndef DEVICE_TEST_H
#define DEVICE_TEST_H

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "alert.h"
#include "chip.h"
#include "registry.h"
#include "test_support.h"
#include "vector.h"

// Fatal messages end the process: every death test runs in a fresh process
// of its own, so that the device family it decides is its own too.
[[maybe_unused]] static const bool deviceTestDeathStyle = useThreadsafeDeathTests();

inline std::string inputPath(const std::string &name) {
  return std::string(ZV_TEST_SOURCE_DIR "/unit/device/Inputs/") + name;
}

inline std::string stagedDat(const std::string &name) {
  return std::string(ZV_STAGE_VERSION_DIR "/kor/dat/") + name;
}

// The installation's data directory is the staged one.
inline void useStagedInstallation() {
  ASSERT_EQ(1, reg_set_path(REG_DAT, ZV_STAGE_VERSION_DIR "/kor"));
}

// A device record a test loaded: it stays for the rest of the test program,
// as a program keeps its device for the whole run.
inline chip_info *keepDevice(chip_info *ci) { return keepForTheRun(ci); }

// Loads a device of the installation (or of `file`) by name, expecting it
// to be there.
inline chip_info *loadDevice(const char *name, const char *file = nullptr) {
  chip_info *ci = keepDevice(chipinfo_load_chip(file, name));
  EXPECT_NE(nullptr, ci) << name;
  return ci;
}

// Every device of a chip information file of the installation loads, with
// its register tables, without a message; `expected` lists the devices in
// file order.
inline void expectEveryDeviceLoads(const char *file, const std::vector<std::string> &expected) {
  alert_setWarningLevel(-9);
  captureAlerts();
  std::vector<std::string> names;
  EXPECT_EQ(0, chipinfo_foreach(stagedDat(file).c_str(), &names, [](void *arg, chip_info *ci) {
              static_cast<std::vector<std::string> *>(arg)->push_back(ci->c_name);
              return 0;
            }));
  // Building the register tables checks the SFR and SFRFLD lines too.
  for (const std::string &name : names) {
    chip_info *ci = keepDevice(chipinfo_load(nullptr, name.c_str()));
    ASSERT_NE(nullptr, ci) << name;
    EXPECT_NE(nullptr, chip_findSFR(ci, "STATUS")) << name;
  }
  releaseAlerts();
  alert_setWarningLevel(0);
  EXPECT_EQ("", capturedText());
  EXPECT_FALSE(alert_errorsOccurred());
  EXPECT_EQ(expected, names);
}

// Number (from 1) of the first line of the file that equals the text; 0 when
// there is none.
inline int lineOf(const std::string &file, const std::string &text) {
  std::ifstream in(file);
  std::string line;
  for (int n = 1; std::getline(in, line); ++n)
    if (line == text) return n;
  return 0;
}

// Number of the last line of a section: the line before the next header, or
// the last line of the file.
inline int sectionEnd(const std::string &file, const std::string &section) {
  std::ifstream in(file);
  std::string line;
  int n = 0, last = 0;
  bool inside = false;
  while (std::getline(in, line)) {
    ++n;
    if (!line.empty() && line[0] == '[') {
      if (inside) return n - 1;
      inside = line == "[" + section + "]";
    }
    last = n;
  }
  return inside ? last : 0;
}

// The ranges of a range vector as "lo-hi" texts.
inline std::vector<std::string> rangeTexts(const vector *ranges) {
  std::vector<std::string> out;
  for (uint32_t i = 0; i < vec_size(ranges); ++i) {
    const mem_range *r = static_cast<const mem_range *>(vec_elementAt(ranges, i));
    char buf[40];
    snprintf(buf, sizeof buf, "%X-%X", r->lo, r->hi);
    out.push_back(buf);
  }
  return out;
}

// The same for a vector of ranges the test was given to own: the ranges and
// the vector go.
inline std::vector<std::string> takeRangeTexts(vector *ranges) {
  std::vector<std::string> out = rangeTexts(ranges);
  for (uint32_t i = 0; i < vec_size(ranges); ++i)
    free_ranges(static_cast<mem_range *>(vec_elementAt(ranges, i)));
  vec_destroy(ranges);
  return out;
}

inline std::vector<std::string> rangeTexts(const mem_range *list) {
  std::vector<std::string> out;
  for (; list; list = list->next) {
    char buf[40];
    snprintf(buf, sizeof buf, "%X-%X", list->lo, list->hi);
    out.push_back(buf);
  }
  return out;
}

// A regular expression that matches the text literally.
inline std::string literal(const std::string &text) {
  std::string out;
  for (char c : text) {
    if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos) out += '\\';
    out += c;
  }
  return out;
}

#endif
