// The fixture of the code selector's tests: the program model over the
// installation's 18F2A64 with the small test machine description, a few
// global variables and a function, trees built by operator spelling, and
// the code writer's output caught in a file.
#ifndef CGSELECT_SELECT_FIXTURE_H
#define CGSELECT_SELECT_FIXTURE_H

#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "cgmodel_harness.h"

#include "bitset.h"
#include "cg_emit.h"
#include "cg_md.h"
#include "cg_node.h"
#include "cg_regs.h"
#include "cg_run.h"
#include "cg_select.h"
#include "cg_symbol.h"
#include "cg_type.h"

// Nonterminals of test.rules, numbered in the order of their declaration
// after the goals.
enum : uint32_t { NT_WBYTE = 97, NT_ABYTE = 98 };

class SelectTest : public testing::Test {
 protected:
  void SetUp() override {
    cgtest_setup("18F2A64");
    out_ = tmpfile();
    cg_emit.out = out_;
    x = global("_x", cg_types.t_uchar);
    y = global("_y", cg_types.t_uchar);
    w = global("_w", cg_types.t_int);
    w2 = global("_w2", cg_types.t_int);
    f = global("_f", typeDerive(cg_types.t_void, T_FTN));
    cg_run.curFunc = f;
    bitset_copy(&cg_run.funcAvailRegs, reg_classSet(CG_ALLREG));
  }
  void TearDown() override {
    cg_emit.out = nullptr;
    if (out_ != nullptr) fclose(out_);
  }

  static CgSymbol *global(const char *name, CgType *type) { return cgtest_global(name, type); }
  static CgNode *id(CgSymbol *s) {
    CgNode *n = nodeNew();
    n->t_op = ID;
    n->t_sym = s;
    n->t_type = s->s_type;
    return n;
  }
  static CgNode *num(int64_t v, CgType *type) {
    CgNode *n = nodeNewConst(v);
    n->t_type = type;
    return n;
  }
  static CgNode *op(const char *spelling, CgNode *l, CgNode *r = nullptr, CgType *type = nullptr) {
    CgNode *n = nodeNew();
    n->t_op = opFromToken(spelling);
    n->t_left = l;
    n->t_right = r;
    n->t_type = type != nullptr ? type : l != nullptr ? l->t_type : cg_types.t_void;
    return n;
  }
  static bitset *regs(std::initializer_list<uint32_t> numbers) {
    bitset *s = bitset_new();
    for (uint32_t r : numbers) bitset_add(&s, r);
    return s;
  }
  // every register but those given
  static bitset *allBut(std::initializer_list<uint32_t> numbers) {
    bitset *s = bitset_new();
    bitset_copy(&s, reg_classSet(CG_ALLREG));
    for (uint32_t r : numbers) bitset_remove(&s, r);
    return s;
  }

  // What the code writer wrote since the last call.
  std::string output() { return cgtest_takeOutput(out_); }
  // The code of one statement tree.
  std::string code(CgNode *tree) {
    cg_genTree(tree);
    return output();
  }
  static std::vector<int> numbers() {
    std::vector<int> n = cgtest_numbers();
    cgtest_clearMessages();
    return n;
  }

  CgSymbol *x, *y, *w, *w2, *f;
  FILE *out_ = nullptr;
};

#endif
