// banking: bank selection for the memory operands the templates write.
// An operand is reached through the access bank (",c" forms) or through the
// bank the BSR names; this module decides the bank of each operand, writes
// the movlb that makes the BSR right only when it is not known to be right
// already, writes the operand's access-bank or banked form, and forgets
// what it knows when control flow makes that knowledge stale.
#include "chip.h"
#include "zvdebug.h"

#include "cg_emit.h"
#include "cg_func.h"
#include "cg_md.h"
#include "cg_node.h"
#include "cg_pred.h"
#include "cg_run.h"
#include "cg_state.h"
#include "cg_symbol.h"
#include "cg_type.h"
#include "cg_varspace.h"
#include "kor18_md.h"
#include "kor18_storage.h"
#include "mach.h"

// Decides which bank each memory operand lies in, writes the movlb it needs and writes the
// matching operand form. walk finds the node and register that really supply the value,
// bank_ofObject finds the object's bank and owner, bank_select makes the BSR right and
// bank_operandSuffix writes the ending. The last two must judge an operand alike, or an
// instruction would use the access bank while the selection prepared the BSR. cg_bank holds the
// owner and bank of the last forced selection, while the known BSR value lives in the machine
// state. Both are dropped when control flow makes them stale.
CgBankState cg_bank = {nullptr, BANK_NONE, BANK_ACCESS};

