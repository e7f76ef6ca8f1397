// The option table of the driver: presets, what each option stores, the
// handlers' messages, and the settling of the options after they are read.
#include "driver.h"
#include "driver_fixture.h"
#include "test_support.h"
#include "interrupts.h"
#include "mvopt.h"
#include "toolrun.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::string>;

// Runs the option steps and the settling steps on the words (with a chip
// unless one is given) and returns the messages they wrote.
std::string settle(Strings words, const char *chip = "18F2A64") {
  // The options and the driver's state are globals, so what the previous run stored has to go
  // before this one starts.
  resetDriver();
  KeepStderr keep;
  ScratchDir dir;
  // Two insertions at the front make the line read -Q, --chip, the words of the case, x.c. The
  // chip thus comes before the words under test, and -Q keeps the banner out of the messages.
  if (chip) words.insert(words.begin(), std::string("--chip=") + chip);
  words.insert(words.begin(), "-Q");
  words.push_back("x.c");
  driverSettle(words, dir.file("messages"));
  // The messages are read back from a file, so whatever stderr still buffers must be written
  // first. The returned string is complete before dir goes out of scope.
  fflush(stderr);
  return readFile(dir.file("messages"));
}

bool has(const std::string &text, const std::string &part) {
  return text.find(part) != std::string::npos;
}

TEST(Options, PresetsBeforeTheOptions) {
  settle({});
  EXPECT_EQ(0x4000u, dopt.output);
  EXPECT_EQ(1u, dopt.elf_flags);
  EXPECT_EQ(0xFFFFFFFFFF08FA5Full, dopt.runtime);
  EXPECT_EQ(DEBUGGER_NONE, dopt.debugger);
  EXPECT_EQ(STACK_COMPILED, dopt.stack);
  EXPECT_EQ(STD_C90, dopt.std);
  EXPECT_EQ(SIZE_24, dopt.float_size);
  EXPECT_EQ(SIZE_24, dopt.double_size);
  EXPECT_EQ(PRAGMACONFIG_AS, dopt.pragmaconfig);
  EXPECT_EQ(DEP_GCC, dopt.dep);
  EXPECT_EQ(0x10201u, dopt.opt);  // the static default: level 2
  // The standard alone moves both sizes from 24 to 32 bits, without a size option. Asking for a
  // 24-bit float together with C99 is fatal, as FatalOptions checks.
  settle({"--std=c99"});
  EXPECT_EQ(STD_C99, dopt.std);
  EXPECT_EQ(SIZE_32, dopt.float_size);
  EXPECT_EQ(SIZE_32, dopt.double_size);
}

