/*
 * Expands calls in place by copying the callee's body between two new labels, then deletes bodies
 * left without a use. inline_expand_all drives it: inline_calls sweeps a psect, puts its calls to
 * the two candidate tests and has inlineBody make the copies through the callbacks of
 * asm_inline.target, which must be filled in beforehand. Verdicts and marks are kept in the psect:
 * p_inlineState caches whether it can be inlined, p_called says that its body must stay. The
 * deletion relies on markCalledInlines having seen the calls that are left after the expansion.
 */
#include "inlining.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>

#include "alert.h"
#include "asmemit.h"
#include "asmmain.h"
#include "asmstate.h"
#include "msgids.h"
#include "nodes.h"
#include "stringcache.h"
#include "symtab.h"

AsmInlineState asm_inline;

namespace {

const AsmInlineTarget &T() { return asm_inline.target; }

bool isEnd(const AsmNode *n) { return !n || node_isEnd(n) || n->op_type == 0; }

// Answers "" rather than NULL for anything but a named label, so callers can compare the result or
// test its prefix directly.
const char *labelName(const AsmNode *n) {
  return T().isLabel(n) && n->op_label && n->op_label->s_name ? n->op_label->s_name : "";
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

const char *calleeName(const AsmNode *call) {
  const AsmExpr &e = call->op_expr1;
  return e.v_rtype == EXPR_SYMBOL && e.v_sym ? e.v_sym->s_name : nullptr;
}

bool inlineCandidate(AsmNode *call) {
  AsmSymbol *t = T().calleePsect(call), *p = call->op_psect;
  // A psect is not expanded into itself (t == p), so a directly recursive call stays a call.
  if (!t || !p || t == p || !t->s_psect || !T().samePlacement(t, p) || isNote(t)) return false;
  // The callee's name goes along so that a refused inline psect is reported by name.
  return psect_inlinable(1, t, calleeName(call)) && t->s_psect->p_inline;
}

// The counterpart of inlineCandidate for psects without the inline flag. No name is passed to
// psect_inlinable, because a function nobody asked to inline deserves no warning.
bool autoInlineCandidate(AsmNode *call) {
  if (!asm_run.autoInline) return false;
  AsmSymbol *t = T().calleePsect(call), *p = call->op_psect;
  if (!t || !p || t == p || !t->s_psect || t->s_psect->p_inline || !T().samePlacement(t, p) ||
      isNote(t))
    return false;
  if (!psect_inlinable(1, t, nullptr) || !T().codePsect(t)) return false;
  // p_top is compared just below, so the size is worked out first.
  T().sizePsect(t);
  if (!T().autoFits(t->s_psect->p_top)) return false;
  // Saying yes has a side effect: the mark keeps the body out of inlinedPsects, so an
  // automatically inlined function is copied but not deleted.
  t->s_psect->p_called = 1;
  return true;
}

// A new label node after `after`: named `name`, or "iL<n>" by the label
// counter; the copies of a body's labels carry the global-label mark, so
// that the optimiser keeps them.
AsmNode *newLabel(AsmNode *after, const char *name, bool copyMark) {
  AsmNode *n = new_node();
  n->op_type = asm_target.nameToken;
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
  n->op_label = s;
  n->op_bank[0] = n->op_bank[1] = 0;
  T().finish(n, after);
  return n;
}

AsmNode *copyAfter(AsmNode *at, const AsmNode *n) {
  AsmNode *made = new_node();
  insert_node_after(at, made);
  T().copyNode(made, n);
  return made;
}

// The label of the symbol a jump or call names, when it lies in `psect`.
bool targetsPsect(const AsmNode *n, const AsmSymbol *psect) {
  const AsmExpr &e = n->op_expr1;
  return e.v_rtype == EXPR_SYMBOL && e.v_sym && e.v_sym->s_labelNode &&
         e.v_sym->s_labelNode->op_psect == psect;
}

// The old label's reference is dropped while the operand still names it; after the operand is
// replaced that label could no longer be found from the jump.
void retargetTo(AsmNode *j, AsmNode *label) {
  AsmSymbol *s = j->op_expr1.v_sym;
  if (s && s->s_labelNode) drop_reference(j, s->s_labelNode);
  node_setOperand1(j, ASM_OPND_CODE, expr_symbolRef(label->op_label));
  add_reference(j, label);
}

// Copies the body of `t` from `first` between the labels a and b; true
// when the copy holds a call that may be expanded itself.
bool inlineBody(AsmSymbol *t, AsmNode *first, AsmNode *a, AsmNode *b) {
  // A psect copied several times is entered several times; deleteUnneededBodies copes with the
  // repeats and tests p_called again, as the mark may be set later.
  if (!t->s_psect->p_called) asm_inline.inlinedPsects.push_back(t);
  uint64_t copy = ++asm_inline.counter;
  // Maps a body label's own name to its copy. It fills up as the walk goes on, so backward jumps
  // resolve at once and forward ones wait in `pending`.
  std::unordered_map<std::string, AsmNode *> labels;
  std::vector<AsmNode *> pending;
  bool nested = false;
  AsmNode *at = a;
  for (AsmNode *n = first; !isEnd(n); n = n->next) {
    if (T().isLabel(n) && startsWith(labelName(n), "__end_of")) break;
    if (n->op_flags & ASM_OP_EXCLUDED) continue;
    AsmNode *made = nullptr;
    AsmInlineClass c = T().classify(n);
    // A return the target wants to keep is copied like an ordinary node instead of becoming a jump
    // to b.
    if ((c == AIC_RETURN || c == AIC_RETLW) && T().keepsReturn && T().keepsReturn(n)) c = AIC_OTHER;
    switch (c) {
      case AIC_RETURN:
        made = T().newJump(at, b->op_label, nullptr);
        break;
      // One node becomes two: the load stays where the copy was made and the jump follows it.
      // `made` ends as the jump, so the next node lands behind both.
      case AIC_RETLW:
        made = copyAfter(at, n);
        T().retlwToLoad(made, a);
        made = T().newJump(made, b->op_label, nullptr);
        break;
      case AIC_LABEL: {
        // The copy number keeps names apart between expansions: label "l5" becomes "i3Ll5" in the
        // third expansion and "i4Ll5" in the fourth.
        const char *name =
            cache_printf("i%lluL%s", static_cast<unsigned long long>(copy), labelName(n));
        made = newLabel(at, name, true);
        labels[labelName(n)] = made;
        break;
      }
      case AIC_JUMP: {
        const AsmExpr &e = n->op_expr1;
        AsmSymbol *target = e.v_rtype == EXPR_SYMBOL ? e.v_sym : nullptr;
        auto found = target && target->s_name ? labels.find(target->s_name) : labels.end();
        if (found != labels.end()) {
          made = T().newJump(at, found->second->op_label, n);
        } else if (target) {
          // The target is either further down the body or outside it, which is not known yet. The
          // jump first goes to the original symbol; the loop over `pending` redirects it if a
          // label of that name was copied, otherwise it leaves the copy as the body's jump did.
          made = T().newJump(at, target, n);
          pending.push_back(made);
        } else {
          made = copyAfter(at, n);
        }
        break;
      }
      case AIC_DROPPED:
        // A definition is made once, by the body itself.
        continue;
      case AIC_CALL:
        made = copyAfter(at, n);
        if (T().mapLocalCalls && targetsPsect(n, t)) {
          auto found = labels.find(calleeName(n) ? calleeName(n) : "");
          if (found != labels.end())
            retargetTo(made, found->second);
          else
            pending.push_back(made);
        } else if (!nested) {
          // The test is made on the body's own call, not on the copy, so a callee calling itself
          // does not ask for another sweep.
          nested = inlineCandidate(n) || autoInlineCandidate(n);
        }
        break;
      case AIC_OTHER:
        made = copyAfter(at, n);
        break;
    }
    T().finish(made, a);
    at = made;
  }
  for (AsmNode *j : pending) {
    AsmSymbol *s = j->op_expr1.v_sym;
    auto found = s && s->s_name ? labels.find(s->s_name) : labels.end();
    if (found != labels.end()) retargetTo(j, found->second);
  }
  return nested;
}

// Every psect's references are freed before the first are built again, since jumps and calls lead
// from one psect to another.
void rebuildAll() {
  for (AsmSymbol *s : asm_symtab.psects) free_references(s->s_psect->p_list);
  for (AsmSymbol *s : asm_symtab.psects) build_references(s->s_psect->p_list);
}

// Marks every inline psect that a call or an unconditional jump of another
// psect reaches: its body stays.
void markCalledInlines() {
  for (AsmSymbol *s : asm_symtab.psects) {
    for (AsmNode *n = node_first(s->s_psect->p_list); !isEnd(n); n = n->next) {
      if (!T().isCall(n) && !T().isGoto(n)) continue;
      AsmNode *t = asm_target.jumpTarget ? asm_target.jumpTarget(n) : nullptr;
      AsmSymbol *tp = t ? t->op_psect : nullptr;
      // Jumps within the same psect do not count; otherwise a body with a loop would keep itself
      // alive.
      if (tp && tp != s && tp->s_psect && tp->s_psect->p_inline) tp->s_psect->p_called = 1;
    }
  }
}

std::vector<AsmSymbol *> deleteUnneededBodies() {
  std::vector<AsmSymbol *> emptied;
  for (AsmSymbol *t : asm_inline.inlinedPsects) {
    AsmPsect &p = *t->s_psect;
    if (p.p_called) continue;
    if (std::find(emptied.begin(), emptied.end(), t) == emptied.end()) emptied.push_back(t);
    for (AsmNode *n = node_first(p.p_list); !isEnd(n);) {
      // The successor is read first because the node may be gone after the deletion.
      AsmNode *next = n->next;
      bool keep = false;
      if (T().isLabel(n) && n->op_label && n->op_label->s_name) {
        const char *name = n->op_label->s_name;
        // These labels survive although their code goes, so symbols that still name them keep a
        // node.
        keep = ((n->op_label->s_flags & SYM_GLOBAL) && name[0] == '_') || startsWith(name, "iL");
      }
      if (!keep) {
        if (T().isLabel(n))
          delete_label(n);
        else
          delete_node_if_live(n);
      }
      n = next;
    }
  }
  return emptied;
}

}  // namespace

bool psect_inlinable(int mode, AsmSymbol *psect, const char *name) {
  AsmPsect &p = *psect->s_psect;
  // The first verdict stands (1 yes, 2 no), so a psect is scanned once and its warning given at
  // most once.
  if (p.p_inlineState) return p.p_inlineState == 1;
  if (T().refusesAll && T().refusesAll()) {
    p.p_inlineState = 2;
    return false;
  }
  bool ok = false;
  const AsmNode *entry = nullptr;
  AsmNodeList &list = p.p_list;
  // The psect passes only if the scan meets an "__end_of" label before a node the target refuses;
  // without such a label the answer is no. For mode 1 it must be a code psect as well.
  for (AsmNode *n = node_first(list); !isEnd(n); n = n->next) {
    if (T().refuses(n, psect, mode)) break;
    if (!T().isLabel(n)) continue;
    const char *label = labelName(n);
    if (startsWith(label, "__end_of")) {
      ok = mode == 0 || T().codePsect(psect);
      break;
    }
    if (name && strcmp(label, name) == 0) entry = n;
    // A name on the keep list holds the body in place even when all its calls are expanded.
    if (isKept(label)) p.p_called = 1;
  }
  p.p_inlineState = ok ? 1 : 2;
  if (!ok && p.p_inline && name) {
    if (entry) asm_setNodePosition(entry);
    alert_msg(msg::function_could_not_be_inlined, name);
  }
  return ok;
}

void inline_calls(AsmSymbol *psect) {
  if (!psect->s_psect || isNote(psect) || !psect_inlinable(0, psect, nullptr)) return;
  AsmNodeList &list = psect->s_psect->p_list;
  // Calls inside a fresh copy are left to the next sweep. The limit matters when two callees call
  // each other: each copy can bring in a call of the other, and the sweeps would not end by
  // themselves.
  for (uint64_t sweep = 0; sweep < T().sweeps; ++sweep) {
    bool again = false;
    for (AsmNode *c = node_first(list); !isEnd(c);) {
      if (!T().isCall(c) || !T().expandable(c) || !(inlineCandidate(c) || autoInlineCandidate(c))) {
        c = c->next;
        continue;
      }
      AsmSymbol *t = T().calleePsect(c);
      // Both labels go in behind the call, giving c, a, b; the body is then filled in between a
      // and b, and c is deleted last because its symbol and marks are still needed.
      AsmNode *a = newLabel(c, nullptr, false);
      AsmNode *b = newLabel(a, nullptr, false);
      T().finish(a, c);
      T().finish(b, c);
      again |= inlineBody(t, node_first(t->s_psect->p_list), a, b);
      note_inlined(c->op_expr1.v_sym, t, 1);
      delete_node(c);
      c = b->next;
    }
    if (!again) break;
  }
}

std::vector<AsmSymbol *> inline_expand_all() {
  // Walks a copy of the list, so that changes to asm_symtab.psects during the expansion cannot
  // upset the loop.
  for (AsmSymbol *s : std::vector<AsmSymbol *>(asm_symtab.psects)) inline_calls(s);
  rebuildAll();
  // Must come after the expansion, when replaced calls are gone, and before the deletion, which
  // trusts p_called.
  markCalledInlines();
  std::vector<AsmSymbol *> emptied = deleteUnneededBodies();
  rebuildAll();
  return emptied;
}