namespace {

constexpr uint64_t BSR_BITS = 63;  // the tracked BSR bits of the machine state
constexpr uint32_t CSTACK = 55;

// The area markers an owner can be besides a symbol.
const char AREA_TEMPS = 0, AREA_SFR = 0, AREA_CSTACK = 0, AREA_DEFAULT = 0;

bool isAccessTemp(uint32_t reg) { return (reg >= 13 && reg <= 24) || (reg >= 64 && reg <= 84); }
bool isAccessSfr(uint32_t reg) {
  return reg == 47 || reg == 48 || reg == 51 || reg == 52 || reg == 62 || reg == 63;
}

// Without a chip no address counts as access-bank RAM, and the bank numbers below come out as 0.
bool inCommon(uint32_t a) { return cg_run.chip != nullptr && chip_inCommon(cg_run.chip, a); }
bool inSfrCommon(uint32_t a) { return cg_run.chip != nullptr && chip_inSfrCommon(cg_run.chip, a); }

uint32_t commonBank(void) { return cg_run.chip != nullptr ? chip_commonBankNo(cg_run.chip) : 0; }
uint32_t sfrCommonBank(void) {
  return cg_run.chip != nullptr ? chip_sfrCommonBankNo(cg_run.chip) : 0;
}

bool reentrantFunc(void) {
  return cg_run.curFunc != nullptr && (cg_run.curFunc->s_track & TR_REENTRANT);
}

// The bank of the bytes first to last: -2 across banks, -1 when all of
// them lie in the access bank's RAM or the first is an SFR of the access
// bank, else the bank of the first.
int32_t rangeBank(uint32_t first, uint32_t last) {
  // Bytes 0x1FE to 0x201 lie in pages 1 and 2, so no single bank serves them; bytes 0x2F0 to 0x2F3
  // give bank 2.
  if ((first >> 8) != (last >> 8)) return BANK_MULTI;
  if ((inCommon(first) && inCommon(last)) || inSfrCommon(first)) return BANK_ACCESS;
  return static_cast<int32_t>(first >> 8);
}

// First and last byte of an absolute object.
void absRange(CgSymbol *s, uint32_t *first, uint32_t *last) {
  // The address of a bit object counts bits, so it is divided by 8: bit address 0x283 lies in byte
  // 0x50. An object of size 0 is treated as one byte, which keeps last from falling below first.
  uint64_t a = s->s_absaddr;
  uint32_t size = typeSize(s->s_type);
  if (typeIsBit(s->s_type)) {
    a >>= 3;
    size = 1;
  }
  *first = static_cast<uint32_t>(a);
  *last = static_cast<uint32_t>(a + (size > 0 ? size - 1 : 0));
}

// valueInRegister uses this to refuse a register answer for a symbol, so that the operand is
// addressed as the object itself.
bool registerResident(CgSymbol *s) {
  return (s->s_track & TR_NOTREG) != 0 || ((s->s_flags & ABSADDR) && (s->s_flags & SF_FAKE));
}

// The walk of bank_ofNode: from the node's level through conversions.
struct Walk {
  CgNode *node;
  uint32_t level;
  uint32_t ret;  // t_ret of the level reached
};

// Goes down through conversions to the node that supplies the value, taking the topmost level of
// each child. It stops early at a conversion whose result is in an access-bank register, on the
// compiled stack or in a temporary, since that place is then the operand. A node without the asked
// level has result 0.
Walk walk(CgNode *node, uint32_t level) {
  Walk w{node, level, node->t_nlevel > level ? node->t_ret[level] : 0};
  while (w.node->t_op == CONV && w.node->t_left != nullptr) {
    if (w.ret != 0 &&
        (isAccessTemp(w.ret) || isAccessSfr(w.ret) || w.ret == CSTACK || w.ret >= CG_TEMPREG))
      return w;
    CgNode *l = w.node->t_left;
    w.node = l;
    w.level = l->t_nlevel > 0 ? l->t_nlevel - 1 : 0;
    w.ret = l->t_nlevel > 0 ? l->t_ret[w.level] : 0;
  }
  return w;
}

// Whether a walk's stopping node already holds its value in a register of
// the access bank.
bool valueInRegister(const Walk &w) {
  // A call is never taken as held in a register here, and neither is a value allocated on the
  // compiled stack; both are left to bank_ofObject.
  CgNode *n = w.node;
  if (w.ret == 0 || n->t_op == CALL) return false;
  if (n->t_nlevel > w.level && n->t_alloc[w.level] == CSTACK) return false;
  if (n->t_op == ID && n->t_sym != nullptr && registerResident(n->t_sym)) return false;
  return true;
}

void writeSelection(bool forced, const char *text) {
  if (cg_run.codeOutputOff) return;
  // The push and pop confine the switched-off assembler optimisation to this one instruction, so a
  // forced movlb stays even where it looks redundant.
  if (forced) cg_printf("asmopt push\nasmopt off\n");
  cg_printf("%s", text);
  if (forced) cg_printf("asmopt pop\n");
}

void selectKnown(int32_t bank, bool forced) {
  char text[64];
  snprintf(text, sizeof text, "\tmovlb\t%d\t;%s () banked\n", bank, forced ? " force" : "");
  writeSelection(forced, text);
  // The bank is recorded even while output is suppressed, so a dry pass follows the same BSR state
  // as the writing pass.
  state_setKnown(BSR_BITS, static_cast<uint64_t>(bank) & BSR_BITS);
}

// A selection from the symbol when its bank is not known at compile time.
int selectFromSymbol(CgNode *node, bool forced) {
  // With no symbol to name, or with output off, nothing can be written here, and the BSR has to
  // count as unknown afterwards.
  if (cg_run.codeOutputOff || node == nullptr || node->t_op != ID || node->t_sym == nullptr) {
    mach_forgetState();
    return 1;
  }
  CgSymbol *s = node->t_sym;
  // The linker places such a symbol, so the movlb operand is an expression on its name. The value
  // is not known at compile time, hence the forgotten state.
  if (!(s->s_flags & ABSADDR) || s->s_absaddr == 0) {
    if (!cg_run.codeOutputOff) {
      if (forced) cg_printf("asmopt push\nasmopt off\n");
      cg_printf("\tmovlb\t%s>>8\t;%s () unknown bank\n", symName(s), forced ? " force" : "");
      if (forced) cg_printf("asmopt pop\n");
    }
    mach_forgetState();
    return 1;
  }
  uint32_t first, last;
  absRange(s, &first, &last);
  int32_t target = rangeBank(first, last);
  // An object within the access bank needs no BSR, and 0 tells the caller so.
  if (target == BANK_ACCESS) return 0;
  if (target == BANK_MULTI) DB_ASSERT(!"absbank != MULTI_BANK");
  bool known = state_isKnown(BSR_BITS) &&
               static_cast<int32_t>(state_knownSet(BSR_BITS) & BSR_BITS) == target;
  if (forced || !known) {
    if (!cg_run.codeOutputOff) {
      if (forced) cg_printf("asmopt push\nasmopt off\n");
      cg_printf("\tmovlb\t%d;%s\n", target, forced ? " force" : "");
      if (forced) cg_printf("asmopt pop\n");
    }
  }
  state_setKnown(BSR_BITS, static_cast<uint64_t>(target) & BSR_BITS);
  return 1;
}

// Writes a movlb just when the BSR is not known to hold the bank. The result is 1 when the operand
// goes through the BSR, even if no instruction was needed, and 0 when no selection applies.
int plainSelect(int32_t bank, CgNode *node) {
  if (bank == BANK_NONE || bank == BANK_MULTI || bank == BANK_ACCESS) return 0;
  if (bank == BANK_UNKNOWN) return selectFromSymbol(node, false);
  if (state_isKnown(BSR_BITS) &&
      static_cast<int32_t>(state_knownSet(BSR_BITS) & BSR_BITS) == bank) {
    state_setKnown(BSR_BITS, static_cast<uint64_t>(bank));
    return 1;
  }
  selectKnown(bank, false);
  return 1;
}

// Records the new owner first, then forces a selection even if the BSR is known to be right.
// Temporaries and SFRs in the access bank are reached by the ",c" form and need none; other
// access-bank objects get a movlb of the common bank, because bank_operandSuffix gives them the
// banked form.
int setSelect(const void *marker, int32_t bank, CgNode *node) {
  cg_bank.owner = marker;
  cg_bank.trackedBank = bank;
  if (bank == BANK_NONE || bank == BANK_MULTI) return 0;
  if (bank == BANK_UNKNOWN) return selectFromSymbol(node, true);
  if (bank == BANK_ACCESS) {
    if (marker == &AREA_TEMPS || marker == &AREA_SFR) return 0;
    selectKnown(static_cast<int32_t>(commonBank()), true);
    return 1;
  }
  selectKnown(bank, true);
  return 1;
}

}  // namespace

