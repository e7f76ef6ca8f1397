// What each instruction's operand format makes of it, row by row of the
// instruction table: the node its statement gives (written back by the
// text writer), whether it skips, whether it has a data-memory operand,
// where it can transfer control to, and the computed-jump mark.  The
// expected texts follow the node-text rules of the assembly text writer
// (operands of these statements are constants below the register area, so
// they are written as decimal numbers), not the assembler's own tables.
#include "harness.h"

#include <cstring>
#include <set>
#include <string>

#include "kor18_keywords.h"
#include "kor18_nodes.h"
#include "kor18_text.h"
#include "kor18_tokens.h"
#include "nodes.h"
#include "symtab.h"

namespace {

// 18F4X128 has 14-bit data addresses and the long moves.
constexpr const char *X = "18F4X128";

struct Row {
  Kor18Format format;
  const char *line;  // the statement; its first word is the mnemonic of the row
  const char *text;  // the node written back, without positions and comments
  bool skip;         // skips the next instruction
  bool data;         // operand 1 is a data-memory address
  const char *chip = "18F2A64";
  bool xinst = false;
};

const Row kRows[] = {
    // f [, d [, a]]
    {K18F_FILE_DEST, "addwf 0x25,f,b", "\taddwf\t37,f,b", false, true},
    {K18F_FILE_DEST, "addwfc 0x25,w,c", "\taddwfc\t37,w,c", false, true},
    {K18F_FILE_DEST, "andwf 0x25,f,c", "\tandwf\t37,f,c", false, true},
    {K18F_FILE_DEST, "iorwf 0x25,w,b", "\tiorwf\t37,w,b", false, true},
    {K18F_FILE_DEST, "xorwf 0x25,f,b", "\txorwf\t37,f,b", false, true},
    {K18F_FILE_DEST, "comf 0x25,w,c", "\tcomf\t37,w,c", false, true},
    {K18F_FILE_DEST, "decf 0x25,f,c", "\tdecf\t37,f,c", false, true},
    {K18F_FILE_DEST_SKIP, "decfsz 0x25,f,b", "\tdecfsz\t37,f,b", true, true},
    {K18F_FILE_DEST_SKIP, "dcfsnz 0x25,w,c", "\tdcfsnz\t37,w,c", true, true},
    {K18F_FILE_DEST, "incf 0x25,f,b", "\tincf\t37,f,b", false, true},
    {K18F_FILE_DEST_SKIP, "incfsz 0x25,w,b", "\tincfsz\t37,w,b", true, true},
    {K18F_FILE_DEST_SKIP, "infsnz 0x25,f,c", "\tinfsnz\t37,f,c", true, true},
    {K18F_FILE_DEST, "movf 0x25,w,c", "\tmovf\t37,w,c", false, true},
    {K18F_FILE_DEST, "rlcf 0x25,f,b", "\trlcf\t37,f,b", false, true},
    {K18F_FILE_DEST, "rlncf 0x25,w,c", "\trlncf\t37,w,c", false, true},
    {K18F_FILE_DEST, "rrcf 0x25,f,c", "\trrcf\t37,f,c", false, true},
    {K18F_FILE_DEST, "rrncf 0x25,w,b", "\trrncf\t37,w,b", false, true},
    {K18F_FILE_DEST, "subwf 0x25,f,b", "\tsubwf\t37,f,b", false, true},
    {K18F_FILE_DEST, "subwfb 0x25,w,c", "\tsubwfb\t37,w,c", false, true},
    {K18F_FILE_DEST, "subfwb 0x25,f,c", "\tsubfwb\t37,f,c", false, true},
    {K18F_FILE_DEST, "swapf 0x25,w,b", "\tswapf\t37,w,b", false, true},
    // Moves between two addresses.
    {K18F_MOVE_FF, "movff 0x123,0x456", "\tmovff\t291,1110", false, false},
    {K18F_MOVE_FF_LONG, "movffl 0x123,0x456", "\tmovffl\t291,1110", false, false, X},
    // Code addresses.
    {K18F_COND_BRANCH, "bc lab", "\tbc\tlab", false, false},
    {K18F_COND_BRANCH, "bmi lab", "\tbmi\tlab", false, false},
    {K18F_COND_BRANCH, "bnc lab", "\tbnc\tlab", false, false},
    {K18F_COND_BRANCH, "bn lab", "\tbmi\tlab", false, false},  // the earlier name of the same word
    {K18F_COND_BRANCH, "bnn lab", "\tbnn\tlab", false, false},
    {K18F_COND_BRANCH, "bnv lab", "\tbnv\tlab", false, false},
    {K18F_COND_BRANCH, "bnov lab", "\tbnv\tlab", false, false},
    {K18F_COND_BRANCH, "bnz lab", "\tbnz\tlab", false, false},
    {K18F_COND_BRANCH, "bz lab", "\tbz\tlab", false, false},
    {K18F_COND_BRANCH, "bov lab", "\tbov\tlab", false, false},
    {K18F_BRANCH, "bra lab", "\tbra\tlab", false, false},
    {K18F_BRANCH, "rcall lab", "\trcall\tlab", false, false},
    // f [, a]
    {K18F_FILE_CLEAR, "clrf 0x25,b", "\tclrf\t37,b", false, true},
    {K18F_FILE_CLEAR, "setf 0x25,c", "\tsetf\t37,c", false, true},
    {K18F_FILE_CLEAR, "negf 0x25,b", "\tnegf\t37,b", false, true},
    {K18F_FILE_MOVE, "movwf 0x25,b", "\tmovwf\t37,b", false, true},
    {K18F_FILE_COMPARE, "cpfseq 0x25,c", "\tcpfseq\t37,c", true, true},
    {K18F_FILE_COMPARE, "cpfsgt 0x25,b", "\tcpfsgt\t37,b", true, true},
    {K18F_FILE_COMPARE, "cpfslt 0x25,c", "\tcpfslt\t37,c", true, true},
    {K18F_FILE_COMPARE, "tstfsz 0x25,b", "\ttstfsz\t37,b", true, true},
    {K18F_FILE_ACCESS, "mulwf 0x25,c", "\tmulwf\t37,c", false, true},
    // Table reads and writes.
    {K18F_TABLE, "tblrd *", "\ttblrd\t\t*", false, false},
    {K18F_TABLE, "tblwt +*", "\ttblwt\t\t+*", false, false},
    {K18F_TABLE_MODE, "tblwtpostinc", "\ttblwt\t\t*+", false, false},
    {K18F_TABLE_MODE, "tblwtpostdec", "\ttblwt\t\t*-", false, false},
    {K18F_TABLE_MODE, "tblwtpreinc", "\ttblwt\t\t+*", false, false},
    {K18F_TABLE_MODE, "tblrdpostdec", "\ttblrd\t\t*-", false, false},
    {K18F_TABLE_MODE, "tblrdpostinc", "\ttblrd\t\t*+", false, false},
    {K18F_TABLE_MODE, "tblrdpreinc", "\ttblrd\t\t+*", false, false},
    // No operands.
    {K18F_CONTROL, "daw", "\tdaw\t", false, false},
    {K18F_CONTROL, "clrw", "\tclrw\t", false, false},
    {K18F_CONTROL, "clrwdt", "\tclrwdt\t", false, false},
    {K18F_CONTROL, "halt", "\thalt\t", false, false},
    {K18F_CONTROL, "nop", "\tnop\t", false, false},
    {K18F_CONTROL, "nop2", "\tnop2\t", false, false},
    {K18F_CONTROL, "sleep", "\tsleep\t", false, false},
    {K18F_CONTROL, "reset", "\treset\t", false, false},
    {K18F_TRAP, "trap", "\ttrap", false, false},
    {K18F_PLAIN, "tret", "\ttret\t", false, false},
    {K18F_PLAIN, "dboff", "\tdboff\t", false, false},
    {K18F_PLAIN, "dbout", "\tdbout\t", false, false},
    {K18F_PLAIN, "extexit", "\textexit\t", false, false},
    {K18F_PLAIN, "dbin", "\tdbin\t", false, false},
    {K18F_STACK, "push", "\tpush\t", false, false},
    {K18F_STACK, "pop", "\tpop\t", false, false},
    {K18F_RETURN, "retfie f", "\tretfie\t\tf", false, false},
    {K18F_RETURN, "return", "\treturn\t", false, false},
    // Bits.
    {K18F_BIT, "bcf 0x25,3,b", "\tbcf\t37,3,b", false, true},
    {K18F_BIT, "bsf 0x25,c,7", "\tbsf\t37,7,c", false, true},
    {K18F_BIT_TEST, "btfsc 0x25,0,b", "\tbtfsc\t37,0,b", true, true},
    {K18F_BIT_TEST, "btfss 0x25,5,c", "\tbtfss\t37,5,c", true, true},
    {K18F_BIT, "btg 0x25,1,b", "\tbtg\t37,1,b", false, true},
    // Literals.
    {K18F_LITERAL, "addlw 0x12", "\taddlw\t18", false, false},
    {K18F_LITERAL, "sublw 0x12", "\tsublw\t18", false, false},
    {K18F_LITERAL, "andlw 0x12", "\tandlw\t18", false, false},
    {K18F_LITERAL, "iorlw 0x12", "\tiorlw\t18", false, false},
    {K18F_LITERAL, "mullw 0x12", "\tmullw\t18", false, false},
    {K18F_LITERAL, "movlw 0x12", "\tmovlw\t18", false, false},
    {K18F_LITERAL, "xorlw 0x12", "\txorlw\t18", false, false},
    {K18F_COUNT, "setcnt 0x2A", "\tsetcnt\t42", false, false},
    {K18F_LITERAL, "retlw 0x12", "\tretlw\t18", false, false},
    // Calls and jumps.
    {K18F_CALL, "call lab,f", "\tcall\tlab,f", false, false},
    {K18F_CALL, "fcall lab", "\tcall\tlab", false, false},
    {K18F_CONTROL_EXTENDED, "callw", "\tcallw\t", false, false, X},
    {K18F_LOAD_FSR, "lfsr 1,0x123", "\tlfsr\t1,291", false, false},
    {K18F_ADD_FSR, "addfsr 1,0x20", "\taddfsr\t1,32", false, false, X},
    {K18F_ADD_FSR, "subfsr 2,5", "\tsubfsr\t2,5", false, false, X},
    {K18F_JUMP, "goto lab", "\tgoto\tlab", false, false},
    {K18F_JUMP, "ljmp lab", "\tgoto\tlab", false, false},
    {K18F_BANK, "movlb 5", "\tmovlb\t5", false, false},
    // The extended instructions.
    {K18F_STACK_OFFSET, "addulnk 0x11", "\taddulnk\t17", false, false, "18F2A64", true},
    {K18F_STACK_TO_FILE, "movsf [0x10],0x123", "\tmovsf\t[16],291", false, false, "18F2A64", true},
    {K18F_STACK_TO_FILE_LONG, "movsfl [0x10],0x1234", "\tmovsfl\t[16],4660", false, false, X, true},
    {K18F_STACK_TO_STACK, "movss [0x10],[0x20]", "\tmovss\t[16],[32]", false, false, "18F2A64",
     true},
    {K18F_STACK_LITERAL, "pushl 0x55", "\tpushl\t85", false, false, "18F2A64", true},
    {K18F_STACK_OFFSET, "subulnk 0x11", "\tsubulnk\t17", false, false, "18F2A64", true},
    // banksel makes a node of its own; pagesel none.
    {K18F_BANK_SELECT, "banksel 0x345", "\tbanksel\t837", false, false},
};

class Formats : public Askor18Test {
 protected:
  // Assembles `body` after the label "lab" at the start of psect text (and
  // `before` ahead of the psect) and answers the first node after the label.
  AsmNode *firstNode(const std::string &body, const AsmOptions &o, AsmResult &r,
                     const std::string &before = "") {
    r = assemble(before + "\tpsect\ttext,class=CODE,delta=1,reloc=2\nlab:\n" + body + "\tnop\n", o);
    AsmSymbol *text = psect("text");
    if (!text) return nullptr;
    AsmNode *n = node_first(text->s_psect->p_list);
    while (!node_isEnd(n) && kor18_isLabel(n)) n = n->next;
    return node_isEnd(n) ? nullptr : n;
  }
};

TEST_F(Formats, EveryRowOfTheInstructionTable) {
  std::set<std::string> named;
  for (const Row &c : kRows) {
    std::string line = c.line;
    named.insert(line.substr(0, line.find(' ')));
    AsmOptions o;
    o.chip = c.chip;
    o.extendedSet = c.xinst;
    AsmResult r;
    AsmNode *n = firstNode("\t" + line + "\n", o, r);
    ASSERT_NE(n, nullptr) << c.line;
    for (const std::string &m : r.messages) ADD_FAILURE() << c.line << ": " << m;
    EXPECT_EQ(std::string(c.text) + "\n", kor18_emasm(n, ASM_TEXT_COMPARE)) << c.line;
    const KwEntry *e = kor18_findKeyword(line.substr(0, line.find(' ')).c_str());
    ASSERT_NE(e, nullptr) << c.line;
    EXPECT_EQ(c.format, e->kw_format) << c.line;
    EXPECT_EQ(c.skip, kor18_isSkip(n)) << c.line;
    EXPECT_EQ(c.data, kor18_isFileRegisterOp(n->op_type)) << c.line;
  }
  // Every instruction of the table has its row here.
  for (const KwEntry &e : kor18_mainEntries()) {
    bool instruction = e.kw_format != K18F_NONE && e.kw_format != K18F_BANK_SELECT &&
                       e.kw_format != K18F_PAGE_SELECT;
    if (instruction) {
      EXPECT_TRUE(named.count(e.kw_name)) << e.kw_name << " has no row";
    }
  }
  AsmResult r;
  AsmNode *n = firstNode("\tpagesel lab\n", {}, r);
  ASSERT_NE(n, nullptr);
  EXPECT_EQ("\tnop\t\n", kor18_emasm(n, ASM_TEXT_COMPARE));
  EXPECT_TRUE(r.messages.empty()) << r.messages[0];
}

// Where an instruction can transfer control to: a branch, jump or call to
// its operand's label, a skip past the next instruction.
TEST_F(Formats, TransfersOfControl) {
  const struct {
    const char *line;
    bool toLabel;
    bool pastNext;
  } cases[] = {
      {"bra lab", true, false},
      {"bnz lab", true, false},
      {"rcall lab", true, false},
      {"goto lab", true, false},
      {"call lab", true, false},
      {"btfss 0x25,1", false, true},
      {"decfsz 0x25,f", false, true},
      {"cpfseq 0x25", false, true},
      {"movwf 0x25", false, false},
      {"mulwf 0x25", false, false},
      {"movf 0x25,f", false, false},
      {"bsf 0x25,1", false, false},
      {"tret", false, false},
      {"return", false, false},
      {"movff 0x25,0x26", false, false},
      {"movlw lab", false, false},
  };
  for (const auto &c : cases) {
    AsmResult r;
    AsmNode *n = firstNode(std::string("\t") + c.line + "\n\tclrwdt\n", {}, r);
    ASSERT_NE(n, nullptr) << c.line;
    AsmNode *label = node_first(psect("text")->s_psect->p_list);
    AsmNode *target = kor18_jumpTarget(n);
    if (c.toLabel) {
      EXPECT_EQ(target, label) << c.line;
    } else if (c.pastNext) {
      EXPECT_EQ(target, n->next->next) << c.line;
    } else {
      EXPECT_EQ(target, nullptr) << c.line;
    }
  }
  // push and pop as well, given a label operand by the passes; the other
  // instructions without operands not.
  for (const char *line : {"push", "tret"}) {
    AsmResult r;
    AsmNode *n = firstNode(std::string("\t") + line + "\n", {}, r);
    ASSERT_NE(n, nullptr) << line;
    AsmNode *label = node_first(psect("text")->s_psect->p_list);
    n->op_kind1 = ASM_OPND_CODE;
    n->op_expr1 = expr_symbolRef(label->op_label);
    EXPECT_EQ(kor18_jumpTarget(n), strcmp(line, "push") == 0 ? label : nullptr) << line;
  }
}

// The computed-jump mark: a write with the destination F to the constant
// address 2 (after folding) by a file-register operation or movwf.
TEST_F(Formats, ComputedJumps) {
  const struct {
    const char *line;
    bool computedJump;
  } cases[] = {
      {"addwf 1+1,f", true}, {"addwf 2,w", false}, {"swapf 2,f", true},    {"decfsz 2,f", false},
      {"movwf 2", true},     {"movwf 3", false},   {"mulwf 2", false},     {"cpfseq 2", false},
      {"clrf 2", false},     {"bsf 2,1", false},   {"addwf [2],f", false},
  };
  for (const auto &c : cases) {
    AsmOptions o;
    o.extendedSet = true;
    AsmResult r;
    AsmNode *n = firstNode(std::string("\t") + c.line + "\n", o, r);
    ASSERT_NE(n, nullptr) << c.line;
    EXPECT_EQ(c.computedJump, (n->op_flags & ASM_OP_SWITCH) != 0) << c.line;
  }
}

// The comparisons and tests with a skip have the destination F, the
// other f [, a] instructions none.
TEST_F(Formats, DestinationOfTheComparisons) {
  AsmResult r;
  AsmNode *n = firstNode("\tcpfsgt 0x25\n", {}, r);
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(uint32_t{K18_DEST_F}, n->op_dest);
  n = firstNode("\tmulwf 0x25\n", {}, r);
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(0u, n->op_dest);
}

}  // namespace
