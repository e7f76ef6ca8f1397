// The KOR18 target hooks of the code generator's options and libraries, the
// run-time start-up source, the psect placements of the links, the stack
// placement, the output tools' options and the summaries' psects.
#include "alert.h"
#include "arglist.h"
#include "chip.h"
#include "cfgdata.h"
#include "codegen.h"
#include "config.h"
#include "driver.h"
#include "kor18_link.h"
#include "kor18_memory.h"
#include "link.h"
#include "lists.h"
#include "mapinfo.h"
#include "msgids.h"
#include "objscan.h"
#include "osdep.h"
#include "registry.h"
#include "stringcache.h"
#include "sym_table.h"
#include "target.h"
#include "tmf.h"
#include "vector.h"

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

namespace {

// What one hook learns and a later one needs. The hooks depend on their call order: the start-up
// writer sets the interrupt levels that the placement reads, and the stack placement sets the
// range that the next start-up source is written with.
struct Kor18LinkState {
  // Interrupt levels in use: bit 0 low priority, bit 1 high priority, 4 for
  // a chip with an interrupt vector table (set by the start-up writer).
  unsigned interrupt_levels = 0;
  // While this is false, writeStack defines stacklo and stackhi as 0 and the start-up code does
  // not load the stack pointer.
  bool stack_known = false;  // the stack range of the final link
  uint32_t stack_lo = 0, stack_hi = 0;
  bool abs_called = false;       // tgt_linker_abs_options ran once (the prelink)
  // Lets kor18_psect_placement, which both links share, add the placements that belong to the
  // final link alone.
  bool final_placement = false;  // tgt_linker_psect_options ran once
  bool setjmp = false;           // the feature pass reported any_setjmp___
};
Kor18LinkState k18link;

// A chip counts as having an interrupt vector table when its data names a table base register;
// without a chip the answer is no.
bool hasIvt() { return drv.chip && drv.chip->c_ivtbase != nullptr; }

mem_space *spaceNamed(const char *name) { return find_memory_space(drv.spaces, name); }

// A class the chip lacks gives the same answer as a class with no free memory left.
bool hasFree(const char *cls) {
  mem_class *c = kor18_find_class(cls);
  return c && class_free_size(c) != 0;
}

// The alias wins over the name, as it does for the chip's configuration data files. A chip must be
// set.
const char *lowerChip() {
  return cache_lower(drv.chip->c_alias ? drv.chip->c_alias : drv.chip->c_name);
}

// Gives 0 for a missing class, so callers have to cope with that value.
uint32_t highestFree(const char *cls) {
  mem_class *c = kor18_find_class(cls);
  return c ? class_free_top(c) : 0;
}

}  // namespace

// Reads up to three sizes in the order main, low, high, with -1 marking an open one, then shares
// what is left among the open sizes. With 1001 available, "100:auto:auto" leaves 901 for two open
// sizes: each gets 450, and the odd 1 goes to the low stack, giving 100, 451 and 450.
Kor18StackSizes kor18_stack_sizes(const std::string &text, int available) {
  int sizes[3] = {-1, -1, -1};
  int automatic = 3, sum = 0;
  bool allAuto = true;
  // The feature summary marks the low level with 2 and the high level with 4, whereas k18link uses
  // 1 and 2 for them; the two masks must not be mixed. Either a non-empty psect or the summary bit
  // shows that the level exists.
  bool lowCode = symt_psect_size("intcodelo") != 0 || (feature_summary.interrupt_levels & 2);
  bool highCode = symt_psect_size("intcode") != 0 || (feature_summary.interrupt_levels & 4);
  size_t pos = 0;
  for (int item = 0; !text.empty() && pos <= text.size(); ++item) {
    size_t colon = text.find(':', pos);
    std::string word =
        text.substr(pos, colon == std::string::npos ? std::string::npos : colon - pos);
    // Moving past the end after the last word stops the loop. A trailing colon leaves the position
    // equal to the length, so one more, empty word is read and reported as unrecognized.
    pos = colon == std::string::npos ? text.size() + 1 : colon + 1;
    if (item >= 3) {
      alert_msg(msg::too_many_stack_size_specifiers);
      continue;
    }
    // The size stays -1 and allAuto stays true, so "auto:auto:auto" acts like an empty text.
    if (strcasecmp(word.c_str(), "auto") == 0) continue;
    // Nine digits at most keep the value within what atoi can return in a 32-bit int.
    bool digits = !word.empty() && word.size() < 10;
    for (char c : word) digits = digits && isdigit(static_cast<unsigned char>(c));
    if (!digits) {
      alert_msg(msg::unrecognized_stack_size_in, word.c_str(), text.c_str());
      // The bad word leaves its size open, but the text no longer counts as all automatic, so the
      // memory is divided in three even without interrupts.
      allAuto = false;
      continue;
    }
    sizes[item] = atoi(word.c_str());
    sum += sizes[item];
    --automatic;
    allAuto = false;
    // The alert does not cancel the size; the memory stays set aside for the level.
    if (item == 1 && !lowCode)
      alert_msg(msg::stack_size_specified_for_non_existent, "low priority");
    if (item == 2 && !highCode)
      alert_msg(msg::stack_size_specified_for_non_existent, "high priority");
  }
  // When the sizes ask for too much, all of them are dropped and the three stacks share equally:
  // "200:100:100" with 300 available gives 100 each.
  if (sum > available) {
    alert_msg(msg::stack_size_specified_is_greater_than, sum, available);
    sizes[0] = sizes[1] = sizes[2] = -1;
    automatic = 3;
    sum = 0;
  }
  Kor18StackSizes out;
  // Without interrupt functions the main line takes the whole stack. This relies on the levels
  // that tgt_write_startup has stored before it calls writeStack.
  if (allAuto && k18link.interrupt_levels == 0) {
    out.main = available;
    return out;
  }
  // The test avoids a division by zero when all three sizes were given.
  int share = automatic ? (available - sum) / automatic : 0;
  int total = 0, firstOpen = -1;
  for (int i = 0; i < 3; ++i) {
    if (sizes[i] < 0) {
      sizes[i] = share;
      // Remembered because the size is no longer negative once it has its share.
      if (firstOpen < 0) firstOpen = i;
    }
    total += sizes[i];
  }
  // The remainder of the division goes to the first open size.
  if (total < available && firstOpen >= 0) sizes[firstOpen] += available - total;
  out.main = sizes[0];
  out.low = sizes[1];
  out.high = sizes[2];
  return out;
}

