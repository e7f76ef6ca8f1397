/*
 * Shrinks and speeds up code held as linked lists of instruction nodes, one list per psect.
 * midrange_optimise drives the stage: it rebuilds label references, sizes the psects, expands
 * inlines, runs optimise_psect on the eligible ones, merges psects that jump or call into one
 * another and, on enhanced chips, drops page selections that nothing later needs. optimise_psect
 * first marks the nodes that control can reach, then repeats the peephole, jump and bank phases
 * until a pass changes nothing or the pass limit is met. Rewriting helpers report an edit through
 * the shared flag midrange_optim.changed, so a phase that relies on it must clear it before
 * starting. Label references go stale when nodes move or vanish and are rebuilt before the code
 * that depends on them runs.
 */
#include "midrange_optim.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <unordered_map>

#include "asmemit.h"
#include "asmmain.h"
#include "asmstate.h"
#include "inlining.h"
#include "lists.h"
#include "chipinfo.h"
#include "midrange_emit.h"
#include "midrange_keywords.h"
#include "midrange_program.h"
#include "midrange_target.h"
#include "midrange_text.h"
#include "nodes.h"
#include "stringcache.h"
#include "symtab.h"
#include "vector.h"

// Shared by all the phases. `changed` is cleared and tested around each walk, while `plCounter`
// only counts up here, which keeps generated label names distinct across psects.
MidrangeOptimState midrange_optim;

// ---------------------------------------------------------------------------
// Shared helpers

namespace mro {

namespace {

AsmExpr operandValue(const AsmNode *n, int which) {
  return asm_resolveOperand(which == 1 ? n->op_expr1 : n->op_expr2, n, false);
}

}  // namespace

// `address` is written only on success, so test the result before using it. A file operand that
// does not resolve to a constant fails in the same way as a missing one.
bool constAddress(const AsmNode *n, int64_t &address) {
  if (!n || n->op_kind1 != ASM_OPND_FILE) return false;
  AsmExpr v = operandValue(n, 1);
  if (!expr_isConst(v)) return false;
  address = v.v_offs;
  return true;
}

bool isConstAddress(const AsmNode *n, int64_t address) {
  int64_t a = 0;
  return constAddress(n, a) && a == address;
}

// Returns -1 when there is no bit operand or its value is not constant. Callers compare with bit
// numbers from 0 up, so -1 matches none of them.
int64_t bitNumber(const AsmNode *n) {
  if (!n || n->op_kind2 != ASM_OPND_BIT) return -1;
  AsmExpr v = operandValue(n, 2);
  return expr_isConst(v) ? v.v_offs : -1;
}

// An address that is not yet a constant counts as plain memory. A constant one must lie inside one
// of the chip's common ranges, both ends included, and is refused when no chip is set.
bool plainMemory(const AsmNode *n) {
  if (!n || n->op_kind1 != ASM_OPND_FILE) return false;
  int64_t a = 0;
  if (!constAddress(n, a)) return true;
  // Common RAM: the same bytes in every bank, general-purpose only.
  const chip_info *ci = asm_settings.chip;
  if (!ci || a < 0) return false;
  for (uint32_t i = 0; i < vec_size(ci->c_commons); ++i) {
    auto *r = static_cast<const mem_range *>(vec_elementAt(ci->c_commons, i));
    if (static_cast<uint64_t>(a) >= r->lo && static_cast<uint64_t>(a) <= r->hi) return true;
  }
  return false;
}

// A node without a predecessor counts as an end too, so the test holds at the head of a list as
// well as at its tail, and for a null pointer.
bool isEnd(const AsmNode *n) { return !n || node_isEnd(n) || !n->prev; }

bool isInstruction(const AsmNode *n) { return !isEnd(n) && !is_label(n); }

// This and the two flag tests below dereference the node unchecked, so callers must rule out null
// first.
bool fixed(const AsmNode *n) { return (n->op_flags & KM_OP_LEAVE_ALONE) != 0; }
bool protectedNode(const AsmNode *n) { return (n->op_flags & ASM_OP_SWITCH) != 0; }
bool isVolatile(const AsmNode *n) { return (n->op_flags & ASM_OP_VOLATILE) != 0; }

// Labels are stepped over, and the p->prev condition stops before the list head, which is no
// instruction. The result is null when nothing precedes.
AsmNode *prevInstruction(AsmNode *n) {
  for (AsmNode *p = n ? n->prev : nullptr; p && p->prev; p = p->prev)
    if (!is_label(p)) return p;
  return nullptr;
}

AsmNode *nextInstruction(AsmNode *n) {
  for (AsmNode *p = n ? n->next : nullptr; !isEnd(p); p = p->next)
    if (!is_label(p)) return p;
  return nullptr;
}

bool afterSkip(const AsmNode *n) { return is_skip(prevInstruction(const_cast<AsmNode *>(n))); }

// Only a bare symbol qualifies. An operand such as label+2 gives null, because it does not land on
// the label's own node.
AsmNode *labelOf(const AsmNode *n) {
  if (!n) return nullptr;
  const AsmExpr &e = n->op_expr1;
  if (e.v_rtype != EXPR_SYMBOL || !e.v_sym || e.v_offs != 0) return nullptr;
  return e.v_sym->s_labelNode;
}

bool unconditional(const AsmNode *n) {
  return n && (is_goto(n) || n->op_type == KM_RETURN || n->op_type == KM_RETLW);
}

// Psect-relative values are equal only when both name the same psect symbol with the same offset;
// the other kinds go to expr_equal.
bool valuesEqual(AsmExpr &a, AsmExpr &b) {
  if (a.v_rtype == EXPR_PSECT || b.v_rtype == EXPR_PSECT)
    return a.v_rtype == b.v_rtype && a.v_sym == b.v_sym && a.v_offs == b.v_offs;
  return expr_equal(a, b);
}

// Looks at the first operand only, and two nodes without one are equal. A caller that cares about
// the second operand must compare it as well, as same_instruction does for bit tests.
bool operandsEqual(AsmNode *a, AsmNode *b) {
  if (a->op_kind1 != b->op_kind1) return false;
  if (a->op_kind1 == ASM_OPND_NONE) return true;
  AsmExpr va = operandValue(a, 1), vb = operandValue(b, 1);
  return valuesEqual(va, vb);
}

// Long jumps and calls, page and bank selections, and the Addfsr and Moviw formats are refused, as
// is an operation that midrange_findOp does not know.
bool singleWord(const AsmNode *n) {
  if (!isInstruction(n) || n->op_type == KM_LJMP || n->op_type == KM_FCALL ||
      n->op_type == KM_LCALL || n->op_type == KM_PAGESEL || n->op_type == KM_BANKSEL)
    return false;
  const MidrangeOp *op = midrange_findOp(n->op_type, n->op_subop);
  return op && op->format != MidrangeFormat::Addfsr && op->format != MidrangeFormat::Moviw;
}

// The register's address depends on the chip: 4, 8 or 3 here. The kor12e and kor12ie chips answer
// false before the kor12 test is reached.
bool isBankRegister(const AsmNode *n) {
  if (chip_is_kor12e() || chip_is_kor12ie()) return false;
  if (chip_is_kor12()) return isConstAddress(n, 4);
  if (chip_is_enhanced()) return isConstAddress(n, 8);
  return isConstAddress(n, 3);
}

// On enhanced chips the bit is not examined. Elsewhere it must be 5 or higher, which also rejects
// the -1 that bitNumber gives for an unknown bit.
bool isBankBitsOperand(const AsmNode *n) {
  if (chip_is_kor12e() || chip_is_kor12ie()) return false;
  if (chip_is_enhanced()) return isConstAddress(n, 8);
  return isConstAddress(n, 3) && bitNumber(n) >= 5;
}

namespace {

// The register of the bank-select bits.
int64_t bankBitsRegister() { return chip_is_kor12() ? 4 : 3; }

bool bitOperationOn(const AsmNode *n, int64_t bit) {
  return (n->op_type == KM_BCF) && isConstAddress(n, bankBitsRegister()) && bitNumber(n) == bit;
}

// The KM_F destination test brings in operations that read the register and store their result
// back, not just plain moves and clears.
bool writesBankRegister(const AsmNode *n) {
  bool writes = n->op_type == KM_MOVWF || n->op_type == KM_CLRF || n->op_dest == KM_F;
  return writes && isBankRegister(n);
}

}  // namespace

bool isBankSelect(const AsmNode *n) {
  if (!n) return false;
  if (n->op_type == KM_MOVLB) return true;
  if (writesBankRegister(n)) return true;
  // The number of page-select bits decides which bits count: with 2, operations on bits 5 and 6
  // are selections and one on bit 7 is not.
  uint32_t pages = page_select_bits();
  return (pages >= 1 && bitOperationOn(n, 5)) || (pages >= 2 && bitOperationOn(n, 6)) ||
         (pages >= 3 && bitOperationOn(n, 7));
}

// The node may be gone after this call, so a walk has to read n->next beforehand.
void remove(AsmNode *n) {
  if (is_label(n))
    delete_label(n);
  else
    delete_node_if_live(n);
  midrange_optim.changed = true;
}

// The old reference is dropped while the operand still names the old label; once node_setOperand1
// has run, jump_target would no longer find it.
void retarget(AsmNode *jump, AsmNode *label) {
  if (AsmNode *old = jump_target(jump)) drop_reference(jump, old);
  node_setOperand1(jump, ASM_OPND_CODE, expr_symbolRef(label->op_label));
  add_reference(jump, label);
  midrange_optim.changed = true;
}

}  // namespace mro

