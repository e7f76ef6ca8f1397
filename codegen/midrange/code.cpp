// code: the mid-range machine description's code: the machine predicates
// that guard the rules, the template escapes, the small hooks of the code
// writer (register names, byte prefixes, mnemonics, run-time routine
// letters) and of the inline-delay writer.
#include <cstdio>
#include <cstring>
#include <string>

#include "alert.h"
#include "msgids.h"
#include "ptrset.h"
#include "zvdebug.h"

#include "cg_emit.h"
#include "cg_func.h"
#include "cg_md.h"
#include "cg_node.h"
#include "cg_point.h"
#include "cg_pred.h"
#include "cg_run.h"
#include "cg_state.h"
#include "cg_symbol.h"
#include "cg_tree.h"
#include "cg_type.h"
#include "cg_varspace.h"
#include "interrupts.h"
#include "mach.h"
#include "md_escapes.h"  // KE_<name>: the numbers of the named escapes, from midrange.rules
#include "md_predicates.h"
#include "midrange.h"
#include "ptrflags.h"

namespace {

constexpr uint64_t STATE_KEPT = 0xff000;  // the state bits a forgetting keeps
constexpr uint32_t WREG = 1;

uint32_t sizeOf(CgNode *n) { return n != nullptr && n->t_type != nullptr ? nodeSize(n) : 0; }
bool isFloat(CgNode *n) { return n != nullptr && typeArith(n->t_type) == ARITH_FLOAT; }
bool isSigned(CgNode *n) { return n != nullptr && typeArith(n->t_type) == ARITH_SIGNED; }
bool isUnsigned(CgNode *n) {
  return n != nullptr && (typeArith(n->t_type) == ARITH_UNSIGNED || isBoolType(n->t_type));
}
bool reentrant(const CgSymbol *fn) { return fn != nullptr && (fn->s_track & TR_REENTRANT); }
bool isConst(CgNode *n) { return n != nullptr && n->t_op == CONST; }

// A floating constant's bits in its target format (24 or 32 bits).
uint64_t floatBits(CgNode *n) { return cg_floatToTarget(sizeOf(n), true, n->t_fval); }

// A floating constant equal to zero: +0.0 or -0.0, and a 4-byte one also
// when its exponent is zero.
bool floatZero(CgNode *n) {
  if (n->t_op != FCONST) return false;
  if (n->t_fval == 0.0) return true;
  return sizeOf(n) == 4 && ((floatBits(n) >> 23) & 0xFF) == 0;
}

// The callee of a call node (or of the call of an assignment of a call
// result).
CgSymbol *callee(CgNode *n) {
  if (n == nullptr) return nullptr;
  if (n->t_op != CALL && n->t_op != CALLZAP) return nullptr;
  if (n->t_funptr != nullptr) return n->t_funptr;
  return n->t_left != nullptr && n->t_left->t_op == ID ? n->t_left->t_sym : nullptr;
}

// Whether a function returns its one-byte value in W.
bool returnsInW(CgSymbol *fn) {
  if (fn == nullptr) return false;
  if (!reentrant(fn)) return true;
  return !fn->s_vastart;
}

// The integer conversions the predicates name: the node's size, the left
// operand's size and, for a widening, the left operand's signedness
// (1 signed, 0 unsigned); neither may be floating.
struct Conversion {
  uint32_t predicate;
  uint32_t size, leftSize;
  int leftSigned;  // -1: either (a narrowing)
};
constexpr Conversion conversions[] = {
    {KP_SIGNBYTE_TO_LONG, 4, 1, 1},   {KP_UNSBYTE_TO_LONG, 4, 1, 0},
    {KP_SIGNWORD_TO_LONG, 4, 2, 1},   {KP_UNSWORD_TO_LONG, 4, 2, 0},
    {KP_SIGNBYTE_TO_SHLONG, 3, 1, 1}, {KP_UNSBYTE_TO_SHLONG, 3, 1, 0},
    {KP_SIGNWORD_TO_SHLONG, 3, 2, 1}, {KP_UNSWORD_TO_SHLONG, 3, 2, 0},
    {KP_SIGNSHLONG_TO_LONG, 4, 3, 1}, {KP_UNSSHLONG_TO_LONG, 4, 3, 0},
    {KP_LONG_TO_SHLONG, 3, 4, -1},    {KP_LONG_TO_WORD, 2, 4, -1},
    {KP_LONG_TO_BYTE, 1, 4, -1},      {KP_SHLONG_TO_WORD, 2, 3, -1},
    {KP_SHLONG_TO_BYTE, 1, 3, -1},
};

bool integerConversion(uint32_t predicate, CgNode *node) {
  CgNode *l = node->t_left;
  if (l == nullptr || isFloat(node) || isFloat(l)) return false;
  for (const Conversion &c : conversions) {
    if (c.predicate != predicate) continue;
    if (sizeOf(node) != c.size || sizeOf(l) != c.leftSize) return false;
    return c.leftSigned < 0 || (c.leftSigned == 1 ? isSigned(l) : isUnsigned(l));
  }
  return false;
}

// The points-to record of a pointer value: its own, or that of the
// pointer an address computation or a conversion starts from.
CgPoint *pointerPoint(CgNode *n) {
  while (n != nullptr && n->t_point == nullptr && !opIsLeaf(n->t_op)) n = n->t_left;
  return n != nullptr ? n->t_point : nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------
// Predicates

bool mach_evalPredicate(uint32_t predicate, CgNode *node) {
  if (node == nullptr && predicate != 0 && predicate <= CG_PREDICATE_COUNT) return false;
  switch (predicate) {
    case KP_RETV_IN_WREG: {
      if (sizeOf(node) != 1) return false;
      if (node->t_op == ASSIGN) return true;
      CgSymbol *fn = node->t_op == CALL || node->t_op == CALLZAP ? callee(node) : cg_run.curFunc;
      return returnsInW(fn);
    }
    case KP_ISPTR:
      return typeIsKind(node->t_type, T_PTR);
    case KP_SMALLCONST:
      return isConst(node) && node->t_val >= 1 && node->t_val <= 255;
    case KP_REENT_CALL:
      return reentrant(callee(node));
    case KP_NOTFLOAT:
      return !isFloat(node);
    case KP_ISFLOAT:
      return isFloat(node);
    case KP_LISBYTE:
      return sizeOf(node->t_left) == 1;
    case KP_LWORD:
      return sizeOf(node->t_left) == 2;
    case KP_ISUNSBYTE:
      return sizeOf(node) == 1 && isUnsigned(node);
    case KP_ISSIGNBYTE:
      return sizeOf(node) == 1 && isSigned(node);
    case KP_SIGNED:
      return isSigned(node);
    case KP_SIGNWORD:
      return sizeOf(node) == 2 && isSigned(node);
    case KP_UNSWORD:
      return sizeOf(node) == 2 && isUnsigned(node);
    case KP_MINUSONE:
      return isConst(node) && node->t_val == -1;
    case KP_EIGHTBIT:
      return isConst(node) && node->t_val >= 0 && node->t_val <= 255;
    case KP_ISZERO:
      return isConst(node) ? node->t_val == 0 : floatZero(node);
    case KP_ISFLNEGZERO:
      return node->t_op == FCONST && sizeOf(node) == 4 && (floatBits(node) >> 31) != 0 &&
             ((floatBits(node) >> 23) & 0xFF) == 0;
    case KP_TRIFLOAT:
      return isFloat(node) && sizeOf(node) == 3;
    case KP_ISDOUBLE:
      return isFloat(node) && sizeOf(node) == 4;
    case KP_LISFLOAT:
      return isFloat(node->t_left);
    case KP_LISDOUBLE:
      return isFloat(node->t_left) && sizeOf(node->t_left) == 4;
    case KP_TRI_TO_DOUBLE:
      return isFloat(node) && sizeOf(node) == 4 && isFloat(node->t_left) &&
             sizeOf(node->t_left) == 3;
    case KP_DOUBLE_TO_TRI:
      return isFloat(node) && sizeOf(node) == 3 && isFloat(node->t_left) &&
             sizeOf(node->t_left) == 4;
    case KP_SAMESIZE:
      return sizeOf(node) == sizeOf(node->t_left);
    case KP_WORD_TO_BYTE:
      return sizeOf(node) == 1 && sizeOf(node->t_left) == 2;
    case KP_UNSCONV:
      return node->t_left != nullptr && sizeOf(node) > sizeOf(node->t_left) &&
             isUnsigned(node->t_left) && !isFloat(node);
    case KP_SIGNCONV:
      return node->t_left != nullptr && sizeOf(node) > sizeOf(node->t_left) &&
             sizeOf(node->t_left) == 1 && isSigned(node->t_left) && !isFloat(node);
    case KP_OBJ_LESSTHAN_3_BYTES:
      return sizeOf(node) < 3;
    case KP_COMPILED_STACK:
      return (cg_run.data_stack_model & STACK_COMPILED) != 0;
    case KP_SIDE_EFFECT:
      return nodeSideEffects(node) != 0;
    case KP_ONEBIT:
      return isConst(node) && node->t_val > 0 && (node->t_val & (node->t_val - 1)) == 0;
    case KP_ISQBIT:
      return node->t_type != nullptr && typeIsBit(node->t_type);
    case KP_ONEBITF:
      return node->t_op == BITFIELD && node->t_bitfield != nullptr &&
             node->t_bitfield->s_bitwidth == 1;
    case KP_ANY_BIG_OBJ:
      return sizeOf(node) >= 5 && sizeOf(node) < 256;
    case KP_SHLONG:
      return sizeOf(node) == 3 && !isFloat(node);
    case KP_SIGNSHLONG:
      return sizeOf(node) == 3 && isSigned(node);
    case KP_SIGNLONG:
      return sizeOf(node) == 4 && isSigned(node);
    case KP_UNSSHLONG:
      return sizeOf(node) == 3 && isUnsigned(node);
    case KP_UNSLONG:
      return sizeOf(node) == 4 && isUnsigned(node);
    case KP_SIGNBYTE_TO_LONG:
    case KP_UNSBYTE_TO_LONG:
    case KP_SIGNWORD_TO_LONG:
    case KP_UNSWORD_TO_LONG:
    case KP_SIGNBYTE_TO_SHLONG:
    case KP_UNSBYTE_TO_SHLONG:
    case KP_SIGNWORD_TO_SHLONG:
    case KP_UNSWORD_TO_SHLONG:
    case KP_SIGNSHLONG_TO_LONG:
    case KP_UNSSHLONG_TO_LONG:
    case KP_LONG_TO_SHLONG:
    case KP_LONG_TO_WORD:
    case KP_LONG_TO_BYTE:
    case KP_SHLONG_TO_WORD:
    case KP_SHLONG_TO_BYTE:
      return integerConversion(predicate, node);
    case KP_INDIRFUNC:
      // a function whose address is taken: the callee of a call, or one
      // named
      if (node->t_op == ID)
        return node->t_sym != nullptr && symIsFunction(node->t_sym) &&
               (node->t_sym->s_track & T_ADDR);
      return callee(node) != nullptr && (callee(node)->s_track & T_ADDR);
    case KP_ISCODE:
      // an object of the code space, not in a register and not local
      return node->t_op == ID && node->t_sym != nullptr && !(node->t_sym->s_track & TR_INREG) &&
             node->t_sym->s_storage > ST_REGISTER && node->t_sym->s_space == cg_spaces.code &&
             cg_spaces.code != nullptr;
    case KP_PTR_TO_CONST: {
      // a pointer that may reach program memory
      CgPoint *p = pointerPoint(node);
      return typeIsKind(node->t_type, T_PTR) && p != nullptr && pf_has(p, PF_CODEM);
    }
    case KP_HASWREG:
      if (node->t_op == REG) return node->t_val == WREG;
      return node->t_op == ID && node->t_sym != nullptr && (node->t_sym->s_track & TR_INREG) &&
             node->t_sym->s_reg == WREG;
    default:
      break;
  }
  // Every other number: the generic ones the generic evaluator decides,
  // numbers outside the list, and predicates no rule of this description
  // asks yet.
  alert_msg(msg::unknown_predicate, cg_predicateName(predicate));
  return false;
}

// ---------------------------------------------------------------------------
// Template escapes

namespace {

bool writing(void) { return !cg_run.codeOutputOff; }

// The bank-relative suffix of a direct operand: "^0%Xh" with the bank's
// base for a bank above 0, nothing for bank 0 and common memory, and the
// offset mask where only the linker knows the bank.
void bankOffsetSuffix(int32_t bank) {
  if (!writing()) return;
  if (bank > 0)
    cg_printf("^0%Xh", static_cast<unsigned>(bank) * mr_bankSize());
  else if (bank < MR_BANK_NONE)
    cg_printf("&0%xh", mr_bankSize() - 1);
}

// Whether a one-byte pointer reaches the upper pair of banks (IRP set):
// by its bank flags, or by where its targets lie now (an object of the
// compiled stack gets its bank after the flags were made).
bool reachesUpperBanks(CgPoint *p) {
  if (p == nullptr || cg_ptrflags.numBanks <= 2) return false;
  if (pf_has_bank(p, 2)) return true;
  if (p->p_targets == nullptr) return false;
  for (ptrset_iterReset(p->p_targets);
       ptrset_iterDone(p->p_targets, ptrset_iterHasNext(p->p_targets));) {
    auto *target = static_cast<CgPoint *>(ptrset_iterNext(p->p_targets));
    if (target != nullptr && target->p_sym != nullptr && bank_ofSymbol(target->p_sym) >= 2) {
      ptrset_iterDone(p->p_targets, 0);
      return true;
    }
  }
  return false;
}

// The operand a template names, written through the expander.
void operandText(CgNode *node, uint32_t level, const char *text) {
  cg_expandTemplate(node, text, static_cast<int32_t>(level));
}

// The operand text of byte k of the left operand of `size` bytes, in a
// buffer of the caller's: its register ("(XkL)", "(XL)" for a byte), or
// the object itself for a shift in place ("(~k/nL)", "(L)").
const char *operandByte(char (&text)[32], uint32_t k, uint32_t size, bool inPlace) {
  if (inPlace && size == 1)
    snprintf(text, sizeof text, "(L)E45L");
  else if (inPlace)
    snprintf(text, sizeof text, "(~%u/%uL)E45L", k, size);
  else if (size == 1)
    snprintf(text, sizeof text, "(XL)E143L");
  else
    snprintf(text, sizeof text, "(X%uL)E143L", k);
  return text;
}

// A shift by a constant count, in the register of the left operand, or
// in the object itself for a shift assignment (`inPlace`): the whole
// bytes move first (the emptied ones cleared, or given the sign for an
// arithmetic right shift), then the bytes that hold the value rotate
// through carry one place at a time.
void shiftByConstant(CgNode *node, uint32_t level, bool inPlace) {
  CgNode *l = node->t_left, *r = node->t_right;
  if (l == nullptr || r == nullptr || r->t_op != CONST) return;
  // a product with a power of two is the left shift by its exponent
  bool product = node->t_op == opFromToken("*");
  bool left = product || node->t_op == opFromToken("<<") || node->t_op == opFromToken("=<<");
  bool arithmetic = !left && isSigned(l);
  uint32_t size = sizeOf(l);
  if (size == 0 || size > 4) return;
  uint64_t value = static_cast<uint64_t>(r->t_val);
  uint32_t shift =
      product ? static_cast<uint32_t>(__builtin_ctzll(value)) : static_cast<uint32_t>(value);
  uint32_t count = shift % (size * 8);
  uint32_t moved = count / 8, bits = count % 8;
  char a[32], b[32];
  // one instruction on a byte, after the selection of its bank (the
  // temporaries' or the object's)
  auto line = [&](const char *op, const char *operand, const char *tail) {
    operandText(node, level, inPlace ? "E40L" : "E119L");
    cg_printf("\t%s\t", op);
    operandText(node, level, operand);
    cg_printf("%s\n", tail);
  };
  // the value's bytes after the move: lo..hi
  uint32_t lo = left ? moved : 0, hi = left ? size - 1 : size - 1 - moved;
  if (moved > 0) {
    if (left) {
      for (uint32_t k = size; k-- > moved;) {
        line("movf", operandByte(a, k - moved, size, inPlace), ",w");
        line("movwf", operandByte(b, k, size, inPlace), "");
      }
      for (uint32_t k = 0; k < moved; ++k) line("clrf", operandByte(a, k, size, inPlace), "");
    } else {
      for (uint32_t k = 0; k + moved < size; ++k) {
        line("movf", operandByte(a, k + moved, size, inPlace), ",w");
        line("movwf", operandByte(b, k, size, inPlace), "");
      }
      for (uint32_t k = size - moved; k < size; ++k)
        line("clrf", operandByte(a, k, size, inPlace), "");
      if (arithmetic)
        for (uint32_t k = size - moved; k < size; ++k) {
          line("btfsc", operandByte(a, hi, size, inPlace), ",7");
          line("decf", operandByte(b, k, size, inPlace), ",f");
        }
    }
  }
  for (uint32_t i = 0; i < bits; ++i) {
    if (arithmetic)
      line("rlf", operandByte(a, hi, size, inPlace), ",w");
    else
      cg_printf("\tclrc\n");
    if (left) {
      for (uint32_t k = lo; k <= hi; ++k) line("rlf", operandByte(a, k, size, inPlace), ",f");
    } else {
      for (uint32_t k = hi + 1; k-- > lo;) line("rrf", operandByte(a, k, size, inPlace), ",f");
    }
  }
}

// Adds (=+) or subtracts (=-) a constant in an object of up to four bytes
// in place, byte by byte with the carry: a carry into byte k adds one to
// the constant's byte (one more than 0FFh is a carry on, the byte left as
// it is); a borrow takes one more off.
void addConstantInPlace(CgNode *node, uint32_t level) {
  CgNode *l = node->t_left, *r = node->t_right;
  if (l == nullptr || r == nullptr || r->t_op != CONST) return;
  bool add = node->t_op == opFromToken("=+");
  uint32_t size = sizeOf(l);
  if (size == 0 || size > 4) return;
  const char *op = add ? "addwf" : "subwf";
  std::string code;
  char text[96];
  for (uint32_t k = 0; k < size; ++k) {
    uint32_t byte = static_cast<uint32_t>(static_cast<uint64_t>(r->t_val) >> (8 * k)) & 0xFF;
    const char *object = size == 1 ? "(L)E45L" : nullptr;
    char objectText[32];
    if (object == nullptr) {
      snprintf(objectText, sizeof objectText, "(~%u/%uL)E45L", k, size);
      object = objectText;
    }
    if (k == 0) {
      // the object's bank first: the first line of a text is an escape
      snprintf(text, sizeof text, "E40Lmovlw 0%Xh\n%s %s,f\n", byte, op, object);
    } else if (byte == 0xFF) {
      // adding 100h leaves the byte and carries on; so does taking 100h
      // off with a borrow
      snprintf(text, sizeof text, "movlw 0FFh\n%s status,0\n%s %s,f\n", add ? "btfss" : "btfsc", op,
               object);
    } else {
      snprintf(text, sizeof text, "movlw 0%Xh\n%s status,0\nmovlw 0%Xh\n%s %s,f\n", byte,
               add ? "btfsc" : "btfss", byte + 1, op, object);
    }
    code += text;
  }
  operandText(node, level, code.c_str());
}

// The order of two values of up to four bytes in registers: the borrow of
// a - b from the high byte down, with the sign bits moved for signed
// values (the left high byte moved in the rule's scratch byte), leaves
// carry set when a >= b; the first byte that differs decides.
void compareBytes(CgNode *node, uint32_t level) {
  CgNode *l = node->t_left;
  if (l == nullptr) return;
  uint32_t size = sizeOf(l);
  if (size < 2 || size > 4) return;
  // one text, so that the expander starts each of its lines (the first
  // is an escape)
  std::string code;
  char text[160];
  uint32_t top = size - 1;
  if (isSigned(l)) {
    snprintf(text, sizeof text,
             "E119Lmovf (X%uL)E143L,w\nxorlw 80h\nmovwf (Y0N)E143N\nmovf (X%uR)E143R,w\n"
             "xorlw 80h\nsubwf (Y0N)E143N,w\n",
             top, top);
  } else {
    snprintf(text, sizeof text, "E119Rmovf (X%uR)E143R,w\nsubwf (X%uL)E143L,w\n", top, top);
  }
  code += text;
  for (uint32_t k = top; k-- > 0;) {
    snprintf(text, sizeof text, "skipz\ngoto E18NuNN2\nmovf (X%uR)E143R,w\nsubwf (X%uL)E143L,w\n",
             k, k);
    code += text;
  }
  code += "\bE18NuNN2:\n";
  operandText(node, level, code.c_str());
}

// The high byte of a one-byte pointer widened to two, into W, which holds
// the low byte: the pair of banks of a pointer to RAM (0 stays 0, so that
// a null pointer stays null), 80h for one to program memory.
void widenedPointerHigh(CgNode *node) {
  if (!writing()) return;
  CgPoint *p = pointerPoint(node);
  if (p != nullptr && pf_has(p, PF_CODEM) && !pf_has_any_bank(p) && !pf_has(p, PF_ACCESS)) {
    cg_printf("\tmovlw\t0x80\n");
    return;
  }
  unsigned half = reachesUpperBanks(p) ? 1 : 0;
  if (half == 0)
    cg_printf("\tmovlw\t0x00\n");
  else
    cg_printf("\tandlw\t0xff\n\tskipz\n\tmovlw\t0x%X\n", half);
}

// A structure assignment, byte by byte from byte 0 up: a side that is a
// dereference has FSR at its first byte, which moves on after each byte;
// the other side is named (an object, or a result in a parameter area).
void blockCopy(CgNode *node, uint32_t level) {
  CgNode *l = node->t_left, *r = node->t_right;
  if (l == nullptr || r == nullptr) return;
  uint32_t n = sizeOf(l);
  bool lInd = l->t_op == STAR, rInd = r->t_op == STAR;
  if (n == 0 || (lInd && rInd)) return;
  std::string code;
  char line[96];
  for (uint32_t k = 0; k < n; ++k) {
    if (rInd)
      code += "movf indf,w\n";
    else
      snprintf(line, sizeof line, "E40Rmovf (~%u/%uR)E45R,w\n", k, n), code += line;
    if (lInd)
      code += "movwf indf\n";
    else
      snprintf(line, sizeof line, "E40Lmovwf (~%u/%uL)E45L\n", k, n), code += line;
    if ((lInd || rInd) && k + 1 < n) code += "incf fsr,f\n";
  }
  operandText(node, level, code.c_str());
}

// A bit-field's offset and width within its byte.
struct FieldBits {
  uint32_t offset, width;
  unsigned mask;  // the field's bits in place
};

bool fieldBits(CgNode *field, FieldBits &f) {
  if (field == nullptr || field->t_op != BITFIELD || field->t_bitfield == nullptr) return false;
  f.offset = field->t_bitfield->s_bitoff;
  f.width = field->t_bitfield->s_bitwidth;
  if (f.width == 0 || f.offset + f.width > 8) return false;
  f.mask = ((1u << f.width) - 1) << f.offset;
  return true;
}

// The field read into W, the container's byte in the scratch register:
// the bits rotated down to bit 0 there (a nibble swap for four places),
// cut to the width into W, and a signed field's sign copied into the bits
// above.
void fieldExtract(CgNode *field, uint32_t level) {
  FieldBits f;
  if (!fieldBits(field, f)) return;
  std::string code;
  char line[96];
  uint32_t k = f.offset;
  if (k >= 4) {
    code += "swapf (Y0N)E143N,f\n";
    k -= 4;
  }
  for (; k > 0; --k) code += "rrf (Y0N)E143N,f\n";
  unsigned low = (1u << f.width) - 1;
  snprintf(line, sizeof line, "movlw %u\nandwf (Y0N)E143N,w\n", low);
  code += line;
  if (isSigned(field) && f.width < 8) {
    snprintf(line, sizeof line, "btfsc (Y0N)E143N,%u\niorlw %u\n", f.width - 1, 0xffu & ~low);
    code += line;
  }
  operandText(field, level, code.c_str());
}

// A value stored into a field: a constant merged into the container (a
// one-bit field set or cleared), or a value in a register moved up to the
// field's place, cut, and merged; the container is read and written once.
void fieldStore(CgNode *node, uint32_t level) {
  CgNode *field = node->t_left, *value = node->t_right;
  FieldBits f;
  if (value == nullptr || !fieldBits(field, f)) return;
  bool indirect = field->t_left != nullptr && field->t_left->t_op == STAR;
  const char *select = indirect ? "" : "E40L";
  const char *place = indirect ? "indf" : "(L)E45L";
  std::string code;
  char line[128];
  if (value->t_op == CONST) {
    unsigned v = (static_cast<unsigned>(value->t_val) << f.offset) & f.mask;
    if (f.width == 1) {
      snprintf(line, sizeof line, "%sb%cf %s,%u\n", select, v != 0 ? 's' : 'c', place, f.offset);
      code += line;
    } else if (f.width == 8) {
      snprintf(line, sizeof line, "movlw %u\n%smovwf %s\n", v, select, place);
      code += line;
    } else {
      snprintf(line, sizeof line, "%smovf %s,w\nandlw %u\n", select, place, 0xffu & ~f.mask);
      code += line;
      if (v != 0) snprintf(line, sizeof line, "iorlw %u\n", v), code += line;
      snprintf(line, sizeof line, "movwf %s\n", place);
      code += line;
    }
  } else {
    for (uint32_t k = 0; k < f.offset; ++k) code += "E119Rrlf (XR)E143R,f\n";
    snprintf(line, sizeof line, "movlw %u\nE119Randwf (XR)E143R,f\n", f.mask);
    code += line;
    if (f.width < 8) {
      snprintf(line, sizeof line, "%smovf %s,w\nandlw %u\nE119Riorwf (XR)E143R,w\n", select, place,
               0xffu & ~f.mask);
      code += line;
    } else {
      code += "E119Rmovf (XR)E143R,w\n";
    }
    snprintf(line, sizeof line, "%smovwf %s\n", select, place);
    code += line;
  }
  operandText(node, level, code.c_str());
}

// An addition or subtraction in place of a value of n bytes, named or in
// a register, to a named object: byte 0 adds (subtracts) plainly; each
// further byte adds the value's byte plus the carry (the borrow), where a
// byte of 0FFh plus the carry is 0 and adds nothing, the carry going on
// to the next byte.  The banks of the two sides are selected outside the
// skips, and forgotten where the paths join.
void addWithCarry(CgNode *node, uint32_t level) {
  CgNode *l = node->t_left, *r = node->t_right;
  if (l == nullptr || r == nullptr) return;
  uint32_t n = sizeOf(l);
  if (n < 2 || n > 4) return;
  bool add = node->t_op == opFromToken("=+");
  const char *op = add ? "addwf" : "subwf";
  bool named = r->t_op == ID && r->t_sym != nullptr && !(r->t_sym->s_track & TR_INREG);
  auto rbyte = [&](uint32_t k) {
    char t[48];
    if (named)
      snprintf(t, sizeof t, "(~%u/%uR)E45R", k, n);
    else
      snprintf(t, sizeof t, "(X%uR)E143R", k);
    return std::string(t);
  };
  const char *selR = named ? "E40R" : "E119R";
  std::string code;
  char line[160];
  snprintf(line, sizeof line, "%smovf %s,w\nE40L%s (~0/%uL)E45L,f\n", selR, rbyte(0).c_str(), op,
           n);
  code += line;
  for (uint32_t k = 1; k < n; ++k) {
    std::string b = rbyte(k);
    snprintf(line, sizeof line,
             "%smovf %s,w\n%s\nincfsz %s,w\ngoto E18NuNN%u\ngoto E18NuNN%u\n\bE18NuNN%u:E42N\n",
             selR, b.c_str(), add ? "skipnc" : "skipc", b.c_str(), 2 * k, 2 * k + 1, 2 * k);
    code += line;
    snprintf(line, sizeof line, "E40L%s (~%u/%uL)E45L,f\n\bE18NuNN%u:E42N\n", op, k, n, 2 * k + 1);
    code += line;
  }
  operandText(node, level, code.c_str());
}

// The entries of a constant table for a node of s bytes: nothing for 0;
// for 1 to 4 and 8 bytes one "retlw" per byte, byte 0 first, a constant's
// byte in decimal and another value's byte through its operand; a line
// break alone for any other size.
void constTableEntries(CgNode *node, uint32_t level) {
  uint32_t s = sizeOf(node);
  if (s == 0 || !writing()) return;
  if (s > 4 && s != 8) {
    cg_printf("\n");
    return;
  }
  for (uint32_t k = 0; k < s; ++k) {
    if (k != 0) cg_printf("\n\t");
    if (isConst(node) || (node->t_op == FCONST && s <= 4)) {
      // an integer's bytes, or a floating constant's in its target format
      uint64_t v = isConst(node) ? static_cast<uint64_t>(node->t_val)
                                 : cg_floatToTarget(s, true, node->t_fval);
      cg_printf("retlw\t%ld", static_cast<long>((v >> (8 * k)) & 0xFF));
    } else {
      char text[32];
      if (s == 1)
        snprintf(text, sizeof text, "retlw\tL");
      else
        snprintf(text, sizeof text, "retlw\t~%u/%uL", k, s);
      operandText(node, level, text);
    }
  }
  cg_printf("\n");
}

}  // namespace

uint32_t mach_templateEscape(CgNode *node, uint32_t escape, uint32_t zero, uint32_t level) {
  CgSymbol *fn = cg_run.curFunc;
  switch (escape) {
    case 1:
    case 3:
    case 126:
      break;
    case KE_bank:
      bank_select(node, MR_BANK_OPERAND);
      break;
    case KE_forgetbank:
      bank_forget();
      break;
    case KE_forget:
      bank_forget();
      state_forget(~STATE_KEPT);
      break;
    case KE_shift:
      if (node != nullptr) shiftByConstant(node, level, false);
      break;
    case KE_shiftinplace:
      if (node != nullptr) shiftByConstant(node, level, true);
      break;
    case KE_addinplace:
      if (node != nullptr) addConstantInPlace(node, level);
      break;
    case KE_level:
      if (writing()) cg_printf("%s", int_currentSuffix());
      break;
    case KE_banksuffix:
    case 56: {
      const void *owner = nullptr;
      bool named = node != nullptr && (node->t_op == ID || mr_resultAreaOf(node) != nullptr);
      bankOffsetSuffix(named ? bank_ofOperand(node, &owner) : MR_BANK_UNKNOWN);
      break;
    }
    case KE_temps:
      bank_select(node, MR_BANK_TEMPS);
      break;
    case KE_tempsuffix:
      // a register or temporary of the function, reached with the
      // temporaries' bank selected: the offset within the bank
      bankOffsetSuffix(MR_BANK_UNKNOWN);
      break;
    case KE_irp:
    case 48:
      // IRP for the pair of banks a one-byte pointer reaches
      if (mr_core() == MrCore::KOR14 && node != nullptr)
        kor14_selectIrp(reachesUpperBanks(node->t_point) ? 2 : 0);
      break;
    case KE_fnaddr:
      // the slot label of a function whose address is taken
      if (node != nullptr && node->t_op == ID && node->t_sym != nullptr) {
        mr_joinFptable(node->t_sym);
        if (writing()) cg_printf("fp_%s%s", symLevelSuffix(node->t_sym), symName(node->t_sym));
      }
      break;
    case KE_irpunknown:
      state_forget(MR_STATE_IRP);
      break;
    case KE_ptrhigh:
      if (node != nullptr) widenedPointerHigh(node);
      break;
    case KE_bfextract:
      if (node != nullptr) fieldExtract(node, level);
      break;
    case KE_bfstore:
      if (node != nullptr) fieldStore(node, level);
      break;
    case KE_addcarry:
      if (node != nullptr) addWithCarry(node, level);
      break;
    case KE_copy:
      if (node != nullptr) blockCopy(node, level);
      break;
    case KE_stringtab:
      // a read through a two-byte pointer calls the string table, which
      // uses btemp+1
      midrange.stringTableUsed = true;
      midrange.btempUsed1 = true;
      break;
    case KE_consttable:
      if (node != nullptr) constTableEntries(node, level);
      break;
    case KE_wordorder:
      if (node != nullptr) compareBytes(node, level);
      break;
    case KE_resultbank:
      // the bank of the current function's parameter area
      if (CgSymbol *area = fn != nullptr ? funcParamAreaSym(fn) : nullptr) {
        CgNode id{};
        id.t_op = ID;
        id.t_sym = area;
        id.t_type = area->s_type;
        bank_select(&id, MR_BANK_OPERAND);
      }
      break;
    case KE_resultarea:
      // the name of the current function's parameter area, where its
      // result goes
      if (CgSymbol *area = fn != nullptr ? funcParamAreaSym(fn) : nullptr) {
        if (writing()) cg_printf("%s", symName(area));
      }
      break;
    default:
      alert_msg(msg::unknown_extraspecial, escape);
      break;
  }
  return zero;
}

// ---------------------------------------------------------------------------
// Writer names

const char *mach_regName(uint32_t reg) {
  return reg < CG_MAXREG && cg_md.regs->name[reg] != nullptr ? cg_md.regs->name[reg] : "";
}

const char *mach_bytePrefix(CgNode *node, uint32_t byteIndex, uint32_t size) {
  (void)node;
  static const char *const prefixes[] = {"low(", "high(", "low highword(", "high highword("};
  if (size == 1) return "low(";
  if (size == 2) return byteIndex == 1 ? "high(" : "low(";
  if ((size == 3 || size == 4) && byteIndex < 4) return prefixes[byteIndex];
  return "";
}

// The run-time routine letter of the node's arithmetic class: signed "a",
// unsigned and boolean "l", floating "f".
char mach_arithLetter(CgNode *node) {
  if (node == nullptr) return '\0';
  switch (typeArith(node->t_type)) {
    case ARITH_SIGNED:
      return 'a';
    case ARITH_UNSIGNED:
    case ARITH_BIT:
      return 'l';
    case ARITH_FLOAT:
      return 'f';
    default:
      return '\0';
  }
}

// The word of the node's operator for "ON": one template serves several
// instructions.
const char *mach_opMnemonic(uint32_t op, CgNode *node, uint32_t size) {
  (void)node;
  (void)size;
  struct Word {
    const char *spelling;
    const char *word;
  };
  static const Word words[] = {
      {"+", "add"},  {"=+", "add"},  {"-", "sub"},   {"=-", "sub"}, {"&", "and"},
      {"=&", "and"}, {"|", "ior"},   {"=|", "ior"},  {"^", "xor"},  {"=^", "xor"},
      {"%", "mod"},  {"=%", "mod"},  {"*", "mul"},   {"=*", "mul"}, {"/", "div"},
      {"=/", "div"}, {"++", "incf"}, {"--", "decf"}, {"~", "com"},  {"<<", "l"},
      {"=<<", "l"},  {">>", "r"},    {"=>>", "r"},   {"!=", "n"},   {"<", "n"},
  };
  for (const Word &w : words)
    if (opFromToken(w.spelling) == op) return w.word;
  return nullptr;
}

// ---------------------------------------------------------------------------
// Inline delays and errata

uint32_t mach_delayBaseCycle(void) { return 1; }

bool mach_delayNeedsBank(void) {
  return !reentrant(cg_run.curFunc) && midrange.tempBank != MR_BANK_NONE;
}

bool mach_needsErrataNop(void) { return false; }

void mach_emitErrataNop(void) {}
