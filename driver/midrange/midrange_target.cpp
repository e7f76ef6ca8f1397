// The mid-range target hooks of the compilation side: option presets, the
// check of a C99 build's libraries, the predefined macros of the chip and
// the options of the preprocessors, the parser, the code generator and the
// assembler; and the hooks this family leaves empty or constant.
#include "midrange.h"

#include "alert.h"
#include "arglist.h"
#include "chip.h"
#include "codegen.h"
#include "compile.h"
#include "driver.h"
#include "lists.h"
#include "msgids.h"
#include "mvopt.h"
#include "registry.h"
#include "stringcache.h"
#include "target.h"
#include "toolrun.h"
#include "vector.h"
#include "zvdebug.h"

#include <cstdlib>
#include <cstring>

namespace {

// An id that the option table does not hold is passed over silently, so a preset for it has no
// effect.
void setValue(int32_t id, uint64_t value) {
  if (MvOption *r = mvopt_find(driver_option_table(), id)) mvopt_setvalue(r, value);
}

// The value reaches the command line as decimal text; the cast makes the argument fit "%llu"
// whatever type uint64_t stands for.
void defineNumber(ArgList *list, const char *macro, uint64_t value) {
  arglist_add_define(list, macro, cache_printf("%llu", static_cast<unsigned long long>(value)));
}

// The bits that number the values 0 .. n-1: 0 for 0 and 1, 1 for 2, 2 for 3
// and 4, the integer part of log2(n) from 5 on.
uint64_t bitCount(uint64_t n) {
  if (n <= 1) return 0;
  if (n == 2) return 1;
  if (n <= 4) return 2;
  // Counts the shifts until n is 0, less the last one: 8 goes through 4, 2 and 1, which gives 3.
  uint64_t bits = 0;
  while (n >>= 1) ++bits;
  return bits;
}

// Two encodings count as the four-byte format. Any other value is taken as three bytes by
// mid_float_bytes and gets no IEEE option in tgt_codegen_options.
bool is32(uint64_t value) { return value == SIZE_32 || value == 0x100; }

// Fills the list for the two hooks further down, which differ only in the tool they pass. Without
// a selected chip the list stays as it was.
void predefinedMacros(ArgList *list, int tool) {
  const chip_info *ci = drv.chip;
  if (!ci) return;
  // 1. The chip's names.
  for (const char *name : {static_cast<const char *>(ci->c_name), ci->c_alias}) {
    // The alias may be null, and then only the chip's name gives macros.
    if (!name) continue;
    arglist_add_define(list, cache_printf("_%s", name), nullptr);
    arglist_add_define(list, cache_printf("__%s", name), nullptr);
    arglist_add_define(list, cache_printf("__%s__", name), nullptr);
  }
  // 2. The core.
  bool progmem = ci->c_flashtype != CHIP_FLASHTYPE_ABSENT && (dopt.opt & OPT_SPACE);
  // The first matching test wins, so exactly one branch describes the core.
  if (isKOR12(ci)) {
    arglist_add_define(list, "_KOR12", nullptr);
  } else if (isKOR12E(ci)) {
    // The larger 12-bit cores also define the macros of the smaller ones, so source that tests
    // _KOR12 accepts all three.
    for (const char *m : {"_KOR12E", "_KOR12IE", "_KOR12"}) arglist_add_define(list, m, nullptr);
  } else if (isKOR12IE(ci)) {
    for (const char *m : {"_KOR12IE", "_KOR12"}) arglist_add_define(list, m, nullptr);
  } else if (isKOR14(ci)) {
    arglist_add_define(list, "_KOR14", nullptr);
    if (progmem) defineNumber(list, "_PROGMEM_", ci->c_flashtype);
    if (ci->c_osccal != 0) arglist_add_define(list, "_HAS_OSCVAL_", "1");
  } else if (chip_isArch(ci, CHIP_ARCH_KOR14E | CHIP_ARCH_KOR14EX)) {
    // Unlike the 12-bit cores, these define one name only: source meant for both has to test
    // _KOR14E and _KOR14EX.
    arglist_add_define(list, isKOR14E(ci) ? "_KOR14E" : "_KOR14EX", nullptr);
    if (progmem) defineNumber(list, "_PROGMEM_", ci->c_flashtype);
  } else {
    DB_ASSERT(!"architecture of the mid-range family");
  }
  // 3. to 5.: the sizes of the types.
  mid_float_override();
  // Read the sizes only after the override above, which may change both options; otherwise the
  // macros would disagree with the sizes in force.
  int f = mid_float_bytes(dopt.float_size);
  int d = mid_float_bytes(dopt.double_size);
  if (tool == TOOL_CPREP) {
    arglist_add(list, "-SP2,2,2,2,2,2,2,2");
    // With a 24-bit float and a 32-bit double this becomes "-S1,2,2,3,4,3,4".
    arglist_addf(list, "-S1,2,2,3,4,%d,%d", f, d);
  }
  bool cmacros = (dopt.runtime & RUNTIME_CMACROS) != 0;
  if (cmacros) {
    for (const char *m : {"__KORCPRO__", "__KORC__", "_TQX_", "__ZV", "__ZV8", "_HAS_INT24"})
      arglist_add_define(list, m, nullptr);
    size_macros(list, f, d, drv.long_long);
  }
  // 6. The debugger.
  if (dopt.debugger & DEBUGGER_PROBA2) defineNumber(list, "TAVLO_PROBA", 2);
  if (dopt.debugger & DEBUGGER_PROBA3) defineNumber(list, "TAVLO_PROBA", 3);
  // 7., 8. Common RAM and the banks.
  bool common = chip_hasCommon(ci);
  // Defined as 0 as well, so source can test the value and not just the presence of the macro.
  defineNumber(list, "_COMMON_", common ? 1 : 0);
  if (common) {
    // Only the first common range is described, and chip_hasCommon must hold before it is fetched.
    const auto *first = static_cast<const mem_range *>(vec_elementAt(ci->c_commons, 0));
    defineNumber(list, "_COMMON_ADDR_", first->lo);
    // The upper bound is inclusive, hence the 1: a range 0x70 to 0x7F has size 16. Widening first
    // keeps the sum from wrapping at the top of a 32-bit range.
    defineNumber(list, "_COMMON_SIZE_", uint64_t{first->hi} + 1 - first->lo);
  }
  defineNumber(list, "_BANKCOUNT_", ci->c_banks);
  defineNumber(list, "_BANKBITS_", bitCount(ci->c_banks));
  defineNumber(list, "_GPRCOUNT_", ci->c_rambankCount);
  defineNumber(list, "_GPRBITS_", bitCount(ci->c_rambankCount));
  // 9., 10. Program and data EEPROM access.
  if (ci->c_eepromint == CHIP_EEPROMINT_EEREG ||
      (ci->c_eepromint != CHIP_EEPROMINT_NVMREG && ci->c_flashtype != CHIP_FLASHTYPE_READ))
    defineNumber(list, "__DATABANK", ci->c_databank);
  if (ci->c_flashtype != CHIP_FLASHTYPE_ABSENT) defineNumber(list, "__FLASHTYPE", ci->c_flashtype);
  if (cmacros) {
    // The first three macros name the possible access kinds, so that source can compare
    // _EEPROM_INT with them.
    defineNumber(list, "_NVMREG_INT", CHIP_EEPROMINT_NVMREG);
    defineNumber(list, "_EEREG_INT", CHIP_EEPROMINT_EEREG);
    defineNumber(list, "_NOREG_INT", CHIP_EEPROMINT_NONE);
    defineNumber(list, "_EEPROM_INT", ci->c_eepromint);
    if (dopt.runtime & RUNTIME_RESETBITS)
      defineNumber(list, "__RESETBITS_ADDR", mid_mem.resetbits_address);
  }
  // 11. The sizes of the memories.
  defineNumber(list, "_ROMSIZE", ci->c_romsize);
  defineNumber(list, "_EEPROMSIZE", chip_eepromSize(ci));
  defineNumber(list, "EEPROM_SIZE", chip_eepromSize(ci));
  defineNumber(list, "_FLASH_ERASE_SIZE", ci->c_flashErase);
  defineNumber(list, "_FLASH_WRITE_SIZE", ci->c_flashWrite);
  // 12., 13.
  if (tool == TOOL_CPREP && (dopt.ccmode & CCMODE_UCX)) arglist_add(list, "--cmode=ucx");
  // When no include path can be made, the option is left out. C99 builds get the legacy folder as
  // a system include folder, others as an ordinary one.
  if (const char *include = reg_mkpath(REG_ROOT, "include"))
    arglist_addf(list, is_c99() ? "-isystem%s" : "-I%s", cache_joinPath(include, "legacy"));
}

}  // namespace