int32_t bank_ofObject(CgNode *node, const void **owner) {
  const void *dummy;
  if (owner == nullptr) owner = &dummy;
  *owner = nullptr;
  CgNode *n = node;
  // Member accesses and the like are followed down the left operand to the symbol, call or
  // constant they start from.
  while (n != nullptr && n->t_op != ID && n->t_op != CALL && n->t_op != CONST) {
    DB_ASSERT(n->t_left != NULL);
    n = n->t_left;
  }
  if (n == nullptr || n->t_op == CONST) return BANK_UNKNOWN;
  // For a call the operand is the result in the callee's parameter area, so the bank is that
  // area's.
  if (n->t_op == CALL) {
    CgSymbol *area = n->t_funptr != nullptr ? funcParamAreaSym(n->t_funptr) : nullptr;
    if (area == nullptr || area->s_space == nullptr) return BANK_UNKNOWN;
    *owner = area;
    return area->s_space->v_bank;
  }
  CgSymbol *s = n->t_sym;
  if (s == nullptr) return BANK_UNKNOWN;
  // Both flags must be set for the symbol to count as sitting in a register.
  if ((s->s_track & (TR_INREG | TR_REGCURRENT)) == (TR_INREG | TR_REGCURRENT)) {
    *owner = &AREA_SFR;
    return BANK_ACCESS;
  }
  if (s->s_flags & ABSADDR) {
    uint32_t first, last;
    absRange(s, &first, &last);
    // The owner stays null here, so bank_select cannot mistake the object for the one selected
    // last.
    if ((first >> 8) != (last >> 8)) return BANK_MULTI;
    if (inSfrCommon(first)) {
      *owner = &AREA_SFR;
      return BANK_ACCESS;
    }
    *owner = s;
    if (inCommon(first) && inCommon(last)) return BANK_ACCESS;
    return static_cast<int32_t>(first >> 8);
  }
  *owner = s;
  return s->s_space != nullptr ? s->s_space->v_bank : BANK_UNKNOWN;
}