using namespace mro;

// ---------------------------------------------------------------------------
// Target operations

bool follows_skip(const AsmNode *node) {
  // Looks two instructions back: in the sequence skip, p, node, it is p that may be skipped, and
  // the answer for node is true.
  AsmNode *p = prevInstruction(const_cast<AsmNode *>(node));
  if (p && is_skip(prevInstruction(p))) return true;
  // A label whose symbol lacks SYM_GLOBAL_LABEL also answers true, whatever comes before it.
  return is_label(node) && node->op_label && !(node->op_label->s_flags & SYM_GLOBAL_LABEL);
}

// Gotos match on type and subop alone, so a caller that needs the same destination must compare
// the targets itself. Kinds other than goto, KM_BTFSC and KM_DECFSZ never match.
bool same_instruction(AsmNode *a, AsmNode *b) {
  if (a->op_type != b->op_type || a->op_subop != b->op_subop) return false;
  if (is_goto(a)) return true;
  if (a->op_type == KM_BTFSC) {
    if (!operandsEqual(a, b) || a->op_kind2 != b->op_kind2) return false;
    return expr_equal(a->op_expr2, b->op_expr2);
  }
  if (a->op_type == KM_DECFSZ) return operandsEqual(a, b);
  return false;
}

// The kinds listed in the switch never match, not even a node with itself, because they are
// refused before the a == b shortcut; protected nodes are refused there too. Expressions are
// compared only where the operand kind says one is in use.
bool instructions_match(AsmNode *a, AsmNode *b) {
  if (!a || !b || isEnd(a) || isEnd(b)) return false;
  switch (a->op_type) {
    case KM_ORG:
    case KM_ALIGN:
    case KM_TITLE:
    case KM_DB:
    case KM_INCLUDE:
    case KM_MOVIW:
    case KM_MOVWI:
    case KM_IDENT:
    case KM_INTEGER:
      return false;
    default:
      break;
  }
  if (a->op_type != b->op_type || a->op_subop != b->op_subop || a->op_dest != b->op_dest)
    return false;
  if (protectedNode(a) || protectedNode(b)) return false;
  if (a == b) return true;
  if (a->op_kind1 != b->op_kind1 || a->op_kind2 != b->op_kind2) return false;
  if (a->op_kind1 != ASM_OPND_NONE && !expr_equal(a->op_expr1, b->op_expr1)) return false;
  if (a->op_kind2 != ASM_OPND_NONE && !expr_equal(a->op_expr2, b->op_expr2)) return false;
  // Directives without operand forms compare by their text.
  if (a->op_kind1 == ASM_OPND_NONE && a->op_text != b->op_text) return false;
  return true;
}

