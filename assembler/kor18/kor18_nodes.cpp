/*
 * Classifies nodes by token or format facts and finds the node where control may continue after a
 * jump or skip.
 */
#include "kor18_nodes.h"

#include "kor18_keywords.h"
#include "kor18_tokens.h"
#include "nodes.h"
#include "symtab.h"

bool kor18_isLabel(const AsmNode *node) {
  return node->op_type == K18_IDENT || node->op_type == K18_INTEGER;
}

bool kor18_isSkip(const AsmNode *node) { return kor18_formatInfo(node->op_type).fi_skip; }

bool kor18_isFileRegisterOp(uint32_t kind) { return kor18_formatInfo(kind).fi_data; }

bool kor18_isReturn(const AsmNode *node) {
  // A plain return is also a K18_RETFIE node, told apart by its sub-operation.
  return node->op_type == K18_RETFIE || node->op_type == K18_RETLW;
}

// The first node at or after `node` that is not a label; NULL at the end.
static AsmNode *firstInstruction(AsmNode *node) {
  while (!node_isEnd(node) && kor18_isLabel(node)) node = node->next;
  return node_isEnd(node) ? nullptr : node;
}

AsmNode *kor18_jumpTarget(AsmNode *node) {
  if (kor18_formatInfo(node->op_type).fi_transfer) {
    const AsmExpr &e = node->op_expr1;
    if (e.v_rtype == EXPR_SYMBOL && e.v_sym) return e.v_sym->s_labelNode;
    return nullptr;
  }
  if (!kor18_isSkip(node)) return nullptr;
  // For btfsc, a label, goto, a label, movlw: skipped is the goto and the result is the movlw.
  AsmNode *skipped = firstInstruction(node->next);
  return skipped ? firstInstruction(skipped->next) : nullptr;
}
