// varspaces: which chip memory classes become variable spaces on KOR18 and
// how each new space is shaped before anything is placed: the access bank,
// the spaces that span banks (BIGRAM), the far space, the special-function
// registers, the legacy-compatible sections, the order the banks are
// filled in, and the compiler's temporary area "btemp" and the two debug
// bytes at the start of the access bank.  Three chip-wide facts are
// recorded for the rest of the back end: the lowest address of the constant
// classes, the highest data address and the largest bank size.
#include <cstdlib>
#include <cstring>

#include "bitset.h"
#include "cmode.h"
#include "lists.h"
#include "stringcache.h"
#include "vector.h"
#include "zvdebug.h"

#include "cg_md.h"
#include "cg_run.h"
#include "cg_type.h"
#include "cg_varspace.h"
#include "kor18_storage.h"
#include "mach.h"

namespace {

enum : uint32_t { PROGRAM_MEMORY = 0, DATA_MEMORY = 1, EEPROM_MEMORY = 3 };

constexpr uint32_t KIND_EEPROM = 0x2000;  // psect-kind marker of EEPROM spaces
constexpr uint32_t KIND_BIGRAM = 0x4000;  // psect-kind marker of BIGRAM spaces
constexpr uint64_t QUAL_ROM = 0x400000;   // the legacy "rom" qualifier

// The btemp area: 12 bytes under a software stack, 20 more for 64-bit
// temporaries.
constexpr uint32_t BTEMP_SOFTWARE_STACK = 12;
constexpr uint32_t BTEMP_LONG_LONG = 20;

bool startsWith(const char *text, const char *prefix) {
  return strncmp(text, prefix, strlen(prefix)) == 0;
}

bool is(const char *text, const char *name) { return strcmp(text, name) == 0; }

uint32_t spaceOf(const mem_class *cls) {
  return cls->cl_space != nullptr ? cls->cl_space->ms_id : 0;
}

// The data addresses the two-word movff reaches.
constexpr uint64_t MOVFF_REACH = 0x1000;

void addLowdata(CgPsect *p) {
  if (p != nullptr && p->pd_flags != nullptr) p->pd_flags = cache_concat(p->pd_flags, ",lowdata");
}

void addLowdataAll(CgVarspace *vs) {
  CgPsect *psects[] = {vs->v_bss, vs->v_nv, vs->v_data, vs->v_cstack};
  for (CgPsect *p : psects) addLowdata(p);
}

void markKinds(CgVarspace *vs, uint32_t bits) {
  CgPsect *psects[] = {vs->v_bss, vs->v_data, vs->v_idata, vs->v_nv};
  for (CgPsect *p : psects)
    if (p != nullptr) p->pd_kind |= bits;
}

void raiseHighestData(const CgVarspace *vs) {
  uint64_t top = static_cast<uint64_t>(vs->v_start) + vs->v_size - 1;
  if (vs->v_size != 0 && top > kor18_storage.highestData) kor18_storage.highestData = top;
}

vector *listOf(vector *&list) {
  if (list == nullptr) list = vec_new();
  return list;
}

// Larger first, equal sizes by higher serial first.
void sortBigram(vector *list) {
  uint32_t n = vec_size(list);
  for (uint32_t i = 1; i < n; ++i) {
    CgVarspace *x = static_cast<CgVarspace *>(vec_elementAt(list, i));
    uint32_t j = i;
    for (; j > 0; --j) {
      CgVarspace *y = static_cast<CgVarspace *>(vec_elementAt(list, j - 1));
      bool before = x->v_size != y->v_size ? x->v_size > y->v_size : x->v_serial > y->v_serial;
      if (!before) break;
      vec_setAt(list, y, j);
    }
    vec_setAt(list, x, j);
  }
}

void setupBigram(CgVarspace *vs, mem_class *cls) {
  Kor18Storage &k = kor18_storage;
  raiseHighestData(vs);
  vs->v_flags |= VS_BIGRAM;
  // The space keeps its compiled-stack psect: an auto too large for a bank
  // has its frame slot there, as a global of that size is placed there
  // (mach_stackSpaceTakes keeps the smaller frame requests out).
  vs->v_bank = -2;
  vs->v_parent = cg_spaces.data;
  markKinds(vs, KIND_BIGRAM);
  vector *list = listOf(k.bigramSpaces);
  vec_add(list, vs);
  if (k.bigramClass == nullptr) {
    k.bigramClass = cls;
    return;
  }
  sortBigram(list);
  // A later range of the first class is one of its ranges already (and the
  // class's range list is being walked while its spaces are made).
  if (vs->v_size != 0 && cls != k.bigramClass)
    add_class_range(k.bigramClass, 0, vs->v_start, vs->v_start + vs->v_size - 1, 0);
}

// The access bank: first in the placement order, near-qualified, and the
// home of btemp and the debug bytes.
void setupAccessBank(CgVarspace *vs) {
  Kor18Storage &k = kor18_storage;
  vs->v_index = 0;
  vs->v_bank = -1;
  vs->v_quals = static_cast<uint32_t>(QUAL_NEAR);
  // The interrupt-level flag byte follows the temporaries of a software
  // stack (which use btemp's first bytes as registers); under the compiled
  // stack alone it is the whole area.
  k.btempFlagByte = int_needsFlagByte() ? 1 : 0;
  if (cg_run.data_stack_model & (STACK_REENTRANT | STACK_HYBRID)) {
    k.btempSize = BTEMP_SOFTWARE_STACK;
    k.btempLongLong = 0;
    if (longLongEnabled()) {
      k.btempSize += BTEMP_LONG_LONG;
      k.btempLongLong = BTEMP_LONG_LONG;
    }
    k.btempSize += k.btempFlagByte;
  } else if (k.btempFlagByte != 0) {
    k.btempSize = 1;
  }
  if (k.btempSize != 0) {
    DB_ASSERT(vs->v_size >= kor18_storage.btempSize);
    // An access bank smaller than btemp is used up by it.
    uint32_t take = vs->v_size < k.btempSize ? vs->v_size : k.btempSize;
    k.btempReserved = true;
    vs->v_size -= take;
    vs->v_start += take;
  }
  if (cg_run.runtime & RT_FLP) {
    k.debugByteAddr = vs->v_start;
    if (vs->v_size >= 2) {
      vs->v_size -= 2;
      vs->v_start += 2;
    } else {
      DB_ASSERT(vs->v_size >= 2);
    }
  }
  addLowdataAll(vs);
}

void setupLegacySection(CgVarspace *vs) {
  vs->v_cstack = nullptr;
  // Each section space has psects of its own (the data output switches
  // psects when the descriptor changes); objects that need no clearing
  // share the uninitialised psect.
  vs->v_bss = vs->v_nv = psectMake(*kor18_psectOfKind(5));
  vs->v_data = psectMake(*kor18_psectOfKind(6));
  vs->v_idata = psectMake(*kor18_psectOfKind(9));
  vs->v_bank = bank_ofRange(vs->v_start, vs->v_size);
  vec_add(listOf(kor18_storage.legacySpaces), vs);
  orlo_addSpace(vs);
}

// The offset in btemp of a register the register block names "btemp" or
// "btemp+<n>"; -1 for every other register.
int32_t btempOffset(uint32_t reg) {
  const char *name = cg_md.regs->name[reg];
  if (name == nullptr || !startsWith(name, "btemp")) return -1;
  if (name[5] == '\0') return 0;
  if (name[5] != '+') return -1;
  char *end = nullptr;
  long n = strtol(name + 6, &end, 10);
  return end != name + 6 && *end == '\0' && n >= 0 ? static_cast<int32_t>(n) : -1;
}

}  // namespace