// What options store, and what the settling steps make of it.
TEST(Options, EffectsAndMessages) {
  // The --opt cases start from the preset 0x10201. "+asmfile" and ",asmfile" add 0x2 and give
  // 0x10203, while the plain "asm" replaces the preset and gives 0x10001. A bare --opt and "none"
  // both end at 0x400100. When speed and space are both asked for by name, speed stays and space
  // is cleared; "all" ends the other way round.
  const struct {
    Strings words;
    // Reads the globals, so it holds only between the settle() of its own case and the next one,
    // which resets them.
    std::function<bool()> holds;
    const char *message;  // a part of the messages, or nullptr for none
  } cases[] = {
      // --ccmode is applied after --double and resets it; ORLO is reverted.
      {{"--ccmode=orlo", "--double=24"},
       [] { return dopt.double_size == SIZE_32 && dopt.ccmode == CCMODE_MVN; },
       "(1374) the compiler feature \"ORLO compatibility mode\" is no longer supported; reverted "
       "to ZV8 C"},
      {{"--float=32", "--double=24"},
       [] { return dopt.float_size == SIZE_32 && dopt.double_size == SIZE_32; },
       "(1371) float type can't be bigger then double type; double has been changed to 32 bits"},
      {{"--float=double", "--double=32"}, [] { return dopt.float_size == SIZE_32; }, nullptr},
      {{"--opt=speed,space"},
       [] { return (dopt.opt & OPT_SPEED) && !(dopt.opt & OPT_SPACE); },
       nullptr},
      // "all" sets every bit, the stable one too.
      {{"--opt=all"},
       [] { return !(dopt.opt & OPT_SPEED) && (dopt.opt & OPT_SPACE); },
       "(1511) stable/invariant mode optimizations are no longer available"},
      {{"--opt=asm"}, [] { return dopt.opt == 0x10001; }, nullptr},
      {{"--opt"}, [] { return dopt.opt == 0x400100; }, nullptr},
      {{"--opt=+asmfile"}, [] { return dopt.opt == 0x10203; }, nullptr},
      {{"--opt=,asmfile"}, [] { return dopt.opt == 0x10203; }, nullptr},
      {{"--opt=stable"},
       [] { return !(dopt.opt & OPT_STABLE); },
       "(1511) stable/invariant mode optimizations are no longer available"},
      {{"--opt=none", "--opt=none"}, [] { return dopt.opt == 0x400100; }, nullptr},
      {{"-N=40"}, [] { return dopt.ident_length == 40; }, nullptr},
      {{"-N20"},
       [] { return dopt.ident_length == 255; },
       "(2046) identifier length must be between 31 and 255; using default length 255"},
      {{"-L-Wl", "-Lfoo"},
       [] {
         // An argument of -L that begins with "-" is an option for the linker. Any other is a
         // library name, which goes on two lists, the linker's and the code generator's.
         return strings(drv.user_linker_options) == Strings{"-Wl"} &&
                strings(drv.link_library_names) == Strings{"foo"} &&
                strings(drv.codegen_library_names) == Strings{"foo"};
       },
       nullptr},
      {{"-A", "-Afoo", "-Zbar", "-Rbaz"},
       [] {
         // A bare -A is kept as an empty string and not dropped, so the list has two items. -Z and
         // -R fill the lists of the preprocessor and the parser in the same way.
         return strings(drv.user_asm_options) == Strings{"", "foo"} &&
                strings(drv.user_prep_options) == Strings{"bar"} &&
                strings(drv.user_parser_options) == Strings{"baz"};
       },
       nullptr},
      {{"-DA=1", "-UB", "-Idir", "-D__DEBUG"},
       [] {
         // The list is grouped by kind and not by place on the line: the -D words in their order,
         // then -I, then -U. -D__DEBUG is passed on like any other macro and also sets
         // debug_macro.
         return strings(drv.prep_options) == Strings{"-DA=1", "-D__DEBUG", "-Idir", "-UB"} &&
                dopt.debug_macro;
       },
       nullptr},
      {{"--lkrmac=A", "--lkrmac=B=2"},
       [] {
         // A linker macro without a value gets "=0", so "A" becomes "-DA=0"; "B=2" keeps its own
         // value.
         return strings(drv.lkr_macros) == Strings{"-DA=0", "-DB=2"};
       },
       nullptr},
      {{"--getoption=link,opts.txt"},
       [] {
         // The word before the comma names the tool and the rest is the file: "link,opts.txt"
         // stores "opts.txt" in the linker's slot.
         return toolrun.get_mode && dopt.quiet &&
                std::string(toolrun.option_file[TOOL_LINKER]) == "opts.txt";
       },
       nullptr},
      {{"--output=elf:multilocs"},
       [] { return dopt.elf_flags == 1 && dopt.elf_text == "multilocs"; },
       nullptr},
      {{"--output=elf:bogus"},
       [] { return dopt.elf_flags == 0; },
       "(1468) unknown ELF/DWARF specification (bogus) in --OUTPUT option"},
      {{"--output=intel:x"},
       [] { return dopt.output == OUTPUT_INTEL; },
       "(1313) intel sub-options (\"x\") ignored"},
      {{"--warn=-3,5"}, [] { return static_cast<int64_t>(dopt.warn) == -3; }, nullptr},
      {{"--codeoffset=0"},
       [] { return dopt.codeoffset_given; },
       "(1472) --CODEOFFSET option ignored: duplicate or conflicting option"},
      {{"--codeoffset=100", "--checksum=0-FF@20000,width=2"},
       [] { return true; },
       "(1411) additional ROM range out of bounds"},
      {{"--checksum=0-FF@100,foo=1"},
       [] { return true; },
       "(1236) invalid argument to --checksum: foo=1"},
      {{"--checksum=x"}, [] { return true; }, "(1241) bad start address in --checksum"},
      {{"--checksum=0-x"}, [] { return true; }, "(1242) bad end address in --checksum"},
      {{"--checksum=0-FF@"}, [] { return true; }, "(1243) bad destination address in --checksum"},
      {{"--strict"},
       [] { return dopt.strict; },
       "(913) \"--strict\" option can cause compiler errors in some standard header files"},
      {{"--forcebank"},
       [] { return dopt.forcebank == 1; },
       "(1414) option --forcebank is defunct and has no effect"},
      {{"--memorysummary"}, [] { return (dopt.summary & SUMMARY_XML) != 0; }, nullptr},
      {{"--zv8cc"}, [] { return !drv.legacy_ext; }, nullptr},
      {{"--output=a"}, [] { return !drv.legacy_ext; }, nullptr},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.words[0]);
    // The messages of this table, errors about bad arguments included, do not end the program. The
    // run returns, so the text and the state it left can both be checked.
    std::string messages = settle(c.words);
    EXPECT_TRUE(c.holds());
    // Messages carry their number in parentheses, so a case that expects none fails on a single
    // "(" in the text, whichever message it comes from.
    if (c.message)
      EXPECT_TRUE(has(messages, c.message)) << messages;
    else
      EXPECT_FALSE(has(messages, "(")) << messages;
  }
}

