// The memory model of a baseline, mid-range or enhanced mid-range chip: the
// memory spaces and linker classes with their ranges, the ranges that
// options and debuggers add or take away, the device configuration after
// the options, and the psects the memory summaries describe.
#include "midrange.h"

#include "alert.h"
#include "chip.h"
#include "codegen.h"
#include "compile.h"
#include "driver.h"
#include "info.h"
#include "lists.h"
#include "mapinfo.h"
#include "memopts.h"
#include "msgids.h"
#include "mvopt.h"
#include "objscan.h"
#include "stringcache.h"
#include "target.h"
#include "vector.h"
#include "zvdebug.h"

#include <cstring>
#include <string>

// Filled while the chip and the options are read, then used by the link hooks for the EEPROM
// space, the break addresses and the reset-bits address.
MidMemory mid_mem;

namespace {

// Attribute word of the classes that hold constants (program memory,
// EEPROM, configuration words and ID locations).
constexpr uint64_t kConstClass = 0x400000;
// Attribute word of a COMMON class the driver made up.
constexpr uint64_t kMadeUpCommon = 8;

// An id missing from the driver's option table is silently skipped.
void setValue(int32_t id, uint64_t value) {
  if (MvOption *r = mvopt_find(driver_option_table(), id)) mvopt_setvalue(r, value);
}

mem_space *spaceNamed(const char *name) { return find_memory_space(drv.spaces, name); }

// Gives null when there is no "code" space; addRange and markUsed accept null, so callers pass the
// result straight on.
mem_class *codeClass(const char *name, uint32_t bound = 0) {
  mem_space *code = spaceNamed("code");
  return code ? add_class(code, name, 3, 0, bound, kConstClass) : nullptr;
}

mem_class *dataClass(const char *name, uint64_t attr = 0) {
  mem_space *data = spaceNamed("data");
  return data ? add_class(data, name, 2, 0, 0, attr) : nullptr;
}

// Looks a class up without making it, unlike dataClass. Code that only takes memory away uses this
// one, so that a chip without such a class does not gain an empty one.
mem_class *dataFind(const char *name) {
  mem_space *data = spaceNamed("data");
  return data ? find_class(data, name) : nullptr;
}

std::string bankName(uint32_t n) { return "BANK" + std::to_string(n); }

// A null class is ignored, which lets callers name classes that a given core may not have.
void addRange(mem_class *c, uint32_t lo, uint32_t hi, uint32_t step) {
  if (c) add_class_range(c, CLASS_RANGES, lo, hi, step);
}

// The range goes on the class's used list and its own ranges stay as they were. Queries for free
// memory, such as class_free_bottom, see the difference between the two.
void markUsed(mem_class *c, uint32_t lo, uint32_t hi) {
  if (c) add_class_range(c, CLASS_USED, lo, hi, 0);
}

void markUsed(const char *name, uint32_t lo, uint32_t hi) {
  markUsed(mid_find_class(name), lo, hi);
}

const mem_range *rangeAt(vector *ranges, uint32_t i) {
  return static_cast<const mem_range *>(vec_elementAt(ranges, i));
}

uint32_t linear(uint32_t address) { return chip_bankedToLinear(drv.chip, address); }

// Zero without a chip, so loops over the banks simply do nothing.
uint32_t banks() { return drv.chip ? drv.chip->c_banks : 0; }

// Marks [lo, hi] used in every BANKn class of the chip's banks.
void markUsedInBanks(uint32_t lo, uint32_t hi) {
  for (uint32_t n = 0; n < banks(); ++n) markUsed(dataFind(bankName(n).c_str()), lo, hi);
}

// The bank of a data range: the first whose top address is not below the
// range's high end; none beyond the last bank.
bool bankOf(uint32_t hi, uint32_t *bank) {
  // With a bank size of 0x80, a high end of 0x1FF falls in bank 3, as 4 * 0x80 - 1 is 0x1FF. The
  // product is formed in 64 bits so that it cannot wrap, and a bank size of 0 finds no bank.
  uint64_t size = drv.chip->c_banksize;
  for (uint32_t n = 0; n < banks(); ++n)
    if (size != 0 && hi <= (uint64_t{n} + 1) * size - 1) {
      *bank = n;
      return true;
    }
  return false;
}

// A range of 0 to 0 means that the chip data gave none.
bool isSet(const mem_range &r) { return r.lo != 0 || r.hi != 0; }

// The baseline cores cut their constant classes at 512-word pages; the
// others at 256 words.
void addConstantRanges(uint32_t lo, uint32_t hi) {
  // Baseline chips have no CONST class, so only ENTRY and STRING are extended there.
  if (mid_core() == MidCore::Baseline) {
    addRange(codeClass("ENTRY", 256), lo, hi, 512);
    addRange(codeClass("STRING"), lo, hi, 512);
  } else {
    for (const char *name : {"CONST", "STRING", "ENTRY"}) addRange(codeClass(name), lo, hi, 256);
  }
}

// Each listed range of the chip's debugger list of that kind.
const std::vector<MidRange> &debuggerRam() {
  // Each debugger other than these two gets the proba3 list, and so would "none". Callers
  // therefore ask mid_debugger_selected first.
  return (dopt.debugger & (DEBUGGER_PROBA2 | DEBUGGER_KITTLE2)) ? mid_mem.proba2_ram
                                                                : mid_mem.proba3_ram;
}

const std::vector<MidRange> &debuggerRom() {
  return (dopt.debugger & (DEBUGGER_PROBA2 | DEBUGGER_KITTLE2)) ? mid_mem.proba2_rom
                                                                : mid_mem.proba3_rom;
}

// The memory the chip's COMMON ranges share with the banks, or the two
// bytes at the top of every bank that the driver makes common.
void commonRam() {
  const chip_info *ci = drv.chip;
  mem_class *ram = dataFind("RAM");
  if (chip_hasCommon(ci)) {
    bool enhancedBaseline = isKOR12E(ci) || isKOR12IE(ci);
    for (uint32_t n = 0; n < banks() && n < vec_size(ci->c_commons); ++n) {
      const mem_range *r = rangeAt(ci->c_commons, n);
      markUsed(dataFind(bankName(n).c_str()), r->lo, r->hi);
      markUsed(ram, r->lo, r->hi);
      // On these cores, when the chip has more banks than chip_commonBank + 1, only the first four
      // bytes of the common range stay free. For 0x07 to 0x0F the bytes 0x0B to 0x0F are marked
      // used. The size test keeps lo + 4 from passing hi.
      if (enhancedBaseline && banks() > chip_commonBank(ci) + 1 && r->hi - r->lo + 1 >= 5)
        markUsed(dataFind("COMMON"), r->lo + 4, r->hi);
    }
    return;
  }
  mem_class *bank0 = dataFind("BANK0");
  // The address is read once, before anything is marked; the marks below would lower the free top
  // of BANK0. Zero covers both a missing bank and one with nothing to share.
  uint32_t t = bank0 ? class_free_top(bank0) : 0;
  if (t == 0) return;
  bool baseline = mid_core() == MidCore::Baseline;
  // The comparison keeps the unsigned subtraction from wrapping. On a mid-range chip whose BANK0
  // ends at 0x7F, COMMON becomes 0x7E to 0x7F.
  if (t > (baseline ? 3u : 1u))
    addRange(dataClass("COMMON", kMadeUpCommon), baseline ? t - 3 : t - 1, t, 0);
  for (uint32_t n = 0; n < banks(); ++n) {
    mem_class *bank = dataFind(bankName(n).c_str());
    if (!bank) continue;
    uint32_t base = n * ci->c_banksize;
    // The shared bytes appear at the same offset in each bank: with a top of 0x7F and banks of
    // 0x80 bytes, bank 1 loses 0xFE and 0xFF. Without this mark the linker could give them out
    // twice, once as COMMON and once as banked RAM.
    markUsed(bank, base + t - 1, base + t);
    markUsed(ram, base + t - 1, base + t);
  }
}

// The configuration words and the ID locations: the chip's ranges, else
// the family's defaults.
void configAndIdloc() {
  const chip_info *ci = drv.chip;
  MidCore core = mid_core();
  mem_space *config = driver_space("config", "Configuration bits", 4, 3, false);
  mem_class *cfg = add_class(config, "CONFIG", 3, 0, 0, kConstClass);
  if (isSet(ci->c_config)) {
    addRange(cfg, ci->c_config.lo, ci->c_config.hi, 0);
  } else if (core == MidCore::Enhanced) {
    addRange(cfg, 0x8007, 0x8008, 0);
    // Set only when the default is used. tgt_hexweave_options turns a nonzero value into a -break
    // option.
    mid_mem.config_break = 0x8007;
  } else if (core == MidCore::Baseline) {
    addRange(cfg, 0xFFF, 0xFFF, 0);
  } else {
    addRange(cfg, 0x2007, 0x2007, 0);
    mid_mem.config_break = 0x2007;
  }
  mem_space *idloc = driver_space("idloc", "ID Location space", 5, 2, false);
  mem_class *id = add_class(idloc, "IDLOC", 2, 0, 0, kConstClass);
  if (isSet(ci->c_idloc)) {
    addRange(id, ci->c_idloc.lo, ci->c_idloc.hi, 0);
  } else if (core == MidCore::Enhanced) {
    addRange(id, 0x8000, 0x8003, 0);
    mid_mem.idloc_break = 0x8000;
  } else if (core == MidCore::Baseline) {
    // Rounds the program size up to a multiple of 512, so the ID locations start just past program
    // memory: 0x3FF words give 0x400 to 0x403, and 0x400 words give the same.
    uint32_t a = static_cast<uint32_t>((ci->c_romsize + 511) / 512 * 512);
    addRange(id, a, a + 3, 0);
  } else {
    addRange(id, 0x2000, 0x2003, 0);
    mid_mem.idloc_break = 0x2000;
  }
}

// The special function registers of each bank: from the bank's base up to
// its first general-purpose byte.
void sfrClasses() {
  const chip_info *ci = drv.chip;
  mem_class *common = dataFind("COMMON");
  for (uint32_t n = 0; n < banks(); ++n) {
    // With banks of 0x80 bytes and a first free byte of 0xA0, SFR1 is 0x80 to 0x9F. A bank without
    // free RAM ends just below the common RAM at its own offset: a common start of 0x70 puts the
    // top of bank 2 at 0x16F. Without either, the registers take the whole bank. 0xFFFFFFFF stands
    // for "nothing free".
    uint32_t base = n * ci->c_banksize;
    uint32_t top;
    mem_class *bank = dataFind(bankName(n).c_str());
    uint32_t bankFree = bank ? class_free_bottom(bank) : 0xFFFFFFFFu;
    uint32_t commonFree = common ? class_free_bottom(common) : 0xFFFFFFFFu;
    if (bankFree != 0xFFFFFFFFu)
      top = bankFree > base + 1 ? bankFree - 1 : base;
    else if (commonFree != 0xFFFFFFFFu)
      top = commonFree + base - 1;
    else
      top = (n + 1) * ci->c_banksize - 1;
    addRange(dataClass(("SFR" + std::to_string(n)).c_str()), base, top, 0);
  }
}

}  // namespace

