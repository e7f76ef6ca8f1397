// The template writer: the code of labelled statements (byte selection,
// line repetition, label lines, local labels, part registers, temporaries,
// post-templates), every template letter on labelled nodes, the bounds of
// repetition and formatting, suppressed output, floating constants in the
// target formats, and the substitution of rewrite-rule texts.
#include <cmath>
#include <cstring>

#include "select_fixture.h"

#include "alert.h"
#include "vector.h"

#include "cg_state.h"
#include "standins.h"

namespace {

class Templates : public SelectTest {};

TEST_F(Templates, StatementCode) {
  standin_target.predicate = [](uint32_t, CgNode *n) { return n->t_op == CONST && n->t_val == 4; };
  const struct {
    const char *what;
    CgNode *tree;
    const char *code;
  } cases[] = {
      {"bytes of a word constant, operand text by byte",
       op("=", id(w), num(0x80FF, cg_types.t_int)),
       "\tmovlw\t0FFh\n\tmovwf\t_w\n\tmovlw\t080h\n\tmovwf\t_w+1\n"},
      {"a line for each step of a shift", op("=<<", id(x), num(3, cg_types.t_uchar)),
       "\trlcf\t_x,f\n\trlcf\t_x,f\n\trlcf\t_x,f\n"},
      // the line goes; the statement's line end stays, as after a "Z=" that
      // skips the last line
      {"a shift by nothing writes no instruction", op("=<<", id(x), num(0, cg_types.t_uchar)),
       "\t\n"},
      {"a local label and a label line", op("=^", id(x), num(4, cg_types.t_uchar)),
       "\tbtfss\t_x,2\n\tbra\tl1\n\tbcf\t_x,2\nl1:\n"},
      {"a label statement", op(":U", num(5, cg_types.t_long)), "l_5:\n"},
      {"a jump", op("$U", num(5, cg_types.t_long)), "\tgoto\tl_5\n"},
      {"a pair loaded and stored part by part", op("=", id(w), id(w2)),
       "\tmovff\t_w2,btemp\n\tmovff\t_w2+1,btemp+1\n\tmovff\tbtemp,_w\n\tmovff\tbtemp+1,_w+1\n"},
      {"a sum in a temporary of the expression",
       op("=", id(w), op("+", id(w2), num(0x0102, cg_types.t_int))),
       "\tmovf\t_w2,w\n\taddlw\t02h\n\tmovwf\t??_f+0+0\n\tmovf\t_w2+1,w\n\taddwfc\t01h\n"
       "\tmovwf\t??_f+0+1\n\tmovff\t??_f+0+0,_w\n\tmovff\t??_f+0+1,_w+1\n"},
      {"an operand's post-template after its parent's code",
       op("=-", id(x), num(2, cg_types.t_uchar)), "\tdecf\t_x,f\n\tclrwdt\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.code, code(c.tree));
  }
  EXPECT_TRUE(cgtest_messages().empty());
  EXPECT_EQ(2u, cg_run.tempBytesMax);
  // every register the templates named
  EXPECT_TRUE(bitset_contains(cg_regs.referenced, 13));
  EXPECT_TRUE(bitset_contains(cg_regs.referenced, 14));
  EXPECT_FALSE(bitset_contains(cg_regs.referenced, 15));
}

// The letters of the template language on labelled nodes: `pair` is the
// word loaded into wtemp0 (level 1, a chain rule over the ID at level 0),
// `sum` the word sum in a temporary, `k` a byte constant.
class Letters : public Templates {
 protected:
  void SetUp() override {
    Templates::SetUp();
    pair = id(w2);
    ASSERT_EQ(LT_OK, cg_select(op("=", id(w), pair), CG_GOAL_STATEMENT, allBut({})));
    sum = op("+", id(w2), num(0x0102, cg_types.t_int));
    ASSERT_EQ(LT_OK, cg_select(op("=", id(w), sum), CG_GOAL_STATEMENT, allBut({})));
    k = num(0x5A, cg_types.t_uchar);
    ptr = id(global("_p", typeDerive(cg_types.t_int, T_PTR)));
    mask = num(0x0400, cg_types.t_int);
    field = nodeNew();
    field->t_op = BITFIELD;
    field->t_type = cg_types.t_uchar;
    field->t_bitfield = symLookup("_m");
    field->t_bitfield->s_bitoff = 3;
    field->t_bitfield->s_bitwidth = 2;
    CgSymbol *param = symLookup("_arg");
    param->s_storage = ST_PARAM;
    param->s_offset = 5;
    param->s_type = cg_types.t_uchar;
    arg = id(param);
  }
  std::string expand(CgNode *n, const char *text, int32_t level) {
    cg_expandTemplate(n, text, level);
    cg_endLine();
    return output();
  }
  CgNode *pair, *sum, *k, *ptr, *mask, *field, *arg;
};

TEST_F(Letters, OfTheTemplateLanguage) {
  const struct {
    const char *text;
    int node;  // 0 pair, 1 sum, 2 k, 3 ptr, 4 mask, 5 field, 6 arg
    int level;
    const char *written;
  } cases[] = {
      // text, blanks, comments and the end of a template
      {"movf SN,w", 0, 1, "movf\t_w2,w"},
      {"a b c", 2, 0, "a\tb c"},
      {"x`note", 2, 0, "x;note"},
      {"a;b", 2, 0, "a"},
      {"a;;b", 2, 0, "a;"},
      {"~~", 2, 0, "~"},
      {"one\ntwo", 2, 0, "one\n\ttwo"},
      {"one\n\btwo:", 2, 0, "one\ntwo:"},
      {"one\rtwo", 2, 0, "one\ntwo"},
      // registers: allocated, result, part paths, byte selection, hook names
      {"XN", 0, 1, "wtemp0"},
      {"X0N X1N X9N", 0, 1, "btemp\tbtemp+1 wtemp0"},
      {"U1/2NXN", 0, 1, "btemp+1"},
      {"~XN", 0, 1, "wtemp0"},
      {"GL", 0, 1, ""},
      {"XN,U1/2NXN", 1, 0, "??_f+2+0,??_f+2+1"},
      {"X1N", 1, 0, "??_f+2+0+1"},
      // symbols with offsets, sizes, byte counts and prefixes
      {"SN", 0, 0, "_w2"},
      {"S+1N S-1N", 0, 0, "_w2+1\t_w2-1"},
      {"U1/2NSN", 0, 0, "_w2+1"},
      {"U1/2NS!N", 0, 0, "_w2"},
      {"ZN WN", 0, 0, "2\tw"},
      {"U1/2NDN DN", 0, 0, "1\t0"},
      {"HN U1/2NHN", 0, 0, "(\thigh("},
      {"AN", 0, 0, "i"},
      {"SN", 2, 0, "90"},
      {"VN", 2, 0, "05Ah"},
      {"TN", 2, 0, "0"},
      // operand texts: the node's own, the previous level's, by byte
      {"~N", 0, 1, "wtemp0"},
      {"L", 0, 1, "_w2"},
      {"L1/2", 0, 1, "_w2+1"},
      {"V1/2R V0/2R", 1, 0, "01h\t02h"},
      {"R1/2", 1, 0, "01h"},
      // conditional lines
      {"Z=1Nskipped\nkept", 2, 0, "kept"},
      {"U1NZ=1NSN", 2, 0, "90+1"},
      {"U1NZ=-1NSN", 2, 0, "90"},
      // the macro slot
      {"Z+Nmovwf SN\nZ-N", 0, 0, "\n\tmovwf\t_w2"},
      // frames of a function that is not reentrant
      {"IN", 2, 0, "??_f+0"},
      // the scratch register, part paths through J, operators
      {"YN Y0N", 1, 0, "fsr0\tfsr0l"},
      {"SJ0N SJ1N", 1, 0, "_w2\t258"},
      {"ON QN", 1, 0, "add\tadd"},
      // pointers, bit fields, frames, masks
      {"BN PN", 3, 0, "2\tw"},
      {"CN TN", 5, 0, "3\t2"},
      {"CN", 6, 0, "(0)+5"},
      {"CNSN", 4, 0, "1024+1"},
      {"TN", 4, 0, "10"},
      // state letters that write nothing
      {"K1/2NSN M1NSN", 0, 0, "_w2+1\t_w2+1"},
      {"U1/2NDDNSN", 0, 0, "_w2+1"},
      {"U1/2NHHNSN", 0, 0, "_w2"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    CgNode *nodes[] = {pair, sum, k, ptr, mask, field, arg};
    CgNode *n = nodes[c.node];
    EXPECT_EQ(std::string(c.written) + "\n", expand(n, c.text, c.level));
    EXPECT_EQ(0u, cg_emit.zero + cg_emit.base) << "no byte selection is left over";
    cg_emit.zero = cg_emit.base = 0;
  }
  EXPECT_TRUE(cgtest_messages().empty());
}

TEST_F(Letters, LocalLabelsAreMadeOnceAndCountedWithoutOutput) {
  EXPECT_EQ("1\t1\n", expand(k, "NN NN", 0));
  cg_run.codeOutputOff = 1;
  CgNode *other = num(1, cg_types.t_uchar);
  EXPECT_EQ("", expand(other, "NN", 0));
  cg_run.codeOutputOff = 0;
  EXPECT_EQ("2\n", expand(other, "NN", 0));
  cg_run.curIntLevel = 2;
  EXPECT_EQ("2_2\n", expand(other, "NN", 0));
}

TEST_F(Letters, BadEscapesAreReportedAndWritingGoesOn) {
  EXPECT_EQ("a\tb\n", expand(k, "aE5N b", 0));
  EXPECT_EQ(std::vector<int>({679}), numbers());
  expand(k, "IL", 0);
  EXPECT_EQ(std::vector<int>({705}), numbers());
  expand(pair, "GN", 0);  // an ordinary variable names no register
  EXPECT_EQ(std::vector<int>({703}), numbers());
}

TEST_F(Letters, LineRepetitionEnds) {
  // an unsigned count runs up to 0 through its mask
  EXPECT_EQ("x\nx\nx\nx\nx\nx\n", expand(num(250, cg_types.t_uchar), "xV+N", 0));
  // a count that starts at 0 writes no line: the rest of the template goes on
  EXPECT_EQ("after\n", expand(num(0, cg_types.t_uchar), "beforeV-N\nafter", 0));
  // a count that moves away from 0 is cut off
  cg_run.codeOutputOff = 1;
  expand(num(1, cg_types.t_int), "xV+N", 0);
  expand(num(-2, cg_types.t_int), "xV-N", 0);
  cg_run.codeOutputOff = 0;
  EXPECT_EQ(std::vector<int>({3150, 3150}), numbers());
}

TEST_F(Letters, LongTextsAreWrittenWhole) {
  std::string big(10000, 'a');
  cg_printf("%s%s", big.c_str(), "!");
  cg_endLine();
  EXPECT_EQ(big + "!\n", output());
}

TEST_F(Templates, NothingIsWrittenWhileOutputIsOff) {
  cg_run.codeOutputOff = 1;
  standin_target.predicate = [](uint32_t, CgNode *) { return true; };
  CgNode *sum = op("+", id(w2), num(0x0102, cg_types.t_int));
  cg_genTree(op("=^", id(x), num(4, cg_types.t_uchar)));
  cg_genTree(op("=", id(w), sum));
  cg_run.codeOutputOff = 0;
  EXPECT_EQ("", output());
  // the label and the temporary were counted; the temporary's class stays
  EXPECT_EQ(1u, cg_emit.labelCounter);
  EXPECT_EQ(2u, cg_run.tempBytesMax);
  EXPECT_EQ(CG_TEMPREG + 2, sum->t_alloc[0]);
}

TEST_F(Templates, AnErrorTemplateIsFatal) {
  EXPECT_EXIT(
      {
        alert_setFunc([](const char *line) { fputs(line, stderr); });
        cg_genTree(op("~", id(x)));
        exit(0);
      },
      ::testing::ExitedWithCode(1), "\\(1137\\) match\\(\\) error: #error no complement of a byte");
}

double nanWithAllBits() {
  uint32_t bits = 0x7FFFFFFF;
  float f;
  memcpy(&f, &bits, sizeof f);
  return f;
}

TEST(FloatToTarget, Formats) {
  const struct {
    uint32_t size;
    bool keepNegZero;
    double value;
    uint32_t bits;
  } cases[] = {
      {3, false, 1.0, 0x3F8000},
      {3, false, -2.0, 0xC00000},
      {3, false, 0.0, 0},
      {3, false, 1.9999999, 0x400000},  // the mantissa rounds up into the exponent
      {3, false, INFINITY, 0x7F8000},
      {3, false, nanWithAllBits(), 0x7FFFFF},  // the rounding carries out of the largest exponent
      {3, false, 1e-44, 0},                    // a denormal near zero
      {4, false, 1.0, 0x3F800000},
      {4, true, -0.0, 0x80000000},
      {4, false, -0.0, 0},
      {4, false, 1e-40, 0},  // denormals become zero
  };
  for (const auto &c : cases)
    EXPECT_EQ(c.bits, cg_floatToTarget(c.size, c.keepNegZero, c.value)) << c.value << " " << c.size;
}

TEST_F(Templates, RewriteTextsAreSubstituted) {
  CgNode *n = op("+", id(x), num(3, cg_types.t_uchar));
  const struct {
    const char *text, *substituted;
  } cases[] = {
      {"ON O9N", "add +"},        {"ZL ZR", "1 1"},     {"-> `W9L L 0", "-> `uc L 0"},
      {"`ui stays", "`ui stays"}, {"a,,b", "a;b"},      {"$l &u *s -d :x", "$L &U *S -D :X"},
      {"W3N|WN", "|b"},           {"CX J0N", "CX J0N"}, {"NN NN", "1 1"},
  };
  for (const auto &c : cases) EXPECT_STREQ(c.substituted, cg_substituteText(n, c.text)) << c.text;
  EXPECT_STREQ("", cg_substituteText(n, "C9N"));
  EXPECT_EQ(std::vector<int>({712}), numbers());
}

TEST_F(Templates, SavedListElementsCannotBeKeptOnThisTarget) {
  // a CALLARGS list whose element is marked for saving: the target's push
  // and pop hooks are asked, and report
  CgNode *list = nodeNew();
  list->t_op = CALLARGS;
  list->t_list = vec_new();
  CgNode *e = num(1, cg_types.t_uchar);
  e->t_flag |= NF_SAVED;
  vec_add(list->t_list, e);
  cg_emitNode(list);
  EXPECT_EQ(1u, standin_log.pushes.size());
  EXPECT_EQ(1u, standin_log.pops.size());
  EXPECT_EQ(std::vector<int>({687, 688}), numbers());
}

}  // namespace
