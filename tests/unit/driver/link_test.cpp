// The driver's readers of what the tools write and its choices from them:
// the linker's symbol file, the object and library scanner, the feature
// summary of the code generator with the printf macros, the division of
// the software stack, and the psect table of the linker's map.
#include "codegen.h"
#include "driver.h"
#include "driver_fixture.h"
#include "kor18_link.h"
#include "link.h"
#include "lists.h"
#include "mapinfo.h"
#include "objscan.h"
#include "objspec.h"
#include "sym_table.h"
#include "test_support.h"
#include "vector.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Turns the text of an object description into bytes and writes them as a scratch file. A
// description that does not build fails the test with the builder's error, yet the path is still
// returned.
std::string writeObject(const std::string &name, const std::string &spec) {
  std::vector<uint8_t> bytes;
  std::string error;
  EXPECT_TRUE(objspec_build(spec, bytes, error)) << error;
  return scratchFile(name, std::string(bytes.begin(), bytes.end()));
}

// ---------------------------------------------------------------------------
// Symbol file

TEST(SymbolFile, SymbolsPsectBoundsFunctionsAndSections) {
  symt_init();
  // Numbers in a symbol file are hexadecimal. The lines before %segments define symbols, and __L
  // and __H names give the low and high bound of the psect named after the prefix.
  std::string path = scratchFile("road.sym",
                                 "foo 100 -10 CODE 0\n"
                                 "bar 200 ABS 1\n"
                                 "__Hbss 120 0 RAM 1\n"
                                 "_func 100 0 CODE 0\n"
                                 "__end_of_func 140 0 CODE 0\n"
                                 "__Ltext 100 0 CODE 0\n"
                                 "__Htext 140 0 CODE 0\n"
                                 "vector_5 8 0 CODE 0\n"
                                 "%segments\n"
                                 "text 100 13F CODE 100 0\n"
                                 "%locals\n"
                                 "hidden 1 0 CODE 0\n");
  ASSERT_EQ(symt_read(path.c_str()), 1);
  EXPECT_EQ(symt_symbol_value("foo"), 0x100u);
  // The second number is a signed adjustment, also hexadecimal: -10 reads as -0x10.
  EXPECT_EQ(symt_symbol_adjust("foo"), -0x10);
  EXPECT_STREQ(symt_symbol_class("foo"), "CODE");
  // The line of bar has no adjustment field, so its class follows the value directly and the
  // adjustment is 0.
  EXPECT_EQ(symt_symbol_adjust("bar"), 0);
  EXPECT_STREQ(symt_symbol_class("bar"), "ABS");
  // Only the high bound of bss is known: the size holds it.
  EXPECT_EQ(symt_psect_size("bss"), 0x120u);
  // Both bounds of text are known: 0x140 - 0x100 = 0x40.
  EXPECT_EQ(symt_psect_size("text"), 0x40u);
  // The end of a psect belongs to it for symbols, not for addresses.
  EXPECT_STREQ(symt_symbol_psect_name("__end_of_func"), "text");
  EXPECT_FALSE(symt_psect_holds(0x140, "text"));
  EXPECT_TRUE(symt_psect_holds(0x13F, "text"));
  // Of the CODE symbols only _func counts as a function; the bounds, the end marker and vector_5
  // do not.
  ASSERT_EQ(symt_function_count(), 1u);
  EXPECT_STREQ(symt_functions()[0].name, "_func");
  // The size comes from the matching end marker: __end_of_func at 0x140 less _func at 0x100.
  EXPECT_EQ(symt_functions()[0].size, 0x40u);
  // The name vector_5 marks vector 5 as present, and both ends of the asked range are included.
  EXPECT_TRUE(symt_has_any_vector_in(5, 5));
  EXPECT_FALSE(symt_has_any_vector_in(6, 0x10));
  ASSERT_EQ(symt_segments().size(), 1u);
  // The second number of a segment line is its last address, not its end: 0x13F - 0x100 + 1 =
  // 0x40.
  EXPECT_EQ(symt_segments()[0].size, 0x40u);
  // Names listed after %locals are not entered in the table.
  EXPECT_FALSE(symt_has_symbol("hidden"));
  symt_free();
}

