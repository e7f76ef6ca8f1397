// Page splitting: a code psect longer than a page is cut into pieces that
// the linker can place in one page each.
#include <cstring>

#include "harness.h"
#include "midrange_tokens.h"
#include "symtab.h"

namespace {

class Split : public AskorTest {};

// `functions` functions of `nops` nops and a return each, in one psect.
std::string functions(const char *flags, int functions, int nops, const char *ret = "return") {
  std::string s = std::string("\tpsect\ttext,class=CODE,delta=2") + flags + "\n";
  for (int f = 0; f < functions; ++f) {
    s += "f" + std::to_string(f) + ":\n";
    for (int i = 0; i < nops; ++i) s += "\tnop\n";
    s += std::string("\t") + ret + "\n";
  }
  return s;
}

uint64_t top(AsmSymbol *psect) { return psect ? psect->s_psect->p_top : 0; }

TEST_F(Split, APsectOverAPageIsCutOnceAtAReturn) {
  // 100 functions of 21 words: 4200 bytes; a page of the 16F2A08 holds
  // 4096.  No jump crosses any cut, so the first return from a sixteenth of
  // the page on is chosen.
  AskorOptions o;
  o.chip = "16F2A08";
  AsmResult r = assemble(functions(",merge=1", 100, 20), o);
  ASSERT_EQ(0, r.status) << r.messages.front();
  AsmSymbol *first = psect("text"), *second = psect("text_split_1");
  ASSERT_NE(nullptr, second);
  EXPECT_EQ(nullptr, psect("text_split_2"));
  EXPECT_EQ(4200u, top(first) + top(second));
  EXPECT_LE(top(second), 4096u);
  // The cut is after f6's return, the first at or after byte 256.
  EXPECT_EQ(7u * 42, top(first));
  EXPECT_EQ(0x0008, r.allWords("text").back());
  EXPECT_EQ(second, find_symbol("f7")->s_labelNode->op_psect);
  // The linker learns of the split: the parent's number in the high half.
  ASSERT_NE(nullptr, r.symbol("pnum$text"));
  ASSERT_NE(nullptr, r.symbol("pnum$text_split_1"));
  ASSERT_NE(nullptr, r.symbol("psplit$1"));
  EXPECT_EQ(r.symbol("pnum$text")->value << 16 | r.symbol("pnum$text_split_1")->value,
            r.symbol("psplit$1")->value);
}

TEST_F(Split, ABaselinePsectOverAPage) {
  // 12F1B10: pages of 0x200 words, 1024 bytes; 27 functions of 20 words,
  // 1080 bytes, cut after f1 (byte 80, the first return from byte 64 on).
  AskorOptions o;
  o.chip = "12F1B10";
  AsmResult r = assemble(functions(",split=1", 27, 19, "retlw 0"), o);
  ASSERT_EQ(0, r.status) << r.messages.front();
  ASSERT_NE(nullptr, psect("text_split_1"));
  EXPECT_EQ(nullptr, psect("text_split_2"));
  EXPECT_EQ(80u, top(psect("text")));
  EXPECT_EQ(1000u, top(psect("text_split_1")));
}

TEST_F(Split, ACutAfterCodeThatFallsThroughJumpsToTheNextPiece) {
  // Only calls: the cut goes after the instruction that follows a call,
  // and an ljmp to the new piece's first label is put before it.
  std::string s = "\tpsect\ttext,class=CODE,delta=2,split=1\n";
  for (int i = 0; i < 700; ++i) s += "\tfcall\tsub\n\tnop\n";
  s += "\tpsect\tother,class=CODE,delta=2\nsub:\n\treturn\n";
  AskorOptions o;
  o.chip = "16F2A08";
  o.optimise = true;
  AsmResult r = assemble(s, o);
  ASSERT_EQ(0, r.status) << r.messages.front();
  AsmSymbol *second = psect("text_split_1");
  ASSERT_NE(nullptr, second);
  AsmNode *last = psect("text")->s_psect->p_list.tail.prev;
  EXPECT_EQ(static_cast<uint32_t>(KM_LJMP), last->op_type);
  ASSERT_EQ(EXPR_SYMBOL, last->op_expr1.v_rtype);
  EXPECT_EQ(node_first(second->s_psect->p_list), last->op_expr1.v_sym->s_labelNode);
}

TEST_F(Split, PsectsThatStayWhole) {
  AskorOptions o;
  o.chip = "16F2A08";
  for (const char *flags : {",split=0", ",merge=0", ",class=DATA", ",abs,ovrld", ",reloc=2"}) {
    std::string source = functions(flags, 100, 20);
    if (strstr(flags, "class=DATA"))
      source.replace(source.find(",class=CODE"), strlen(",class=CODE"), "");
    assemble(source, o);
    EXPECT_EQ(nullptr, psect("text_split_1")) << flags;
  }
  o.noSplit = true;
  assemble(functions(",merge=1", 100, 20), o);
  EXPECT_EQ(nullptr, psect("text_split_1"));
  EXPECT_EQ(4200u, top(psect("text")));
}

}  // namespace