// Without a chip the answer is None and no check fires, so hooks may call this before a chip is
// chosen.
MidCore mid_core(void) {
  const chip_info *ci = drv.chip;
  if (!ci) return MidCore::None;
  if (isKOR12Family(ci)) return MidCore::Baseline;
  if (isKOR14(ci)) return MidCore::Midrange;
  if (isKOR14EFamily(ci)) return MidCore::Enhanced;
  DB_ASSERT(!"architecture of the mid-range family");
  return MidCore::None;
}

bool mid_movlb_core(void) {
  return drv.chip && chip_isArch(drv.chip, CHIP_ARCH_KOR12E | CHIP_ARCH_KOR12IE | CHIP_ARCH_KOR14E |
                                               CHIP_ARCH_KOR14EX);
}

mem_space *mid_stack_space(void) { return driver_space("stack", "Data stack space", 2, 2, true); }

mem_class *mid_find_class(const char *name) { return find_class_any_space(drv.spaces, name); }

// The test is for a free block, not for mere membership: bytes of COMMON that are already marked
// used no longer count as inside. Callers that also mark COMMON must therefore ask first.
bool mid_inside_common(uint32_t lo, uint32_t hi) {
  mem_class *common = dataFind("COMMON");
  if (!common) return false;
  mem_range range{lo, hi, nullptr};
  return class_has_free_block(&range, common);
}

