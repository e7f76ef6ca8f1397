// The call graph and the compiled stack: the layout of argument and local
// areas from FNINFO and FNCONF records, the area symbols, recursion and
// re-entrancy checks, FNALIGN lists and the records written with -R.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "alert.h"
#include "fixture.h"
#include "lkcallgraph.h"
#include "msgids.h"

namespace {

// A module with functions _main, _f, _g, _h, _isr in psect text, the
// compiled stack in psect cstack, references to the area symbols ("??"
// locals, "?a" arguments) of the functions the FNINFO entries name, and
// those entries.
std::string module(const std::string &fninfo, const std::string &fnconf = "fnconf cstack ?? ?a") {
  // An empty fnconf leaves just a blank line here, which gives a module without an FNCONF record.
  std::string s = "ident\npsect text global\npsect cstack global\n" + fnconf + "\n";
  s += "text text 0 00 00 00 00 00 00\n";
  const char *fns[] = {"_main", "_f", "_g", "_h", "_isr"};
  // The functions get the addresses 0 to 4, all inside the six bytes of text above.
  int value = 0;
  for (const char *fn : fns) {
    std::string f = fn;
    s += "sym " + f + " " + std::to_string(value++) + " global text\n";
    // The name must stand between spaces, or between a space and a semicolon, so that a longer
    // name that merely begins with it does not match. The character added at the end lets the last
    // name in fninfo match too. Functions the entries leave out get no area references.
    if ((" " + fninfo + " ").find(" " + f + " ") != std::string::npos ||
        (" " + fninfo + ";").find(" " + f + ";") != std::string::npos)
      s += "sym ??" + f + " 0 extern|global; ?a" + f + " 0 extern|global\n";
  }
  // fninfo goes in unchanged, so a case may append a newline and further spec lines, as the
  // FNALIGN case does.
  return s + "fninfo " + fninfo + "\nstart 0 text\nend\n";
}

// The area offsets of the functions in the compiled stack (placed at 20h).
std::map<std::string, uint32_t> areas(const std::vector<ObjRecord> &r) {
  // The 0x20 subtracted below must equal the address kPlace gives cstack, otherwise the offsets
  // are all shifted.
  std::map<std::string, uint32_t> out;
  for (const ObjSymEntry &e : symbols(r))
    if (e.name.compare(0, 3, "??_") == 0 || e.name.compare(0, 3, "?a_") == 0)
      out[e.name] = e.value - 0x20;
  return out;
}

const std::vector<std::string> kPlace = {"-Ptext=0", "-Pcstack=20h"};

}  // namespace

// In "size _f 2 3" the locals take 2 bytes and the arguments 3, and the arguments come first. In
// the first case _main fills 0 to 3, so _f has its arguments at 4 and its locals at 7, ending at
// 9. _g also starts at 4, with 1 byte of arguments and 5 of locals, and ends at 10, which is the
// stack size. In the FNALIGN case _f alone would start at 4, but _g starts at 7 behind _h, so both
// get 7.
TEST_F(LinkTest, CompiledStackLayout) {
  const struct {
    const char *what;
    std::vector<std::string> options;
    std::string fninfo;
    // Offsets from the start of the stack; areas a case does not list are not compared.
    std::map<std::string, uint32_t> at;
    uint32_t size;  // of the compiled stack
  } cases[] = {
      {"functions that never call each other overlap after their caller's locals",
       {},
       "root _main; size _main 4 0; size _f 2 3; size _g 5 1; call _main _f; call _main _g",
       {{"?a_main", 0}, {"??_main", 0}, {"?a_f", 4}, {"??_f", 7}, {"?a_g", 4}, {"??_g", 5}},
       10},
      {"along a call path each area follows the one before",
       {},
       "root _main; size _main 4 0; size _f 2 3; size _g 5 1; call _main _f; call _f _g",
       {{"?a_f", 4}, {"??_f", 7}, {"?a_g", 9}, {"??_g", 10}},
       15},
      {"an interrupt root starts after the deepest area of the main root",
       {},
       "root _main; root _isr; size _main 4 0; size _f 2 3; size _isr 2 1; call _main _f",
       {{"?a_isr", 9}, {"??_isr", 10}},
       12},
      {"with -K every function with sizes is a root of its own",
       {"-K"},
       "size _main 4 0; size _f 2 3; size _g 5 1; call _main _f; call _main _g",
       {{"??_main", 0}, {"?a_f", 4}, {"??_f", 7}, {"?a_g", 9}, {"??_g", 10}},
       15},
      {"a function reached from two roots without areas is not an error",
       {},
       "root _main; root _isr; size _main 4 0; size _isr 2 0; call _main _f; call _isr _f",
       {{"??_isr", 4}},
       6},
      {"functions of an FNALIGN list get their arguments at the larger offset",
       {},
       "root _main; size _main 4 0; size _f 0 2; size _h 3 0; size _g 1 2; call _main _f; "
       "call _main _h; call _h _g\nfnalign 0 _f _g",
       {{"?a_f", 7}, {"?a_g", 7}, {"??_g", 9}},
       10},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    // The linker keeps its state in globals, so a case needs a fresh start before its own link;
    // the fixture has already run SetUp once before the loop.
    TearDown();
    SetUp();
    std::string a = object("a.obj", module(c.fninfo));
    std::vector<std::string> options = kPlace;
    options.insert(options.end(), c.options.begin(), c.options.end());
    std::vector<ObjRecord> r = link(options, {a});
    std::map<std::string, uint32_t> got = areas(r);
    for (const auto &[name, offset] : c.at) EXPECT_EQ(offset, got[name]) << name;
    // The __H symbol is the address just past the psect, so a stack of 10 bytes at 0x20 gives
    // 0x2A.
    EXPECT_EQ(0x20u + c.size, symbolValue(r, "__Hcstack"));
    EXPECT_EQ(0u, alert_errorCount()) << all();
  }
}

