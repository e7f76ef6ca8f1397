// Unit tests of the debug facility: option parsing and its warnings, the
// trace file and its line layouts, hand-on options and run numbers, internal
// checks in each assert mode, the package archive and the run wrapper.
#include "alert.h"
#include "hash.h"
#include "osdep.h"
#include "vector.h"
#include "test_support.h"
#include "zvdebug.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// Every test runs in a fresh directory of its own, with the facility and the
// message system in their start-up state, as the code generator.
class Zvdebug : public ::testing::Test {
 protected:
  // Changes directory before anything else, because the tests name their files relative to it. If
  // ASSERT_EQ fails here, googletest skips the test body, so no trace file or archive is written
  // into the directory the tests were started from.
  void SetUp() override {
    ASSERT_EQ(chdir(dir.c_str()), 0);
    alert_reset();
    zvdebug_reset();
    captureAlerts();
    alert_setComponent("code generator");
  }

  // Resets the facility while the scratch directory still exists; cwd and scratch are destroyed
  // only after TearDown has returned.
  void TearDown() override {
    zvdebug_reset();
    releaseAlerts();
  }

  // The captured messages as one string, for tests that compare or search the whole text.
  // capturedAlerts() gives them one by one instead.
  std::string joined() const { return capturedText(); }

  ScratchDir scratch;
  WorkingDirGuard cwd;  // goes first: back to the old directory, then the scratch one goes
  // A reference rather than a copy. Members are built in the order they are declared, so it has to
  // stay below scratch.
  const std::string &dir = scratch.path;
};

// ---------------------------------------------------------------------------
// Option parsing

struct ParseCase {
  // Passed to the parser as it stands. The table has one entry without the "--zvdebug=" prefix,
  // which must give the same result as the prefixed form.
  const char *option;
  // "on" gives 1, and "sdb,dwarf,alerts,adt" gives 30, which is the bits 2, 4, 8 and 16 together.
  uint32_t flags;
  // 0 when no valid assert argument was given, then 1 for fatal, 2 for error and 3 for warning.
  // The table writes these words in mixed case, so case does not count.
  uint32_t assertMode;
  const char *traceFile;               // the file that must exist, or ""
  std::vector<const char *> warnings;  // exact warning lines, in order
};

// The table pins down how loosely options are read. A longer word is taken by its beginning, so
// "onion" counts as "on" and "numbers" as "num"; empty items between commas are skipped; "num:12x"
// reads as 12, and "num:0" falls back to 1 with a warning. A bad item gives its warning and the
// rest of the list still counts, as "bogus,on" shows.
TEST_F(Zvdebug, ParseOptionTable) {
  const ParseCase cases[] = {
      {"--zvdebug=on", 1, 0, "code generator-1.out", {}},
      {"on", 1, 0, "code generator-1.out", {}},
      {"--zvdebug=default", 1, 0, "code generator-1.out", {}},
      {"--zvdebug=onion", 1, 0, "code generator-1.out", {}},
      {"--zvdebug=,,on,,", 1, 0, "code generator-1.out", {}},
      {"--zvdebug=on,num:7", 1, 0, "code generator-7.out", {}},
      {"--zvdebug=num:12x,on", 1, 0, "code generator-12.out", {}},
      {"--zvdebug=on,num:0",
       1,
       0,
       "code generator-1.out",
       {"ZVDEBUG (warning): \"num\" option must be a decimal integer > 0, using \"1\"\n"}},
      {"--zvdebug=on,num:3:4",
       1,
       0,
       "code generator-3.out",
       {"ZVDEBUG (warning): ignoring extraneous arguments with \"num\" option, using \"3\"\n"}},
      {"--zvdebug=numbers",
       0,
       0,
       "",
       {"ZVDEBUG (warning): option \"num\", must have an argument\n"}},
      {"--zvdebug=sdb,dwarf,alerts,adt", 30, 0, "code generator-1.out", {}},
      {"--zvdebug=assert:Error", 0, 2, "", {}},
      {"--zvdebug=assert:fatal", 0, 1, "", {}},
      {"--zvdebug=assert:WARNING", 0, 3, "", {}},
      {"--zvdebug=assert:err",
       0,
       0,
       "",
       {"ZVDEBUG (warning): unknown argument (err) given to assert option\n"}},
      {"--zvdebug=assert",
       0,
       0,
       "",
       {"ZVDEBUG (warning): option \"assert\", must have an argument\n"}},
      {"--zvdebug=assert:error:fatal",
       0,
       2,
       "",
       {"ZVDEBUG (warning): ignoring extraneous arguments with \"assert\" option, using "
        "\"error\"\n"}},
      {"--zvdebug=bogus,on",
       1,
       0,
       "code generator-1.out",
       {"ZVDEBUG (warning): unknown option \"bogus\"\n"}},
      {"--zvdebug=debug",
       0,
       0,
       "",
       {"ZVDEBUG (warning): option \"debug\", must have at least one argument\n"}},
      {"--zvdebug=out",
       0,
       0,
       "",
       {"ZVDEBUG (warning): option \"out\", must have a filename argument\n"}},
      {"--zvdebug=out:trace.txt", 0, 0, "trace.txt", {}},
      {"--zvdebug=out:a.txt,on,out:b.txt",
       1,
       0,
       "b.txt",
       {"ZVDEBUG (warning): debug-out file was set to \"a.txt\", resetting to \"b.txt\"\n"}},
      {"--zvdebug=zip", 0, 0, "", {}},
  };
  for (const ParseCase &c : cases) {
    SCOPED_TRACE(c.option);
    // Needed for each case, because only the first option string after a reset is obeyed; see
    // SecondOptionIsIgnored.
    zvdebug_reset();
    // The component name is the first part of the default trace file name, which then adds "-",
    // the run number and ".out".
    alert_setComponent("code generator");
    capturedAlerts().clear();
    // Trace files of the case before would satisfy or spoil the existence checks, so the directory
    // is emptied by removing and remaking it. The process still stands in the removed directory at
    // that point, which is why the chdir below is needed even though the path is the same.
    osdep_removeTree(dir.c_str());
    ASSERT_EQ(osdep_mkdirs(dir.c_str()), 0);
    ASSERT_EQ(chdir(dir.c_str()), 0);

    zvdebug_parseOption(c.option);
    EXPECT_EQ(zvdebug_flags, c.flags);
    EXPECT_EQ(zvdebug_assertMode, c.assertMode);
    if (*c.traceFile) {
      EXPECT_TRUE(fileExists(c.traceFile)) << c.traceFile;
    }
    if (c.flags == 0) {
      EXPECT_FALSE(fileExists("code generator-1.out"));  // no flag, no default trace file
    }
    // Turned into strings because comparing const char pointers would compare addresses. Comparing
    // the whole vectors also checks the number of warnings and their order.
    std::vector<std::string> expected(c.warnings.begin(), c.warnings.end());
    EXPECT_EQ(capturedAlerts(), expected);
  }
}

