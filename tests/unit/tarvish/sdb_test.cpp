// The scope model of tarvish: types, the SDB reader, variable locations,
// the TMF input and the address ranges of scopes.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "alert.h"
#include "capture.h"
#include "dwarf.h"
#include "dwarf_line.h"
#include "dwarf_names.h"
#include "dwarf_units.h"
#include "elfdw_settings.h"
#include "formats.h"
#include "machine.h"
#include "model.h"
#include "sdb.h"
#include "segment.h"
#include "settings.h"
#include "test_support.h"
#include "tmf.h"
#include "type.h"

namespace {

// Feeds SDB texts and TMF maps to the readers and checks the scope tree, types, locations, address
// ranges and DWARF bytes that come of them. The readers leave their results in global state, which
// SetUp() empties; table tests call it again to start a case afresh. A fatal message throws
// FatalEnd out of the cleanup hook, so that fatal() can report it and the test program lives on.
// Ranges adds symbols and line addresses before a module is read, since sdb_calc_ranges() joins
// the two, and Units runs the DWARF writers over a module.
struct FatalEnd {};

class Sdb : public MessageCapture {
 protected:
  // Also called in the middle of tests. It resets the settings and the processor too, so a test
  // that wants others must set them after this call, and must fetch its symbols again from a new
  // read.
  void SetUp() override {
    MessageCapture::SetUp();
    // Throwing keeps a fatal message from ending the whole test program; the hook's argument is
    // not needed.
    alert_setCleanup([](int) { throw FatalEnd{}; });
    tarv_settings = {};
    // Space 0 holds code and space 1 data, which decides how the psects and DABS areas of the TMF
    // maps below are taken.
    tarv_settings.codeSpaces = {0};
    tarv_settings.dataSpaces = {1};
    elfdw_settings = {};
    dbg_model = {};
    dbg_segments = {};
    sdb_state = {};
    dbg_types = {};
    machine_state = {};
    machine_state.processor = "16F877";
  }
  // Runs after tests that never called tmf_init() as well, so tmf_term() has to cope with a module
  // that was not started.
  void TearDown() override {
    tmf_term();
    MessageCapture::TearDown();
  }

  // Reads an SDB text as the module of "m.obj"; none when no machine could
  // be selected.
  static SdbSym *read(const std::string &text) {
    FILE *f = std::tmpfile();
    std::fwrite(text.data(), 1, text.size(), f);
    // Besides going back to the start, this is the repositioning that C requires between writing a
    // stream and reading it.
    std::rewind(f);
    SdbSym *m = sdb_read_stream(f, "m.sdb", "m.obj");
    std::fclose(f);
    return m;
  }

  // Reads a text that is to end the run with a fatal message.
  bool fatal(const std::string &text) {
    // A false result means only that the reader came back; it may still have reported messages or
    // returned no module.
    try {
      read(text);
    } catch (const FatalEnd &) {
      return true;
    }
    return false;
  }

  // Looks at the scope's own names only, not at nested scopes as sdb_find() does, and gives null
  // for a name that is absent.
  static SdbSym *child(SdbSym *scope, const char *name) {
    auto it = scope->byName.find(name);
    return it == scope->byName.end() ? nullptr : it->second;
  }
  // Gives the first function in the order of the children. The module must not be null, so a text
  // passed straight from read() has to be one that yields a module.
  static SdbSym *function_scope(SdbSym *module) {
    for (SdbSym *c : module->children)
      if (c->sdb_sclass == sc_func) return c;
    return nullptr;
  }