namespace {

// Writes the stack symbols in one of three forms: zero bounds before the stack range is known,
// real bounds with nothing reserved when the program is not reentrant, and otherwise space for
// each stack in the order main, high, low.
void writeStack(FILE *f) {
  const char *header =
      "\n\tpsect\tstack,class=STACK,space=2,noexec\n\tglobal ___sp,___inthi_sp,"
      "___intlo_sp\n";
  if (!k18link.stack_known) {
    fprintf(f,
            "\n;Initialize the stack pointer (FSR1)\n\tglobal stacklo, stackhi\n\tstacklo\tequ\t"
            "0\n\tstackhi\tequ\t0\n\n");
    fprintf(f, "%s___sp:\n___inthi_sp:\n___intlo_sp:\n", header);
    return;
  }
  fprintf(f,
          "\n;Initialize the stack pointer (FSR1)\n\tglobal stacklo, stackhi\n\tstacklo\tequ\t"
          "0%Xh\n\tstackhi\tequ\t0%Xh\n\n",
          k18link.stack_lo, k18link.stack_hi);
  if (!feature_summary.reentrant) {
    // With no space reserved between them, the three labels share one address.
    fprintf(f, "%s___sp:\n___inthi_sp:\n___intlo_sp:\n\n", header);
    return;
  }
  // The upper bound is inclusive, hence the added 1: a stack from 500h to 5FFh has 256 bytes.
  Kor18StackSizes s =
      kor18_stack_sizes(dopt.stack_text, static_cast<int>(k18link.stack_hi + 1 - k18link.stack_lo));
  fprintf(f, "%s___sp:\n\nds %d\n\n___inthi_sp:\n", header, s.main);
  // With nothing reserved here, the high-priority label falls on the same address as the
  // low-priority one after it.
  if (s.high < 1)
    fprintf(f, "\n; No data stack was needed for the high interrupt function\n\n");
  else
    fprintf(f, "\nds %d\n\n", s.high);
  fprintf(f, "___intlo_sp:\n");
  if (s.low < 1)
    fprintf(f, "\n; No data stack was needed for the low interrupt function\n\n");
  else
    fprintf(f, "\nds %d\n\n", s.low);
}

// Written line by line into the start-up source. The flags are given in full here, and later parts
// of that source reopen psects such as reset_vec, init and smallconst by name alone. The intlevel
// labels follow the text psect and so lie in it; an empty string gives a blank line.
const char *const kDataPsects[] = {
    "\tpsect\tconst,class=CONST,delta=1,reloc=2,noexec",
    "\tpsect\tsmallconst,class=SMALLCONST,delta=1,reloc=2,noexec",
    "\tpsect\tmediumconst,class=MEDIUMCONST,delta=1,reloc=2,noexec",
    "\tpsect\trbss,class=COMRAM,space=1,noexec",
    "\tpsect\tbss,class=RAM,space=1,noexec",
    "\tpsect\trdata,class=COMRAM,space=1,noexec",
    "\tpsect\tirdata,class=CODE,space=0,reloc=2,noexec",
    "\tpsect\tbss,class=RAM,space=1,noexec",
    "\tpsect\tdata,class=RAM,space=1,noexec",
    "\tpsect\tidata,class=CODE,space=0,reloc=2,noexec",
    "\tpsect\tnvrram,class=COMRAM,space=1,noexec",
    "\tpsect\tnvbit,class=COMRAM,bit,space=1,noexec",
    "\tpsect\ttemp,ovrld,class=COMRAM,space=1,noexec",
    "\tpsect\tstruct,ovrld,class=COMRAM,space=1,noexec",
    "\tpsect\trbit,class=COMRAM,bit,space=1,noexec",
    "\tpsect\tbigbss,class=BIGRAM,space=1,noexec",
    "\tpsect\tbigdata,class=BIGRAM,space=1,noexec",
    "\tpsect\tibigdata,class=CODE,space=0,reloc=2,noexec",
    "\tpsect\tfarbss,class=FARRAM,space=0,reloc=2,delta=1,noexec",
    "\tpsect\tnvFARRAM,class=FARRAM,space=0,reloc=2,delta=1,noexec",
    "\tpsect\tfardata,class=FARRAM,space=0,reloc=2,delta=1,noexec",
    "\tpsect\tifardata,class=CODE,space=0,reloc=2,delta=1,noexec",
    "",
    "\tpsect\treset_vec,class=CODE,delta=1,reloc=2",
    "\tpsect\tpowerup,class=CODE,delta=1,reloc=2",
    "\tpsect\tinit,class=CODE,delta=1,reloc=2",
    "\tpsect\ttext,class=CODE,delta=1,reloc=2",
    "GLOBAL\tintlevel0,intlevel1,intlevel2",
    "intlevel0:",
    "intlevel1:",
    "intlevel2:",
    "GLOBAL\tintlevel3",
    "intlevel3:",
    "\tpsect\tclrtext,class=CODE,delta=1,reloc=2",
    "",
};

// Written just for chips without a vector table, where kor18_psect_placement puts intcode and
// intcodelo at fixed vector addresses.
const char *const kInterruptPsects[] = {
    "\tpsect\tintcode,class=CODE,delta=1,reloc=2",
    "\tpsect\tintcode_body,class=CODE,delta=1,reloc=2",
    "\tpsect\tintcodelo,class=CODE,delta=1,reloc=2",
    "\tpsect\tintret,class=CODE,delta=1,reloc=2",
    "\tpsect\tintentry,class=CODE,delta=1,reloc=2",
    "\tpsect\tintsave_regs,class=BIGRAM,space=1",
    "",
};

// The psects the summaries describe.
struct KnownPsect {
  const char *name;
  const char *cls;
  // 1 for the bit psects, 2 for the others.
  uint32_t unit;
  const char *description;
  // NoIvt rows are left out on a chip with a vector table, Eedata rows on a chip without an eedata
  // space.
  enum { Always, NoIvt, Eedata } when;
};
const KnownPsect kKnownPsects[] = {
    {"stack", "STACK", 2, "Data stack space", KnownPsect::Always},
    {"rdata", "COMRAM", 2, "Near RAM initialized data", KnownPsect::Always},
    {"irdata", "CODE", 2, "Near RAM initialized data (ROM image)", KnownPsect::Always},
    {"rbss", "COMRAM", 2, "Near RAM variables", KnownPsect::Always},
    {"bss", "RAM", 2, "RAM variables", KnownPsect::Always},
    {"idata", "CODE", 2, "RAM initialized data (ROM image)", KnownPsect::Always},
    {"data", "RAM", 2, "RAM initialized data", KnownPsect::Always},
    {"rbit", "COMRAM", 1, "Bit variables", KnownPsect::Always},
    {"text", "CODE", 2, "Program and library code", KnownPsect::Always},
    {"ftext0", "CODE", 2, "Arithmetic routine code", KnownPsect::Always},
    {"init", "CODE", 2, "Initialization code", KnownPsect::Always},
    {"intentry", "CODE", 2, "Interrupt context entry code", KnownPsect::NoIvt},
    {"intcode", "CODE", 2, "Interrupt service routine", KnownPsect::NoIvt},
    {"intcode_body", "CODE", 2, "Interrupt service routine", KnownPsect::NoIvt},
    {"intret", "CODE", 2, "Interrupt context return code", KnownPsect::NoIvt},
    {"ctext", "CODE", 2, "Program and library code", KnownPsect::Always},
    {"powerup", "CODE", 2, "Power on reset code", KnownPsect::Always},
    {"vectors", "CODE", 2, "Rest vector", KnownPsect::Always},
    {"clrtext", "CODE", 2, "Memory clearing code", KnownPsect::Always},
    {"const", "CONST", 2, "Strings and constant data", KnownPsect::Always},
    {"struct", "COMRAM", 2, "Structure return area", KnownPsect::Always},
    {"intsave_r", "BIGRAM", 2, "Registers saved on interrupt", KnownPsect::Always},
    {"temp", "COMRAM", 2, "Temporary RAM data", KnownPsect::Always},
    {"eeprom_da", "EEDATA", 2, "User-programmed EEPROM data", KnownPsect::Eedata},
    {"config", "CONFIG", 2, "Device configuration words", KnownPsect::Always},
    {"idloc", "IDLOC", 2, "User ID registers", KnownPsect::Always},
    {"nvbit", "COMRAM", 1, "Persistent bit variables", KnownPsect::Always},
    {"bitnvCOMRAM", "COMRAM", 1, "Persistent bit variables", KnownPsect::Always},
    {"bitbssCOMRAM", "COMRAM", 1, "Bit variables", KnownPsect::Always},
    {"nvrram", "COMRAM", 2, "Persistent Near RAM variables", KnownPsect::Always},
    {"bigbss", "BIGRAM", 2, "Large RAM variables", KnownPsect::Always},
    {"bigdata", "BIGRAM", 2, "Large initialized RAM variables", KnownPsect::Always},
    {"ibigdata", "CODE", 2, "Large initialized RAM variables (ROM image)", KnownPsect::Always},
    {"ifardata", "CODE", 2, "Off-chip initialized variables (ROM image)", KnownPsect::Always},
    {"farbss", "FARRAM", 2, "Off-chip variables", KnownPsect::Always},
    {"fardata", "FARRAM", 2, "Off-chip initialized variables", KnownPsect::Always},
};

// Neither suffix is an ending of the other, so tgt_linker_abs_options can tell the two kinds of
// name apart by a single test.
bool symbolSuffixFilter(const char *name) {
  return cache_endsWith(name, "_absaddr") || cache_endsWith(name, "_absconstaddr");
}

bool orloFilter(const char *name) { return cache_startsWith(name, "orloabssec_"); }

// The STACK class of the stack space (made when missing).
mem_class *stackClass() {
  // A chip without a stack space gives null, and linker_stack_options then does nothing.
  mem_space *space = spaceNamed("stack");
  if (!space) return nullptr;
  return add_class(space, "STACK", 2, 0, 0, 0);
}

}  // namespace

