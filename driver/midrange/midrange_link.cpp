// The mid-range target hooks of linking and output: the placement options
// of the psects and classes, the software stack, the fill and break options
// of objhexer and hexweave, the debug converter's options, the names of the
// run-time and C libraries, the support sources that options pull in and
// what the code generator's feature pass reports.
#include "midrange.h"

#include "arglist.h"
#include "chip.h"
#include "codegen.h"
#include "driver.h"
#include "link.h"
#include "lists.h"
#include "registry.h"
#include "stringcache.h"
#include "sym_table.h"
#include "target.h"
#include "tgt_build.h"
#include "zvdebug.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <string>

// State carried between hooks: tgt_summary_flag sets the EEPROM flags that tgt_support_sources
// reads at stage 1, and the stack block found by one link is kept for the next.
MidLink mid_link;

namespace {

mem_space *spaceNamed(const char *name) { return find_memory_space(drv.spaces, name); }

// The last program address, so a chip must be selected: a c_romsize of 0x800 gives 0x7FF.
uint32_t romTop() { return static_cast<uint32_t>(drv.chip->c_romsize - 1); }

// The oscillator constant of a KOR14 chip is a retlw at the top of program
// memory unless its calibration word lies elsewhere.
bool osccalAtTop() {
  const chip_info *ci = drv.chip;
  return ci->c_osccal != 0 && ci->c_oschow != CHIP_OSCHOW_CALWORD;
}

// A symbol whose name, from its last underscore on, is "_absaddr".
bool absaddrSymbol(const char *name) {
  // The tail is compared from the last underscore, so "_foo_absaddr" matches and "_absaddr_x" does
  // not.
  const char *last = strrchr(name, '_');
  return last && !strcmp(last, "_absaddr");
}

// The software stack of the enhanced cores: the largest free block of the
// linear RAM that the prelink left unused; the block found before stays
// when none is free.
void linkerStackOptions(ArgList *list) {
  mem_class *stack = add_class(mid_stack_space(), "STACK", 2, 0, 0, 0);
  auto offer = [](const char *cls, uint64_t lo, uint64_t hi) {
    // A range that ends above 32 bits is dropped, since the casts would otherwise cut it to a
    // different address.
    if (hi <= 0xFFFFFFFFu)
      add_stack_class_range(cls, static_cast<uint32_t>(lo), static_cast<uint32_t>(hi));
  };
  uint32_t lo = 0, hi = 0;
  // The result goes into mid_link only when a block was found, so a later call without free RAM
  // still passes the earlier block to the linker.
  if (largest_stack_block(stack, offer, &lo, &hi)) {
    mid_link.stack_known = true;
    mid_link.stack_lo = lo;
    mid_link.stack_hi = hi;
  }
  if (mid_link.stack_known) stack_block_options(list, mid_link.stack_lo, mid_link.stack_hi);
}

// Only the first character counts: "0" and "01" are clear, while a missing value, an empty one or
// "1" is set.
bool flagSet(const char *value) { return !value || value[0] != '0'; }

}  // namespace

// The first call only records that it happened. Later calls add the stack options, then place the
// text psect of each "_absaddr" symbol at that symbol's value: "_foo_absaddr" with value 0x200
// gives "-p_foo_text=200h".
void tgt_linker_abs_options(ArgList *list) {
  if (!mid_link.abs_called) {
    mid_link.abs_called = true;
    return;
  }
  linkerStackOptions(list);
  symt_set_filter(absaddrSymbol);
  symt_iterate(SYMT_RESET);
  while (const char *name = symt_iterate(SYMT_NEXT)) {
    // The filter lets through only names that end in "_absaddr", so this subtraction cannot go
    // below zero.
    size_t stem = strlen(name) - strlen("_absaddr");
    arglist_add_optionf(list, "-p%.*s_text=%lXh", static_cast<int>(stem), name,
                        static_cast<unsigned long>(symt_symbol_value(name)));
  }
  // The filter belongs to the symbol table, not to this loop. Left in place, it would stay in
  // force for later walks.
  symt_set_filter(nullptr);
}

void tgt_prelink_psect_options(ArgList *list) { tgt_linker_psect_options(list); }

