// The KOR18 target hooks of the driver: option presets, device
// configuration, memory range options, predefined macros and the options
// of the preprocessor, parser and assembler.
#include "alert.h"
#include "arglist.h"
#include "chip.h"
#include "driver.h"
#include "info.h"
#include "inputs.h"
#include "codegen.h"
#include "compile.h"
#include "kor18_link.h"
#include "kor18_memory.h"
#include "lists.h"
#include "memopts.h"
#include "msgids.h"
#include "mvopt.h"
#include "osdep.h"
#include "registry.h"
#include "stringcache.h"
#include "target.h"
#include "toolrun.h"
#include "vector.h"

#include <cctype>
#include <cstring>
#include <string>

namespace {

// Gives the shared driver its KOR18 behaviour: default option values, the effect of memory options
// on the chip's ranges, the final device setup and the argument lists of the tools. Defaults are
// written through the option table, where an id without an entry is ignored. The memory options
// split their ranges by kind and add or reserve them. tgt_configure then settles the sizes and
// completes the memory, chip ranges before reservations, since the latter read the classes'
// ranges. The macro and tool option hooks read the settled dopt and drv.chip, so they belong after
// it.
void setValue(int32_t id, uint64_t value) {
  if (MvOption *r = mvopt_find(driver_option_table(), id)) mvopt_setvalue(r, value);
}

// A linker script alone is not enough: the memory options are ignored only when ORLO mode is on as
// well.
bool linkerScriptMode() { return drv.linker_script_named && tgt_orlo_mode(); }

bool isSet(const mem_range &r) { return r.lo != 0 || r.hi != 0; }

}  // namespace

// Either the feature summary or the OPT_LOCAL bit asks for the smaller float, but C99 rules it
// out. The result tells whether the sizes were set. predefinedMacros calls this again, so the
// sizes follow the feature summary as it stands at that moment.
bool kor18_mintvg_sizes(void) {
  if (is_c99() || !(feature_summary.mintvg || (dopt.opt & OPT_LOCAL))) return false;
  setValue(OPTID_FLOAT, SIZE_24);
  setValue(OPTID_DOUBLE, SIZE_32);
  return true;
}

const char *kor18_plib_file(void) {
  const char *mode = tgt_orlo_mode() ? "orlo" : "mvn";
  // The alias is preferred to the name, so a chip with an alias looks for the library under the
  // alias.
  const char *chip = cache_lower(drv.chip->c_alias ? drv.chip->c_alias : drv.chip->c_name);
  const char *lpp = reg_mkpath(REG_LIB, cache_printf("kor18-plib-%s-%s.lpp", mode, chip));
  const char *a = reg_mkpath(REG_LIB, cache_printf("kor18-plib-%s-%s.a", mode, chip));
  // The .a file is chosen only when the .lpp is missing and the .a exists. If neither exists the
  // .lpp path is returned all the same, so a caller has to test for the file, as checkPlib does.
  if (lpp && !osdep_exists(lpp) && a && osdep_exists(a)) return a;
  return lpp;
}

