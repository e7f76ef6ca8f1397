// The fixture of the storage tests: a fresh program model over the
// installation's 18F2A64 (or another device) with the KOR18 target's
// storage state cleared.
#ifndef CGSTORAGE_STORAGE_TEST_H
#define CGSTORAGE_STORAGE_TEST_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cgmodel_harness.h"

#include "cg_symbol.h"
#include "cg_type.h"

inline CgSymbol *global(const char *name, CgType *type) { return cgtest_global(name, type); }

class StorageTest : public testing::Test {
 protected:
  void SetUp() override { cgtest_setup(device()); }
  virtual const char *device() const { return "18F2A64"; }

  // The numbers of the messages given so far, then forgets them.
  static std::vector<int> takeNumbers() {
    std::vector<int> n = cgtest_numbers();
    cgtest_clearMessages();
    return n;
  }
};

#endif
