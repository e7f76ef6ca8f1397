// intlevels: the two interrupt priorities of the KOR18 core as interrupt
// levels (mask 2 the low-priority level, mask 4 the high-priority level,
// mask 1 ordinary code), the flag bits that tell a function copy with a
// compiled frame which level it runs at (a byte "int$flags" the compiler
// reserves, or bits of the chip's interrupt-status register), and the
// checks that make an interrupt function's qualifiers and specifier
// consistent with the chip and with each other.
#include <cstring>

#include "alert.h"
#include "chip.h"
#include "intspec.h"
#include "msgids.h"
#include "numset.h"
#include "stringcache.h"
#include "zvdebug.h"

#include "cg_emit.h"
#include "cg_run.h"
#include "cg_storage.h"
#include "cg_symbol.h"
#include "cg_type.h"
#include "interrupts.h"
#include "kor18_storage.h"
#include "mach.h"

namespace {

constexpr uint64_t QUAL_FIQ = 0x200;
constexpr uint64_t QUAL_REENTRANT = 0x40;
constexpr uint64_t QUAL_LOW = 0x2000;
constexpr uint64_t QUAL_HIGH = 0x4000;

const char *const flagMnemonics[] = {"btfss", "btfsc", "bcf", "bsf"};

uint32_t stackModel(void) { return cg_run.data_stack_model; }

// The conditions under which the flag bits are kept in "int$flags": a
// stack model with compiled frames (the compiled stack, and the hybrid one
// for its non-reentrant functions), whose functions get a copy per
// interrupt level and whose level trampolines test the flags.  A software
// stack alone makes every function reentrant: no copies, no flags.
bool flagByteInUse(void) {
  return (stackModel() & (STACK_COMPILED | STACK_HYBRID)) != 0 && int_getLevelMask() != 0 &&
         mach_int_hasLevelFlags() && !mach_hasIntStat();
}

uint64_t quals(CgSymbol *fn) { return typeQualBits(fn->s_type); }

void removeQual(CgSymbol *fn, uint64_t bits) { fn->s_type = typeRemoveQual(fn->s_type, bits); }

void addQual(CgSymbol *fn, uint64_t bits) { fn->s_type = typeAddQual(fn->s_type, bits); }

// The priority qualifiers and marks of a function dropped, each with its
// warning.
void dropPriorities(CgSymbol *fn) {
  isp *spec = fn->s_intspec;
  struct Priority {
    uint64_t qualifier;
    uint8_t isp::*mark;
    const char *name;
  };
  static const Priority priorities[] = {
      {QUAL_LOW, &isp::isp_lowPriority, "low_priority"},
      {QUAL_HIGH, &isp::isp_highPriority, "high_priority"},
  };
  for (const Priority &p : priorities) {
    if (quals(fn) & p.qualifier) {
      alert_msg(msg::qualifier_ignored, p.name);
      removeQual(fn, p.qualifier);
    }
    if (spec != nullptr && spec->*p.mark) {
      spec->*p.mark = 0;
      alert_msg(msg::ignoring_argument_used_by_attribute_specifier, p.name, "__interrupt");
    }
  }
}

// Interrupt functions and _main are never reentrant.
void dropReentrant(CgSymbol *fn) {
  if (quals(fn) & QUAL_REENTRANT) {
    alert_msgOnce(msg::function_specifier_used_with_ignored, "reentrant/software",
                  symSourceName(fn));
    removeQual(fn, QUAL_REENTRANT);
  }
  fn->s_track &= ~TR_REENTRANT;
}

void completeSpecifier(CgSymbol *fn, uint32_t levels) {
  isp *spec = fn->s_intspec;
  bool low = (quals(fn) & QUAL_LOW) != 0;
  if (spec == nullptr) {
    spec = isp_new();
    spec->isp_lowPriority = low ? 1 : 0;
    spec->isp_highPriority = (quals(fn) & QUAL_HIGH) ? 1 : 0;
    fn->s_intspec = spec;
  }
  if (low)
    spec->isp_lowPriority = 1;
  else if (levels == 2 && !spec->isp_lowPriority)
    spec->isp_highPriority = 1;  // high priority is the default
  if (spec->isp_baseAddrs == nullptr) spec->isp_baseAddrs = numset_new();
  if (numset_isEmpty(spec->isp_baseAddrs) && cg_run.chip != nullptr) {
    uint32_t base = chip_intVector(cg_run.chip);
    DB_ASSERT(base != 0);
    numset_add(spec->isp_baseAddrs, base);
  }
  addQual(fn, QUAL_INTERRUPT);
  if (spec->isp_lowPriority) addQual(fn, QUAL_LOW);
  if (spec->isp_highPriority) addQual(fn, QUAL_HIGH);
  dropReentrant(fn);
}

}  // namespace

// ---------------------------------------------------------------------------
// Levels

uint32_t mach_int_numLevels(void) { return 2; }

bool mach_int_hasLevelFlags(void) { return true; }

uint32_t int_levelOfFunc(CgSymbol *fn) {
  if (mach_int_numLevels() > 1 && int_isISR(fn)) {
    DB_ASSERT(mach_int_numLevels() == 2);
    return (quals(fn) & QUAL_LOW) ? 2 : 4;
  }
  return 2;
}