// What unassigned interrupt vectors hold, and the initial vector table.
TEST(Options, InterruptVectors) {
  // Without options the 18F4X128 settles on reset and the 18F2A64 on ignore. -G turns the reset of
  // the first into swbp but leaves ignore alone, and an explicit --undefints=reset stands even
  // when -G follows it.
  const struct {
    const char *chip;
    Strings words;
    // The base address of ivt appears in hexadecimal without its prefix: "0x100" gives
    // "--ivtinit=100". An unsupported address (0x4) falls back to default, but one that cannot be
    // read (xyz) gives none, and so does any address on the 18F2A64 case, which is told that the
    // argument is ignored.
    const char *undefints, *ivtinit, *message;
  } cases[] = {
      // The run-time preset selects ivt.
      {"18F4X128", {}, "--undefints=reset", "--ivtinit=default", nullptr},
      {"18F2A64", {}, "--undefints=ignore", "--ivtinit=default", nullptr},
      {"18F4X128", {"-Goff"}, "--undefints=swbp", "--ivtinit=default", nullptr},
      {"18F2A64", {"-Gsym.sym"}, "--undefints=ignore", "--ivtinit=default", nullptr},
      {"18F2A64", {"--undefints=reset", "-G"}, "--undefints=reset", "--ivtinit=default", nullptr},
      {"18F4X128", {"--runtime=-ivt"}, "--undefints=reset", "--ivtinit=none", nullptr},
      {"18F4X128", {"--runtime=+ivt:0x100"}, "--undefints=reset", "--ivtinit=100", nullptr},
      {"18F4X128",
       {"--runtime=+ivt:0x4"},
       "--undefints=reset",
       "--ivtinit=default",
       "(2022) runtime sub-option \"ivt\" specifies a base address (0x4) not supported"},
      {"18F4X128",
       {"--runtime=+ivt:xyz"},
       "--undefints=reset",
       "--ivtinit=none",
       "(2021) invalid runtime \"ivt\" sub-option argument (xyz)"},
      {"18F2A64",
       {"--runtime=+ivt:0x100"},
       "--undefints=ignore",
       "--ivtinit=none",
       "(1309) ignoring invalid runtime \"ivt\" sub-option argument (0x100) using default"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.chip) + (c.words.empty() ? "" : " " + c.words[0]));
    std::string messages = settle(c.words, c.chip);
    EXPECT_STREQ(c.undefints, undefints_option());
    EXPECT_STREQ(c.ivtinit, ivtinit_option());
    if (c.message)
      EXPECT_TRUE(has(messages, c.message)) << messages;
    else
      EXPECT_FALSE(has(messages, "(")) << messages;
  }
  // An argument of -G that is a file name is also kept as the name of the symbol file.
  settle({"-Gsym.sym"});
  EXPECT_STREQ("sym.sym", dopt.symbol_name);
}

