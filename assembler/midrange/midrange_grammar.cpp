#include "midrange_grammar.h"

#include "alert.h"
#include "asmparse.h"
#include "keywords.h"
#include "macros.h"
#include "midrange_keywords.h"
#include "msgids.h"
#include "nodes.h"

namespace {

AsmParseState &P() { return asm_parse; }

// The keyword that begins the statement.
struct Keyword {
  const MidrangeOp *op;
  uint32_t kind;
  uint16_t subop;
};

AsmNode *makeNode(const Keyword &k, uint32_t kind = 0) {
  return parse_newNode(kind ? kind : k.kind, k.subop);
}

// An instruction whose destination is f and whose address is the program
// counter's low byte (address 2) writes the program counter: the nodes
// after it are a jump table that stays in place until a label.
void computedJumpCheck(AsmNode *n) {
  if (n->op_dest == KM_F && expr_isConst(n->op_expr1) && n->op_expr1.v_offs == 2) {
    n->op_flags |= ASM_OP_SWITCH;
    P().pendingFlags |= ASM_OP_SWITCH;
  }
}

// [, d]: w or 0 is W, f or 1 is F; another integer is error 876 and F.
uint32_t destination() {
  if (!parse_accept(S_COMMA)) return KM_F;
  AsmSym s = P().sym;
  if (s == S_W || s == S_F) {
    parse_advance();
    return s == S_W ? KM_W : KM_F;
  }
  if (s != S_INTEGER) parse_error();
  int64_t n = P().value.integer;
  parse_advance();
  if (n == 0) return KM_W;
  if (n != 1) alert_msg(msg::syntax_error);
  return KM_F;
}

// f [, d]; `fold`: the address is folded and checked for a computed jump.
void fileRegister(const Keyword &k, bool fold) {
  AsmExpr f = parse_expression();
  uint32_t dest = destination();
  instr_arch_check();
  if (fold) expr_fold(f);
  AsmNode *n = makeNode(k);
  node_setOperand1(n, ASM_OPND_FILE, f);
  n->op_dest = dest;
  if (fold) computedJumpCheck(n);
}

// movwf f [, d]: with the destination W it is movf f,w.
void movwf(const Keyword &k) {
  AsmExpr f = parse_expression();
  uint32_t dest = destination();
  instr_arch_check();
  expr_fold(f);
  if (dest == KM_W) {
    AsmNode *n = parse_newNode(KM_MOVF, 16);
    node_setOperand1(n, ASM_OPND_FILE, f);
    n->op_dest = KM_W;
    return;
  }
  AsmNode *n = makeNode(k);
  node_setOperand1(n, ASM_OPND_FILE, f);
  if (expr_isConst(f) && f.v_offs == 2) {
    n->op_flags |= ASM_OP_SWITCH;
    P().pendingFlags |= ASM_OP_SWITCH;
  }
}

// clrf f [, d]: the destination must be f; the node keeps what was written.
void clrf(const Keyword &k) {
  AsmExpr f = parse_expression();
  uint32_t dest = destination();
  instr_arch_check();
  AsmNode *n = makeNode(k);
  node_setOperand1(n, ASM_OPND_FILE, f);
  n->op_dest = dest;
  if (dest != KM_F) alert_msg(msg::illegal_destination);
}

// One operand of a kind.
void singleOperand(const Keyword &k, uint32_t kind) {
  AsmExpr e = parse_expression();
  instr_arch_check();
  node_setOperand1(makeNode(k), kind, e);
}

// f, b; the node remembers the macro whose expansion it comes from.
void bitOperation(const Keyword &k) {
  AsmExpr f = parse_expression();
  parse_expect(S_COMMA);
  AsmExpr b = parse_expression();
  instr_arch_check();
  AsmNode *n = makeNode(k);
  node_setOperand1(n, ASM_OPND_FILE, f);
  node_setOperand2(n, ASM_OPND_BIT, b);
  n->op_macro = asm_macros.context;
}

void noOperand(const Keyword &k) {
  instr_arch_check();
  makeNode(k);
}

// An FSR register word: its number.
int64_t fsrWord() {
  if (P().sym != S_FSR) parse_error();
  int64_t n = P().value.integer;
  parse_advance();
  return n;
}

// addfsr n, k: n is fsr0, fsr1 or the integer 0 or 1.
void addfsr(const Keyword &k) {
  int64_t fsr;
  if (P().sym == S_FSR) {
    fsr = fsrWord();
  } else {
    if (P().sym != S_INTEGER) parse_error();
    fsr = P().value.integer;
    parse_advance();
  }
  parse_expect(S_COMMA);
  AsmExpr lit = parse_expression();
  instr_arch_check();
  if (static_cast<uint64_t>(fsr) > 1) alert_msg(msg::operand_error);
  AsmNode *n = makeNode(k);
  node_setOperand1(n, ASM_OPND_LITERAL, expr_const(fsr));
  node_setOperand2(n, ASM_OPND_LITERAL, lit);
}

// moviw and movwi: ++n, --n, n++, n--, k[n] or [k]n.
void indirect(const Keyword &k) {
  bool offsetForm = false;
  int64_t mode = 0;
  int64_t fsr = 0;
  AsmExpr offset;
  AsmSym s = P().sym;
  if (s == S_INCREMENT || s == S_DECREMENT) {
    parse_advance();
    mode = s == S_INCREMENT ? KM_MODE_PREINC : KM_MODE_PREDEC;
    fsr = fsrWord();
  } else if (s == S_FSR) {
    fsr = fsrWord();
    if (P().sym == S_INCREMENT)
      mode = KM_MODE_POSTINC;
    else if (P().sym == S_DECREMENT)
      mode = KM_MODE_POSTDEC;
    else
      parse_error();
    parse_advance();
  } else if (s == S_LBRACKET) {
    parse_advance();
    offset = parse_expression();
    parse_expect(S_RBRACKET);
    fsr = fsrWord();
    offsetForm = true;
  } else {
    offset = parse_expression();
    parse_expect(S_LBRACKET);
    fsr = fsrWord();
    parse_expect(S_RBRACKET);
    offsetForm = true;
  }
  instr_arch_check();
  AsmNode *n = makeNode(k);
  if (offsetForm)
    node_setOperand1(n, ASM_OPND_FILE, offset);
  else
    node_setOperand1(n, ASM_OPND_FSR, expr_const(mode));
  node_setOperand2(n, ASM_OPND_LITERAL, expr_const(fsr));
  if (k.kind == KM_MOVIW) n->op_dest = KM_W;
}

// movi_op and movi_off: b, x, y with b the constant 0 (destination w) or 1.
void moviForm(const Keyword &k) {
  AsmExpr b = parse_expression();
  parse_expect(S_COMMA);
  AsmExpr x = parse_expression();
  parse_expect(S_COMMA);
  AsmExpr y = parse_expression();
  instr_arch_check();
  bool constant = parse_isConstant(b);
  if (!constant || static_cast<uint64_t>(b.v_offs) > 1)
    alert_msg(msg::operand_must_be_a_bit_wide_1338, 1);
  AsmNode *n = makeNode(k);
  n->op_dest = constant && b.v_offs == 0 ? KM_W : 0;
  node_setOperand1(n, ASM_OPND_FILE, x);
  node_setOperand2(n, ASM_OPND_FILE, y);
}

}  // namespace