// Configuration words and ID locations are placed for every link. The rest needs the start-up link
// option and a known core, and it also takes words away from the code classes through
// reserve_rom_range.
void tgt_linker_psect_options(ArgList *list) {
  const chip_info *ci = drv.chip;
  MidCore core = mid_core();
  arglist_add_class_options(spaceNamed("config"), list);
  arglist_add_option(list, "-DCONFIG=2");
  arglist_add_class_options(spaceNamed("idloc"), list);
  arglist_add_option(list, "-DIDLOC=2");
  if (dopt.pragmaconfig & PRAGMACONFIG_DRIVER) {
    arglist_add_option(list, "-pconfig=CONFIG");
    arglist_add_option(list, "-pidloc=IDLOC");
  }
  // Also the guard for `ci`: without a chip the core is None, so the code below can use the
  // pointer.
  if (!(dopt.runtime & RUNTIME_CLINK) || core == MidCore::None) return;
  if (dopt.checksum) arglist_add_optionf(list, "-pchecksum=0%lXh", dopt.checksum_fields.dest);
  if (dopt.serial) {
    // The address is the hexadecimal text after '@' in the option. Without an '@' the serial
    // number goes to address 0.
    unsigned long address = 0;
    if (const char *at = strchr(dopt.serial, '@')) address = strtoul(at + 1, nullptr, 16);
    arglist_add_optionf(list, "-pserial=0%lXh", address);
  }
  unsigned long offset = dopt.codeoffset;
  // Baseline chips get the reset vector at the last program word and reset_wrap at 0; with a
  // c_romsize of 0x400 the vector is at 0x3FF. Only a KOR12IE with interrupt code has intentry
  // pinned, at the code offset plus 4.
  if (core == MidCore::Baseline) {
    unsigned long t = romTop();
    if (!isKOR12IE(ci))
      arglist_add_optionf(list, "-preset_vec=0%lxh,reset_wrap=0h,init,end_init,cinit,clrtext", t);
    else if (mid_start.interrupt)
      arglist_add_optionf(
          list, "-preset_vec=0%lxh,reset_wrap=0h,intentry=0%lxh,init,end_init,cinit,clrtext", t,
          offset + 4);
    else
      arglist_add_optionf(
          list, "-preset_vec=0%lxh,reset_wrap=0h,intentry,init,end_init,cinit,clrtext", t);
    // The vector fills the top word, so the code classes must no longer offer it.
    reserve_rom_range(romTop(), romTop());
  } else if (mid_start.interrupt || (dopt.runtime & RUNTIME_DOWNLOAD)) {
    // With an offset of 0x800 this gives reset_vec at 0x800 and intentry at 0x804. A download
    // build pins intentry even when there is no interrupt code; otherwise intentry gets no address
    // of its own.
    arglist_add_optionf(list, "-preset_vec=0%lXh,intentry=0%lXh,init,end_init", offset, offset + 4);
  } else {
    arglist_add_optionf(list, "-preset_vec=0%lXh,intentry,init,end_init", offset);
  }
  arglist_add_option(list, "-ppowerup=CODE");
  if (core != MidCore::Baseline) arglist_add_option(list, "-pcinit=CODE");
  arglist_add_option(list, "-pfunctab=ENTRY");
  if (chip_hasEEPROM(ci)) {
    arglist_add_class_options(mid_mem.eeprom_space, list);
    arglist_add_option(list, "-peeprom_data=EEDATA");
    arglist_add_option(list, "-DEEDATA=2");
  }
  if (isKOR14(ci) && osccalAtTop()) {
    // The OR moves the address to the last word of its 256-word block: a top of 0x3FE becomes
    // 0x3FF, and 0x3FF stays as it is. That word is then taken from the code classes so that no
    // code lands on it.
    uint32_t a = romTop() | 0xFFu;
    arglist_add_optionf(list, "-posccal=0%lXh", static_cast<unsigned long>(a));
    reserve_rom_range(a, a);
  }
  if (core == MidCore::Baseline) arglist_add_option(list, "-pstrings=-STRING");
  for (const char *d : {"-DCODE=2", "-DSTRCODE=2", "-DSTRING=2", "-DCONST=2", "-DENTRY=2"})
    arglist_add_option(list, d);
  arglist_add_option(list, "-k");
}

void tgt_objhexer_options(ArgList *list, uint64_t format) {
  if (!(format & OUTPUT_BINARY)) return;
  if (!dopt.fill) {
    arglist_add(list, mid_core() == MidCore::Baseline ? "-F00FFFh" : "-F03FFFh");
    return;
  }
  if (!strcasecmp(dopt.fill, "off")) return;
  // Only the text before '@' is the fill value; without an '@' the whole option is used.
  int length = static_cast<int>(strcspn(dopt.fill, "@"));
  arglist_addf(list, "-F0%*.*sh", length, length, dopt.fill);
}

void tgt_hexweave_options(ArgList *list) {
  if (!drv.chip) return;
  // A download build without --fill pads program memory with erased words up to the last one. When
  // the oscillator constant sits at the top the fill stops one word earlier, so a c_romsize of
  // 0x1000 fills up to 0xFFE instead of 0xFFF.
  if (!dopt.fill && (dopt.runtime & RUNTIME_DOWNLOAD)) {
    unsigned long top = drv.chip->c_romsize - (osccalAtTop() ? 2 : 1);
    arglist_addf(list, "-FILL=%s@0:0x%lX,data",
                 mid_core() == MidCore::Baseline ? "0x0FFF" : "0x3FFF", top);
  }
  // configAndIdloc sets these only for the defaults of the mid-range and enhanced cores; 0 means
  // no break is requested.
  if (mid_mem.idloc_break) arglist_addf(list, "-break=%X", mid_mem.idloc_break);
  if (mid_mem.config_break) arglist_addf(list, "-break=%X", mid_mem.config_break);
}