TEST(Options, FatalOptions) {
  const struct {
    Strings words;
    // A null chip leaves --chip off the line, which is how the missing chip (902) is told from an
    // unknown one (922).
    const char *chip;
    // A regular expression, hence the escaped parentheses, unlike the plain text that has() looks
    // for.
    const char *message;
  } cases[] = {
      {{"--std=c99", "--float=24"},
       "18F2A64",
       "\\(2047\\) 24-bit floating point types are not supported when compiling in C99"},
      {{"--getoption=vem,a", "--setoption=vem,b"},
       "18F2A64",
       "\\(895\\) can't request and specify options in the one command"},
      {{"--setoption=dump,x"},
       "18F2A64",
       "\\(905\\) illegal application specified in \"--setoption\" option"},
      {{"--getoption=vem"},
       "18F2A64",
       "\\(904\\) illegal format specified in \"--getoption\" option"},
      {{"--msgdisable"}, "18F2A64", "\\(906\\) bad \"--msgdisable\" memory option specification"},
      {{"-N=x"}, "18F2A64", "\\(2041\\) missing argument after \"-N\""},
      {{}, nullptr, "\\(902\\) no chip name specified; use \"ZV8 --CHIPINFO\""},
      {{}, "18F999", "\\(922\\) chip \"18F999\" not present in chipinfo file"},
      {{"--objdir=/no/such/dir"},
       "18F2A64",
       "\\(1180\\) directory \"/no/such/dir\" does not exist"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.message);
    // The words are put together as in settle(), but inside the statement and without a messages
    // file: the run is expected to end the program, so there is nothing to return. The case is
    // const, so its words are copied before the additions.
    EXPECT_DRIVER_FATAL(
        {
          resetDriver();
          Strings words = c.words;
          if (c.chip) words.insert(words.begin(), std::string("--chip=") + c.chip);
          words.insert(words.begin(), "-Q");
          words.push_back("x.c");
          driverSettle(words);
        },
        c.message);
  }
}

std::string helpText(Strings words) {
  resetDriver();
  KeepStderr keep;
  // -Q goes last here, not first as in settle(): "--opt=help" is a request for help only as the
  // first word of the line, and further on "help" would be an unknown suboption.
  words.push_back("-Q");
  testing::internal::CaptureStdout();
  // The option steps are enough: help is printed while the words are read, and true means that the
  // run should stop. No chip is needed, as the settling steps are not reached.
  bool stop = driverOptions(words);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(stop);
  return out;
}

TEST(Options, Help) {
  // The "*" before an argument marks it as part of the default, here level 2, the preset that
  // PresetsBeforeTheOptions checks; the "default" line explains the sign.
  std::string opt = helpText({"--help=opt"});
  EXPECT_TRUE(has(opt, "--opt<=argument>: Optimization options\n"));
  EXPECT_TRUE(has(opt, "This option may have any of the following arguments:\n"));
  EXPECT_TRUE(has(opt, " *  2                    Optimize level 2\n"));
  EXPECT_TRUE(has(opt, "    all                  All of the above\n"));
  EXPECT_TRUE(has(opt, "    default              Default values (*)\n\n"));
  EXPECT_FALSE(has(opt, "Compiler Options"));
  // A request for help on one option as the first word does the same (the
  // banner comes first: no option, -Q neither, has been applied).
  std::string request = helpText({"--opt=help"});
  EXPECT_TRUE(has(request, "ZV8 C Compiler V2.29\n"));
  // Both texts are cut at "--opt<", since the banner stands before it in the request and would
  // make them differ.
  EXPECT_EQ(opt.substr(opt.find("--opt<")), request.substr(request.find("--opt<")));
  EXPECT_TRUE(has(helpText({"--help=pass1"}), "--pass1: Produce Vendrel intermediate P-code\n"));
  EXPECT_TRUE(has(helpText({"--help=std"}), "--std<=argument>: C standard support\n"));

  // --zv8cc is accepted as an option, but help has no entry for it. Such a topic is reported as
  // bad and the whole list follows, which gives this test the list to check.
  std::string all = helpText({"--help=zv8cc"});
  EXPECT_TRUE(has(all, "Bad option: zv8cc\n"));
  EXPECT_TRUE(has(all, "\nCompiler Options:\n\n"));
  EXPECT_TRUE(has(all, " !    --chipinfo                     Chip information\n"));
  EXPECT_TRUE(has(all, "      --chip=argument                Select processor\n"));
  EXPECT_TRUE(has(all, "      --errors=number                Maximum number of errors\n"));
  EXPECT_TRUE(has(all, "      -Dargument                     Define preprocessor symbol\n"));
  // Sorted by name in byte order: capitals first; options without a help
  // title are not listed.
  EXPECT_LT(all.find(" -V "), all.find(" --addrqual"));
  EXPECT_FALSE(has(all, "--zvdebug"));
  EXPECT_TRUE(has(all,
                  "Help for a specific option can be obtained by specifying an argument to "
                  "--help.\n"));
}

}  // namespace