  // The global scope of a family, the current scope for parse_type.
  static void select(const char *processor) {
    machine_state.processor = processor;
    // An empty prefix list is enough to set up the global scope, which parse_type() needs as the
    // current scope to look names up in.
    read("[p ]\n");
    sdb_state.current = sdb_state.global;
  }
};

// What the value means depends on the class: for a pointer the size after the dot, or 0 when none
// is given, for an array its count, for a qualifier its bits.
struct ElemWant {
  uint32_t cls;
  uint64_t value;
};

struct TypeCase {
  const char *processor;
  const char *text;
  std::vector<ElemWant> elems;  // innermost first, basic values as kind | size << 32
};

// The text names the outermost part first, while the elements start from the innermost: `[10]*c
// gives char, pointer, array. Neighbouring qualifiers share one element, so C and V give 0x400000
// | 2. The bits and the size of void depend on the processor, which is why `Cuc and void occur for
// both families.
TEST_F(Sdb, TypeStringsBuildTheirElements) {
  const TypeCase cases[] = {
      {"16F877", "`*.2i", {{TY_BASIC, basic_value(BT_SIGNED, 2)}, {TY_POINTER, 2}}},
      {"16F877",
       "`[10]*c",
       {{TY_BASIC, basic_value(BT_SIGNED, 1)}, {TY_POINTER, 0}, {TY_ARRAY, 10}}},
      {"16F877", "`Cuc", {{TY_BASIC, basic_value(BT_UNSIGNED, 1)}, {TY_QUALIFIER, 0x400000}}},
      {"18F4X128", "`Cuc", {{TY_BASIC, basic_value(BT_UNSIGNED, 1)}, {TY_QUALIFIER, 0x200000}}},
      {"16F877", "`CVi", {{TY_BASIC, basic_value(BT_SIGNED, 2)}, {TY_QUALIFIER, 0x400002}}},
      {"16F877",
       "`R(v",
       {{TY_BASIC, basic_value(BT_VOID, 2)}, {TY_FUNCTION, 0}, {TY_QUALIFIER, 0x40}}},
      {"18F4X128", "`v", {{TY_BASIC, basic_value(BT_VOID, 0)}}},
  };
  for (const TypeCase &c : cases) {
    SetUp();
    // Has to follow SetUp(), which puts the processor back to 16F877.
    select(c.processor);
    DbgType *t = parse_type(c.text);
    ASSERT_NE(t, nullptr) << c.text;
    ASSERT_EQ(t->elems.size(), c.elems.size()) << c.text;
    for (size_t i = 0; i < c.elems.size(); ++i) {
      EXPECT_EQ(t->elems[i].cls, c.elems[i].cls) << c.text << " element " << i;
      EXPECT_EQ(t->elems[i].value, c.elems[i].value) << c.text << " element " << i;
    }
  }
}

// A bad type string is answered with null and not with a fatal message, which would leave
// parse_type() as an exception and fail the test. The strings lack a type, a closing bracket or a
// readable count, or name something unknown.
TEST_F(Sdb, UnreadableTypeStringsGiveNoType) {
  select("16F877");
  for (const char *text : {"`", "`?", "`[10", "`[x]i", "`nosuchtype", "`*"})
    EXPECT_EQ(parse_type(text), nullptr) << text;
}

TEST_F(Sdb, QualifierBitsMakeTypesUnequal) {
  select("16F877");
  DbgType *a = parse_type("`Ci");
  DbgType *b = parse_type("`Vi");
  DbgType *c = parse_type("`Ci");
  EXPECT_FALSE(type_equal(a, b));
  EXPECT_NE(type_hash(a), type_hash(b));
  EXPECT_TRUE(type_equal(a, c));
  EXPECT_EQ(type_hash(a), type_hash(c));
  DbgTypeTable table;
  // The table goes by the content of a type and not by its address: the entry put in under a is
  // found through c, a separate parse of the same text.
  type_table_put(&table, a, 1);
  ASSERT_NE(type_table_get(&table, c), nullptr);
  EXPECT_EQ(*type_table_get(&table, c), 1u);
  EXPECT_EQ(type_table_get(&table, b), nullptr);
}

// Each struct holds a pointer to itself, so comparing S1 with S2 comes back to the same pair
// through next. The tags' own names do not count; S3 differs from S1 just in the unsigned type of
// v.
TEST_F(Sdb, SelfReferringStructsCompareWithoutEndlessRecursion) {
  SdbSym *m = read(
      "[p KOR14 ]\n"
      "[s S1 node 4 `*.2S1 1 next 2 0 `i 1 v 2 2 ]\n"
      "[s S2 node 4 `*.2S2 1 next 2 0 `i 1 v 2 2 ]\n"
      "[s S3 node 4 `*.2S3 1 next 2 0 `ui 1 v 2 2 ]\n");
  ASSERT_NE(m, nullptr);
  // The tags belong to the module, so it must be the current scope for parse_type() to find them.
  sdb_state.current = m;
  DbgType *one = parse_type("`S1"), *two = parse_type("`S2"), *three = parse_type("`S3");
  EXPECT_TRUE(type_equal(one, two));
  EXPECT_FALSE(type_equal(one, three));
}

TEST_F(Sdb, ForwardTagIsFilledByItsLaterDeclaration) {
  SdbSym *m = read(
      "[p KOR14 ]\n"
      "[v _p p `*.2S5 1 e 2 @32 ]\n"
      "[s S5 thing 2 `i 1 a 2 0 ]\n");
  ASSERT_NE(m, nullptr);
  SdbSym *p = child(m, "_p");
  ASSERT_NE(p, nullptr);
  // The innermost element comes first, so behind the pointer this is the struct. Its tag was made
  // when _p was read and is filled in by the later record, so the pointer type needs no second
  // look-up.
  const SdbSym *tag = p->sdb_var.va_type->elems.front().tag;
  ASSERT_NE(tag, nullptr);
  ASSERT_NE(tag->members, nullptr);
  ASSERT_EQ(tag->members->members.size(), 1u);
  EXPECT_STREQ(tag->members->members[0].name, "a");
  EXPECT_STREQ(tag->declName, "thing");
}

// A starts at 0, B is set to 5 and C goes on from there with 6, not with its position 2.
TEST_F(Sdb, AlmanacNumbersFollowTheLastExplicitNumber) {
  read("[p KOR14 ]\n[a m A B=5 C ]\n");
  ASSERT_EQ(sdb_state.almanacM.size(), 3u);
  EXPECT_EQ(sdb_state.almanacM[0].second, 0);
  EXPECT_EQ(sdb_state.almanacM[1].second, 5);
  EXPECT_EQ(sdb_state.almanacM[2].second, 6);
}

TEST_F(Sdb, PositionRecordsAddFileScopesOnlyForNewFiles) {
  SdbSym *m = read("[p KOR14 ]\n\"1 /src/a.c\n\"2 /src/a.c\n\"5\n\"7 /src/b.h\n");
  ASSERT_NE(m, nullptr);
  std::vector<std::string> files;
  for (SdbSym *c : m->children)
    if (c->sdb_sclass == sc_filename) files.push_back(c->name);
  // The second record repeats a.c and the third has no file name, so neither adds a scope. Such
  // records still move the line on, and the last one, 7, becomes the module's end line.
  EXPECT_EQ(files, (std::vector<std::string>{"/src/a.c", "/src/b.h"}));
  EXPECT_EQ(m->endLine, 7u);
}

TEST_F(Sdb, RedeclarationsCloseTheEarlierLocation) {
  const char *text =
      "[p KOR14 ]\n\"4 /src/a.c\n[v _f f `(v 1 e 0 @256 ]\n{\n"
      "[v f@x x `uc 1 a 1 wreg ]\n\"9\n[v f@x x `uc 1 a 1 3 ]\n"
      "[v f@x x `uc 1 a 1 3 ]\n\"12\n}\n";
  SdbSym *f = function_scope(read(text));
  ASSERT_NE(f, nullptr);
  SdbSym *x = child(f, "f@x");
  ASSERT_NE(x, nullptr);
  const auto &locs = x->sdb_var.va_locations;
  ASSERT_EQ(locs.size(), 2u);  // the repeated declaration adds nothing
  EXPECT_EQ(locs[0].kind, LOC_REGISTER);
  EXPECT_EQ(locs[0].endLine, 9u);
  EXPECT_EQ(locs[1].kind, LOC_FRAME);
  EXPECT_EQ(locs[1].value, 3u);
  EXPECT_EQ(locs[1].startLine, 9u);

  SetUp();
  tarv_settings.fakeRedefinitions = true;
  f = function_scope(read(text));
  ASSERT_NE(f, nullptr);
  x = child(f, "f@x");
  ASSERT_EQ(x->sdb_var.va_locations.size(), 1u);
  SdbSym *block = f->children.back();
  EXPECT_EQ(block->sdb_sclass, SC_BLOCK);
  EXPECT_TRUE(block->transparent);
  EXPECT_EQ(block->startLine, 9u);
  EXPECT_EQ(block->endLine, 12u);
  ASSERT_NE(child(block, "f@x"), nullptr);
}

TEST_F(Sdb, LocationWords) {
  DbgSymbol bar;
  bar.name = "_bar";
  bar.value = 0x40;
  bar.segment = 2;
  // The symbol must be there before the read, which resolves Xbar to _bar and takes over its value
  // and segment.
  add_symbol(bar);
  SdbSym *m = read(
      "[p KOR14 ]\n"
      "[v Ffoo foo `i 1 s 2 Xbar ]\n"
      "[v _a a `i 1 e 2 @32 ]\n"
      "[v _h h `i 1 e 2 @0x20 ]\n"
      "[v _u u `i 1 e 2 0 ]\n"
      "[v _b b `b 1 e 0 @13 ]\n"
      "[v x x `i 1 a 2 3 ]\n");
  ASSERT_NE(m, nullptr);
  const SdbLoc &foo = child(m, "Ffoo")->sdb_var.va_locations.at(0);
  EXPECT_EQ(foo.kind, LOC_ADDRESS);
  EXPECT_EQ(foo.value, 0x40u);
  EXPECT_EQ(foo.segment, 2u);
  EXPECT_EQ(child(m, "_a")->sdb_var.va_locations.at(0).value, 32u);
  // The number after @ is read as decimal and stops at the x, so @0x20 is address 0, while @32
  // above is 32.
  EXPECT_EQ(child(m, "_h")->sdb_var.va_locations.at(0).value, 0u);
  // an extern the link does not hold has no place a debugger can use
  EXPECT_TRUE(child(m, "_u")->sdb_var.va_locations.empty());
  EXPECT_EQ(count(msgno(1303)), 1u);
  // The address of a bit variable counts bits: 13 is bit 5 of byte 1.
  EXPECT_EQ(child(m, "_b")->sdb_var.va_type->bitPosition, 5u);
  // automatic variables directly in a module are dropped
  EXPECT_EQ(child(m, "x"), nullptr);
}

struct LocationCase {
  const char *what;
  const char *processor;
  bool reentrant;   // the function's type carries the reentrant qualifier
  bool inFunction;  // the variable's scope is (a block in) a function
  uint32_t kind;
  uint64_t value;
  const char *name;
  bool ok;
  // The check may rewrite the location it is given, so the kind is compared again afterwards.
  uint32_t kindAfter;
};

// Register numbers run to 21 on the 16F877 and to 17 on the 18F4X128. A frame location needs a
// function around it. If that function is not reentrant and a symbol has the slot's name, the
// location turns into an address; without such a symbol it stays a frame location and is still
// accepted.
TEST_F(Sdb, LocationValidity) {
  const LocationCase cases[] = {
      {"address", "16F877", false, false, LOC_ADDRESS, 5, nullptr, true, LOC_ADDRESS},
      {"last KOR register", "16F877", false, true, LOC_REGISTER, 21, nullptr, true, LOC_REGISTER},
      {"past the KOR registers", "16F877", false, true, LOC_REGISTER, 22, nullptr, false,
       LOC_REGISTER},
      {"last KOR18 register", "18F4X128", false, true, LOC_REGISTER, 17, nullptr, true,
       LOC_REGISTER},
      {"past the KOR18 registers", "18F4X128", false, true, LOC_REGISTER, 18, nullptr, false,
       LOC_REGISTER},
      {"unresolved symbol", "16F877", false, true, LOC_SYMBOL, 0, "x", false, LOC_SYMBOL},
      {"frame outside a function", "16F877", false, false, LOC_FRAME, 3, "x", false, LOC_FRAME},
      {"frame of a reentrant function", "16F877", true, true, LOC_FRAME, 3, "f@x", true, LOC_FRAME},
      {"frame slot of the compiled stack", "16F877", false, true, LOC_FRAME, 3, "f@x", true,
       LOC_ADDRESS},
      {"frame without a symbol", "16F877", false, true, LOC_FRAME, 3, "f@y", true, LOC_FRAME},
  };
  for (const LocationCase &c : cases) {
    SetUp();
    DbgSymbol slot;
    slot.name = "f@x";
    slot.value = 0x31;
    add_symbol(slot);
    machine_state.processor = c.processor;
    // The text gives both scopes the cases need: a block inside the function and, after the
    // function's end, one directly in the module. An R before the function type makes it
    // reentrant.
    std::string text = std::string("[p ]\n[v _f f `") + (c.reentrant ? "R" : "") +
                       "(v 1 e 0 @256 ]\n{\n{\n}\n}\n{\n}\n";
    SdbSym *m = read(text);
    ASSERT_NE(m, nullptr) << c.what;
    SdbSym *f = function_scope(m);
    SdbSym *scope = c.inFunction ? f->children.at(0) : m->children.back();
    // Made by hand, so that the location goes through sdb_location_ok() alone and not through the
    // reader first.
    SdbSym *var = sdb_new_node("f@x", SC_AUTO, scope);
    SdbLoc loc;
    loc.kind = c.kind;
    loc.value = c.value;
    loc.name = c.name;
    EXPECT_EQ(sdb_location_ok(var, &loc, scope), c.ok) << c.what;
    EXPECT_EQ(loc.kind, c.kindAfter) << c.what;
  }
}

// Every name looked up at once answers as sdb_find does: the first scope in
// its search order wins, nested scopes count to three levels below, and the
// children of a tag are no scope.
TEST_F(Sdb, FindAllAnswersAsFind) {
  read("[p ]\n");
  SdbSym *global = sdb_state.global;
  SdbSym *m1 = sdb_new_node("m1", sc_module, global);
  sdb_new_node("_x", SC_EXTERN, m1);
  SdbSym *f = sdb_new_node("_f", sc_func, m1);
  SdbSym *block = sdb_new_node(nullptr, SC_BLOCK, f);
  sdb_new_node("_y", SC_AUTO, block);
  // Counted from the global scope, m1 is level one, _f two, block three and this one four. It is
  // therefore too deep, and _deep must not be found, while _y in the block above is.
  SdbSym *inner = sdb_new_node(nullptr, SC_BLOCK, block);
  sdb_new_node("_deep", SC_AUTO, inner);
  SdbSym *m2 = sdb_new_node("m2", sc_module, global);
  sdb_new_node("_x", SC_STATIC, m2);
  sdb_new_node("_z", SC_STATIC, m2);
  // This _y competes with the one in the nested block of m1, so the two functions must agree on
  // the search order as well as on the depth.
  sdb_new_node("_y", SC_STATIC, m2);
  SdbSym *tag = sdb_new_node("s", SC_STRUCT, global);
  sdb_new_node("mem", SC_AUTO, tag);
  const std::unordered_map<std::string, SdbSym *> all = sdb_find_all(global);
  for (const char *name : {"m1", "m2", "_x", "_f", "_y", "_deep", "_z", "s", "mem", "none"}) {
    auto it = all.find(name);
    EXPECT_EQ(it != all.end() ? it->second : nullptr, sdb_find(global, name)) << name;
  }
  // The loop above covers the chosen names; this one goes the other way and catches a name in the
  // map that sdb_find() would not give, or would answer differently.
  for (const auto &[name, s] : all) EXPECT_EQ(s, sdb_find(global, name.c_str())) << name;
  EXPECT_EQ(all.count("_deep"), 0u);
  // m1 comes before m2, so its extern wins over the later static.
  EXPECT_EQ(all.at("_x")->sdb_sclass, uint32_t{SC_EXTERN});
  EXPECT_TRUE(sdb_find_all(nullptr).empty());
}

TEST_F(Sdb, MissingSdbFileMakesAnAssemblerModule) {
  // A null stream stands for an object that has no SDB file.
  FILE *none = nullptr;
  SdbSym *m = sdb_read_stream(none, "a.sdb", "a.obj");
  ASSERT_NE(m, nullptr);
  EXPECT_TRUE(sdb_is_asmodule(m));
  // without a device no family is known, and the module is left out quietly
  SetUp();
  machine_state.processor = nullptr;
  EXPECT_EQ(sdb_read_stream(none, "a.sdb", "a.obj"), nullptr);
  EXPECT_EQ(lines().size(), 0u) << all();
}

std::string repeat(const std::string &text, size_t n) {
  std::string all;
  for (size_t i = 0; i < n; ++i) all += text;
  return all;
}

struct CraftedCase {
  const char *what;
  std::string text;
  bool fatal;
  // With null, only the way the run ends is checked, not whether something was reported.
  const char *message;  // a part of the message reported, or none
};

// Damaged and hostile SDB files: each gives its message and ends the run
// or goes on, and none crashes.
TEST_F(Sdb, CraftedFilesGiveMessages) {
  // The 20-digit numbers do not fit into 64 bits, and have to be read without ending the run. The
  // chain of 200000 pointers must pass too, whereas 100000 open scopes must end in a message and
  // not use up the stack. A cut-off record is fatal for a variable, struct or enum, but not for a
  // define or almanac.
  const CraftedCase cases[] = {
      {"no prefix list", "foo\n", true, "(630)"},
      {"prefix list cut off", "[p KOR14", true, "(630)"},
      {"variable cut off", "[p KOR14 ]\n[v a", true, "(627)"},
      {"variable without its end", "[p KOR14 ]\n[v a b `i 1 e 2 @1 x", true, "(627)"},
      {"short variable", "[p KOR14 ]\n[v a b ]", true, "(631)"},
      {"bad storage class", "[p KOR14 ]\n[v a b `i 1 q 2 x ]", true, "(629)"},
      {"unknown record", "[p KOR14 ]\n[x ]", true, "(631)"},
      {"position without a number", "[p KOR14 ]\n\" a.c\n", true, "(631)"},
      {"struct cut off", "[p KOR14 ]\n[s S1 x 4 `i", true, "(627)"},
      {"enum cut off", "[p KOR14 ]\n[e E1 x a", true, "(627)"},
      {"define cut off", "[p KOR14 ]\n[d key", false, "(1292)"},
      {"unknown almanac", "[p KOR14 ]\n[a z A ]", false, "Unknown almanac"},
      {"bad almanac number", "[p KOR14 ]\n[a m A=x ]", false, "malformed almanac"},
      {"almanac cut off", "[p KOR14 ]\n[a m A", false, "malformed almanac"},
      {"huge numbers",
       "[p KOR14 ]\n[v a a `[99999999999999999999]i 99999999999999999999a e "
       "99999999999999999999 @99999999999999999999 ]\n"
       "[s S1 x 99999999999999999999 `i 99999999999999999999a m 99999999999999999999 "
       "-99999999999999999999 :99999999999:99999999999 ]\n"
       "[e E1 x a 99999999999999999999 b -99999999999999999999 ]\n"
       "\"99999999999999999999\n{\n} 1 2 3 4 5 6\n",
       false, nullptr},
      {"long pointer chain", "[p KOR14 ]\n[v a a `" + std::string(200000, '*') + "i 1 e 2 @1 ]\n",
       false, nullptr},
      {"unknown qualifier letters", "[p KOR14 ]\n[v a a `GGGi 1 e 2 @1 ]\n", false, nullptr},
      {"scopes nested without end", "[p KOR14 ]\n" + repeat("{\n", 100000), true, "(3231)"},
      {"record glued to a brace", "[p KOR14 ]\n" + std::string(1000, '{'), true, "(631)"},
      {"scope closed at the top", "[p KOR14 ]\n}\n}\n[v a", false, nullptr},
      {"unknown register", "[p KOR14 ]\n[v r r `i 1 r 2 nosuchreg ]\n", false, "(1304)"},
  };
  for (const CraftedCase &c : cases) {
    SetUp();
    EXPECT_EQ(fatal(c.text), c.fatal) << c.what << "\n" << all();
    if (c.message) {
      EXPECT_GE(count(c.message), 1u) << c.what << "\n" << all();
    }
  }
}

// A TMF map with the psects, symbols, lines and DABS areas of a small
// program, written through the TMF module the linker uses.
std::string small_map() {
  // Symbol values are hexadecimal byte addresses, while the text psect starts at word 80 with 2
  // bytes to a word: _f at 100 is word 80. The line at 90 names the data psect bss on purpose, and
  // the two unlabelled DABS areas differ only in their space.
  return "%TMF\n%PSECTS\n$m.obj\ntext CODE 0 80 80 80 2\nbss - 1 20 20 4 1\n"
         "%UNUSED\n%LINETAB\n$m.obj\n80 text CODE >4:m.c\n88 text CODE >5:m.c\n8C text CODE "
         ">2:s.as\n"
         "90 bss BANK0 >6:m.c\n%SYMTAB\n_f 100 0 CODE 0 text m.obj\n"
         "__end_of_f 1FE 0 CODE 0 text m.obj\n_v 20 0 BANK0 1 bss m.obj\n"
         "_k 5 0 ABS 0 - m.obj\n__Lbss 20 0 - 1 - m.obj\n__Hbss 24 0 - 1 - m.obj\n"
         "%SPLITSTAB\n%DABS\n- 1 40 2\n- 0 40 2\nport 1 50 1\n"
         "%SEGMENTS\ntext 0 80 100 80 2\n%NOTES\n";
}

TEST_F(Sdb, TmfMapFillsTheModel) {
  ScratchDir dir;
  WorkingDirGuard back;
  ASSERT_EQ(chdir(dir.path.c_str()), 0);
  std::string map = small_map();
  // A length of 0 inserts without removing anything. The map gets a symbol port, at the address of
  // the DABS area with that label, so that there is a symbol to mark.
  map.replace(map.find("_k 5"), 0, "port 50 0 - 1 - m.obj\n");
  writeFile("m.tmf", map);
  FILE *f = std::fopen("m.tmf", "r");
  // Identifying and reading use the same open stream, one after the other.
  ASSERT_TRUE(tarvsym_identify(f));
  EXPECT_TRUE(tarvsym_read(f, "m.tmf")) << all();
  std::fclose(f);
  DbgSymbol *fn = symbol_by_name("_f");
  ASSERT_NE(fn, nullptr);
  EXPECT_EQ(fn->value, 0x80u);  // in words of the code psect
  EXPECT_EQ(fn->segment, 1u);
  DbgSymbol *k = symbol_by_name("_k");
  ASSERT_NE(k, nullptr);
  EXPECT_EQ(k->flags, DBG_SYM_ABS);
  EXPECT_EQ(k->segment, 0u);
  // the bounds of a psect the map holds are no symbols
  EXPECT_EQ(symbol_by_name("__Lbss"), nullptr);
  EXPECT_EQ(psect_find("bss")->flags & PDB_WRITE, PDB_WRITE);
  // the unlabelled DABS area of the data space is a segment, the one of
  // the code space is not; the labelled one marks its label
  EXPECT_NE(segment_find("dabs$0"), nullptr);
  EXPECT_EQ(segment_find("dabs$1"), nullptr);
  EXPECT_NE(segment_find("dabs$port"), nullptr);
  EXPECT_EQ(symbol_by_name("port")->flags & DBG_SYM_DABS, DBG_SYM_DABS);
  // the line in a data-space psect is left out
  EXPECT_EQ(dbg_model.lines.size(), 3u);
  // without an SDB file the object is an assembler module, which gets a
  // file-name scope for each source file its lines change to
  SdbSym *m = sdb_find(sdb_state.global, "m.obj");
  ASSERT_NE(m, nullptr);
  EXPECT_TRUE(sdb_is_asmodule(m));
  std::vector<std::string> files;
  for (SdbSym *c : m->children) files.push_back(c->name);
  EXPECT_EQ(files, (std::vector<std::string>{"m.c", "s.as"}));
}

// Damaged TMF maps are the TMF module's messages; the reader answers and
// nothing crashes.
TEST_F(Sdb, CraftedTmfMapsGiveMessages) {
  const struct {
    const char *what;
    std::string text;
  } cases[] = {
      {"cut off in the psects", "%TMF\n%PSECTS\n$a.obj\ntext CODE"},
      {"sections missing", "%TMF\n%PSECTS\n"},
      {"zero deltas",
       "%TMF\n%PSECTS\n$a.obj\ntext CODE 0 10 10 10 0\n%UNUSED\n%LINETAB\n$a.obj\n"
       "10 text CODE >1:a.c\n%SYMTAB\n_f 20 0 CODE 0 text a.obj\n%SPLITSTAB\n%DABS\n"
       "%SEGMENTS\ntext 0 10 10 10 0\n%NOTES\n"},
      {"huge values",
       "%TMF\n%PSECTS\n$a.obj\ntext CODE 0 FFFFFFFFFFFFFFFF FFFFFFFFFFFFFFFF "
       "FFFFFFFFFFFFFFFF 2\n%UNUSED\n%LINETAB\n$a.obj\nFFFFFFFFFFFFFFFF text CODE "
       ">99999999999999999999:a.c\n%SYMTAB\n_f FFFFFFFFFFFFFFFF -FFFFFFFFFFFFFFFF CODE 0 text "
       "a.obj\n%SPLITSTAB\ntext text\ntext nothing\n%DABS\n- 1 FFFFFFFFFFFFFFFF "
       "FFFFFFFFFFFFFFFF\n%SEGMENTS\ntext 0 FFFFFFFFFFFFFFFF FFFFFFFFFFFFFFFF FFFFFFFF 2\n"
       "%NOTES\n$n 99999999999\n01\n"},
      {"unknown section", "%TMF\n%PSECTS\n%BOGUS\n"},
  };
  for (const auto &c : cases) {
    SetUp();
    ScratchDir dir;
    writeFile(dir.file("a.tmf"), c.text);
    FILE *f = std::fopen(dir.file("a.tmf").c_str(), "r");
    // Every text begins with the %TMF line, so it is recognised as a map and the damage is left
    // for the reader to meet.
    ASSERT_TRUE(tarvsym_identify(f)) << c.what;
    // The answer is not checked, because what counts is that the call returns and that the message
    // below was given.
    tarvsym_read(f, dir.file("a.tmf").c_str());
    std::fclose(f);
    // Run on whatever the damaged map left behind, since the segments must also cope with a partly
    // filled list.
    map_data_list_to_segments();
    EXPECT_GE(count(msgno(1437)), 1u) << c.what << "\n" << all();
  }
}

// A function 0x100..0x1FF from line 4, its lines 4 and 5 (0x100), 9
// (0x130), 10 (0x120), 14 (0x140) and 20 (0x1F0) in one file.
class Ranges : public Sdb {
 protected:
  // The base call comes first because it empties the model that the rest fills. Being virtual,
  // this version also runs when a test calls SetUp() again, and so restores the symbols and lines
  // for each case.
  void SetUp() override {
    Sdb::SetUp();
    tmf_init();
    tmf_add_psect("a.obj", "text", "CODE", 0, 0x100, 0x100, 0x100, 1);
    tmf_add_symbol("_f", 0x100, 0, "CODE", 0, "text", "a.obj");
    // The end symbol lies one past the last address, so the function's range is 0x100 to 0x1FF.
    tmf_add_symbol("__end_of_f", 0x200, 0, "CODE", 0, "text", "a.obj");
    DbgSymbol f;
    f.name = "_f";
    f.value = 0x100;
    add_symbol(f);
    uint32_t file = add_file("/src/a.c");
    const std::pair<uint64_t, uint64_t> lines[] = {{4, 0x100},  {5, 0x100},  {9, 0x130},
                                                   {10, 0x120}, {14, 0x140}, {20, 0x1F0}};
    for (auto [line, address] : lines) {
      DbgLine l;
      l.file = file;
      l.line = line;
      l.address = address;
      DbgLine *made = add_line(l);
      // The line has to be entered twice, in the model and in the list of its file.
      file_by_number(file)->lines.push_back(made);
    }
  }
  SdbSym *module(const char *body) {
    return read(std::string("[p KOR14 ]\n\"4 /src/a.c\n[v _f f `(v 1 e 0 @256 ]\n{\n") + body +
                "\"20\n}\n");
  }
};

TEST_F(Ranges, BlockGetsTheAddressesOfItsLines) {
  SdbSym *m = module("\"10\n{\n\"14\n}\n");
  ASSERT_NE(m, nullptr);
  sdb_calc_ranges();
  SdbSym *f = function_scope(m);
  ASSERT_EQ(f->ranges.size(), 1u);
  EXPECT_EQ(f->ranges[0].low, 0x100u);
  EXPECT_EQ(f->ranges[0].high, 0x1FFu);
  SdbSym *block = f->children.back();
  ASSERT_EQ(block->ranges.size(), 1u);
  EXPECT_EQ(block->ranges[0].low, 0x120u);
  EXPECT_EQ(block->ranges[0].high, 0x140u);
  ASSERT_EQ(m->ranges.size(), 1u);
}

// A block whose end line holds no code ends before the code of the line
// that follows it, so that it never shares an address with a sibling; a
// block with no code of its own gets no range.
TEST_F(Ranges, BlockEndLineWithoutCode) {
  struct Case {
    const char *body;
    std::vector<std::pair<uint32_t, uint32_t>> ranges;
  } cases[] = {
      {"\"10\n{\n\"12\n}\n", {{0x120, 0x13F}}},
      {"\"11\n{\n\"12\n}\n", {}},
      {"\"10\n{\n\"19\n}\n", {{0x120, 0x1EF}}},
  };
  for (const Case &c : cases) {
    SetUp();
    SdbSym *f = function_scope(module(c.body));
    sdb_calc_ranges();
    std::vector<std::pair<uint32_t, uint32_t>> got;
    for (const DbgAddrRange &r : f->children.back()->ranges) got.emplace_back(r.low, r.high);
    EXPECT_EQ(got, c.ranges) << c.body;
  }
}

// The end of such a block can fall in the gap between two ranges of its
// function: the block then ends with the first range.
TEST_F(Ranges, BlockEndInTheGapBetweenFunctionRanges) {
  SdbSym *f = function_scope(module("\"10\n{\n\"12\n}\n"));
  // Ranges that are already there when the calculation starts are kept as the function's own. By
  // its lines the block would end at 0x13F, which lies between the two, so it is cut back to
  // 0x12F.
  f->ranges.push_back(DbgAddrRange{0x100, 0x12F, nullptr});
  f->ranges.push_back(DbgAddrRange{0x140, 0x1FF, nullptr});
  // Linked only after both are in, because a growing vector may move its elements and leave an
  // earlier pointer dangling.
  f->ranges[0].next = &f->ranges[1];
  sdb_calc_ranges();
  std::vector<std::pair<uint32_t, uint32_t>> got;
  for (const DbgAddrRange &r : f->children.back()->ranges) got.emplace_back(r.low, r.high);
  EXPECT_EQ(got, (std::vector<std::pair<uint32_t, uint32_t>>{{0x120, 0x12F}}));
}

TEST_F(Ranges, MovedVariableGetsOnePiecePerLocation) {
  const char *body = "\"5\n[v f@x x `uc 1 a 1 wreg ]\n\"9\n[v f@x x `uc 1 a 1 3 ]\n";
  elfdw_settings.useLoclists = DWARF_USE_AUTO;
  SdbSym *f = function_scope(module(body));
  sdb_calc_ranges();
  const auto &locs = child(f, "f@x")->sdb_var.va_locations;
  ASSERT_EQ(locs.size(), 2u);
  EXPECT_EQ(locs[0].low, 0x100u);
  EXPECT_EQ(locs[0].high, 0x12Fu);
  EXPECT_EQ(locs[1].low, 0x130u);
  EXPECT_EQ(locs[1].high, 0x1FFu);

  // This also clears the loclist setting. Without lists a variable can have one place only, and
  // the last one, the frame slot, is kept.
  SetUp();
  f = function_scope(module(body));
  sdb_calc_ranges();
  const auto &kept = child(f, "f@x")->sdb_var.va_locations;
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].kind, LOC_FRAME);
}