// Ranges are only collected here, in the order read. tgt_configure takes them out of memory later,
// once the debugger is known. Other keys are ignored.
void chip_debug_range_hook(chip_info *, unsigned key, uint32_t lo, uint32_t hi) {
  switch (key) {
    case CHIPKEY_PROBA2RAM:
      mid_mem.proba2_ram.push_back({lo, hi});
      break;
    case CHIPKEY_PROBA2ROM:
      mid_mem.proba2_rom.push_back({lo, hi});
      break;
    case CHIPKEY_PROBA3RAM:
      mid_mem.proba3_ram.push_back({lo, hi});
      break;
    case CHIPKEY_PROBA3ROM:
      mid_mem.proba3_rom.push_back({lo, hi});
      break;
    default:
      break;
  }
}

void chip_value_hook(chip_info *, unsigned, uint64_t) {}

// Has to run before tgt_chip_memory_classes, which makes no EEDATA class while this pointer is
// null.
void tgt_add_extra_space(void) {
  mid_mem.eeprom_space = driver_space("eedata", "EEPROM space", 3, 2, false);
}

// Builds the classes from the chip data alone. Several classes describe the same memory for
// different uses, so a range taken away later has to be marked in each of them.
void tgt_chip_memory_classes(void) {
  const chip_info *ci = drv.chip;
  MidCore core = mid_core();
  if (core == MidCore::None) return;
  // A chip without program memory would make the top address wrap to 0xFFFFFFFF.
  if (ci->c_romsize != 0) {
    uint32_t t = static_cast<uint32_t>(ci->c_romsize - 1);
    addRange(codeClass("CODE"), 0, t, ci->c_pagesize);
    addRange(codeClass("STRCODE"), 0, t, 0);
    addRange(codeClass("STRING"), 0, t, 256);
    if (core == MidCore::Baseline) {
      addRange(codeClass("ENTRY", 256), 0, t, 512);
    } else {
      addRange(codeClass("CONST"), 0, t, 256);
      addRange(codeClass("ENTRY"), 0, t, 256);
    }
  }
  uint32_t eeprom = chip_eepromSize(ci);
  // The class runs from 0 to size - 1, as the program addresses its EEPROM, while the load address
  // passed to add_class is where the data sits in the output.
  if (eeprom != 0 && core != MidCore::Baseline && mid_mem.eeprom_space)
    addRange(add_class(mid_mem.eeprom_space, "EEDATA", 2, ci->c_eeprom.lo, 0, kConstClass), 0,
             eeprom - 1, 0);
  if (vec_size(ci->c_commons) != 0) {
    const mem_range *first = rangeAt(ci->c_commons, 0);
    addRange(dataClass("COMMON"), first->lo, first->hi, 0);
  }
  if (vec_size(ci->c_rambanks) == 0) return;
  // All bank classes are made before any range is placed, because the loop below only looks them
  // up. A bank without RAM of its own still gets its class.
  for (uint32_t n = 0; n < banks(); ++n) dataClass(bankName(n).c_str());
  for (uint32_t i = 0; i < vec_size(ci->c_rambanks); ++i) {
    const mem_range *r = rangeAt(ci->c_rambanks, i);
    if (core == MidCore::Enhanced) {
      // BIGRAM holds the linear addresses of banked RAM, so the part of the range that COMMON
      // covers is cut out first. The difference is a list of its own and has to be freed here.
      mem_range whole{r->lo, r->hi, nullptr};
      mem_class *common = dataFind("COMMON");
      mem_range *outside =
          common ? range_difference(&whole, common->cl_ranges) : range_difference(&whole, nullptr);
      if (outside && !mid_inside_common(outside->lo, outside->hi))
        addRange(dataClass("BIGRAM"), linear(outside->lo), linear(outside->hi), 0);
      free_ranges(outside);
    }
    addRange(dataClass("RAM"), r->lo, r->hi, ci->c_banksize);
    addRange(dataClass("ABS1"), r->lo, r->hi, 0);
    uint32_t bank = 0;
    // The high end decides the bank. A range beyond the last bank is reported but has already
    // joined RAM and ABS1.
    if (bankOf(r->hi, &bank))
      addRange(dataFind(bankName(bank).c_str()), r->lo, r->hi, 0);
    else
      alert_msg(msg::ram_range_out_of_bounds, static_cast<unsigned long>(r->hi));
  }
}