namespace {

// Leaves the flag set only if the library file is there. Otherwise it reports the reason and
// clears the flag, so that predefinedMacros later neither defines _PLIB nor adds the include
// directory.
void checkPlib() {
  if (!(dopt.runtime & RUNTIME_PLIB)) return;
  if (drv.chip->c_plib) {
    const char *file = kor18_plib_file();
    if (file && osdep_exists(file)) return;
    alert_msg(msg::peripheral_library_support_is_missing_for, drv.chip->c_name);
  } else {
    alert_msgOnce(msg::peripheral_library_support_is_not_available, drv.chip->c_name);
  }
  dopt.runtime &= ~static_cast<uint64_t>(RUNTIME_PLIB);
}

void defineNumber(ArgList *list, const char *macro, uint64_t value) {
  arglist_add_define(list, macro, cache_printf("%llu", static_cast<unsigned long long>(value)));
}

void predefinedMacros(const char *file, ArgList *list, int tool) {
  const chip_info *ci = drv.chip;
  if (!ci) return;
  // The cast gives both list elements one type. The alias may be null and is then skipped;
  // otherwise it gets the same three macros as the name.
  for (const char *name : {static_cast<const char *>(ci->c_name), ci->c_alias}) {
    if (!name) continue;
    arglist_add_define(list, cache_printf("__%s", name), nullptr);
    arglist_add_define(list, cache_printf("__%s__", name), nullptr);
    arglist_add_define(list, cache_printf("_%s", name), nullptr);
  }
  // The size is worked out in 64 bits, so an end of 0xFFFFFFFF does not wrap: 0x10000..0x1FFFF
  // gives 65536.
  if (chip_hasExtMem(ci)) defineNumber(list, "__EXTMEM", ci->c_extmem.hi + 1ull - ci->c_extmem.lo);
  // Has to run before the next two lines, which turn the size options into the byte counts given
  // to the preprocessor and to size_macros.
  kor18_mintvg_sizes();
  int f = dopt.float_size == SIZE_32 ? 4 : 3;
  int d = dopt.double_size == SIZE_32 ? 4 : 3;
  if (tool == TOOL_CPREP) {
    arglist_add(list, "-SP3,3,3,3,3,3,3");
    arglist_addf(list, "-S1,2,2,3,4,%d,%d", f, d);
  }
  bool cmacros = (dopt.runtime & RUNTIME_CMACROS) != 0;
  if (cmacros) {
    for (const char *m : {"__ZV", "__ZV8", "_HAS_INT24"}) arglist_add_define(list, m, nullptr);
    size_macros(list, f, d, is_c99());
  }
  // c_romtop is the last address, with 0 for no program memory. The test keeps that 0 from
  // becoming a size of 1, while 0x7FFF gives 32768.
  defineNumber(list, "_ROMSIZE", ci->c_romtop ? ci->c_romtop + 1ull : 0);
  defineNumber(list, "_RAMSIZE", ci->c_ramsize);
  defineNumber(list, "_EEPROMSIZE", chip_eepromSize(ci));
  arglist_add_define(list, "_FLASH_ERASE_SIZE",
                     cache_printf("%d", static_cast<int>(ci->c_flashErase)));
  arglist_add_define(list, "_FLASH_WRITE_SIZE",
                     cache_printf("%d", static_cast<int>(ci->c_flashWrite)));
  bool common = chip_hasCommon(ci);
  defineNumber(list, "_COMMON_", common ? 1 : 0);
  if (common) {
    // The extended instruction set takes the first 0x60 common addresses, as in
    // kor18_reservations. A common range of 0..0x7F then gives address 96 and size 32; with
    // 0..0x5F nothing is left, so no address is defined and the size is 0.
    uint32_t lo = ci->c_common.lo + ((dopt.isa & ISA_XINST) ? 0x60 : 0), hi = ci->c_common.hi;
    if (lo < hi) defineNumber(list, "_COMMON_ADDR_", lo);
    defineNumber(list, "_COMMON_SIZE_", lo < hi ? hi + 1ull - lo : 0);
  }
  if (dopt.errata & ERRATA_4000) arglist_add_define(list, "ERRATA_4000_BOUNDARY", nullptr);
  defineNumber(list, "_ERRATA_TYPES", dopt.errata);
  if (ci->c_familyName)
    arglist_add_define(list, cache_printf("_%s_FAMILY_", cache_upper(ci->c_familyName)), nullptr);
  if (chip_isJ(ci)) arglist_add_define(list, "__J_PART", nullptr);
  if (dopt.isa & ISA_XINST)
    defineNumber(list, "__EXTENDED18__", 1);
  else
    defineNumber(list, "__TRADITIONAL18__", 1);
  arglist_add_define(list, "_KOR18", nullptr);
  if (dopt.ccmode & (CCMODE_MVN | CCMODE_UCX | CCMODE_IAR)) {
    if (cmacros) {
      arglist_add_define(list, "__KORC18__", nullptr);
      arglist_add_define(list, "_VAV_", nullptr);
    }
    if (ci->c_arch && ci->c_arch->a_mask != CHIP_ARCH_KOR18)
      arglist_add_define(list, cache_printf("_%s", ci->c_arch->a_name), nullptr);
  } else if (tgt_orlo_mode()) {
    defineNumber(list, "__18CXX", 1);
    // Each macro stands for a pointer size: anything but CP_16 counts as large.
    defineNumber(list, dopt.cp == CP_16 ? "__SMALL__" : "__LARGE__", 1);
    if (tool == TOOL_CPREP && file && is_asm_name(file)) arglist_add(list, "--cmode=asmora");
  }
  if (tool == TOOL_CPREP && (dopt.ccmode & CCMODE_UCX)) arglist_add(list, "--cmode=ucx");
  if (dopt.runtime & RUNTIME_PLIB) {
    arglist_add_define(list, "_PLIB", nullptr);
    const char *inc = cache_joinPath(reg_instdir(REG_STDINC), "plib");
    arglist_addf(list, is_c99() ? "-isystem%s" : "-I%s", inc);
  }
}

}  // namespace