// The order of the two bound lines must not matter: once __Ldata arrives, the size shrinks from
// the bare high bound 0x120 to 0x120 - 0x100 = 0x20.
TEST(SymbolFile, LowBoundAfterTheHighOne) {
  symt_init();
  std::string path = scratchFile("bounds.sym", "__Hdata 120 0 RAM 1\n__Ldata 100 0 RAM 1\n");
  ASSERT_EQ(symt_read(path.c_str()), 1);
  EXPECT_EQ(symt_psect_low("data"), 0x100u);
  EXPECT_EQ(symt_psect_size("data"), 0x20u);
  // A file that cannot be opened gives 0 where a good one gives 1.
  EXPECT_EQ(symt_read("/nonexistent/x.sym"), 0);
  symt_free();
}

// ---------------------------------------------------------------------------
// Object scanner

class ObjScan : public testing::Test {
 protected:
  // The scanner is reset after the driver has settled, and again in TearDown, so that no module or
  // symbol passes from one test to the next.
  void SetUp() override {
    resetDriver();
    driverSettle({"--chip=18F2A64", "-Q", "-c"});
    obj_reset();
  }
  void TearDown() override { obj_reset(); }
};

// Two modules share one symbol table: a defines _main and _shared and refers to _helper, while b
// defines _shared again at 4 and refers to _other.
TEST_F(ObjScan, DefinitionsReferencesAndUndefinedCNames) {
  std::string a = writeObject("a.obj",
                              "ident\n"
                              "psect text global\n"
                              "sym _main 0 global text; _helper 0 extern|global; "
                              "_shared 0 global text; asmonly 0 extern|global\n"
                              "end\n");
  std::string b = writeObject("b.obj",
                              "ident\n"
                              "psect text global\n"
                              "sym _shared 4 global text; _other 0 extern|global\n"
                              "end\n");
  vector *files = vec_new();
  vec_add(files, a.c_str());
  vec_add(files, b.c_str());
  obj_scan(files);
  vec_destroy(files);
  std::vector<std::string> undefined;
  for (const char *n : obj_undefined_c_symbols()) undefined.push_back(n);
  // Sorted so that the comparison does not depend on the order in which the scanner returns the
  // names.
  std::sort(undefined.begin(), undefined.end());
  // _main is defined; asmonly is no C name; _shared keeps its first
  // definition.
  EXPECT_EQ(undefined, (std::vector<std::string>{"_helper", "_other"}));
  vector *all = obj_symbols();
  // Looks for the one entry of _shared: value 0 and module a show that the later definition at 4
  // in b did not replace it.
  for (uint32_t i = 0; i < vec_size(all); ++i) {
    auto *s = static_cast<ObjScanSymbol *>(vec_elementAt(all, i));
    if (std::string(s->name) == "_shared") {
      EXPECT_EQ(s->value, 0u);
      EXPECT_EQ(std::string(s->module->name), a);
    }
  }
  vec_destroy(all);
}

// Both symbols are extern and both occur in the relocation expression; only the one behind
// key:range ends up in the module's referenced list.
TEST_F(ObjScan, OnlySymbolsAfterARangeKeyAreReferences) {
  std::string path = writeObject("keyed.obj",
                                 "ident\n"
                                 "psect text global\n"
                                 "reloc 0 0x31 expr sym:_before key:range sym:_after + >=\n"
                                 "sym _before 0 extern|global; _after 0 extern|global\n"
                                 "end\n");
  // Reads the module straight from the open file instead of through obj_scan, since the test needs
  // the module itself and not the merged symbols.
  FILE *f = fopen(path.c_str(), "rb");
  ASSERT_TRUE(f);
  ObjScanModule *m = obj_read_module(f, "keyed.obj");
  fclose(f);
  ASSERT_EQ(m->referenced.size(), 1u);
  EXPECT_STREQ(m->referenced[0], "_after");
}