void tgt_rom_ram_add(MvOption *record, uint32_t lo, uint32_t hi) {
  const chip_info *ci = drv.chip;
  MidCore core = mid_core();
  if (core == MidCore::None) return;
  if (record->id == OPTID_ROM) {
    // The size is computed in 64 bits, since 0 to 0xFFFFFFFF would wrap to 0 in 32. A range larger
    // than a page is reported and still added, while a RAM range larger than a bank is fatal.
    if (uint64_t{hi} - lo + 1 > ci->c_pagesize)
      alert_msg(msg::attempting_to_create_memory_range_larger, static_cast<unsigned long>(lo),
                static_cast<unsigned long>(hi), static_cast<unsigned long>(ci->c_pagesize));
    addConstantRanges(lo, hi);
    addRange(codeClass("CODE"), lo, hi, ci->c_pagesize);
    addRange(codeClass("STRCODE"), lo, hi, 0);
  } else if (record->id == OPTID_RAM) {
    uint64_t widest = ci->c_banksize ? ci->c_banksize - 1u : 0u;
    if (uint64_t{hi} - lo > widest) alert_fatal(msg::additional_ram_ranges_larger_than_bank);
    if (core == MidCore::Baseline) {
      addRange(dataClass("RAM"), lo, hi, 32);
    } else {
      if (core == MidCore::Enhanced && !mid_inside_common(lo, hi))
        addRange(dataClass("BIGRAM"), linear(lo), linear(hi), 0);
      addRange(dataClass("RAM"), lo, hi, 128);
    }
    addRange(dataClass("ABS1"), lo, hi, 0);
    uint32_t bank = 0;
    if (!bankOf(hi, &bank)) alert_fatal(msg::additional_ram_range_out_of_bounds);
    // Uses dataClass, not dataFind, so an added range can bring in a bank class that the chip data
    // did not produce.
    addRange(dataClass(bankName(bank).c_str()), lo, hi, 0);
  }
}

