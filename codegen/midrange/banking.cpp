// banking: the bank selection of the mid-range back end.  Before an
// instruction names an object directly, the bank the object lies in must
// be selected, and a bank that is already selected is not selected again:
// the selected bank is tracked in the machine-state bits (RP0 and RP1 of
// STATUS on the mid-range core, the FSR bits on the baseline core, BSR on
// the cores with "movlb"), and an object whose bank only the linker knows
// is selected with "banksel", remembered by the symbol's serial number.
// Labels and calls forget what is known.
#include <cinttypes>

#include "chip.h"
#include "vector.h"

#include "cg_emit.h"
#include "cg_func.h"
#include "cg_node.h"
#include "cg_point.h"
#include "cg_run.h"
#include "cg_state.h"
#include "cg_symbol.h"
#include "cg_tree.h"
#include "cg_type.h"
#include "cg_varspace.h"
#include "mach.h"
#include "midrange.h"

namespace {

constexpr uint64_t BANKSEL_BITS = ~uint64_t{0} << MR_STATE_BANKSEL_SHIFT;

// The any-bank and temporary-area markers of the bank state.
const char anyBankMarker = 0, tempAreaMarker = 0;

bool outputOn(void) { return !cg_run.codeOutputOff; }

uint64_t knownValue(uint64_t bit) {
  return state_isKnown(bit) ? (trackedState.values & bit) : ~uint64_t{0};
}

// The bank of a symbol's address (bit objects by their byte).
int32_t bankOfAddress(const CgSymbol *sym) {
  uint64_t a = sym->s_absaddr;
  if (sym->s_type != nullptr && typeIsBit(sym->s_type)) a /= 8;
  return static_cast<int32_t>(a / mr_bankSize());
}

int32_t bankOfQualifier(const CgSymbol *sym) {
  uint64_t q = typeQualBits(sym->s_type);
  if (q & MR_QUAL_BANK0) return 0;
  if (q & MR_QUAL_BANK1) return 1;
  if (q & MR_QUAL_BANK2) return 2;
  if (q & MR_QUAL_BANK3) return 3;
  if (q & QUAL_NEAR) return MR_BANK_NONE;
  return MR_BANK_UNKNOWN;
}

// The writer of the mid-range core: one bit instruction per bank bit
// whose tracked value differs.
void writeKor14(int32_t bank) {
  uint32_t banks = mr_bankCount();
  if (banks <= 1 || bank < 0) return;
  bool globalOpt = cg_run.optLevel > 1;
  uint64_t rp0 = knownValue(MR_STATE_RP0), rp1 = knownValue(MR_STATE_RP1);
  bool wholeKnown = rp0 != ~uint64_t{0} && rp1 != ~uint64_t{0};
  int32_t current = wholeKnown ? static_cast<int32_t>((rp0 ? 1 : 0) | (rp1 ? 2 : 0)) : -3;
  bool same = current == bank;
  struct Bit {
    uint64_t state;
    uint32_t statusBit;
    const char *name;
    int32_t mask;
  };
  const Bit bits[] = {{MR_STATE_RP0, 5, "RP0", 1}, {MR_STATE_RP1, 6, "RP1", 2}};
  for (const Bit &b : bits) {
    if (b.mask == 2 && banks <= 2) break;
    bool set = (bank & b.mask) != 0;
    uint64_t tracked = b.state == MR_STATE_RP0 ? rp0 : rp1;
    bool known = tracked != ~uint64_t{0} && (tracked != 0) == set;
    if (!(known && (globalOpt || same)) && outputOn())
      cg_printf("\tb%cf\tstatus, %u\t;%s=%d,%s select bank%d\n", set ? 's' : 'c', b.statusBit,
                b.name, set ? 1 : 0, "", bank);
    state_setKnown(b.state, set ? b.state : uint64_t{0});
  }
}

// The writer of the cores with "movlb".
void writeMovlb(int32_t bank) {
  if (mr_bankCount() <= 1 || bank < 0) return;
  uint64_t mask = midrange.bankSelMask;
  if (mask != 0 && state_isKnown(mask) &&
      (trackedState.values & mask) == static_cast<uint64_t>(bank))
    return;
  if (outputOn()) cg_printf("\tmovlb %d\t;%s select bank%d\n", bank, "", bank);
  if (mask != 0) state_setKnown(mask, static_cast<uint64_t>(bank) & mask);
}

// The writer of the baseline core: the FSR bits 5 to 7.
void writeKor12(int32_t bank) {
  uint32_t banks = mr_bankCount();
  if (banks <= 1 || bank < 0) return;
  const uint64_t states[] = {MR_STATE_RP0, MR_STATE_RP1, MR_STATE_FSR7};
  for (uint32_t i = 0; i < 3; ++i) {
    if ((i == 1 && banks <= 2) || (i == 2 && banks <= 4)) break;
    bool set = (bank >> i) & 1;
    uint64_t tracked = knownValue(states[i]);
    if (!(tracked != ~uint64_t{0} && (tracked != 0) == set) && outputOn())
      cg_printf("\tb%cf\tfsr,%u\t;FSR%u=%d,%s select bank%d\n", set ? 's' : 'c', 5 + i, 5 + i,
                set ? 1 : 0, "", bank);
    state_setKnown(states[i], set ? states[i] : uint64_t{0});
  }
}

void writeBank(int32_t bank) {
  switch (mr_core()) {
    case MrCore::KOR14:
      writeKor14(bank);
      break;
    case MrCore::KOR12:
      writeKor12(bank);
      break;
    default:
      writeMovlb(bank);
      break;
  }
}

void forgetBankBits(void) {
  switch (mr_core()) {
    case MrCore::KOR14:
      state_forget(MR_STATE_RP0 | MR_STATE_RP1);
      break;
    case MrCore::KOR12:
      state_forget(MR_STATE_RP0 | MR_STATE_RP1 | MR_STATE_FSR7);
      break;
    default:
      state_forget(midrange.bankSelMask);
      break;
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// The bank of an operand

// The object a call's value is read from: the callee's parameter area,
// where a result wider than W comes back.
CgSymbol *mr_resultAreaOf(CgNode *call) {
  if (call == nullptr || (call->t_op != CALL && call->t_op != CALLZAP)) return nullptr;
  CgSymbol *fn = call->t_funptr != nullptr ? call->t_funptr : nodeCallee(call->t_left);
  return fn != nullptr && symIsFunction(fn) ? funcParamAreaSym(fn) : nullptr;
}

namespace {

// The symbol an operand names: an object by name, under an address,
// member or indirection, or the result area of a call.
CgSymbol *operandSymbol(CgNode *node) {
  CgNode *n = node;
  while (n != nullptr && (n->t_op == OP_ADDROF || n->t_op == BITFIELD)) n = n->t_left;
  while (n != nullptr && (n->t_op == STAR || n->t_op == OP_ADD)) n = n->t_left;
  if (n == nullptr) return nullptr;
  if (n->t_op == CALL || n->t_op == CALLZAP) return mr_resultAreaOf(n);
  return n->t_op == ID ? n->t_sym : nullptr;
}

}  // namespace

int32_t bank_ofOperand(CgNode *node, const void **owner) {
  *owner = nullptr;
  CgSymbol *sym = operandSymbol(node);
  if (sym == nullptr) return MR_BANK_UNKNOWN;
  *owner = sym;
  return bank_ofSymbol(sym);
}

int32_t bank_ofSymbol(CgSymbol *sym) {
  if ((sym->s_track & TR_INREG) && (sym->s_track & TR_REGCURRENT)) return MR_BANK_NONE;
  if (!(sym->s_flags & ABSADDR)) {
    if ((sym->s_flags & SF_EXTERN) && symExternHasSpaceQual(sym)) return bankOfQualifier(sym);
    CgVarspace *vs = sym->s_space;
    if (vs != nullptr && !(sym->s_flags & SF_EXTERN)) return vs->v_bank;
    return bankOfQualifier(sym);
  }
  uint64_t a = sym->s_absaddr;
  if (a == 11) return MR_BANK_NONE;
  if (cg_run.optLevel > 1 && mr_core() == MrCore::KOR14 && a >= 2 && a <= 4) return MR_BANK_NONE;
  if (cg_run.optLevel > 1 && mr_isEnhanced() && a >= 2 && a <= 11) return MR_BANK_NONE;
  return bankOfAddress(sym);
}

// ---------------------------------------------------------------------------
// Selecting a bank

void bank_select(CgNode *node, int32_t code) {
  MidrangeState &m = midrange;
  int32_t bank = code;
  const void *owner = nullptr;
  if (code == MR_BANK_OPERAND) {
    if (node == nullptr) return;
    bank = bank_ofOperand(node, &owner);
    if (bank == MR_BANK_NONE) owner = &anyBankMarker;
  } else if (code == MR_BANK_ZERO) {
    bank = 0;
  } else if (code == MR_BANK_TEMPS) {
    bank = m.tempBank;
    owner = &tempAreaMarker;
  }
  if (bank == MR_BANK_UNKNOWN) {
    CgSymbol *sym = operandSymbol(node);
    if (sym == nullptr) return;
    uint64_t serial = static_cast<uint64_t>(sym->s_serial) << MR_STATE_BANKSEL_SHIFT;
    if (state_isKnown(BANKSEL_BITS) && (trackedState.values & BANKSEL_BITS) == serial) return;
    if (outputOn()) {
      if (sym->s_type != nullptr && typeIsBit(sym->s_type))
        cg_printf("\tbanksel\t(%s/8)&07fh\n", symName(sym));
      else
        cg_printf("\tbanksel\t%s\n", symName(sym));
    }
    forgetBankBits();
    state_setKnown(BANKSEL_BITS, serial);
    m.selectedBank = MR_BANK_UNKNOWN;
    m.selectedFor = sym;
    return;
  }
  if (bank < MR_BANK_NONE && bank != MR_BANK_LOW) return;
  state_forget(BANKSEL_BITS);
  writeBank(bank);
  m.selectedBank = bank;
  m.selectedFor = owner;
}

void mr_selectBank(int32_t bank) { bank_select(nullptr, bank); }

void kor14_selectIrp(int32_t bank) {
  if (bank < 0 || mr_bankCount() <= 1) return;
  bool set = (bank & 2) != 0;
  uint64_t tracked = knownValue(MR_STATE_IRP);
  if (!(tracked != ~uint64_t{0} && (tracked != 0) == set) && outputOn())
    cg_printf("\tb%cf\tstatus, 7\t;select IRP bank%d\n", set ? 's' : 'c', bank);
  state_setKnown(MR_STATE_IRP, set ? uint64_t{MR_STATE_IRP} : 0);
}

void bank_forget(void) {
  midrange.selectedBank = MR_BANK_UNKNOWN;
  midrange.selectedFor = nullptr;
}

void bank_forgetTail(void) { bank_forget(); }

void mach_forgetState(void) {
  forgetBankBits();
  state_forget(BANKSEL_BITS | MR_STATE_IRP);
  bank_forget();
}

void mach_forgetAll(CgNode *asmTree) {
  (void)asmTree;
  state_forget(~uint64_t{0});
  bank_forget();
}
