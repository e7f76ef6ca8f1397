// setup: the mid-range target's set-up, once per compilation before any
// code is generated: the core of the device, the chip options, which
// memory classes become variable spaces and how each is shaped (COMMON
// with the btemp work area at its top, the banks in their placement order,
// the special-function registers, EEPROM), the run-time routines the
// library scan must see, the allocator's register sets, and the mode bits
// and macros of the assembly header.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "alert.h"
#include "bitset.h"
#include "chip.h"
#include "chipinfo.h"
#include "lists.h"
#include "msgids.h"
#include "stringcache.h"
#include "vector.h"
#include "zvdebug.h"

#include "cg_emit.h"
#include "cg_md.h"
#include "cg_regs.h"
#include "cg_run.h"
#include "cg_symbol.h"
#include "cg_type.h"
#include "cg_varspace.h"
#include "interrupts.h"
#include "mach.h"
#include "midrange.h"
#include "pcode.h"
#include "pragma.h"

MidrangeState midrange;

namespace {

enum : uint32_t { PROGRAM_MEMORY = 0, DATA_MEMORY = 1, EEPROM_MEMORY = 3 };

constexpr uint32_t KIND_EEPROM = 0x2000;  // psect-kind marker of EEPROM spaces
constexpr uint32_t KIND_BIGRAM = 0x4000;  // psect-kind marker of BIGRAM spaces
constexpr uint32_t SPACE_SFR = 0x40;      // v_flags: special-function registers

// Registers of the register block.
constexpr uint32_t REG_FSR1L = 4, REG_FSR1H = 5;
constexpr uint32_t REG_BTEMP0 = 11, REG_BTEMP2 = 13, REG_BTEMP8 = 19, REG_LAST_BTEMP = 54;
constexpr uint32_t REG_LTEMP3 = 73;
constexpr uint32_t FIRST_TEMP_CLASS = 89, LAST_TEMP_CLASS = 93, CLASS_LONGS = 92;

bool startsWith(const char *text, const char *prefix) {
  return strncmp(text, prefix, strlen(prefix)) == 0;
}

bool is(const char *text, const char *name) { return strcmp(text, name) == 0; }

uint32_t spaceOf(const mem_class *cls) {
  return cls->cl_space != nullptr ? cls->cl_space->ms_id : 0;
}

bool softwareStack(void) {
  return (cg_run.data_stack_model & (STACK_HYBRID | STACK_REENTRANT)) != 0;
}

vector *listOf(vector *&list) {
  if (list == nullptr) list = vec_new();
  return list;
}

void markKinds(CgVarspace *vs, uint32_t bits) {
  CgPsect *psects[] = {vs->v_bss, vs->v_data, vs->v_idata, vs->v_nv};
  for (CgPsect *p : psects)
    if (p != nullptr) p->pd_kind |= bits;
}

// The registers the allocator may not hand out (btemp bytes beyond the
// reserved area, and those of the register-set set-up).
bitset *excluded;

void exclude(uint32_t reg) { bitset_add(&excluded, reg); }

bool hasInterruptFunction(void) {
  vector *isrs = int_getAllISRs();
  bool any = vec_size(isrs) != 0;
  vec_destroy(isrs);
  return any;
}

// The btemp area at the top of COMMON: 2 bytes under the compiled stack
// (btemp+0 and btemp+1, which the start-up code and the interrupt entry
// use), 12 under a software stack, whose temporaries live there.
void reserveBtemp(CgVarspace *vs) {
  MidrangeState &m = midrange;
  if (mr_isBaseline()) {
    uint32_t size = vs->v_size >= 8 ? 8 : vs->v_size >= 5 ? 4 : vs->v_size;
    if (vs->v_size >= 5 && vs->v_size < 8 && !cg_run.featurePass &&
        !(cg_run.addrqualMode & (ADDRQUAL_REQUEST | ADDRQUAL_REQUIRE)))
      size = vs->v_size;
    if (vs->v_size < 4) vs->v_index = 500;
    m.btempSize = size;
    for (uint32_t k = size; k < 12; ++k) exclude(REG_BTEMP0 + k);
  } else if (softwareStack()) {
    m.btempSize = 12;
  } else {
    m.btempSize = 2;
    if (mr_isEnhanced()) {
      exclude(REG_BTEMP0);
      exclude(REG_BTEMP0 + 1);
    }
    for (uint32_t k = 2; k < 12; ++k) exclude(REG_BTEMP0 + k);
  }
  // A COMMON space smaller than the area is used up by it.
  if (m.btempSize > vs->v_size) m.btempSize = vs->v_size;
  if (!mr_isBaseline() && (cg_run.runtime & RT_FLP) && vs->v_size - m.btempSize >= 4)
    vs->v_size -= 4;
  vs->v_size -= m.btempSize;
  m.btempBase = vs->v_start + vs->v_size;
  m.btempReserved = true;
}

void setupData(CgVarspace *vs, mem_class *cls) {
  if (is(cls->cl_name, "COMMON")) {
    vs->v_index = 0;
    vs->v_bank = -1;
    vs->v_quals = static_cast<uint32_t>(QUAL_NEAR);
    if (vs->v_unitbits != 1) reserveBtemp(vs);
    return;
  }
  int32_t bank = vs->v_bank;
  vs->v_index = bank >= -1 ? static_cast<uint32_t>(bank + 1) : 200;
  if (bank == 2 && !mr_isEnhanced()) vs->v_index = 5;
  static const uint64_t bankQuals[] = {MR_QUAL_BANK0, MR_QUAL_BANK1, MR_QUAL_BANK2, MR_QUAL_BANK3};
  if (bank >= 0 && bank < 4) vs->v_quals = static_cast<uint32_t>(bankQuals[bank]);
}

}  // namespace

