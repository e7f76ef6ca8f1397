// The mid-range memory model: the classes of the installed chips and of
// made-up ones, the ranges the options add and take away, the reservations
// of the debugger, the reset bits and --codeoffset, and the psects and
// classes of the memory summaries.
#include "chip.h"
#include "driver.h"
#include "driver_fixture.h"
#include "lists.h"
#include "mapinfo.h"
#include "midrange.h"
#include "midrange_fixture.h"
#include "objscan.h"
#include "target.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <string>

namespace {

mem_space *space(const char *name) { return find_memory_space(drv.spaces, name); }

// The classes of each installed chip as the linker receives them.
TEST(MidrangeMemory, ClassOptionsOfTheInstalledChips) {
  const struct {
    const char *chip, *code, *data, *eedata, *config, *idloc;
  } cases[] = {
      {"16F84A",
       "-ACODE=00h-03FFh -ASTRCODE=00h-03FFh -ASTRING=00h-0FFhx4 -ACONST=00h-0FFhx4 "
       "-AENTRY=00h-0FFhx4",
       "-ACOMMON=0Ch-04Fh -AABS1=0Ch-04Fh,08Ch-0CFh -ASFR0=00h-0Bh -ASFR1=080h-08Bh",
       "-AEEDATA=00h-03Fh/02100h", "-ACONFIG=02007h-02007h", "-AIDLOC=02000h-02003h"},
      {"16F2A08",
       "-ACODE=00h-07FFhx4 -ASTRCODE=00h-01FFFh -ASTRING=00h-0FFhx32 -ACONST=00h-0FFhx32 "
       "-AENTRY=00h-0FFhx32",
       "-ACOMMON=070h-07Fh -ABANK0=020h-06Fh -ABANK1=0A0h-0EFh -ABANK2=0110h-016Fh "
       "-ABANK3=0190h-01EFh -ARAM=020h-06Fh,0A0h-0EFh,0110h-016Fh,0190h-01EFh "
       "-AABS1=020h-07Fh,0A0h-0FFh,0110h-017Fh,0190h-01FFh -ASFR0=00h-01Fh -ASFR1=080h-09Fh "
       "-ASFR2=0100h-010Fh -ASFR3=0180h-018Fh",
       "-AEEDATA=00h-0FFh/02100h", "-ACONFIG=02007h-02007h", "-AIDLOC=02000h-02003h"},
      {"12F1B10",
       "-ACODE=00h-01FFhx2 -ASTRCODE=00h-03FFh -ASTRING=00h-0FFh,0200h-02FFh "
       "-AENTRY=00h-0FFh-01FFh,0200h-02FFh-03FFh",
       "-ACOMMON=07h-0Fh -ABANK0=010h-01Fh -ABANK1=030h-03Fh -ARAM=010h-01Fh,030h-03Fh "
       "-AABS1=07h-01Fh,027h-03Fh -ASFR0=00h-0Fh -ASFR1=020h-02Fh",
       "", "-ACONFIG=0FFFh-0FFFh", "-AIDLOC=0400h-0403h"},
      // No COMMON ranges: the driver makes the top four bytes of bank 0
      // common and keeps the top two of every bank for it.
      {"10F1B02", "-ACODE=00h-0FFh -ASTRCODE=00h-0FFh -ASTRING=00h-0FFh -AENTRY=00h-0FFh-0FFh",
       "-ABANK0=010h-01Dh -ARAM=010h-01Dh -AABS1=010h-01Fh -ACOMMON=01Ch-01Fh -ASFR0=00h-0Fh", "",
       "-ACONFIG=0FFFh-0FFFh", "-AIDLOC=0100h-0103h"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.chip);
    settleChip(c.chip);
    EXPECT_EQ(c.code, classOptions(space("code")));
    EXPECT_EQ(c.data, classOptions(space("data")));
    EXPECT_EQ(c.eedata, classOptions(space("eedata")));
    EXPECT_EQ(c.config, classOptions(space("config")));
    EXPECT_EQ(c.idloc, classOptions(space("idloc")));
  }
}

// The enhanced core: banked RAM outside common RAM is also linear RAM, and
// every bank's SFR class reaches up to its first general-purpose byte.
TEST(MidrangeMemory, EnhancedLinearRamAndBanks) {
  settleChip("16F1E20");
  EXPECT_EQ("-ABIGRAM=02000h-0206Fh", classSpec("BIGRAM"));
  EXPECT_EQ("-ABANK0=020h-06Fh", classSpec("BANK0"));
  EXPECT_EQ("-ABANK1=0A0h-0BFh", classSpec("BANK1"));
  EXPECT_EQ("-ARAM=020h-06Fh,0A0h-0BFh", classSpec("RAM"));
  EXPECT_EQ("-ASFR1=080h-09Fh", classSpec("SFR1"));
  EXPECT_EQ("-ASFR2=0100h-016Fh", classSpec("SFR2"));
  EXPECT_EQ("-ASFR31=0F80h-0FEFh", classSpec("SFR31"));
  EXPECT_EQ("-AEEDATA=00h-0FFh/0F000h", classSpec("EEDATA"));
  EXPECT_EQ("-ACONFIG=08007h-08008h", classSpec("CONFIG"));
  EXPECT_EQ(0u, mid_mem.config_break);
}

// A mid-range chip without common RAM, configuration words or ID
// locations: two bytes of bank 0 become COMMON, the top two bytes of every
// bank are kept for them, and the family's defaults give the words, with
// hexweave's break addresses.
TEST(MidrangeMemory, MadeUpChipWithoutCommonOrConfiguration) {
  settleChip("16F9Z01", {}, true);
  EXPECT_EQ("-ACOMMON=07Eh-07Fh", classSpec("COMMON"));
  EXPECT_EQ("-ABANK0=020h-07Dh", classSpec("BANK0"));
  EXPECT_EQ("-ABANK1=0A0h-0EFh", classSpec("BANK1"));
  EXPECT_EQ("-ACONFIG=02007h-02007h", classSpec("CONFIG"));
  EXPECT_EQ("-AIDLOC=02000h-02003h", classSpec("IDLOC"));
  EXPECT_EQ(0x2007u, mid_mem.config_break);
  EXPECT_EQ(0x2000u, mid_mem.idloc_break);
  EXPECT_FALSE(mid_mem.memory_reserved);
}

// A debugger takes its RAM from the data classes and its ROM from the code
// classes, and the start-up code then needs its NOP.
TEST(MidrangeMemory, DebuggerRanges) {
  settleChip("16F9Z01", {"--debugger=proba2"}, true);
  EXPECT_EQ("-ABANK0=020h-06Fh,071h-07Dh", classSpec("BANK0"));
  EXPECT_EQ("-ACODE=00h-06FFh", classSpec("CODE"));
  EXPECT_EQ("-ASTRCODE=00h-06FFh", classSpec("STRCODE"));
  EXPECT_TRUE(mid_debugger_selected());
  // Without the debugger its lists change nothing.
  settleChip("16F9Z01", {}, true);
  EXPECT_EQ("-ACODE=00h-07FFh", classSpec("CODE"));
}

// --ram adds a range to the bank whose top is not below its high end, or
// takes one away; a range wider than a bank or beyond the last is fatal.
TEST(MidrangeMemory, RamOptions) {
  settleChip("16F2A08", {"--ram=+70-8F"});
  EXPECT_EQ("-ABANK1=070h-08Fh,0A0h-0EFh", classSpec("BANK1"));
  settleChip("16F2A08", {"--ram=-30-3F"});
  EXPECT_EQ("-ABANK0=020h-02Fh,040h-06Fh", classSpec("BANK0"));
  EXPECT_EQ("-ARAM=020h-02Fh,040h-06Fh,0A0h-0EFh,0110h-016Fh,0190h-01EFh", classSpec("RAM"));
  EXPECT_TRUE(mid_mem.memory_reserved);
  EXPECT_DRIVER_FATAL(settleFatal("16F2A08", {"--ram=+20-0A0"}),
                      "additional RAM ranges larger than bank size");
  EXPECT_DRIVER_FATAL(settleFatal("16F2A08", {"--ram=+200-27F"}),
                      "additional RAM range out of bounds");
}

// --rom: a range wider than a page warns and is still added; a range taken
// away leaves every code class and makes the start-up code begin with NOP.
TEST(MidrangeMemory, RomOptions) {
  std::string messages = settleChip("16F84A", {"--rom=+400-0FFF"});
  EXPECT_NE(std::string::npos,
            messages.find("(1394) attempting to create memory range (400 - fff) larger than "
                          "page size 800"));
  EXPECT_EQ("-ACODE=00h-03FFhx2,0800h-0FFFh", classSpec("CODE"));
  EXPECT_EQ("-ASTRCODE=00h-0FFFh", classSpec("STRCODE"));
  settleChip("16F2A08", {"--rom=-1000-17FF"});
  EXPECT_EQ("-ACODE=00h-07FFhx2,01800h-01FFFh", classSpec("CODE"));
  EXPECT_EQ("-ACONST=00h-0FFhx16,01800h-018FFhx8", classSpec("CONST"));
  EXPECT_TRUE(mid_mem.memory_reserved);
}

// --codeoffset reserves the program memory below the offset; an offset that
// is not above the current one is ignored with a warning.
TEST(MidrangeMemory, CodeOffset) {
  std::string messages = settleChip("16F2A08", {"--codeoffset=100", "--codeoffset=80"});
  EXPECT_NE(std::string::npos,
            messages.find("(1472) --CODEOFFSET option ignored: duplicate or conflicting option"));
  EXPECT_EQ(0x100u, dopt.codeoffset);
  EXPECT_TRUE(mid_mem.codeoffset_set);
  EXPECT_EQ("-ACODE=0100h-07FFh,0800h-0FFFhx3", classSpec("CODE"));
  messages = settleChip("16F2A08", {"--codeoffset=0"});
  EXPECT_NE(std::string::npos, messages.find("(1472)"));
  EXPECT_FALSE(mid_mem.codeoffset_set);
}

// --runtime=resetbits keeps one byte, once, at the lowest free address of
// bank 0, and the start-up code then begins with the debugger's NOP.
TEST(MidrangeMemory, ResetBits) {
  settleChip("16F2A08", {"--runtime=+resetbits"});
  EXPECT_EQ(0x20u, mid_mem.resetbits_address);
  EXPECT_EQ("-ABANK0=021h-06Fh", classSpec("BANK0"));
  EXPECT_TRUE(mid_mem.memory_reserved);
  // The feature pass's report finds it done.
  tgt_summary_flag("any_resetbits___", "1");
  EXPECT_EQ("-ABANK0=021h-06Fh", classSpec("BANK0"));
  // A report of 0 changes nothing; 1 turns the suboption on.
  settleChip("16F2A08");
  tgt_summary_flag("any_resetbits___", "0");
  EXPECT_FALSE(dopt.runtime & RUNTIME_RESETBITS);
  EXPECT_EQ("-ABANK0=020h-06Fh", classSpec("BANK0"));
  tgt_summary_flag("any_resetbits___", "1");
  EXPECT_TRUE(dopt.runtime & RUNTIME_RESETBITS);
  EXPECT_EQ("-ABANK0=021h-06Fh", classSpec("BANK0"));
}

// The unused ranges of the prelink that may hold the software stack: banked
// RAM outside common RAM, by its linear addresses.
TEST(MidrangeMemory, StackClassRanges) {
  settleChip("16F1E20");
  add_stack_class_range("BANK0", 0x20, 0x6F);
  add_stack_class_range("BANK0", 0x70, 0x7F);  // common RAM
  add_stack_class_range("COMMON", 0x70, 0x7F);
  add_stack_class_range("BANK1", 0xA0, 0xAF);
  EXPECT_EQ("-ASTACK=02000h-0205Fh", classSpec("STACK"));
}

// The psects the summaries know: by the banks of the chip, the core and
// its EEPROM.
TEST(MidrangeMemory, DefaultPsects) {
  auto declared = [](const char *cls, const char *psect) {
    mem_class *c = find_class_any_space(drv.spaces, cls);
    for (psect_entry *e = c ? class_psects(c)->pl_first : nullptr; e; e = e->ps_next)
      if (std::string(e->ps_name) == psect) return true;
    return false;
  };
  settleChip("16F2A08");
  tgt_default_psects();
  EXPECT_TRUE(declared("BANK3", "bssBANK3"));
  EXPECT_TRUE(declared("CODE", "idataBANK3"));
  EXPECT_TRUE(declared("CODE", "intentry"));
  EXPECT_TRUE(declared("CODE", "init"));
  EXPECT_TRUE(declared("EEDATA", "eeprom_data"));
  EXPECT_TRUE(declared("STACK", "stack"));
  EXPECT_FALSE(declared("ENTRY", "strings12"));
  settleChip("12F1B10");
  tgt_default_psects();
  EXPECT_TRUE(declared("ENTRY", "init"));
  EXPECT_TRUE(declared("ENTRY", "strings12"));
  EXPECT_FALSE(declared("CODE", "intentry"));
  EXPECT_FALSE(declared("EEDATA", "eeprom_data"));
}

// An object's psect marks its range used in its class's space (not in the
// code space); the summaries leave out the SFR classes and BIGRAM, and the
// stack space of a compiled stack.
TEST(MidrangeMemory, ObjectPsectsAndSummaryClasses) {
  settleChip("16F1E20");
  ObjScanPsect data{"bssBANK0", "BANK0", 0, 0x20, 4};
  EXPECT_TRUE(tgt_obj_psect(&data));
  EXPECT_EQ("-ABANK0=024h-06Fh", classSpec("BANK0"));
  EXPECT_EQ("-ARAM=024h-06Fh,0A0h-0BFh", classSpec("RAM"));
  ObjScanPsect code{"text", "CODE", 0, 0, 0x10};
  EXPECT_FALSE(tgt_obj_psect(&code));
  ObjScanPsect none{"odd", "NOSUCH", 0, 0, 1};
  EXPECT_FALSE(tgt_obj_psect(&none));
  tgt_summary_classes();
  EXPECT_EQ("", classSpec("SFR0"));
  EXPECT_EQ("", classSpec("BIGRAM"));
  EXPECT_NE("", classSpec("BANK0"));
}

}  // namespace