void kor18_link_reset(void) { k18link = Kor18LinkState{}; }

void tgt_codegen_options(ArgList *list) {
  // The option grants the use of the instruction, so it is passed when the erratum is absent.
  if (!(dopt.errata & ERRATA_LFSR)) arglist_add(list, "-MLFSROK");
  // The rule makes double 32 bits whatever size the options hold, so either condition is enough.
  bool rule = kor18_mintvg_sizes();
  if (rule || dopt.double_size == SIZE_32) arglist_add(list, "-MIEEE_DBL");
  if (dopt.float_size == SIZE_32) arglist_add(list, "-MIEEE_FLT");
  if (dopt.opt & OPT_SPEED)
    arglist_add(list, "-MSPEEDOPT");
  else if (dopt.opt & OPT_SPACE)
    arglist_add(list, "-MSPACEOPT");
  if (dopt.emi & EMI_WORDWRITE) arglist_add(list, "-MEMI_WORD");
  if (dopt.debugger & DEBUGGER_VOLTRIX) arglist_add(list, "-PVOLTRIX=257");
  // The code pointer size goes over in bytes: 2 for 16 bits, 3 otherwise.
  arglist_addf(list, "-Pcp=%u", dopt.cp == CP_16 ? 2u : 3u);
  arglist_addf(list, "-Perrata=0x%llX", static_cast<unsigned long long>(dopt.errata));
  if (drv.chip) {
    mem_class *abs1 = kor18_find_class("ABS1");
    uint32_t ramTop = abs1 ? class_top(abs1) : 0;
    // The size is passed just when the top of the class differs from the chip's own figure; the
    // program memory below is treated alike.
    if (abs1 && ramTop != drv.chip->c_ramsize) arglist_addf(list, "-Pramsize=0x%X", ramTop);
    mem_class *code = kor18_find_class("CODE");
    uint32_t romTop = code ? class_top(code) : 0;
    if (code && romTop != drv.chip->c_romtop) arglist_addf(list, "-Promsize=0x%X", romTop);
  }
  if (dopt.ptr) arglist_add(list, "-Pptr");
}

