// hooks: the KOR18 target operations the program model needs from its
// start-up on: which chip memory classes become variable spaces and how a
// new space is shaped, pointer sizes, interrupt levels and the number of
// data banks.
#include <cstring>

#include "alert.h"
#include "chip.h"
#include "msgids.h"
#include "stringcache.h"
#include "vector.h"
#include "zvdebug.h"

#include "cg_point.h"
#include "cg_run.h"
#include "cg_symbol.h"
#include "cg_type.h"
#include "cg_varspace.h"
#include "interrupts.h"
#include "kor18.h"
#include "mach.h"

Kor18State kor18;

namespace {

enum : uint32_t { PROGRAM_MEMORY = 0, DATA_MEMORY = 1, EEPROM_MEMORY = 3 };

constexpr uint32_t LOW_PRIORITY = 0x2000;  // the low_priority qualifier bit
constexpr uint32_t KIND_EEPROM = 0x2000;   // psect-kind marker of EEPROM spaces
constexpr uint32_t KIND_BIGRAM = 0x4000;   // psect-kind marker of BIGRAM spaces

bool startsWith(const char *text, const char *prefix) {
  return strncmp(text, prefix, strlen(prefix)) == 0;
}

uint32_t spaceOf(const mem_class *cls) {
  return cls->cl_space != nullptr ? cls->cl_space->ms_id : 0;
}

void addLowdata(CgPsect *p) {
  if (p != nullptr && p->pd_flags != nullptr) p->pd_flags = cache_concat(p->pd_flags, ",lowdata");
}

void markKinds(CgVarspace *vs, uint32_t bits) {
  CgPsect *psects[] = {vs->v_bss, vs->v_data, vs->v_idata, vs->v_nv};
  for (CgPsect *p : psects)
    if (p != nullptr) p->pd_kind |= bits;
}

}  // namespace

uint32_t mach_numBanks(void) {
  chip_info *ci = cg_run.chip;
  uint32_t bits = ci != nullptr ? ci->c_bsrbits : 0;
  return bits < 31 ? 1u << bits : 1u;
}

// ---------------------------------------------------------------------------
// Variable spaces

bool mach_isVarMemory(mem_class *cls) {
  if (strcmp(cls->cl_name, "RAM") == 0) return false;
  uint32_t space = spaceOf(cls);
  if (space == DATA_MEMORY || space == EEPROM_MEMORY) return true;
  return strcmp(cls->cl_name, "FARRAM") == 0;
}

bool mach_hasBitSpace(mem_class *cls) {
  const char *name = cls->cl_name;
  if (startsWith(name, "ABS") || strcmp(name, "RAM") == 0 || startsWith(name, "BIGRAM"))
    return false;
  return spaceOf(cls) == DATA_MEMORY;
}

