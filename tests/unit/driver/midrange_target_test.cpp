// The mid-range target hooks of the compilation side: option presets, the
// C99 library check, the predefined macros and the options of the
// preprocessors, the parser, the code generator and the assembler.
#include "arglist.h"
#include "codegen.h"
#include "compile.h"
#include "driver.h"
#include "driver_fixture.h"
#include "midrange.h"
#include "midrange_fixture.h"
#include "target.h"
#include "toolrun.h"

#include <gtest/gtest.h>

#include <string>

namespace {

Strings cprepMacros() {
  return hookItems(TOOL_CPREP, [](ArgList *l) { tgt_predefined_macros_info("x.c", l); });
}

Strings frontEndMacros() {
  return hookItems(TOOL_C99, [](ArgList *l) { tgt_predefined_macros_prep("x.c", l); });
}

std::string valueOf(const Strings &list, const std::string &macro) {
  for (const std::string &item : list)
    if (item.rfind("-D" + macro + "=", 0) == 0) return item.substr(macro.size() + 3);
  return contains(list, "-D" + macro) ? "(defined)" : "(undefined)";
}

TEST(MidrangeOptions, Presets) {
  settleChip("16F2A08");
  EXPECT_EQ(0xFFFFFFFFFF09FA1Full, dopt.runtime);
  EXPECT_EQ(SUMMARY_MEM, dopt.summary);
  EXPECT_EQ(STACK_COMPILED, dopt.stack);
  EXPECT_EQ(OUTPUT_ELF, dopt.output);
  EXPECT_EQ(1u, dopt.elf_flags);
  EXPECT_EQ(DEBUGGER_NONE, dopt.debugger);
  EXPECT_EQ(PRAGMACONFIG_AS, dopt.pragmaconfig);
  EXPECT_EQ(STD_C90, dopt.std);
  EXPECT_EQ(SIZE_24, dopt.float_size);
  EXPECT_EQ(SIZE_24, dopt.double_size);
  EXPECT_EQ(CP_16, dopt.cp);
  EXPECT_EQ(static_cast<uint32_t>(dopt.opt), mid_mem.opt_copy);
}

// C99 libraries exist for the enhanced cores only.
TEST(MidrangeOptions, C99LibrariesOfTheCores) {
  std::string messages = settleChip("16F2A08", {"--std=c99"});
  EXPECT_NE(std::string::npos, messages.find("(2049) C99 compliant libraries are currently not "
                                             "available for baseline or mid-range devices"));
  EXPECT_TRUE(dopt.runtime & RUNTIME_C90LIB);
  messages = settleChip("16F1E20", {"--std=c99"});
  EXPECT_EQ(std::string::npos, messages.find("(2049)"));
  EXPECT_FALSE(dopt.runtime & RUNTIME_C90LIB);
  EXPECT_TRUE(drv.long_long);
  // Without the C library there is nothing to switch.
  messages = settleChip("12F1B10", {"--std=c99", "--runtime=-clib"});
  EXPECT_EQ(std::string::npos, messages.find("(2049)"));
}

// What the configuration settles and reports.
TEST(MidrangeOptions, ConfigurationMessages) {
  const struct {
    const char *chip;
    Strings words;
    const char *message;
  } cases[] = {
      {"16F2A08", {"--runtime=+ramtest"}, "(1420) ignoring suboption \"ramtest\""},
      {"16F2A08",
       {"--runtime=+flp"},
       "(1460) function-level profiling is not available for the selected chip"},
      {"16F1E20",
       {"--runtime=+flp", "--stack=hybrid"},
       "Function-level profiling not supported in reentrant functions"},
      {"16F2A08",
       {"--stack=software"},
       "(1463) reentrant data stack model not supported on this device; using compiled stack "
       "for data"},
      {"16F1E20",
       {"--stack=hybrid", "--runtime=+stackcall"},
       "(1462) stack management option conflicts with data stack model and will be ignored"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.message);
    std::string messages = settleChip(c.chip, c.words);
    EXPECT_NE(std::string::npos, messages.find(c.message)) << messages;
  }
  settleChip("16F2A08", {"--runtime=+flp"});
  EXPECT_FALSE(dopt.runtime & RUNTIME_FLP);
  settleChip("16F2A08", {"--stack=hybrid"});
  EXPECT_EQ(STACK_COMPILED, dopt.stack);
  settleChip("16F1E20", {"--stack=hybrid", "--runtime=+stackcall"});
  EXPECT_FALSE(dopt.runtime & RUNTIME_STACKCALL);
  EXPECT_EQ(STACK_HYBRID, dopt.stack);
  // Localised optimisation is the enhanced cores' only.
  EXPECT_DRIVER_FATAL(settleFatal("16F2A08", {"--opt=+local"}),
                      "enabling localized optimizations for this device is not permitted");
  // The oscillator's calibration word leaves nothing to set.
  std::string messages = settleChip("12F9Z02", {"--runtime=+oscval:20"}, true);
  EXPECT_NE(std::string::npos,
            messages.find("(1491) runtime sub-option \"oscval\" is not available for this "
                          "device"));
  EXPECT_NE(std::string::npos, messages.find("\"osccal\""));
  EXPECT_FALSE(dopt.runtime & (RUNTIME_OSCVAL | RUNTIME_OSCCAL));
}

// The names, the core and the sizes come first; then the chip's memories.
TEST(MidrangeMacros, TheChipAndItsCore) {
  settleChip("16F2A08");
  Strings m = cprepMacros();
  EXPECT_EQ((Strings{"-D_16F2A08", "-D__16F2A08", "-D__16F2A08__", "-D_KOR14", "-SP2,2,2,2,2,2,2,2",
                     "-S1,2,2,3,4,3,3"}),
            Strings(m.begin(), m.begin() + 6));
  EXPECT_EQ("2", valueOf(m, "_BANKBITS_"));
  EXPECT_EQ("4", valueOf(m, "_BANKCOUNT_"));
  EXPECT_EQ("4", valueOf(m, "_GPRCOUNT_"));
  EXPECT_EQ("1", valueOf(m, "_COMMON_"));
  EXPECT_EQ("112", valueOf(m, "_COMMON_ADDR_"));
  EXPECT_EQ("16", valueOf(m, "_COMMON_SIZE_"));
  EXPECT_EQ("2", valueOf(m, "__DATABANK"));
  EXPECT_EQ("8192", valueOf(m, "_ROMSIZE"));
  EXPECT_EQ("256", valueOf(m, "_EEPROMSIZE"));
  EXPECT_EQ("(undefined)", valueOf(m, "__FLASHTYPE"));
  EXPECT_EQ("(undefined)", valueOf(m, "_HAS_OSCVAL_"));
  EXPECT_EQ("4", valueOf(m, "__SIZEOF_LONG_LONG__"));
  EXPECT_EQ("1", valueOf(m, "_EEREG_INT"));
  // The C99 front end gets no size options; the include directory comes
  // last, as a system directory in C99.
  settleChip("16F1E20", {"--std=c99"});
  m = frontEndMacros();
  EXPECT_EQ((Strings{"-D_16F1E20", "-D__16F1E20", "-D__16F1E20__", "-D_KOR14E", "-D__KORCPRO__"}),
            Strings(m.begin(), m.begin() + 5));
  EXPECT_EQ("8", valueOf(m, "__SIZEOF_LONG_LONG__"));
  EXPECT_EQ("5", valueOf(m, "_BANKBITS_"));
  EXPECT_EQ(0u, m.back().rfind("-isystem", 0));
  EXPECT_NE(std::string::npos, m.back().find("/include/legacy"));
}

// An enhanced baseline chip with an alias: three names of each, the core's
// macros in their order; the banks' bit counts.
TEST(MidrangeMacros, MadeUpEnhancedBaseline) {
  settleChip("12E9Z01", {}, true);
  Strings m = cprepMacros();
  EXPECT_EQ((Strings{"-D_12E9Z01", "-D__12E9Z01", "-D__12E9Z01__", "-D_12E9Z", "-D__12E9Z",
                     "-D__12E9Z__", "-D_KOR12E", "-D_KOR12IE", "-D_KOR12"}),
            Strings(m.begin(), m.begin() + 9));
  EXPECT_EQ("3", valueOf(m, "_BANKBITS_"));
  EXPECT_EQ("8", valueOf(m, "_BANKCOUNT_"));
  EXPECT_EQ("3", valueOf(m, "_GPRBITS_"));
  EXPECT_EQ("(undefined)", valueOf(m, "_EEPROM_SIZE"));
  EXPECT_EQ("0", valueOf(m, "_EEPROMSIZE"));
  // One bank, one range: no bits.
  settleChip("10F1B02");
  m = cprepMacros();
  EXPECT_EQ("0", valueOf(m, "_BANKBITS_"));
  EXPECT_EQ("0", valueOf(m, "_GPRBITS_"));
  EXPECT_EQ("0", valueOf(m, "_COMMON_"));
  // A mid-range chip with an oscillator calibration register.
  settleChip("16F9Z01", {}, true);
  EXPECT_EQ("1", valueOf(cprepMacros(), "_HAS_OSCVAL_"));
}

// Before C99, localised optimisation makes float 24 and double 32 bits,
// whatever the options say; the debugger's macro and the reset bits.
TEST(MidrangeMacros, SizesDebuggerAndResetBits) {
  settleChip("16F1E20", {"--opt=+local", "--float=32", "--double=24"});
  Strings m = cprepMacros();
  EXPECT_EQ("3", valueOf(m, "__SIZEOF_FLOAT__"));
  EXPECT_EQ("4", valueOf(m, "__SIZEOF_DOUBLE__"));
  EXPECT_TRUE(contains(m, "-S1,2,2,3,4,3,4"));
  settleChip("16F2A08", {"--debugger=proba3", "--runtime=+resetbits"});
  m = cprepMacros();
  EXPECT_EQ("3", valueOf(m, "TAVLO_PROBA"));
  EXPECT_EQ("32", valueOf(m, "__RESETBITS_ADDR"));
  EXPECT_TRUE(contains(strings(drv.prep_options), "-D__TAVLO_PROBA3__=1"));
}

// The parser's and the front ends' options; both eeprom rows of the
// qualifier definitions pass.
TEST(MidrangeOptions, CompileTools) {
  settleChip("16F2A08");
  EXPECT_EQ((Strings{"-Gstrings,const", "-M", "-B", "-J", "-Y", "-r", "-RI", "--constauto"}),
            hookItems(TOOL_VEM, tgt_parser_options));
  EXPECT_EQ((Strings{"-Xclang", "--constauto"}), hookItems(TOOL_C99, tgt_c_preprocessor_options));
  KeywordEntry eeprom{"eeprom", 'E', "_0", 1479, ~0ull, false, false};
  EXPECT_TRUE(tgt_keyword_filter(&eeprom));
  eeprom.eeprom_device = true;
  EXPECT_TRUE(tgt_keyword_filter(&eeprom));
}

// The code generator: the IEEE options by the sizes, the oscillator value
// of --runtime=oscval, stackcall.
TEST(MidrangeOptions, CodeGenerator) {
  settleChip("16F2A08");
  EXPECT_EQ(Strings{}, hookItems(TOOL_CODEGEN, tgt_codegen_options));
  settleChip("16F1E20", {"--std=c99", "--runtime=+stackcall"});
  EXPECT_EQ((Strings{"-MIEEE_DBL", "-MIEEE_FLT", "--runtime=stackcall"}),
            hookItems(TOOL_CODEGEN, tgt_codegen_options));
  settleChip("16F9Z01", {"--runtime=+oscval:3C"}, true);
  hookItems(TOOL_CODEGEN, tgt_codegen_options);
  EXPECT_EQ(0x3Cu, mid_start.oscval);
}

// The assembler: the chip, the program memory it pages, the errata; a
// user's source keeps its gotos, the compiler's reentrant code on an
// enhanced core may split FSR offsets.
TEST(MidrangeOptions, Assembler) {
  settleChip("16F2A08", {"--errata=branch", "--opt=+speed"});
  EXPECT_EQ((Strings{"-mcpu=16F2A08", "-R2000", "-I", "-no_bra", "-no_bankop", "-no_pa",
                     "-no_gotobits", "--prog=00h-07FFhx4"}),
            hookItems(TOOL_ASSEMBLER,
                      [](ArgList *l) { tgt_assembler_options(l, false, false, dopt.opt); }));
  EXPECT_EQ((Strings{"-mcpu=16F2A08", "-R2000", "-I", "-no_bra", "-no_bankop", "-no_pa",
                     "--prog=00h-07FFhx4"}),
            hookItems(TOOL_ASSEMBLER,
                      [](ArgList *l) { tgt_assembler_options(l, true, false, dopt.opt); }));
  settleChip("16F1E20", {"--std=c99", "--stack=software", "--debugger=proba3"});
  Strings a =
      hookItems(TOOL_ASSEMBLER, [](ArgList *l) { tgt_assembler_options(l, true, true, dopt.opt); });
  EXPECT_TRUE(contains(a, "-InfiniStack"));
  EXPECT_TRUE(contains(a, "-proba"));
  a = hookItems(TOOL_ASSEMBLER,
                [](ArgList *l) { tgt_assembler_options(l, false, true, dopt.opt); });
  EXPECT_FALSE(contains(a, "-InfiniStack"));
  EXPECT_FALSE(contains(a, "-no_gotobits"));
  // Without optimisation the assembler does not split pages.
  settleChip("16F84A");
  mid_mem.opt_copy = 0;
  EXPECT_TRUE(
      contains(hookItems(TOOL_ASSEMBLER,
                         [](ArgList *l) { tgt_assembler_options(l, true, false, dopt.opt); }),
               "-no_split"));
}

}  // namespace