// ---------------------------------------------------------------------------
// The device's core

MrCore mr_core(void) {
  if (midrange.core != MrCore::NONE || cg_run.chip == nullptr) return midrange.core;
  const chip_info *ci = cg_run.chip;
  if (isKOR12IE(ci))
    midrange.core = MrCore::KOR12IE;
  else if (isKOR12E(ci))
    midrange.core = MrCore::KOR12E;
  else if (isKOR12(ci))
    midrange.core = MrCore::KOR12;
  else if (isKOR14EFamily(ci))
    midrange.core = MrCore::KOR14E;
  else if (isKOR14(ci))
    midrange.core = MrCore::KOR14;
  return midrange.core;
}

bool mr_isBaseline(void) {
  MrCore c = mr_core();
  return c == MrCore::KOR12 || c == MrCore::KOR12E || c == MrCore::KOR12IE;
}

bool mr_isEnhanced(void) { return mr_core() == MrCore::KOR14E; }

uint32_t mr_bankCount(void) {
  const chip_info *ci = cg_run.chip;
  return ci != nullptr && ci->c_banks != 0 ? ci->c_banks : 1;
}

uint32_t mr_bankSize(void) { return mr_isBaseline() ? 32 : 128; }

uint32_t mach_numBanks(void) { return mr_bankCount(); }

bool mr_writing(void) { return !cg_run.codeOutputOff && !cg_run.featurePass; }

uint32_t mach_bitCount(uint32_t value) {
  uint32_t n = 0;
  while (value != 0) {
    ++n;
    value >>= 1;
  }
  return n;
}

// ---------------------------------------------------------------------------
// Chip set-up and options

void mach_chipSetup(void) {
  chip_info *ci = cg_run.chip;
  if (ci == nullptr) return;
  midrange.core = MrCore::NONE;
  mr_core();
  midrange.bankSelMask = chip_bankSelMask(ci);
  DB_ASSERT((midrange.bankSelMask & ~0xFFu) == 0);
}

void mach_chipOptions(vector *options) {
  for (uint32_t i = 0; i < vec_size(options); ++i) {
    const char *word = static_cast<const char *>(vec_elementAt(options, i));
    if (strncmp(word, "VOLTRIX=", 8) != 0) {
      alert_msg(msg::bad_format_for_p_option);
      continue;
    }
    midrange.voltrixValue = static_cast<int32_t>(strtol(word + 8, nullptr, 10));
    midrange.voltrixGiven = true;
  }
}