TEST_F(LinkTest, CallGraphFaults) {
  // The spec is the whole module rather than its entries alone, because one case has to drop the
  // FNCONF record.
  const struct {
    std::string spec;
    const char *message;
  } cases[] = {
      {module("root _main; root _isr; size _f 2 0; call _main _f; call _isr _f"),
       "(472) non-reentrant function \"_f\" appears in multiple call graphs: rooted at \"_isr\" "
       "and \"_main\""},
      {module("root _main; size _f 2 1; size _g 2 1; call _main _f; call _f _g; call _g _f"),
       "(471) recursive function calls: ARG(_f) -> _g -> ARG(_g) -> _f -> ..."},
      {module("root _main; call _main _nothere"),
       "(468) undefined symbol \"_nothere\" in FNCALL record"},
      {module("root _main; indir _nothere 3"),
       "(466) undefined symbol \"_nothere\" in FNINDIR record"},
      {module("size _nothere 1 1"), "(470) undefined symbol \"_nothere\" in FNSIZE record"},
      {module("root _nothere"), "(469) undefined symbol \"_nothere\" in FNROOT record"},
      {module("root _main; size _main 2 2", ""),
       "(474) no psect specified for function variable/argument allocation"},
      {module("root _main; break _f _isr; size _f 1 1; size _isr 1 0; call _main _f"),
       "(473) function \"_f\" is not called from specified interrupt_level"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.message);
    TearDown();
    SetUp();
    std::string a = object("a.obj", c.spec);
    link(kPlace, {a});
    // The message must appear exactly once, so a fault reported again for another root or area
    // fails the case too.
    EXPECT_EQ(1u, count(c.message)) << all();
  }
  // Conflicting FNCONF records, and an unknown entry kind.
  TearDown();
  SetUp();
  std::string a = object("a.obj", module("root _main"));
  // Only the psect name differs from a.obj's record; the two prefixes are the same.
  std::string b = object("b.obj", "ident\nfnconf other ?? ?a\nend\n");
  link(kPlace, {a, b});
  EXPECT_EQ(1u, messages(msg::conflicting_fnconf_records)) << all();
}

// The start-up module names _main as a root in every program; without
// areas and without an FNCONF record there is no compiled stack to place
// and nothing to report.
TEST_F(LinkTest, RootsWithoutAreasNeedNoStackPsect) {
  std::string a = object("a.obj", R"(
ident
psect text global
text text 0 00 00
sym _main 0 global text; _f 1 global text
fninfo root _main; call _main _f
start 0 text
end
)");
  // No address is given for cstack, since neither module text nor options mention such a psect.
  std::vector<ObjRecord> r = link({"-Ptext=0"}, {a});
  EXPECT_EQ(0u, alert_errorCount()) << all();
  EXPECT_EQ(0u, messages(msg::no_psect_specified_for_function_variable)) << all();
  EXPECT_FALSE(r.empty());
}