// ---------------------------------------------------------------------------
// The space hooks

bool mach_isVarMemory(mem_class *cls) {
  const char *name = cls->cl_name;
  if (is(name, "RAM")) return false;
  uint32_t space = spaceOf(cls);
  // A legacy-compatible section registered with a class of program memory
  // (a code section) gives that class no variable spaces.
  if (space == DATA_MEMORY || space == EEPROM_MEMORY) return true;
  if (is(name, "FARRAM")) return true;
  if (is(name, "CONST") || is(name, "SMALLCONST") || is(name, "MEDIUMCONST")) {
    uint32_t bottom = class_free_bottom(cls);
    if (bottom < kor18_storage.constBottom) kor18_storage.constBottom = bottom;
  }
  return false;
}

bool mach_hasBitSpace(mem_class *cls) {
  const char *name = cls->cl_name;
  if (startsWith(name, "ABS") || is(name, "RAM") || startsWith(name, "BIGRAM") ||
      orlo_isSection(name))
    return false;
  return spaceOf(cls) == DATA_MEMORY;
}

bool mach_setupVarspace(CgVarspace *vs, mem_class *cls) {
  Kor18Storage &k = kor18_storage;
  const char *name = vs->v_name;
  const char *clsName = cls->cl_name;
  uint32_t space = spaceOf(cls);
  bool legacy = orlo_isSection(clsName);
  if (space == EEPROM_MEMORY) {
    vs->v_cstack = nullptr;
    markKinds(vs, KIND_EEPROM);
  }
  if (startsWith(name, "SFR") || startsWith(name, "BITSFR")) {
    vs->v_flags |= VS_NOPLACE | VS_ABSOLUTE;
    vs->v_cstack = nullptr;
    vs->v_parent = cg_spaces.data;
    vec_add(listOf(k.sfrSpaces), vs);
  }
  if (vs->v_unitbits == 1) vs->v_cstack = nullptr;
  if (startsWith(name, "BIGRAM")) setupBigram(vs, cls);
  if (space == DATA_MEMORY) {
    if (startsWith(clsName, "ABS")) return false;
    if (!startsWith(clsName, "SFR")) raiseHighestData(vs);
    if (startsWith(clsName, "RAM")) return false;
    if (is(clsName, "COMRAM")) {
      setupAccessBank(vs);
    } else if (legacy) {
      setupLegacySection(vs);
    } else if (vs->v_bank <= 15) {
      // The two-word movff reaches the first 4K of data memory only; a
      // space that goes past them (the BIGRAM area and the special
      // function registers of a device with extended data memory) keeps
      // its psects unmarked, so that the assembler writes movffl there.
      if (static_cast<uint64_t>(vs->v_start) + vs->v_size <= MOVFF_REACH) addLowdataAll(vs);
      vs->v_index = vs->v_bank >= -1 ? static_cast<uint32_t>(vs->v_bank + 1) : 200;
    } else {
      vs->v_index = static_cast<uint32_t>(vs->v_bank + 101);
    }
  }
  if (vs->v_size != 0 && vs->v_bank >= 0 && !(vs->v_flags & VS_NOPLACE) && !legacy &&
      vs->v_size > k.largestBank)
    k.largestBank = vs->v_size;
  if (is(clsName, "FARRAM")) {
    vs->v_quals |= static_cast<uint32_t>(QUAL_FAR);
    vs->v_cstack = nullptr;
    vs->v_bank = -4;
    k.farSpace = vs;
    CgPsect *psects[] = {vs->v_bss, vs->v_nv, vs->v_data};
    for (CgPsect *p : psects)
      if (p != nullptr && p->pd_flags != nullptr)
        p->pd_flags = cache_printf("%s,reloc=2,delta=1", p->pd_flags);
  } else if (space == PROGRAM_MEMORY) {
    vs->v_quals |= static_cast<uint32_t>(cg_target.constQual);
  }
  if (cmode_is(CMODE_LEGACY) && (vs->v_quals & QUAL_ROM)) {
    vs->v_cstack = vs->v_bss = vs->v_data = vs->v_nv = nullptr;
    vs->v_idata = kor18_psectOfKind(10);
    return true;
  }
  if (vs->v_idata != nullptr && (vs->v_idata->pd_kind & 0xFFF) == cg_target.spacePsectKind + 3) {
    vs->v_idata->pd_delta = 1;
    vs->v_idata->pd_flags = cache_printf("class=CODE,space=%d,delta=%d,noexec", 0, 1);
  }
  return true;
}

