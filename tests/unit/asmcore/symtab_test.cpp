// The symbol table: the three kinds of name, predefined symbols, the cross
// reference of lookups, the psect output order, assembler-made labels,
// inlined-function symbols, sorting and the record limit.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "alert.h"
#include "fixture.h"

namespace {

using Symtab = AsmCoreTest;

TEST_F(Symtab, HashAndBucket) {
  EXPECT_EQ(0u, sym_hash(""));
  EXPECT_EQ(static_cast<uint32_t>('a'), sym_hash("a"));
  EXPECT_EQ(static_cast<uint32_t>('b' + 2 * 'a'), sym_hash("ab"));
  // 32-bit unsigned arithmetic: long names wrap instead of overflowing.
  std::string longName(100, 'z');
  uint32_t h = 0;
  for (char c : longName) h = static_cast<uint32_t>(static_cast<unsigned char>(c)) + 2 * h;
  EXPECT_EQ(h, sym_hash(longName.c_str()));
}

TEST_F(Symtab, ThreeKindsOfOneName) {
  AsmSymbol *plain = enter_symbol("data", 0);
  AsmSymbol *ps = enter_symbol("data", SYM_PSECT);
  AsmSymbol *cls = enter_symbol("data", SYM_CLASS);
  EXPECT_NE(plain, ps);
  EXPECT_NE(plain, cls);
  EXPECT_NE(ps, cls);
  EXPECT_EQ(plain, enter_symbol("data", 0));
  EXPECT_EQ(ps, enter_symbol("data", SYM_PSECT | SYM_GLOBAL));
  EXPECT_EQ(plain, find_symbol("data"));
  EXPECT_EQ(nullptr, find_symbol("Data"));  // case-sensitive

  // An ordinary symbol starts undefined, its value a reference to itself.
  EXPECT_TRUE(sym_isUndefined(plain));
  EXPECT_TRUE(sym_refersToSelf(plain));
  // A psect gets its number, an empty node list and its place in the list.
  ASSERT_NE(nullptr, ps->s_psect);
  EXPECT_EQ(1u, ps->s_psect->p_number);  // the absolute psect is number 0
  EXPECT_EQ(&ps->s_psect->p_list.tail, ps->s_psect->p_list.head.next);
  EXPECT_EQ(ps, ps->s_psect->p_list.head.op_psect);
  EXPECT_EQ(ps, asm_symtab.psects.back());
  EXPECT_EQ(SYM_CLASS, cls->s_flags);
  EXPECT_LT(plain->s_serial, ps->s_serial);
  EXPECT_LT(ps->s_serial, cls->s_serial);
}

TEST_F(Symtab, PredefinedSymbols) {
  AsmSymbol *m = find_symbol("__MORVEN__");
  ASSERT_NE(nullptr, m);
  EXPECT_FALSE(sym_isUndefined(m));
  EXPECT_TRUE(expr_isConst(m->s_value));
  EXPECT_EQ(1, m->s_value.v_offs);
  EXPECT_TRUE(m->s_flags & SYM_SELFDEF);

  AsmSymbol *abs = asm_symtab.absPsect;
  ASSERT_NE(nullptr, abs);
  EXPECT_STREQ("", abs->s_name);
  EXPECT_EQ(SYM_PSECT | SYM_ABS | SYM_OVRLD | SYM_GLOBAL, abs->s_flags);
  EXPECT_EQ(abs, asm_symtab.current);
  EXPECT_TRUE(psect_is_absolute(abs));
}

TEST_F(Symtab, CrossReferenceRecordsEveryOrdinaryLookup) {
  char *text = nullptr;
  size_t size = 0;
  FILE *xref = open_memstream(&text, &size);
  asm_settings.crossReference = true;
  asm_settings.xrefFile = xref;
  asm_input.line = 12;
  enter_symbol("x", 0);
  asm_input.line = 13;
  enter_symbol("x", 0);
  enter_symbol("text", SYM_PSECT);  // psects are not recorded
  asm_input.line = 70000;           // lines are not cut to 16 bits
  enter_symbol("x", 0);
  fclose(xref);
  EXPECT_STREQ("x 12\nx 13\nx 70000\n", text);
  free(text);
}

TEST_F(Symtab, DefiningPositionAndLongestName) {
  asm_input.fileName = "unit.as";
  asm_input.line = 5;
  AsmSymbol *s = enter_symbol("a_rather_long_name", 0);
  EXPECT_STREQ("unit.as", s->s_file);
  EXPECT_EQ(5u, s->s_line);
  EXPECT_EQ(strlen("a_rather_long_name"), asm_symtab.longestName);
}

TEST_F(Symtab, PsectOutputOrder) {
  AsmSymbol *a = psect("a");
  AsmSymbol *b = psect("b");
  AsmSymbol *c = psect("c");
  // Without "with" partners: newest first.
  std::vector<AsmSymbol *> order = psect_output_order();
  ASSERT_EQ(4u, order.size());
  EXPECT_EQ(c, order[0]);
  EXPECT_EQ(b, order[1]);
  EXPECT_EQ(a, order[2]);
  EXPECT_EQ(asm_symtab.absPsect, order[3]);

  // c with a: a is deeper in the chain and comes first.
  c->s_psect->p_with = a;
  order = psect_output_order();
  EXPECT_EQ(a, order[0]);
  EXPECT_EQ(2u, a->s_psect->p_withDepth);
  EXPECT_EQ(c, order[1]);
  EXPECT_EQ("", all());
}

TEST_F(Symtab, CyclicWithPsectsEndWithAnError) {
  struct Case {
    const char *chain;  // each psect's "with" partner, by letter; '.' for none
    size_t reports;
  };
  // a<->b; and a->b->c->b, a cycle that does not pass the start psect.
  const Case cases[] = {{"ba.", 1}, {"bcb", 1}, {"aaa", 1}};
  for (const Case &c : cases) {
    SetUp();
    AsmSymbol *ps[3] = {psect("a"), psect("b"), psect("c")};
    for (int i = 0; i < 3; ++i)
      if (c.chain[i] != '.') ps[i]->s_psect->p_with = ps[c.chain[i] - 'a'];
    std::vector<AsmSymbol *> order = psect_output_order();
    EXPECT_EQ(4u, order.size()) << c.chain;
    EXPECT_EQ(c.reports, messages(783)) << c.chain << ": " << all();
  }
}

TEST_F(Symtab, AssemblerLabelsStayDistinctPast16Bits) {
  asm_symtab.labelCounter = 65535;
  AsmSymbol *l1 = new_label_symbol();
  AsmSymbol *l2 = new_label_symbol();
  EXPECT_STREQ("L65535", l1->s_name);
  EXPECT_STREQ("L65536", l2->s_name);
  EXPECT_EQ(65536u, l2->s_labelNumber);
  EXPECT_TRUE(sym_refersToSelf(l2));
  EXPECT_EQ(nullptr, find_symbol("L65536"));  // not entered
}

TEST_F(Symtab, DefineAbsoluteAndInlinedSymbols) {
  AsmSymbol *seen = enter_symbol("errata_count", 0);
  AsmSymbol *d = define_absolute("errata_count", 4);
  EXPECT_EQ(seen, d);
  EXPECT_FALSE(sym_isUndefined(d));
  EXPECT_EQ(SYM_SELFDEF | SYM_GLOBAL, d->s_flags);
  EXPECT_EQ(1u, d->s_refs);
  EXPECT_EQ(4, d->s_value.v_offs);

  AsmSymbol *f = enter_symbol("_f", 0);
  AsmSymbol *g = enter_symbol("_g", 0);
  AsmSymbol *fp = psect("text_f");
  AsmSymbol *gp = psect("text_g");
  gp->s_psect->p_called = 1;
  note_inlined(f, fp, 1);
  note_inlined(g, gp, 1);  // a called psect turns 1 into 3
  define_inlined_symbols();
  ASSERT_NE(nullptr, find_symbol("_inlined$_f"));
  EXPECT_EQ(1, find_symbol("_inlined$_f")->s_value.v_offs);
  EXPECT_EQ(3, find_symbol("_inlined$_g")->s_value.v_offs);
}

TEST_F(Symtab, SortByName) {
  enter_symbol("b", 0);
  enter_symbol("a", 0);
  enter_symbol("c", SYM_PSECT);
  sort_symbols();
  std::vector<std::string> names;
  for (AsmSymbol *s : asm_symtab.sorted) names.push_back(s->s_name);
  EXPECT_EQ((std::vector<std::string>{"", "__MORVEN__", "a", "b", "c"}), names);
  EXPECT_EQ(nullptr, find_symbol("a"));  // the table is no longer searchable
}

TEST_F(Symtab, ReferenceCountsDoNotWrap) {
  AsmSymbol *s = enter_symbol("busy", 0);
  for (int i = 0; i < 65536; ++i) sym_addRef(s);
  EXPECT_EQ(65536u, s->s_refs);
  s->s_refs = UINT32_MAX - 1;
  sym_addRef(s);
  sym_addRef(s);
  EXPECT_EQ(UINT32_MAX, s->s_refs);
}

TEST_F(Symtab, OrderedSets) {
  AsmSymbol *a = enter_symbol("a", 0), *b = enter_symbol("b", 0);
  std::vector<AsmSymbol *> set;
  sym_setInsert(set, b);
  sym_setInsert(set, a);
  sym_setInsert(set, b);
  EXPECT_EQ((std::vector<AsmSymbol *>{a, b}), set);
  std::vector<uint16_t> sigs;
  sym_sigInsert(sigs, 9);
  sym_sigInsert(sigs, 2);
  sym_sigInsert(sigs, 9);
  EXPECT_EQ((std::vector<uint16_t>{2, 9}), sigs);
}

TEST_F(Symtab, MacroCopies) {
  AsmSymbol *arg = enter_symbol("arg", SYM_MACROARG);
  uint64_t before = asm_symtab.entered;
  AsmSymbol *copy = copy_symbol(arg);
  EXPECT_NE(arg, copy);
  EXPECT_STREQ("arg", copy->s_name);
  EXPECT_EQ(nullptr, copy->s_chain);
  EXPECT_EQ(before + 1, asm_symtab.entered);
  // Shadowing: the copy stands first in the chain until it is unlinked.
  link_symbol(copy);
  EXPECT_EQ(copy, find_symbol("arg"));
  unlink_symbol(copy);
  EXPECT_EQ(arg, find_symbol("arg"));
  free_symbol(copy);
  EXPECT_EQ(before, asm_symtab.entered);
}

using SymtabDeath = AsmCoreTest;

TEST_F(SymtabDeath, TooManySymbolsIsFatal) {
  asm_symtab.entered = SYM_BUCKETS - 2;
  enter_symbol("last_one", 0);
  EXPECT_EXIT(enter_symbol("one_too_many", 0), testing::ExitedWithCode(1), "");
}

}  // namespace
