// The passes between parsing and encoding: conditional assembly inside
// psects, the register table of the device, and the address-selection
// operators of the older tool suites' mode.
#include "harness.h"

#include "chipinfo.h"
#include "kor18_sfr.h"
#include "kor18_tokens.h"
#include "nodes.h"
#include "symtab.h"

namespace {

class Passes : public Askor18Test {
 protected:
  AsmResult run(const std::string &body, const AsmOptions &o = {}) {
    return assemble("\tpsect\ttext,class=CODE,delta=1,reloc=2\n" + body, o);
  }
};

TEST_F(Passes, ConditionalAssembly) {
  const struct {
    const char *what;
    const char *body;
    std::vector<uint16_t> words;
  } cases[] = {
      {"if taken", "\tif 1\n\tmovlw 1\n\telse\n\tmovlw 2\n\tendif\n", {0x0E01}},
      {"else taken", "\tif 0\n\tmovlw 1\n\telse\n\tmovlw 2\n\tendif\n", {0x0E02}},
      {"the first elsif that holds",
       "\tif 0\n\tmovlw 1\n\telsif 1\n\tmovlw 3\n\telsif 1\n\tmovlw 4\n\telse\n\tmovlw "
       "5\n\tendif\n",
       {0x0E03}},
      {"no elsif after a branch taken",
       "\tif 1\n\tmovlw 1\n\telsif 1\n\tmovlw 2\n\telse\n\tmovlw 3\n\tendif\n\tmovlw 9\n",
       {0x0E01, 0x0E09}},
      {"nested under a branch not taken",
       "\tif 0\n\tif 1\n\tmovlw 1\n\tendif\n\tmovlw 2\n\telse\n\tmovlw 3\n\tendif\n",
       {0x0E03}},
      {"labels stay", "\tif 0\nl:\tmovlw 1\n\tendif\n\tbra l\n", {0xD7FF}},
  };
  for (const auto &c : cases) {
    AsmResult r = run(c.body);
    EXPECT_EQ(0, r.status) << c.what;
    EXPECT_EQ(c.words, r.allWords("text")) << c.what;
  }
}

// A condition that is no constant is the linker's: the code stays, and a
// COND_EXPR record separates the TEXT before it from the TEXT after it.
TEST_F(Passes, ConditionsOfTheLinker) {
  AsmResult r = run("\tglobal\t_flag\n\tnop\n\tif _flag\n\tmovlw 1\n\tendif\n\treturn\n");
  EXPECT_EQ(0, r.status);
  EXPECT_EQ((std::vector<uint16_t>{0xF000, 0x0E01, 0x0012}), r.allWords("text"));
  std::vector<std::string> order;
  for (const ObjDecoded &d : r.records) {
    if (d.type == OBJ_TEXT && !d.text.data.empty())
      order.push_back("TEXT " + std::to_string(d.text.offset));
    if (d.type == OBJ_COND_EXPR) order.push_back("COND_EXPR");
  }
  EXPECT_EQ((std::vector<std::string>{"TEXT 0", "COND_EXPR", "TEXT 2"}), order);
}

TEST_F(Passes, ConditionalAssemblyErrors) {
  const struct {
    const char *body;
    const char *message;
  } cases[] = {
      {"\tendif\n", "(1490) ENDIF not inside an IF directive"},
      {"\telse\n\tnop\n", "(3048) ELSE or ELSIF not inside an IF directive"},
      {"\tif 1\n\tnop\n", "(1489) unterminated IF directive at end of psect text"},
      {"\tif 1\n\tif 1\n\tif 1\n\tif 1\n\tif 1\n\tif 1\n\tif 1\n\tif 1\n\tif 1\n",
       "(1003) nested \"if\" directives too deep"},
  };
  for (const auto &c : cases) {
    AsmResult r = run(c.body);
    EXPECT_TRUE(r.said(c.message)) << c.body;
    EXPECT_EQ(1, r.status);
  }
  // The stray ELSE changes nothing: the code after it is assembled.
  EXPECT_EQ((std::vector<uint16_t>{0xF000}), run("\telse\n\tnop\n").allWords("text"));
}

TEST_F(Passes, TheRegisterTableOfTheDevice) {
  run("\tnop\n");
  EXPECT_EQ(0xFE8u, sfr_address_of(SFR_WREG));
  EXPECT_EQ(0u, sfr_address_of(40));
  const struct {
    int64_t address;
    int id;
    int fsr;
    bool known;
  } cases[] = {
      {0xFE5, 24, 2, true},  // POSTDEC1
      {0xFEF, 14, 1, true},  // INDF0
      {0xFDB, 34, 3, true},  // PLUSW2
      {0xFD8, 37, 0, true},  // STATUS
      {0xF80, -1, 0, true},  // PORTA: an SFR that the list does not name
      {0x010, 0, 0, false},  // RAM
      {-1, 0, 0, false},     // no address
  };
  for (const auto &c : cases) {
    AsmExpr e = expr_const(c.address);
    EXPECT_EQ(c.id, sfr_id_at(e)) << c.address;
    EXPECT_EQ(c.fsr, indirect_fsr(e)) << c.address;
    EXPECT_EQ(c.known, is_known_sfr(e)) << c.address;
  }
  EXPECT_TRUE(is_postdec(expr_const(0xFE5)));
  EXPECT_FALSE(is_postinc(expr_const(0xFE5)));
  EXPECT_TRUE(is_plusw(expr_const(0xFEB)));
  EXPECT_TRUE(is_preinc(expr_const(0xFDC)));
  EXPECT_TRUE(is_status(expr_const(0xFD8)));
  EXPECT_TRUE(is_bsr(expr_const(0xFE0)));
  EXPECT_TRUE(is_tos(expr_const(0xFFE)));
  EXPECT_TRUE(is_pc(expr_const(0xFF9)));
  EXPECT_TRUE(is_tblptr(expr_const(0xFF8)));
  EXPECT_STREQ("status", sfr_name_at(0xFD8));
  EXPECT_EQ(nullptr, sfr_name_at(-5));
  // A symbol placed at WREG's address is still no constant address.
  AsmExpr sym = expr_symbolRef(enter_symbol("_placed", 0), 0);
  EXPECT_FALSE(is_wreg(sym));
  EXPECT_TRUE(is_wreg(expr_const(0xFE8)));
  // The addresses come from the device.
  AsmOptions x;
  x.chip = "18F4X128";
  run("\tnop\n", x);
  EXPECT_EQ(0x3FE8u, sfr_address_of(SFR_WREG));
  EXPECT_EQ(23, sfr_id_at(expr_const(0x3FE6)));  // POSTINC1
}

// In the modes of the older tool suites, lines fixed at their C source
// position get the address-selection operators the older assembler added.
TEST_F(Passes, SelectionOperatorsOfTheOlderSuites) {
  const char body[] =
      "\tglobal\t_x\n"
      "\tmovlb\t_x\t;# marked\n"
      "\tmovwf\t_x+1,b\t;# marked\n"
      "\tmovwf\t_x,b\n";
  AsmOptions orlo;
  orlo.cmode = "orlo";
  for (const AsmOptions &o : {AsmOptions{}, orlo}) {
    run(body, o);
    bool older = o.cmode == "orlo";
    AsmNode *n = node_first(psect("text")->s_psect->p_list);
    ASSERT_EQ(K18_MOVLB, n->op_type);
    EXPECT_EQ(older ? EXPR_HIGH : EXPR_SYMBOL, n->op_expr1.v_rtype);
    EXPECT_STREQ(older ? ";# assembler added high" : ";# marked", n->op_lineComment);
    n = n->next;
    EXPECT_EQ(older ? EXPR_LOW : EXPR_SYMBOL, n->op_expr1.v_rtype);
    EXPECT_STREQ(older ? ";# assembler added low" : ";# marked", n->op_lineComment);
    n = n->next;
    EXPECT_EQ(EXPR_SYMBOL, n->op_expr1.v_rtype);  // not marked
  }
}

}  // namespace