void tgt_option_defaults(void) {
  // The driver's own defaults are set before this hook is called, Intel HEX output among them, so
  // what is set here has the last word.
  setValue(OPTID_OUTPUT, OUTPUT_ELF);
  dopt.elf_flags = 1;
  setValue(OPTID_RUNTIME, 0xFFFFFFFFFF08FA5Full);
  setValue(OPTID_DEBUGGER, DEBUGGER_NONE);
  setValue(OPTID_STACK, STACK_COMPILED);
  preset_float_sizes();
  setValue(OPTID_PRAGMACONFIG, PRAGMACONFIG_AS);
}

void tgt_help_extra(MvOption *) {}

void tgt_add_extra_space(void) {
  driver_space("config", "Configuration bits", SPACE_CONFIG, 3, false);
}

void tgt_rom_ram_add(MvOption *record, uint32_t lo, uint32_t hi) {
  if (linkerScriptMode()) {
    alert_plain("RAM/ROM option ignored, linker script in use");
    return;
  }
  if (record->id == OPTID_ROM) {
    // The part of a range past the device's code addresses is an error and
    // is dropped; the part inside is added, so that the program memory is
    // not left empty as well.
    bool outside = false;
    // The quiet split is used because kor18_add_range speaks up only when no address fits, while
    // here a range that lies partly outside is reported too. RAM takes the plain way below: it is
    // added as far as it fits and is fatal if none of it does.
    std::vector<Kor18Piece> pieces = kor18_split_code_range(lo, hi, &outside);
    if (outside) alert_msg(msg::additional_rom_range_out_of_bounds);
    kor18_apply_pieces(pieces, CLASS_RANGES);
    kor18_free_pieces(pieces);
  } else if (record->id == OPTID_RAM)
    kor18_add_range(SPACE_DATA, lo, hi);
}

void tgt_rom_ram_option(MvOption *record, uint32_t lo, uint32_t hi) {
  if (linkerScriptMode()) {
    alert_plain("RAM/ROM/serial/checksum option ignored, linker script in use");
    return;
  }
  switch (record->id) {
    case OPTID_ROM:
    case OPTID_SERIAL:
    case OPTID_CHECKSUM:
    case OPTID_CODEOFFSET: {
      mem_range *range = nullptr;
      add_discrete_range(&range, lo, hi, 0);
      const chip_info *ci = drv.chip;
      // The configuration, user ID and device ID areas are cut out, so that reserving a wide code
      // range does not mark their classes as used.
      for (const mem_range *chip : {&ci->c_cfgmem, &ci->c_useridmem, &ci->c_devidmem}) {
        if (!isSet(*chip)) continue;
        // A list node on the stack is enough, as it serves only as the operand of range_difference
        // and is never freed.
        mem_range one{chip->lo, chip->hi, nullptr};
        mem_range *left = range_difference(range, &one);
        free_ranges(range);
        range = left;
      }
      // Cutting an area out of the middle leaves two ranges, one below and one above, so each
      // remaining part is reserved by itself.
      for (const mem_range *r = range; r; r = r->next)
        kor18_reserve_range(SPACE_CODE, r->lo, r->hi);
      free_ranges(range);
      break;
    }
    case OPTID_RAM:
      kor18_reserve_range(SPACE_DATA, lo, hi);
      break;
    default:
      break;
  }
}