// A size of 0 is taken as one byte, which avoids a range that ends before it starts.
int32_t bank_ofRange(uint32_t address, uint32_t size) {
  return rangeBank(address, size != 0 ? address + size - 1 : address);
}

// With whole set, only the object under the conversions counts; otherwise a value already in a
// register or temporary decides. A missing node means the function's default bank, and an operand
// on the software stack has none, as it is reached through a pointer.
int32_t bank_ofNode(CgNode *node, uint32_t level, bool whole) {
  if (node == nullptr) return cg_bank.defaultBank;
  CgNode *n = node;
  if (whole) {
    while (n->t_op == CONV && n->t_left != nullptr) n = n->t_left;
  } else {
    Walk w = walk(node, level);
    if (isAccessTemp(w.ret) || isAccessSfr(w.ret)) return BANK_ACCESS;
    if (w.ret == CSTACK) {
      int32_t b = bank_ofObject(w.node, nullptr);
      if (b != BANK_UNKNOWN) return b;
      // A reentrant function has no fixed stack area to fall back on, so its bank stays unknown.
      return reentrantFunc() ? BANK_UNKNOWN : cg_bank.defaultBank;
    }
    if (w.ret >= CG_TEMPREG) return cg_bank.defaultBank;
    if (valueInRegister(w)) return BANK_ACCESS;
    n = w.node;
  }
  if (pred_STACKID(n)) return BANK_NONE;
  return bank_ofObject(n, nullptr);
}

int32_t kor18_tempBank(void) {
  // The default may be one of the negative markers, which cannot serve as a bank number for the
  // temporaries.
  return cg_bank.defaultBank >= 0 ? cg_bank.defaultBank : BANK_ACCESS;
}

int32_t bank_current(void) {
  return state_isKnown(BSR_BITS) ? static_cast<int32_t>(state_knownSet(BSR_BITS) & BSR_BITS)
                                 : BANK_UNKNOWN;
}

void bank_setFuncDefault(CgSymbol *fn, int32_t bank) {
  cg_bank.defaultBank = fn != nullptr && (fn->s_track & TR_REENTRANT) ? BANK_ACCESS : bank;
}