TEST_F(Ranges, InlinedFunctionGetsNoRanges) {
  DbgSymbol inl;
  // A symbol made of this prefix and the function's name marks the function as inlined, and it
  // must be known before the ranges are calculated.
  inl.name = "_inlined$_f";
  inl.value = 4;
  add_symbol(inl);
  SdbSym *f = function_scope(module(""));
  sdb_calc_ranges();
  EXPECT_TRUE(f->ranges.empty());
}

TEST_F(Ranges, ModulesAreRegroupedBySourceFile) {
  SdbSym *m = read(
      "[p KOR14 ]\n\"1 /src/a.c\n[v _a a `i 1 e 2 @1 ]\n\"3 /src/b.as\n[v _b b `i 1 e 2 @2 ]\n");
  ASSERT_NE(m, nullptr);
  // The module of m.obj gives way to one module for each source file, and the file's kind decides
  // whether it is a C or an assembler module. Variables move along with their file and can still
  // be found from the global scope.
  sdb_raise_all_files();
  std::vector<std::string> modules;
  for (SdbSym *c : sdb_state.global->children)
    if (c->sdb_sclass == sc_module || c->sdb_sclass == sc_asmodule)
      modules.push_back(std::string(c->sdb_sclass == sc_module ? "C " : "A ") + c->name);
  EXPECT_EQ(modules, (std::vector<std::string>{"C /src/a.c", "A /src/b.as"}));
  EXPECT_NE(sdb_find(sdb_state.global, "_b"), nullptr);
}

