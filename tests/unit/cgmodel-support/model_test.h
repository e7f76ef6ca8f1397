// The fixture of the program model's tests: a fresh model over the
// installation's 18F2A64 (or another device) for every test.
#ifndef CGMODEL_MODEL_TEST_H
#define CGMODEL_MODEL_TEST_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cgmodel_harness.h"

#include "cg_symbol.h"
#include "cg_type.h"

// A global variable or function of that p-code name and type.
inline CgSymbol *global(const char *name, CgType *type) { return cgtest_global(name, type); }

class ModelTest : public testing::Test {
 protected:
  void SetUp() override { cgtest_setup(device()); }
  virtual const char *device() const { return "18F2A64"; }

  // The numbers of the messages given so far, then forgets them.
  static std::vector<int> takeNumbers() {
    std::vector<int> n = cgtest_numbers();
    cgtest_clearMessages();
    return n;
  }
  static std::string allMessages() {
    std::string all;
    for (const std::string &l : cgtest_messages()) all += l;
    return all;
  }
};

#endif
