// The linker-script reader: each statement, the numbers and expressions of
// the scanner, the position markers, and every error and warning.
#include "alert.h"
#include "driver_fixture.h"
#include "lkrfile.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Reads one script at a time and keeps the resulting command, while the alerts raised by the
// reader are captured as text. Tests then check both sides: what was stored in the command, and
// how often a message appears.
class LkrFileTest : public ::testing::Test {
 protected:
  ScratchDir dir;
  KeepStderr keep;
  std::unique_ptr<LkrCommand> cmd;

  void SetUp() override {
    resetDriver();
    captureAlerts();
    // Several scripts raise more than one error in a single reading, and the high limit leaves
    // room for them. It is set after resetDriver, which runs alert_reset.
    alert_setMaxErrors(1000000);
  }
  void TearDown() override { releaseAlerts(); }

  // The reference is valid only until the next call, because storing the new command destroys the
  // one before it. Messages are not cleared here; a test that counts them per script calls
  // captureAlerts itself.
  LkrCommand &read(const std::string &script) {
    std::string p = dir.file("prog.lkr");
    writeFile(p, script);
    cmd.reset(lkr_read(p.c_str()));
    return *cmd;
  }
  std::string messages() const { return capturedText(); }
  size_t count(const std::string &text) const { return capturedCount(text); }
  // Falls back to an empty range when the region is missing or has too few ranges, so the caller's
  // comparison fails instead of reading past the end.
  const LkrRange &range(const char *region, bool rom, size_t i = 0) {
    LkrRegion *r = lkr_find_region(cmd.get(), region, rom);
    EXPECT_NE(r, nullptr) << region;
    static LkrRange none;
    return r && i < r->ranges.size() ? r->ranges[i] : none;
  }
};

TEST_F(LkrFileTest, RegionsOfEachTypeGoToTheirTables) {
  LkrCommand &c = read(
      "// a small device\n"
      "CODEPAGE   NAME=vectors  START=0x0  END=0x29  PROTECTED\n"
      "CODEPAGE   NAME=page     START=0x2A END=0x7FFF FILL=0xFFFF\n"
      "ACCESSBANK NAME=accessram START=0x0 END=0x5F\n"
      "DATABANK   NAME=gpr0     START=0x60 END=0xFF\n"
      "SHAREBANK  NAME=shared   START=0x100 END=0x17F PROTECTED\n"
      "SHAREBANK  NAME=shared   START=0x180 END=0x1FF\n");
  EXPECT_EQ(c.source, dir.file("prog.lkr"));
  // CODEPAGE lines fill the ROM table and the three bank types the RAM table. The two SHAREBANK
  // lines have one name and make one region, hence three RAM regions from four lines.
  ASSERT_EQ(c.rom_regions.size(), 2u);
  ASSERT_EQ(c.ram_regions.size(), 3u);
  EXPECT_STREQ(c.rom_regions[0]->name, "vectors");
  EXPECT_STREQ(c.rom_regions[1]->name, "page");
  EXPECT_STREQ(c.ram_regions[0]->name, "accessram");
  EXPECT_EQ(c.ram_regions[0]->type, MEMR_ACCESSBANK);
  EXPECT_EQ(c.ram_regions[1]->type, MEMR_DATABANK);
  EXPECT_EQ(c.ram_regions[2]->type, MEMR_SHAREBANK);
  EXPECT_EQ(c.rom_regions[0]->type, MEMR_CODEPAGE);

  EXPECT_EQ(range("vectors", true).end, 0x29u);
  EXPECT_EQ(range("vectors", true).protected_, 1);
  EXPECT_EQ(range("vectors", true).filled, 0);
  EXPECT_EQ(range("page", true).start, 0x2Au);
  EXPECT_EQ(range("page", true).end, 0x7FFFu);
  EXPECT_EQ(range("page", true).filled, 1);
  // The fill value is stored in the range even though the option is reported as not supported.
  EXPECT_EQ(range("page", true).fill, 0xFFFFu);
  // Ranges of one name join the region in script order.
  ASSERT_EQ(lkr_find_region(&c, "shared", false)->ranges.size(), 2u);
  // PROTECTED belongs to the single range, not to the region: the first line of shared has it and
  // the second does not.
  EXPECT_EQ(range("shared", false, 0).protected_, 1);
  EXPECT_EQ(range("shared", false, 1).start, 0x180u);
  EXPECT_EQ(range("shared", false, 1).protected_, 0);
  // A ROM name is not found among the RAM regions and the other way round.
  EXPECT_EQ(lkr_find_region(&c, "page", false), nullptr);
  EXPECT_EQ(lkr_find_region(&c, "gpr0", true), nullptr);
  EXPECT_EQ(count("FILL option is not supported"), 1u) << messages();
  EXPECT_EQ(count("error"), 0u) << messages();
}

