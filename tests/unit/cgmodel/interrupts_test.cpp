// Interrupt levels: level masks and prefixes, the level lists with their
// messages, the options and the instances of functions per level.
#include <string>

#include "model_test.h"

#include "cg_funcrec.h"
#include "cg_node.h"
#include "cg_point.h"
#include "cg_run.h"
#include "cg_symbol.h"
#include "cg_type.h"
#include "hash.h"
#include "interrupts.h"
#include "kor18.h"
#include "stringcache.h"
#include "vector.h"

namespace {

// Exercises the interrupt-level bookkeeping on function symbols made in memory. A level appears in
// two forms: as a bit in a mask (1 for ordinary code, 2 and 4 for interrupts) and as a number (0,
// 1, 2) that indexes the level lists and s_copies. The first tests enter functions through
// int_addFunction and then look at the lists, masks and messages. The later ones set symbol fields
// by hand and ask for suffixes, options and the instance or copy a level needs. The level in force
// is global state in cg_run.curIntLevel, so a test sets it before the call that depends on it.
class Levels : public ModelTest {};

const uint64_t INTERRUPT = 0x10, LOW_PRIORITY = 0x2000;

// The qualifiers go on the function type itself, not on its void result, because that is where the
// level code looks for them.
CgSymbol *function(const char *name, uint64_t quals = 0) {
  return global(name, typeAddQual(typeDerive(cg_types.t_void, T_FTN), quals));
}

// Enters a function in its level's list as opening its body does.
uint32_t enter(CgSymbol *fn) {
  // Starting again from the ordinary level makes the returned mask the choice of int_addFunction:
  // 2 for a low-priority interrupt function, 4 for another interrupt function.
  cg_run.curIntLevel = 1;
  int_addFunction(fn);
  return cg_run.curIntLevel;
}

TEST_F(Levels, InterruptFunctionsRunAtTheirPriority) {
  CgSymbol *low = function("_low", INTERRUPT | LOW_PRIORITY);
  CgSymbol *high = function("_high", INTERRUPT);
  EXPECT_EQ(2u, enter(low));
  EXPECT_EQ(4u, enter(high));
  EXPECT_STREQ("i1", int_levelSuffix(2));
  EXPECT_STREQ("i2", int_levelSuffix(4));
  EXPECT_STREQ("", int_levelSuffix(1));
  // One bit for each level that got an interrupt function: 2 | 4 = 6.
  EXPECT_EQ(6u, int_getLevelMask());
  ASSERT_NE(nullptr, int_getLevelFuncs(1));
  EXPECT_EQ(low, vec_elementAt(int_getLevelFuncs(1), 0));
  EXPECT_EQ(high, vec_elementAt(int_getLevelFuncs(2), 0));
  EXPECT_EQ(1u, int_getLevelInfo(1)->i_level);
  EXPECT_STREQ("i1", int_getLevelInfo(1)->prefix);
  EXPECT_EQ(1u, int_levelOf(low));
  EXPECT_EQ(2u, int_levelOf(high));
  EXPECT_EQ(0u, int_levelOf(function("_other")));
  EXPECT_EQ(1u, low->s_refs);
  vector *all = int_getAllISRs();
  EXPECT_EQ(2u, vec_size(all));
  EXPECT_EQ("", allMessages());
}

TEST_F(Levels, OrdinaryFunctionsEnteredGoToLevelOne) {
  CgSymbol *fn = function("_asmEntry");
  // The function moves from mask 1 to mask 2 and is listed at level 1, yet the level mask stays 0
  // because it is no interrupt function.
  EXPECT_EQ(2u, enter(fn));
  EXPECT_EQ(0u, int_getLevelMask());
  EXPECT_EQ(fn, vec_elementAt(int_getLevelFuncs(1), 0));
}

TEST_F(Levels, MaskAndLevelErrors) {
  CgSymbol *fn = function("_twoLevels");
  // 6 holds the bits of both interrupt levels, but a function can be entered at one only.
  cg_run.curIntLevel = 6;
  int_addFunction(fn);
  EXPECT_EQ(std::vector<int>{692}, takeNumbers());
  // 8 would be level 3, above the two levels there are. takeNumbers has removed the earlier
  // message, so only the new one is compared.
  cg_run.curIntLevel = 8;
  int_addFunction(function("_tooHigh"));
  EXPECT_EQ(std::vector<int>{1179}, takeNumbers());
}

TEST_F(Levels, TwoInterruptFunctionsAtOneLevelWithoutAVectorTable) {
  enter(function("_first", INTERRUPT));
  enter(function("_second", INTERRUPT));
  EXPECT_EQ(std::vector<int>{1506}, takeNumbers());
  EXPECT_EQ(0x5u, kor18.vectorUseMask);
  // Alone at level 1, this one brings no message and only adds its bit: 5 | 2 = 7.
  enter(function("_slow", INTERRUPT | LOW_PRIORITY));
  EXPECT_EQ(0x7u, kor18.vectorUseMask);
  EXPECT_EQ("", allMessages());
}

class VectorTableDevice : public ModelTest {
  const char *device() const override { return "18F4X128"; }
};

TEST_F(VectorTableDevice, TwoInterruptFunctionsAtOneLevelAreAllowed) {
  enter(function("_first", INTERRUPT));
  enter(function("_second", INTERRUPT));
  EXPECT_EQ("", allMessages());
  // Both functions stay in the list of level 2, in contrast to the message the same pair causes on
  // the default device.
  EXPECT_EQ(2u, vec_size(int_getLevelFuncs(2)));
  EXPECT_EQ(0u, kor18.vectorUseMask);
}

TEST_F(Levels, InterruptFunctionsByQualifierSpecifierOrAttribute) {
  EXPECT_TRUE(int_isISR(function("_q", INTERRUPT)));
  EXPECT_FALSE(int_isISR(function("_plain")));
  CgSymbol *attr = function("_attr");
  // This function has no interrupt qualifier; the entry in its attribute table must be enough.
  attr->s_attrs = hash_new(5, hash_string, hash_stringCompare);
  static CgAttribute interrupt{cache_string("__interrupt"), nullptr, nullptr};
  hash_insert(attr->s_attrs, interrupt.at_kind, &interrupt);
  EXPECT_TRUE(int_isISR(attr));
  CgSymbol *obj = symLookup("_obj");
  // The same qualifier on an int does not count, since the type has to be a function.
  obj->s_type = typeAddQual(cg_types.t_int, INTERRUPT);
  EXPECT_FALSE(int_isISR(obj));
  EXPECT_TRUE(int_isMain(function("_main")));
  EXPECT_FALSE(int_isMain(function("_mainly")));
}

TEST_F(Levels, LowestAndHighestLevels) {
  CgSymbol *fn = function("_f");
  fn->s_ointlevel = 1;
  EXPECT_EQ(1u, int_lowestLevel(fn));
  // Both queries answer with a bit, not a level number: 6 is 2 | 4, so the lowest is 2 and the
  // highest 4.
  fn->s_ointlevel = 6;
  EXPECT_EQ(2u, int_lowestLevel(fn));
  EXPECT_EQ(4u, int_highestLevel(fn));
  fn->s_ointlevel = 3;
  EXPECT_EQ(2u, int_highestLevel(fn));
}

TEST_F(Levels, SuffixesOfFunctionsAndTheCurrentLevel) {
  CgSymbol *fn = function("_f");
  EXPECT_STREQ("", symLevelSuffix(fn));
  // 5 is 1 | 4: as ordinary code is included, there is no suffix. 6 lacks that bit and takes the
  // suffix of its lowest level.
  fn->s_intlevel = 5;
  EXPECT_STREQ("", symLevelSuffix(fn));
  fn->s_intlevel = 6;
  EXPECT_STREQ("i1", symLevelSuffix(fn));
  // This compares addresses, so repeated calls must return the same string.
  EXPECT_EQ(symLevelSuffix(fn), symLevelSuffix(fn));
  fn->s_intlevel = 4;
  EXPECT_STREQ("i2", symLevelSuffix(fn));

  cg_run.curFunc = fn;
  cg_run.curIntLevel = 4;
  EXPECT_STREQ("i2", int_currentSuffix());
  cg_run.curIntLevel = 1;
  EXPECT_STREQ("", int_currentSuffix());
  cg_run.curIntLevel = 2;
  fn->s_track |= TR_REENTRANT;
  EXPECT_STREQ("", int_currentSuffix());
  // The flag has to go first, or it would hide whether the table of assembly entry names
  // suppresses the suffix by itself.
  fn->s_track = 0;
  cg_run.asmEntryNames = hash_new(13, hash_string, hash_stringCompare);
  hash_insert(cg_run.asmEntryNames, fn->s_basename, reinterpret_cast<void *>(1));
  EXPECT_STREQ("", int_currentSuffix());
}

TEST_F(Levels, Options) {
  EXPECT_EQ(-3, int_getIvtInit());
  struct Case {
    const char *text;
    int32_t value;
  } ivt[] = {{"default", -1}, {"none", -2}, {"1A", 26}, {"0", 0}};
  // Numbers are read as hexadecimal, so 1A gives 16 + 10 = 26, while the words map to negative
  // values that no address can equal.
  for (const Case &c : ivt) {
    int_setIvtInit(c.text);
    EXPECT_EQ(c.value, int_getIvtInit()) << c.text;
  }
  int_setInterruptsOption("64");
  EXPECT_EQ(6u, int_getLevelMask());
  int_setInterruptsOption("7");
  EXPECT_EQ(6u, int_getLevelMask());

  EXPECT_EQ(UNDEFINT_UNKNOWN, int_getUndefHandling());
  EXPECT_EQ(UNDEFINT_SWBP, int_setUndefHandling("SWBP"));
  // An unknown name leaves the setting as it was and returns it. Case does not matter, as SWBP and
  // selfjmp show.
  EXPECT_EQ(UNDEFINT_SWBP, int_setUndefHandling("nothing"));
  EXPECT_STREQ("software breakpoint instruction", int_getUndefDesc());
  EXPECT_STREQ("swbp", int_getUndefName());
  EXPECT_EQ(UNDEFINT_SELFJMP, int_setUndefHandling("selfjmp"));

  EXPECT_FALSE(int_getIndirCalls());
  int_setIndirCalls();
  EXPECT_TRUE(int_getIndirCalls());
}

TEST_F(Levels, InstancesOfFunctionsPerLevel) {
  CgSymbol *fn = function("_helper");
  CgSymbol *copy = function("i2_helper");
  fn->s_copies = vec_new();
  // The index is the level number, so place 2 serves mask 4.
  vec_setAt(fn->s_copies, copy, 2);
  EXPECT_EQ(fn, funcInstanceForLevel(fn, 4));  // graph not complete yet
  cg_points.pointGraphCompleted = 1;
  EXPECT_EQ(copy, funcInstanceForLevel(fn, 4));
  // No copy was stored for level 1, so the function itself stands in.
  EXPECT_EQ(fn, funcInstanceForLevel(fn, 2));
  EXPECT_EQ(fn, funcInstanceForLevel(fn, 1));

  // Parameters map to the instance's parameters.
  CgSymbol *param = symNew(), *copyParam = symNew();
  param->s_storage = copyParam->s_storage = ST_PARAM;
  param->s_owner = fn;
  copyParam->s_owner = copy;
  fn->s_paramlist = vec_new();
  copy->s_paramlist = vec_new();
  vec_add(fn->s_paramlist, param);
  vec_add(copy->s_paramlist, copyParam);
  // nodeNewId itself swaps in the instance for the current level, for parameters as well as
  // functions.
  cg_run.curIntLevel = 4;
  EXPECT_EQ(copyParam, nodeNewId(param)->t_sym);
  EXPECT_EQ(copy, nodeNewId(fn)->t_sym);
}

TEST_F(Levels, WhichFunctionsNeedACopy) {
  CgSymbol *fn = function("_shared");
  CgFuncRec rec{};
  rec.f_pragmaLevels = 4;
  // 5 is 1 | 4: the function is used by ordinary code, its home, and at level 2, which therefore
  // needs a copy.
  fn->s_intlevel = 5;
  fn->s_homelevel = 1;
  EXPECT_FALSE(funcNeedsLevelCopy(fn, 4));  // no body
  fn->s_funcrec = &rec;
  EXPECT_TRUE(funcNeedsLevelCopy(fn, 4));
  EXPECT_FALSE(funcNeedsLevelCopy(fn, 5));  // all its levels are in the mask
  fn->s_track = TR_REENTRANT;
  EXPECT_FALSE(funcNeedsLevelCopy(fn, 4));
  fn->s_track = 0;
  // With its home at the level asked for, the function itself serves there.
  fn->s_homelevel = 4;
  EXPECT_FALSE(funcNeedsLevelCopy(fn, 4));
  EXPECT_EQ(1u, funcEffectiveLevel(fn, 1));
  EXPECT_EQ(1u, funcEffectiveLevel(fn, 4));  // the pragma allows level 2
  EXPECT_EQ(2u, funcEffectiveLevel(fn, 2));
  // The result is the common part of the two masks: 5 & 6 = 4.
  EXPECT_EQ(4u, func_hasIntLevel(fn, 6));
}

TEST_F(Levels, LevelArithmetic) {
  EXPECT_FALSE(int_isMultiBit(4));
  EXPECT_TRUE(int_isMultiBit(6));
  EXPECT_FALSE(int_isMultiBit(0));
  // The number is the position of the bit, so mask 4 gives 2.
  EXPECT_EQ(0u, int_levelNumber(1));
  EXPECT_EQ(2u, int_levelNumber(4));
}

}  // namespace