int bank_select(int32_t bank, CgNode *node, uint32_t level) {
  // Outside such functions ownership plays no part and the known BSR value alone decides. Inside
  // them a change of owner forces a fresh movlb.
  if (!symIsMintvg(cg_run.curFunc)) return plainSelect(bank, node);
  const void *marker = &AREA_DEFAULT;
  enum { TO_PLAIN, TO_SET, SAME_OWNER, CHANGED } step = TO_SET;
  if (node != nullptr) {
    Walk w = walk(node, level);
    if (isAccessTemp(w.ret) || isAccessSfr(w.ret)) {
      marker = isAccessTemp(w.ret) ? &AREA_TEMPS : &AREA_SFR;
      step = cg_bank.owner == marker ? SAME_OWNER : TO_PLAIN;
    } else if (w.ret == CSTACK || w.ret >= CG_TEMPREG) {
      marker = w.ret == CSTACK ? &AREA_CSTACK : &AREA_DEFAULT;
      step = cg_bank.owner == marker ? SAME_OWNER : TO_SET;
    } else if (!valueInRegister(w)) {
      if (pred_STACKID(w.node)) {
        marker = nullptr;
        step = TO_SET;
      } else {
        bank_ofObject(w.node, &marker);
        // The null test matters because bank_forget leaves the owner null: an object without an
        // owner would otherwise match the forgotten state.
        step = marker != nullptr && marker == cg_bank.owner ? SAME_OWNER : CHANGED;
      }
    } else {
      marker = &AREA_SFR;
      step = cg_bank.owner == marker ? SAME_OWNER : TO_PLAIN;
    }
  } else {
    step = cg_bank.owner == marker ? SAME_OWNER : TO_SET;
  }
  if (step == SAME_OWNER) {
    // The same owner is enough only if its recorded bank is the one asked for; then a movlb is
    // written just when the BSR is not known to hold it. Any other case is handled as a change of
    // owner.
    if (cg_bank.trackedBank != BANK_NONE && cg_bank.trackedBank == bank)
      return plainSelect(bank, node);
    step = CHANGED;
  }
  if (step == CHANGED) step = marker == &AREA_TEMPS || marker == &AREA_SFR ? TO_PLAIN : TO_SET;
  if (step == TO_PLAIN) return plainSelect(bank, node);
  return setSelect(marker, bank, node);
}

// Follows the same cases as bank_select. The "^" form takes the bank off the address: with common
// bank 15 it writes "^0f00h,c", turning 0F80h into 80h. The leading 0 keeps the hex number from
// reading as a name.
void bank_operandSuffix(CgNode *node, uint32_t level) {
  const void *owner = &AREA_DEFAULT;
  int32_t bank = cg_bank.defaultBank;
  if (node != nullptr) {
    Walk w = walk(node, level);
    if (isAccessTemp(w.ret)) {
      cg_printf("^0%xh,c", commonBank() * 256);
      return;
    }
    if (isAccessSfr(w.ret)) {
      cg_printf("^0%xh,c", sfrCommonBank() * 256);
      return;
    }
    if (w.ret == CSTACK) {
      owner = &AREA_CSTACK;
      bank = bank_ofObject(w.node, nullptr);
      if (bank == BANK_UNKNOWN && !reentrantFunc()) bank = cg_bank.defaultBank;
    } else if (w.ret >= CG_TEMPREG) {
      owner = &AREA_DEFAULT;
      bank = cg_bank.defaultBank;
    } else if (valueInRegister(w)) {
      cg_printf("^0%xh,c", sfrCommonBank() * 256);
      return;
    } else if (pred_STACKID(w.node)) {
      cg_printf("&0ffh");
      return;
    } else {
      bank = bank_ofObject(w.node, &owner);
    }
  }
  // Everything outside the access bank keeps the low eight bits of the address and relies on the
  // BSR.
  if (bank != BANK_ACCESS) {
    cg_printf("&0ffh");
    return;
  }
  if (owner == &AREA_SFR) {
    cg_printf("^0%xh,c", sfrCommonBank() * 256);
  } else if (owner == &AREA_TEMPS || !symIsMintvg(cg_run.curFunc)) {
    cg_printf("^0%xh,c", commonBank() * 256);
  } else {
    // In these functions an access-bank object is still addressed through the BSR, matching the
    // forced movlb of the common bank in setSelect.
    cg_printf("&0ffh");
  }
}

// Drops the owner alone; the BSR value stays known and the function's default bank stays set.
// mach_forgetState drops the BSR value as well.
void bank_forget(void) {
  cg_bank.owner = nullptr;
  cg_bank.trackedBank = BANK_NONE;
}

void bank_forgetTail(void) { bank_forget(); }

void mach_forgetState(void) {
  state_forget(BSR_BITS);
  bank_forget();
}

void mach_forgetAll(CgNode *asmTree) {
  (void)asmTree;
  // Clears every tracked bit and not just the BSR's, so nothing known before this point is relied
  // on after it.
  state_forget(~uint64_t{0});
  bank_forget();
}
