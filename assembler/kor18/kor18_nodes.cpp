#include "kor18_nodes.h"

#include "kor18_tokens.h"
#include "nodes.h"
#include "symtab.h"

bool kor18_isLabel(const AsmNode *node) {
  return node->op_type == K18_IDENT || node->op_type == K18_INTEGER;
}

bool kor18_isSkip(const AsmNode *node) {
  switch (node->op_type) {
    case K18_BTFSC:
    case K18_DECFSZ:
    case K18_CPFSEQ:
      return true;
    default:
      return false;
  }
}

bool kor18_isFileRegisterOp(uint32_t kind) {
  switch (kind) {
    case K18_SUBWF:
    case K18_BCF:
    case K18_MOVF:
    case K18_SWAPF:
    case K18_RLCF:
    case K18_BTFSC:
    case K18_DECFSZ:
    case K18_ANDWF:
    case K18_COMF:
    case K18_ADDWF:
    case K18_MULWF:
    case K18_CPFSEQ:
    case K18_MOVWF:
    case K18_CLRF:
      return true;
    default:
      return false;
  }
}

bool kor18_isReturn(const AsmNode *node) {
  return node->op_type == K18_RETFIE || node->op_type == K18_RETLW;
}

// The first node at or after `node` that is not a label; NULL at the end.
static AsmNode *firstInstruction(AsmNode *node) {
  while (!node_isEnd(node) && kor18_isLabel(node)) node = node->next;
  return node_isEnd(node) ? nullptr : node;
}

AsmNode *kor18_jumpTarget(AsmNode *node) {
  switch (node->op_type) {
    case K18_BRA:
    case K18_BCC:
    case K18_RCALL:
    case K18_GOTO:
    case K18_CALL:
    case K18_PUSH: {
      const AsmExpr &e = node->op_expr1;
      if (e.v_rtype == EXPR_SYMBOL && e.v_sym) return e.v_sym->s_labelNode;
      return nullptr;
    }
    default:
      break;
  }
  if (!kor18_isSkip(node)) return nullptr;
  AsmNode *skipped = firstInstruction(node->next);
  return skipped ? firstInstruction(skipped->next) : nullptr;
}