// The DWARF units of the modules read: the writers run as the ELF output
// runs them, one unit per module.
class Units : public Sdb {
 protected:
  static DwarfUnitSections convert(SdbSym *module, std::vector<uint8_t> *line) {
    // The line, name and address range writers must be started before the unit is written and
    // finished after it, since compiling the unit feeds them as well.
    dwarf_units_init(2);
    dwarf_line_init(2);
    dwarf_pubnames_init();
    dwarf_aranges_init();
    dwarf_units_compile_unit(module, 2);
    DwarfUnitSections s = dwarf_units_finish();
    *line = dwarf_line_finalize();
    dwarf_pubnames_finalize();
    dwarf_aranges_finalize();
    return s;
  }
  // Finds text anywhere in the bytes. Callers append a zero byte where the string has to end
  // there, so that a longer name does not match.
  static bool holds(const std::vector<uint8_t> &bytes, const std::string &text) {
    return std::search(bytes.begin(), bytes.end(), text.begin(), text.end()) != bytes.end();
  }
  static size_t occurrences(const std::vector<uint8_t> &bytes, const std::string &text) {
    size_t n = 0;
    // Moves on by one byte after a match, so overlapping matches would be counted too.
    for (auto it = bytes.begin();
         (it = std::search(it, bytes.end(), text.begin(), text.end())) != bytes.end(); ++it)
      ++n;
    return n;
  }
};

