// The jump phase of askor's optimiser: one walk over a psect that removes
// labels nothing jumps to, protects computed-jump tables, deletes
// unreachable code, simplifies skips over jumps, threads jumps and moves
// code blocks to where they are jumped to.
#include <cstring>
#include <unordered_set>

#include "asmstate.h"
#include "midrange_emit.h"
#include "midrange_keywords.h"
#include "midrange_optim.h"
#include "midrange_target.h"
#include "nodes.h"
#include "stringcache.h"
#include "symtab.h"

using namespace mro;

namespace {

struct JumpWalk {
  AsmSymbol *psect;
  // Symbols named other than by this psect's jumps and calls: their labels
  // stay.
  std::unordered_set<const AsmSymbol *> named;
};

bool isJumpNode(const AsmNode *n) { return is_goto(n) || is_call(n); }

bool hasCode(const AsmNode *n) { return midrange_findOp(n->op_type, n->op_subop) != nullptr; }

// The first instruction at a label (labels passed over), or none.
AsmNode *firstInstructionAt(AsmNode *label) {
  for (AsmNode *p = label; !isEnd(p); p = p->next)
    if (!is_label(p)) return p;
  return nullptr;
}

bool isPlainGoto(const AsmNode *n) { return n && n->op_type == KM_GOTO && n->op_subop == 0; }
bool isBitSkip(const AsmNode *n) { return n && n->op_type == KM_BTFSC; }
bool anyReturn(const AsmNode *n) {
  return n && (n->op_type == KM_RETURN || n->op_type == KM_RETLW);
}
bool free(const AsmNode *n) { return n && !fixed(n) && !protectedNode(n); }

// A skip may test this register without acting on it.
bool plainTest(const AsmNode *n) { return plainMemory(n) || isConstAddress(n, 3); }

// A local label of this psect: in the psect, and its own list.
AsmNode *localTarget(const JumpWalk &w, const AsmNode *jump) {
  AsmNode *l = labelOf(jump);
  return l && l->op_psect == w.psect && l->op_serial ? l : nullptr;
}

// ----------------------------------------------------------------------------

void unusedLabel(JumpWalk &w, AsmNode *x) {
  AsmSymbol *s = x->op_label;
  if (!s || fixed(x) || !x->op_refs.empty()) return;
  if (s->s_flags & (SYM_GLOBAL | SYM_GLOBAL_LABEL)) return;
  if (w.named.count(s)) return;
  uint64_t before = asm_nodes.deletedLabels;
  delete_label(x);
  if (asm_nodes.deletedLabels != before) midrange_optim.changed = true;
}

bool writesPcl(const AsmNode *n) {
  if (n->op_type == KM_BRW || n->op_type == KM_CALLW) return true;
  bool writes = n->op_type == KM_MOVWF || n->op_dest == KM_F;
  switch (n->op_type) {
    case KM_SUBWF:
    case KM_MOVF:
    case KM_ANDWF:
    case KM_COMF:
    case KM_ADDWF:
    case KM_MOVWF:
    case KM_CLRF:
      return (writes || n->op_type == KM_CLRF) && isConstAddress(n, 2);
    default:
      return false;
  }
}

void protectTable(AsmNode *x) {
  if (x->prev && is_label(x->prev) && !protectedNode(x->prev)) x->prev->op_flags |= ASM_OP_SWITCH;
  for (AsmNode *p = x->next; !isEnd(p) && (anyReturn(p) || is_goto(p)); p = p->next)
    p->op_flags |= ASM_OP_SWITCH;
}

void unreachable(AsmNode *x) {
  for (AsmNode *p = x->next, *next; !isEnd(p); p = next) {
    next = p->next;
    if (is_label(p) || p->op_type == KM_ORG || protectedNode(p)) return;
    if (fixed(p) || !hasCode(p)) continue;
    remove(p);
  }
}

void invert(AsmNode *skip) {
  skip->op_subop ^= 1;
  midrange_optim.changed = true;
}

// Rules for btfss and btfsc; the node the walk goes on with.
AsmNode *bitSkip(JumpWalk &w, AsmNode *x) {
  AsmNode *n1 = x->next;
  bool skipped = afterSkip(x);
  if (isEnd(n1) || fixed(x) || protectedNode(x)) return x->next;
  if (anyReturn(n1) && !skipped && free(n1)) {
    AsmNode *n2 = n1->next;
    if (!isEnd(n2) && n2->op_type == KM_BCF && instructions_match(n1, n2->next) &&
        ((x->op_subop ^ n2->op_subop) & 1) == 0 && operandsEqual(x, n2) &&
        x->op_kind2 == n2->op_kind2 && expr_equal(x->op_expr2, n2->op_expr2) && plainTest(x)) {
      AsmNode *next = x->next;
      remove(x);
      return next;
    }
  }
  if (!isPlainGoto(n1) || !free(n1)) return x->next;
  AsmNode *g = n1;
  AsmNode *l = localTarget(w, g);
  if (l && !isVolatile(x) && plainTest(x)) {
    AsmNode *after = nextInstruction(g);
    AsmNode *at = firstInstructionAt(l);
    // A test that only decides whether to jump to the next instruction, or
    // over a jump that repeats this one.
    if ((after && after == at) || (after && instructions_match(g, after))) {
      AsmNode *next = g->next;
      if (!skipped) remove(g);
      remove(x);
      return next;
    }
  }
  if (skipped) return x->next;
  AsmNode *n = g->next;
  // btfss; goto L; N; L:  becomes  btfsc; N; L:
  if (l && !isEnd(n) && singleWord(n) && !is_skip(n) && free(n) &&
      firstInstructionAt(l) == nextInstruction(n) && nextInstruction(n)) {
    remove(g);
    invert(x);
    return x->next;
  }
  // btfss R,b; goto L; N; btfsc R,b; Y; L:  becomes  btfsc R,b; N; btfsc R,b;
  // Y; L: (both paths reach L through the second test).  N must leave R
  // alone.
  if (l && !isEnd(n) && singleWord(n) && !is_skip(n) && free(n) && !is_call(n) &&
      !isBankBitsOperand(n) && plainMemory(x) && !isVolatile(x)) {
    AsmNode *x2 = n->next;
    bool touches = n->op_kind1 == ASM_OPND_FILE && (!plainMemory(n) || operandsEqual(n, x));
    if (!touches && isBitSkip(x2) && free(x2) && x2->op_subop != x->op_subop &&
        operandsEqual(x, x2) && x->op_kind2 == x2->op_kind2 &&
        expr_equal(x->op_expr2, x2->op_expr2) && !isEnd(x2->next)) {
      AsmNode *past = nextInstruction(x2->next);
      if (past == firstInstructionAt(l)) {
        remove(g);
        invert(x);
        return x->next;
      }
    }
  }
  // btfss A; goto L; btfsc B; goto L  becomes  btfsc A; btfsc B; goto L
  if (!isEnd(n) && isBitSkip(n) && free(n) && isPlainGoto(n->next) && free(n->next) &&
      g->op_kind1 == n->next->op_kind1 && g->op_expr1.v_rtype == EXPR_SYMBOL &&
      expr_equal(g->op_expr1, n->next->op_expr1)) {
    invert(x);
    AsmNode *next = g->next;
    remove(g);
    return next;
  }
  // btfss; goto L; return  becomes  btfsc; return; goto L
  if (!isEnd(n) && anyReturn(n) && free(n)) {
    unlink_node(n);
    link_node_after(x, n);
    invert(x);
    return g->next;
  }
  return x->next;
}

// The psect holds code-coverage information: its blocks stay as they are.
bool coverage(const AsmSymbol *psect) {
  auto found = midrange_emit.flows.find(const_cast<AsmSymbol *>(psect));
  return (psect->s_psect->p_optim & 0x200) ||
         (found != midrange_emit.flows.end() && found->second.coverageLabels);
}

// Whether two instructions may be shared by two paths: they match, and
// neither is fixed, a far call or (on a paged chip) a page selection.
bool shareable(AsmNode *a, AsmNode *b) {
  if (!instructions_match(a, b) || fixed(a) || fixed(b)) return false;
  if (a->op_type == KM_LCALL || b->op_type == KM_LCALL || b->op_type == KM_FCALL) return false;
  return page_select_bits() == 0 || (!selects_page(a) && !selects_page(b));
}

// Inserts a goto to a new label before `to` in front of `at`, deletes the
// nodes from `at` up to the next label; the node the walk goes on with.
AsmNode *jumpInstead(AsmNode *at, AsmNode *to) {
  AsmNode *label = label_before(to);
  AsmNode *g = new_node();
  insert_node_after(at->prev, g);
  g->op_type = KM_GOTO;
  g->op_subop = 0;
  node_setOperand1(g, ASM_OPND_CODE, expr_symbolRef(label->op_label));
  g->op_flags |= KM_OP_REACHED;
  if (label->op_label->s_refs < SYM_REFS_PERMANENT) label->op_label->s_refs++;
  add_reference(g, label);
  AsmNode *n = g->next;
  while (!isEnd(n) && !is_label(n) && !protectedNode(n)) {
    AsmNode *next = n->next;
    if (!fixed(n)) remove(n);
    n = next;
  }
  midrange_optim.changed = true;
  return n;
}

// A run of nodes can be entered: walking back from its first node, a label
// or a protected node comes before the start of the list and before any
// unconditional transfer.
bool enterable(AsmNode *first) {
  for (AsmNode *p = first->prev; p && p->prev; p = p->prev) {
    if (is_label(p) || protectedNode(p)) return true;
    if ((is_goto(p) || anyReturn(p)) && !afterSkip(p)) return false;
  }
  return false;
}

// Common code before a jump and before its target label: the jump goes to
// the copy before the label instead.
AsmNode *commonCode(JumpWalk &w, AsmNode *x, AsmNode *l) {
  AsmNode *a = x->prev, *b = l->prev;
  while (b && b->prev && is_label(b)) b = b->prev;
  AsmNode *firstA = nullptr, *firstB = nullptr;
  while (a && a->prev && b && b->prev && !is_label(a) && !is_label(b) && a != b && b != x &&
         a != l && shareable(b, a)) {
    firstA = a;
    firstB = b;
    a = a->prev;
    b = b->prev;
    while (b && b->prev && is_label(b)) b = b->prev;
  }
  if (!firstA || (firstA->op_flags & 0x1044) || afterSkip(firstA)) return nullptr;
  (void)w;
  return jumpInstead(firstA, firstB);
}

// Common tails of two jumps to the same place.
AsmNode *commonTails(AsmNode *x) {
  for (AsmNode *y = x->next; !isEnd(y); y = y->next) {
    if (!instructions_match(x, y) || afterSkip(y)) continue;
    AsmNode *a = x, *b = y, *firstA = nullptr, *firstB = nullptr;
    while (a->prev && a->prev->prev && b->prev && b->prev->prev && a->prev != y && b->prev != x &&
           shareable(b->prev, a->prev) && !fixed(a->prev) && !fixed(b->prev)) {
      a = a->prev;
      b = b->prev;
      firstA = a;
      firstB = b;
    }
    if (!firstA) continue;
    AsmNode *before = prevInstruction(firstA);
    if (is_skip(before) || (firstA->prev && (firstA->prev->op_flags & KM_OP_FAR))) continue;
    if (!enterable(firstA) || !enterable(firstB)) continue;
    // A run that reaches back over the other's jump would lose code both
    // use.
    bool overlap = false;
    for (AsmNode *m = firstB; m != y; m = m->next)
      if (m == x) overlap = true;
    if (overlap) continue;
    return jumpInstead(firstA, firstB);
  }
  return nullptr;
}

AsmNode *jump(JumpWalk &w, AsmNode *x) {
  bool skipped = afterSkip(x);
  if (protectedNode(x)) return x->next;
  AsmNode *next = nextInstruction(x);
  if (!skipped && next && instructions_match(x, next)) {
    AsmNode *after = x->next;
    remove(x);
    return after;
  }
  AsmNode *l = localTarget(w, x);
  if (!l) return x->next;
  AsmNode *t = firstInstructionAt(l);
  // Threading: a jump to a return returns, a jump to a jump goes on.
  if (t && isPlainGoto(x) && anyReturn(t)) {
    drop_reference(x, l);
    x->op_type = t->op_type;
    x->op_subop = t->op_subop;
    x->op_kind1 = t->op_kind1;
    copyexpr(x->op_expr1, t->op_expr1);
    midrange_optim.changed = true;
    return x->next;
  }
  if (t && t != x && t->op_type == x->op_type && t->op_subop == x->op_subop &&
      (!t->op_lineComment || strncmp(t->op_lineComment, ";#", 2) != 0) && !fixed(t)) {
    AsmNode *tl = labelOf(t);
    if (tl && tl != l && firstInstructionAt(tl) != t && tl->op_serial) {
      retarget(x, tl);
      return x->next;
    }
  }
  // The last label of a run of labels.
  AsmNode *last = l;
  while (!isEnd(last->next) && is_label(last->next)) last = last->next;
  if (last != l && last->op_label) {
    retarget(x, last);
    l = last;
  }
  if (skipped || fixed(x)) return x->next;
  AsmNode *p = l->prev;
  while (p && p->prev && is_label(p)) p = p->prev;
  // A jump to the label after it (an ljmp too: the end of an inlined
  // body).
  if (p == x) {
    AsmNode *after = x->next;
    remove(x);
    return after;
  }
  if (!isPlainGoto(x)) return x->next;
  bool shared = !protectedNode(x) && !coverage(w.psect);
  if (shared) {
    if (AsmNode *next = commonCode(w, x, l)) return next;
  }
  if (AsmNode *next = commonTails(x)) return next;
  // Block motion: code reached only through the labels after an ljmp takes
  // the place of a jump to it.
  if (p && p->prev && p->op_type == KM_LJMP && !afterSkip(p)) {
    AsmNode *s = p->next;
    bool prot = protectedNode(s);
    AsmNode *e = s;
    size_t count = 0;
    bool ok = true;
    for (; !isEnd(e); e = e->next, ++count) {
      if (e == x || fixed(e) || e->op_type == KM_ORG) ok = false;
      if (protectedNode(e) != prot) break;
      if (e != s && is_label(e) && (anyReturn(e->prev) || is_goto(e->prev))) break;
    }
    AsmNode *b = isEnd(e) ? e->prev : e->prev;
    if (ok && (isEnd(e) || is_label(e)) && count >= 2 && (anyReturn(b) || is_goto(b)) &&
        !afterSkip(b)) {
      AsmNode *at = x;
      for (AsmNode *m = s; m != e;) {
        AsmNode *following = m->next;
        unlink_node(m);
        link_node_after(at, m);
        at = m;
        m = following;
      }
      AsmNode *after = x->next;
      remove(x);
      return after;
    }
  }
  return x->next;
}

// Switch padding: a goto marked ";switch padding" after a goto to the same
// place keeps the table's length with a nop instead; after a goto to a
// single instruction and a goto to the same place, that instruction.
void switchPadding(AsmNode *x) {
  AsmNode *p = x->prev;
  if (!isPlainGoto(x) || !p || !p->prev || !isPlainGoto(p) || !x->op_lineComment ||
      strcmp(x->op_lineComment, ";switch padding") != 0)
    return;
  AsmNode *tx = labelOf(x), *tp = labelOf(p);
  if (tp && tp == tx) {
    drop_reference(p, tp);
    p->op_type = KM_NOP;
    p->op_subop = 2;
    p->op_kind1 = ASM_OPND_NONE;
    p->op_expr1 = AsmExpr{};
    p->op_lineComment = cache_string(";switch padding");
    x->op_lineComment = nullptr;
    midrange_optim.changed = true;
    return;
  }
  AsmNode *l1 = tp ? tp->next : nullptr;
  if (!l1 || isEnd(l1) || !isInstruction(l1) || is_skip(l1) || !singleWord(l1) || is_goto(l1) ||
      isEnd(l1->next) || !isPlainGoto(l1->next) || labelOf(l1->next) != tx)
    return;
  AsmSymbol *sym = tp->op_label;
  drop_reference(p, tp);
  copy_node(p, l1);
  x->op_lineComment = nullptr;
  if (sym->s_refs < 3) {
    remove(l1->next);
    remove(l1);
  } else if (sym->s_refs < SYM_REFS_PERMANENT) {
    sym->s_refs--;
  }
  midrange_optim.changed = true;
}

AsmNode *visit(JumpWalk &w, AsmNode *x) {
  if (is_goto(x)) switchPadding(x);
  if (is_label(x)) {
    AsmNode *next = x->next;
    unusedLabel(w, x);
    return next;
  }
  if (fixed(x)) return x->next;
  if (writesPcl(x)) protectTable(x);
  if (unconditional(x) && !afterSkip(x) && !protectedNode(x)) unreachable(x);
  if (isBitSkip(x)) return bitSkip(w, x);
  if (is_goto(x)) return jump(w, x);
  return x->next;
}

}  // namespace

void jump_phase(AsmSymbol *psect) {
  JumpWalk w{psect, {}};
  w.named = named_symbols(psect, isJumpNode);
  AsmNodeList &list = psect->s_psect->p_list;
  for (AsmNode *x = node_first(list); !isEnd(x);) x = visit(w, x);
}