// The second string is dropped as a whole, not merged: neither its "on" nor its "assert:fatal"
// takes effect, and the mode stays at error.
TEST_F(Zvdebug, SecondOptionIsIgnored) {
  zvdebug_parseOption("--zvdebug=assert:error");
  zvdebug_parseOption("--zvdebug=on,assert:fatal");
  EXPECT_EQ(zvdebug_flags, 0u);
  EXPECT_EQ(zvdebug_assertMode, ZVDEBUG_ASSERT_ERROR);
  EXPECT_FALSE(fileExists("code generator-1.out"));
  EXPECT_EQ(joined(), "ZVDEBUG (warning): Ignoring extra --zvdebug options\n");
}

// The file is read back while the facility still has it in use, so zvdebug_puts must have its text
// in the file by the time it returns. It also adds the newline that "later" lacks.
TEST_F(Zvdebug, OutWithPlusAppends) {
  writeFile("t.txt", "earlier\n");
  zvdebug_parseOption("--zvdebug=out:+t.txt");
  zvdebug_puts("later");
  EXPECT_EQ(readFile("t.txt"), "earlier\nlater\n");
}

TEST_F(Zvdebug, OutWithoutPlusStartsEmpty) {
  writeFile("t.txt", "earlier\n");
  zvdebug_parseOption("--zvdebug=out:t.txt");
  zvdebug_puts("later");
  EXPECT_EQ(readFile("t.txt"), "later\n");
}

// EXPECT_EXIT runs the block in a child process and matches the pattern against its standard
// error. The capture function is removed inside the block, so the message goes out there instead
// of into the captured list, and the parent's capture is untouched.
TEST_F(Zvdebug, UnopenableDebugOutFileIsFatal) {
  EXPECT_EXIT(
      {
        alert_setFunc(nullptr);
        zvdebug_parseOption("--zvdebug=out:no/such/dir/t.txt");
      },
      ::testing::ExitedWithCode(1), "\\(141\\).*debug-out.*no/such/dir/t.txt");
}

// The vector and the hash table are still alive when zvdebug_finish writes the lists, so finish
// has to come before the destroy calls. The test makes no skip list itself, yet that heading is
// expected for this component.
TEST_F(Zvdebug, AdtSwitchesOnMasterLists) {
  zvdebug_parseOption("--zvdebug=adt");
  vector *v = vec_new();
  vec_add(v, nullptr);
  hash_table *h = hash_new(7, nullptr, nullptr);
  zvdebug_finish();
  hash_destroy(h);
  std::string out = readFile("code generator-1.out");
  EXPECT_NE(out.find("# Hash Table Master List:"), std::string::npos) << out;
  EXPECT_NE(out.find("# Skiplist Master List:"), std::string::npos) << out;
  EXPECT_NE(out.find("# Living Vector Master List:"), std::string::npos) << out;
  // A heading that is missing makes find return npos, the largest value, which could pass as
  // "later". The order checks therefore rely on the EXPECT_NE checks above.
  EXPECT_LT(out.find("# Hash Table Master List:"), out.find("# Skiplist Master List:"));
  EXPECT_LT(out.find("# Skiplist Master List:"), out.find("# Living Vector Master List:"));
  vec_destroy(v);
}

// Same option as the test before but with another component name, which changes both the trace
// file's name and the set of reports.
TEST_F(Zvdebug, ProgramsWithoutSkipListsPrintNoSkipListReport) {
  alert_setComponent("preprocessor");
  zvdebug_parseOption("--zvdebug=adt");
  hash_table *h = hash_new(7, nullptr, nullptr);
  zvdebug_finish();
  hash_destroy(h);
  std::string out = readFile("preprocessor-1.out");
  EXPECT_NE(out.find("# Hash Table Master List:"), std::string::npos) << out;
  EXPECT_EQ(out.find("# Skiplist Master List:"), std::string::npos) << out;
}

// ---------------------------------------------------------------------------
// Hand-on options

struct ChildCase {
  const char *option;  // the parent's option, or nullptr for none
  int kind;
  // The calls before the last one matter because they raise the run number. It is counted per
  // program, whatever the directory or the case of the name: three spellings of cprep end at
  // num:3, while cprep followed by vem gives vem num:1.
  std::vector<const char *> callees;  // child options built in this order
  const char *expected;               // the last one, or nullptr for none
};