TEST_F(ObjScan, PsectBoundsMerge) {
  // flags: abs 0x80 | ovrld 0x40
  const struct {
    // How the second module's bounds join the first depends on the flags. With abs and ovrld the
    // result spans both: lowest start 0x08, highest end 0x30, size 0x28. With ovrld alone the
    // larger size wins, 6 over 4. Without either flag the sizes add up, 4 + 6 = 10.
    const char *flags;
    unsigned s1, e1, s2, e2;
    unsigned start, size;
  } cases[] = {
      {"abs|ovrld", 0x10, 0x20, 0x08, 0x30, 0x08, 0x28},
      {"ovrld", 0, 4, 0, 6, 0, 6},
      {"global", 0, 4, 0, 6, 0, 10},
  };
  for (const auto &c : cases) {
    // Every case uses the psect name p, so without this reset the bounds of the case before would
    // merge into the new ones.
    obj_reset();
    // to_string writes decimal, so the bound 0x10 stands in the description as 16.
    std::string one = writeObject("p1.obj", "ident\npsectbound p " + std::string(c.flags) + " " +
                                                std::to_string(c.s1) + " " + std::to_string(c.e1) +
                                                " 1 1 COMRAM\nend\n");
    std::string two = writeObject("p2.obj", "ident\npsectbound p " + std::string(c.flags) + " " +
                                                std::to_string(c.s2) + " " + std::to_string(c.e2) +
                                                " 1 1 COMRAM\nend\n");
    vector *files = vec_new();
    vec_add(files, one.c_str());
    vec_add(files, two.c_str());
    obj_scan(files);
    vec_destroy(files);
    ObjScanPsect *p = obj_find_psect("p");
    ASSERT_TRUE(p) << c.flags;
    EXPECT_EQ(p->start, c.start) << c.flags;
    EXPECT_EQ(p->size, c.size) << c.flags;
  }
}

// ---------------------------------------------------------------------------
// Feature summary and printf macros

TEST(FeatureSummary, PrintfMacrosInTableOrder) {
  // Two feature bits may map to the same macro, and the repeat is kept: 0x200000 and 0x400000 both
  // give _VFPF_X. The bit 0x2000000 gives a macro only when vfpf is set; otherwise the list stays
  // empty.
  const struct {
    uint64_t features;
    bool vfpf;
    std::vector<std::string> macros;
  } cases[] = {
      {0x1 | 0x8, false, {"SPCSIGN", "LEFT"}},
      {0x200000 | 0x400000, true, {"_VFPF_X", "_VFPF_X"}},
      {0x2000000, false, {}},
      {0x2000000, true, {"_VFPF_HH"}},
      {0x10 | 0x40000, true, {"_VFPF_L", "_VFPF_S"}},
  };
  for (const auto &c : cases) {
    std::vector<std::string> got;
    for (const char *m : printf_feature_macros(c.features, c.vfpf)) got.push_back(m);
    EXPECT_EQ(got, c.macros) << std::hex << c.features;
  }
}