namespace {

bool optimGiven(const AsmSymbol *psect) { return (psect->s_psect->p_optim & 0x1) != 0; }
// Bit 0 of p_optim says that the psect carries its own choices; without it every optimisation is
// allowed. For example, 0x41 permits 0x40 but not 0x20, while 0 permits both.
bool psectAllows(const AsmSymbol *psect, uint32_t bit) {
  return !optimGiven(psect) || (psect->s_psect->p_optim & bit) != 0;
}
bool isNamed(const AsmSymbol *psect) { return psect->s_name && *psect->s_name; }
bool classIsCode(const AsmSymbol *psect) {
  const AsmSymbol *c = psect->s_psect->p_class;
  return c && c->s_name && strcmp(c->s_name, "CODE") == 0;
}
bool plainCodePsect(const AsmSymbol *psect) {
  return psect->s_psect->p_reloc == 0 && classIsCode(psect) && psect->s_psect->p_merge != 0;
}

}  // namespace

// A named psect qualifies as plain code or with p_split equal to 1. An unnamed, overlaid, absolute
// or merged-away one qualifies only with p_split equal to 1.
bool abstraction_candidate(const AsmSymbol *psect) {
  if (!psect || !psect->s_psect || (psect->s_flags & SYM_NOTE)) return false;
  if (!psectAllows(psect, 0x10)) return false;
  const AsmPsect &p = *psect->s_psect;
  if (isNamed(psect) && !(psect->s_flags & (SYM_OVRLD | SYM_ABS | SYM_NOTE | SYM_MERGED_AWAY))) {
    if (plainCodePsect(psect)) return true;
    if (p.p_split) return p.p_split == 1;
    return plainCodePsect(psect);
  }
  return p.p_split == 1;
}

// Node-level counterpart of abstraction_candidate, and stricter: a p_split of 2 rules out even a
// plain code psect, and some instructions are excluded wherever they stand.
bool pa_candidate(const AsmNode *node) {
  if (!node || !node->op_asmFile || fixed(node)) return false;
  const AsmSymbol *psect = node->op_psect;
  if (!psect || !psect->s_psect || (psect->s_flags & SYM_NOTE) || !psectAllows(psect, 0x10))
    return false;
  const AsmPsect &p = *psect->s_psect;
  if (!isNamed(psect) || (psect->s_flags & (SYM_OVRLD | SYM_ABS | SYM_MERGED_AWAY))) {
    if (p.p_split != 1) return false;
  } else if (!(plainCodePsect(psect) || p.p_split == 1) || p.p_split == 2) {
    return false;
  }
  const AsmExpr &e = node->op_expr1;
  // Turns away operands that name a PL label followed by a digit, the form new_pl_label produces.
  // Reading s_name[2] is valid because the strncmp has already matched two characters.
  if (e.v_rtype == EXPR_SYMBOL && e.v_sym && e.v_sym->s_name &&
      strncmp(e.v_sym->s_name, "PL", 2) == 0 && e.v_sym->s_name[2] >= '0' &&
      e.v_sym->s_name[2] <= '9')
    return false;
  if (page_select_bits() != 0 && selects_page(node)) return false;
  switch (node->op_type) {
    case KM_NOP:
    case KM_FCALL:
    case KM_CALL:
    case KM_CALLW:
    case KM_TRAP:
    case KM_SETCNT:
      return false;
    default:
      break;
  }
  // The instruction before a KM_NOP of subop 2 is refused as well, since that decision depends on
  // the pair and not on the node alone.
  AsmNode *next = nextInstruction(const_cast<AsmNode *>(node));
  return !(next && next->op_type == KM_NOP && next->op_subop == 2);
}

bool is_global_label(const AsmNode *node) {
  return is_label(node) && node->op_label && (node->op_label->s_flags & SYM_GLOBAL);
}

namespace {

struct Costs {
  uint32_t call, jump;
};

// On kor14 the cost grows by 2 for each page-select bit beyond the first: with 3 bits a call costs
// 8 + 2 * 2 = 12 and a jump 4 + 2 * 2 = 8. With 6 or more bits the final {6, 2} applies.
Costs costs() {
  uint32_t n = page_select_bits();
  if (chip_is_enhanced()) return {8, 4};
  if (chip_is_baseline()) {
    if (n <= 1) return {8, 4};
    if (n == 2) return {10, 6};
    return {6, 2};
  }
  if (chip_is_kor14()) {
    if (n <= 1) return {8, 4};
    if (n <= 5) return {8 + 2 * (n - 1), 4 + 2 * (n - 1)};
  }
  return {6, 2};
}

}  // namespace

// The first result is kept for the rest of the run, so the chip must be chosen before the first
// call. jump_cost works its value out anew each time.
uint32_t call_cost() {
  static uint32_t cost = 0;
  if (!cost) cost = costs().call;
  return cost;
}

uint32_t jump_cost() { return costs().jump; }