// What a child is given differs from what the parent got. Output files and archives gain a "+", so
// that the child adds to them instead of starting them afresh; "on" becomes "default,on"; "num"
// appears only together with a flag such as "on" or "sdb". The debug list goes on only for
// DBC_ZV8, without korc18 and korc and with a repeated name given once. When nothing is left to
// say, the result is a null pointer.
TEST_F(Zvdebug, ChildOptionTable) {
  const ChildCase cases[] = {
      {nullptr, DBC_DRIVER, {"cprep"}, nullptr},
      {"--zvdebug=on,assert:error",
       DBC_DRIVER,
       {"cprep", "cprep"},
       "--zvdebug=default,on,assert:error,num:2"},
      {"--zvdebug=on",
       DBC_DRIVER,
       {"/inst/kor/bin/CPREP", "/inst/kor/bin/cprep", "/inst/kor/bin/Cprep"},
       "--zvdebug=default,on,num:3"},
      {"--zvdebug=on", DBC_DRIVER, {"cprep", "vem"}, "--zvdebug=default,on,num:1"},
      {"--zvdebug=zip", DBC_DRIVER, {"vem"}, "--zvdebug=zip:+zv8_package.zip"},
      {"--zvdebug=zip:+p.zip,on", DBC_DRIVER, {"vem"}, "--zvdebug=default,on,zip:+p.zip,num:1"},
      {"--zvdebug=out:t.txt", DBC_DRIVER, {"vem"}, "--zvdebug=out:+t.txt"},
      {"--zvdebug=on,out:t.txt", DBC_DRIVER, {"vem"}, "--zvdebug=default,on,out:+t.txt,num:1"},
      {"--zvdebug=sdb,dwarf,alerts,adt",
       DBC_DRIVER,
       {"tarvish"},
       "--zvdebug=sdb,dwarf,alerts,adt,num:1"},
      {"--zvdebug=assert:warning", DBC_DRIVER, {"vem"}, "--zvdebug=assert:warning"},
      {"--zvdebug=assert:ignore", DBC_DRIVER, {"vem"}, nullptr},
      {"--zvdebug=on,debug:cgkor18", DBC_DRIVER, {"cgkor18"}, "--zvdebug=default,on,num:1"},
      {"--zvdebug=on,debug:cgkor18:korc18",
       DBC_ZV8,
       {"driver"},
       "--zvdebug=default,on,debug:cgkor18,num:1"},
      {"--zvdebug=debug:korc18:korc", DBC_ZV8, {"driver"}, nullptr},
      {"--zvdebug=debug:cprep:cprep", DBC_ZV8, {"driver"}, "--zvdebug=debug:cprep"},
  };
  for (const ChildCase &c : cases) {
    SCOPED_TRACE(c.option ? c.option : "(no option)");
    // The run numbers must start again too. The third case expects num:3, which would not hold if
    // the two cprep calls of the second case still counted.
    zvdebug_reset();
    alert_setComponent("driver");
    if (c.option) zvdebug_parseOption(c.option);
    char *last = nullptr;
    for (const char *callee : c.callees) {
      // The caller owns the returned string, so each one is freed before the next replaces it. On
      // the first pass last is null, which free accepts.
      free(last);
      last = zvdebug_childOption(c.kind, callee);
    }
    if (c.expected)
      EXPECT_STREQ(last, c.expected);
    else
      EXPECT_EQ(last, nullptr) << last;
    free(last);
  }
}

// ---------------------------------------------------------------------------
// Trace output

class ZvdebugTrace : public Zvdebug {
 protected:
  // The base set-up has to run first, as it changes the directory and resets the facility. This
  // fixture then uses up the one option string that is obeyed, so a test needing other options
  // must call zvdebug_reset before parsing its own.
  void SetUp() override {
    Zvdebug::SetUp();
    zvdebug_parseOption("--zvdebug=on,out:trace.txt");
    capturedAlerts().clear();
  }
  // Reads the file anew at each call, so a test can look at the trace, write more and look again.
  std::string out() { return readFile("trace.txt"); }
};

// The position is the file name without its directory, a colon and the line number, filled up to
// 20 columns before "> ". "file.c:7" has 8 characters and gets 12 blanks; a longer position is
// written in full and pushes the text right. Blank lines are dropped, so "one\n\ntwo\n" gives two
// lines, each with its own prefix.
TEST_F(ZvdebugTrace, TraceLinesAndPrefix) {
  tracef("src/dir/file.c", 7, "a=%d\nb=%d", 1, 2);
  trace("file.c", 12, "one\n\ntwo\n");
  tracef("averyveryverylongname.c", 12345, "%s", "long");
  EXPECT_EQ(out(),
            "file.c:7            > a=1\n"
            "file.c:7            > b=%d\n"
            "file.c:12           > one\n"
            "file.c:12           > two\n"
            "averyveryverylongname.c:12345> long\n");
  EXPECT_TRUE(capturedAlerts().empty());
}

// Text made of newlines alone counts as empty. The warning names the function called and gives the
// path in full, unlike the prefix of a trace line, which drops the directory.
TEST_F(ZvdebugTrace, TextWithoutLinesWarns) {
  tracef("src/x.c", 5, "\n\n");
  trace("src/y.c", 6, "");
  EXPECT_EQ(out(), "");
  EXPECT_EQ(joined(),
            "ZVDEBUG (warning): tracef (at src/x.c:5) contains no lines\n"
            "ZVDEBUG (warning): trace (at src/y.c:6) contains no lines\n");
}