// Only --rom and --ram ranges set memory_reserved, the latter inside reserve_ram_range. Room taken
// for a serial number or checksum must not change the start-up code.
void tgt_rom_ram_option(MvOption *record, uint32_t lo, uint32_t hi) {
  switch (record->id) {
    case OPTID_RAM:
      reserve_ram_range(lo, hi);
      break;
    case OPTID_ROM:
      mid_mem.memory_reserved = true;
      reserve_rom_range(lo, hi);
      break;
    case OPTID_SERIAL:
    case OPTID_CHECKSUM:
      reserve_rom_range(lo, hi);
      break;
    default:
      break;
  }
}

// The code classes overlap, so the range is marked in each one; a class left out could still place
// something there. Classes the chip lacks are skipped, and the search stays within the "code"
// space.
void reserve_rom_range(uint32_t lo, uint32_t hi) {
  bool baseline = mid_core() == MidCore::Baseline;
  for (const char *name : {"CODE", "STRCODE", "ENTRY", "STRING", "CONST"}) {
    if (baseline && !strcmp(name, "CONST")) continue;
    mem_space *code = spaceNamed("code");
    markUsed(code ? find_class(code, name) : nullptr, lo, hi);
  }
}

// Takes the range out of each view of data memory: RAM, the banks, COMMON and, on enhanced cores,
// the linear addresses in BIGRAM and STACK.
void reserve_ram_range(uint32_t lo, uint32_t hi) {
  mem_space *stack = mid_stack_space();
  mid_mem.memory_reserved = true;
  markUsed(dataFind("RAM"), lo, hi);
  if (mid_core() == MidCore::Enhanced && !mid_inside_common(lo, hi)) {
    markUsed(dataFind("BIGRAM"), linear(lo), linear(hi));
    markUsed(add_class(stack, "STACK", 2, 0, 0, 0), linear(lo), linear(hi));
  }
  // Marked after the mid_inside_common test above, which looks for a free block. In the other
  // order common RAM would seem to be banked and be given linear addresses.
  markUsed(dataFind("COMMON"), lo, hi);
  markUsedInBanks(lo, hi);
}

void tgt_codeoffset_option(MvOption *record, uint32_t value) {
  if (record->id != OPTID_CODEOFFSET) return;
  // The offset can only grow. From 0, a value of 0x800 reserves 0 to 0x7FF; a following 0x400 is
  // ignored, and 0x1000 reserves just 0x800 to 0xFFF. Refusing 0 also keeps value - 1 from
  // wrapping.
  if (value == 0 || value <= dopt.codeoffset) {
    alert_msg(msg::codeoffset_option_ignored, "duplicate or conflicting option");
    return;
  }
  reserve_rom_range(dopt.codeoffset, value - 1);
  mid_mem.codeoffset_set = true;
  dopt.codeoffset = value;
  dopt.codeoffset_given = true;
}