// The chip's program memory is kept as it was (the range of the on-chip
// program memory kind); the offset is its new low address, and the part
// below it is reserved.
void tgt_codeoffset_option(MvOption *r, uint32_t offset) {
  if (drv.linker_script_named && tgt_orlo_mode()) {
    alert_msg(msg::codeoffset_option_ignored, "linker script in use");
    return;
  }
  // The bounds are saved before the reservation below, because splitByKind then takes program
  // memory from the saved range, and addresses under the offset still count as program memory.
  drv.rom_saved = true;
  drv.rom_saved_lo = drv.rom_lo;
  drv.rom_saved_hi = drv.rom_hi;
  // With memory from 0 and an offset of 0x800, 0..0x7FF is reserved. An offset that is not above
  // the low end has nothing to reserve and gets the message instead, so offset - 1 cannot wrap.
  if (offset > drv.rom_lo)
    tgt_rom_ram_option(r, drv.rom_lo, offset - 1);
  else
    alert_msg(msg::codeoffset_option_ignored, "duplicate or conflicting option");
  dopt.codeoffset = offset;
  dopt.codeoffset_given = true;
  // Clamped to the end: an offset past it leaves both bounds equal, which kor18_ranges_from_chip
  // takes as no program memory to add.
  drv.rom_lo = offset < drv.rom_hi ? offset : drv.rom_hi;
}

void tgt_check_c99_library_core(void) {}

void tgt_configure(void) {
  if (is_c99()) drv.long_long = true;
  if ((dopt.runtime & RUNTIME_FLP) && (dopt.stack & (STACK_HYBRID | STACK_SOFTWARE)))
    alert_printf("W", "Function-level profiling not supported in reentrant functions");
  if (dopt.runtime & RUNTIME_RAMTEST) alert_msg(msg::ignoring_suboption, "ramtest");
  if (tgt_orlo_mode()) {
    dopt.runtime |= RUNTIME_INIT | RUNTIME_CLEAR;
    dopt.preprocess_asm = 1;
    setValue(OPTID_FLOAT, SIZE_32);
    setValue(OPTID_DOUBLE, SIZE_32);
    dopt.ident_length = 255;
  }
  if (!is_c99()) {
    // Comes after the ORLO block, so where its conditions hold, its 24-bit float replaces the
    // 32-bit one set there.
    kor18_mintvg_sizes();
  }
  // Clearing the flag here makes checkPlib return at once, so the user gets one message about the
  // library and not two.
  if (dopt.std != STD_C90 && (dopt.runtime & RUNTIME_PLIB)) {
    alert_msgOnce(msg::peripheral_library_support_only_available_for);
    dopt.runtime &= ~static_cast<uint64_t>(RUNTIME_PLIB);
  }
  debugger_macros();
  if (dopt.debugger & DEBUGGER_VOLTRIX) {
    // The macro goes to the preprocessor options and to the info data, so that both show the same
    // value.
    vec_add(drv.prep_options, cache_string("-D__IT=0x101"));
    info_add_macro("__IT", "0x101");
  }
  // The steps that follow all need the chip's description. Without a chip no range is added, and
  // the memory check of korc_main has to deal with that.
  if (!drv.chip) return;
  driver_space("stack", "Data stack space", SPACE_STACK, 2, true);
  // The automatic pointer size can be settled only once the chip is known: a last program address
  // of 0x7FFF gives CP_16, one of 0x1FFFF gives CP_24.
  if (dopt.cp == CP_AUTO) setValue(OPTID_CP, drv.chip->c_romtop <= 0x10000 ? CP_16 : CP_24);
  kor18_ranges_from_chip();
  checkPlib();
  kor18_reservations();
}

