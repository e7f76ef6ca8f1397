// Expression, string and initialiser records: tokens made into nodes,
// trees read in prefix form with path tokens, the node sequences of a
// function's expressions with their label numbers, string literals with
// their numbering and merging, and initialisers with their zero rules,
// array dimensions and the checks across modules.
#include <cstring>
#include <string>

#include "model_test.h"

#include "alert.h"
#include "cg_build.h"
#include "cg_funcrec.h"
#include "cg_node.h"
#include "cg_run.h"
#include "cg_symbol.h"
#include "cg_type.h"
#include "mach.h"
#include "pcode.h"
#include "pragma.h"
#include "records.h"
#include "vector.h"

namespace {

// Expressions are tested in two ways. Single ones go through read, which parses a text straight
// into a tree and needs no declarations around it. Whole records go through cgtest_readText, which
// leaves its results in shared tables: node sequences in the function records, literals in
// cg_strings, initialisers at their variables. Strings need an order of calls: stringsEndInput
// between two modules keeps their numbers apart, and mergeStrings comes after all literals are
// read.
class Exprs : public ModelTest {
 protected:
  // The input is replaced as a whole on each call, so base must be set after that assignment or it
  // would be lost. It matters just for texts with path tokens.
  CgNode *read(const char *text, CgNode *base = nullptr) {
    input = pcodeTextInput(text);
    input.base = base;
    return treeRead(&input);
  }
  PcodeInput input{};
};

const std::string HEADER = "Version 3.2 MORVEN Software Intermediate Code\n\"1 e.c\n";

// The index is not checked; the entry belongs to the list and must not be freed by the caller.
PcodeString *stringAt(vector *v, uint32_t i) {
  return static_cast<PcodeString *>(vec_elementAt(v, i));
}

TEST_F(Exprs, ConstantsWithQualifierLetters) {
  CgNode *c = read("-12C");
  ASSERT_EQ(CONST, c->t_op);
  EXPECT_EQ(-12, c->t_val);
  EXPECT_TRUE(typeQualBits(c->t_type) & cg_target.constQual);
  CgNode *plain = read("12");
  EXPECT_EQ(cg_types.t_long, plain->t_type);
  // The first dot marks a floating constant and the rest is its value, so the token .2.5 means
  // 2.5.
  CgNode *f = read(".2.5");
  ASSERT_EQ(FCONST, f->t_op);
  EXPECT_DOUBLE_EQ(2.5, f->t_fval);
  EXPECT_EQ(cg_types.t_double, f->t_type);
  EXPECT_EQ(TYPE, read("`*c")->t_op);
  EXPECT_EQ("", allMessages());
}

TEST_F(Exprs, TreesAreBuiltThroughBuildtree) {
  // No declaration record is read here, so the symbol gets its type by hand; the type of the sum
  // is derived from it.
  symLookup("_a")->s_type = cg_types.t_int;
  // The arrow is a conversion in prefix form: its operands are the constant 1 and the type int.
  CgNode *t = read("+ _a -> 1 `i");
  ASSERT_EQ(OP_ADD, t->t_op);
  EXPECT_EQ(ID, t->t_left->t_op);
  EXPECT_EQ(cg_types.t_int, t->t_type);
  EXPECT_EQ(2u, t->t_need);
  // An unknown operator is 730 and skipped; a record other than a
  // declaration inside a tree is fatal 1121.
  CgNode *skipped = read("@@ 7");
  EXPECT_EQ(CONST, skipped->t_op);
  EXPECT_EQ(std::vector<int>{730}, takeNumbers());
  EXPECT_EXIT(
      {
        alert_setFunc(nullptr);
        read("+ [p 1");
      },
      testing::ExitedWithCode(1), "expression error");
  // A declaration may stand inside a tree.
  CgNode *d = read("[v _inner `i ~T0 @X0 1 e ] _inner");
  ASSERT_EQ(ID, d->t_op);
  EXPECT_EQ(cg_types.t_int, d->t_sym->s_type);
  // The end of the input inside a tree: no tree, message 714.
  EXPECT_EQ(nullptr, read("+ _a"));
  EXPECT_EQ(std::vector<int>{714}, takeNumbers());
}

TEST_F(Exprs, PathTokensCopyFromTheBaseTree) {
  symLookup("_x")->s_type = cg_types.t_int;
  symLookup("_y")->s_type = cg_types.t_int;
  // In prefix form this is an assignment whose left side is the sum of _x and _y and whose right
  // side is the constant 1. The paths below start at the assignment.
  CgNode *base = read("= + _x _y -> 1 `i");
  struct Case {
    const char *path;
    const char *symbol;
  } cases[] = {{"J01N", "_y"}, {"LR", "_y"}, {"LL", "_x"}, {"NLNL", "_x"}};
  // After J the digit 0 goes left and 1 goes right, up to N: J01N goes to the sum and then to _y,
  // as LR does. In the plain letter form N stays where it is, so NLNL ends at the same node as LL.
  for (const Case &c : cases) {
    CgNode *copy = read(c.path, base);
    ASSERT_NE(nullptr, copy) << c.path;
    ASSERT_EQ(ID, copy->t_op) << c.path;
    EXPECT_STREQ(c.symbol, copy->t_sym->s_lexname) << c.path;
    EXPECT_NE(base->t_left->t_right, copy);
  }
  // The digit 2 names no branch. The message quotes the path from the bad character on, so the J
  // is no longer in it, nor is the L in the next check. The parentheses are escaped because the
  // expected text is a regular expression.
  EXPECT_EXIT(
      {
        alert_setFunc(nullptr);
        read("J2N", base);
      },
      testing::ExitedWithCode(1), "bad string \"2N\" in getexpr\\(J\\)");
  EXPECT_EXIT(
      {
        alert_setFunc(nullptr);
        read("LQ", base);
      },
      testing::ExitedWithCode(1), "bad string \"Q\" in getexpr\\(LRN\\)");
}

TEST_F(Exprs, SwitchStrategyOfASwitchTable) {
  // A pending request does not always win: with mode word 0 even SWITCH_JUMPTABLE gives
  // SWITCH_SIMPLE. With 0x40000 at level 9 it is kept, where SWITCH_AUTO would give SWITCH_SPACE.
  struct Case {
    uint32_t pending, mode;
    int8_t level;
    uint64_t strategy;
  } cases[] = {
      {SWITCH_AUTO, 0, 1, SWITCH_SIMPLE},      {SWITCH_AUTO, 0x20000, 9, SWITCH_SPEED},
      {SWITCH_AUTO, 0x40000, 9, SWITCH_SPACE}, {SWITCH_JUMPTABLE, 0x40000, 9, SWITCH_JUMPTABLE},
      {SWITCH_JUMPTABLE, 0, 9, SWITCH_SIMPLE},
  };
  for (const Case &c : cases) {
    cg_pragma.switchStrategy = c.pending;
    cg_run.modeWord = c.mode;
    cg_run.optLevel = c.level;
    PcodeInput in = pcodeTextInput("");
    CgNode *n = tokenToNode("[\\", &in);
    EXPECT_EQ(c.strategy, n->t_tag) << c.pending << " " << c.mode;
    // Making the node uses up the pending strategy, so a request holds for one switch and the next
    // starts from SWITCH_AUTO again.
    EXPECT_EQ(SWITCH_AUTO, cg_pragma.switchStrategy);
  }
}

// The node sequences of two modules: labels and strings numbered per input
// become distinct.
TEST_F(Exprs, LabelsAndStringsOfTwoModulesAreDistinct) {
  // Both modules use label 3 and string 1 on purpose, so that they clash unless renumbered. The
  // statements are stored as 0 the function label, 1 the jump, 2 the label and 3 the assignment.
  // The string is used before its own record is read.
  auto module = [](const std::string &fn) {
    return HEADER + "[v " + fn + " `(v ~T0 @X0 1 e ]\n{\n[e :U " + fn +
           " ]\n[e $U 3 ]\n[e :U 3 ]\n[e = _p :s 1 ]\n}\n[v _p `*Cc ~T0 @X0 1 e ]\n"
           "[a 1 97 98 0 ]\n";
  };
  ++pcode_reader.moduleNumber;
  cgtest_readText(module("_f"));
  // This closes the numbering of the first input. String 1 of the second input is then counted
  // from the highest number so far and becomes 2.
  stringsEndInput();
  ++pcode_reader.moduleNumber;
  cgtest_readText(module("_g"));
  ASSERT_EQ(2u, cgtest_opened().size());
  // A sequence keeps prefix order: the operator is element 0 and the label number element 1, for
  // the jump as well as for the label.
  auto labelOf = [](CgSymbol *fn, uint32_t stmt) {
    vector *seq = static_cast<vector *>(vec_elementAt(fn->s_funcrec->f_stmtNodes, stmt));
    return static_cast<CgNode *>(vec_elementAt(seq, 1))->t_val;
  };
  CgSymbol *f = cgtest_opened()[0], *g = cgtest_opened()[1];
  EXPECT_EQ(labelOf(f, 1), labelOf(f, 2));
  EXPECT_NE(labelOf(f, 1), labelOf(g, 1));
  // The string of the second input follows the highest of the first.
  ASSERT_EQ(2u, vec_size(cg_strings.string_list));
  EXPECT_EQ(1u, stringAt(cg_strings.string_list, 0)->s_label);
  EXPECT_EQ(2u, stringAt(cg_strings.string_list, 1)->s_label);
  vector *seq = static_cast<vector *>(vec_elementAt(g->s_funcrec->f_stmtNodes, 3));
  // The string operator of the tree names the literal of that number.
  CgNode *literal = static_cast<CgNode *>(vec_top(seq));
  ASSERT_EQ(ID, literal->t_op);
  EXPECT_EQ(stringAt(cg_strings.string_list, 1)->s_sym, literal->t_sym);
  EXPECT_EQ(3u, typeSize(stringAt(cg_strings.string_list, 1)->s_sym->s_type));
}

TEST_F(Exprs, StringBytesInCNotation) {
  // The bytes of string 4 are hexadecimal 0x41 = 65, octal 0102 = 66, decimal 67 and 0, which is
  // ABC with its end. Comparing four bytes includes that zero.
  cgtest_readText(HEADER + "[a 4 0x41 0102 67 0 ]\n[a 5 12x 0x 99999999999999999999 ]\n");
  ASSERT_EQ(2u, vec_size(cg_strings.string_list));
  PcodeString *good = stringAt(cg_strings.string_list, 0);
  EXPECT_EQ(0, memcmp("ABC", good->s_bytes, 4));
  EXPECT_STREQ("STR_4", symName(good->s_sym));
  PcodeString *bad = stringAt(cg_strings.string_list, 1);
  // Malformed numbers still take their place, so the length stays 3.
  EXPECT_EQ(3u, bad->s_len);
  EXPECT_EQ(0, bad->s_bytes[0]);
  // Reported once per position.
  EXPECT_EQ(std::vector<int>{714}, takeNumbers());
  // The input ends before the closing bracket of the record.
  cgtest_readText(HEADER + "[a 6 1 2");
  EXPECT_EQ(std::vector<int>{714}, takeNumbers());
}

TEST_F(Exprs, StringsThatEndOthersShareTheirStorage) {
  // As text the strings are ab, b, ab, an empty one, x and b. The second ab shares the first from
  // offset 0, and both b strings start at offset 1 of ab, where its ending b and zero lie.
  cgtest_readText(
      HEADER + "[a 1 97 98 0 ]\n[a 2 98 0 ]\n[a 3 97 98 0 ]\n[a 4 ]\n[a 5 120 0 ]\n[a 6 98 0 ]\n");
  mergeStrings();
  std::vector<std::string> owners, merged;
  for (uint32_t i = 0; i < vec_size(cg_strings.string_list); ++i)
    owners.emplace_back(symName(stringAt(cg_strings.string_list, i)->s_sym));
  // The list that remains is not in the order of input, so the expected order is part of the
  // check.
  EXPECT_EQ((std::vector<std::string>{"STR_5", "STR_1", "STR_4"}), owners);
  struct Merge {
    const char *name, *owner;
    uint32_t offset;
  } expected[] = {{"STR_3", "STR_1", 0}, {"STR_2", "STR_1", 1}, {"STR_6", "STR_1", 1}};
  ASSERT_EQ(3u, vec_size(cg_strings.merged_list));
  for (uint32_t i = 0; i < 3; ++i) {
    PcodeString *s = stringAt(cg_strings.merged_list, i);
    EXPECT_STREQ(expected[i].name, symName(s->s_sym));
    EXPECT_STREQ(expected[i].owner, symName(s->s_basis->s_sym));
    EXPECT_EQ(expected[i].offset, s->s_offset);
  }
  // The total counts the bytes as read, 3 + 2 + 3 + 0 + 2 + 2 = 12, and not the 5 that are left
  // after merging.
  EXPECT_EQ(12u, stringTotal());
}

TEST_F(Exprs, InitialisersAndTheirZeroRules) {
  // An initialiser of zeros is dropped for a variable that is not const, but the variable still
  // counts as defined. A const object keeps its zero. The array without a size takes its dimension
  // from the list: five elements of two bytes make 10.
  struct Case {
    const char *what, *decl, *init;
    bool kept;
    uint32_t size;
  } cases[] = {
      {"non-const zero", "[v _v `i ~T0 @X0 1 e ]", "[i _v\n-> 0 `i\n]", false, 2},
      {"const zero", "[v _v `Ci ~T0 @X0 1 e ]", "[i _v\n-> 0 `i\n]", true, 2},
      {"non-zero", "[v _v `i ~T0 @X0 1 e ]", "[i _v\n-> 3 `i\n]", true, 2},
      {"all-zero array", "[v _v `i ~T0 @X0 -> 2 `x e ]", "[i _v\n:U ..\n-> 0 `i\n-> 0 `i\n..\n]",
       false, 4},
      {"five elements, no size", "[v _v `i ~T0 @X0 -> 0 `x e ]",
       "[i _v\n:U ..\n-> 1 `i\n-> 2 `i\n-> 3 `i\n-> 4 `i\n-> 5 `i\n..\n]", true, 10},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    cgtest_setup("18F2A64");
    cgtest_readText(HEADER + c.decl + "\n" + c.init + "\n[p x after ]\n");
    EXPECT_EQ("", allMessages());
    CgSymbol *v = symFind("_v");
    EXPECT_EQ(c.kept, v->s_initlist != nullptr);
    EXPECT_EQ(c.size, typeSize(v->s_type));
    EXPECT_FALSE(v->s_flags & SF_EXTERN);
    EXPECT_EQ(1u, standin_log.configRecords.size());
    EXPECT_FALSE(cg_strings.inInitialiser);
  }
}

TEST_F(Exprs, InitialiserChecks) {
  // An initialiser of a variable that was never declared.
  cgtest_readText(HEADER + "[i _nowhere\n-> 1 `i\n]\n[p x after ]\n");
  EXPECT_EQ(std::vector<int>{714}, takeNumbers());
  EXPECT_EQ(1u, standin_log.configRecords.size());
  // A persistent variable is warned about; a dropped initialiser of an
  // absolute RAM variable is refused by the target.
  cgtest_readText(HEADER +
                  "[v _keep `Si ~T0 @X0 1 e ]\n[i _keep\n-> 4 `i\n]\n"
                  "[v _at `i ~T0 @X0 1 e@32 ]\n[i _at\n-> 0 `i\n]\n");
  // 1081 is for the persistent _keep and 1349 for _at, whose zero initialiser is dropped although
  // its address is fixed at 32.
  EXPECT_EQ((std::vector<int>{1081, 1349}), takeNumbers());
  // Array elements of size zero.
  cgtest_readText(HEADER + "[v _bits `b ~T0 @X0 -> 0 `x e ]\n[i _bits\n:U ..\n-> 1 `b\n..\n]\n");
  // The open dimension has to come from the initialiser, but elements of type bit have size 0, so
  // it cannot be worked out from their size.
  EXPECT_EQ(std::vector<int>{1082}, takeNumbers());
}

}  // namespace