namespace {

// The node is flagged as reached from the start, because it did not exist when the reachability
// marking ran. The caller has to link it into a list.
AsmNode *jumpNode(uint32_t kind, uint16_t subop, AsmNode *label) {
  AsmNode *n = new_node();
  n->op_type = kind;
  n->op_subop = subop;
  node_jumpTo(n, label->op_label);
  n->op_flags |= KM_OP_REACHED;
  return n;
}

}  // namespace

AsmNode *make_ljmp(AsmNode *label) { return jumpNode(KM_LJMP, 0, label); }
AsmNode *make_fcall(AsmNode *label) { return jumpNode(KM_FCALL, 0x900, label); }

AsmNode *make_return() {
  AsmNode *n = new_node();
  n->op_type = KM_RETURN;
  n->op_subop = 6;
  n->op_flags |= KM_OP_REACHED;
  return n;
}

// The name uses the counter after it is raised, so a counter at 0 gives PL1. The global flags make
// the label a starting point for markFromSymbols and stop follows_skip from treating it as local,
// and its reference count is set to the permanent value.
AsmNode *new_pl_label() {
  AsmNode *n = new_node();
  AsmSymbol *s = new_label_symbol();
  s->s_name = cache_printf("PL%llu", static_cast<unsigned long long>(++midrange_optim.plCounter));
  s->s_flags = (s->s_flags & ~SYM_UNDEFINED) | SYM_GLOBAL | SYM_GLOBAL_LABEL;
  s->s_refs = SYM_REFS_PERMANENT;
  s->s_labelNode = n;
  n->op_type = KM_IDENT;
  n->op_label = s;
  n->op_flags |= KM_OP_REACHED;
  return n;
}

// ---------------------------------------------------------------------------
// Reachability

void mark_reachable(AsmNode *node) {
  // Branches are followed through an explicit stack, so that long lists do
  // not nest deeply.
  std::vector<AsmNode *> pending{node};
  // A flow ends at a node that is already flagged, which is what makes loops in the code
  // terminate. Old KM_OP_REACHED flags must therefore be cleared before a fresh marking, as
  // optimise_psect does.
  while (!pending.empty()) {
    AsmNode *n = pending.back();
    pending.pop_back();
    while (n && n->prev && !(n->op_flags & KM_OP_REACHED)) {
      if (node_isEnd(n)) break;
      n->op_flags |= KM_OP_REACHED;
      if (is_goto(n)) {
        // Control goes to the target and not to the next node. A target that labelOf cannot
        // resolve gives null and ends this flow.
        n = labelOf(n);
        continue;
      }
      if (n->op_type == KM_CALL || n->op_type == KM_LCALL || n->op_type == KM_FCALL) {
        if (AsmNode *l = labelOf(n)) pending.push_back(l);
      } else if (is_skip(n)) {
        // Both outcomes of a skip are followed: the instruction that may be skipped is queued, and
        // the walk goes on behind it. With a skip, a goto and x, the goto is followed later and x
        // is marked now.
        if (AsmNode *i = nextInstruction(n)) {
          pending.push_back(i);
          n = i->next;
          continue;
        }
      }
      n = n->next;
    }
  }
}

// ---------------------------------------------------------------------------
// Bank and page selection

namespace {

// A full selection of the bank: movlb, or a write of the bank register
// that does not read it.
bool fullBankSelect(const AsmNode *n) {
  return n->op_type == KM_MOVLB ||
         ((n->op_type == KM_MOVWF || n->op_type == KM_CLRF) && isBankRegister(n));
}

// The bank-select bit a bcf or bsf sets or clears, or -1.
int64_t bankBitOf(const AsmNode *n) {
  if (n->op_type != KM_BCF || !isConstAddress(n, chip_is_kor12() ? 4 : 3)) return -1;
  int64_t bit = bitNumber(n);
  uint32_t pages = page_select_bits();
  bool counts = (bit == 5 && pages >= 1) || (bit == 6 && pages >= 2) || bit == 7;
  return counts ? bit : -1;
}

// Whether the selection `y` directly after `x` makes `x` needless: y
// selects the whole bank, or x and y set the same bank-select bit.  (A
// full write is not made needless by a single bit, and a bit test is no
// selection.)
bool overriddenBy(const AsmNode *x, const AsmNode *y) {
  if (fullBankSelect(y)) return fullBankSelect(x) || bankBitOf(x) >= 0;
  // Two operations on bit 5 in a row make the first needless, while bit 5 followed by bit 6 keeps
  // both.
  int64_t bit = bankBitOf(x);
  return bit >= 0 && bankBitOf(y) == bit;
}

// The run of bcf that clears exactly the bank-select bits, from `r`; its
// last node, or none.
AsmNode *bankZeroRun(AsmNode *r) {
  uint32_t n = page_select_bits();
  if (n == 0) return nullptr;
  // With n = 2 this is ((1 << 2) - 1) << 5 = 0x60, bits 5 and 6. The bits may come in any order,
  // but each must occur once: bit 5 twice leaves `got` at 0x20 and the run is refused.
  uint32_t want = ((1u << n) - 1) << 5, got = 0;
  AsmNode *last = nullptr;
  for (uint32_t i = 0; i < n; ++i, r = r->next) {
    // A clear behind a skip runs only sometimes, so it cannot be part of a run that stands for an
    // unconditional clear.
    if (isEnd(r) || r->op_type != KM_BCF || r->op_subop != 4 || r->op_kind2 != ASM_OPND_BIT ||
        afterSkip(r) || fixed(r) || protectedNode(r))
      return nullptr;
    if (!isConstAddress(r, chip_is_kor12() ? 4 : 3)) return nullptr;
    int64_t bit = bitNumber(r);
    // Keeps the shift below within the 32 bits of `got`; -1 from bitNumber is refused here too.
    if (bit < 0 || bit > 31) return nullptr;
    got |= 1u << bit;
    last = r;
  }
  return got == want ? last : nullptr;
}

// The last node of the run is turned into the clrf and keeps its first operand, which already
// addresses the right register. The clrf zeroes the whole register and not just the bank bits, so
// a caller must first establish that the other bits, such as carry, are not needed.
void rewriteBankZero(AsmNode *first, AsmNode *last) {
  for (AsmNode *n = first; n != last;) {
    AsmNode *next = n->next;
    remove(n);
    n = next;
  }
  last->op_type = KM_CLRF;
  last->op_subop = 3;
  last->op_dest = 0;
  last->op_kind2 = ASM_OPND_NONE;
  last->op_expr2 = AsmExpr{};
  last->op_lineComment = cache_string(";select bank 0");
  last->op_bank[0] = last->op_bank[1] = 2;
  midrange_optim.changed = true;
}

}  // namespace