// Builds the name from the options for the two standard libraries and leaves other names to
// tgt_runtime_library_name. A 32-bit double, a 24-bit float and no speed optimisation turn
// kor18-stdlib into "kor18-stdlib-mvn-d32-f24-sz".
const char *tgt_std_libraries(const char *base) {
  bool d32 = kor18_mintvg_sizes() || dopt.double_size == SIZE_32;
  if (strcmp(base, "kor18-stdlib") != 0 && strcmp(base, "kor18-intlib") != 0)
    return tgt_runtime_library_name(base);
  const char *speed = (dopt.opt & OPT_SPEED) ? "-sp" : "-sz";
  // In this mode the code pointer size takes the place of the double and float sizes in the name,
  // as in "kor18-stdlib-orlo-p24-sz".
  if (tgt_orlo_mode())
    return cache_printf("%s-orlo%s%s", base, dopt.cp == CP_16 ? "-p16" : "-p24", speed);
  return cache_printf("%s-mvn%s%s%s", base, d32 ? "-d32" : "-d24",
                      dopt.float_size == SIZE_32 ? "-f32" : "-f24", speed);
}

vector *tgt_codegen_libraries(void) {
  // The peripheral library depends on the chip, so without one there is nothing to name, even if
  // the option is on.
  if (!(dopt.runtime & RUNTIME_PLIB) || !drv.chip) return nullptr;
  vector *v = vec_new();
  vec_add(v, kor18_plib_file());
  return v;
}

int tgt_codegen_extra(ArgList *) { return 0; }

vector *tgt_link_extra_objects(void) { return nullptr; }

vector *tgt_link_extra_libraries(void) { return nullptr; }

const char *tgt_runtime_library_name(const char *suffix) {
  bool lfsr = (dopt.errata & ERRATA_LFSR) != 0, b4000 = (dopt.errata & ERRATA_4000) != 0;
  // The digit encodes the two errata: 4 for both, 0 for LFSR alone, 6 for 4000 alone, 2 for
  // neither. With neither, a 32-bit double and the suffix "plib" the name is "kor82ldplib".
  char digit = lfsr && b4000 ? '4' : lfsr ? '0' : b4000 ? '6' : '2';
  return cache_printf("kor8%cl%c%s", digit, dopt.double_size == SIZE_32 ? 'd' : '-', suffix);
}

// Takes over findings from the summary. Errata bits are added to the options and not cleared here,
// and tgt_hexweave_options later turns them into search options; the setjmp flag decides a source
// of pass 1. Other names are ignored.
void tgt_summary_flag(const char *name, const char *value) {
  if (!strcmp(name, "any_errata___")) {
    if (!strcmp(value, "bsr15")) dopt.errata |= ERRATA_BSR15;
    if (!strcmp(value, "bsr63")) dopt.errata |= ERRATA_BSR63;
  } else if (!strcmp(name, "any_setjmp___")) {
    k18link.setjmp = strcmp(value, "0") != 0;
  }
}

