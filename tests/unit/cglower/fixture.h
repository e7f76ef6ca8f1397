// The fixture of the lowering tests: a fresh program model over the
// installation's 18F2A64 with optimisation on, a function being compiled,
// and objects of every integer width the rewrites are checked at.
#ifndef CGLOWER_FIXTURE_H
#define CGLOWER_FIXTURE_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cgmodel_harness.h"
#include "interp.h"

#include "cg_node.h"
#include "cg_optim.h"
#include "cg_run.h"
#include "cg_symbol.h"
#include "cg_type.h"
#include "pcode.h"
#include "records.h"
#include "vector.h"

class LowerTest : public testing::Test {
 protected:
  void SetUp() override {
    cgtest_setup("18F2A64");
    cg_run.optLevel = 9;
    // objects named by their type: c, uc (8 bits), a, b, u (16), m, um
    // (24), l, ul (32)
    const char *vars[][2] = {{"_c", "c"}, {"_uc", "uc"}, {"_a", "i"},    {"_b", "i"}, {"_x", "i"},
                             {"_y", "i"}, {"_u", "ui"},  {"_v", "ui"},   {"_m", "m"}, {"_um", "um"},
                             {"_l", "l"}, {"_ul", "ul"}, {"_uc2", "uc"}, {"_c2", "c"}};
    for (auto &v : vars) cgtest_global(v[0], typeFromString(v[1]));
    fn = cgtest_global("_f", typeFromString("(i"));
    fn->s_track |= TR_FUNCTION;
    fn->s_paramlist = vec_new();
    cg_run.curFunc = fn;
  }
  void TearDown() override { cg_run.curFunc = nullptr; }

  // A tree read from prefix p-code.
  static CgNode *tree(const std::string &text) {
    PcodeInput in = pcodeTextInput(text.c_str());
    return treeRead(&in);
  }
  static std::vector<int> numbers() {
    std::vector<int> n = cgtest_numbers();
    cgtest_clearMessages();
    return n;
  }
  CgSymbol *fn = nullptr;
};

#endif