// ---------------------------------------------------------------------------
// Variable spaces

bool mach_isVarMemory(mem_class *cls) {
  if (is(cls->cl_name, "RAM")) return false;
  uint32_t space = spaceOf(cls);
  return space == DATA_MEMORY || space == EEPROM_MEMORY;
}

bool mach_hasBitSpace(mem_class *cls) {
  const char *name = cls->cl_name;
  if (startsWith(name, "ABS") || is(name, "RAM") || is(name, "BIGRAM")) return false;
  return spaceOf(cls) == DATA_MEMORY;
}

bool mach_setupVarspace(CgVarspace *vs, mem_class *cls) {
  MidrangeState &m = midrange;
  const char *name = vs->v_name;
  uint32_t space = spaceOf(cls);
  if (space == EEPROM_MEMORY) {
    CgPsect *psects[] = {vs->v_bss, vs->v_data, vs->v_nv};
    for (CgPsect *p : psects) {
      if (p == nullptr) continue;
      p->pd_kind |= KIND_EEPROM;
      p->pd_delta = 2;
      p->pd_flags = cache_printf("class=%s,space=%d,delta=%d,noexec", cls->cl_name, 3, 2);
    }
    if (vs->v_idata != nullptr) vs->v_idata->pd_kind |= KIND_EEPROM;
    vs->v_cstack = nullptr;
    vs->v_quals |= static_cast<uint32_t>(MR_QUAL_EEPROM);
  }
  if (startsWith(name, "SFR") || startsWith(name, "BITSFR")) {
    vs->v_flags |= VS_NOPLACE | SPACE_SFR;
    vs->v_cstack = nullptr;
    vs->v_parent = cg_spaces.data;
    vec_add(listOf(m.sfrSpaces), vs);
  }
  if (vs->v_unitbits == 1) vs->v_cstack = nullptr;
  if (startsWith(name, "BIGRAM")) {
    vs->v_flags |= VS_BIGRAM;
    vs->v_cstack = nullptr;
    vs->v_parent = cg_spaces.data;
    markKinds(vs, KIND_BIGRAM);
    vec_add(listOf(m.bigramSpaces), vs);
  }
  if (space == DATA_MEMORY) {
    if (startsWith(cls->cl_name, "ABS") || startsWith(cls->cl_name, "RAM")) return false;
    setupData(vs, cls);
  }
  if (vs->v_size != 0 && vs->v_bank >= -1 && !(vs->v_flags & VS_NOPLACE)) {
    if (vs->v_size > m.maxBankSize) m.maxBankSize = vs->v_size;
    if (m.topBankSpace == nullptr || m.topBankSpace->v_bank < vs->v_bank) m.topBankSpace = vs;
  }
  if (space == PROGRAM_MEMORY) vs->v_quals |= static_cast<uint32_t>(MR_QUAL_CONST);
  if (vs->v_idata != nullptr && (vs->v_idata->pd_kind & 0xFFF) == cg_target.spacePsectKind + 3) {
    vs->v_idata->pd_delta = 2;
    if (mr_isBaseline())
      vs->v_idata->pd_flags = cache_printf("class=ENTRY,space=%d,delta=%d", 0, 2);
    else if (!(vs->v_idata->pd_kind & KIND_EEPROM))
      vs->v_idata->pd_flags = cache_printf("class=CODE,space=%d,delta=%d,noexec", 0, 2);
    else
      vs->v_idata->pd_flags = cache_printf("class=EEDATA,space=%d,delta=%d,noexec", 3, 2);
  }
  return true;
}

// ---------------------------------------------------------------------------
// Target start-up

// Only the enhanced cores have the second FSR and the indexed moves of
// the software stack's frames.
bool mach_hasSoftwareStack(void) { return mr_isEnhanced(); }