// Pass 0 gives the profiling or debugger sources, pass 1 the setjmp source, which needs the flag
// from tgt_summary_flag first. Profiling is tested first, so with both options on the debugger
// sources are not added.
std::vector<SupportSource> tgt_support_sources(int pass) {
  std::vector<SupportSource> out;
  auto add = [&out](const char *name) { out.push_back({reg_mkpath(REG_SOURCES, name), false}); };
  if (pass == 0 && (dopt.runtime & RUNTIME_FLP)) {
    add("kor18/profile/__flp_kor18_data.c");
    add("kor18/profile/__flp_kor18_send_entry.as");
    add("kor18/profile/__flp_kor18_send_exit.as");
    // The list holds assembler sources, and this switches on preprocessing for them.
    dopt.preprocess_asm = 1;
  } else if (pass == 0 && (dopt.debugger & DEBUGGER_VOLTRIX) && drv.chip &&
             !(drv.chip->c_arch && (drv.chip->c_arch->a_mask & 768))) {
    add("kor18/voltrix/__mvaintpri.as");
    add("kor18/voltrix/__mvdata.c");
    add("kor18/voltrix/__mvdorlo.c");
    dopt.preprocess_asm = 1;
  } else if (pass == 1 && k18link.setjmp && (dopt.runtime & (RUNTIME_CLIB | RUNTIME_C90LIB))) {
    add("kor18/__setjmp.c");
  }
  return out;
}

// Writes the start-up source from the top: symbols and psects, the reset vector, the stack, then
// the code at start. It reads psect sizes from the symbol table and the stack range from k18link,
// so its output changes as the links supply them. A chip must be set.
void tgt_write_startup(FILE *f, bool prelink) {
  (void)prelink;
  const chip_info *ci = drv.chip;
  fprintf(f, "\tprocessor\t%s\n", ci->c_name);
  fprintf(f, "\tinclude \"%s.cgen.inc\"\n\n",
          cache_joinPath(cache_joinPath(reg_mkpath(REG_INCLUDE, ""), "proc"), lowerChip()));
  if (chip_hasExtMem(ci))
    fprintf(f, "GLOBAL ___extmem_base\n___extmem_base EQU %lu\n\n",
            static_cast<unsigned long>(ci->c_extmem.lo));
  if (dopt.runtime & RUNTIME_FLP)
    fprintf(f, "\tGLOBAL\t_HAS_FUNCTIONLEVELPROF_\n\t_HAS_FUNCTIONLEVELPROF_\tequ\t1\n");
  // The label marks the place of the checksum; nothing is reserved here, and the placement options
  // give the psect its address.
  if (dopt.checksum)
    fprintf(f,
            "\tPSECT\tchecksum,class=CODE,space=0,noexec\n\tGLOBAL\t__checksum0\n__checksum0:\n\n");
  if (dopt.serial)
    fprintf(f, "\tPSECT\tserial,class=CODE,space=0,noexec\n\tGLOBAL\t__serial0\n__serial0:\n\n");
  fprintf(f, "\tGLOBAL\t_main,start\n\tFNROOT\t_main\n\n\tkor18cxx\tequ\t1\n\n");
  if (chip_isJ(ci)) fprintf(f, "\tpsect\tjflash_buffer,class=CODE,space=0,noexec\n");
  for (const char *line : kDataPsects) fprintf(f, "%s\n", line);
  fprintf(f,
          "\tpsect\tconfig,class=CONFIG,delta=1,space=%d,noexec\n\tpsect\tidloc,class=IDLOC,"
          "delta=1,space=%d,noexec\n",
          4, 5);
  if (!hasIvt())
    for (const char *line : kInterruptPsects) fprintf(f, "%s\n", line);
  if (spaceNamed("eedata")) fprintf(f, "\tpsect\teeprom_data,class=EEDATA,delta=1,noexec\n");
  // The same test in kor18_psect_placement decides whether the psect is placed, so the two must
  // agree.
  if (hasFree("SMALLCONST"))
    fprintf(f, "\tpsect\tsmallconst\n\tGLOBAL\t__smallconst\n__smallconst:\n");
  if (hasFree("MEDIUMCONST"))
    fprintf(f, "\tpsect\tmediumconst\n\tGLOBAL\t__mediumconst\n__mediumconst:\n");
  // The ramtop psect holds no data; its label gets its value from the address that the placement
  // options compute.
  fprintf(f,
          "\tPSECT\tramtop,class=RAM,noexec\n\tGLOBAL\t__S1\t\t\t; top of RAM usage\n\tGLOBAL\t"
          "__ramtop\n\tGLOBAL\t__LRAM,__HRAM\n__ramtop:\n\n");

  // Computed afresh on each call from the psect sizes, before writeStack and the placement read
  // it. A vector table replaces the two level bits with 4.
  k18link.interrupt_levels = 0;
  if (symt_psect_size("intcode") != 0) k18link.interrupt_levels |= 2;
  if (symt_psect_size("intcodelo") != 0) k18link.interrupt_levels |= 1;
  if (hasIvt()) k18link.interrupt_levels = 4;

  fprintf(f, "\tpsect\treset_vec\nreset_vec:\n");
  // One nop at most is written, even when a debugger and the reset erratum both ask for it. A
  // debugger setting of 0 counts as no debugger.
  if (!(dopt.debugger & DEBUGGER_NONE) && dopt.debugger != 0)
    fprintf(f, "\tnop\t; NOP inserted due to debugger requirements\n\n");
  else if (dopt.errata & ERRATA_RESET)
    fprintf(f, "\tnop\t; NOP for reset vector (precedes GOTO instruction)\n");
  // Records whether a goto was written, so that the remark about missing interrupts below does not
  // appear twice.
  bool jumped = false;
  if (symt_psect_size("powerup") != 0) {
    fprintf(f,
            "\tglobal powerup\n\n; Power-up routine detected. Jumping to powerup - assumes "
            "powerup will jump back to start\n\tgoto\tpowerup\n");
    jumped = true;
  } else {
    fprintf(f, "\t; No powerup routine\n");
    // With interrupt code the vectors lie between the reset vector and init, so a jump is needed.
    // Without it and without the download option, execution runs on from reset_vec into init,
    // which the placement puts directly behind when the psects between are empty.
    if (k18link.interrupt_levels || (dopt.runtime & RUNTIME_DOWNLOAD)) {
      fprintf(f, "\tglobal start\n\n; jump to start\n\tgoto start\n");
      jumped = true;
    } else {
      fprintf(f, "\t; No interrupt routine\n");
    }
  }
  if (jumped && k18link.interrupt_levels == 0) fprintf(f, "\t; No interrupt routine\n");
  mem_class *comram = kor18_find_class("COMRAM");
  // One past the last address of the class: a top of 5Fh gives 96. Without the class the symbol is
  // 0.
  fprintf(f, "\tGLOBAL __accesstop\n__accesstop EQU %u\n", comram ? class_top(comram) + 1 : 0u);
  writeStack(f);
  fprintf(f, "\n\n\tpsect\tinit\nstart:\n");
  // The stack pointer starts at the low end of the range. It is loaded just for reentrant
  // programs, and only once the range is known; with the LFSR erratum the two halves are moved in
  // separately instead of by lfsr.
  if (k18link.stack_known && feature_summary.reentrant) {
    if (dopt.errata & ERRATA_LFSR)
      fprintf(f, "\tmovlw\tlow(%lu)\n\tmovwf\tfsr%dl\n\tmovlw\thigh(%lu)\n\tmovwf\tfsr%dh\n",
              static_cast<unsigned long>(k18link.stack_lo), 1,
              static_cast<unsigned long>(k18link.stack_lo), 1);
    else
      fprintf(f, "\tlfsr\t%d,%lu\n", 1, static_cast<unsigned long>(k18link.stack_lo));
  }
  fprintf(f,
          "\tglobal start_initialization\n\tgoto start_initialization\t;jump to C runtime "
          "clear & initialization\n");
}

