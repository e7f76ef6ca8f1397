// The KOR18 machine description's fixed parts and the register model over
// its register block: names of predicates and mode bits, the numbering the
// generic predicates rely on, register and class sets, choices, names and
// register lists, the class trims of the target, and the transition hash.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "cgmodel_harness.h"

#include "bitset.h"
#include "cg_md.h"
#include "cg_node.h"
#include "cg_pred.h"
#include "cg_regs.h"
#include "cg_run.h"
#include "cg_select.h"
#include "cg_type.h"

namespace {

class Kor18Md : public testing::Test {
 protected:
  void SetUp() override {
    cgtest_setup("18F2A64");
    for (uint32_t c = 0; c < CG_CLASSES; ++c) {
      const uint32_t *m = cg_md.regs->members[c];
      saved_.emplace_back(m, m + cg_md.memberCapacity[c]);
    }
  }
  void TearDown() override {
    // the class trims change the tables themselves: undo them
    for (uint32_t c = 0; c < CG_CLASSES; ++c)
      std::copy(saved_[c].begin(), saved_[c].end(), cg_md.regs->members[c]);
  }
  static std::vector<uint32_t> members(uint32_t cls) {
    std::vector<uint32_t> m;
    for (const uint32_t *p = cg_md.regs->members[cls - CG_CLBASE]; *p != 0; ++p) m.push_back(*p);
    return m;
  }
  std::vector<std::vector<uint32_t>> saved_;
};

bitset *setOf(std::initializer_list<uint32_t> regs) {
  bitset *s = bitset_new();
  for (uint32_t r : regs) bitset_add(&s, r);
  return s;
}

TEST_F(Kor18Md, PredicateAndModeNames) {
  EXPECT_STREQ("", cg_predicateName(0));
  EXPECT_STREQ("ISBYTE", cg_predicateName(1));
  EXPECT_STREQ("LFSROK", cg_modeName(11));
  EXPECT_STREQ("EMI_WORD", cg_modeName(20));
  EXPECT_EQ(nullptr, cg_modeName(0));
  EXPECT_EQ(17, cg_modeBit("SPEEDOPT"));
  EXPECT_EQ(-1, cg_modeBit("ISBYTE"));
  EXPECT_STREQ("IS_BOOL_OP", cg_predicateName(291));
  EXPECT_STREQ("", cg_predicateName(292));
}

// The generic evaluator's numbers name the predicates of the list.
TEST_F(Kor18Md, GenericPredicateNumbersMatchTheList) {
  const struct {
    uint32_t number;
    const char *name;
  } cases[] = {
      {PRED_ISBYTE, "ISBYTE"},
      {PRED_REENT, "REENT"},
      {PRED_DELAY3, "DELAY3"},
      {PRED_OPTIM_3S_OR_REENT, "OPTIM_3S_OR_REENT"},
      {PRED_OVERLAP, "OVERLAP"},
      {PRED_OBJ_1_BYTES, "OBJ_1_BYTES"},
      {PRED_OBJ_8_BYTES_UNSIGN, "OBJ_8_BYTES_UNSIGN"},
      {PRED_IN_REWRITE, "IN_REWRITE"},
      {PRED_NULLFPTR, "NULLFPTR"},
      {PRED_USE_SWAPF, "USE_SWAPF"},
      {PRED_THREELOOP, "THREELOOP"},
      {PRED_IS_BOOL_OP, "IS_BOOL_OP"},
  };
  for (const auto &c : cases) EXPECT_STREQ(c.name, cg_predicateName(c.number)) << c.number;
}

TEST_F(Kor18Md, RegisterSets) {
  // fsr0 is fsr0l and fsr0h; allreg is every allocatable basic register
  EXPECT_TRUE(bitset_queryEqual(setOf({2, 3}), reg_classSet(57)));
  EXPECT_EQ(45u, bitset_size(reg_classSet(CG_ALLREG)));
  EXPECT_EQ(45u, cg_md.regs->width[CG_ALLREG]);
  EXPECT_EQ(cg_md.regs->group[0], cg_md.regs->mask[CG_ALLREG]);
  // a class is the union of its members' registers, temporaries aside
  EXPECT_EQ(12u, bitset_size(reg_classSet(91)));
  EXPECT_TRUE(bitset_queryEqual(setOf({105}), reg_classSet(105)));
  EXPECT_EQ(reg_maskSet(0x3), reg_maskSet(0x3));
  EXPECT_TRUE(bitset_queryEqual(setOf({1, 2}), reg_maskSet(0x3)));
  EXPECT_EQ(0u, bitset_size(reg_maskSet(0)));
  // widths
  EXPECT_EQ(2u, cg_md.regs->width[57]);
  EXPECT_EQ(3u, cg_md.regs->width[61]);
  EXPECT_EQ(4u, cg_md.regs->width[78]);
  EXPECT_EQ(8u, cg_md.regs->width[81]);
}

TEST_F(Kor18Md, SetKeysAreSharedByEqualSets) {
  bitset *a = setOf({1, 13, 14}), *b = setOf({14, 13, 1});
  EXPECT_EQ(reg_setKey(a), reg_setKey(b));
  EXPECT_NE(reg_setKey(a), reg_setKey(setOf({1})));
  EXPECT_EQ(nullptr, reg_setKey(nullptr));
}

TEST_F(Kor18Md, RegisterNames) {
  const struct {
    uint64_t n;
    const char *text;
  } cases[] = {
      {1, "wreg"},
      {57, "fsr0"},
      {0, "0"},
      {101, "TEMPREG"},
      {103, "TEMPREG2"},
      {70000, "U11170"},
      {97, "(fsr0|fsr1|fsr2)"},
      {91,
       "(btemp|btemp+1|btemp+2|btemp+3|btemp+4|btemp+5|btemp+6|btemp+7|btemp+8|btemp+9|"
       "btemp+10|btemp+11|TEMPREG1)"},
  };
  for (const auto &c : cases) EXPECT_STREQ(c.text, reg_name(c.n)) << c.n;
}

TEST_F(Kor18Md, RegisterSetNames) {
  const struct {
    std::vector<uint32_t> regs;
    const char *text;
  } cases[] = {
      {{}, "[]"},
      {{2, 3}, "[fsr0]"},
      {{1, 13, 14, 15}, "[wreg+btemp-btemp+2]"},
      {{1, 13, 14}, "[wreg+btemp+btemp+1]"},
      {{47, 48, 49}, "[tblptr]"},
      {{1, 101, 102, 103}, "[wreg+T-T2]"},
  };
  for (const auto &c : cases) {
    bitset *s = bitset_new();
    for (uint32_t r : c.regs) bitset_add(&s, r);
    EXPECT_STREQ(c.text, reg_setName(s));
  }
}

TEST_F(Kor18Md, LongSetNamesEndInMore) {
  bitset *s = bitset_new();
  // every other number: no runs, so every member is written by name
  for (uint32_t r = 1; r < 128; r += 2) bitset_add(&s, r);
  std::string text = reg_setName(s);
  EXPECT_LT(text.size(), static_cast<size_t>(CG_SETNAME_BUFFER));
  EXPECT_EQ("+more...", text.substr(text.size() - 8));
  EXPECT_EQ('[', text[0]);
}

TEST_F(Kor18Md, Choices) {
  bitset *all = bitset_new();
  bitset_copy(&all, reg_classSet(CG_ALLREG));
  bitset *none = bitset_new();
  // a temporary class needs no register
  EXPECT_EQ(104u, reg_choose(none, 104));
  EXPECT_EQ(104u, reg_choosePreferring(none, nullptr, nullptr, 104, true));
  // a register is chosen when it is available
  EXPECT_EQ(1u, reg_choose(all, 1));
  EXPECT_EQ(0u, reg_choose(none, 1));
  EXPECT_EQ(57u, reg_choose(all, 57));
  EXPECT_EQ(0u, reg_choose(setOf({2}), 57));
  // classes: the first member, falling back to the temporary
  EXPECT_EQ(13u, reg_choose(all, 91));
  EXPECT_EQ(14u, reg_choose(setOf({14, 15}), 91));
  EXPECT_EQ(102u, reg_choose(none, 91));
  EXPECT_EQ(0u, reg_choose(none, 97));
  // a lower rank wins over the order of the list
  EXPECT_EQ(57u, reg_choose(all, 97));
  EXPECT_EQ(58u, reg_chooseMember(setOf({4, 5, 8, 9}), 97));
  // a wanted set narrows the choice
  EXPECT_EQ(66u, reg_chooseFor(all, 92, setOf({17})));
  EXPECT_EQ(0u, reg_chooseFor(setOf({13, 14}), 97, setOf({2})));
  EXPECT_EQ(103u, reg_chooseFor(none, 92, setOf({17})));
  // preferring: the member that holds a preferred register
  EXPECT_EQ(66u, reg_choosePreferring(all, setOf({18}), nullptr, 92, false));
  EXPECT_TRUE(reg_classIntersects(setOf({3}), 57));
  EXPECT_FALSE(reg_classIntersects(setOf({4}), 57));
}

TEST_F(Kor18Md, AFailedPreferredChoiceNamesTheClassAsNeeded) {
  bitset_empty(&cg_label.needed);
  EXPECT_EQ(0u, reg_choosePreferring(setOf({13}), nullptr, setOf({2}), 97, true));
  EXPECT_TRUE(bitset_contains(cg_label.needed, 2));
  EXPECT_TRUE(bitset_contains(cg_label.needed, 8));
}

TEST_F(Kor18Md, ExpandedAddsTheBasicParts) {
  bitset *s = nullptr;
  reg_addExpanded(&s, 85);  // w_stat: wreg and status, status of two bits
  EXPECT_TRUE(bitset_queryEqual(setOf({1, 10, 11}), s));
}

TEST_F(Kor18Md, RegisterLists) {
  bitset *s = reg_parseList("wreg, fsr0 prodl]");
  EXPECT_TRUE(bitset_queryEqual(setOf({1, 2, 3, 51}), s));
  EXPECT_TRUE(cgtest_messages().empty());
  EXPECT_EQ(nullptr, reg_parseList(""));
  // bsr may not be named; an unknown name is skipped too
  bitset *t = reg_parseList("bsr,wreg,nosuch");
  EXPECT_TRUE(bitset_queryEqual(setOf({1}), t));
  EXPECT_EQ(std::vector<int>({749, 749}), cgtest_numbers());
}

TEST_F(Kor18Md, ClassTrims) {
  EXPECT_EQ(1, reg_classHasTemps(91));
  EXPECT_EQ(0, reg_classHasTemps(97));
  EXPECT_EQ(1, reg_classHasTemps(103));
  EXPECT_EQ(0, reg_classHasTemps(57));
  // the compiled-stack trims: registers leave, the temporary stays
  EXPECT_TRUE(reg_removeFromClass(92, 68));
  EXPECT_TRUE(reg_removeFromClass(92, 69));
  EXPECT_EQ(std::vector<uint32_t>({64, 65, 66, 67, 103}), members(92));
  EXPECT_FALSE(reg_removeFromClass(92, 68));
  EXPECT_FALSE(reg_removeFromClass(57, 2));
  EXPECT_FALSE(reg_removeFromClass(92, CG_ALLREG));
  // a software stack: the temporary goes, and comes no more back
  EXPECT_TRUE(reg_clearClass(95));
  EXPECT_EQ(std::vector<uint32_t>({78, 79, 80}), members(95));
  EXPECT_EQ(0u, reg_choose(bitset_new(), 95));
  EXPECT_TRUE(reg_removeFromClass(95, 0));
  EXPECT_EQ(std::vector<uint32_t>({78, 79, 80}), members(95));
  EXPECT_FALSE(reg_clearClass(57));
}

TEST_F(Kor18Md, TemporariesOfAnExpression) {
  CgNode *n = nodeNew();
  n->t_type = cg_types.t_long;
  cg_run.tempBytes = 0;
  EXPECT_EQ(101u, cg_allocTemp(n, 101));  // 4 bytes at offset 0
  EXPECT_EQ(105u, cg_allocTemp(n, 103));  // 2 bytes at offset 4
  EXPECT_EQ(6u, cg_run.tempBytes);
  n->t_type = nullptr;
  EXPECT_EQ(107u, cg_allocTemp(n, 101));  // at least one byte
}

// A value in a temporary lies in its function's temporary area, which the
// compiled stack may place in a numbered bank.  Every instruction of a
// template that names such an operand (written with escape 2) must have
// selected that bank in the same template, after any selection for another
// operand and after any call: the bank the previous code left is unknown.
TEST_F(Kor18Md, TemporaryOperandsSelectTheirBank) {
  // rbyte, rword, rtri, rlong and rllong: values in temporaries
  const std::set<uint32_t> inTemporary = {99, 100, 123, 124, 131};
  std::vector<std::string> faults;
  for (uint32_t i = 1; i < cg_md.patternCount; ++i) {
    const CgPattern &p = cg_md.patterns[i];
    if (p.code == nullptr) continue;
    uint32_t left = p.op >= CG_NT_FIRST ? p.op : p.left;
    std::set<char> temps;
    if (inTemporary.count(left) != 0) temps.insert('L');
    if (inTemporary.count(p.right) != 0) temps.insert('R');
    if (temps.empty()) continue;
    std::set<char> selected;
    const char *c = p.code;
    for (const char *line = c; *line != '\0';) {
      const char *end = line + strcspn(line, "\n\r");
      std::string text(line, end);
      if (text.find("call") != std::string::npos) selected.clear();
      for (size_t k = 0; k + 2 < text.size(); ++k) {
        if (text[k] != 'E' || !isdigit(static_cast<unsigned char>(text[k + 1]))) continue;
        size_t d = k + 1;
        uint32_t escape = 0;
        while (d < text.size() && isdigit(static_cast<unsigned char>(text[d])))
          escape = escape * 10 + static_cast<uint32_t>(text[d++] - '0');
        if (d >= text.size()) break;
        char side = text[d];
        if (escape == 1 || escape == 34)
          selected = temps.count(side) != 0 ? temps : std::set<char>{side};
        else if (escape == 3)
          selected = temps;
        else if (escape == 2 && temps.count(side) != 0 && selected.count(side) == 0)
          faults.push_back(std::to_string(i) + ": " + text);
        k = d;
      }
      line = *end != '\0' ? end + 1 : end;
    }
  }
  std::string list;
  for (const std::string &f : faults) list += "\n  pattern " + f;
  EXPECT_TRUE(faults.empty()) << "lines without their temporary's bank:" << list;
}

TEST_F(Kor18Md, StatementLookups) {
  // assignments, branches and labels are statements; so is a lone constant
  // (what a folded "&&" or "||" leaves after its stores), which selects a
  // rule that writes nothing
  EXPECT_NE(0, cg_matchState(CG_GOAL_STATEMENT, opFromToken("=")));
  EXPECT_NE(0, cg_matchState(CG_GOAL_STATEMENT, opFromToken("$")));
  EXPECT_NE(0, cg_matchState(CG_GOAL_STATEMENT, opFromToken(":U")));
  EXPECT_NE(0, cg_matchState(CG_GOAL_STATEMENT, CONST));
  EXPECT_EQ(0, cg_matchState(CG_NT_LAST + 1, CONST));  // pattern 0 is never named
  CgNode *n = nodeNewConst(1);
  EXPECT_NE(LT_NOMATCH, cg_select(n, CG_GOAL_STATEMENT, reg_classSet(CG_ALLREG)));
}

}  // namespace