// Enter writes its line and then raises the indent by four columns; exit lowers the indent and
// then writes, so both lines of a pair stand in the same column. With two functions open, "body"
// is indented by 8. A null format means no arguments for enter and no "->" part for exit.
TEST_F(ZvdebugTrace, EnterAndExitIndent) {
  zvdebug_enter("f.c", 1, "outer", "%d, %s", 3, "x");
  zvdebug_enter("f.c", 2, "inner", nullptr);
  tracef("f.c", 3, "body");
  zvdebug_exit("f.c", 4, "inner", nullptr);
  zvdebug_exit("f.c", 5, "outer", "%d", 9);
  tracef("f.c", 6, "after");
  EXPECT_EQ(out(),
            "f.c:1               > ENTER outer(3, x)\n"
            "f.c:2               >     ENTER inner()\n"
            "f.c:3               >         body\n"
            "f.c:4               >     EXIT inner()\n"
            "f.c:5               > EXIT outer() -> 9\n"
            "f.c:6               > after\n");
}

// Exit lowers the level as well, hence the second warning. Its line is still written, at column
// zero, so unbalanced calls cost a warning but no trace output.
TEST_F(ZvdebugTrace, IndentStopsAtZero) {
  zvdebug_outdent();
  zvdebug_exit("f.c", 1, "never", nullptr);
  tracef("f.c", 2, "still at zero");
  EXPECT_EQ(joined(),
            "ZVDEBUG (warning): min debug-out indent level reached\n"
            "ZVDEBUG (warning): min debug-out indent level reached\n");
  EXPECT_EQ(out(),
            "f.c:1               > EXIT never()\n"
            "f.c:2               > still at zero\n");
}

// The two numbers after the size are the bytes per row and whether the text column is shown. Data
// that fits in one row shares the title line; longer data gets a title line and then one row per
// address; a size of zero gives a note instead of rows.
TEST_F(ZvdebugTrace, Hexdump) {
  // The mix covers letters, a zero byte, a blank, control codes and bytes above the printable
  // range. Twenty bytes make one full row of 16 and a short row of 4.
  const unsigned char bytes[20] = {'A', 'b', 0, 0x7F, ' ', 'z', 1,   2,   3,    4,
                                   5,   6,   7, 8,    9,   10,  '0', '1', 0xFF, '~'};
  char p0[32], p16[32];
  // The addresses differ from run to run, so the expected lines are put together from the same %p
  // output.
  snprintf(p0, sizeof p0, "%p", static_cast<const void *>(bytes));
  snprintf(p16, sizeof p16, "%p", static_cast<const void *>(bytes + 16));
  const char *prefix = "h.c:9               > ";

  zvdebug_hexdump("five", bytes, 5, 16, 1, "h.c", 9);
  zvdebug_hexdump("twenty", bytes, 20, 16, 1, "h.c", 9);
  zvdebug_hexdump("plain", bytes, 3, 2, 0, "h.c", 9);
  zvdebug_hexdump("none", bytes, 0, 16, 1, "h.c", 9);

  std::string expected;
  // The text column ends in two blanks: the separator after the last dot and then the byte 0x20
  // itself, which prints as it is. The bytes 00 and 7F show as dots.
  expected += std::string(prefix) + "Hexdump: five (" + p0 + ") | 41 62 00 7F 20 | A b . .  \n";
  expected += std::string(prefix) + "Hexdump: twenty (" + p0 + ")\n";
  expected +=
      std::string(prefix) + p0 +
      " | 41 62 00 7F 20 7A 01 02 03 04 05 06 07 08 09 0A | A b . .   z . . . . . . . . . .\n";
  // The short row lacks 12 of its 16 bytes, and each takes three columns, so 36 blanks keep the
  // text column in line with the row above.
  expected += std::string(prefix) + p16 + " | 30 31 FF 7E" + std::string(36, ' ') + " | 0 1 . ~\n";
  char p2[32];
  snprintf(p2, sizeof p2, "%p", static_cast<const void *>(bytes + 2));
  // Three bytes at two per row need a second row, which starts at p2, the address two bytes
  // further on.
  expected += std::string(prefix) + "Hexdump: plain (" + p0 + ")\n";
  expected += std::string(prefix) + p0 + " | 41 62\n";
  expected += std::string(prefix) + p2 + " | 00\n";
  expected += std::string(prefix) + "Hexdump: none (" + p0 + ") zero bytes\n";
  EXPECT_EQ(out(), expected);
}

// The heading with the component name in capitals comes once for the two calls. The argv form
// stops at the null entry although the count says 4, so "never" must not appear.
TEST_F(ZvdebugTrace, ArgumentsLog) {
  vector *empty = vec_new();
  zvdebug_logArgs(empty);
  char a0[] = "-q", a1[] = "x.c", a2[] = "never";
  char *argv[] = {a0, a1, nullptr, a2};
  zvdebug_logArgv(4, argv);
  vec_destroy(empty);
  EXPECT_EQ(out(), "\nAPP: CODE GENERATOR\nARGS: None\nARGS: -q x.c\n");
}