bool remove_repeated_bank_selects(AsmSymbol *psect) {
  AsmNodeList &list = psect->s_psect->p_list;
  bool any = false;
  for (AsmNode *x = node_first(list); !isEnd(x);) {
    // Only direct neighbours are compared. A label between the two keeps x, since control may
    // enter there, and so does a skip before x, since x then runs conditionally. y is read before
    // x can be deleted.
    AsmNode *y = x->next;
    if (!isEnd(y) && !is_label(y) && !fixed(x) && !protectedNode(x) && !afterSkip(x) &&
        overriddenBy(x, y)) {
      remove(x);
      any = true;
    }
    x = y;
  }
  return any;
}

// Rewrites at most one run per call, either at the start of a psect whose first label begins with
// an underscore and is not _main, or just before a return. A true result makes optimise_psect run
// another pass, which calls this again.
bool bank_phase(AsmSymbol *psect) {
  AsmNodeList &list = psect->s_psect->p_list;
  AsmNode *first = node_first(list);
  if (is_label(first) && first->op_label && first->op_label->s_name &&
      first->op_label->s_name[0] == '_' && strcmp(first->op_label->s_name, "_main") != 0) {
    AsmNode *r = first->next;
    while (!isEnd(r) && (r->op_type == KM_EQU || r->op_type == KM_SET || is_label(r))) r = r->next;
    // One leading movlw may stand before the run and is left in place, because clearing the bank
    // register does not depend on it.
    if (!isEnd(r) && r->op_type == KM_MOVLW) r = r->next;
    if (!isEnd(r)) {
      if (AsmNode *last = bankZeroRun(r)) {
        rewriteBankZero(r, last);
        return true;
      }
    }
  }
  // The text of the line comment is the signal that carry may be lost, so it must match to the
  // letter.
  auto carryUnused = [](const AsmNode *n) {
    return n->op_lineComment && strcmp(n->op_lineComment, ";carry unused") == 0;
  };
  for (AsmNode *x = first; !isEnd(x); x = x->next) {
    if (x->op_type == KM_CALL || x->op_type == KM_FCALL) continue;
    AsmNode *s1 = x->next;
    if (isEnd(s1) || isEnd(s1->next)) continue;
    if (!is_return(s1->next)) continue;
    if (!carryUnused(x) && !carryUnused(s1)) continue;
    // The return stands two nodes after x. With two bank-select bits the run is therefore x and
    // s1, directly before the return.
    if (AsmNode *last = bankZeroRun(x)) {
      rewriteBankZero(x, last);
      return true;
    }
  }
  return false;
}

// A page selection goes only when nxtuse finds no later use of either page resource. The nodes
// behind it, up to and including the first return, long jump or long call, are flagged KM_OP_FAR
// before the removal.
void final_pagesel_pass(AsmSymbol *psect) {
  AsmNodeList &list = psect->s_psect->p_list;
  for (AsmNode *p = node_first(list); !isEnd(p);) {
    AsmNode *next = p->next;
    if (p->op_type == KM_PAGESEL && !fixed(p) && !nxtuse(KM_RES_PAGE, p->next, p) &&
        !nxtuse(KM_RES_PAGESEL, p->next, p)) {
      for (AsmNode *m = next; !isEnd(m); m = m->next) {
        m->op_flags |= KM_OP_FAR;
        if (is_return(m) || m->op_type == KM_LJMP || m->op_type == KM_FCALL) break;
      }
      remove(p);
    }
    p = next;
  }
}

// ---------------------------------------------------------------------------
// Initialised-data fetch

namespace {

// Fetches are known by their line comment, so that text must stay exactly as it is. Null is
// accepted and gives false, which fetch_initializers relies on.
bool isFetch(const AsmNode *n) {
  return !isEnd(n) && n->op_type == KM_FCALL && n->op_lineComment &&
         strcmp(n->op_lineComment, ";fetch initializer") == 0;
}

// The idata psect a fetch's operand lies in, or none.
AsmSymbol *fetchTable(const AsmNode *n) {
  AsmSymbol *psect = midrange_targetPsect(n);
  return psect && psect->s_name && strncmp(psect->s_name, "idata", 5) == 0 ? psect : nullptr;
}

AsmNode *entryFrom(AsmNode *n) {
  while (!isEnd(n) && is_label(n)) n = n->next;
  return isEnd(n) ? nullptr : n;
}

// Turns the fetch into a load of the literal that the table entry would have returned. The
// position fields are saved first because copy_node overwrites them, and the old reference is
// dropped while the operand still names its target. The entry is then deleted, so the table
// shrinks from the front.
void convertFetch(AsmNode *f, AsmNode *e) {
  const char *asmFile = f->op_asmFile;
  uint64_t asmLine = f->op_asmLine;
  const char *srcFile = f->op_srcFile ? cache_string(f->op_srcFile) : nullptr;
  drop_reference(f, jump_target(f) ? jump_target(f) : f);
  copy_node(f, e);
  f->op_type = KM_MOVLW;
  f->op_subop = 11;
  f->op_asmLine = asmLine;
  f->op_srcFile = srcFile;
  f->op_asmFile = e->op_asmFile ? e->op_asmFile : asmFile;
  f->op_srcLine = e->op_srcLine;
  free_comments(e);
  delete_node_if_live(e);
  midrange_optim.changed = true;
}

}  // namespace