// Used by both links. The config and idloc options come before the test of the C link option, so
// they apply without it too; the remaining placements need it.
void kor18_psect_placement(ArgList *list) {
  if (dopt.pragmaconfig & PRAGMACONFIG_DRIVER) arglist_add_option(list, "-pconfig=CONFIG");
  if (mem_space *idloc = spaceNamed("idloc")) {
    arglist_add_class_options(idloc, list);
    if (dopt.pragmaconfig & PRAGMACONFIG_DRIVER) arglist_add_option(list, "-pidloc=IDLOC");
  }
  if (!(dopt.runtime & RUNTIME_CLINK)) return;
  // The offset moves the reset vector and both interrupt vectors together.
  unsigned long o = dopt.codeoffset_given ? dopt.codeoffset : 0;
  // The high-priority vector lies 8 and the low-priority one 18h above the reset vector. With an
  // offset of 1000h and both levels in use, reset_vec is at 1000h, intcode at 1008h and intcodelo
  // at 1018h. A level not in use gets no address of its own and just follows the psect before it.
  switch (k18link.interrupt_levels) {
    case 0:
      arglist_add_optionf(list, "-preset_vec=0%lXh,intcode,intcodelo,powerup,init", o);
      break;
    case 1:
      arglist_add_optionf(list, "-preset_vec=0%lXh,intcode,intcodelo=0%lxh,powerup,init", o,
                          o + 0x18);
      break;
    case 2:
      arglist_add_optionf(list, "-preset_vec=0%lXh,intcode=0%lXh,intcodelo,powerup,init", o, o + 8);
      break;
    case 3:
      arglist_add_optionf(list, "-preset_vec=0%lXh,intcode=0%lXh,intcodelo=0%lxh,powerup,init", o,
                          o + 8, o + 0x18);
      break;
    // With a vector table just the reset vector is fixed; powerup may go anywhere in CODE, with
    // init behind it.
    default:
      arglist_add_optionf(list, "-preset_vec=0%lXh", o);
      arglist_add_option(list, "-ppowerup=CODE,init");
      break;
  }
  uint32_t bigTop = highestFree("BIGRAM");
  // Rounds up to a multiple of 100h: F60h becomes 1000h, and 1000h stays as it is. For a top of 0
  // the unsigned arithmetic wraps round and gives 0 again.
  arglist_add_optionf(list, "-pramtop=0%Xh", ((bigTop - 1u) | 0xFFu) + 1u);
  if (hasFree("SMALLCONST")) arglist_add_option(list, "-psmallconst=SMALLCONST");
  if (hasFree("MEDIUMCONST")) arglist_add_option(list, "-pmediumconst=MEDIUMCONST");
  arglist_add_option(list, "-pconst=CONST");
  // The placements below name FARRAM on all chips, so a chip without the class gets an
  // empty-looking one from 0 to 0.
  if (!drv.code_space || !find_class(drv.code_space, "FARRAM"))
    arglist_add_option(list, "-AFARRAM=00h-00h");
  if (mem_space *eedata = spaceNamed("eedata")) {
    if (mem_class *ee = find_class(eedata, "EEDATA")) {
      const char *spec = class_range_spec(ee, "-A", "EEDATA");
      if (*spec) arglist_add_option(list, spec);
    }
    arglist_add_option(list, "-peeprom_data=EEDATA");
  }
  // Lies two erase blocks below the address 9 above the program memory top: a top of 1FFF7h and
  // blocks of 1024 bytes give 20000h less 800h, that is 1F800h.
  if (chip_isJ(drv.chip))
    arglist_add_optionf(list, "-pjflash_buffer=0%Xh",
                        drv.chip->c_romtop + 1 + 8 - 2 * drv.chip->c_flashErase);
  arglist_add_option(list, "-prdata=COMRAM,nvrram=COMRAM,nvbit=COMRAM,rbss=COMRAM,rbit=COMRAM");
  arglist_add_option(list, "-pfarbss=FARRAM,fardata=FARRAM,nvFARRAM=FARRAM");
  arglist_add_option(list, "-pintsave_regs=BIGRAM,bigbss=BIGRAM,bigdata=BIGRAM");
  // The symbol's value is a bank number, used just when the chip's bank select bits can hold it:
  // with 4 bits, 0 to 15. Otherwise no bank is given for data.
  if (symt_has_symbol("__Odata")) {
    uint64_t n = symt_symbol_value("__Odata");
    if (drv.chip->c_bsrbits < 32 && n < (1ull << drv.chip->c_bsrbits))
      arglist_add_optionf(list, "-pdata=BANK%u", static_cast<unsigned>(n));
  }
  arglist_add_option(list, "-pbss=RAM");
  arglist_add_option(list, "-pidata=CODE,irdata=CODE,ibigdata=CODE,ifardata=CODE");
  if (dopt.checksum) arglist_add_optionf(list, "-pchecksum=0%lXh", dopt.checksum_fields.dest);
  if (dopt.serial) {
    // The address is the hexadecimal number after the @ sign; without the sign it stays 0.
    unsigned long address = 0;
    if (const char *at = strchr(dopt.serial, '@')) address = strtoul(at + 1, nullptr, 16);
    arglist_add_optionf(list, "-pserial=0%lXh", address);
  }
  // In the final link a symbol such as orloabssec_foo with the value 2000h places psect foo at
  // 2000h. Names whose psect does not exist are passed over.
  if (k18link.final_placement && tgt_orlo_mode()) {
    symt_set_filter(orloFilter);
    symt_iterate(SYMT_RESET);
    while (const char *name = symt_iterate(SYMT_NEXT)) {
      const char *psect = name + strlen("orloabssec_");
      if (symt_has_psect(psect))
        arglist_add_optionf(list, "-p%s=0%lXh", psect,
                            static_cast<unsigned long>(symt_symbol_value(name)));
    }
    // The filter belongs to the symbol table, so it has to be removed or it would affect later
    // walks.
    symt_set_filter(nullptr);
  }
}