// Acts on C90 builds only, and there only with mintvg or OPT_LOCAL. It sets constants, so calling
// it again from another tool's options does no harm.
void mid_float_override(void) {
  if (is_c99() || !(feature_summary.mintvg || (dopt.opt & OPT_LOCAL))) return;
  setValue(OPTID_FLOAT, SIZE_24);
  setValue(OPTID_DOUBLE, SIZE_32);
}

bool mid_debugger_selected(void) {
  return (dopt.debugger & (DEBUGGER_PROBA2 | DEBUGGER_PROBA3 | DEBUGGER_KITTLE2 | DEBUGGER_KITTLE3 |
                           DEBUGGER_VOLTRIX)) != 0;
}

int mid_float_bytes(uint64_t value) { return is32(value) ? 4 : 3; }

void tgt_option_defaults(void) {
  chipinfo_rangeHook = chip_debug_range_hook;
  chipinfo_valueHook = chip_value_hook;
  setValue(OPTID_RUNTIME, 0xFFFFFFFFFF09FA1Full);
  setValue(OPTID_SUMMARY, SUMMARY_MEM);
  setValue(OPTID_STACK, STACK_COMPILED);
  preset_float_sizes();
  setValue(OPTID_OUTPUT, OUTPUT_ELF);
  // Written straight into dopt, unlike the presets around it, which go through the option table.
  dopt.elf_flags = 1;
  setValue(OPTID_DEBUGGER, DEBUGGER_NONE);
  setValue(OPTID_PRAGMACONFIG, PRAGMACONFIG_AS);
}