// ---------------------------------------------------------------------------
// Temporary registers

uint32_t kor18_btempRegisterBytes(void) {
  const Kor18Storage &k = kor18_storage;
  return k.btempSize > k.btempFlagByte ? k.btempSize - k.btempFlagByte : 0;
}

// Under the compiled stack the btemp area is empty (one byte with the
// interrupt-level flag byte), yet the register block keeps registers on
// btemp's bytes for the software stack.  A register whose bytes lie beyond
// the reserved area would overwrite whatever the linker places behind the
// area, so it is never available: the classes fall back to their
// temporaries of the expression area.  Templates that name such a register
// outright ("wtemp8", "ttemp5" ...) are equally unsafe there and are used
// only under a software stack.  The flag byte itself is no temporary
// either: the level trampolines read it while the interrupted code's
// values would be in it (under a software stack it lies behind the
// temporaries).
bitset *kor18_unreservedTempRegs(void) {
  bitset *set = bitset_new();
  if (cg_md.regs == nullptr) return set;
  bool softwareStack = (cg_run.data_stack_model & (STACK_REENTRANT | STACK_HYBRID)) != 0;
  uint32_t usable = softwareStack ? kor18_btempRegisterBytes() : 0;
  for (uint32_t reg = 1; reg < CG_CLBASE; ++reg) {
    int32_t offset = btempOffset(reg);
    if (offset >= 0 && static_cast<uint32_t>(offset) >= usable) bitset_add(&set, reg);
  }
  return set;
}