void tgt_chipinfo_header(void) { printf(";name:romsize:ramsize\n"); }

bool tgt_chip_hidden(const chip_info *) { return false; }

int tgt_chipinfo_line(void *, chip_info *chip) {
  printf("%s:%X:%X\n", chip->c_name, chip->c_romtop ? chip->c_romtop + 1 : 0, chip->c_ramsize);
  return 0;
}

void tgt_option_hook_empty(void) {}

void tgt_predefined_macros_prep(const char *file, ArgList *list) {
  predefinedMacros(file, list, TOOL_C99);
}

void tgt_predefined_macros_info(const char *file, ArgList *list) {
  predefinedMacros(file, list, TOOL_CPREP);
}

void tgt_c_preprocessor_options(ArgList *) {}

void tgt_parser_options(ArgList *list) {
  for (const char *o : {"-Gstrings,const", "-M", "-B", "-Y", "-r", "-J"}) arglist_add(list, o);
  if (dopt.debugger & DEBUGGER_VOLTRIX) arglist_add(list, "-RI");
  const chip_info *ci = drv.chip;
  if (!ci) return;
  if (ci->c_intsrc) {
    // it_maxIRQ is itself a valid number, hence the inclusive bound. Numbers without a name are
    // left out.
    for (uint32_t irq = 0; irq <= ci->c_intsrc->it_maxIRQ; ++irq)
      if (const char *name = chip_irqName(ci, irq)) arglist_addf(list, "--irq=%u,%s", irq, name);
  }
  if (ci->c_ivtbase) arglist_addf(list, "--ivtbase=%u", chip_ivtBase(ci));
}

// The eeprom rows: the one of a device with EEPROM, or the other.
bool tgt_keyword_filter(const KeywordEntry *entry) {
  // Rows of other letters pass unfiltered. Without a chip the device counts as one without EEPROM,
  // so the other row is kept.
  if (entry->letter != 'E') return true;
  bool eeprom = drv.chip && chip_hasEEPROM(drv.chip);
  return entry->eeprom_device == eeprom;
}

// The optimisation bits come from the parameter, while the errata and the instruction set are read
// from dopt.
void tgt_assembler_options(ArgList *list, bool, bool, uint64_t opt) {
  if (drv.chip) arglist_addf(list, "-mcpu=%s", drv.chip->c_name);
  arglist_addf(list, "--errata=%llu", static_cast<unsigned long long>(dopt.errata));
  if (opt & OPT_ASM) {
    // Speed wins if both bits are set. Without OPT_ASM neither form of --opt is given, but -no_pa
    // below depends on speed alone.
    if (opt & OPT_SPEED)
      arglist_add(list, "--opt=speed");
    else if (opt & OPT_SPACE)
      arglist_add(list, "--opt=space");
  }
  if (opt & OPT_SPEED) arglist_add(list, "-no_pa");
  if (dopt.isa & ISA_XINST) arglist_add(list, "--xinst");
}

const char *tgt_fill_value(void) { return "0xFFFF"; }

void tgt_source_hook(const char *) {}

void tgt_exit(int) {}

const char *tgt_parser_output_ext(void) { return tgt_orlo_mode() ? "o" : "vem"; }

// Worked out from dopt.ccmode at each call, so hooks that run before and after a change of the
// mode can get different answers.
bool tgt_orlo_mode(void) { return (dopt.ccmode & (CCMODE_ORLO | CCMODE_ORLOE)) != 0; }