// A function no root reaches gets its areas at the start of the stack and
// warning 520, which only warning levels of -3 and below show.
TEST_F(LinkTest, FunctionNeverCalled) {
  // No call entry leads to _h, so the root _main does not reach it.
  std::string a = object("a.obj", module("root _main; size _main 2 0; size _h 3 4"));
  std::vector<ObjRecord> r = link({"-Ptext=0", "-Pcstack=20h", "-W0"}, {a});
  EXPECT_EQ(0u, messages(msg::function_is_never_called_520)) << all();
  std::map<std::string, uint32_t> got = areas(r);
  EXPECT_EQ(0u, got["??_h"]);
  EXPECT_EQ(0u, got["?a_h"]);
  // Both areas of _h start at 0 instead of following each other, so the stack ends after the
  // largest area: 4 bytes of arguments, against 3 of locals and 2 for _main.
  EXPECT_EQ(0x24u, symbolValue(r, "__Hcstack"));
  // The second link needs reset linker state and an empty message capture, or the counts would mix
  // with the first link's.
  TearDown();
  SetUp();
  a = object("a.obj", module("root _main; size _main 2 0; size _h 3 4"));
  link({"-Ptext=0", "-Pcstack=20h", "-W-3"}, {a});
  EXPECT_EQ(1u, count("(520) function \"_h\" is never called (warning)")) << all();
}

TEST_F(LinkTest, CallDepthLimit) {
  // The 2 at the end of the FNCONF line is the depth limit. The chain _main, _f, _g, _h is three
  // calls deep, so only _h lies beyond it.
  std::string a = object("a.obj", module("root _main; call _main _f; call _f _g; call _g _h; "
                                         "size _main 1 0; size _f 1 0; size _g 1 0; size _h 1 0",
                                         "fnconf cstack ?? ?a 2"));
  // With -M the map goes to standard output, so the capture has to begin before the link.
  testing::internal::CaptureStdout();
  link({"-Ptext=0", "-Pcstack=20h", "-M"}, {a});
  fflush(stdout);
  std::string map = testing::internal::GetCapturedStdout();
  EXPECT_EQ(1u, count("(521) call depth exceeded by function \"_h\" (warning)")) << all();
  // The map prints the argument size before the locals, so "size _h 1 0" shows as 0,1. Offset 3 is
  // the sum of the one-byte locals of _main, _f and _g.
  EXPECT_NE(std::string::npos, map.find("*            _h size 0,1 offset 3 *** OVERDEEP ***\n"))
      << map;
  EXPECT_NE(std::string::npos, map.find("\nEstimated maximum call depth: 3\n")) << map;
}

// With -R the joined information goes back into the linked object.
TEST_F(LinkTest, RelocatableCallGraph) {
  std::string a = object("a.obj", module("root _main; size _main 4 0; size _f 2 3; call _main _f; "
                                         "indir _f 7"));
  std::vector<ObjRecord> r = link({"-R"}, {a});
  auto conf = ofType(r, OBJ_FNCONF);
  ASSERT_EQ(1u, conf.size());
  ObjFnconf c;
  // The module's IDENT names no byte order, so the default one decodes the records.
  ASSERT_EQ(OBJ_DECODE_OK, objfmt_decodeFnconf(conf[0]->body, ObjByteOrder{}, c));
  EXPECT_EQ("cstack", c.psect);
  EXPECT_EQ("??", c.localPrefix);
  EXPECT_EQ("?a", c.argPrefix);
  // Entries from all FNINFO records are joined into one text, so the checks below do not depend on
  // how the linker splits or orders them.
  std::string entries;
  for (const ObjRecord *rec : ofType(r, OBJ_FNINFO)) {
    std::vector<ObjFninfoEntry> list;
    ASSERT_EQ(OBJ_DECODE_OK, objfmt_decodeFninfo(rec->body, ObjByteOrder{}, list));
    for (const ObjFninfoEntry &e : list)
      entries += std::to_string(e.kind) + " " + e.name + " " + e.name2 + " " +
                 std::to_string(e.sig) + " " + std::to_string(e.size1) + "," +
                 std::to_string(e.size2) + "\n";
  }
  // The fields are kind, name, second name, signature and the two sizes. Kind 5 is a size, 1 a
  // call, 3 an indirect call and 6 a root. An entry without a second name shows two spaces in a
  // row, and the 7 of "indir _f 7" comes back as the signature.
  EXPECT_NE(std::string::npos, entries.find("5 _main  0 4,0\n")) << entries;
  EXPECT_NE(std::string::npos, entries.find("1 _main _f 0 0,0\n")) << entries;
  EXPECT_NE(std::string::npos, entries.find("5 _f  0 2,3\n")) << entries;
  EXPECT_NE(std::string::npos, entries.find("3 _f  7 0,0\n")) << entries;
  EXPECT_NE(std::string::npos, entries.find("6 _main  0 0,0\n")) << entries;
}