TEST_F(LkrFileTest, NumbersAndExpressions) {
  // Products bind tighter than sums: 0x10 + 0x20*2 is 0x50. Equal operators group from the left,
  // so 10-2-3 is 5 and 8/2/2 is 2. A trailing h or H marks hexadecimal, and a lone h has no digits
  // and gives 0. Values are unsigned 64-bit, so 0-1 wraps to the maximum.
  struct Case {
    const char *expr;
    uint64_t value;
  } cases[] = {
      {"0x10+0x20*2", 0x50},
      {"10-2-3", 5},
      {"8/2/2", 2},
      {"1000h", 0x1000},
      {"0x1000", 0x1000},
      {"0X1F", 0x1F},
      {"ffH", 0xFF},
      {"h", 0},
      {"2*3+4*5", 26},
      {"0-1", UINT64_MAX},
      {"9/0", 0},
  };
  for (const Case &k : cases) {
    // Starts a new capture, so that the counts below concern this script alone.
    captureAlerts();
    LkrCommand &c = read(std::string("STACK SIZE=") + k.expr + "\n");
    ASSERT_TRUE(c.stack) << k.expr;
    EXPECT_EQ(c.stack->size, k.value) << k.expr;
    EXPECT_EQ(c.stack->region, nullptr);
    EXPECT_EQ(count("the STACK directive is not supported"), 1u) << k.expr << messages();
    // The condition picks out "9/0" only: "h" also has the value 0 but no slash, and "8/2/2" has a
    // slash but another value.
    EXPECT_EQ(count("division by zero"), k.value == 0 && k.expr[1] == '/' ? 1u : 0u) << k.expr;
  }
}

TEST_F(LkrFileTest, SectionsMapToRegionsOfTheirKind) {
  LkrCommand &c = read(
      "SECTION NAME=early ROM=page\n"
      "CODEPAGE NAME=page START=0 END=0x7FFF\n"
      "DATABANK NAME=gpr1 START=0x100 END=0x1FF\n"
      "SECTION NAME=text ROM=page\n"
      "SECTION NAME=udata RAM=gpr1\n"
      "SECTION NAME=wrong RAM=page\n"
      "SECTION NAME=more ROM=page\n");
  // Of five SECTION lines three remain: early comes before its region exists, and wrong looks for
  // page among the RAM regions.
  ASSERT_EQ(c.sections.size(), 3u) << messages();
  EXPECT_STREQ(c.sections[0]->name, "text");
  EXPECT_STREQ(c.sections[0]->region->name, "page");
  EXPECT_STREQ(c.sections[1]->name, "udata");
  EXPECT_STREQ(c.sections[1]->region->name, "gpr1");
  EXPECT_STREQ(c.sections[2]->name, "more");
  LkrRegion *page = lkr_find_region(&c, "page", true);
  ASSERT_EQ(page->sections.size(), 2u);
  // The region refers to the same section object that the command owns, not to a copy.
  EXPECT_EQ(page->sections[1], c.sections[2].get());
  // Before the region exists, and a CODEPAGE named as RAM: unknown regions.
  EXPECT_EQ(count("error in linker script: No such region \"page\""), 2u) << messages();
}

TEST_F(LkrFileTest, StackWithARegionAndAgain) {
  LkrCommand &c = read(
      "DATABANK NAME=gpr2 START=0x200 END=0x2FF\n"
      "STACK SIZE=0x40 RAM=gpr2\n"
      "STACK SIZE=0x20 RAM=nowhere\n");
  ASSERT_TRUE(c.stack);
  EXPECT_EQ(c.stack->size, 0x20u);
  // The second STACK is reported but still replaces the first as a whole: its unknown region
  // leaves null and does not keep gpr2.
  EXPECT_EQ(c.stack->region, nullptr);
  EXPECT_EQ(count("error in linker script: Redefined STACK"), 1u) << messages();
  EXPECT_EQ(count("error in linker script: No such RAM region \"nowhere\""), 1u);

  // This reading destroys the command behind c, so c must not be used from here on.
  LkrCommand &d = read(
      "DATABANK NAME=gpr2 START=0x200 END=0x2FF\n"
      "STACK SIZE=0x40 RAM=gpr2\n");
  ASSERT_TRUE(d.stack);
  EXPECT_STREQ(d.stack->region->name, "gpr2");
}