TEST_F(Units, AModuleWithOnlyItsFileHasNoChildrenAndARelativeNameItsDirectory) {
  SdbSym *m = read("[p KOR14 ]\n\"1 /src/a.c\n");
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(m->children.size(), 1u);
  std::vector<uint8_t> line;
  DwarfUnitSections s = convert(m, &line);
  // code 1, DW_TAG_compile_unit, no children; stmt_list, producer,
  // language, name, comp_dir.
  std::vector<uint8_t> want = {1,    0x11, 0,    0x10, 0x06, 0x25, 0x08, 0x13,
                               0x05, 0x03, 0x08, 0x1B, 0x08, 0,    0,    0};
  EXPECT_EQ(s.abbrev, want);
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  // The module's name is relative, so the working directory follows it directly, after the zero
  // byte that ends the name.
  EXPECT_TRUE(holds(s.info, std::string("m.obj") + '\0' + cwd));
  EXPECT_TRUE(holds(line, std::string("a.c") + '\0'));
}

TEST_F(Units, TheChildrenFlagSaysWhetherEntriesFollow) {
  // A library module declares the functions it calls: the declarations of
  // functions and the file-name scopes write no entry.
  const struct {
    const char *body;
    // Functions that are only declared leave the unit without children, even across two files. A
    // variable with an address or a record of class t writes an entry, and then the flag must be
    // 1, or a reader would skip what follows.
    uint8_t children;
  } cases[] = {
      {"\"5 /src/lib.c\n[v _f f `(ul 1 e 4 0 ]\n\"7 /src/lib2.c\n[v _g g `(v 1 e 0 0 ]\n", 0},
      {"\"5 /src/lib.c\n[v _f f `(ul 1 e 4 0 ]\n[v _a a `i 1 e 2 @1 ]\n", 1},
      {"\"5 /src/lib.c\n[v _t t `i 1 t 2 ]\n", 1},
  };
  for (const auto &c : cases) {
    SdbSym *m = read(std::string("[p KOR14 ]\n") + c.body);
    ASSERT_NE(m, nullptr) << c.body;
    std::vector<uint8_t> line;
    DwarfUnitSections s = convert(m, &line);
    // The first declaration is the unit's: code 1, DW_TAG_compile_unit,
    // then the children flag.
    ASSERT_GE(s.abbrev.size(), 3u);
    EXPECT_EQ(s.abbrev[2], c.children) << c.body;
    // The next case reads its module afresh.
    dbg_model = {};
    sdb_state = {};
    dbg_types = {};
    machine_state = {};
    machine_state.processor = "16F877";
  }
}

