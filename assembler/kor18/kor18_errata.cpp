#include "kor18_errata.h"

#include <algorithm>

#include "kor18_nodes.h"
#include "kor18_tokens.h"
#include "nodes.h"
#include "stringcache.h"
#include "symtab.h"

Kor18ErrataState kor18_errata;

namespace {

constexpr int64_t kNopWord = 0xFFFF;

// Nodes the pass looks past for the first word after a point.
bool passedOver(const AsmNode *n) {
  return kor18_isLabel(n) || n->op_type == K18_SET || n->op_type == K18_EQU;
}

AsmNode *newNop() {
  AsmNode *n = new_node();
  n->op_type = K18_DB;
  n->op_subop = 2;
  n->op_data.push_back(expr_const(kNopWord));
  n->op_flags |= 0x8;
  n->op_lineComment = "; assembler added errata NOP";
  return n;
}

// A bra to the label node `label`, with its reference.
AsmNode *branchTo(AsmNode *label) {
  AsmNode *n = new_node();
  n->op_type = K18_BRA;
  n->op_subop = K18_BRA_WORD;
  n->op_kind1 = ASM_OPND_CODE;
  n->op_expr1 = expr_symbolRef(label->op_label);
  add_reference(n, label);
  sym_addRef(label->op_label);
  return n;
}

// The opposite form of a decrement or increment and skip.
uint16_t oppositeSkip(uint16_t opcode) {
  switch (opcode) {
    case 0x2C00:  // decfsz
      return 0x4C00;
    case 0x4C00:  // dcfsnz
      return 0x2C00;
    case 0x3C00:  // incfsz
      return 0x4800;
    case 0x4800:  // infsnz
      return 0x3C00;
    default:
      return opcode;
  }
}

// A skip instruction S stood before the target label L of a goto; the NOP
// now after L would be skipped in place of the instruction I after it.
// The skip is turned round with branches so that it still skips I.
void repairSkip(AsmNode *skip, AsmNode *nop) {
  AsmNode *instr = nop->next;
  while (!node_isEnd(instr) && kor18_isLabel(instr)) instr = instr->next;
  if (node_isEnd(instr)) return;
  AsmNode *after = label_before(instr->next);
  if (skip->op_type == K18_CPFSEQ) {
    // A compare cannot be inverted: it skips a branch to I, and otherwise
    // reaches the branch past I.
    insert_node_after(skip, branchTo(after));
    insert_node_after(skip, branchTo(label_before(instr)));
    return;
  }
  if (skip->op_type == K18_BTFSC)
    skip->op_subop ^= 0x1000;
  else
    skip->op_subop = oppositeSkip(skip->op_subop);
  insert_node_after(skip, branchTo(after));
}

// The NOP at the target label `label` of a goto or call.
void atTarget(AsmNode *jump, AsmNode *label) {
  const std::vector<AsmSymbol *> *codePsects = kor18_errata.codePsects;
  AsmNode *f = label->next;
  while (!node_isEnd(f) && passedOver(f)) f = f->next;
  if (!node_isEnd(f) && is_errata_nop(f)) return;
  AsmNode *nop = newNop();
  insert_node_after(label, nop);
  if (codePsects &&
      std::find(codePsects->begin(), codePsects->end(), label->op_psect) == codePsects->end())
    kor18_errata.insertedOutside++;
  if (jump->op_type != K18_GOTO) return;
  AsmNode *s = label->prev;
  while (s && s->prev && kor18_isLabel(s)) s = s->prev;
  if (s && s->prev && kor18_isSkip(s)) repairSkip(s, nop);
}

bool globalUnreferenced(const AsmNode *n) {
  return n->op_type == K18_IDENT && n->op_label && (n->op_label->s_flags & SYM_GLOBAL) &&
         n->op_refs.empty();
}

}  // namespace

bool is_errata_nop(const AsmNode *n) {
  if (n->op_type != K18_DB || n->op_subop != 2 || n->op_data.empty()) return false;
  const AsmExpr &item = n->op_data.front();
  return expr_isConst(item) && (item.v_offs == kNopWord || item.v_offs == -1);
}

void errata_nops(AsmSymbol *psect) {
  AsmNodeList &list = psect->s_psect->p_list;
  AsmNode *n = node_first(list);
  while (!node_isEnd(n)) {
    AsmNode *next = n->next;
    bool afterReturn = kor18_isReturn(n);
    if (afterReturn || globalUnreferenced(n)) {
      if (!afterReturn && node_isEnd(n->next)) return;
      AsmNode *last = n;
      AsmNode *f = n->next;
      while (!node_isEnd(f) && passedOver(f)) {
        last = f;
        f = f->next;
      }
      if (!node_isEnd(f) && is_errata_nop(f)) {
        next = f;
      } else {
        AsmNode *nop = newNop();
        insert_node_after(last, nop);
        next = nop;
      }
    } else if (n->op_type == K18_GOTO || n->op_type == K18_CALL) {
      const AsmExpr &e = n->op_expr1;
      if (e.v_rtype == EXPR_SYMBOL && e.v_sym && e.v_sym->s_labelNode)
        atTarget(n, e.v_sym->s_labelNode);
      next = n->next;
    }
    n = next;
  }
}

void errata_pass(const std::vector<AsmSymbol *> &codePsects, const char *outputName) {
  kor18_errata.codePsects = &codePsects;
  for (AsmSymbol *s : codePsects) {
    free_references(s->s_psect->p_list);
    build_references(s->s_psect->p_list);
  }
  for (AsmSymbol *s : codePsects) errata_nops(s);
  kor18_errata.codePsects = nullptr;
  // Every NOP word counts, those the source wrote included, wherever the
  // pass put them relative to its walk.
  uint64_t count = kor18_errata.insertedOutside;
  for (AsmSymbol *s : codePsects) {
    AsmNodeList &list = s->s_psect->p_list;
    for (AsmNode *n = node_first(list); !node_isEnd(n); n = n->next)
      if (is_errata_nop(n)) ++count;
  }
  kor18_errata.count = count;
  AsmSymbol *sym = enter_symbol(cache_printf("__cntErrataNOP_%s", outputName), 0);
  sym->s_value = expr_const(static_cast<int64_t>(count));
  sym->s_flags = (sym->s_flags & ~SYM_UNDEFINED) | SYM_GLOBAL | SYM_EQU;
  if (sym->s_refs == 0) sym->s_refs = 1;
}