// C99 libraries exist for the enhanced cores only: a C99 build for the
// other cores links the C90 libraries.
void tgt_check_c99_library_core(void) {
  // Nothing to do when the C90 library is already chosen, no C library is linked, no chip is known
  // or the build is not C99. Since the bit set below satisfies the first test, a repeated call
  // gives no second message.
  if ((dopt.runtime & RUNTIME_C90LIB) || !(dopt.runtime & RUNTIME_CLIB) || !drv.chip || !is_c99())
    return;
  MidCore core = mid_core();
  if (core != MidCore::Baseline && core != MidCore::Midrange) return;
  dopt.runtime |= RUNTIME_C90LIB;
  alert_msg(msg::c99_compliant_libraries_are_currently_not);
}

void tgt_predefined_macros_prep(const char *, ArgList *list) { predefinedMacros(list, TOOL_C99); }

// Passing TOOL_CPREP adds the type size options and, with CCMODE_UCX, the "--cmode=ucx" option,
// which the other hook never gives.
void tgt_predefined_macros_info(const char *, ArgList *list) { predefinedMacros(list, TOOL_CPREP); }

void tgt_c_preprocessor_options(ArgList *list) {
  // The clang driver hands the one argument after -Xclang to its front end, so these two must stay
  // adjacent and in this order.
  arglist_add(list, "-Xclang");
  arglist_add(list, "--constauto");
}

void tgt_parser_options(ArgList *list) {
  for (const char *o : {"-Gstrings,const", "-M", "-B", "-J", "-Y", "-r", "-RI", "--constauto"})
    arglist_add(list, o);
}

void tgt_codegen_options(ArgList *list) {
  // Must come before the override, which reads mintvg: on a baseline core only OPT_LOCAL can then
  // trigger it here. The size tests below in turn need the override's result.
  if (mid_core() == MidCore::Baseline) feature_summary.mintvg = false;
  mid_float_override();
  if (is32(dopt.double_size)) arglist_add(list, "-MIEEE_DBL");
  if (is32(dopt.float_size)) arglist_add(list, "-MIEEE_FLT");
  // The text is read as hexadecimal, with or without a 0x prefix, and text without digits gives 0.
  // Chips of the CALWORD kind keep the value they had.
  if ((dopt.runtime & RUNTIME_OSCVAL) && drv.chip && drv.chip->c_oschow != CHIP_OSCHOW_CALWORD)
    mid_start.oscval = static_cast<uint32_t>(strtoul(dopt.oscval_text.c_str(), nullptr, 16));
  if (dopt.runtime & RUNTIME_STACKCALL) arglist_add(list, "--runtime=stackcall");
}

