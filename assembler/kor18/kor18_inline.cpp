// Inline expansion in askor18's optimiser (inlining.h): a call of a
// function whose psect carries the inline flag (or, with -auto_inline, of
// a function of at most 7 bytes) is replaced by a copy of its body.  This
// file gives the shared expansion askor18's answers.
#include "kor18_inline.h"

#include <algorithm>
#include <cstring>

#include "asmmain.h"
#include "asmstate.h"
#include "inlining.h"
#include "kor18_abstract.h"
#include "kor18_emit.h"
#include "kor18_keywords.h"
#include "kor18_nodes.h"
#include "kor18_optim.h"
#include "kor18_tokens.h"
#include "nodes.h"
#include "symtab.h"

namespace {

// The largest callee that -auto_inline copies, in bytes.
constexpr uint64_t kAutoInlineBytes = 7;

bool isPlainReturn(const AsmNode *n) {
  return n->op_type == K18_RETFIE && n->op_subop == K18_OPC_RETURN;
}

AsmInlineClass classify(const AsmNode *n) {
  switch (n->op_type) {
    case K18_RETFIE:
      return isPlainReturn(n) ? AIC_RETURN : AIC_OTHER;
    case K18_RETLW:
      return AIC_RETLW;
    case K18_IDENT:
      return AIC_LABEL;
    case K18_GOTO:
    case K18_BRA:
    case K18_BCC:
      return AIC_JUMP;
    case K18_CALL:
    case K18_RCALL:
      return AIC_CALL;
    case K18_EQU:
    case K18_SET:
      return AIC_DROPPED;
    default:
      return AIC_OTHER;
  }
}

// What keeps a callee from being inlined: storage and placement, data
// other than the padding word 0xFFFF, a return from an interrupt or with
// the fast flag, an rcall (its reach changes with the place), a numeric
// label, and a jump to a computed place or to a global label.  A psect
// whose code the optimiser cannot see whole is not copied either.
bool refuses(const AsmNode *n, const AsmSymbol *psect, int mode) {
  if (mode != 1) return false;
  if (n == node_first(const_cast<AsmSymbol *>(psect)->s_psect->p_list) &&
      !kor18_optimisable(const_cast<AsmSymbol *>(psect)))
    return true;
  switch (n->op_type) {
    case K18_DS:
    case K18_ORG:
    case K18_ALIGN:
    case K18_DF:
    case K18_RCALL:
    case K18_INTEGER:
      return true;
    case K18_RETFIE:
      return !isPlainReturn(n);
    case K18_DB:
      return n->op_subop != 2 || n->op_data.empty() || !expr_isConst(n->op_data.front()) ||
             n->op_data.front().v_offs != 0xFFFF;
    case K18_GOTO:
    case K18_BRA:
    case K18_BCC: {
      const AsmExpr &e = n->op_expr1;
      if (e.v_rtype != EXPR_SYMBOL || !e.v_sym) return true;
      AsmNode *l = e.v_sym->s_labelNode;
      return l && l->op_label && (l->op_label->s_flags & SYM_GLOBAL);
    }
    default:
      return false;
  }
}

bool isLabel(const AsmNode *n) { return kor18_isLabel(n); }
bool isCall(const AsmNode *n) { return n->op_type == K18_CALL; }
bool isGoto(const AsmNode *n) { return n->op_type == K18_GOTO; }

// A call that may be replaced: a plain call of a symbol, not fixed at its
// line and not where a skip may pass over it.
bool expandable(const AsmNode *c) {
  if (c->op_subop & K18_FAST_CALL) return false;
  if (c->op_flags & (uint32_t{ASM_OP_HASH} | uint32_t{K18_OP_NOOPT})) return false;
  if (c->op_expr1.v_rtype != EXPR_SYMBOL || !c->op_expr1.v_sym) return false;
  for (const AsmNode *p = c->prev; p && p->op_type != 0; p = p->prev) {
    if (kor18_isLabel(p)) continue;
    return !kor18_isSkip(p);
  }
  return true;
}

AsmSymbol *calleePsect(const AsmNode *call) {
  const AsmExpr &e = call->op_expr1;
  if (e.v_rtype == EXPR_SYMBOL && e.v_sym && e.v_sym->s_labelNode)
    return e.v_sym->s_labelNode->op_psect;
  return nullptr;
}

bool autoFits(uint64_t size) { return size <= kAutoInlineBytes; }

AsmNode *newJump(AsmNode *after, AsmSymbol *target, const AsmNode *like) {
  AsmNode *n = new_node();
  insert_node_after(after, n);
  if (like && like->op_type != K18_GOTO) {
    n->op_type = like->op_type;
    n->op_subop = like->op_subop;
  } else {
    n->op_type = K18_GOTO;
    n->op_subop = K18_GOTO_WORD;
  }
  node_jumpTo(n, target);
  return n;
}

void retlwToLoad(AsmNode *copy, const AsmNode *) {
  copy->op_type = K18_MOVLW;
  copy->op_subop = K18_OPC_MOVLW;
}

void copyNode(AsmNode *dst, const AsmNode *src) { copy_node(dst, src, true); }

void finish(AsmNode *made, const AsmNode *a) { made->op_callStack = a->op_callStack; }

// A return marked ";indir" returns from a function reached through a
// pointer: it stays a return in the copy.
bool keepsReturn(const AsmNode *n) {
  return n->op_lineComment && strncmp(n->op_lineComment, ";indir", 6) == 0;
}

}  // namespace

void kor18_setInlineTarget() {
  AsmInlineTarget &t = asm_inline.target;
  t.classify = classify;
  t.refuses = refuses;
  t.refusesAll = nullptr;
  t.isLabel = isLabel;
  t.isCall = isCall;
  t.isGoto = isGoto;
  t.expandable = expandable;
  t.codePsect = kor18_paCodePsect;
  t.samePlacement = same_placement;
  t.calleePsect = calleePsect;
  t.autoFits = autoFits;
  t.sizePsect = size_psect;
  t.newJump = newJump;
  t.retlwToLoad = retlwToLoad;
  t.copyNode = copyNode;
  t.finish = finish;
  t.keepsReturn = keepsReturn;
  t.mapLocalCalls = true;
  t.sweeps = K18_OPT_INLINE_SWEEPS;
}

void kor18_inline() {
  kor18_setInlineTarget();
  std::vector<AsmSymbol *> emptied = inline_expand_all();
  // An inlined body that nothing else reaches is no longer optimised.
  std::vector<AsmSymbol *> &code = asm_run.codePsects;
  std::erase_if(code, [&emptied](AsmSymbol *s) {
    return std::find(emptied.begin(), emptied.end(), s) != emptied.end();
  });
}
