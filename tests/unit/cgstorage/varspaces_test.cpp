// The KOR18 variable spaces: the temporary area btemp and the debug bytes
// in the access bank by stack model, the registers on btemp's bytes that
// the selector may use, SFR and BIGRAM spaces, the facts recorded for other
// parts (lowest constant address, highest data address, largest bank), and
// the compiler's interrupt-level flag bits.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "model_test.h"

#include "bitset.h"
#include "chip.h"
#include "intsrc.h"
#include "lists.h"
#include "vector.h"

#include "cg_emit.h"
#include "cg_md.h"
#include "cg_regs.h"
#include "cg_run.h"
#include "cg_symbol.h"
#include "cg_varspace.h"
#include "interrupts.h"
#include "kor18_storage.h"
#include "mach.h"

namespace {

class Varspaces : public ModelTest {
 protected:
  static void setup(const std::function<void()> &options,
                    const std::vector<std::string> *specs = nullptr) {
    cgtest_setup("18F2A64", specs, options);
  }
  static CgVarspace *space(const char *name) {
    CgVarspace *vs = varspaceFind(name);
    EXPECT_NE(nullptr, vs) << name;
    return vs;
  }
  // The register numbers named "btemp" or "btemp+<n>" that the target
  // keeps from every function.
  static std::vector<uint32_t> keptBtemp() {
    std::vector<uint32_t> kept;
    bitset *set = kor18_unreservedTempRegs();
    for (uint32_t reg = 1; reg < 91; ++reg)
      if (bitset_contains(set, reg)) kept.push_back(reg);
    bitset_destroy(set);
    return kept;
  }
};

TEST_F(Varspaces, BtempByStackModel) {
  struct Case {
    const char *what;
    uint32_t model;
    uint32_t llMode;
    uint32_t runtime;
    uint32_t intlevels;
    uint32_t btemp, start;
    uint32_t temps;  // btemp's bytes that expressions may use
  } cases[] = {
      {"compiled stack", STACK_COMPILED, 0, 0, 0, 0, 0, 0},
      // the one byte is the interrupt-level flag byte, no temporary
      {"compiled stack with interrupts", STACK_COMPILED, 0, 0, 6, 1, 1, 0},
      {"software stack", STACK_REENTRANT, 0, 0, 0, 12, 12, 12},
      {"software stack and 64-bit types", STACK_REENTRANT, 1, 0, 0, 32, 32, 32},
      {"hybrid stack", STACK_HYBRID, 0, 0, 0, 12, 12, 12},
      // the flag byte follows the temporaries, none of which lies on it
      {"hybrid stack with interrupts", STACK_HYBRID, 0, 0, 6, 13, 13, 12},
      {"hybrid stack, 64-bit types and interrupts", STACK_HYBRID, 1, 0, 6, 33, 33, 32},
      {"stack chosen per function", STACK_HYBRID | STACK_AUTOHYBRID, 0, 0, 6, 13, 13, 12},
      // every function is reentrant: no copies to tell apart
      {"software stack with interrupts", STACK_REENTRANT, 0, 0, 6, 12, 12, 12},
      {"profiling bytes after btemp", STACK_REENTRANT, 0, RT_FLP, 0, 12, 14, 12},
      // the classes get their temporaries back after a software stack
      {"compiled stack again", STACK_COMPILED, 0, 0, 0, 0, 0, 0},
  };
  for (const Case &c : cases) {
    setup([&] {
      cg_run.data_stack_model = c.model;
      cg_run.llMode = c.llMode;
      cg_run.runtime = c.runtime;
      cg_int.intlevel_mask = c.intlevels;
    });
    EXPECT_EQ(c.btemp, kor18_storage.btempSize) << c.what;
    EXPECT_EQ(c.btemp != 0, kor18_storage.btempReserved) << c.what;
    EXPECT_EQ(c.btemp >= 32 ? 20u : 0u, kor18_storage.btempLongLong) << c.what;
    CgVarspace *comram = space("COMRAM");
    EXPECT_EQ(c.start, comram->v_start) << c.what;
    EXPECT_EQ(0x80u - c.start, comram->v_size) << c.what;
    // the bit space starts after the same bytes
    EXPECT_EQ(c.start, space("BITCOMRAM")->v_start) << c.what;
    if (c.runtime & RT_FLP) {
      EXPECT_EQ(c.btemp, kor18_storage.debugByteAddr) << c.what;
    }

    // registers on btemp's bytes beyond the temporaries are never available
    mach_initRegSets();  // as each input's reading starts
    ASSERT_TRUE(bitset_contains(cg_run.funcAvailRegs, 1)) << c.what;  // W
    std::vector<uint32_t> kept = keptBtemp();
    EXPECT_EQ(32u - c.temps, kept.size()) << c.what;
    for (uint32_t reg : kept) {
      std::string name = cg_md.regs->name[reg];
      uint32_t offset = name == "btemp" ? 0 : static_cast<uint32_t>(std::stoul(name.substr(6)));
      EXPECT_GE(offset, c.temps) << c.what << " " << name;
      EXPECT_FALSE(bitset_contains(cg_run.funcAvailRegs, reg)) << c.what << " " << name;
    }
    // those inside it are available
    for (uint32_t reg = 13; reg < 13 + c.temps; ++reg)
      EXPECT_TRUE(bitset_contains(cg_run.funcAvailRegs, reg)) << c.what << " " << reg;
    // under a software stack FSR1 is its pointer, and the classes built on
    // btemp (91 bytes to 96 longlongs) lose their temporary of the
    // expression area, which no frame on the stack holds: with every
    // register taken nothing is left to choose
    bool software = c.model != STACK_COMPILED;
    EXPECT_EQ(!software, bitset_contains(cg_run.funcAvailRegs, 4)) << c.what;  // fsr1l
    EXPECT_EQ(!software, bitset_contains(cg_run.funcAvailRegs, 5)) << c.what;  // fsr1h
    bitset *none = bitset_new();
    for (uint32_t cls = 91; cls <= 96; ++cls) {
      EXPECT_EQ(software ? 0 : 1, reg_classHasTemps(cls)) << c.what << " " << cls;
      EXPECT_EQ(!software, reg_choose(none, cls) >= CG_TEMPREG) << c.what << " " << cls;
    }
    bitset_destroy(none);
    // a register made of bytes beyond it is not ("wtemp8" is btemp+16 and +17)
    for (uint32_t reg = 56; reg < 91; ++reg) {
      const char *name = cg_md.regs->name[reg];
      if (name == nullptr || std::string(name) != "wtemp8") continue;
      EXPECT_EQ(c.temps >= 18, reg_isAvailable(cg_run.funcAvailRegs, reg)) << c.what;
    }
  }
}

TEST_F(Varspaces, SfrAndBigramSpaces) {
  std::vector<std::string> specs = {
      "1:data:8@COMRAM=0-7Fh",        "1:data:8000@BANK0=80h-0FFh",
      "1:data:0@BANK1=100h-1FFh",     "1:data:0@BIGRAM=80h-1FFh,200h-2FFh",
      "1:data:0@BIGRAMX=300h-33Fh",   "1:data:0@SFR=0F80h-0FBFh,0FC0h-0FFFh",
      "0:code:0@CONST=10000h-1FFFFh", "0:code:0@SMALLCONST=800h-0FFFh"};
  setup(nullptr, &specs);
  for (const char *name : {"SFR", "SFR_1", "BITSFR", "BITSFR_1"}) {
    CgVarspace *vs = space(name);
    EXPECT_EQ(VS_NOPLACE | VS_ABSOLUTE, vs->v_flags & (VS_NOPLACE | VS_ABSOLUTE)) << name;
    EXPECT_EQ(nullptr, vs->v_cstack) << name;
    EXPECT_NE(VEC_NO_INDEX, vec_indexOf(mach_sfrVarspaces(), vs)) << name;
  }
  CgVarspace *first = space("BIGRAM"), *second = space("BIGRAM_1");
  EXPECT_EQ(-2, first->v_bank);
  EXPECT_EQ(-2, second->v_bank);
  ASSERT_EQ(3u, vec_size(kor18_storage.bigramSpaces));
  // the larger one first
  EXPECT_EQ(first, vec_elementAt(kor18_storage.bigramSpaces, 0));
  EXPECT_EQ(second, vec_elementAt(kor18_storage.bigramSpaces, 1));
  EXPECT_TRUE(first->v_bss->pd_kind & 0x4000);
  // the first one's class covers every BIGRAM range
  for (uint32_t a : {0x80u, 0x2FFu, 0x300u, 0x33Fu})
    EXPECT_TRUE(class_contains(a, first->v_class)) << std::hex << a;
  EXPECT_EQ(0x800u, kor18_storage.constBottom);
  EXPECT_EQ(0x33Fu, kor18_storage.highestData);  // SFR ranges do not count
  EXPECT_EQ(0x100u, kor18_storage.largestBank);
  EXPECT_FALSE(mach_mayEnclose(first, space("BANK1")));
  EXPECT_TRUE(mach_mayEnclose(space("BANK0"), space("BANK1")));
  EXPECT_STREQ("class=BIGRAM,space=1,noexec,lowdata", first->v_bss->pd_flags);
  EXPECT_TRUE(takeNumbers().empty());
}

// On a device with extended data memory the BIGRAM area and the special
// function registers lie past the 4K that the two-word movff reaches:
// their psects are not marked lowdata, those of the banks below are.
TEST_F(Varspaces, SpacesPastTheShortMoveReach) {
  std::vector<std::string> specs = {"1:data:8@COMRAM=0-5Fh", "1:data:8000@BANK0=60h-0FFh",
                                    "1:data:0@BANK15=0F00h-0FFFh",
                                    "1:data:0@BIGRAM=60h-1FFFh", "1:data:0@SFR=3F60h-3FFFh"};
  setup(nullptr, &specs);
  for (const char *name : {"COMRAM", "BANK0", "BANK15"})
    EXPECT_NE(nullptr, strstr(space(name)->v_bss->pd_flags, ",lowdata")) << name;
  for (const char *name : {"BIGRAM", "SFR"}) {
    CgVarspace *vs = space(name);
    for (CgPsect *p : {vs->v_bss, vs->v_data, vs->v_nv}) {
      if (p != nullptr) {
        EXPECT_EQ(nullptr, strstr(p->pd_flags, "lowdata")) << name;
      }
    }
  }
  EXPECT_TRUE(takeNumbers().empty());
}

// What the flag instructions write.
std::string written(const std::function<void()> &write) {
  FILE *out = tmpfile();
  cg_emit.out = out;
  write();
  fflush(out);
  rewind(out);
  std::string text;
  for (int c; (c = fgetc(out)) != EOF;) text += static_cast<char>(c);
  cg_emit.out = nullptr;
  fclose(out);
  return text;
}

TEST_F(Varspaces, InterruptLevelFlags) {
  setup([] { cg_int.intlevel_mask = 6; });
  EXPECT_TRUE(int_needsFlagByte());
  EXPECT_STREQ("int$flags", int_flagsSymbol());
  EXPECT_EQ(0u, int_levelFlagBit(2));
  EXPECT_EQ(1u, int_levelFlagBit(4));
  EXPECT_STREQ("bcf int$flags,1,c", mach_intFlagInsn(FLAG_CLEAR, 1));
  EXPECT_EQ(
      "\tbcf int$flags,1,c ;clear compiler interrupt flag (level 2)\n"
      "\tbsf int$flags,0,c ;set compiler interrupt flag (level 1)\n",
      written([] {
        int_emitLevelFlag(4, false);
        int_emitLevelFlag(2, true);
      }));
  EXPECT_EQ(
      "\tbcf int$flags,0,c ;clear compiler interrupt flag (level 1)\n"
      "\tbcf int$flags,1,c ;clear compiler interrupt flag (level 2)\n",
      written([] { int_clearAllFlags(); }));

  // no interrupts, or a software stack alone: no flags
  setup(nullptr);
  EXPECT_FALSE(int_needsFlagByte());
  EXPECT_EQ("", written([] { int_clearAllFlags(); }));
  setup([] {
    cg_int.intlevel_mask = 6;
    cg_run.data_stack_model = STACK_REENTRANT;
  });
  EXPECT_FALSE(int_needsFlagByte());
  EXPECT_EQ("", written([] { int_clearAllFlags(); }));
  // the hybrid stack's non-reentrant functions get level copies, which
  // the flags tell apart
  for (uint32_t model : {uint32_t{STACK_HYBRID}, uint32_t{STACK_HYBRID | STACK_AUTOHYBRID}}) {
    setup([&] {
      cg_int.intlevel_mask = 6;
      cg_run.data_stack_model = model;
    });
    EXPECT_TRUE(int_needsFlagByte()) << model;
    EXPECT_EQ(
        "\tbcf int$flags,0,c ;clear compiler interrupt flag (level 1)\n"
        "\tbcf int$flags,1,c ;clear compiler interrupt flag (level 2)\n",
        written([] { int_clearAllFlags(); }))
        << model;
  }
}

// A chip whose interrupt-status register lies in the access bank keeps the
// running level in that register's bits: the flag instructions name its
// equate, written once before the first of them, and the compiler keeps
// no flag byte of its own to set or clear.
TEST_F(Varspaces, InterruptStatusRegisterFlags) {
  struct Case {
    const char *what;
    uint32_t address;
    bool inAccessBank;
  } cases[] = {
      {"register in the access bank", 0xFD0, true},
      {"register outside the access bank", 0x3F5C, false},
  };
  for (const Case &c : cases) {
    setup([&] {
      cg_int.intlevel_mask = 6;
      auto *rec = static_cast<intstat_rec *>(calloc(1, sizeof(intstat_rec)));
      rec->ist_address = c.address;
      rec->ist_first = 7;   // the high-priority level's bit
      rec->ist_second = 6;  // the low-priority level's bit
      cg_run.chip->c_intstat = rec;
    });
    EXPECT_EQ(c.inAccessBank, mach_hasIntStat()) << c.what;
    EXPECT_NE(c.inAccessBank, int_needsFlagByte()) << c.what;
    if (c.inAccessBank) {
      EXPECT_EQ(7u, int_levelFlagBit(4)) << c.what;
      EXPECT_EQ(6u, int_levelFlagBit(2)) << c.what;
      EXPECT_EQ(
          "global INTSTAT_ADDR\nINTSTAT_ADDR equ (0xfd0 & 0xff)\n"
          "\tbtfss INTSTAT_ADDR,7,c\n\tbtfss INTSTAT_ADDR,6,c\n",
          written([] {
            cg_printf("\t%s\n", mach_intFlagInsn(FLAG_SKIP_IF_SET, int_levelFlagBit(4)));
            cg_printf("\t%s\n", mach_intFlagInsn(FLAG_SKIP_IF_SET, int_levelFlagBit(2)));
          }))
          << c.what;
      EXPECT_EQ("", written([] { int_clearAllFlags(); })) << c.what;
    } else {
      EXPECT_STREQ("int$flags", int_flagsSymbol()) << c.what;
    }
    free(cg_run.chip->c_intstat);
    cg_run.chip->c_intstat = nullptr;
  }
}

}  // namespace