TEST(FeatureSummary, WholeProgramFactsAndFunctionMacros) {
  resetDriver();
  driverSettle({"--chip=18F2A64", "-Q", "--runtime=-clib"});
  codegen_reset();
  // Settling has already put options into this list; the count taken here separates them from
  // those customise_printf appends.
  uint32_t before = vec_size(drv.prep_options);
  // Name and value may be separated by a blank or a tab, and an empty line is skipped.
  std::string path = scratchFile("features.as",
                                 "any_reent___\t1\n"
                                 "any_interrupts___ 3\n"
                                 "any_addrqual___ 10\n"
                                 "any_longlongs___ 1\n"
                                 "\n"
                                 "_printf 0\n"
                                 "_vsprintf\t8\n");
  // Without the C library no printf is compiled: only the facts and the
  // functions' own macros remain.
  ASSERT_TRUE(customise_printf(path.c_str()));
  EXPECT_TRUE(feature_summary.reentrant);
  // No line of the file speaks of this fact, so it keeps its initial value.
  EXPECT_FALSE(feature_summary.mintvg);
  EXPECT_EQ(feature_summary.interrupt_levels, 3u);
  // The value is read as hexadecimal: 10 becomes 16.
  EXPECT_EQ(feature_summary.addrqual, 16);
  // The field holds flags rather than the number from the file, so a value of 1 ends up as 2.
  EXPECT_EQ(feature_summary.longlong_flags, 2u);
  std::vector<std::string> added;
  for (uint32_t i = before; i < vec_size(drv.prep_options); ++i)
    added.push_back(static_cast<const char *>(vec_elementAt(drv.prep_options, i)));
  // The macro is the function name without its underscore, in upper case. A value of 0, as for
  // _printf, still defines it.
  EXPECT_EQ(added, (std::vector<std::string>{"-DPRINTF", "-DVSPRINTF"}));
  codegen_reset();
}

// ---------------------------------------------------------------------------
// Stack division

TEST(StackSizes, DividedAmongTheLevels) {
  kor18_link_reset();
  codegen_reset();
  feature_summary.interrupt_levels = 6;  // both levels in use
  symt_init();
  const struct {
    // The items are main, low and high in that order, and levels left open share what the given
    // ones leave. For "100" of 301 the rest is 201, where low gets the odd byte: 101 and 100. For
    // "auto:50" of 200 the rest is 150, so main and high get 75 each.
    const char *text;
    int available, main, low, high;
  } cases[] = {
      {"100", 300, 100, 100, 100},  {"100", 301, 100, 101, 100},
      {"400", 300, 100, 100, 100},  // more than there is: warns, all open
      {"1:2:3:4", 300, 1, 2, 3},    // a fourth item is not used
      {"auto:50", 200, 75, 50, 75},
  };
  for (const auto &c : cases) {
    Kor18StackSizes s = kor18_stack_sizes(c.text, c.available);
    EXPECT_EQ(s.main, c.main) << c.text << " of " << c.available;
    EXPECT_EQ(s.low, c.low) << c.text << " of " << c.available;
    EXPECT_EQ(s.high, c.high) << c.text << " of " << c.available;
  }
  symt_free();
  codegen_reset();
}

// ---------------------------------------------------------------------------
// Map psect table

TEST(MapInfo, PsectLinesJoinTheirClasses) {
  resetDriver();
  driverSettle({"--chip=18F2A64", "-Q"});
  mapinfo_reset();
  // The four columns after the name are link, load, length and space, all in hexadecimal. A psect
  // belongs to the CLASS line above it, and the SEGMENTS heading follows the table.
  std::string path = scratchFile(
      "road.map",
      "Linker command line:\n\n"
      "TOTAL           Name                               Link     Load   Length     Space\n"
      "        CLASS   CODE\n"
      "                text                                 100      100       20         0\n"
      "                skipped                              200      200       10         6\n"
      "\n"
      "        CLASS   NOWHERE\n"
      "                odd                                   10       10        4         0\n"
      "\n\nSEGMENTS        Name\n");
  FILE *f = fopen(path.c_str(), "r");
  ASSERT_TRUE(f);
  mapinfo_read(f, &drv.spaces);
  fclose(f);
  mem_class *code = find_class_any_space(drv.spaces, "CODE");
  ASSERT_TRUE(code);
  // The entry comes from the line "text 100 100 20 0": link address 0x100 and length 0x20.
  psect_entry *text = class_psects(code)->pl_first;
  ASSERT_TRUE(text);
  EXPECT_STREQ(text->ps_name, "text");
  EXPECT_EQ(text->ps_link, 0x100u);
  EXPECT_EQ(text->ps_size, 0x20u);
  EXPECT_EQ(text->ps_next, nullptr);  // the space-6 line adds nothing
  // A class no space has goes to the space OTHER.
  mem_space *other = find_memory_space(drv.spaces, "OTHER");
  ASSERT_TRUE(other);
  mem_class *nowhere = find_class(other, "NOWHERE");
  ASSERT_TRUE(nowhere);
  ASSERT_TRUE(class_psects(nowhere)->pl_first);
  EXPECT_STREQ(class_psects(nowhere)->pl_first->ps_name, "odd");
  mapinfo_reset();
}

}  // namespace