void tgt_prelink_psect_options(ArgList *list) { kor18_psect_placement(list); }

void tgt_linker_psect_options(ArgList *list) {
  // Must be set before the call below, which tests it.
  k18link.final_placement = true;
  kor18_psect_placement(list);
  if (!(dopt.runtime & RUNTIME_CLINK)) return;
  // Parameters go either to COMRAM or to a bank of their own; a bank value of 3 gives
  // "-pparam3=BANK3".
  if (symt_symbol_value("___rparam_used") != 0) {
    arglist_add_option(list, "-prparam=COMRAM");
    return;
  }
  unsigned long b = static_cast<unsigned long>(symt_symbol_value("___param_bank"));
  arglist_add_optionf(list, "-pparam%lu=BANK%lu", b, b);
}

// The STACK class gets the free BANK ranges of the prelink; its largest
// free block (or, when none is free, its first range) becomes the stack and
// the class's only range.
void linker_stack_options(ArgList *list) {
  mem_class *stack = stackClass();
  if (!stack) return;
  uint32_t lo = 0, hi = 0;
  // Receives candidate ranges and keeps those of BANK classes. Ranges hold 32-bit addresses, so a
  // range ending above that is dropped rather than cut short.
  auto bankRange = [stack](const char *cls, uint64_t low, uint64_t high) {
    if (cache_startsWith(cls, "BANK") && high <= 0xFFFFFFFFu)
      add_class_range(stack, 0, static_cast<uint32_t>(low), static_cast<uint32_t>(high), 0);
  };
  if (!largest_stack_block(stack, bankRange, &lo, &hi)) {
    // No free block and no range either leaves the stack unknown, and no option is added.
    if (!stack->cl_ranges) return;
    lo = stack->cl_ranges->lo;
    hi = stack->cl_ranges->hi;
  }
  k18link.stack_known = true;
  k18link.stack_lo = lo;
  k18link.stack_hi = hi;
  // The bounds were copied out before this, since the fallback reads them from the list freed
  // here. The pointer is cleared so that the new range starts a fresh list.
  free_ranges(stack->cl_ranges);
  stack->cl_ranges = nullptr;
  add_class_range(stack, 0, k18link.stack_lo, k18link.stack_hi, 0);
  stack_block_options(list, k18link.stack_lo, k18link.stack_hi);
}

// The first call just records that the prelink has passed. Later calls place the stack and then
// the psects with absolute addresses, so skipping the prelink call would lose the placements of
// the final link.
void tgt_linker_abs_options(ArgList *list) {
  if (!k18link.abs_called) {
    k18link.abs_called = true;
    return;
  }
  linker_stack_options(list);
  symt_set_filter(symbolSuffixFilter);
  symt_iterate(SYMT_RESET);
  while (const char *name = symt_iterate(SYMT_NEXT)) {
    bool constant = cache_endsWith(name, "_absconstaddr");
    size_t stem = strlen(name) - strlen(constant ? "_absconstaddr" : "_absaddr");
    // The suffix is cut off and replaced by the psect's ending: foo_absaddr with the value 400h
    // gives "-pfoo_text=400h", and foo_absconstaddr would place foo_const.
    arglist_add_optionf(list, "-p%.*s%s=%lXh", static_cast<int>(stem), name,
                        constant ? "_const" : "_text",
                        static_cast<unsigned long>(symt_symbol_value(name)));
  }
  symt_set_filter(nullptr);
}

