// Symbols: lookup and installation by block level, names, labels,
// attributes and the small queries.
#include <string>

#include "model_test.h"

#include "cg_run.h"
#include "cg_symbol.h"
#include "cg_type.h"
#include "cg_varspace.h"
#include "hash.h"
#include "pcode.h"
#include "stringcache.h"
#include "vector.h"

namespace {

// Checks how symbols are entered, found, hidden, named and queried. Most tests build a symbol with
// declared(), which leaves it out of the symbol table, and then pass it to symInstall or straight
// to the query under test. The block level in cg_sym.curlevel is shared state: tests that declare
// at an inner level push up to that level first, and levelPop takes the inner symbols out again.
// Naming of local statics also depends on cg_run.curFunc, which must be set before the call.
class Symbols : public ModelTest {};

// A symbol as a declaration record makes it, not yet entered.
CgSymbol *declared(const char *name, uint8_t level, CgType *type) {
  CgSymbol *s = symNew();
  // The three names share one cached string, so a test that needs them to differ assigns the one
  // it cares about afterwards. s_callname is not set here.
  s->s_basename = s->s_lexname = s->s_realname = cache_string(name);
  s->s_level = level;
  s->s_type = type;
  s->s_class = CLASS_VAR;
  return s;
}

CgType *arrayOf(CgType *t, uint32_t n) {
  CgType *a = typeDerive(t, T_ARRAY);
  typeSetDim(a, n);
  return a;
}

TEST_F(Symbols, LookupMakesOneSymbol) {
  // Has to come first: symFind only searches, while symLookup enters a symbol when it finds none.
  EXPECT_EQ(nullptr, symFind("_fresh"));
  CgSymbol *a = symLookup("_fresh");
  ASSERT_NE(nullptr, a);
  EXPECT_EQ(a, symLookup("_fresh"));
  EXPECT_EQ(a, symFind("_fresh"));
  EXPECT_STREQ("_fresh", a->s_basename);
  EXPECT_STREQ("_fresh", a->s_callname);
  EXPECT_EQ(cg_types.t_void, a->s_type);
  EXPECT_EQ(-1, a->s_parmin);
  EXPECT_NE(nullptr, a->s_regs);
  EXPECT_NE(nullptr, a->s_reachedby);
  // Serials grow with each new symbol. symCompare orders by them, and generated names use them as
  // a suffix.
  EXPECT_GT(symNew()->s_serial, a->s_serial);
}

TEST_F(Symbols, LookupOfATagFollowsItsDefinition) {
  CgSymbol *tag = symLookup("S4");
  CgSymbol *def = symNew();
  tag->s_class = CLASS_SDECL;
  // With s_tagdef set, symLookup goes on to the definition, while symFind still returns the tag
  // symbol itself.
  tag->s_tagdef = def;
  EXPECT_EQ(def, symLookup("S4"));
  EXPECT_EQ(tag, symFind("S4"));
}

TEST_F(Symbols, InstallAtTheSameLevelMergesIntoTheFirst) {
  CgSymbol *first = declared("_buf", 0, arrayOf(cg_types.t_char, 2));
  first->s_track = TR_OUTSIDE;
  EXPECT_EQ(first, symInstall(first));
  CgSymbol *second = declared("_buf", 0, arrayOf(cg_types.t_char, 8));
  second->s_track = T_ADDR;
  second->s_donelevels = 4;
  CgSymbol *merged = symInstall(second);
  // The symbol already in the table survives, so callers must go on with the returned pointer and
  // not with the one they passed in.
  EXPECT_EQ(first, merged);
  EXPECT_EQ(8u, typeSize(first->s_type));
  // The T_ADDR of the second declaration does not replace the first one's s_track, whereas its
  // s_donelevels of 4 is taken over.
  EXPECT_EQ(TR_OUTSIDE, first->s_track);
  EXPECT_EQ(4u, first->s_donelevels);
  // A smaller array keeps the larger type.
  symInstall(declared("_buf", 0, arrayOf(cg_types.t_char, 3)));
  EXPECT_EQ(8u, typeSize(first->s_type));
  EXPECT_EQ(first, symFind("_buf"));
}

TEST_F(Symbols, InnerDeclarationHidesUntilItsLevelCloses) {
  CgSymbol *global = declared("_x", 0, cg_types.t_int);
  symInstall(global);
  levelPush();
  // Two pushes bring the current level to 2, the level given to the parameter below.
  levelPush();
  CgSymbol *param = declared("_x", 2, cg_types.t_char);
  param->s_storage = ST_PARAM;
  EXPECT_EQ(param, symInstall(param));
  EXPECT_EQ(global, param->s_outer);
  EXPECT_EQ(param, symFind("_x"));
  CgSymbol *local = symLookup("_onlyinside");
  // A symbol made by symLookup belongs to the current level, so it disappears with the next
  // levelPop.
  EXPECT_EQ(2, local->s_level);
  levelPop();
  EXPECT_EQ(global, symFind("_x"));
  EXPECT_EQ(nullptr, symFind("_onlyinside"));
  levelPop();
  EXPECT_EQ(0, cg_sym.curlevel);
  EXPECT_EQ(global, symFind("_x"));
}

TEST_F(Symbols, LevelPopRestoresTheNearestVisibleSymbol) {
  CgSymbol *g = declared("_y", 0, cg_types.t_int);
  symInstall(g);
  levelPush();
  levelPush();
  // _y now exists at levels 0 and 2, and soon at 3. The first pop uncovers level 2 and the second
  // one level 0, with level 1 skipped because it declares no _y.
  symInstall(declared("_y", 2, cg_types.t_int));
  levelPush();
  symInstall(declared("_y", 3, cg_types.t_int));
  levelPop();
  levelPop();
  EXPECT_EQ(g, symFind("_y"));
}

TEST_F(Symbols, StaticsOfAFunctionGetItsName) {
  CgSymbol *fn = declared("_main", 0, typeDerive(cg_types.t_int, T_FTN));
  // symLocalStaticName takes the prefix from the current function, so this must be set before the
  // call.
  cg_run.curFunc = fn;
  CgSymbol *a = declared("_count", 2, cg_types.t_int);
  symLocalStaticName(a);
  // Both names lose their leading underscore and are joined with @.
  EXPECT_STREQ("main@count", a->s_basename);
  EXPECT_STREQ("main@count", a->s_callname);
  CgSymbol *b = declared("_count", 3, cg_types.t_int);
  symLocalStaticName(b);
  // The name main@count is already taken by a, although a was not installed, so the serial is
  // added to keep the two apart.
  EXPECT_EQ("main@count_" + std::to_string(b->s_serial), b->s_basename);
  // A reentrant function keeps its statics' names.
  fn->s_track |= TR_REENTRANT;
  CgSymbol *c = declared("_other", 2, cg_types.t_int);
  symLocalStaticName(c);
  EXPECT_STREQ("_other", c->s_basename);
}

TEST_F(Symbols, ClashNamesCarryTheFileWhenItIsPlain) {
  // The part between @ and $F is the file name without its directory, up to the first dot:
  // a_b9.x.c gives a_b9, and .hidden.c gives nothing. The hyphen in my-file is not plain, so the @
  // is dropped too. With serial 12, src/main.c yields count@main$F12.
  struct Case {
    const char *file, *expected;
  } cases[] = {
      {"src/main.c", "count@main$F"}, {"/w/my-file.c", "count$F"},  {"noext", "count@noext$F"},
      {".hidden.c", "count@$F"},      {"a_b9.x.c", "count@a_b9$F"},
  };
  for (const Case &c : cases) {
    CgSymbol *s = declared("_count", 1, cg_types.t_int);
    s->s_realname = "count";
    s->s_filename = c.file;
    EXPECT_EQ(std::string(c.expected) + std::to_string(s->s_serial), symClashName(s)) << c.file;
  }
}

TEST_F(Symbols, GeneratedNamesAreClaimedOnce) {
  CgSymbol *a = symNew(), *b = symNew();
  // Null means the claim succeeded; otherwise the result is the symbol that holds the name.
  EXPECT_EQ(nullptr, symClaimName("_name", a));
  EXPECT_EQ(a, symClaimName("_name", b));
  // symNameIs looks at the symbol's own s_basename, so it is set by hand here; b has none and does
  // not match.
  a->s_basename = "_name";
  EXPECT_TRUE(symNameIs(a, "_name"));
  EXPECT_FALSE(symNameIs(b, "_name"));
}

TEST_F(Symbols, LabelsAreFreshAndMappedPerInput) {
  uint32_t a = newLabel(), b = newLabel();
  // Consecutive labels are two apart.
  EXPECT_EQ(a + 2, b);
  uint32_t m1 = labelFor(1, 3), m2 = labelFor(2, 3);
  EXPECT_NE(m1, m2);
  EXPECT_EQ(m1, labelFor(1, 3));
  // The pair 0, 0 is not remembered, so each call gives a fresh label, unlike the pair 1, 3 above.
  uint32_t f1 = labelFor(0, 0), f2 = labelFor(0, 0);
  EXPECT_NE(f1, f2);
  EXPECT_NE(f1, m1);
  // Mapped labels come from the same counter as new ones, so the two kinds cannot collide.
  EXPECT_GT(newLabel(), f2);
}

TEST_F(Symbols, SourceNamesForMessages) {
  CgSymbol *v = declared("_speed", 0, cg_types.t_int);
  EXPECT_STREQ("speed", symSourceName(v));
  CgSymbol *fake = symFake();
  fake->s_lexname = "_tmp";
  // A fake symbol shows its s_lexname unchanged, underscore included.
  EXPECT_STREQ("_tmp", symSourceName(fake));
  CgSymbol *tag = declared("S3", 1, cg_types.t_void);
  tag->s_class = CLASS_SDECL;
  tag->s_realname = "point";
  EXPECT_STREQ("point", symSourceName(tag));
  CgSymbol *st = declared("F12", 2, cg_types.t_int);
  st->s_storage = ST_STATIC;
  st->s_realname = "counter";
  EXPECT_STREQ("counter", symSourceName(st));
  EXPECT_STREQ("F12", symSourceName(declared("F12", 1, cg_types.t_int)));
}

TEST_F(Symbols, CallNamesOfFunctions) {
  CgSymbol *fn = declared("_f", 0, typeDerive(cg_types.t_int, T_FTN));
  fn->s_callname = "_f_entry";
  EXPECT_STREQ("_f_entry", symCallName(fn));
  CgSymbol *obj = declared("_o", 0, cg_types.t_int);
  obj->s_callname = "_other";
  // s_callname counts for function types only; an object keeps its declared name even when the
  // field is set.
  EXPECT_STREQ("_o", symCallName(obj));
}

TEST_F(Symbols, StringLiteralsAreMadeOnce) {
  CgSymbol *s = symStringLiteral(7);
  EXPECT_EQ(s, symStringLiteral(7));
  EXPECT_NE(s, symStringLiteral(8));
  EXPECT_STREQ("STR_7", s->s_basename);
  EXPECT_TRUE(s->s_flags & SF_STRING);
  EXPECT_EQ(ST_STATIC, s->s_storage);
  EXPECT_EQ(cg_spaces.code, s->s_space);
  EXPECT_EQ(cg_types.t_constChar, s->s_type);
  // Literals are found again by their number and are not entered under their name, so a lookup of
  // STR_7 finds nothing.
  EXPECT_EQ(nullptr, symFind("STR_7"));
}

TEST_F(Symbols, RemovingTheLastAttributeLeavesNone) {
  CgSymbol *s = symNew();
  s->s_attrs = hash_new(5, hash_string, hash_stringCompare);
  CgAttribute attr{};
  attr.at_kind = cache_string("__section");
  // The table stores the pointer and not a copy, so attr has to outlive its entry.
  hash_insert(s->s_attrs, attr.at_kind, &attr);
  EXPECT_TRUE(symHasAttr(s, "__section"));
  EXPECT_EQ(&attr, symGetAttr(s, "__section"));
  EXPECT_EQ(nullptr, attrArg(&attr, 0));
  EXPECT_EQ(&attr, symRemoveAttr(s, "__section"));
  // The table itself goes with its last entry, and symGetAttr must therefore accept a symbol whose
  // s_attrs is null.
  EXPECT_EQ(nullptr, s->s_attrs);
  EXPECT_EQ(nullptr, symGetAttr(s, "__section"));
}

TEST_F(Symbols, QueriesOnStorageAndSpaces) {
  CgSymbol *e = declared("_ext", 0, typeAddQual(cg_types.t_char, 0x8000));
  e->s_flags = SF_EXTERN;
  EXPECT_TRUE(symIsExtern(e));
  EXPECT_TRUE(symExternHasSpaceQual(e));
  EXPECT_EQ(0x8000u, symSpaceQual(e));
  // SF_EXTERN stays set, but a symbol at an absolute address no longer counts as extern.
  e->s_flags |= ABSADDR;
  EXPECT_FALSE(symIsExtern(e));
  CgSymbol *plain = declared("_p", 0, cg_types.t_char);
  plain->s_flags = SF_EXTERN;
  EXPECT_TRUE(symExternLacksSpaceQual(plain));

  CgSymbol *owner = declared("_obj", 0, cg_types.t_int);
  owner->s_space = cg_spaces.data;
  CgSymbol *m1 = declared("_m1", 0, cg_types.t_int), *m2 = declared("_m2", 0, cg_types.t_int);
  m1->s_flags = m2->s_flags = SF_MEMBER;
  // Members point to their owner in a chain, m2 to m1 to owner. Only owner has a space set, so
  // symGetSpace has to climb both steps.
  m2->s_owner = m1;
  m1->s_owner = owner;
  EXPECT_EQ(cg_spaces.data, symGetSpace(m2));

  CgSymbol *fn = declared("_fn", 0, typeDerive(cg_types.t_int, T_FTN));
  CgSymbol *area = declared("?_fn", 0, cg_types.t_int);
  CgSymbol *local = declared("_l", 2, cg_types.t_int);
  area->s_owner = fn;
  local->s_owner = area;
  EXPECT_EQ(fn, symOwnerFunc(local));
  // The search starts at the owner, so a function is not its own owner.
  EXPECT_EQ(nullptr, symOwnerFunc(fn));
}

TEST_F(Symbols, GlobalsDeclaredForTheAssembler) {
  CgSymbol *s = declared("_g", 0, cg_types.t_int);
  EXPECT_FALSE(symNeedsGlobal(s));
  s->s_refs = 1;
  EXPECT_TRUE(symNeedsGlobal(s));
  CgSymbol *vol = declared("_v", 0, typeAddQual(cg_types.t_int, QUAL_VOLATILE));
  // There are no references here; the volatile qualifier alone is enough.
  EXPECT_TRUE(symNeedsGlobal(vol));
  CgSymbol *sfr = declared("_PORTA", 0, cg_types.t_uchar);
  sfr->s_flags = ABSADDR;
  sfr->s_space = varspaceFind("SFR");
  // Without this check a missing SFR space would leave a null s_space and the test would no longer
  // cover the SFR case.
  ASSERT_NE(nullptr, sfr->s_space);
  EXPECT_FALSE(symNeedsGlobal(sfr));
}

TEST_F(Symbols, RegisterResidence) {
  CgSymbol *s = symNew();
  symSetInReg(s, 7);
  EXPECT_EQ(7u, s->s_reg);
  EXPECT_EQ(TR_INREG | TR_REGCURRENT, s->s_track);
  symClearInReg(s);
  EXPECT_EQ(0u, s->s_reg);
  // Clearing replaces the two residence flags with the two NOTREG flags and does not just return
  // s_track to zero.
  EXPECT_EQ(TR_NOTREG | TR_NOTREG2, s->s_track);
}

TEST_F(Symbols, CompareOrdersBySerialThenName) {
  CgSymbol *a = symNew(), *b = symNew(), *nameless = symNew();
  a->s_basename = "_a";
  b->s_basename = "_b";
  CgSymbol *none = nullptr;
  // The arguments are pointers to symbol pointers, as qsort passes them. A null symbol sorts
  // behind a real one.
  EXPECT_LT(symCompare(&a, &b), 0);
  EXPECT_GT(symCompare(&b, &a), 0);
  EXPECT_GT(symCompare(&nameless, &a), 0);
  EXPECT_LT(symCompare(&a, &none), 0);
  // A symbol compared with itself gives 1, so a zero result cannot serve as a test for identity.
  EXPECT_EQ(1, symCompare(&a, &a));
}

}  // namespace