TEST_F(LkrFileTest, PathsAndFilesKeepThePathsOfTheirTime) {
  // One LIBPATH may hold several paths separated by semicolons, and quotes allow blanks in a path.
  // FILES separates its names by blanks.
  LkrCommand &c = read(
      "LIBPATH .\n"
      "FILES a.o b.o\n"
      "LIBPATH /usr/lib/x;\"C:\\My Files\\lib\"\n"
      "FILES c:\\obj\\start-up.o\n");
  ASSERT_EQ(c.cmds_paths.size(), 3u) << messages();
  EXPECT_STREQ(c.cmds_paths[0], ".");
  EXPECT_STREQ(c.cmds_paths[1], "/usr/lib/x");
  EXPECT_STREQ(c.cmds_paths[2], "C:\\My Files\\lib");
  ASSERT_EQ(c.cmds_files.size(), 3u);
  EXPECT_STREQ(c.cmds_files[0].name, "a.o");
  EXPECT_STREQ(c.cmds_files[1].name, "b.o");
  // Each file records the paths known when its line was read: one for b.o, three for the file
  // after the second LIBPATH.
  EXPECT_EQ(c.cmds_files[1].paths.size(), 1u);
  EXPECT_STREQ(c.cmds_files[2].name, "c:\\obj\\start-up.o");
  EXPECT_EQ(c.cmds_files[2].paths.size(), 3u);
  // The warning comes once per directive, not per path: two LIBPATH lines with three paths give
  // two.
  EXPECT_EQ(count("the LIBPATH directive is not supported"), 2u) << messages();
  EXPECT_EQ(count("the FILES directive is not supported"), 2u);
  EXPECT_EQ(count("error"), 0u) << messages();
}

TEST_F(LkrFileTest, ErrorAndUnsupportedDirectives) {
  LkrCommand &c = read(
      "INCLUDE other.lkr\n"
      "LKRPATH /somewhere\n"
      "ERROR   this device needs the big model  \n"
      "CODEPAGE NAME=page START=0 END=0xFF\n");
  // The region on the last line shows that none of the directives before it stops the reading.
  EXPECT_EQ(c.rom_regions.size(), 1u);
  EXPECT_EQ(count("the INCLUDE directive is not supported"), 1u) << messages();
  EXPECT_EQ(count("the LKRPATH directive is not supported"), 1u);
  // Blanks around the text of ERROR are cut off, while those between its words stay.
  EXPECT_EQ(count("linker script error message:\"this device needs the big model\""), 1u)
      << messages();
}

TEST_F(LkrFileTest, SemanticErrorsAddNothingAndReadingGoesOn) {
  LkrCommand &c = read(
      "DATABANK NAME=g START=0x100 END=0xFF\n"
      "DATABANK NAME=g START=0x60 END=0xFF FILL=0\n"
      "CODEPAGE NAME=g START=0 END=0xFF\n"
      "CODEPAGE NAME=page START=0 END=0xFF\n");
  EXPECT_NE(count("memory region (g) start address (0x100) > end address (0xFF)"), 0u)
      << messages();
  // The FILL warnings come in this order, and the range is added unfilled.
  std::string m = messages();
  size_t first = m.find("the FILL option is not supported");
  size_t second = m.find("only CODEPAGE memory regions can be filled, FILL ignored");
  ASSERT_NE(first, std::string::npos) << m;
  ASSERT_NE(second, std::string::npos) << m;
  EXPECT_LT(first, second);
  LkrRegion *g = lkr_find_region(&c, "g", false);
  ASSERT_NE(g, nullptr);
  // The first line is rejected because 0x100 lies above 0xFF, so the only range of g is the one
  // from 0x60.
  ASSERT_EQ(g->ranges.size(), 1u);
  EXPECT_EQ(g->ranges[0].filled, 0);
  EXPECT_EQ(g->ranges[0].fill, 0u);
  EXPECT_EQ(count("Redfined region \"g\" from DATABANK to CODEPAGE"), 1u) << m;
  // The CODEPAGE line for g is dropped entirely: a name already used for RAM does not enter the
  // ROM table.
  EXPECT_EQ(c.rom_regions.size(), 1u);
  EXPECT_STREQ(c.rom_regions[0]->name, "page");
}