// Called for one assembler run; opt is the optimization setting of that run and is tested instead
// of dopt.opt.
void tgt_assembler_options(ArgList *list, bool generated, bool startup, uint64_t opt) {
  const chip_info *ci = drv.chip;
  if (!ci) return;
  bool user = !generated;
  arglist_addf(list, "-mcpu=%s", ci->c_name);
  // Upper-case hexadecimal without a prefix: a size of 8192 gives "-R2000".
  arglist_addf(list, "-R%llX", static_cast<unsigned long long>(ci->c_romsize));
  if (mid_debugger_selected()) arglist_add(list, "-proba");
  arglist_add(list, "-I");
  if (mid_mem.opt_copy == 0) arglist_add(list, "-no_split");
  if (dopt.errata & ERRATA_BRANCH) arglist_add(list, "-no_bra");
  arglist_add(list, "-no_bankop");
  if (opt & OPT_SPEED) arglist_add(list, "-no_pa");
  // User source other than the startup code gets the first option. Generated code gets the second,
  // on an enhanced core with reentrant functions or a hybrid or software stack. User startup code
  // gets neither.
  if (user && !startup)
    arglist_add(list, "-no_gotobits");
  else if (!user && mid_core() == MidCore::Enhanced &&
           (feature_summary.reentrant || (dopt.stack & (STACK_HYBRID | STACK_SOFTWARE))))
    arglist_add(list, "-InfiniStack");
  mem_class *code = mid_find_class("CODE");
  DB_ASSERT(code);
  if (code) {
    const char *ranges = class_range_spec(code, "--prog", "");
    // An empty range text is not added, as it would reach the assembler as an empty argument.
    if (*ranges) arglist_add(list, ranges);
  }
}

// Every qualifier definition goes to the parser.
bool tgt_keyword_filter(const KeywordEntry *) { return true; }

// A program word with every bit set: twelve bits for the baseline core, fourteen for the others.
const char *tgt_fill_value(void) { return mid_core() == MidCore::Baseline ? "0x0FFF" : "0x3FFF"; }

void tgt_help_extra(MvOption *) {}
void tgt_option_hook_empty(void) {}
void tgt_source_hook(const char *) {}
void tgt_exit(int) {}
// Given without the dot; obj_read_library passes over library members whose names end in ".vem".
const char *tgt_parser_output_ext(void) { return "vem"; }
bool tgt_orlo_mode(void) { return false; }
vector *tgt_codegen_libraries(void) { return nullptr; }
int tgt_codegen_extra(ArgList *) { return 0; }
// A new empty vector on each call, whereas the library hooks around it return null, so callers
// meet both forms of "nothing".
vector *tgt_link_extra_objects(void) { return vec_new(); }
vector *tgt_link_extra_libraries(void) { return nullptr; }
void tgt_after_link(void) {}
void tgt_config_layout(cfg_register *) {}
void tgt_irq_table_page(const chip_info *) {}

void midrange_reset(void) {
  // The removed classes must be freed before mid_mem is replaced below, since that drops the list
  // that holds them.
  for (mem_class *c : mid_mem.removed) {
    mem_space holder{};
    holder.ms_classes = c;
    // Cutting the link makes the temporary space hold this one class; the others are freed in
    // their own turn of the loop.
    c->cl_next = nullptr;
    free_space_classes(&holder);
  }
  mid_mem = MidMemory{};
  mid_start = MidStartup{};
  mid_link = MidLink{};
}

void tgt_chipinfo_header(void) { printf(";name:romsize:numbanks\n"); }

// Hides each chip whose name begins with these three characters, compared with case.
bool tgt_chip_hidden(const chip_info *chip) { return strncmp(chip->c_name, "VQV", 3) == 0; }

int tgt_chipinfo_line(void *, chip_info *chip) {
  // The columns follow tgt_chipinfo_header. Both numbers are hexadecimal without a prefix: 8192
  // words and 4 banks print as "2000:4".
  printf("%s:%llX:%X\n", chip->c_name, static_cast<unsigned long long>(chip->c_romsize),
         static_cast<unsigned>(chip->c_banks));
  return 0;
}