// Replaces calls that fetch successive table entries with the entries themselves. With a table of
// retlw 5 and retlw 7, the code fetch, store, fetch, store becomes movlw 5, store, movlw 7, store.
// Entries are used up in order, so a later run of fetches carries on where this one stopped.
void fetch_initializers(AsmSymbol *psect) {
  AsmNodeList &list = psect->s_psect->p_list;
  for (AsmNode *f = node_first(list); !isEnd(f); f = f->next) {
    if (!isFetch(f)) continue;
    AsmSymbol *table = fetchTable(f);
    if (!table) continue;
    AsmNode *e = entryFrom(node_first(table->s_psect->p_list));
    if (!e || e->op_type != KM_RETLW) continue;
    AsmNode *at = f;
    for (;;) {
      // Must be read before convertFetch deletes e.
      AsmNode *after = e->next;
      convertFetch(at, e);
      e = entryFrom(after);
      if (!e || e->op_type != KM_RETLW) break;
      // Consecutive fetches stand two nodes apart with one store between them; any other spacing
      // ends the run.
      AsmNode *store = at->next;
      AsmNode *second = isEnd(store) ? nullptr : store->next;
      if (!isFetch(second)) break;
      at = second;
    }
  }
}

// ---------------------------------------------------------------------------
// Psect merging

namespace {

// `weights` counts the jump and call sites that lead to each other psect, and `heaviest` is the
// largest of those counts.
struct MergeInfo {
  std::unordered_map<AsmSymbol *, uint64_t> weights;
  uint64_t heaviest = 0;
};

// Total p_top along a psect's p_with links. merge_psects reads it while sorting and choosing, so
// it has to be computed before that and again after a merge.
std::unordered_map<const AsmSymbol *, uint64_t> chainSizes;

bool mergeCandidate(const AsmSymbol *s) {
  if (!isNamed(s) || !s->s_psect) return false;
  if (s->s_flags & (SYM_OVRLD | SYM_ABS | SYM_NOTE | SYM_MERGED_AWAY)) return false;
  return s->s_psect->p_reloc == 0 && classIsCode(s) && s->s_psect->p_merge != 0;
}

void computeChainSizes() {
  chainSizes.clear();
  for (AsmSymbol *x : asm_symtab.psects) {
    uint64_t sum = x->s_psect->p_top;
    std::vector<AsmSymbol *> chain{x};
    // Stopping at a psect that is already in the chain keeps circular p_with links from looping
    // forever, and the 1000 bound caps the length in any case.
    for (AsmSymbol *w = x->s_psect->p_with; w && w->s_psect && chain.size() < 1000;
         w = w->s_psect->p_with) {
      if (std::find(chain.begin(), chain.end(), w) != chain.end()) break;
      sum += w->s_psect->p_top;
      chain.push_back(w);
    }
    for (AsmSymbol *c : chain) chainSizes[c] = sum;
  }
}

// Three calls into one psect and one goto into another give weights 3 and 1 and a heaviest of 3.
// Transfers within the psect are left out, since merging gains them nothing.
MergeInfo transfers(AsmSymbol *psect) {
  MergeInfo info;
  AsmNodeList &list = psect->s_psect->p_list;
  for (AsmNode *n = node_first(list); !isEnd(n); n = n->next) {
    if (!is_goto(n) && !is_call(n)) continue;
    AsmSymbol *target = midrange_targetPsect(n);
    if (!target || target == psect || !target->s_psect) continue;
    uint64_t w = ++info.weights[target];
    info.heaviest = std::max(info.heaviest, w);
  }
  return info;
}

void mergePsectInto(AsmSymbol *a, AsmSymbol *b) {
  AsmNodeList &la = a->s_psect->p_list, &lb = b->s_psect->p_list;
  // The node before the tail, where appending starts. Each moved node then becomes the new last
  // one, which keeps b's nodes in order.
  AsmNode *last = la.tail.prev;
  while (!isEnd(node_first(lb))) {
    AsmNode *n = node_first(lb);
    unlink_node(n);
    link_node_after(last, n);
    last = n;
  }
  // Moved nodes and their labels still name b. Without this, psect-relative label values would
  // refer to a psect that is now empty.
  for (AsmNode *n = node_first(la); !isEnd(n); n = n->next) {
    n->op_psect = a;
    if (is_label(n) && n->op_label && n->op_label->s_value.v_rtype == EXPR_PSECT)
      n->op_label->s_value.v_sym = a;
  }
  size_psect(a);
  // Psects placed with b must follow its code into a. Should a itself have been placed with b, it
  // now links to itself, which the repeat check in computeChainSizes ends.
  for (AsmSymbol *s : asm_symtab.psects)
    if (s->s_psect->p_with == b) s->s_psect->p_with = a;
  computeChainSizes();
  b->s_psect->p_merge = 0;
}

}  // namespace

