// The linker's number syntax and option parsing.
#include <gtest/gtest.h>

#include "fixture.h"
#include "lkoptions.h"

// Without a marker the digits are decimal, so 1A is refused while 0FFh is 255. The suffix o or Q
// means octal: 17o is 1*8+7 = 15, and 18o fails on the 8. A prefix and a suffix may both be given,
// as in 0XffH, but a prefix without digits is no number.
TEST(NumberSyntax, Table) {
  const struct {
    const char *text;
    bool ok;
    uint32_t value;
  } cases[] = {
      {"1000h", true, 0x1000},
      {"0x1000", true, 0x1000},
      {"100", true, 100},
      {"17o", true, 15},
      {"17Q", true, 15},
      {"12d", true, 12},
      {"1A", false, 0},
      {"18o", false, 0},
      {"0FFh", true, 0xFF},
      {"0x", false, 0},
      {"", false, 0},
      {"0XffH", true, 0xFF},
      {"4294967295", true, 0xFFFFFFFFu},
  };
  for (const auto &c : cases) {
    uint32_t v = 0;
    EXPECT_EQ(c.ok, number_parseAll(c.text, v)) << c.text;
    if (c.ok) {
      EXPECT_EQ(c.value, v) << c.text;
    }
  }
}

// A generated name is one letter followed by nothing but digits, or by nothing at all. Not every
// letter counts: x12 is refused although l123 is accepted.
TEST(GeneratedNames, LetterAndDigits) {
  const struct {
    const char *name;
    bool generated;
  } cases[] = {{"l123", true}, {"l", true},     {"k0", true},         {"S9", true},
               {"h", true},    {"l12a", false}, {"x12", false},       {"", false},
               {"_l1", false}, {"L", true},     {"u1234567890", true}};
  for (const auto &c : cases) EXPECT_EQ(c.generated, opt_isGeneratedName(c.name)) << c.name;
}

// A bare -H keeps a file name given before it, a later name replaces an earlier one, and l.sym is
// used when no option names a file.
TEST_F(LinkTest, SymbolFileNames) {
  const struct {
    std::vector<std::string> options;
    std::string file;
    int form;
  } cases[] = {
      {{"-Hmy.sym", "-H"}, "my.sym", SYMFILE_EXTENDED},
      {{"-H", "-Hmy.sym"}, "my.sym", SYMFILE_EXTENDED},
      {{"-D"}, "l.sym", SYMFILE_PLAIN},
      {{"-H+x.sym"}, "x.sym", SYMFILE_CLASSES},
      {{"-Dl.sym", "-Hy.sym"}, "y.sym", SYMFILE_EXTENDED},
  };
  for (const auto &c : cases) {
    // Options add up in the global lk_opt, so a file name left by the case before could show
    // through a bare option.
    lk_opt = LinkOptions{};
    parse(c.options);
    EXPECT_EQ(c.file, lk_opt.symFile) << c.options[0];
    EXPECT_EQ(c.form, lk_opt.symForm) << c.options[0];
  }
}

TEST_F(LinkTest, FlagsAndValues) {
  int first = parse({"-FIK", "-Sxyz", "-LM", "-Cf", "-Nc", "-W12", "-Debug", "-debug",
                     "-VER=Product^X#2#paren#rel", "-Qmach", "-Bx", "--ms=CODE,0,8000,100",
                     "--acfsm=1493", "--tmf=a.tmf", "--unknown=1", "a.obj", "-R"});
  // a.obj is the sixteenth argument counted from one, and parsing stops there.
  EXPECT_EQ(16, first);
  EXPECT_TRUE(lk_opt.symbolsOnly && lk_opt.undefinedWarn && lk_opt.noCallInfo);
  // -S, then x and z as options; y is no option
  EXPECT_TRUE(lk_opt.strip && lk_opt.stripLocals && lk_opt.stripGenerated);
  EXPECT_EQ(1u, count("(168) unknown option \"y\"")) << all();
  EXPECT_TRUE(lk_opt.keepSegmentRelocs);
  EXPECT_FALSE(lk_opt.keepRelocs);
  EXPECT_EQ(CALLGRAPH_FULL, lk_opt.callGraph);
  EXPECT_EQ(MAPSORT_CLASS, lk_opt.mapSort);
  // The number after -W is taken as a page width here.
  EXPECT_EQ(12, lk_opt.pageWidth);
  EXPECT_EQ(2, lk_opt.debugLevel);
  // In -VER a ^ stands for a space and # separates the fields; the 2 in the second field shows up
  // in none of the values checked.
  EXPECT_EQ("Product X", lk_opt.product);
  EXPECT_EQ("paren", lk_opt.parenthesised);
  EXPECT_EQ("rel", lk_opt.release);
  EXPECT_EQ("mach", lk_opt.machine);
  ASSERT_EQ(1u, lk_opt.spaces.size());
  EXPECT_EQ("CODE", lk_opt.spaces[0].name);
  // The numbers of --ms are hexadecimal without any marker: 8000 is 0x8000, whereas the 1493 of
  // --acfsm is decimal.
  EXPECT_EQ(0x8000u, lk_opt.spaces[0].high);
  EXPECT_EQ(0x100u, lk_opt.spaces[0].page);
  EXPECT_EQ(1493, lk_opt.acfsm);
  EXPECT_EQ("a.tmf", lk_opt.tmfFile);
  EXPECT_FALSE(lk_opt.relocatable) << "an argument after the first input is an input";
  // The one line is the complaint about y, so --unknown=1 is passed over without a message.
  EXPECT_EQ(1u, lines().size()) << all();
}

TEST_F(LinkTest, ImageBaseAndVersionFields) {
  const struct {
    const char *option;
    bool image;
    uint32_t base;
  } cases[] = {{"-C", true, 0},
               {"-C0x100", true, 0x100},
               {"-C200h", true, 0x200},
               {"-Cs", false, 0},
               {"-Ctext=CODE", false, 0}};
  // Only a bare -C or one followed by a number asks for an image; the other forms must leave both
  // the flag and the base alone.
  for (const auto &c : cases) {
    lk_opt = LinkOptions{};
    parse({c.option});
    EXPECT_EQ(c.image, lk_opt.image) << c.option;
    EXPECT_EQ(c.base, lk_opt.imageBase) << c.option;
  }
  // The third and fourth fields count only when all four are there: A#B#C leaves the parenthesised
  // text empty, while A#B#C#D gives C and D.
  const struct {
    const char *text;
    const char *product, *paren, *release;
  } versions[] = {
      {"-VER=A^B", "A B", "", ""},
      {"-ver=A#B", "A", "", ""},
      {"-VER=A#B#C", "A", "", ""},
      {"-VER=A#B#C#D", "A", "C", "D"},
  };
  for (const auto &v : versions) {
    lk_opt = LinkOptions{};
    parse({v.text});
    EXPECT_EQ(v.product, lk_opt.product) << v.text;
    EXPECT_EQ(v.paren, lk_opt.parenthesised) << v.text;
    EXPECT_EQ(v.release, lk_opt.release) << v.text;
  }
}

TEST_F(LinkTest, WarningLevelOption) {
  parse({"-W-10"});
  EXPECT_EQ(1u, count("(523) argument to -W option (-10) illegal and ignored (warning)")) << all();
  // The refused argument leaves the width at 80.
  EXPECT_EQ(80, lk_opt.pageWidth);
}