namespace {

// ---------------------------------------------------------------------------
// Start-up source

std::string startupText(const std::vector<std::string> &options, const std::string &symbols) {
  // Returns the start-up source written for a device with these options, where the symbol text
  // plays the part of the prelink's result. Each call starts from a fresh driver, since options
  // such as the debugger would otherwise carry over to the next case.
  resetDriver();
  std::vector<std::string> words = {"--chip=18F2A64", "-Q"};
  words.insert(words.end(), options.begin(), options.end());
  driverSettle(words);
  kor18_link_reset();
  codegen_reset();
  symt_init();
  std::string sym = scratchFile("startup.sym", symbols);
  symt_read(sym.c_str());
  // Creates the file empty only to get its path; the writer needs a stream, so the file is opened
  // again below.
  std::string path = scratchFile("startup.as", "");
  FILE *f = fopen(path.c_str(), "w");
  EXPECT_TRUE(f);
  if (!f) return "";
  write_startup_source(f, true);
  // Must come before readFile, or text still in the stream's buffer would be missing from the
  // result.
  fclose(f);
  symt_free();
  return readFile(path);
}

// The reset vector by the debugger, the erratum and the code the prelink
// found.
TEST(StartupSource, ResetVector) {
  // Each expected vector is a piece searched for anywhere in the source, so a case covers only the
  // lines it names. A routine counts as present when its psect has a size: powerup runs from 0x40
  // to 0x44, intcodelo from 0x18 to 0x20.
  const struct {
    std::vector<std::string> options;
    const char *symbols;
    const char *vector;
  } cases[] = {
      // no powerup, no interrupt code: no jump at all
      {{},
       "",
       "reset_vec:\n\t; No powerup routine\n\t; No interrupt routine\n\tGLOBAL __accesstop\n"},
      // a debugger's NOP wins over the erratum's
      {{"--debugger=proba3", "--errata=+reset"},
       "",
       "reset_vec:\n\tnop\t; NOP inserted due to debugger requirements\n\n\t; No powerup "
       "routine\n"},
      {{"--errata=+reset"},
       "",
       "reset_vec:\n\tnop\t; NOP for reset vector (precedes GOTO instruction)\n\t; No powerup "
       "routine\n"},
      // interrupt code: the jump to start
      {{},
       "__Lintcodelo 18 0 CODE 0\n__Hintcodelo 20 0 CODE 0\n",
       "\t; No powerup routine\n\tglobal start\n\n; jump to start\n\tgoto start\n\tGLOBAL "
       "__accesstop\n"},
      // a powerup routine, no interrupts
      {{},
       "__Lpowerup 40 0 CODE 0\n__Hpowerup 44 0 CODE 0\n",
       "\tgoto\tpowerup\n\t; No interrupt routine\n"},
  };
  for (const auto &c : cases) {
    std::string text = startupText(c.options, c.symbols);
    EXPECT_NE(text.find(c.vector), std::string::npos) << text;
  }
  // During the prelink the stack range is not known.
  std::string text = startupText({}, "");
  // With no range known, both stack symbols are still defined, as 0, so that the source can refer
  // to them.
  EXPECT_NE(text.find("\tstacklo\tequ\t0\n\tstackhi\tequ\t0\n"), std::string::npos);
  EXPECT_NE(text.find("for prelink stage."), std::string::npos);
}

}  // namespace
