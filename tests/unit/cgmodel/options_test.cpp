// The code generator's command line as the parser takes it: the mode
// table of -M, the letters of -O and -Z with the settled optimisation
// level and its summary, -W, the stack models, the volatile SFR ranges,
// the test switches, the assembly tables of -B, -N and -Q, -A with the
// positional arguments, and the queries on the settings.
#include <deque>
#include <string>
#include <vector>

#include "model_test.h"

#include "alert.h"
#include "hash.h"
#include "lists.h"
#include "vector.h"

#include "cg_node.h"
#include "cg_options.h"
#include "cg_run.h"
#include "cg_symbol.h"
#include "cg_varspace.h"

namespace {

class Options : public ModelTest {
 protected:
  // Parses the arguments (after the program name), then settles the level.
  // The arguments live as long as the test, as a program's do.
  void parse(const std::vector<std::string> &args) {
    std::vector<char *> argv;
    argv.push_back(arguments.emplace_back("cgkor18").data());
    for (const std::string &a : args) argv.push_back(arguments.emplace_back(a).data());
    argv.push_back(nullptr);
    cg_parseOptions(static_cast<int>(argv.size() - 1), argv.data());
    cg_settleOptLevel();
  }
  std::deque<std::string> arguments;
  static void reset() {
    cgtest_clearMessages();
    cg_opts = {};
    cg_run.modeWord = 0;
    cg_run.data_stack_model = 0;
  }
  static std::vector<std::pair<uint32_t, uint32_t>> volatileRanges() {
    std::vector<std::pair<uint32_t, uint32_t>> r;
    for (mem_range *m = cg_opts.volSfrRanges; m != nullptr; m = m->next)
      r.emplace_back(m->lo, m->hi);
    return r;
  }
};

TEST_F(Options, ModeTableByNumberAndByName) {
  struct Case {
    const char *arg;
    uint32_t modes;  // the bits set, or 0 with error 716
  } cases[] = {
      {"-Mspeedopt", 1u << 17},
      {"-MLFSROK", 1u << 11},
      {"-M20", 1u << 20},
      {"-M3", 1u << 3},
      {"-M21", 0},
      {"-Mbogus", 0},
      {"-M", 0},
      {"-M2x", 0},
  };
  for (const Case &c : cases) {
    reset();
    parse({c.arg});
    EXPECT_EQ(c.modes, cg_run.modeWord) << c.arg;
    EXPECT_EQ(c.modes == 0 ? std::vector<int>{716} : std::vector<int>{}, takeNumbers()) << c.arg;
  }
}

TEST_F(Options, OptimisationLettersAndTheSettledLevel) {
  constexpr uint32_t GLOBOPT = 1u << 6, SPEED = 1u << 17, SPACE = 1u << 18, AUTOSTATIC = 1u << 7;
  struct Case {
    std::vector<std::string> args;
    int level;
    uint32_t modes;
    const char *summary;
    std::vector<int> messages;
  } cases[] = {
      {{"-Og9s"}, 9, GLOBOPT | SPACE, "Og9s", {}},
      {{"-Og0"}, 1, GLOBOPT, "Og1", {}},
      {{"-Og5"}, 9, GLOBOPT, "Og9", {}},
      {{"-Ogx"}, 1, GLOBOPT, "Og1", {747}},
      {{"-Zu0x10s"}, 9, GLOBOPT | SPACE, "Og9s", {}},
      {{"-Ogf"}, 9, GLOBOPT | SPEED, "Og9f", {}},
      {{"-Ogs", "-q"}, 1, GLOBOPT, "Og1", {}},
      {{"-Oak"}, 1, AUTOSTATIC, "O1k", {}},
      {{"-Og2", "-Og1"}, 9, GLOBOPT, "Og9", {}},
      {{"-OGL"}, 1, GLOBOPT, "Og1", {}},
  };
  for (const Case &c : cases) {
    reset();
    parse(c.args);
    EXPECT_EQ(c.level, cg_run.optLevel) << c.args[0];
    EXPECT_EQ(c.modes, cg_run.modeWord) << c.args[0];
    EXPECT_EQ(c.summary, optSummary()) << c.args[0];
    EXPECT_EQ(c.messages, takeNumbers()) << c.args[0];
  }
}

TEST_F(Options, TheEnableMaskTakesTheLowByteSignExtended) {
  struct Case {
    const char *arg;
    int64_t mask;
  } cases[] = {{"-Ov3", 3}, {"-Ov255", -1}, {"-Ov128", -128}, {"-Ov256", -1}, {"-Ov0x7f", 0x7f}};
  for (const Case &c : cases) {
    reset();
    parse({c.arg});
    EXPECT_EQ(c.mask, cg_opts.optEnableMask) << c.arg;
  }
}

TEST_F(Options, WarningLevelAndWarningsAsErrors) {
  parse({"-W-5!"});
  EXPECT_EQ(-5, cg_run.warningLevel);
  reset();
  parse({"-w9"});
  EXPECT_EQ(9, cg_run.warningLevel);
  reset();
  parse({"-W!5"});
  EXPECT_EQ(0, cg_run.warningLevel);
  alert_setWarningsAsErrors(0);
}

TEST_F(Options, StackModels) {
  struct Case {
    const char *arg;
    uint32_t model;
  } cases[] = {{"--stack=compiled", STACK_COMPILED},
               {"--stack=Hybrid", STACK_HYBRID},
               {"--stack=REENTRANT", STACK_REENTRANT},
               {"--stack=auto", STACK_HYBRID | STACK_AUTOHYBRID},
               {"--stack=heap", 0},
               {"--stack=comp", 0}};
  for (const Case &c : cases) {
    reset();
    parse({c.arg});
    EXPECT_EQ(c.model, cg_run.data_stack_model) << c.arg;
  }
}

TEST_F(Options, VolatileSfrRanges) {
  parse({"--volsfrs=0xF80-0xFFF"});
  EXPECT_EQ((std::vector<std::pair<uint32_t, uint32_t>>{{0xF80, 0xFFF}}), volatileRanges());
  // The driver's form: hexadecimal numbers with an h, pairs joined by
  // commas; adjacent ranges merge.
  reset();
  parse({"--volsfrs=3F60h-3F7Fh,3F80h-3FFFh,100h-10Fh"});
  EXPECT_EQ((std::vector<std::pair<uint32_t, uint32_t>>{{0x100, 0x10F}, {0x3F60, 0x3FFF}}),
            volatileRanges());
  // A low end without its high end adds nothing.
  reset();
  parse({"--volsfrs=0x10-0x20,0x30"});
  EXPECT_EQ((std::vector<std::pair<uint32_t, uint32_t>>{{0x10, 0x20}}), volatileRanges());
}

TEST_F(Options, AccessesToVolatileSfrs) {
  parse({"--volsfrs=0xF80-0xFFF"});
  CgSymbol *port = global("_PORTA", cg_types.t_uchar);
  port->s_flags |= ABSADDR;
  port->s_absaddr = 0xF80;
  port->s_space = cg_spaces.data;
  CgSymbol *ram = global("_ram", cg_types.t_uchar);
  ram->s_flags |= ABSADDR;
  ram->s_absaddr = 0x100;
  ram->s_space = cg_spaces.data;
  EXPECT_TRUE(accessesVolatileSfr(nodeNewId(port)));
  EXPECT_FALSE(accessesVolatileSfr(nodeNewId(ram)));
  EXPECT_FALSE(accessesVolatileSfr(nullptr));
  // A symbol that is not absolute is never one.
  EXPECT_FALSE(accessesVolatileSfr(nodeNewId(global("_plain", cg_types.t_uchar))));
}

TEST_F(Options, TestSwitchesByTheStartOfTheirNames) {
  parse({"--test=OLDBANKING=2,stack,nowreg=,bogus,ban"});
  EXPECT_TRUE(cg_testSwitch(TEST_OLDBANKING));
  EXPECT_STREQ("2", cg_testSwitchValue(TEST_OLDBANKING));
  EXPECT_TRUE(cg_testSwitch(TEST_STACK));
  EXPECT_EQ(nullptr, cg_testSwitchValue(TEST_STACK));
  EXPECT_TRUE(cg_testSwitch(TEST_NOWREG));
  EXPECT_EQ(nullptr, cg_testSwitchValue(TEST_NOWREG));
  // "ban" does not begin with "banks".
  EXPECT_FALSE(cg_testSwitch(TEST_BANKS));
}

TEST_F(Options, TablesOfTheAssemblyInterface) {
  parse({"-B_isr_helper:0", "-B_twice:2", "-B", "-N_asmfn:4:2", "-N_short", "-Q_asmfn:_helper"});
  auto *root = static_cast<CgAsmCallRoot *>(hash_lookup(cg_opts.asmCallRoots, "_isr_helper"));
  ASSERT_NE(nullptr, root);
  EXPECT_EQ(1u, root->count);
  auto *twice = static_cast<CgAsmCallRoot *>(hash_lookup(cg_opts.asmCallRoots, "_twice"));
  ASSERT_NE(nullptr, twice);
  EXPECT_EQ(2u, twice->count);
  EXPECT_TRUE(isAsmCallRoot("_twice"));
  EXPECT_FALSE(isAsmCallRoot("_asmfn"));
  auto *size = static_cast<CgAsmFuncSize *>(hash_lookup(cg_opts.asmFuncSizes, "_asmfn"));
  ASSERT_NE(nullptr, size);
  EXPECT_EQ(4u, size->autoSize);
  EXPECT_EQ(2u, size->paramSize);
  auto *small = static_cast<CgAsmFuncSize *>(hash_lookup(cg_opts.asmFuncSizes, "_short"));
  ASSERT_NE(nullptr, small);
  EXPECT_EQ(0u, small->autoSize);
  EXPECT_EQ(0u, small->paramSize);
  auto *arc = static_cast<CgAsmCallArc *>(hash_lookup(cg_opts.asmCallArcs, "_asmfn"));
  ASSERT_NE(nullptr, arc);
  EXPECT_STREQ("_helper", arc->callee);
  EXPECT_EQ(std::vector<int>{}, takeNumbers());
}

TEST_F(Options, OutputAndPositionalArguments) {
  // -A given alone takes the next argument as the output name and leaves
  // it as the first input.
  parse({"-A", "out.as", "in.vem"});
  EXPECT_TRUE(cg_opts.outputList);
  EXPECT_STREQ("out.as", cg_opts.outputName);
  ASSERT_EQ(2u, cg_opts.positional.size());
  EXPECT_STREQ("out.as", cg_opts.inputName);
  reset();
  parse({"-Aout.as", "a.vem", "b.vem"});
  EXPECT_STREQ("out.as", cg_opts.outputName);
  EXPECT_EQ(2u, cg_opts.positional.size());
  // A name that begins with a minus sign is no output name.
  reset();
  parse({"-A", "-F", "a.vem"});
  EXPECT_EQ(nullptr, cg_opts.outputName);
  EXPECT_TRUE(cg_run.featurePass);
  // Options end at the first argument without a minus sign.
  reset();
  parse({"in.vem", "-F"});
  EXPECT_FALSE(cg_opts.outputList);
  ASSERT_EQ(2u, cg_opts.positional.size());
  EXPECT_STREQ("-F", cg_opts.positional[1]);
}

TEST_F(Options, ChipAndChipOptions) {
  parse({"-PKOR18F4X128,cp=3,errata=0x0", "-P"});
  EXPECT_STREQ("18F4X128", cg_opts.chipName);
  ASSERT_NE(nullptr, cg_opts.chipOptions);
  EXPECT_EQ(2u, vec_size(cg_opts.chipOptions));
  EXPECT_STREQ("cp=3", static_cast<const char *>(vec_elementAt(cg_opts.chipOptions, 0)));
}

TEST_F(Options, LongOptionsOfTheRunAndTheLibrary) {
  parse({"--runtime=keep", "--runtime=config", "--runtime=stackcall", "--pragmaconfig=as",
         "--std=c99", "--stdlib=c99", "--MINTVG", "--mintvg=all", "--ll=2", "--addrqual=reject",
         "--addrqual=ignore", "--DUPLICATES"});
  EXPECT_EQ(RT_KEEP | RT_CONFIG | RT_STACKCALL, cg_run.runtime);
  EXPECT_EQ(0x20u, static_cast<uint32_t>(RT_STACKCALL));
  EXPECT_EQ(2u, cg_run.pragmaConfig);
  EXPECT_EQ(0, cg_run.c90mode);
  EXPECT_EQ(0, cg_opts.c90lib);
  EXPECT_EQ(3u, cg_run.mintvg);
  EXPECT_EQ(2u, cg_run.llMode);
  EXPECT_EQ(1u, cg_run.addrqualMode);
  EXPECT_EQ(8u, cg_run.addrqualHighest);
  EXPECT_TRUE(cg_run.duplicates);
  // Options ending in "=" are case-sensitive: --Stack= is no option.
  reset();
  parse({"--Stack=hybrid", "--runtime=bogus"});
  EXPECT_EQ(std::vector<int>({717, 0}), takeNumbers());
  EXPECT_EQ(0u, cg_run.data_stack_model);
}

}  // namespace