TEST_F(ZvdebugTrace, MessageMirror) {
  // The fixture has already parsed an option, and a second one would be ignored, so the facility
  // is reset before "alerts" can be switched on.
  zvdebug_reset();
  zvdebug_parseOption("--zvdebug=on,alerts,out:trace.txt");
  zvdebug_alert("x.c: 3: (140) can't open\n");
  alert_plain("plain line");
  // A message reported with a position gets the usual trace prefix in place of "ALERT> ".
  zvdebug_alertAt(alert_vmsg, "src/pass.c", 42, 917);
  std::string text = out();
  // Position 0 means the mirrored message is the very first text in the file, so nothing stands
  // before it.
  EXPECT_EQ(text.find("ALERT> x.c: 3: (140) can't open\n"), 0u) << text;
  EXPECT_NE(text.find("ALERT> plain line\n"), std::string::npos) << text;
  EXPECT_NE(text.find("pass.c:42           > (917) "), std::string::npos) << text;
  // After the positioned report, mirrored lines carry no position again.
  zvdebug_alert("later\n");
  EXPECT_NE(out().find("ALERT> later\n"), std::string::npos);
}

// With no option parsed there is no file to write to, and each call must return quietly. A warning
// here would reach the user of a normal run.
TEST_F(Zvdebug, OutputWithoutDebugOutFileWritesNothing) {
  zvdebug_printf("%d", 1);
  zvdebug_puts("x");
  tracef("f.c", 1, "x");
  zvdebug_alert("x\n");
  zvdebug_enter("f.c", 1, "f", nullptr);
  zvdebug_exit("f.c", 1, "f", nullptr);
  EXPECT_TRUE(capturedAlerts().empty());
}

// ---------------------------------------------------------------------------
// Internal checks

int evaluations = 0;
// Fails on purpose and counts its calls, so a test can tell a check that was skipped from one that
// was carried out.
bool countedFalse() {
  ++evaluations;
  return false;
}

// In ignore mode the condition itself is not evaluated. An expression inside DB_ASSERT must
// therefore have no side effect that the program depends on.
TEST_F(Zvdebug, ChecksAreNotEvaluatedInIgnoreMode) {
  evaluations = 0;
  DB_ASSERT(countedFalse());
  EXPECT_EQ(evaluations, 0);
  EXPECT_TRUE(capturedAlerts().empty());
  db_assert("x", "f.c", 1);  // a direct report in mode ignore says nothing
  EXPECT_TRUE(capturedAlerts().empty());
}

// Both modes evaluate the condition once and let the program go on, under different message
// numbers. Only error mode also leaves alert_errorsOccurred set.
TEST_F(Zvdebug, CheckInWarningAndErrorModes) {
  struct {
    const char *option;
    const char *number;
    bool error;
  } cases[] = {
      {"--zvdebug=assert:warning", "(1501) assertion failure: countedFalse() (", false},
      {"--zvdebug=assert:error", "(1502) assertion failure: countedFalse() (", true},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.option);
    // Clears the error state as well, so that the last check of a case sees what this case caused.
    // Capturing is then set up again, in the same order as in SetUp.
    alert_reset();
    captureAlerts();
    zvdebug_reset();
    capturedAlerts().clear();
    zvdebug_parseOption(c.option);
    evaluations = 0;
    // Has to stay directly above the DB_ASSERT. A line put between the two, even a comment, would
    // make the expected line number wrong.
    int line = __LINE__ + 1;
    DB_ASSERT(countedFalse());
    EXPECT_EQ(evaluations, 1);
    // An ASSERT, not an EXPECT, because the lines below take element 0.
    ASSERT_EQ(capturedAlerts().size(), 1u);
    EXPECT_NE(capturedAlerts()[0].find(c.number), std::string::npos) << capturedAlerts()[0];
    EXPECT_NE(capturedAlerts()[0].find(std::string(__FILE__) + ":" + std::to_string(line) + ") "),
              std::string::npos)
        << capturedAlerts()[0];
    EXPECT_EQ(alert_errorsOccurred(), c.error);
  }
}

TEST_F(Zvdebug, CheckInFatalModeEndsTheProgram) {
  zvdebug_parseOption("--zvdebug=assert:fatal");
  EXPECT_EXIT(
      {
        alert_setFunc(nullptr);
        DB_ASSERT(1 == 2);
      },
      ::testing::ExitedWithCode(1), "\\(1503\\) assertion failure: 1 == 2 \\(");
}

// The support library below the facility traces, reports, mirrors and
// checks through the message system's hook, which follows the option.
TEST_F(Zvdebug, SupportLibraryOutputFollowsTheOption) {
  struct {
    const char *option;  // nullptr: no option at all
    // Tracing needs "on", mirroring needs "alerts", and checks need an assert mode. Printing needs
    // no flag, only an open debug-out file, so "out:t.txt" alone is enough for it.
    bool traced, printed, mirrored, checked;
  } cases[] = {
      {nullptr, false, false, false, false},
      {"--zvdebug=out:t.txt", false, true, false, false},
      {"--zvdebug=on,out:t.txt", true, true, false, false},
      {"--zvdebug=alerts,out:t.txt", false, true, true, false},
      {"--zvdebug=assert:warning", false, false, false, true},
      {"--zvdebug=on,alerts,assert:error,out:t.txt", true, true, true, true},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.option ? c.option : "(none)");
    zvdebug_reset();
    alert_reset();
    captureAlerts();
    // Cases without an "out" item would otherwise read the file left by the case before and find
    // its lines.
    unlink("t.txt");
    if (c.option) zvdebug_parseOption(c.option);
    capturedAlerts().clear();
    ALERT_TRACE("support trace %d", 7);
    alert_debugPuts("support report");
    alert_plain("plain line");
    evaluations = 0;
    ALERT_CHECK(countedFalse());
    std::string out = readFile("t.txt");
    EXPECT_EQ(out.find("> support trace 7\n") != std::string::npos, c.traced) << out;
    EXPECT_EQ(out.find("support report\n") != std::string::npos, c.printed) << out;
    EXPECT_EQ(out.find("ALERT> plain line\n") != std::string::npos, c.mirrored) << out;
    EXPECT_EQ(evaluations, c.checked ? 1 : 0);
    EXPECT_EQ(joined().find("assertion failure: countedFalse()") != std::string::npos, c.checked)
        << joined();
  }
  // A reset must also take the four hooks out of the message system, or the support library would
  // go on calling into a facility that is back in its start-up state.
  zvdebug_reset();
  EXPECT_EQ(alert_debug.trace, nullptr);
  EXPECT_EQ(alert_debug.print, nullptr);
  EXPECT_EQ(alert_debug.mirror, nullptr);
  EXPECT_EQ(alert_debug.check, nullptr);
}