TEST_F(LkrFileTest, SyntaxErrorsEndTheReading) {
  // In order: PROTECTED after FILL, a semicolon between files, NAME not in first place, a section
  // without a region, a stack without SIZE, an empty name, FILES without a file, and a line with
  // no directive.
  const char *cases[] = {
      "CODEPAGE NAME=p START=0 END=0x7FFF FILL=0xFFFF PROTECTED\n",
      "FILES a.o;b.o\n",
      "CODEPAGE START=0 NAME=p END=0xFF\n",
      "SECTION NAME=text\n",
      "STACK RAM=gpr0\n",
      "DATABANK NAME= START=0 END=1\n",
      "FILES\n",
      "NAME=x\n",
  };
  for (const char *script : cases) {
    captureAlerts();
    LkrCommand &c = read(std::string("CODEPAGE NAME=first START=0 END=0xF\n") + script +
                         "CODEPAGE NAME=after START=0x10 END=0x1F\n");
    EXPECT_EQ(count("error in linker script: syntax error"), 1u) << script << messages();
    // What came before stays; nothing after the error is read.
    EXPECT_NE(lkr_find_region(&c, "first", true), nullptr) << script;
    EXPECT_EQ(lkr_find_region(&c, "after", true), nullptr) << script;
  }
}

TEST_F(LkrFileTest, KeywordsAreWholeAndUpperCase) {
  // NAMEx is an identifier after NAME=; a lower-case keyword is a lexical
  // error, reported once on its line.
  LkrCommand &c = read(
      "CODEPAGE NAME=NAMEx START=0 END=0xFF\n"
      "codepage\n"
      "CODEPAGE NAME=p2 START=0x100 END=0x1FF\n");
  EXPECT_NE(lkr_find_region(&c, "NAMEx", true), nullptr) << messages();
  // Unlike a syntax error, a lexical error does not end the reading, so the region after it is
  // still there.
  EXPECT_NE(lkr_find_region(&c, "p2", true), nullptr) << messages();
  EXPECT_EQ(count("lexical error on"), 1u) << messages();
  EXPECT_EQ(count("(1004)"), 1u) << messages();
}

TEST_F(LkrFileTest, MarkersSetThePositionOfMessages) {
  read("# 12 \"x.lkr\"\n"
       "SECTION NAME=text ROM=nowhere\n"
       "\n"
       "SECTION NAME=data ROM=nowhere2\r\n"
       "# 3 \"y.lkr\" 2\n"
       "SECTION NAME=bss RAM=nowhere3\n");
  std::string m = messages();
  EXPECT_NE(m.find("x.lkr: 12: "), std::string::npos) << m;
  EXPECT_NE(m.find("x.lkr: 14: "), std::string::npos) << m;
  EXPECT_NE(m.find("y.lkr: 3: "), std::string::npos) << m;
}

TEST_F(LkrFileTest, LongLinesAndBinaryBytesAreReported) {
  std::string longComment = "// " + std::string(70000, 'a');
  // The two bytes share one line and give a single lexical error. The explicit length takes
  // exactly these two into the string.
  LkrCommand &c = read(longComment + "\n" +
                       std::string("\x01\xff", 2) + "\nCODEPAGE NAME=p START=0 END=1\n");
  EXPECT_EQ(count("line longer than"), 1u) << messages().substr(0, 400);
  EXPECT_EQ(count("lexical error on"), 1u);
  EXPECT_NE(lkr_find_region(&c, "p", true), nullptr);
}

using LkrFileDeathTest = LkrFileTest;

TEST_F(LkrFileDeathTest, AMissingScriptEndsTheProgram) {
  std::string p = dir.file("none.lkr");
  // Ends the capture first, so that the fatal message reaches standard error, where the death test
  // looks for it.
  releaseAlerts();
  EXPECT_DRIVER_FATAL(lkr_read(p.c_str()), "Can't open linker script \\(.*none.lkr\\)");
}

}  // namespace