// The trailing code byte of hexweave's checksum request.
unsigned tgt_hexweave_core_param(void) {
  switch (mid_core()) {
    case MidCore::Baseline:
      return 8;
    case MidCore::Midrange:
      return 52;
    default:
      return 0;
  }
}

void tgt_debugconv_options(ArgList *list, uint64_t format) {
  if (format & OUTPUT_COFF) arglist_add(list, "-k");
  if (format & OUTPUT_ELF) arglist_add(list, "--dwarf-addr-size=2");
  arglist_addf(list, "--eeprom-spaces=%d", 3);
}

const char *tgt_runtime_library_name(const char *suffix) {
  // The name depends on the size of double, so the override has to run first. Otherwise the
  // library could differ from the code that is linked with it.
  mid_float_override();
  return cache_printf("%s%s", dopt.double_size == SIZE_32 ? "mvkor-d" : "mvkor--", suffix);
}

const char *tgt_std_libraries(const char *base) {
  mid_float_override();
  // A base other than the two C library names is treated as a run-time library suffix. The C
  // libraries carry the size of double and the speed or space choice, for instance "-d24-sz".
  if (strcmp(base, TGT_STDLIB_NAME) != 0 && strcmp(base, TGT_INTLIB_NAME) != 0)
    return tgt_runtime_library_name(base);
  return cache_printf("%s%s%s", base, dopt.double_size == SIZE_32 ? "-d32" : "-d24",
                      (dopt.opt & OPT_SPEED) ? "-sp" : "-sz");
}

// Stage 0 follows the chip and the options, stage 1 the EEPROM flags that tgt_summary_flag has
// stored by then. Asking for stage 1 before those flags arrive yields an empty list.
std::vector<SupportSource> tgt_support_sources(int stage) {
  std::vector<SupportSource> out;
  auto add = [&out](const char *name) { out.push_back({reg_mkpath(REG_SOURCES, name), false}); };
  const chip_info *ci = drv.chip;
  bool enhanced = mid_core() == MidCore::Enhanced;
  if (stage == 0) {
    if (ci && chip_hasEEPROM(ci)) add("kor/__eeprom.c");
    if (enhanced && (dopt.debugger & DEBUGGER_VOLTRIX) && !(dopt.runtime & RUNTIME_FLP)) {
      add("kor/voltrix/__dc16.c");
      add("kor/voltrix/__spi16.c");
    }
    if (dopt.runtime & RUNTIME_FLP) {
      // A side effect on the options: the two profiling sources added next are assembler files,
      // and this turns on preprocessing for them.
      dopt.preprocess_asm = 1;
      add("kor/profile/__flp_kor14e_send_entry.as");
      add("kor/profile/__flp_kor14e_send_exit.as");
    }
    if (enhanced) add("kor/compiler_support.c");
  } else if (stage == 1) {
    if (mid_link.eeprom_read) add("kor/__eeread.c");
    if (mid_link.eeprom_write) add("kor/__eewrite.c");
  } else {
    DB_ASSERT(!"support-source stage 0 or 1");
  }
  return out;
}

// A clear any_resetbits___ changes nothing, while the other three flags follow their value both
// ways. Unknown names are ignored.
void tgt_summary_flag(const char *name, const char *value) {
  bool set = flagSet(value);
  if (!strcmp(name, "any_resetbits___")) {
    if (!set) return;
    dopt.runtime |= RUNTIME_RESETBITS;
    // Address 0 stands for "not chosen yet". If tgt_configure already picked and reserved the
    // byte, both steps are skipped and the address stays the same.
    if (mid_mem.resetbits_address == 0) {
      mem_class *bank0 = mid_find_class("BANK0");
      mid_mem.resetbits_address = bank0 ? class_free_bottom(bank0) : 0xFFFFFFFFu;
    }
    if (!mid_mem.resetbits_done) {
      reserve_ram_range(mid_mem.resetbits_address, mid_mem.resetbits_address);
      mid_mem.resetbits_done = true;
    }
  } else if (!strcmp(name, "any_stackcall___")) {
    if (set)
      dopt.runtime |= RUNTIME_STACKCALL;
    else
      dopt.runtime &= ~static_cast<uint64_t>(RUNTIME_STACKCALL);
  } else if (!strcmp(name, "any_eeprom_read___")) {
    mid_link.eeprom_read = set;
  } else if (!strcmp(name, "any_eeprom_write___")) {
    mid_link.eeprom_write = set;
  }
}