// ---------------------------------------------------------------------------
// Package

// The entries of an archive: name -> contents, and name -> comment.
struct ArchiveContents {
  // Tells an archive that could not be opened from one that has no entries; in both cases the maps
  // are empty.
  bool valid = false;
  // Keyed by name, so a name stored twice in the archive appears once, with the contents read
  // last.
  std::map<std::string, std::string> files;
  // Holds no key for an entry without a comment, so count() can test for its absence.
  std::map<std::string, std::string> comments;
};

// ZIP_CHECKCONS makes libzip check the archive's structure while opening it, so a damaged or
// half-written archive comes back with valid false. A missing file does the same, which lets
// callers count entries without testing for the file first.
ArchiveContents readArchive(const std::string &path) {
  ArchiveContents result;
  int error = 0;
  zip_t *za = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
  if (!za) return result;
  result.valid = true;
  zip_int64_t n = zip_get_num_entries(za, 0);
  for (zip_int64_t i = 0; i < n; ++i) {
    zip_stat_t st;
    zip_stat_index(za, static_cast<zip_uint64_t>(i), 0, &st);
    // Sized from the entry's uncompressed length beforehand, because zip_fread writes straight
    // into the string's buffer.
    std::string data(st.size, '\0');
    zip_file_t *f = zip_fopen_index(za, static_cast<zip_uint64_t>(i), 0);
    if (f) {
      zip_fread(f, data.data(), st.size);
      zip_fclose(f);
    }
    result.files[st.name] = data;
    zip_uint32_t len = 0;
    const char *comment = zip_file_get_comment(za, static_cast<zip_uint64_t>(i), &len, 0);
    if (comment && len) result.comments[st.name] = std::string(comment, len);
  }
  // Closes the archive without writing anything back. The names and comments belong to libzip and
  // end here, which is why they were copied into strings above.
  zip_discard(za);
  return result;
}

// A relative path that stays below the working directory keeps its name, with "sub/.." folded away
// and backslashes turned into slashes. An absolute path, or one that starts by leaving the
// directory, is stored as SYSTEM_ROOT plus the absolute path, even if it leads back inside. No
// entry may start with "/" or contain "..", so unpacking stays below the target directory.
TEST_F(Zvdebug, PackageEntryNames) {
  zvdebug_parseOption("--zvdebug=zip");
  ASSERT_STREQ(zvdebug_packageName(), "zv8_package.zip");
  ASSERT_EQ(osdep_mkdirs("sub"), 0);
  writeFile("sub/x.c", "int x;\n");
  writeFile("z.c", "int z;\n");
  // On this platform the backslash is an ordinary character, so this is one file in the working
  // directory and not b.c in a directory a.
  writeFile("a\\b.c", "int ab;\n");
  // The test owns both the file and the string holding its name, and gives up both at the end.
  char *temp = osdep_tempFile();
  ASSERT_NE(temp, nullptr);
  writeFile(temp, "temp\n");
  // The last part of the scratch path, needed to build paths that leave the directory and come
  // back: "/tmp/abc" gives "abc" and the path "../abc/z.c".
  std::string base = dir.substr(dir.rfind('/') + 1);

  struct {
    std::string path;
    std::string entry;
  } cases[] = {
      {"sub/x.c", "sub/x.c"},
      {temp, std::string("SYSTEM_ROOT") + temp},
      {"a\\b.c", "a/b.c"},
      {"sub/../z.c", "z.c"},
      {"../" + base + "/z.c", "SYSTEM_ROOT" + dir + "/z.c"},
      {dir + "/sub/../../" + base + "/z.c", "SYSTEM_ROOT" + dir + "/z.c"},
  };
  // The archive grows over the cases. The last two name the same entry, so the final addition
  // meets one that is already there.
  for (auto &c : cases) {
    SCOPED_TRACE(c.path);
    zvdebug_packageAddFile(c.path.c_str());
    // The archive is complete after every addition.
    ArchiveContents a = readArchive("zv8_package.zip");
    ASSERT_TRUE(a.valid);
    // Counted before the next line, whose operator[] would insert a missing name.
    EXPECT_EQ(a.files.count(c.entry), 1u);
    EXPECT_EQ(a.files[c.entry], readFile(c.path));
    for (auto &f : a.files) {
      EXPECT_EQ(f.first.find(".."), std::string::npos) << f.first;
      EXPECT_NE(f.first[0], '/') << f.first;
    }
  }
  EXPECT_TRUE(capturedAlerts().empty()) << joined();
  unlink(temp);
  free(temp);
}