void midrange_instruction() {
  Keyword k{nullptr, static_cast<uint32_t>(P().token), static_cast<uint16_t>(P().value.integer)};
  k.op = midrange_findOp(k.kind, k.subop);
  if (!k.op) parse_error();
  parse_advance();
  using F = MidrangeFormat;
  switch (k.op->format) {
    case F::FileDest:
    case F::FileDestEnh:
    case F::FileShift:
      return fileRegister(k, true);
    case F::SkipDest:
      return fileRegister(k, false);
    case F::Movwf:
      return movwf(k);
    case F::Clrf:
      return clrf(k);
    case F::Tris:
    case F::Banksel:
      return singleOperand(k, ASM_OPND_FILE);
    case F::Bit:
    case F::BitSkip:
      return bitOperation(k);
    case F::Literal:
    case F::Movlb:
    case F::Movlp:
    case F::Setcnt:
    case F::ProbaIrq:
      return singleOperand(k, ASM_OPND_LITERAL);
    case F::Jump:
    case F::Call:
    case F::FarCall:
    case F::Pagesel:
      return singleOperand(k, ASM_OPND_CODE);
    case F::Word:
    case F::Return:
    case F::Computed:
    case F::Debug:
      return noOperand(k);
    case F::Addfsr:
      return addfsr(k);
    case F::Moviw:
      return indirect(k);
    case F::MoviOp:
    case F::MoviOff:
      return moviForm(k);
  }
  parse_error();
}
