// The symbol table: name spaces, declaring and redeclaring, scopes with
// their reports, the pool with its collector, member tables and p-code
// names.
#include "fixture.h"

#include <cstdio>
#include <string>

#include "alert.h"
#include "fakes.h"
#include "qualifiers.h"
#include "settings.h"

namespace {

// A test that stops early through an ASSERT can leave scopes open, so teardown closes them one by
// one and then flushes the file level, before the base class's own teardown.
class Symtab : public VemModel {
 protected:
  void TearDown() override {
    while (sym_level > 0) scope_leave();
    sym_flush_level();
    VemModel::TearDown();
  }
  // Declares in tag mode.
  static symbol *tag(const char *name, uint32_t sclass) {
    // The name space is picked by a global mode flag. It must be on for both the lookup and the
    // declaration, and off again afterwards, or later names would land among the tags.
    sym_tag_mode = true;
    symbol *t = sym_declare(sym_lookup(name), sclass, nullptr, nullptr);
    sym_tag_mode = false;
    return t;
  }
};

TEST_F(Symtab, FourNameSpaces) {
  symbol *var = declare("n", EXTERN, basic(TINT));
  symbol *st = tag("n", STRTAG);
  sym_label_mode = true;
  symbol *lab = sym_declare(sym_lookup("n"), LABEL, nullptr, nullptr);
  sym_label_mode = false;
  sym_member_mode = true;
  // The member belongs to the tag passed as the last argument. Members have a name space of their
  // own, so n can be variable, tag, label and member at once.
  symbol *mem = sym_declare(sym_lookup("n"), SUMEM, &var->sy_type, st);
  sym_member_mode = false;
  EXPECT_NE(var, st);
  EXPECT_NE(var, lab);
  EXPECT_NE(var, mem);
  EXPECT_NE(st, mem);
  EXPECT_EQ(sym_find("n"), var);
  sym_tag_mode = true;
  EXPECT_EQ(sym_find("n"), st);
  sym_tag_mode = false;
  sym_member_mode = true;
  EXPECT_EQ(sym_find("n"), mem);
  sym_member_mode = false;
  sym_label_mode = true;
  EXPECT_EQ(sym_find("n"), lab);
  sym_label_mode = false;
  EXPECT_EQ(all(), "");
  EXPECT_NE(lab->sy_labno, 0u);
  EXPECT_NE(st->sy_labno, 0u);
  EXPECT_NE(lab->sy_labno, st->sy_labno) << "one counter numbers labels and tags";
}

TEST_F(Symtab, RedeclarationsAtFileLevel) {
  symbol *x = declare("x", EXTERN, basic(TINT));
  EXPECT_EQ(declare("x", EXTERN, basic(TINT)), x);
  EXPECT_EQ(all(), "");
  // extern int a[]; int a[10]; merges the dimension.
  symbol *a = declare("a", EXTERN, array_of(basic(TINT), 0));
  EXPECT_EQ(a->sy_type.ty_dim, 0);
  EXPECT_EQ(declare("a", EXTERN, array_of(basic(TINT), 10)), a);
  EXPECT_EQ(a->sy_type.ty_dim, 10);
  EXPECT_EQ(all(), "");
  // int f(); int f(void); takes the (void) list without a message.
  symbol *f = declare("f", EXTERN, function_returning(basic(TINT), {}, false));
  EXPECT_EQ(function_params(&f->sy_type), nullptr);
  // This comes from the first declaration, whose parameter list is empty. A list of (void) is
  // stored as one entry, not as none, which is why pl_count is 1 below.
  EXPECT_EQ(count(349), 1u) << "non-prototyped declaration";
  EXPECT_EQ(declare("f", EXTERN, function_returning(basic(TINT), {basic(TVOID)})), f);
  ASSERT_NE(function_params(&f->sy_type), nullptr);
  EXPECT_EQ(function_params(&f->sy_type)->pl_count, 1);
  // extern int g(); static int g(); gives 367.
  clear();
  declare("g", EXTERN, function_returning(basic(TINT), {basic(TVOID)}));
  declare("g", STATIC, function_returning(basic(TINT), {basic(TVOID)}));
  // 367 is reported without 1098, so the change to static does not end the run, unlike the
  // conflicts tested next.
  EXPECT_EQ(count(367), 1u) << all();
  EXPECT_EQ(count(1098), 0u);
}

TEST_F(Symtab, ConflictingRedeclarationsAreFatal) {
  struct Case {
    const char *what;
    type_record first, second;
    int message;
  } cases[] = {
      {"int x; char x;", basic(TINT), basic(TCHAR), 984},
      {"int x; const int x;", basic(TINT), basic(TINT, QUAL_CONST), 985},
      {"int f(int); int f(int, int);", function_returning(basic(TINT), {basic(TINT)}),
       function_returning(basic(TINT), {basic(TINT), basic(TINT)}), 988},
      {"int f(int); int f(char);", function_returning(basic(TINT), {basic(TINT)}),
       function_returning(basic(TINT), {basic(TCHAR)}), 987},
      {"int a[3]; int a[4];", array_of(basic(TINT), 3), array_of(basic(TINT), 4), 251},
  };
  for (const Case &c : cases) {
    // Each case reports its own number, then 1098, and exits with 1. The exit(0) after the second
    // declaration is reached when no conflict is found, and its status makes the test fail. The
    // (.|\n)* lets other text stand between the two numbers.
    EXPECT_EXIT(
        {
          alert_setFunc(nullptr);
          declare("v", EXTERN, c.first);
          declare("v", EXTERN, c.second);
          std::exit(0);
        },
        ::testing::ExitedWithCode(1), msgno(c.message) + "(.|\n)*" + msgno(1098))
        << c.what;
  }
}

TEST_F(Symtab, ConflictNamesTheEarlierDeclaration) {
  symbol *x = declare("x", EXTERN, basic(TINT));
  // Set by hand because the message quotes the place of the earlier declaration, first.c:12. The
  // parentheses below are escaped as the expected text is a regular expression.
  x->sy_file = "first.c";
  x->sy_line = 12;
  EXPECT_EXIT(
      {
        alert_setFunc(nullptr);
        report_conflict(x);
      },
      ::testing::ExitedWithCode(1), "conflicting declarations for variable \"x\" \\(first.c:12\\)");
}

TEST_F(Symtab, ShadowingInBlocks) {
  symbol *i = declare("i", EXTERN, basic(TINT));
  scope_enter();
  scope_enter();
  symbol *li = declare("i", AUTO, basic(TINT));
  EXPECT_NE(li, i);
  EXPECT_EQ(li->sy_lev, 2);
  EXPECT_EQ(count(346), 1u);
  EXPECT_EQ(sym_find("i"), li);
  li->sy_flags |= DEFINED | USED;
  scope_leave();
  EXPECT_EQ(sym_find("i"), i);
  clear();
  scope_enter();
  symbol *ei = declare("i", EXTERN, basic(TINT));
  EXPECT_NE(ei, i);
  EXPECT_EQ(count(346), 0u) << "a block-scope extern hides nothing";
  scope_leave();
  scope_leave();
  EXPECT_EQ(fake_records, (std::vector<std::string>{"{", "{", "}", "{", "}", "}"}));
}

TEST_F(Symtab, ParameterRedeclaredAutoIsFatal) {
  EXPECT_EXIT(
      {
        alert_setFunc(nullptr);
        scope_enter();
        declare("p", PARAM, basic(TINT));
        declare("p", AUTO, basic(TINT));
        std::exit(0);
      },
      ::testing::ExitedWithCode(1), msgno(1098));
}

TEST_F(Symtab, StorageClassRedeclared) {
  EXPECT_EXIT(
      {
        alert_setFunc(nullptr);
        sym_declare(sym_lookup("t"), TYPEDEF, nullptr, nullptr);
        declare("t", EXTERN, basic(TINT));
        std::exit(0);
      },
      ::testing::ExitedWithCode(1), msgno(983) + "(.|\n)*" + msgno(1098));
}

// In these cases a trailing TELLIPSIS gives VARARG alone, a full list gives PROTOTYPED alone and
// an empty list gives neither. 349 follows the empty list, but not for the static function or for
// main.
TEST_F(Symtab, FunctionClassification) {
  struct Case {
    const char *what;
    uint32_t sclass;
    type_record t;
    uint32_t flags;
    bool warns;
  } cases[] = {
      {"int f(int)", EXTERN, function_returning(basic(TINT), {basic(TINT)}), PROTOTYPED, false},
      {"int f(int, ...)", EXTERN, function_returning(basic(TINT), {basic(TINT), basic(TELLIPSIS)}),
       VARARG, false},
      {"int f()", EXTERN, function_returning(basic(TINT), {}, false), 0, true},
      {"static int f()", STATIC, function_returning(basic(TINT), {}, false), 0, false},
  };
  int n = 0;
  for (const Case &c : cases) {
    clear();
    std::string name = "fn" + std::to_string(n++);
    symbol *s = declare(name.c_str(), c.sclass, c.t);
    EXPECT_EQ(s->sy_flags & (PROTOTYPED | VARARG), c.flags) << c.what;
    EXPECT_EQ(count(349), c.warns ? 1u : 0u) << c.what;
  }
  clear();
  declare("main", EXTERN, function_returning(basic(TINT), {}, false));
  EXPECT_EQ(count(349), 0u) << "main is exempt";
  clear();
  // With sym_regarg off even a complete parameter list leaves both flags clear.
  sym_regarg = false;
  symbol *s = declare("noreg", EXTERN, function_returning(basic(TINT), {basic(TINT)}));
  EXPECT_EQ(s->sy_flags & (PROTOTYPED | VARARG), 0u);
}

TEST_F(Symtab, ReportsWhenAScopeCloses) {
  qualifier_define("interrupt", "I,0");
  scope_enter();
  scope_enter();
  // Of the variables that follow, p alone may be reported. n differs from it in being no pointer,
  // q is used, u carries the __unused__ attribute and at has NOWARN; rcsid stays silent as well.
  symbol *p = declare("p", AUTO, pointer_to(basic(TINT)));
  p->sy_flags |= DEFINED;
  symbol *n = declare("n", AUTO, basic(TINT));
  n->sy_flags |= DEFINED;
  symbol *rcs = declare("rcsid", STATIC, pointer_to(basic(TCHAR)));
  rcs->sy_flags |= DEFINED;
  symbol *q = declare("q", AUTO, pointer_to(basic(TINT)));
  q->sy_flags |= DEFINED | USED;
  symbol *u = declare("u", AUTO, pointer_to(basic(TINT)));
  u->sy_flags |= DEFINED;
  fake_add_attribute(u, "__unused__");
  symbol *at = declare("at", AUTO, pointer_to(basic(TINT)));
  at->sy_flags |= DEFINED | NOWARN;
  sym_label_mode = true;
  symbol *lab = sym_declare(sym_lookup("nowhere"), LABEL, nullptr, nullptr);
  sym_label_mode = false;
  // Used but never defined, which is what 254 reports when the scope closes.
  lab->sy_flags |= USED;
  scope_leave();
  EXPECT_EQ(count(350), 1u) << all();
  EXPECT_EQ(count_text("unused variable definition \"p\""), 1u) << all();
  EXPECT_EQ(count(254), 1u);
  EXPECT_EQ(count_text("undefined label: \"nowhere\""), 1u) << all();
  scope_leave();
  // At file level: an unused static function definition, an unused static
  // pointer declaration, an interrupt function.
  clear();
  symbol *sf = declare("helper", STATIC, function_returning(basic(TINT), {basic(TVOID)}));
  sf->sy_flags |= DEFINED;
  sf->sy_line = 7;
  // Static, defined and unused like helper, yet exempt: the interrupt qualifier on the return type
  // marks a function that is entered without a call.
  symbol *isr =
      declare("isr", STATIC, function_returning(basic(TVOID, qual_interrupt_bits), {basic(TVOID)}));
  isr->sy_flags |= DEFINED;
  symbol *sp = declare("sp", STATIC, pointer_to(basic(TCHAR)));
  sp->sy_line = 9;
  declare("ext", EXTERN, pointer_to(basic(TCHAR)));
  type_record et = basic(TENUM);
  symbol *en = sym_declare(sym_lookup("RED"), ENMEM, &et, nullptr);
  en->sy_flags |= USED;
  // Does for level 0 what scope_leave does for blocks. ext escapes a report because it is extern.
  // sp lacks DEFINED, so the text calls it a declaration, while helper is called a definition.
  sym_flush_level();
  EXPECT_EQ(count(254), 0u) << "a used enumeration constant is no undefined variable: " << all();
  EXPECT_EQ(count(967), 1u) << all();
  EXPECT_EQ(count_text("unused function definition \"helper\" (from line 7)"), 1u) << all();
  EXPECT_EQ(count_text("unused variable declaration \"sp\" (from line 9)"), 1u) << all();
  EXPECT_EQ(count_text("isr"), 0u);
  EXPECT_EQ(count_text("ext"), 0u);
  EXPECT_EQ(sym_find("helper"), nullptr) << "the file-level symbols left the table";
}

TEST_F(Symtab, SetLevelKeepsChainsOrderedByLevel) {
  scope_enter();
  scope_enter();
  symbol *deep = declare("f", AUTO, basic(TINT));
  deep->sy_flags |= USED;
  symbol *implicit = sym_new("f");
  // An implicitly declared function made at level 2 and moved to level 0.
  implicit->sy_sclass = EXTERN;
  implicit->sy_flags |= TYPED | USED;
  // implicit is the newest f but moves to level 0, so it has to be filed behind deep. If it stayed
  // in front, the lookup would find the outer symbol instead of the local one.
  sym_set_level(implicit, 0);
  EXPECT_EQ(sym_find("f"), deep);
  scope_leave();
  scope_leave();
  EXPECT_EQ(sym_find("f"), implicit) << "the moved symbol outlives the block";
}

TEST_F(Symtab, CollectorRecyclesSlotsOfClosedScopes) {
  // A file-level object whose type refers to a FAKE typedef made in a
  // block: the typedef must survive collections.
  symbol *F = typedef_of(nullptr, function_returning(basic(TINT), {basic(TVOID)}));
  // The collector has to reach F through the type of fp, which links to it; F was made without a
  // name that a lookup could find.
  symbol *fp = declare("fp", EXTERN, link_to(F, 0, 1));
  // 40 rounds of 200 locals make 8000 symbols in all. The pool must still end with one chunk and
  // fewer than 1000 live symbols, so the slots of closed scopes have to be used again.
  for (int round = 0; round < 40; ++round) {
    scope_enter();
    for (int i = 0; i < 200; ++i) {
      std::string name = "l" + std::to_string(i);
      symbol *s = declare(name.c_str(), AUTO, basic(TINT));
      s->sy_flags |= USED | DEFINED;
    }
    scope_leave();
  }
  EXPECT_GT(sym_collections(), 0u);
  EXPECT_EQ(sym_pool_slots(), uint32_t(SYM_CHUNK_SLOTS)) << "recycled slots: no new chunks";
  EXPECT_LT(sym_live_count(), 1000u);
  EXPECT_TRUE(F->sy_inuse);
  // A slot taken over by one of the locals would show AUTO here.
  EXPECT_EQ(F->sy_sclass, TYPEDEF);
  EXPECT_EQ(fp->sy_type.ty_link, F);
  EXPECT_EQ(sym_find("fp"), fp);
}

TEST_F(Symtab, SerialNumbersDoNotWrap) {
  // 80 rounds of 1000 make 80000 serial numbers, past the 65535 of a 16-bit counter. Fake symbols
  // are named F plus the serial number, so a wrap would give two symbols the same name.
  for (int round = 0; round < 80; ++round) {
    scope_enter();
    for (int i = 0; i < 1000; ++i) {
      symbol *s = sym_new_fake();
      s->sy_sclass = TYPEDEF;
    }
    scope_leave();
  }
  symbol *last = sym_new_fake();
  EXPECT_GT(last->sy_serial, 80000u);
  EXPECT_EQ(std::string(symbol_name(last)), "F" + std::to_string(last->sy_serial));
  symbol *earlier_name_check = sym_new_fake();
  EXPECT_EQ(earlier_name_check->sy_serial, last->sy_serial + 1);
}

TEST_F(Symtab, PoolGrowsForLargeUnits) {
  // Well beyond thirty chunks of live symbols: every one keeps its slot and
  // its name.
  const int count = 40 * SYM_CHUNK_SLOTS + 1;
  std::vector<symbol *> made;
  for (int i = 0; i < count; ++i) made.push_back(sym_lookup(("s" + std::to_string(i)).c_str()));
  EXPECT_GE(sym_pool_slots(), static_cast<uint32_t>(count));
  for (int i = 0; i < count; i += 997) {
    std::string name = "s" + std::to_string(i);
    // The pointer taken at creation must still be the right one, so growing the pool may not move
    // existing symbols.
    EXPECT_EQ(sym_find(name.c_str()), made[i]) << name;
    EXPECT_STREQ(made[i]->sy_name, name.c_str());
  }
}

TEST_F(Symtab, PcodeNames) {
  symbol *e = declare("ext", EXTERN, basic(TINT));
  scope_enter();
  symbol *a = declare("loc", AUTO, basic(TINT));
  symbol *s = declare("st", STATIC, basic(TINT));
  symbol *in = declare("intr", STATIC, basic(TINT));
  in->sy_flags |= INTRINSIC;
  symbol *f = sym_new_fake();
  EXPECT_STREQ(symbol_name(e), "_ext");
  EXPECT_STREQ(symbol_name(a), "_loc");
  EXPECT_STREQ(symbol_name(f), ("F" + std::to_string(f->sy_serial)).c_str());
  EXPECT_STREQ(symbol_name(nullptr), "");
  // With opt_shroud on, the local and the static are named by serial number. An extern keeps its
  // real name, and INTRINSIC preserves it even for a static.
  opt_shroud = true;
  EXPECT_STREQ(symbol_name(e), "_ext");
  EXPECT_STREQ(symbol_name(a), ("_" + std::to_string(a->sy_serial)).c_str());
  EXPECT_STREQ(symbol_name(s), ("_" + std::to_string(s->sy_serial)).c_str());
  EXPECT_STREQ(symbol_name(in), "_intr");
  // Compares addresses, not text: asking twice must give the same stored string.
  EXPECT_EQ(symbol_name(e), symbol_name(e)) << "names are interned";
  opt_shroud = false;
  // The scope is still open and closes in TearDown; the flag keeps these symbols from counting as
  // unused there.
  for (symbol *x : {a, s, in}) x->sy_flags |= USED;
}

TEST_F(Symtab, MainAndRootFunctions) {
  qualifier_define("interrupt", "I,0");
  symbol *m = declare("main", EXTERN, function_returning(basic(TINT), {basic(TVOID)}));
  symbol *isr =
      declare("isr", EXTERN, function_returning(basic(TVOID, qual_interrupt_bits), {basic(TVOID)}));
  symbol *h = declare("h", EXTERN, function_returning(basic(TVOID), {basic(TVOID)}));
  fake_add_attribute(h, "__interrupt");
  symbol *plain = declare("plain", EXTERN, function_returning(basic(TVOID), {basic(TVOID)}));
  EXPECT_TRUE(is_main(m));
  EXPECT_FALSE(is_root_function(m)) << "not yet defined";
  // A root function must be defined; beyond that, being main, having the interrupt qualifier or
  // having the __interrupt attribute is enough. is_main holds without a definition.
  for (symbol *s : {m, isr, h, plain}) s->sy_flags |= DEFINED;
  EXPECT_TRUE(is_root_function(m));
  EXPECT_TRUE(is_root_function(isr));
  EXPECT_TRUE(is_root_function(h));
  EXPECT_FALSE(is_root_function(plain));
  EXPECT_FALSE(is_main(plain));
}

TEST_F(Symtab, MemberTables) {
  symbol *s = make_struct("s", {basic(TINT), basic(TCHAR)});
  EXPECT_EQ(member_lookup(s, "s_m1")->sy_index, 1);
  EXPECT_EQ(member_lookup(s, "zz"), nullptr);
  EXPECT_EQ(count(255), 1u);
  EXPECT_EQ(count_text("not a member of the struct/union \"s\""), 1u) << all();
  // A second member with the same name at another position: 261.
  clear();
  symbol *dup = sym_new("s_m0");
  dup->sy_sclass = SUMEM;
  // 99 differs from the position of the s_m0 already in the table, and that clash under one name
  // gives 261.
  dup->sy_pos = 99;
  dup->sy_type = basic(TINT);
  member_insert(s->sy_members, dup, "s_m0");
  EXPECT_EQ(count(261), 1u) << all();
  // An unnamed struct member makes its members visible in the outer one.
  symbol *inner = make_struct("in", {basic(TLONG)});
  type_record inner_t = basic(TSTRUCT);
  inner_t.ty_tag = inner;
  symbol *outer = tag("out", STRTAG);
  symbol *anon = sym_new_fake();
  symbol *got = sym_declare(anon, SUMEM, &inner_t, outer);
  EXPECT_TRUE(got->sy_flags & ANONMEM);
  // The lookup returns the unnamed member and not in_m0 itself; a second lookup inside inner is
  // needed to get there.
  EXPECT_EQ(member_lookup(outer, "in_m0"), anon);
}

TEST_F(Symtab, CrossReferenceNotes) {
  FILE *xref = std::tmpfile();
  ASSERT_NE(xref, nullptr);
  sym_xref_file = xref;
  set_line(42);
  symbol *v = sym_lookup("v");
  // The first call for v returns false and marks it DEFINED; the second returns true and clears
  // WRITTEN.
  EXPECT_FALSE(xref_symbol(v));
  EXPECT_TRUE(v->sy_flags & DEFINED);
  v->sy_flags |= WRITTEN;
  EXPECT_TRUE(xref_symbol(v));
  EXPECT_FALSE(v->sy_flags & WRITTEN);
  symbol *f = sym_new_fake();
  xref_symbol(f);
  // Unset before the stream is closed, as later notes would otherwise go to a closed file.
  sym_xref_file = nullptr;
  std::rewind(xref);
  char buf[256] = {0};
  size_t n = std::fread(buf, 1, sizeof buf - 1, xref);
  std::fclose(xref);
  // The three lines come from the two calls for v. The fake symbol leaves no line.
  EXPECT_EQ(std::string(buf, n), "v 42\n#v 42\n#v 42\n");
}

TEST_F(Symtab, PrintfFeatureRecords) {
  symbol *p = declare("my_printf", EXTERN, function_returning(basic(TINT), {}, false));
  // 0x800080 is 8388736 in decimal, the form used in the record. other has no sy_printf set and
  // yields no record.
  p->sy_printf = 0x800080;
  declare("other", EXTERN, basic(TINT));
  emit_function_params();
  EXPECT_EQ(fake_records, std::vector<std::string>{"[p f _my_printf 8388736 ]"});
}

}  // namespace