// A file that does not exist is passed over without a warning and without creating an archive. The
// note becomes the comment of the zip entry, and a null note leaves the entry without one.
TEST_F(Zvdebug, PackageCommentAndMissingFiles) {
  zvdebug_parseOption("--zvdebug=zip:p.zip");
  zvdebug_packageAddFile("missing.c");
  EXPECT_FALSE(fileExists("p.zip"));  // nothing to add, no archive
  writeFile("cmd", "-q x.c\n");
  zvdebug_packageAddFileNote("cmd", "CPREP");
  writeFile("y.c", "int y;\n");
  zvdebug_packageAddFileNote("y.c", nullptr);
  ArchiveContents a = readArchive("p.zip");
  ASSERT_TRUE(a.valid);
  EXPECT_EQ(a.files.size(), 2u);
  EXPECT_EQ(a.comments["cmd"], "CPREP");
  EXPECT_EQ(a.comments.count("y.c"), 0u);
  EXPECT_TRUE(capturedAlerts().empty()) << joined();
}

TEST_F(Zvdebug, PackageWithoutNameAddsNothing) {
  writeFile("y.c", "int y;\n");
  zvdebug_packageAddFile("y.c");
  EXPECT_FALSE(fileExists("zv8_package.zip"));
}

TEST_F(Zvdebug, ZipOptionReplacesOrExtendsAnArchive) {
  writeFile("a.c", "a\n");
  writeFile("b.c", "b\n");
  // A first run leaves an archive with a.c.
  zvdebug_parseOption("--zvdebug=zip");
  zvdebug_packageAddFile("a.c");
  ASSERT_TRUE(readArchive("zv8_package.zip").files.count("a.c"));

  // A new package of the same name starts afresh.
  zvdebug_reset();
  capturedAlerts().clear();
  zvdebug_parseOption("--zvdebug=zip");
  EXPECT_EQ(joined(),
            "ZVDEBUG (warning): Package zip \"zv8_package.zip\" already exists and will be "
            "over-written\n");
  // The old archive goes when the option is parsed, not at the first addition, so a run that adds
  // nothing leaves no stale package behind.
  EXPECT_FALSE(fileExists("zv8_package.zip"));
  zvdebug_packageAddFile("b.c");
  ArchiveContents fresh = readArchive("zv8_package.zip");
  EXPECT_EQ(fresh.files.size(), 1u);
  EXPECT_EQ(fresh.files.count("b.c"), 1u);

  // "+" extends it, as a child program does.
  zvdebug_reset();
  capturedAlerts().clear();
  zvdebug_parseOption("--zvdebug=zip:+zv8_package.zip");
  zvdebug_packageAddFile("a.c");
  ArchiveContents extended = readArchive("zv8_package.zip");
  EXPECT_EQ(extended.files.size(), 2u);
  EXPECT_TRUE(capturedAlerts().empty()) << joined();

  // "+" with no archive yet: the first addition creates it.
  zvdebug_reset();
  zvdebug_parseOption("--zvdebug=zip:+new.zip");
  EXPECT_FALSE(fileExists("new.zip"));
  zvdebug_packageAddFile("a.c");
  EXPECT_EQ(readArchive("new.zip").files.size(), 1u);
}

// The first zip name wins, whereas a second "out" item replaces the first, as ParseOptionTable
// shows.
TEST_F(Zvdebug, SecondZipIsIgnored) {
  zvdebug_parseOption("--zvdebug=zip:one.zip,zip:two.zip");
  EXPECT_STREQ(zvdebug_packageName(), "one.zip");
  EXPECT_EQ(
      joined(),
      "ZVDEBUG (warning): Zip file already set to \"one.zip\", ignoring addtional zip options\n");
}

// Trouble with the package must not stop the program: each failure gives one warning that names
// the archive and the file that could not be added. A file that is no archive is left byte for
// byte as it was.
TEST_F(Zvdebug, ArchiveFailuresAreWarnings) {
  writeFile("a.c", "a\n");
  zvdebug_parseOption("--zvdebug=zip:no/such/dir/p.zip");
  zvdebug_packageAddFile("a.c");
  EXPECT_EQ(
      joined(),
      "ZVDEBUG (warning): Unable to init package zip file (no/such/dir/p.zip) to add \"a.c\"\n");

  zvdebug_reset();
  capturedAlerts().clear();
  writeFile("junk.zip", "this is no archive");
  zvdebug_parseOption("--zvdebug=zip:+junk.zip");
  zvdebug_packageAddFile("a.c");
  EXPECT_EQ(joined(),
            "ZVDEBUG (warning): Unable to open package zip file (junk.zip) for reading to append "
            "\"a.c\"\n");
  EXPECT_EQ(readFile("junk.zip"), "this is no archive");
}

// The line traced just before must be in the packed copy, so zvdebug_finish has to have the trace
// complete in the file before adding it.
TEST_F(Zvdebug, FinishAddsTheProgramsOwnTraceFile) {
  zvdebug_parseOption("--zvdebug=on,zip");
  tracef("f.c", 1, "traced");
  zvdebug_finish();
  ArchiveContents a = readArchive("zv8_package.zip");
  ASSERT_EQ(a.files.count("code generator-1.out"), 1u);
  EXPECT_EQ(a.files["code generator-1.out"], "f.c:1               > traced\n");
}