TEST_F(Units, FilesOfOneBaseNameShareOneRecord) {
  SdbSym *m = read(
      "[p KOR14 ]\n\"1 /src/one/x.c\n[v _a a `i 1 e 2 @1 ]\n\"2 /src/two/x.c\n"
      "[v _b b `i 1 e 2 @2 ]\n");
  ASSERT_NE(m, nullptr);
  std::vector<uint8_t> line;
  DwarfUnitSections s = convert(m, &line);
  // Files are told apart by base name alone, so the second x.c falls together with the first and
  // its directory never reaches the line table.
  EXPECT_EQ(occurrences(line, std::string("x.c") + '\0'), 1u);
  EXPECT_TRUE(holds(line, "/src/one"));
  EXPECT_FALSE(holds(line, "/src/two"));
  // Both variables name file 1; the int type is written once.
  EXPECT_EQ(occurrences(s.info, std::string("int") + '\0'), 1u);
}

TEST_F(Units, AVariableWithoutATypeIsLeftOutWithAWarning) {
  SdbSym *m = read("[p KOR14 ]\n\"1 /src/a.c\n[v _a a `i 1 e 2 @1 ]\n");
  ASSERT_NE(m, nullptr);
  SdbSym *a = child(m, "_a");
  ASSERT_NE(a, nullptr);
  // Taken away by hand to reach the writer's own check. The unit must still be finished, with a
  // warning in place of the entry.
  a->sdb_var.va_type = nullptr;
  std::vector<uint8_t> line;
  DwarfUnitSections s = convert(m, &line);
  EXPECT_EQ(count("couldn't find type for \"a\""), 1u) << all();
  // The letter a alone could turn up elsewhere, so the search takes in the zero byte after the
  // name and the file number 1 that would follow it in the variable's entry.
  EXPECT_FALSE(holds(s.info, std::string("a") + '\0' + '\1'));
}

}  // namespace