bool mach_setupVarspace(CgVarspace *vs, mem_class *cls) {
  const char *name = vs->v_name;
  const char *clsName = cls->cl_name;
  uint32_t space = spaceOf(cls);
  if (space == EEPROM_MEMORY) {
    vs->v_cstack = nullptr;
    markKinds(vs, KIND_EEPROM);
  }
  if (startsWith(name, "SFR") || startsWith(name, "BITSFR")) {
    vs->v_flags |= VS_NOPLACE | VS_ABSOLUTE;
    vs->v_cstack = nullptr;
    vs->v_parent = cg_spaces.data;
  }
  if (vs->v_unitbits == 1) vs->v_cstack = nullptr;
  if (startsWith(name, "BIGRAM")) {
    vs->v_flags |= VS_BIGRAM;
    vs->v_cstack = nullptr;
    vs->v_bank = -2;
    vs->v_parent = cg_spaces.data;
    markKinds(vs, KIND_BIGRAM);
  }
  if (space == DATA_MEMORY) {
    if (startsWith(clsName, "ABS") || startsWith(clsName, "RAM")) return false;
    CgPsect *lowdata[] = {vs->v_bss, vs->v_nv, vs->v_data, vs->v_cstack};
    if (strcmp(clsName, "COMRAM") == 0) {
      vs->v_index = 0;
      vs->v_bank = -1;
      vs->v_quals = QUAL_NEAR;
      for (CgPsect *p : lowdata) addLowdata(p);
    } else if (vs->v_bank <= 15) {
      for (CgPsect *p : lowdata) addLowdata(p);
      vs->v_index = vs->v_bank >= -1 ? static_cast<uint32_t>(vs->v_bank + 1) : 200;
    } else {
      vs->v_index = static_cast<uint32_t>(vs->v_bank + 101);
    }
  }
  if (strcmp(clsName, "FARRAM") == 0) {
    vs->v_quals |= QUAL_FAR;
    vs->v_cstack = nullptr;
    vs->v_bank = -4;
  } else if (space == PROGRAM_MEMORY) {
    vs->v_quals |= static_cast<uint32_t>(cg_target.constQual);
  }
  if (vs->v_idata != nullptr && (vs->v_idata->pd_kind & 0xFFF) == cg_target.spacePsectKind + 3) {
    vs->v_idata->pd_delta = 1;
    vs->v_idata->pd_flags = cache_printf("class=CODE,space=%d,delta=%d,noexec", 0, 1);
  }
  return true;
}

bool mach_mayEnclose(CgVarspace *inner, CgVarspace *outer) {
  return !startsWith(inner->v_name, "BIGRAM") && !startsWith(outer->v_name, "BIGRAM");
}

void mach_initTarget(void) {}

void mach_initRegSets(void) {}

void orlo_sectionEvent(int event, CgSymbol *sym) {
  DB_ASSERT(sym != NULL || event == PE_FILESTART);
}

// ---------------------------------------------------------------------------
// Pointers and constants

uint32_t mach_codePtrSize(void) {
  chip_info *ci = cg_run.chip;
  uint64_t romSize = ci != nullptr ? static_cast<uint64_t>(ci->c_romtop) + 1 : 0;
  return romSize <= 65535 ? 2 : 3;
}

uint32_t mach_defaultCodePtrSize(void) { return cg_points.pointGraphCompleted ? 2 : 3; }

uint32_t pointSize(CgPoint *point) {
  (void)point;
  return mach_defaultCodePtrSize();
}

bool longLongEnabled(void) { return (cg_run.llMode & 1) != 0; }

// ---------------------------------------------------------------------------
// Interrupt levels

uint32_t mach_int_numLevels(void) { return 2; }

uint32_t int_levelOfFunc(CgSymbol *fn) {
  if (mach_int_numLevels() > 1 && int_isISR(fn)) {
    DB_ASSERT(mach_int_numLevels() == 2);
    return (typeQualBits(fn->s_type) & LOW_PRIORITY) ? 2 : 4;
  }
  return 2;
}

void int_noteLevelFunction(CgSymbol *fn, uint32_t level, vector *levelFunctions) {
  if (!int_isISR(fn) || cg_run.chip == nullptr || chip_supportsIVT(cg_run.chip)) return;
  uint32_t numLevels = mach_int_numLevels();
  if (typeQualBits(fn->s_type) & LOW_PRIORITY) {
    DB_ASSERT(numLevels > 1);
    kor18.vectorUseMask |= 0x3;
  } else {
    kor18.vectorUseMask |= 0x4;
    if (numLevels > 1) kor18.vectorUseMask |= 0x1;
  }
  for (uint32_t i = 0; i < vec_size(levelFunctions); ++i) {
    CgSymbol *other = static_cast<CgSymbol *>(vec_elementAt(levelFunctions, i));
    if (other == fn || !int_isISR(other)) continue;
    alert_msgOnce(msg::multiple_interrupt_functions_and_defined_at, symSourceName(fn),
                  symSourceName(other), level);
  }
}