void tgt_hexweave_options(ArgList *list) {
  if (!drv.chip) return;
  uint32_t romTop = drv.chip->c_romtop;
  uint32_t codeTop = highestFree("CODE");
  // The ROM top is the last address, while the class top may be one past it, so that difference
  // alone changes nothing: 7FFFh and 8000h give 7FFFh. A class reaching further sets the limit
  // instead.
  unsigned long t = codeTop > romTop + 1 ? codeTop : romTop;
  // The two BSR bits may come from tgt_summary_flag, so the summary has to be read before these
  // options are built.
  if (dopt.errata & ERRATA_BSR15) arglist_addf(list, "-find=010F@0-0x%lX/2wtMOVLB#15", t);
  if (dopt.errata & ERRATA_BSR63) arglist_addf(list, "-find=013F@0-0x%lX/2wtMOVLB#63", t);
  if (dopt.runtime & RUNTIME_DOWNLOAD) arglist_addf(list, "-FILL=0xFF@0:0x%lX,data", t);
  if (chip_isJ(drv.chip))
    arglist_addf(list, "-break=%X", romTop + 1);
  else
    arglist_add(list, "-break=300000");
}

unsigned tgt_hexweave_core_param(void) { return 0; }

void tgt_objhexer_options(ArgList *list, uint64_t format) {
  if (!(format & OUTPUT_BINARY)) return;
  if (!dopt.fill) {
    arglist_add(list, "-F0FFFFh");
    return;
  }
  // Just the value before the @ sign is used, cut to eight characters: "FF@0:100" gives "-F0FFh".
  std::string value(dopt.fill, strcspn(dopt.fill, "@"));
  if (value.size() > 8) value.resize(8);
  arglist_addf(list, "-F0%sh", value.c_str());
}

// The formats are separate bits, so one call may add both options.
void tgt_debugconv_options(ArgList *list, uint64_t format) {
  if (format & OUTPUT_COFF) arglist_add(list, "-k");
  if (format & OUTPUT_ELF) arglist_add(list, "--dwarf-addr-size=3");
}

void tgt_default_psects(void) {
  // Makes the STACK class first; otherwise the search below could miss it and the stack row would
  // be skipped.
  stackClass();
  bool eedata = spaceNamed("eedata") != nullptr;
  for (const KnownPsect &p : kKnownPsects) {
    if (p.when == KnownPsect::NoIvt && hasIvt()) continue;
    if (p.when == KnownPsect::Eedata && !eedata) continue;
    mem_class *cls = find_class_any_space(drv.spaces, p.cls);
    // Rows whose class the chip lacks are skipped, so one table serves all chips.
    if (!cls) continue;
    psect_entry *e = add_psect(class_psects(cls), p.name, p.unit, p.description, 0, 0, 0);
    (void)e;
  }
}

// Marks the psect's addresses in its memory space. False means the psect names no class or one the
// chip lacks.
bool tgt_obj_psect(ObjScanPsect *psect) {
  if (!psect->cls) return false;
  mem_class *cls = find_class_any_space(drv.spaces, psect->cls);
  if (!cls) return false;
  // An empty psect is accepted but adds no range, because its last address would come out below
  // its start.
  if (psect->size == 0) return true;
  uint32_t last = psect->start + psect->size - 1;
  // Classes of one space can cover the same addresses, so the range goes to all of them, not just
  // to the psect's own class. A start of 100h and a size of 20h give 100h to 11Fh.
  for (mem_class *c = cls->cl_space->ms_classes; c; c = c->cl_next)
    add_class_range(c, 1, psect->start, last, 0);
  return true;
}

void tgt_summary_classes(void) {
  if (drv.data_space)
    if (mem_class *sfr = find_class(drv.data_space, "SFR")) remove_class(drv.data_space, sfr);
  // The stack is left out of the summary when the program is not reentrant and the compiled stack
  // is selected.
  mem_space *stack = spaceNamed("stack");
  if (stack && !feature_summary.reentrant && (dopt.stack & STACK_COMPILED))
    summary_leave_out(stack);
}

void tgt_after_link(void) {}

// A configuration word: psect config (offset from CFGMEM) or idloc (from
// USERIDMEM), a word directive for a mask above one byte.
void tgt_config_word(FILE *f, uint64_t address, uint64_t mask, uint64_t value) {
  const chip_info *ci = drv.chip;
  bool id = chip_inUserID(ci, static_cast<uint32_t>(address));
  // The org is relative to the area's start: with configuration memory from 300000h, address
  // 300006h gives an offset of 6.
  uint64_t base = id ? ci->c_useridmem.lo : ci->c_cfgmem.lo;
  fprintf(f, "\tpsect %s\t\n\t\torg 0x%llX\n\t\td%c 0x%llX\n", id ? "idloc" : "config",
          static_cast<unsigned long long>(address - base), mask > 0xFF ? 'w' : 'b',
          static_cast<unsigned long long>(value));
}

// The byte-wide mask selects the db directive, so a blank is a single FFh byte.
void tgt_config_blank(FILE *f, uint64_t address) { tgt_config_word(f, address, 0xFF, 0xFF); }

// For user ID registers the layout turns on the same mask limit as the choice between db and dw in
// tgt_config_word; change the two together.
void tgt_config_layout(cfg_register *reg) {
  if (!chip_inUserID(drv.chip, static_cast<uint32_t>(reg->address)))
    config_set_layout(2, 1, 2);
  else if (reg->mask < 0x100)
    config_set_layout(1, 1, 1);
  else
    config_set_layout(1, 2, 2);
}