// A trace file opened with "+" is shared with the parent. It is packed only if the component name
// equals the app name, which is "zv8" unless zvdebug_setApp changes it; otherwise the tools of one
// run would each add the same file.
TEST_F(Zvdebug, FinishAddsAHandedOnTraceFileOnlyInTheTopProgram) {
  struct {
    const char *component;
    const char *app;
    bool added;
  } cases[] = {
      {"code generator", nullptr, false},  // app name "zv8": a tool of the run
      {"zv8", nullptr, true},
      {"zv8", "zv8-cc", false},
      {"zv8-cc", "zv8-cc", true},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.component);
    zvdebug_reset();
    unlink("p.zip");
    writeFile("shared.out", "from the parent\n");
    alert_setComponent(c.component);
    if (c.app) zvdebug_setApp(c.app);
    zvdebug_parseOption("--zvdebug=on,out:+shared.out,zip:+p.zip");
    zvdebug_finish();
    // A case that adds nothing may leave no p.zip at all; readArchive then returns empty maps and
    // the count is 0.
    EXPECT_EQ(readArchive("p.zip").files.count("shared.out"), c.added ? 1u : 0u);
  }
}

// ---------------------------------------------------------------------------
// Run wrapper

// A stand-in debugger: records its arguments and the script it was given,
// and ends with status 5.
std::string makeFakeDebugger(const std::string &dir) {
  std::string path = dir + "/fake-lldb";
  writeFile(path,
            "#!/bin/sh\n"
            "echo \"$@\" > \"" +
                dir +
                "/debugger.args\"\n"
                "cat \"$2\" > \"" +
                dir +
                "/debugger.script\"\n"
                "exit 5\n");
  chmod(path.c_str(), 0755);
  return path;
}

// The first entry takes the place of argv[0], the program's name; the arguments proper follow it.
vector *argsOf(std::initializer_list<const char *> list) {
  vector *v = vec_new();
  for (const char *s : list) vec_add(v, s);
  return v;
}

TEST_F(Zvdebug, RunDirect) {
  vector *args = argsOf({"sh", "-c", "exit 3"});
  EXPECT_EQ(zvdebug_run("/bin/sh", args, 0), 3);
  EXPECT_EQ(vec_size(args), 3u);  // the caller's vector is left as it was
  EXPECT_STREQ(static_cast<const char *>(vec_elementAt(args, 2)), "exit 3");
  vec_destroy(args);
  EXPECT_EQ(zvdebug_run("/bin/true", nullptr, 0), 0);  // no arguments at all
  EXPECT_TRUE(capturedAlerts().empty()) << joined();
}

TEST_F(Zvdebug, RunUnderTheDebugger) {
  std::string fake = makeFakeDebugger(dir);
  zvdebug_setDebugger(fake.c_str());
  zvdebug_parseOption("--zvdebug=debug:CGKOR18");
  vector *args = argsOf({"cgkor18", "-q", "x.vem"});
  EXPECT_EQ(zvdebug_run("/inst/kor/bin/cgkor18.exe", args, 0), 5);
  vec_destroy(args);
  std::string recorded = readFile("debugger.args");
  // The script has a temporary name, so it is cut out of the record: it starts after the three
  // characters "-s " and ends before " -- ".
  std::string script = recorded.substr(3, recorded.find(" -- ") - 3);
  EXPECT_EQ(recorded, "-s " + script + " -- /inst/kor/bin/cgkor18.exe -q x.vem\n");
  // Breakpoint 2 is the one on main, the second that the script sets, so gInDebugger becomes 1 as
  // soon as main is reached.
  EXPECT_EQ(readFile("debugger.script"),
            "break set --name db_assert\nbreak set --name main\nbreak command add 2\n"
            "expr gInDebugger=1\nDONE\nrun");
  EXPECT_FALSE(fileExists(script));  // the script lives for the one run only
  EXPECT_TRUE(capturedAlerts().empty()) << joined();

  // A program not in the list runs directly.
  args = argsOf({"sh", "-c", "exit 3"});
  EXPECT_EQ(zvdebug_run("/bin/sh", args, 0), 3);
  // The force flag runs it under the debugger anyway.
  unlink("debugger.args");
  EXPECT_EQ(zvdebug_run("/bin/sh", args, 1), 5);
  EXPECT_EQ(readFile("debugger.args").find("-s "), 0u);
  vec_destroy(args);
}

// The force flag works with no option parsed at all, so it does not depend on a debug list.
TEST_F(Zvdebug, ForceWithoutDebugList) {
  std::string fake = makeFakeDebugger(dir);
  zvdebug_setDebugger(fake.c_str());
  vector *args = argsOf({"sh", "-c", "exit 3"});
  EXPECT_EQ(zvdebug_run("/bin/sh", args, 1), 5);
  vec_destroy(args);
}

// Both runs fall back to the program itself and return its status 3. Two runs with a single
// warning show that the facility remembers having reported the missing debugger.
TEST_F(Zvdebug, MissingDebuggerRunsTheProgramDirectly) {
  zvdebug_setDebugger("/no/such/lldb");
  zvdebug_parseOption("--zvdebug=debug:sh");
  vector *args = argsOf({"sh", "-c", "exit 3"});
  EXPECT_EQ(zvdebug_run("/bin/sh", args, 0), 3);
  EXPECT_EQ(zvdebug_run("/bin/sh", args, 0), 3);
  vec_destroy(args);
  EXPECT_EQ(joined(), "ZVDEBUG (warning): Debugger \"/no/such/lldb\" is not available\n");  // once
}

// Passing a null pointer brings back the built-in path instead of leaving no debugger set.
TEST_F(Zvdebug, DefaultDebugger) {
  EXPECT_STREQ(zvdebug_debugger(), "/usr/bin/lldb");
  zvdebug_setDebugger("/x/lldb");
  zvdebug_setDebugger(nullptr);
  EXPECT_STREQ(zvdebug_debugger(), "/usr/bin/lldb");
}

}  // namespace