void mach_initTarget(void) {
  // Without a software stack every function's data lives on the compiled
  // stack (the driver asks for no other model on these cores).
  if (!mach_hasSoftwareStack()) cg_run.data_stack_model = STACK_COMPILED;
  cg_types.t_constChar = typeAddQual(cg_types.t_char, cg_target.constQual);
  bool ieeeDouble = (cg_run.modeWord & (MR_MODE_IEEE_DBL | MR_MODE_IEEE_FLT)) != 0;
  bool ieeeFloat = (cg_run.modeWord & MR_MODE_IEEE_FLT) != 0;
  if (cg_types.t_double != nullptr) cg_types.t_double->t_size = ieeeDouble ? 4 : 3;
  if (cg_types.t_float != nullptr) cg_types.t_float->t_size = ieeeFloat ? 4 : 3;
  if (ieeeDouble && !cg_run.featurePass)
    alert_msgOnceNoLine(msg::using_updated_32_bit_floating_point);

  // The run-time routines that the rules call are registered as named
  // from assembly, so that the library modules defining them are read:
  // those of each floating size the program has, then the integer and
  // EEPROM routines.  Besides the routines by size, the compound
  // assignments through an address and, with both sizes, the widening of
  // a 24-bit float are called too.
  static const char *const floatFormats[] = {"___%sadd", "___%sdiv", "___%smul", "___%ssub",
                                             "___%stol", "___%sneg", "___%sge"};
  static const char *const compoundFormats[] = {"___as%sadd", "___as%sdiv", "___as%smul",
                                                "___as%ssub"};
  uint32_t floatSize = cg_types.t_float != nullptr ? cg_types.t_float->t_size : 3;
  uint32_t doubleSize = cg_types.t_double != nullptr ? cg_types.t_double->t_size : 3;
  bool has24 = floatSize == 3 || doubleSize == 3, has32 = floatSize == 4 || doubleSize == 4;
  for (const char *prefix : {"ft", "fl"}) {
    if (prefix[1] == 't' ? !has24 : !has32) continue;
    for (const char *f : floatFormats) asmNameAdd(cache_printf(f, prefix));
    for (const char *f : compoundFormats) asmNameAdd(cache_printf(f, prefix));
  }
  static const char *const toFloat24[] = {"___lbtoft", "___abtoft", "___awtoft", "___lwtoft",
                                          "___altoft", "___lltoft", "___lttoft", "___attoft",
                                          "___aotoft", "___lotoft"};
  static const char *const toFloat32[] = {"___xxtofl", "___fleq", "___xotofl"};
  if (has24)
    for (const char *name : toFloat24) asmNameAdd(name);
  if (has32)
    for (const char *name : toFloat32) asmNameAdd(name);
  if (has24 && has32) asmNameAdd("___ftoa");
  static const char *const integerRoutines[] = {
      "___lmul",   "___tmul",   "___wmul",   "___bmul",   "___lbmod",  "___lbdiv", "___abmod",
      "___abdiv",  "___lwmod",  "___lwdiv",  "___awmod",  "___awdiv",  "___aldiv", "___almod",
      "___llmod",  "___lldiv",  "___ltdiv",  "___atdiv",  "___atmod",  "___ltmod", "___eetoc",
      "___ctoee",  "___eetoi",  "___itoee",  "___eetom",  "___mtoee",  "___eetol", "___ltoee",
      "___eetoft", "___fttoee", "___eetofl", "___fltoee", "___asomul", "___omul",  "___aodiv",
      "___aomod",  "___lomod",  "___lodiv",  "___eetoo",  "___otoee",
  };
  for (const char *name : integerRoutines) asmNameAdd(name);

  CgVarspace *code = cg_spaces.code;
  if (code != nullptr) {
    code->v_space = 0;
    code->v_quals = static_cast<uint32_t>(MR_QUAL_CONST);
    code->v_idata = mr_psectOfKind(mr_isBaseline() ? MR_PSECT_STRINGS_BASELINE : MR_PSECT_STRINGS);
  }
  mr_registerSwitchStrategies();
  midrange.constPsectIndex = mr_isBaseline()   ? MR_PSECT_CONST_BASELINE
                             : mr_isEnhanced() ? MR_PSECT_CONST_E
                                               : MR_PSECT_CONST;
}

