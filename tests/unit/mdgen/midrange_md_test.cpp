// The mid-range machine description as the build generates it: the figures
// the generic selector is compiled with, the register block, the predicate
// and mode-bit names, the generic predicates found by name in the
// mid-range numbering, and the automaton's lookup (hash probing, candidate
// runs ending in a negated entry, pattern references above the
// nonterminals).
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "cg_md.h"
#include "cg_optable.h"
#include "cg_pred.h"
#include "md_predicates.h"

namespace {

uint32_t op(const char *spelling) {
  for (uint32_t i = 1; i < CG_OPTABLE_SIZE; ++i)
    if (strcmp(spelling, cgOpTable[i].spelling) == 0) return i;
  ADD_FAILURE() << "no operator " << spelling;
  return 0;
}

uint64_t bit(uint32_t reg) { return uint64_t{1} << (reg - 1); }

TEST(MidrangeMd, FiguresOfTheBuild) {
  EXPECT_EQ(CG_NT_FIRST, 97u);
  EXPECT_EQ(CG_NT_LAST, 381u);
  EXPECT_EQ(cg_patternOfNonterminal(382), 0u);
  EXPECT_EQ(CG_GOAL_STATEMENT, 97u);
  EXPECT_EQ(CG_HASH_SLOTS, 13237u);
  EXPECT_EQ(CG_PATTERN_PREDICATES, 4u);
  EXPECT_EQ(CG_PREDICATE_COUNT, 225u);
  EXPECT_EQ(CG_ALLREG, 87u);
  EXPECT_EQ(CG_CLBASE, 89u);
  EXPECT_EQ(CG_MAXREG, 99u);
  // 99 + n is a temporary of n bytes: the classes end in 100 (one byte)
  // up to 107 (eight bytes).
  EXPECT_EQ(CG_TEMPREG, 99u);
  EXPECT_EQ(cg_md.patterns[0].code, nullptr);
  EXPECT_EQ(cg_md.patterns[0].op, 0u);
}

TEST(MidrangeMd, RegisterBlock) {
  const CgRegDesc &r = *cg_md.regs;
  EXPECT_STREQ(r.name[1], "wreg");
  EXPECT_STREQ(r.name[9], "status,2");
  EXPECT_STREQ(r.name[11], "btemp+0");
  EXPECT_STREQ(r.name[22], "btemp+11");
  EXPECT_STREQ(r.name[23], "___BTEMP12");
  EXPECT_STREQ(r.name[54], "___BTEMP43");
  EXPECT_STREQ(r.name[86], "cstack");
  // the basic registers own bit r-1, the compiled stack bit 56
  EXPECT_EQ(r.mask[1], bit(1));
  EXPECT_EQ(r.mask[56], bit(56));
  EXPECT_EQ(r.mask[86], uint64_t{1} << 56);
  // composites by their parts
  EXPECT_EQ(r.mask[57], bit(9) | bit(10));
  EXPECT_EQ(r.mask[64], bit(12) | bit(13));                      // wtemp6: btemp+1/2
  EXPECT_EQ(r.mask[73], bit(13) | bit(14) | bit(15) | bit(16));  // ltemp3: btemp+2..5
  EXPECT_EQ(r.mask[74], (bit(30) << 1) - bit(23));               // lltemp0: ___BTEMP12..19
  EXPECT_EQ(r.mask[79], bit(4) | bit(5));
  EXPECT_EQ(r.mask[80], bit(6) | bit(7));
  EXPECT_EQ(r.mask[83], bit(2) | bit(3) | bit(12));
  EXPECT_EQ(r.mask[85], bit(1) | bit(56));
  // allreg: every basic register but bsr and pc, and the compiled stack
  uint64_t basics = (bit(56) << 1) - 1;
  EXPECT_EQ(r.mask[87], (basics & ~bit(8) & ~bit(55)) | (uint64_t{1} << 56));
  EXPECT_TRUE(r.rank[8] & RANK_UNNAMED);
  EXPECT_TRUE(r.rank[55] & RANK_UNNAMED);
}

TEST(MidrangeMd, ClassesTryTheirMembersInOrderThenATemporary) {
  const CgRegDesc &r = *cg_md.regs;
  auto members = [&](uint32_t cls) {
    std::string s;
    for (const uint32_t *m = r.members[cls - CG_CLBASE]; *m != 0; ++m)
      s += (s.empty() ? "" : " ") + std::to_string(*m);
    return s;
  };
  EXPECT_EQ(members(89), "11 12 13 14 15 16 17 18 19 20 21 22 100");
  EXPECT_EQ(members(90), "59 60 58 61 62 63 101");
  EXPECT_EQ(members(91), "65 66 67 68 102");
  EXPECT_EQ(members(92), "70 71 72 73 103");
  EXPECT_EQ(members(93), "74 75 76 77 107");
  EXPECT_EQ(members(94), "78");
  EXPECT_EQ(members(95), "78 79");
  EXPECT_EQ(members(96), "79 78");
  EXPECT_EQ(members(97), "81 82");
  EXPECT_EQ(members(98), "11 12 13 14 15 16 17 18 19 20 21 22");
}

TEST(MidrangeMd, PredicateAndModeNames) {
  EXPECT_STREQ(cg_predicateName(0), "");
  EXPECT_STREQ(cg_predicateName(1), "ISBYTE");
  EXPECT_STREQ(cg_predicateName(3), "RETV_IN_WREG");
  EXPECT_STREQ(cg_predicateName(225), "IS_BOOL_OP");
  EXPECT_STREQ(cg_predicateName(226), "");
  EXPECT_EQ(cg_modeName(0), nullptr);
  EXPECT_EQ(cg_modeName(2), nullptr);
  EXPECT_STREQ(cg_modeName(3), "GLOBOPT");
  EXPECT_EQ(cg_modeBit("AUTOSTATIC"), 4);
  EXPECT_EQ(cg_modeBit("KOR14"), 9);
  EXPECT_EQ(cg_modeBit("KOR14E"), 10);
  EXPECT_EQ(cg_modeBit("KOR12COM"), 17);
  EXPECT_EQ(cg_modeBit("LFSROK"), -1);  // a KOR18 bit
}

// The generic evaluator's predicates take the numbers of this build's list;
// a generic name the list lacks lies beyond it, where no rule can ask it.
TEST(MidrangeMd, GenericPredicatesTakeTheBuildsNumbers) {
  static_assert(PRED_ISBYTE == 1 && PRED_OBJ_1_BYTES == 53);
  static_assert(PRED_REENT == 2);
  static_assert(static_cast<uint32_t>(PRED_WORD) == KP_WORD && PRED_WORD == 5);
  static_assert(PRED_DWORD == 8 && PRED_QWORD == 9);
  static_assert(PRED_STACKID == 77 && PRED_IN_REWRITE == 80);
  static_assert(PRED_IS_BOOL == 224 && PRED_IS_BOOL_OP == 225);
  static_assert(PRED_OBJ_3_BYTES_UNSIGN > CG_PREDICATE_COUNT);
  static_assert(PRED_OBJ_LESSTHAN_256_BYTES > CG_PREDICATE_COUNT);
  static_assert(PRED_OBJ_3_BYTES_UNSIGN != PRED_OBJ_LESSTHAN_256_BYTES);
  SUCCEED();
}

// Every run of candidates ends in a negated entry; a lookup finds the run
// of a goal at an operator, and a reference above the nonterminals names
// its pattern directly.
TEST(MidrangeMd, AutomatonLookup) {
  int32_t run = cg_matchState(CG_GOAL_STATEMENT, op("="));
  ASSERT_GT(run, 0);
  uint32_t count = 0;
  const int16_t *c = cg_md.candidates + run;
  for (; *c > 0; ++c) {
    EXPECT_EQ(cg_md.patterns[*c].op, op("="));
    ++count;
  }
  EXPECT_EQ(cg_md.patterns[-*c].op, op("="));
  EXPECT_GE(count, 4u);  // the zero and constant stores come first
  EXPECT_EQ(cg_md.candidates[0], 0);
  // nothing derives a statement from a constant
  EXPECT_EQ(cg_matchState(CG_GOAL_STATEMENT, op("CONST")), 0);
  // a single candidate comes back negated
  int32_t jump = cg_matchState(CG_GOAL_STATEMENT, op("$U"));
  ASSERT_LT(jump, 0);
  uint32_t p = static_cast<uint32_t>(-jump);
  EXPECT_EQ(cg_md.patterns[p].op, op("$U"));
  EXPECT_EQ(cg_matchState(CG_NT_LAST + 1 + p, op("$U")), -static_cast<int32_t>(p));
  EXPECT_EQ(cg_matchState(CG_NT_LAST + 1 + p, op("=")), 0);
  // the templates are the mid-range instructions: a call by name comes
  // before the call through a function pointer
  int32_t call = cg_matchState(CG_GOAL_STATEMENT, op("("));
  ASSERT_GT(call, 0);
  EXPECT_STREQ(cg_md.patterns[cg_md.candidates[call]].code, "fcall SNE60N");
  EXPECT_LT(cg_md.candidates[call + 1], 0);
}

}  // namespace