// Performs at most one merge and reports it, so the caller repeats it until it returns false.
bool merge_psects() {
  if (midrange_settings.noMerge || page_select_bits() == 0) return false;
  struct Candidate {
    AsmSymbol *psect;
    MergeInfo info;
  };
  std::vector<Candidate> candidates;
  for (AsmSymbol *s : asm_symtab.psects) {
    if (!mergeCandidate(s)) continue;
    size_psect(s);
    MergeInfo info = transfers(s);
    if (!info.weights.empty()) candidates.push_back({s, std::move(info)});
  }
  computeChainSizes();
  uint64_t limit = page_split_size();
  if (chip_is_baseline() && limit > 128) limit -= 128;
  // With a limit of 2048, half is 1024 and three quarters is 2048 - 512 = 1536.
  uint64_t half = limit / 2, threeQuarters = limit - limit / 4;
  // Psects with the 0x100 bit come first, the higher group leading, then those with the heaviest
  // single target, then the larger chains. The serial number settles what is left.
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const Candidate &x, const Candidate &y) {
                     const AsmPsect &a = *x.psect->s_psect, &b = *y.psect->s_psect;
                     bool ma = a.p_optim & 0x100, mb = b.p_optim & 0x100;
                     if (ma != mb) return ma;
                     if (ma && a.p_group != b.p_group) return a.p_group > b.p_group;
                     if (x.info.heaviest != y.info.heaviest)
                       return x.info.heaviest > y.info.heaviest;
                     uint64_t ca = chainSizes[x.psect], cb = chainSizes[y.psect];
                     if (ca != cb) return ca > cb;
                     return x.psect->s_serial > y.psect->s_serial;
                   });
  for (Candidate &c : candidates) {
    AsmSymbol *a = c.psect;
    std::vector<std::pair<AsmSymbol *, uint64_t>> targets(c.info.weights.begin(),
                                                          c.info.weights.end());
    // An unordered map keyed by pointers has no fixed order, so the serial number breaks ties
    // between equal weights and keeps the choice repeatable.
    std::sort(targets.begin(), targets.end(), [](const auto &x, const auto &y) {
      if (x.second != y.second) return x.second > y.second;
      return x.first->s_serial > y.first->s_serial;
    });
    for (auto &[b, weight] : targets) {
      if (b == a || !mergeCandidate(b) || !same_placement(a, b)) continue;
      uint64_t ca = chainSizes[a], cb = chainSizes[b];
      uint32_t sum = static_cast<uint32_t>(ca + cb);
      if (sum == 0 || cb == 0 || a->s_psect->p_class != b->s_psect->p_class || sum > limit)
        continue;
      // Two chains of at most half the limit are not joined into something between half and three
      // quarters of it. With a limit of 2048, 700 + 700 = 1400 is passed over, while 500 + 500 =
      // 1000 and 900 + 900 = 1800 go ahead.
      if (ca <= half && cb <= half && sum > half && sum <= threeQuarters) continue;
      mergePsectInto(a, b);
      // The emptied psect leaves both lists that later steps walk, and its flag makes
      // mergeCandidate refuse it from now on.
      auto &list = asm_symtab.psects;
      list.erase(std::remove(list.begin(), list.end(), b), list.end());
      auto &code = asm_run.codePsects;
      code.erase(std::remove(code.begin(), code.end(), b), code.end());
      b->s_flags |= SYM_MERGED_AWAY;
      b->s_psect->p_top = 0;
      chainSizes[b] = 0;
      // The gathered weights and sizes describe the code before this merge, so the next choice
      // starts from a new count.
      return true;
    }
  }
  return false;
}

// ---------------------------------------------------------------------------
// The per-psect optimisation

bool midrange_optimisable(AsmSymbol *psect) {
  AsmPsect *p = psect->s_psect;
  if (!p) return false;
  // The lambda receives itself as an argument because it cannot name itself, and searches the
  // whole expression tree. Such values stand for a position in the code, which inserting or
  // deleting instructions would shift.
  auto hasPlace = [](const AsmExpr &e, auto &&self) -> bool {
    switch (e.v_rtype) {
      case EXPR_LOCATION:
      case EXPR_TLAB_FWD:
      case EXPR_TLAB_BACK:
        return true;
      default:
        break;
    }
    return (e.v_left && self(*e.v_left, self)) || (e.v_right && self(*e.v_right, self));
  };
  for (AsmNode *n = node_first(p->p_list); !isEnd(n); n = n->next) {
    // Conditional directives still in the list, or a KM_INTEGER, keep the whole psect from being
    // optimised.
    switch (n->op_type) {
      case KM_INTEGER:
      case KM_IF:
      case KM_ELSE:
      case KM_ELSIF:
      case KM_ENDIF:
        return false;
      default:
        break;
    }
    if (hasPlace(n->op_expr1, hasPlace) || hasPlace(n->op_expr2, hasPlace)) return false;
    for (const AsmExpr &d : n->op_data)
      if (hasPlace(d, hasPlace)) return false;
  }
  return true;
}

namespace {

// The leading retlw table of a psect is never optimised.
void protectLeadingTable(AsmNodeList &list) {
  // ASM_OP_SWITCH is what protectedNode tests. The marking covers the leading labels and retlw
  // nodes and stops at the first other node, so a psect that opens with a label and ordinary code
  // has only that label protected.
  AsmNode *first = node_first(list);
  if (isEnd(first) || !(is_label(first) || first->op_type == KM_RETLW)) return;
  for (AsmNode *n = first; !isEnd(n) && (is_label(n) || n->op_type == KM_RETLW); n = n->next)
    n->op_flags |= ASM_OP_SWITCH;
}

void markFromSymbols(AsmSymbol *psect) {
  for (AsmSymbol &s : asm_symtab.records) {
    AsmNode *l = s.s_labelNode;
    if (!l || l->op_psect != psect) continue;
    // A global label, or one with more than one reference, may be entered from elsewhere and so
    // starts a flow of its own.
    if ((s.s_flags & SYM_GLOBAL) || s.s_refs > 1) mark_reachable(l);
  }
}

// Deletes the unreached nodes at the start of the list; an ORG met on the
// way starts a flow of its own.
void deleteUnreachedStart(AsmNodeList &list) {
  for (AsmNode *n = node_first(list); !isEnd(n);) {
    if (n->op_flags & KM_OP_REACHED) return;
    if (n->op_type == KM_ORG) {
      mark_reachable(n);
      // Starting over cannot go on forever: the ORG now carries the flag, so the walk returns at
      // that node at the latest.
      n = node_first(list);
      continue;
    }
    AsmNode *next = n->next;
    // Definitions and other directives without code stay.
    bool code = is_label(n) || midrange_findOp(n->op_type, n->op_subop);
    if (!fixed(n) && code) remove(n);
    n = next;
  }
}

// Runs a phase's walk until it changes nothing; true when it changed
// something.
template <typename Walk>
bool repeatWalk(Walk walk) {
  // The walk must report its edits through midrange_optim.changed, which is cleared before each
  // round. The KM_OPT_WALKS bound ends the loop even if rewrites keep triggering one another.
  bool any = false;
  for (uint64_t i = 0; i < KM_OPT_WALKS; ++i) {
    midrange_optim.changed = false;
    walk();
    if (!midrange_optim.changed) break;
    any = true;
  }
  return any;
}

}  // namespace

