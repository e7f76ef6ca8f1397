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

// An instruction a skip passes over in one word.
bool singleWord(const AsmNode *n) {
  if (!isInstruction(n) || n->op_type == KM_LJMP || n->op_type == KM_FCALL ||
      n->op_type == KM_LCALL || !hasCode(n) || n->op_type == KM_PAGESEL ||
      n->op_type == KM_BANKSEL)
    return false;
  const MidrangeOp *op = midrange_findOp(n->op_type, n->op_subop);
  return op->format != MidrangeFormat::Addfsr && op->format != MidrangeFormat::Moviw;
}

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

AsmNode *visit(JumpWalk &w, AsmNode *x) {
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