void mach_readTargetSetting(PcodeInput *in) { (void)getToken(in); }

void mach_noteSetjmp(CgSymbol *fn) { (void)fn; }

void mach_printFeatures(void) {}

// ---------------------------------------------------------------------------
// Register sets

void mach_initRegSets(void) {
  if (softwareStack()) {
    exclude(REG_FSR1L);
    exclude(REG_FSR1H);
    for (uint32_t cls = FIRST_TEMP_CLASS; cls <= LAST_TEMP_CLASS; ++cls) reg_clearClass(cls);
  } else {
    for (uint32_t reg = REG_BTEMP8; reg <= REG_LAST_BTEMP; ++reg) exclude(reg);
  }
  bitset *base = nullptr;
  bitset_copy(&base, reg_classSet(cg_target.allRegsClass));
  DB_ASSERT(base != NULL);
  if (excluded != nullptr) bitset_complement(&base, excluded);
  // An interrupt function of the mid-range core saves W in btemp+0, which
  // then holds no value of any function.
  if (mr_core() == MrCore::KOR14 && hasInterruptFunction()) bitset_remove(&base, REG_BTEMP0);
  bitset_destroy(cg_regs.baseRegs);
  cg_regs.baseRegs = base;
  bitset_copy(&cg_run.funcAvailRegs, base);
  if (cg_run.modeWord & MR_MODE_KOR12) {
    for (uint32_t cls = FIRST_TEMP_CLASS; cls <= LAST_TEMP_CLASS; ++cls) reg_clearClass(cls);
  } else {
    reg_removeFromClass(CLASS_LONGS, REG_LTEMP3);
  }
  (void)REG_BTEMP2;
}

// ---------------------------------------------------------------------------
// The assembly header: the core's mode bits and the macros of the code

void mach_emitAsmMacros(void) {
  cg_run.modeWord |= cg_target.autostaticMode;
  switch (mr_core()) {
    case MrCore::KOR12:
      cg_run.modeWord |= MR_MODE_KOR12 | MR_MODE_KORREGULAR | MR_MODE_KOR12COM;
      break;
    case MrCore::KOR12E:
      cg_run.modeWord |= MR_MODE_KOR12 | MR_MODE_KORREGULAR | MR_MODE_KOR12E;
      break;
    case MrCore::KOR12IE:
      cg_run.modeWord |=
          MR_MODE_KOR12 | MR_MODE_KORREGULAR | MR_MODE_KOR12E | MR_MODE_KOR12IE | MR_MODE_KOR12COM;
      break;
    case MrCore::KOR14:
      cg_run.modeWord |= MR_MODE_KOR14 | MR_MODE_KORREGULAR | MR_MODE_KORMID;
      break;
    case MrCore::KOR14E:
      cg_run.modeWord |= MR_MODE_KOR14 | MR_MODE_KOR14E;
      break;
    case MrCore::NONE:
      DB_ASSERT(mr_core() != MrCore::NONE);
      break;
  }
  cg_emitByteMacros();
  static const char *const statusMacros[] = {
      "clrc\tmacro\n\tbcf\t3,0\n\tendm\n",     "clrz\tmacro\n\tbcf\t3,2\n\tendm\n",
      "setc\tmacro\n\tbsf\t3,0\n\tendm\n",     "setz\tmacro\n\tbsf\t3,2\n\tendm\n",
      "skipc\tmacro\n\tbtfss\t3,0\n\tendm\n",  "skipz\tmacro\n\tbtfss\t3,2\n\tendm\n",
      "skipnc\tmacro\n\tbtfsc\t3,0\n\tendm\n", "skipnz\tmacro\n\tbtfsc\t3,2\n\tendm\n",
  };
  for (const char *m : statusMacros) cg_puts(m);
  if (cg_run.modeWord & MR_MODE_KOR14E)
    cg_puts("pushw\tmacro\n\tmovwi fsr1++\n\tendm\npopw\tmacro\n\tmoviw --fsr1\n\tendm\n");
}
