// Inline expansion in askor's optimiser (inlining.h): a call of a function
// whose psect carries the inline flag (or, with -auto_inline, of a
// function no longer than a call) is replaced by a copy of the function's
// body.  This file gives the shared expansion askor's answers.
#include "inlining.h"

#include "asmemit.h"
#include "asmstate.h"
#include "midrange_emit.h"
#include "midrange_keywords.h"
#include "midrange_optim.h"
#include "midrange_target.h"
#include "nodes.h"
#include "symtab.h"

using namespace mro;

namespace {

AsmInlineClass classify(const AsmNode *n) {
  switch (n->op_type) {
    case KM_RETURN:
      return AIC_RETURN;
    case KM_RETLW:
      return AIC_RETLW;
    case KM_IDENT:
      return AIC_LABEL;
    case KM_GOTO:
    case KM_LJMP:
      return AIC_JUMP;
    case KM_EQU:
    case KM_SET:
      return AIC_DROPPED;
    default:
      return is_call(n) ? AIC_CALL : AIC_OTHER;
  }
}

// Data, storage and placement end a body in either role; a retfie, or a
// jump to a global label or out of the psect, keeps a callee from being
// inlined.
bool refuses(const AsmNode *n, const AsmSymbol *psect, int mode) {
  switch (n->op_type) {
    case KM_DS:
    case KM_DB:
    case KM_DF:
    case KM_ORG:
    case KM_ALIGN:
      return true;
    case KM_RETURN:
      return mode == 1 && n->op_subop == 5;
    case KM_GOTO:
    case KM_LJMP: {
      if (mode != 1) return false;
      const AsmExpr &e = n->op_expr1;
      AsmNode *l = e.v_rtype == EXPR_SYMBOL && e.v_sym ? e.v_sym->s_labelNode : nullptr;
      return !l || is_global_label(l) || l->op_psect != psect;
    }
    default:
      return false;
  }
}

bool expandable(const AsmNode *c) { return c->op_type != KM_CALLW && !fixed(c); }

AsmSymbol *callee(const AsmNode *call) {
  const AsmExpr &e = call->op_expr1;
  if (e.v_rtype == EXPR_SYMBOL && e.v_sym && e.v_sym->s_labelNode)
    return e.v_sym->s_labelNode->op_psect;
  return midrange_targetPsect(call);
}

bool autoFits(uint64_t size) { return size == 0 || size - 1 <= call_cost(); }

AsmNode *newLjmp(AsmNode *after, AsmSymbol *target, const AsmNode *) {
  AsmNode *n = new_node();
  insert_node_after(after, n);
  n->op_type = KM_LJMP;
  n->op_subop = 0;
  node_jumpTo(n, target);
  n->op_flags |= KM_OP_REACHED;
  return n;
}

void retlwToLoad(AsmNode *copy, const AsmNode *a) {
  copy->op_type = KM_MOVLW;
  copy->op_subop = 11;
  copy->op_callStack = a->op_callStack;
}

void finish(AsmNode *made, const AsmNode *a) {
  made->op_callStack = a->op_callStack;
  made->op_flags |= KM_OP_REACHED;
}

// askor's bank facts are worked out again at each place.
void copyNode(AsmNode *dst, const AsmNode *src) { copy_node(dst, src); }

bool labelNode(const AsmNode *n) { return is_label(n); }
bool callNode(const AsmNode *n) { return is_call(n); }
bool gotoNode(const AsmNode *n) { return is_goto(n); }

}  // namespace

void midrange_setInlineTarget() {
  AsmInlineTarget &t = asm_inline.target;
  t.classify = classify;
  t.refuses = refuses;
  t.refusesAll = chip_is_baseline;
  t.isLabel = labelNode;
  t.isCall = callNode;
  t.isGoto = gotoNode;
  t.expandable = expandable;
  t.codePsect = abstraction_candidate;
  t.samePlacement = same_placement;
  t.calleePsect = callee;
  t.autoFits = autoFits;
  t.sizePsect = size_psect;
  t.newJump = newLjmp;
  t.retlwToLoad = retlwToLoad;
  t.copyNode = copyNode;
  t.finish = finish;
  t.mapLocalCalls = false;
  t.sweeps = KM_OPT_INLINE_SWEEPS;
}