// Settles the options against the chip, then takes memory away in a fixed order. Later steps ask
// for free addresses and so depend on the marks made before them. Without a chip it stops after
// the general options.
void tgt_configure(void) {
  // 1. to 4.: the options that need no chip.
  if (dopt.cp == CP_AUTO) setValue(OPTID_CP, CP_16);
  mid_float_override();
  if (dopt.debugger == 0) setValue(OPTID_DEBUGGER, DEBUGGER_NONE);
  debugger_macros();
  if (dopt.runtime & RUNTIME_RAMTEST) alert_msg(msg::ignoring_suboption, "ramtest");
  const chip_info *ci = drv.chip;
  if (!ci) return;
  MidCore core = mid_core();
  bool enhanced = core == MidCore::Enhanced;
  // Read once, before the stack option may be reset below, so the later checks judge what the user
  // asked for.
  bool reentrantStack = (dopt.stack & (STACK_HYBRID | STACK_SOFTWARE)) != 0;

  // 6. to 12.: the options the chip decides.
  if (enhanced && is_c99()) drv.long_long = true;
  if (dopt.runtime & RUNTIME_FLP) {
    if (!enhanced) {
      dopt.runtime &= ~static_cast<uint64_t>(RUNTIME_FLP);
      alert_msgOnce(msg::function_level_profiling_is_not_available);
    } else if (feature_summary.reentrant || reentrantStack) {
      alert_printf("W", "Function-level profiling not supported in reentrant functions");
    }
  }
  // These chips keep the calibration in a word of its own, so both oscillator suboptions are
  // cleared and each one that was given is reported.
  if (ci->c_oschow == CHIP_OSCHOW_CALWORD) {
    for (auto [bit, name] : {std::pair<uint64_t, const char *>{RUNTIME_OSCVAL, "oscval"},
                             {RUNTIME_OSCCAL, "osccal"}}) {
      if (!(dopt.runtime & bit)) continue;
      dopt.runtime &= ~bit;
      alert_msg(msg::runtime_sub_option_is_not_available, name);
    }
  }
  if (!enhanced && (dopt.opt & OPT_LOCAL)) {
    dopt.opt &= ~static_cast<uint64_t>(OPT_LOCAL);
    feature_summary.mintvg = false;
    alert_fatal(msg::enabling_localized_optimizations_for_this_device);
  }
  mid_stack_space();
  // The managed call stack and reentrant functions exclude each other; the reentrant side wins and
  // the suboption is dropped.
  if ((dopt.runtime & RUNTIME_STACKCALL) && (feature_summary.reentrant || reentrantStack)) {
    alert_msg(msg::stack_management_option_conflicts_with_data);
    dopt.runtime &= ~static_cast<uint64_t>(RUNTIME_STACKCALL);
  }
  // Cores without a software stack fall back to the compiled one. Only an explicit software stack
  // is reported; the hybrid model changes silently.
  if (!enhanced && reentrantStack) {
    if (dopt.stack & STACK_SOFTWARE) alert_msg(msg::reentrant_data_stack_model_not_supported);
    setValue(OPTID_STACK, STACK_COMPILED);
  }

  // 13. to 15.: what common RAM, the debugger and the pages take away.
  commonRam();
  if (mid_debugger_selected()) {
    for (const MidRange &r : debuggerRam()) {
      markUsed("RAM", r.lo, r.hi);
      markUsed(dataFind("COMMON"), r.lo, r.hi);
      markUsedInBanks(r.lo, r.hi);
    }
    for (const MidRange &r : debuggerRom()) reserve_rom_range(r.lo, r.hi);
  }
  if (core == MidCore::Baseline)
    if (mem_class *string = mid_find_class("STRING"))
      add_class_range_repeat(string, CLASS_USED, 256, 511, 512);

  // 16., 17.
  configAndIdloc();

  // 18. to 22.
  if (dopt.runtime & RUNTIME_RESETBITS) {
    mem_class *bank0 = dataFind("BANK0");
    // The lowest byte of BANK0 still free after common RAM and the debugger have taken theirs. The
    // done flag stops tgt_summary_flag from reserving a second one.
    mid_mem.resetbits_address = bank0 ? class_free_bottom(bank0) : 0xFFFFFFFFu;
    if (!mid_mem.resetbits_done) {
      reserve_ram_range(mid_mem.resetbits_address, mid_mem.resetbits_address);
      mid_mem.resetbits_done = true;
    }
  }
  // RAM covers the same bytes as the bank classes, so the summaries would count them twice.
  if (mem_class *ram = dataFind("RAM")) summary_leave_out(ram);
  if (mid_mem.eeprom_space)
    if (mem_class *ee = find_class(mid_mem.eeprom_space, "EEDATA")) ee->cl_load = ci->c_eeprom.lo;
  // Needs the final free bottom of each bank, and therefore runs after the steps that mark RAM as
  // used.
  sfrClasses();
  // Copied last, when a local optimization request that the core cannot honour has been cleared.
  mid_mem.opt_copy = static_cast<uint32_t>(dopt.opt);
}

