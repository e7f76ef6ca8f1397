// hooks: the KOR18 target operations the program model needs from its
// start-up on besides those of the spaces, pointers, placement and
// interrupt levels: the number of data banks, the registers every function
// starts with, the sizes of enumerations, the legacy-section events, the
// vector use of interrupt functions on chips without a vector table.
#include <climits>
#include <iterator>

#include "alert.h"
#include "bitset.h"
#include "chip.h"
#include "msgids.h"
#include "sfr.h"
#include "vector.h"
#include "zvdebug.h"

#include "cg_md.h"
#include "cg_regs.h"
#include "cg_run.h"
#include "cg_symbol.h"
#include "cg_type.h"
#include "interrupts.h"
#include "kor18.h"
#include "kor18_storage.h"
#include "mach.h"

Kor18State kor18;

namespace {

constexpr uint32_t LOW_PRIORITY = 0x2000;  // the low_priority qualifier bit

}  // namespace

// An enumeration is one byte when its values fit a char of its signedness,
// else an int: the values of an enumeration that needs more than 16 bits
// are truncated to the int.
void mach_enumSize(CgType *type, int64_t lowest, int64_t highest) {
  bool isSigned = lowest < 0;
  type->t_arith = isSigned ? ARITH_SIGNED : ARITH_UNSIGNED;
  bool small = isSigned ? lowest >= -128 && highest <= 127 : highest < 256;
  type->t_size = small ? 1 : 2;
  bool fits = isSigned ? lowest >= -32768 && highest <= 32767 : highest <= 65535;
  if (!fits) alert_msg(msg::truncation_of_enumerated_value);
}

// Every KOR18 device keeps its software stack in FSR1.
bool mach_hasSoftwareStack(void) { return true; }

uint32_t mach_numBanks(void) {
  chip_info *ci = cg_run.chip;
  uint32_t bits = ci != nullptr ? ci->c_bsrbits : 0;
  return bits < 31 ? 1u << bits : 1u;
}

namespace {

constexpr uint32_t FIRST_BTEMP_CLASS = 91;  // bytes, words, ..., longlongs
constexpr uint32_t FSR1L_REG = 4, FSR1H_REG = 5;

bool softwareStack(void) {
  return (cg_run.data_stack_model & (STACK_HYBRID | STACK_REENTRANT)) != 0;
}

// The classes built on btemp fall back to a temporary of the expression
// area when their registers are taken.  Under a software stack such a
// temporary has no address: a reentrant function's values live in its
// frame, reached through FSR1 only.  There the classes keep their
// registers alone, so that a tree needing more of them fails selection
// instead of writing to absolute addresses; under the compiled stack the
// temporary lies in the function's auto area and stays.
//
// The member lists are the machine description's own tables, shared by
// every program the process compiles: the temporary member of each class
// and its place in the list are noted as the description built them
// (member 0: not noted yet), so that a compiled-stack set-up after a
// software stack puts them back.
void adaptBtempClasses(void) {
  struct ClassTemp {
    uint32_t index;
    uint32_t member;
  };
  static ClassTemp notedTemps[6];
  bool drop = softwareStack();
  for (uint32_t i = 0; i < std::size(notedTemps); ++i) {
    uint32_t cls = FIRST_BTEMP_CLASS + i;
    uint32_t *members = cg_md.regs->members[cls - CG_CLBASE];
    ClassTemp &noted = notedTemps[i];
    if (members == nullptr) continue;
    for (uint32_t j = 0; members[j] != 0; ++j)
      if (members[j] >= CG_TEMPREG) {
        noted.index = j;
        noted.member = members[j];
        break;
      }
    if (drop)
      reg_clearClass(cls);
    else if (noted.member != 0)
      members[noted.index] = noted.member;
    cg_regs.hasTemps[cls] = 0;
  }
}

}  // namespace

// The registers every function starts with: all of them but those on bytes
// of "btemp" that the access bank does not reserve, and, under a software
// stack, its pointer FSR1.
void mach_initRegSets(void) {
  adaptBtempClasses();
  bitset *base = nullptr;
  bitset_copy(&base, reg_maskSet(cg_md.regs->group[0]));
  bitset *unreserved = kor18_unreservedTempRegs();
  bitset_complement(&base, unreserved);
  bitset_destroy(unreserved);
  if (softwareStack()) {
    bitset_complement(&base, reg_classSet(FSR1L_REG));
    bitset_complement(&base, reg_classSet(FSR1H_REG));
  }
  bitset_destroy(cg_regs.baseRegs);
  cg_regs.baseRegs = base;
  bitset_copy(&cg_run.funcAvailRegs, base);
}

// ---------------------------------------------------------------------------
// Pointers and constants

bool longLongEnabled(void) { return (cg_run.llMode & 1) != 0; }

// The software stack's frame pointer is FSR1; a chip without it runs the
// compiled stack only.
uint32_t framePtrAddr(void) {
  sfr *fsr1 = cg_run.chip != nullptr ? chip_findSFR(cg_run.chip, "FSR1L") : nullptr;
  if (fsr1 == nullptr) {
    DB_ASSERT(cg_run.data_stack_model & STACK_COMPILED);
    return 0;
  }
  DB_ASSERT(fsr1->sfr_address <= INT_MAX);
  return fsr1->sfr_address;
}

// ---------------------------------------------------------------------------
// Interrupt levels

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
  int_checkOnePerLevel(fn, level, levelFunctions);
}

// A chip without a vector table has one vector per priority: every other
// interrupt function of the level is an error.
void int_checkOnePerLevel(CgSymbol *fn, uint32_t level, vector *levelFunctions) {
  if (cg_run.chip != nullptr && chip_supportsIVT(cg_run.chip)) return;
  for (uint32_t i = 0; i < vec_size(levelFunctions); ++i) {
    CgSymbol *other = static_cast<CgSymbol *>(vec_elementAt(levelFunctions, i));
    if (other == fn || !int_isISR(other)) continue;
    alert_msgOnce(msg::multiple_interrupt_functions_and_defined_at, symSourceName(fn),
                  symSourceName(other), level);
  }
}
