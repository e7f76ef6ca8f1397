// Inline expansion in askor's optimiser: a call of a function whose psect
// carries the inline flag (or, with -auto_inline, of a function no longer
// than a call) is replaced by a copy of the function's body.
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "alert.h"
#include "asmemit.h"
#include "asmmain.h"
#include "asmstate.h"
#include "midrange_emit.h"
#include "midrange_keywords.h"
#include "midrange_optim.h"
#include "midrange_target.h"
#include "msgids.h"
#include "nodes.h"
#include "stringcache.h"
#include "symtab.h"

using namespace mro;

namespace {

const char *labelName(const AsmNode *n) {
  return is_label(n) && n->op_label && n->op_label->s_name ? n->op_label->s_name : "";
}

bool startsWith(const char *s, const char *prefix) {
  return strncmp(s, prefix, strlen(prefix)) == 0;
}

bool isKept(const char *name) {
  for (const std::string &k : asm_run.keptNames)
    if (k == name) return true;
  return false;
}

bool isNote(const AsmSymbol *psect) { return (psect->s_flags & SYM_NOTE) != 0; }

bool psectInlinable(int mode, AsmSymbol *psect, const char *name) {
  AsmPsect &p = *psect->s_psect;
  if (p.p_inlineState) return p.p_inlineState == 1;
  if (chip_is_baseline()) {
    p.p_inlineState = 2;
    return false;
  }
  bool ok = false;
  const AsmNode *entry = nullptr;
  AsmNodeList &list = p.p_list;
  for (AsmNode *n = node_first(list); !isEnd(n); n = n->next) {
    bool stop = false;
    switch (n->op_type) {
      case KM_DS:
      case KM_DB:
      case KM_DF:
      case KM_ORG:
      case KM_ALIGN:
        stop = true;
        break;
      case KM_RETURN:
        stop = mode == 1 && n->op_subop == 5;
        break;
      case KM_GOTO:
      case KM_LJMP:
        if (mode == 1) {
          const AsmExpr &e = n->op_expr1;
          AsmNode *l = e.v_rtype == EXPR_SYMBOL && e.v_sym ? e.v_sym->s_labelNode : nullptr;
          stop = !l || is_global_label(l) || l->op_psect != psect;
        }
        break;
      default:
        break;
    }
    if (stop) break;
    if (!is_label(n)) continue;
    const char *label = labelName(n);
    if (startsWith(label, "__end_of")) {
      ok = mode == 0 || abstraction_candidate(psect);
      break;
    }
    if (name && strcmp(label, name) == 0) entry = n;
    if (isKept(label)) p.p_called = 1;
  }
  p.p_inlineState = ok ? 1 : 2;
  if (!ok && p.p_inline && name) {
    if (entry) asm_setNodePosition(entry);
    alert_msg(msg::function_could_not_be_inlined, name);
  }
  return ok;
}

AsmSymbol *callee(const AsmNode *call) {
  const AsmExpr &e = call->op_expr1;
  if (e.v_rtype == EXPR_SYMBOL && e.v_sym && e.v_sym->s_labelNode)
    return e.v_sym->s_labelNode->op_psect;
  return midrange_targetPsect(call);
}

const char *calleeName(const AsmNode *call) {
  const AsmExpr &e = call->op_expr1;
  return e.v_rtype == EXPR_SYMBOL && e.v_sym ? e.v_sym->s_name : nullptr;
}

bool inlineCandidate(AsmNode *call) {
  AsmSymbol *t = callee(call), *p = call->op_psect;
  if (!t || !p || t == p || !t->s_psect || !same_placement(t, p) || isNote(t)) return false;
  return psectInlinable(1, t, calleeName(call)) && t->s_psect->p_inline;
}

bool autoInlineCandidate(AsmNode *call) {
  if (!asm_run.autoInline) return false;
  AsmSymbol *t = callee(call), *p = call->op_psect;
  if (!t || !p || t == p || !t->s_psect || t->s_psect->p_inline || !same_placement(t, p) ||
      isNote(t))
    return false;
  if (!psectInlinable(1, t, nullptr) || !abstraction_candidate(t)) return false;
  size_psect(t);
  uint64_t size = t->s_psect->p_top;
  if (size != 0 && size - 1 > call_cost()) return false;
  t->s_psect->p_called = 1;
  return true;
}

// A new label node after `after`, named `name`.
AsmNode *newLabel(AsmNode *after, const char *name, bool copyMark) {
  AsmNode *n = new_node();
  insert_node_after(after, n);
  AsmSymbol *s = new_label_symbol();
  if (name)
    s->s_name = name;
  else
    s->s_name = cache_printf("iL%llu", static_cast<unsigned long long>(s->s_labelNumber));
  s->s_flags &= ~SYM_UNDEFINED;
  if (copyMark) s->s_flags |= SYM_GLOBAL_LABEL;
  s->s_value = expr_psectRel(n->op_psect, 0);
  s->s_labelNode = n;
  s->s_refs = SYM_REFS_PERMANENT;
  n->op_type = KM_IDENT;
  n->op_label = s;
  n->op_flags |= KM_OP_REACHED;
  n->op_bank[0] = n->op_bank[1] = 0;
  n->op_callStack = after->op_callStack;
  return n;
}

AsmNode *newLjmp(AsmNode *after, AsmSymbol *target) {
  AsmNode *n = new_node();
  insert_node_after(after, n);
  n->op_type = KM_LJMP;
  n->op_subop = 0;
  node_setOperand1(n, ASM_OPND_CODE, expr_symbolRef(target));
  n->op_flags |= KM_OP_REACHED;
  if (AsmNode *l = target->s_labelNode) {
    if (target->s_refs < SYM_REFS_PERMANENT) target->s_refs++;
    add_reference(n, l);
  }
  return n;
}

// Copies the body of `t` from `first` between the labels a and b; true
// when the copy holds a call that may be expanded itself.
bool inlineBody(AsmSymbol *t, AsmNode *first, AsmNode *a, AsmNode *b) {
  if (!t->s_psect->p_called) midrange_optim.inlinedPsects.push_back(t);
  uint64_t copy = ++midrange_optim.inlineCounter;
  std::unordered_map<std::string, AsmNode *> labels;
  std::vector<AsmNode *> pending;
  bool nested = false;
  AsmNode *at = a;
  for (AsmNode *n = first; !isEnd(n); n = n->next) {
    if (is_label(n) && startsWith(labelName(n), "__end_of")) break;
    if (n->op_flags & ASM_OP_EXCLUDED) continue;
    AsmNode *made = nullptr;
    switch (n->op_type) {
      case KM_RETURN:
        made = newLjmp(at, b->op_label);
        break;
      case KM_RETLW:
        made = new_node();
        insert_node_after(at, made);
        copy_node(made, n);
        made->op_type = KM_MOVLW;
        made->op_subop = 11;
        made->op_callStack = a->op_callStack;
        made = newLjmp(made, b->op_label);
        break;
      case KM_IDENT: {
        const char *name =
            cache_printf("i%lluL%s", static_cast<unsigned long long>(copy), labelName(n));
        made = newLabel(at, name, true);
        labels[labelName(n)] = made;
        break;
      }
      case KM_GOTO:
      case KM_LJMP: {
        const AsmExpr &e = n->op_expr1;
        AsmSymbol *target = e.v_rtype == EXPR_SYMBOL ? e.v_sym : nullptr;
        auto found = target && target->s_name ? labels.find(target->s_name) : labels.end();
        if (found != labels.end()) {
          made = newLjmp(at, found->second->op_label);
        } else if (target) {
          made = newLjmp(at, target);
          pending.push_back(made);
        } else {
          made = new_node();
          insert_node_after(at, made);
          copy_node(made, n);
        }
        break;
      }
      case KM_EQU:
      case KM_SET:
        // A definition is made once, by the body itself.
        continue;
      default:
        made = new_node();
        insert_node_after(at, made);
        copy_node(made, n);
        if (is_call(n) && !nested) nested = inlineCandidate(n) || autoInlineCandidate(n);
        break;
    }
    made->op_callStack = a->op_callStack;
    made->op_flags |= KM_OP_REACHED;
    at = made;
  }
  for (AsmNode *j : pending) {
    AsmSymbol *s = j->op_expr1.v_sym;
    auto found = s && s->s_name ? labels.find(s->s_name) : labels.end();
    if (found == labels.end()) continue;
    if (s->s_labelNode) drop_reference(j, s->s_labelNode);
    node_setOperand1(j, ASM_OPND_CODE, expr_symbolRef(found->second->op_label));
    add_reference(j, found->second);
  }
  return nested;
}

}  // namespace

void inline_calls(AsmSymbol *psect) {
  if (!psect->s_psect || isNote(psect) || !psectInlinable(0, psect, nullptr)) return;
  AsmNodeList &list = psect->s_psect->p_list;
  for (uint64_t sweep = 0; sweep < KM_OPT_INLINE_SWEEPS; ++sweep) {
    bool again = false;
    for (AsmNode *c = node_first(list); !isEnd(c);) {
      if (!is_call(c) || c->op_type == KM_CALLW || fixed(c) ||
          !(inlineCandidate(c) || autoInlineCandidate(c))) {
        c = c->next;
        continue;
      }
      AsmSymbol *t = callee(c);
      AsmNode *a = newLabel(c, nullptr, false);
      AsmNode *b = newLabel(a, nullptr, false);
      a->op_callStack = b->op_callStack = c->op_callStack;
      again |= inlineBody(t, node_first(t->s_psect->p_list), a, b);
      note_inlined(c->op_expr1.v_sym, t, 1);
      delete_node(c);
      c = b->next;
    }
    if (!again) break;
  }
}