void add_stack_class_range(const char *cls, uint32_t lo, uint32_t hi) {
  // Ranges of other classes are ignored. What remains is banked RAM, which joins STACK by its
  // linear address unless it lies in common RAM; linkerStackOptions then picks the largest block.
  if (!cache_startsWith(cls, "BANK")) return;
  mem_space *stack = mid_stack_space();
  if (mid_inside_common(lo, hi)) return;
  addRange(add_class(stack, "STACK", 2, 0, 0, 0), linear(lo), linear(hi), 0);
}

// Names the psects that the summaries can describe. The same psect may be listed under two
// classes, as "stringtext" is under CODE and STRCODE, because the link decides which one holds it.
void tgt_default_psects(void) {
  auto declare = [](mem_class *cls, const char *name, uint32_t unit, const char *description) {
    // A class that this chip lacks is passed over, so the tables below can list psects for the
    // whole family.
    if (cls) add_psect(class_psects(cls), name, unit, description, 0, 0, 0);
  };
  auto in = [](const char *cls) { return mid_find_class(cls); };
  const chip_info *ci = drv.chip;
  uint32_t rambanks = ci ? ci->c_rambankCount : 0;
  for (uint32_t n = 0; n < rambanks; ++n) {
    mem_class *bank = dataFind(bankName(n).c_str());
    const struct {
      const char *format;
      uint32_t unit;
      const char *description;
    } kBankPsects[] = {
        {"cstackBANK%u", 2, "Stack in bank %u"},
        {"bssBANK%u", 2, "BSS variables in bank %u"},
        {"dataBANK%u", 2, "Data variables in bank %u"},
        {"dataBANK%ul", 2, "Data variables in bank %u"},
        {"dataBANK%uh", 2, "Data variables in bank %u"},
        {"nvBANK%u", 2, "Persistent variables in bank %u"},
        {"bitbssBANK%u", 1, "Bit variables in bank %u"},
        {"bitnvBANK%u", 1, "Persistent Bank %u bit variables"},
    };
    // The bank number goes into both the name and the description: for bank 1, "bssBANK1" is "BSS
    // variables in bank 1".
    for (const auto &p : kBankPsects)
      declare(bank, cache_printf(p.format, n), p.unit, cache_printf(p.description, n));
    declare(in("CODE"), cache_printf("idataBANK%u", n), 3,
            cache_printf("Bank %u data (ROM image)", n));
  }
  mem_class *stack = add_class(mid_stack_space(), "STACK", 2, 0, 0, 0);
  addRange(stack, 0, 0, 0);
  declare(stack, "stack", 2, "Data stack space");
  const struct {
    const char *cls, *name;
    uint32_t unit;
    const char *description;
  } kPsects[] = {
      {"COMMON", "cstackCOMMON", 2, "Stack in common memory"},
      {"COMMON", "bssCOMMON", 2, "RAM variables in common memory"},
      {"COMMON", "dataCOMMON", 2, "RAM initialized data in common memory"},
      {"COMMON", "nvCOMMON", 2, "Persistent RAM variables in common memory"},
      {"COMMON", "bitbssCOMMON", 1, "Bit variables in common memory"},
      {"COMMON", "bitnvCOMMON", 1, "Persistent bit variables in common memory"},
      {"CODE", "maintext", 3, "Program code for main() function"},
      {"CODE", "text", 3, "Program and library code"},
      {"CODE", "ctext", 3, "Program and library code"},
      {"CODE", "powerup", 3, "Power on reset code"},
      {"CODE", "cinit", 3, "Initialization code"},
      {"CODE", "reset_vec", 3, "Reset vector"},
      {"CODE", "clrtext", 3, "Memory clearing code"},
      {"CODE", "stringtext", 3, "Strings and constant data"},
      {"STRCODE", "stringtext", 3, "Strings and constant data"},
      {"CODE", "jmp_tab", 3, "Function return jump table"},
      {"ENTRY", "functab", 3, "Jump table for indirect calls"},
  };
  for (const auto &p : kPsects) declare(in(p.cls), p.name, p.unit, p.description);
  // Without a chip the baseline set is used, and the test order avoids asking mid_core at all.
  bool baseline = !ci || mid_core() == MidCore::Baseline;
  // The start-up psects belong to ENTRY on baseline cores and to CODE on the others, matching
  // where the linker options leave them.
  if (baseline) {
    declare(in("ENTRY"), "init", 3, "Initialization code");
    declare(in("ENTRY"), "end_init", 3, "Initialization code");
    declare(in("CODE"), "idata12", 3, "Image for initialized data");
    declare(in("ENTRY"), "strings12", 3, "Strings and constant data");
    if (ci && isKOR12IE(ci)) declare(in("ENTRY"), "intentry", 3, "Interrupt context entry code");
  } else {
    declare(in("CODE"), "intentry", 3, "Interrupt context entry code");
    declare(in("CODE"), "idata", 3, "Image for initialized data");
    declare(in("CODE"), "strings", 3, "Strings and constant data");
  }
  declare(in("STRING"), "strings", 3, "Strings and constant data");
  if (!baseline) {
    declare(in("CODE"), "init", 3, "Initialization code");
    declare(in("CODE"), "end_init", 3, "Initialization code");
  }
  for (const char *name : {"stringtab", "cstrings", "const"})
    declare(in("CODE"), name, 3, "Strings and constant data");
  declare(in("CODE"), "code", 3, "Initialized ROM data");
  declare(in("CONFIG"), "config", 3, "User-programmed configuration bits");
  declare(in("IDLOC"), "idloc", 2, "User-programmed ID locations");
  declare(in("ABS1"), "abs_s1", 2, "Absolute RAM variables");
  if (!ci || chip_hasEEPROM(ci))
    declare(mid_mem.eeprom_space ? find_class(mid_mem.eeprom_space, "EEDATA") : nullptr,
            "eeprom_data", 2, "User-programmed EEPROM data");
}