void optimise_psect(AsmSymbol *psect, bool trace) {
  if (!psect->s_psect || !midrange_optimisable(psect)) return;
  AsmNodeList &list = psect->s_psect->p_list;
  protectLeadingTable(list);
  // Flags from an earlier run would make mark_reachable stop too soon. Marking then starts from
  // the labels found in the symbol table and from the head of the list.
  for (AsmNode *n = node_first(list); !isEnd(n); n = n->next) n->op_flags &= ~KM_OP_REACHED;
  markFromSymbols(psect);
  mark_reachable(node_first(list));
  // Program addresses stay as written: a jump's label is how the passes
  // follow the flow.
  for (AsmNode *n = node_first(list); !isEnd(n); n = n->next) {
    if (n->op_kind1 != ASM_OPND_CODE) expr_fold(n->op_expr1);
    expr_fold(n->op_expr2);
  }
  bool peep = psectAllows(psect, 0x40), jump = psectAllows(psect, 0x20);
  for (uint64_t pass = 1; pass <= KM_OPT_PASSES; ++pass) {
    if (trace) {
      printf("***** Pass %llu\n", static_cast<unsigned long long>(pass));
      for (AsmNode *n = node_first(list); !isEnd(n); n = n->next)
        fputs(emasm(n, ASM_TEXT_ANNOTATED).c_str(), stdout);
      printf("\n");
    }
    bool any = false;
    // The |= runs the phase even when `any` is already true; a short-circuiting || would leave it
    // out.
    if (peep) any |= repeatWalk([psect] { peephole_walk(psect); });
    if (jump) {
      any |= repeatWalk([psect, &list] {
        // Earlier walks may have deleted or changed nodes, so the references are built afresh
        // before the unreached start is removed and jump_phase runs.
        free_references(list);
        build_references(list);
        deleteUnreachedStart(list);
        jump_phase(psect);
      });
    }
    if (!midrange_settings.noBankop && !chip_is_baseline()) {
      // bank_phase and remove_repeated_bank_selects report through their return values; clearing
      // the flag keeps an earlier phase's edits from showing in it.
      midrange_optim.changed = false;
      any |= bank_phase(psect);
    }
    if (chip_is_midrange()) {
      midrange_optim.changed = false;
      any |= remove_repeated_bank_selects(psect);
    }
    if (!any) break;
  }
  // The bank phases can delete nodes after the last jump walk, so the references are brought up to
  // date for later users.
  free_references(list);
  build_references(list);
}

// ---------------------------------------------------------------------------
// The stage

namespace {

void rebuildAll() {
  for (AsmSymbol *s : asm_symtab.psects) {
    free_references(s->s_psect->p_list);
    build_references(s->s_psect->p_list);
  }
}

}  // namespace

void midrange_optimise() {
  std::vector<AsmSymbol *> &code = asm_run.codePsects;
  rebuildAll();
  for (AsmSymbol *s : asm_symtab.psects)
    if (node_first(s->s_psect->p_list) != &s->s_psect->p_list.tail) size_psect(s);
  if (!asm_run.noInline && !asm_run.optDebug) {
    midrange_setInlineTarget();
    inline_expand_all();
  }
  // Inlining can alter the code, so the sizes taken before it are computed again.
  for (AsmSymbol *s : asm_symtab.psects) size_psect(s);
  // Walks a copy, so a change to the psect list during optimisation cannot invalidate the
  // iteration.
  for (AsmSymbol *s : std::vector<AsmSymbol *>(asm_symtab.psects)) {
    if (s->s_name && strcmp(s->s_name, "cinit") == 0) {
      // Fetches are replaced first, so that the resulting literal loads take part in the
      // optimisation that follows.
      fetch_initializers(s);
      optimise_psect(s, false);
    } else if (!(s->s_flags & SYM_NOTE) && is_code_psect(s)) {
      optimise_psect(s, false);
    }
  }
  // Each call merges one pair, so the loop goes on until no pair qualifies or KM_OPT_MERGES is
  // reached.
  if (!midrange_settings.noMerge)
    for (uint64_t i = 0; i < KM_OPT_MERGES && merge_psects(); ++i) {}
  // Procedural abstraction has no shared core yet: the code psects stay as
  // the optimiser left them.
  if (chip_is_enhanced()) {
    for (AsmSymbol *s : code) {
      const char *name = s->s_name ? s->s_name : "";
      // The name must contain "text", so text3 is taken, but swtext1 and names that begin with
      // "string" are not.
      if (strstr(name, "text") && strncmp(name, "swtext", 6) != 0 &&
          strncmp(name, "string", 6) != 0 && midrange_optimisable(s))
        final_pagesel_pass(s);
    }
  }
  // Merging and the page-selection pass have moved or removed nodes, so the references of all
  // remaining psects are rebuilt last.
  rebuildAll();
}