// ---------------------------------------------------------------------------
// The interrupt-status register and the flag bits

bool mach_hasIntStat(void) {
  chip_info *ci = cg_run.chip;
  return ci != nullptr && ci->c_intstat != nullptr &&
         chip_inAccessBank(ci, ci->c_intstat->ist_address);
}

const char *mach_intStatName(void) {
  if (!mach_hasIntStat()) return nullptr;
  const char *name = "INTSTAT_ADDR";
  if (!kor18_storage.intStatWritten && !cg_run.codeOutputOff) {
    kor18_storage.intStatWritten = true;
    cg_printf("global %s\n%s equ (0x%x & 0xff)\n", name, name, cg_run.chip->c_intstat->ist_address);
  }
  return name;
}

uint32_t mach_intStatBit(uint32_t levelMask) {
  if (!mach_hasIntStat()) return 0;
  const intstat_rec *r = cg_run.chip->c_intstat;
  if (levelMask == 4) return r->ist_first;
  if (levelMask == 2) return r->ist_second;
  DB_ASSERT(levelMask == 2 || levelMask == 4);
  return 0;
}

const char *int_flagsSymbol(void) {
  if (!mach_hasIntStat()) return "int$flags";
  const char *sym = mach_intStatName();
  DB_ASSERT(sym != NULL && *sym != '\0');
  return sym;
}

uint32_t int_levelFlagBit(uint32_t levelMask) {
  if (mach_hasIntStat()) return mach_intStatBit(levelMask);
  uint32_t position = 0;
  while (levelMask > 1) {
    levelMask >>= 1;
    ++position;
  }
  return position > 0 ? position - 1 : 0;
}

const char *int_flagInsnText(uint32_t operation, uint32_t bit) {
  DB_ASSERT(bit < 8);
  const char *mnemonic = operation < 4 ? flagMnemonics[operation] : flagMnemonics[0];
  return cache_printf("%s %s,%u", mnemonic, int_flagsSymbol(), bit);
}

const char *mach_intFlagInsn(uint32_t operation, uint32_t bit) {
  return cache_printf("%s,c", int_flagInsnText(operation, bit));
}

bool int_needsFlagByte(void) { return flagByteInUse(); }

void int_emitLevelFlag(uint32_t levelMask, bool set) {
  DB_ASSERT(levelMask > 1);
  DB_ASSERT(!int_isMultiBit(levelMask));
  const char *insn = mach_intFlagInsn(set ? FLAG_SET : FLAG_CLEAR, int_levelFlagBit(levelMask));
  cg_printf("\t%s ;%s compiler interrupt flag (level %u)\n", insn, set ? "set" : "clear",
            int_levelNumber(levelMask));
}

void int_clearIsrFlag(CgSymbol *fn) {
  DB_ASSERT(int_isISR(fn));
  if (!flagByteInUse() || cg_run.codeOutputOff) return;
  int_emitLevelFlag(fn->s_intlevel, false);
}

void int_clearAllFlags(void) {
  if (!flagByteInUse() || cg_run.codeOutputOff) return;
  for (uint32_t level = 1; level <= mach_int_numLevels(); ++level)
    int_emitLevelFlag(1u << level, false);
}

// ---------------------------------------------------------------------------
// Interrupt qualifiers

void int_checkQualifiersAt(CgSymbol *fn, uint32_t levels) {
  DB_ASSERT(fn != NULL);
  if (fn == nullptr) return;
  CgDeclPosition position(fn);
  if (quals(fn) & QUAL_MINTVG) cg_run.mintvg |= 1;
  if (fn->s_flags & SF_EXTERN) return;
  if (quals(fn) & QUAL_FIQ) {
    removeQual(fn, QUAL_FIQ);
    addQual(fn, levels == 2 ? QUAL_INTERRUPT | QUAL_HIGH : QUAL_INTERRUPT);
  }
  if (int_isMain(fn)) {
    dropReentrant(fn);
    return;
  }
  if (!int_isISR(fn)) {
    dropPriorities(fn);
    return;
  }
  if (levels == 0) {
    dropPriorities(fn);
    alert_msg(msg::interrupts_not_supported_by_this_device);
    removeQual(fn, QUAL_INTERRUPT | QUAL_LOW | QUAL_HIGH);
    isp_free(fn->s_intspec);
    fn->s_intspec = nullptr;
    // The attribute made the specifier: without it the function is an
    // ordinary one, also when the declaration is checked again.
    symRemoveAttr(fn, "__interrupt");
    return;
  }
  if (levels == 1) {
    dropPriorities(fn);
  } else {
    const isp *spec = fn->s_intspec;
    bool low = (quals(fn) & QUAL_LOW) != 0;
    bool other = (quals(fn) & QUAL_HIGH) ||
                 (spec != nullptr && (spec->isp_lowPriority || spec->isp_highPriority));
    if (low && other) {
      alert_msgOnce(msg::invalid_qualifier_combination_on, symSourceName(fn));
      dropPriorities(fn);
    }
  }
  completeSpecifier(fn, levels);
}

void int_checkQualifiers(CgSymbol *fn) { int_checkQualifiersAt(fn, mach_int_numLevels()); }