// True means that the psect is dealt with here. False hands back those in program memory or in a
// class that is not known.
bool tgt_obj_psect(ObjScanPsect *psect) {
  mem_class *cls = psect->cls ? mid_find_class(psect->cls) : nullptr;
  if (!cls || cls->cl_space == spaceNamed("code")) return false;
  // An empty psect takes no memory, and size - 1 would wrap. Otherwise a start of 0x20 and a size
  // of 0x10 mark 0x20 to 0x2F in the whole space.
  if (psect->size == 0) return true;
  add_space_range(cls->cl_space, CLASS_USED, psect->start, psect->start + psect->size - 1, 0);
  return true;
}

// SFRn and BIGRAM are unlinked from the data space rather than just marked: the registers are not
// free RAM, and BIGRAM repeats the banks by linear address. The classes stay reachable through
// mid_mem.removed.
void tgt_summary_classes(void) {
  if (mem_space *data = spaceNamed("data")) {
    auto drop = [data](const std::string &name) {
      if (mem_class *c = find_class(data, name.c_str())) {
        remove_class(data, c);
        mid_mem.removed.push_back(c);
      }
    };
    for (uint32_t n = 0; n < banks(); ++n) drop("SFR" + std::to_string(n));
    drop("BIGRAM");
  }
  mem_space *stack = spaceNamed("stack");
  // The stack space is of interest only when something can use it: a reentrant function, or a
  // hybrid or software stack model.
  if (stack && !feature_summary.reentrant && !(dopt.stack & (STACK_HYBRID | STACK_SOFTWARE)))
    summary_leave_out(stack);
}
