// code: the template escapes of the KOR18 machine description.  What a
// template cannot say by substitution it asks for with "E" and a number
// (a name of the rule source's %escape declarations, KE_<name> here):
// bank selection and operand forms, labels and their bank knowledge,
// comparisons, in-place shifts, constant loads, bit-field stores, call
// bookkeeping and the table-pointer conditions of the templates.
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "alert.h"
#include "chip.h"
#include "msgids.h"

#include "cg_emit.h"
#include "cg_func.h"
#include "cg_md.h"
#include "cg_node.h"
#include "cg_options.h"
#include "cg_point.h"
#include "cg_pred.h"
#include "cg_run.h"
#include "cg_state.h"
#include "cg_symbol.h"
#include "cg_tree.h"
#include "cg_type.h"
#include "cg_varspace.h"
#include "interrupts.h"
#include "kor18.h"
#include "kor18_md.h"
#include "kor18_storage.h"
#include "mach.h"
#include "md_escapes.h"  // KE_<name>: the numbers of the named escapes, generated from kor18.rules

// Carries out the numbered escapes of the instruction templates. mach_templateEscape first looks
// for a fixed text, then switches on the number; larger jobs go to the helpers above it, which
// often expand small templates containing further escapes. kor18_code carries state from one
// escape to a later one: whether bank selection is suppressed, the bank knowledge at jumps, the
// lowest push depth and the list of set bits. Templates must therefore issue paired escapes in
// order, such as KE_nobank before KE_bankagain and KE_bitsbegin before KE_bitsnext.
Kor18CodeState kor18_code;

namespace {

constexpr uint64_t BSR_BITS = 63;
constexpr uint64_t ERRATA_NOP_BITS = 0x4001;
constexpr uint32_t EMI_WORD_MODE = 1u << 20;
constexpr uint64_t QUAL_CONST = 0x200000;

bool outputOff(void) { return cg_run.codeOutputOff != 0; }

bool reentrant(const CgSymbol *fn) { return fn != nullptr && (fn->s_track & TR_REENTRANT); }

void expand(CgNode *node, const char *text, uint32_t level) {
  cg_expandTemplate(node, text, static_cast<int32_t>(level));
}

// The callee of a call node.
CgSymbol *callee(CgNode *call) {
  // A call that names its function directly wins; otherwise the callee is sought in the called
  // expression. The result may be null, and callers have to test for it.
  if (call == nullptr) return nullptr;
  if (call->t_funptr != nullptr) return call->t_funptr;
  return call->t_left != nullptr ? nodeCallee(call->t_left) : nullptr;
}

// The type code of an operand for the run-time routines: size less one,
// 8 floating, 16 unsigned, 48 pointer; 0 for bits and booleans.
uint32_t typeCode(CgNode *n) {
  if (n == nullptr) return 0;
  if (typeIsBit(n->t_type) || isBoolType(n->t_type)) return 0;
  // A 2-byte unsigned value gives 1 | 16 = 17, a 4-byte float 3 | 8 = 11 and a 2-byte pointer 1 |
  // 48 = 49. The pointer test comes before the arithmetic one, so a pointer is not classed as a
  // plain unsigned number.
  uint32_t code = (nodeSize(n) - 1) & 7;
  CgType *u = typeUnqual(n->t_type);
  if (u != nullptr && u->t_item == T_PTR) return code | 48;
  switch (typeArith(n->t_type)) {
    case ARITH_FLOAT:
      return code | 8;
    case ARITH_UNSIGNED:
      return code | 16;
    default:
      return code;
  }
}

// A byte shifted in place by a constant (escapes 16 and 26).
void shiftInPlace(CgNode *node, uint32_t level, const char *operandText) {
  CgNode *r = node->t_right;
  if (r == nullptr || r->t_op != CONST) return;
  // The count is taken modulo 8, so 8 behaves as 0 and writes nothing.
  uint32_t n = static_cast<uint32_t>(r->t_val) & 7;
  bool right = node->t_op == opFromToken("=>>");
  bool isSigned = right && typeArith(node->t_left->t_type) == ARITH_SIGNED;
  std::string o;
  // the operand text is a template of its own: expand it into a string
  // through the line buffer would mix lines, so each instruction is
  // written as mnemonic, operand template and line end
  auto insn = [&](const char *m, const char *suffix = "") {
    cg_printf("\t%s\t", m);
    expand(node, operandText, level);
    cg_printf("%s\n", suffix);
  };
  // Clears the bits that the nibble swap or a rotate brought in from the wrong end. For a count of
  // 5 the mask is 7 when shifting right and 224 when shifting left.
  auto mask = [&]() {
    uint32_t m = right ? 255u >> n : (255u << n) & 0xFF;
    cg_printf("\tmovlw\t%u\n\tandwf\t", m);
    expand(node, operandText, level);
    cg_printf("\n");
    return m;
  };
  // After the mask the old sign bit sits at bit 7 - n. If it is set, the cleared upper bits are
  // filled with ones: for -128 shifted right by 5, the masked value 4 has bit 2 set, and OR with
  // 248 gives 0xFC, which is -4.
  auto signFix = [&]() {
    uint32_t m = mask();
    cg_printf("\tmovlw\t%u\n\tbtfsc\t", ~m & 0xFF);
    expand(node, operandText, level);
    cg_printf(",%u\n\tiorwf\t", 7 - n);
    expand(node, operandText, level);
    cg_printf("\n");
  };
  const char *rot = right ? "rrcf" : "rlcf";
  if (n == 0) return;
  if (n <= 3) {
    // The carry enters the byte at each rotate, so it must be prepared anew for each step. A
    // signed right shift copies the sign bit there by a rotate into W, which leaves the operand
    // unchanged; the other shifts clear it.
    for (uint32_t i = 0; i < n; ++i) {
      if (isSigned)
        insn("rlcf", ",w");
      else
        cg_printf("\tbcf %s\n", "status,0");
      insn(rot);
    }
    return;
  }
  if (n <= 6) {
    // Swapping the nibbles does the work of four steps, so a count of 5 needs one more rotate. The
    // stale carry and the swapped-in nibble do no harm, as the mask removes them.
    insn("swapf");
    for (uint32_t i = 4; i < n; ++i) insn(rot);
    if (isSigned)
      signFix();
    else
      mask();
    return;
  }
  // by 7: the top (or bottom) bit goes round through the carry
  if (isSigned) {
    // The first rotate puts the sign bit in the carry and the second brings it to bit 0, where
    // signFix tests it.
    insn("rlcf");
    insn("rlcf");
    signFix();
  } else if (right) {
    // clrf does not touch the carry, so the bit saved by the first rotate survives the clearing
    // and comes back at the other end.
    insn("rlcf");
    insn("clrf");
    insn("rlcf");
  } else {
    insn("rrcf");
    insn("clrf");
    insn("rrcf");
  }
}

// A constant loaded into the allocated register of the level (escape 110).
void loadConstant(CgNode *node, uint32_t level) {
  uint32_t size = nodeSize(node);
  // The value is cut to the operand size first, so the sign extension of a negative constant does
  // not show up in the bytes.
  uint64_t value = static_cast<uint64_t>(node->t_val) & sizeMask(size);
  if (size != 1 && size != 2 && size != 3 && size != 4 && size != 8) {
    alert_msg(msg::cannot_load_a_constant_of_bytes, static_cast<int>(size));
    return;
  }
  cg_printf(";load constant 0x%" PRIX64 "\n", value);
  std::vector<uint32_t> order;
  // An 8-byte constant is written upper half first with its bytes rising, then the lower half
  // falling; other sizes go from the top byte down.
  if (size == 8)
    order = {4, 5, 6, 7, 3, 2, 1, 0};
  else
    for (uint32_t b = size; b-- > 0;) order.push_back(b);
  uint32_t alloc = node->t_nlevel > level ? node->t_alloc[level] : 0;
  int lastW = -1;
  for (uint32_t b : order) {
    uint32_t byte = (value >> (8 * b)) & 0xFF;
    const char *m;
    // clrf and setf need no value in W and leave W alone, so lastW stays true across them. Writing
    // 0x00FF1212 takes clrf, setf, one movlw 012h and two movwf.
    if (byte == 0) {
      m = "\tclrf ";
    } else if (byte == 0xFF) {
      m = "\tsetf ";
    } else {
      if (lastW != static_cast<int>(byte)) cg_printf("\tmovlw 0%Xh\n", byte);
      lastW = static_cast<int>(byte);
      m = "\tmovwf ";
    }
    char text[96];
    // From CG_TEMPREG up the target is a temporary in memory, which needs the bank escapes 3 and 4
    // around it. Lower numbers are registers of the access bank, addressed directly.
    if (alloc > 100)
      snprintf(text, sizeof text, "E3N%s(XN+%u)E4N\n", m, b);
    else if (size == 1)
      snprintf(text, sizeof text, "%s(XN)&0ffh,c\n", m);
    else
      snprintf(text, sizeof text, "%s(X%uN)&0ffh,c\n", m, b);
    expand(node, text, level);
  }
}

// A constant stored into a bit field bit by bit (escape 63).
void bitfieldConstant(CgNode *node, uint32_t level) {
  CgNode *l = node->t_left, *r = node->t_right;
  if (l == nullptr || r == nullptr || l->t_op != BITFIELD || r->t_op != CONST) return;
  uint32_t width = l->t_bitfield != nullptr ? l->t_bitfield->s_bitwidth : 0;
  // The bank is selected once ahead of the loop, as all the single-bit instructions address the
  // same object.
  expand(node, "\tE1L\n", level);
  for (uint32_t k = 0; k < width; ++k) {
    char text[64];
    // Bit k of the constant chooses set or clear for bit CL+k: a 3-bit field given 5 takes bsf,
    // bcf, bsf. Bits of the constant beyond the width are ignored.
    snprintf(text, sizeof text, "\tb%cf (L)E2L, CL+%u\n", (r->t_val >> k) & 1 ? 's' : 'c', k);
    expand(node, text, level);
  }
}

// A rotate through carry of an operand addressed through FSR plus W
// (escape 111).
void rotateIndexed(CgNode *node, uint32_t level) {
  bool left = node->t_op == opFromToken("<<>=");
  uint32_t size = node->t_left != nullptr ? nodeSize(node->t_left) : 1;
  // The rotate starts with a clear carry, so the place of the wrapped bit holds 0 until the end,
  // when the last bit shifted out decides it.
  cg_printf("clrc\n");
  for (uint32_t i = 0; i < size; ++i) {
    // A left rotate starts at byte 0 and a right rotate at the top byte, so that each carry enters
    // the next byte. The movlw between the rotates does not disturb the carry.
    uint32_t k = left ? i : size - 1 - i;
    char text[64];
    snprintf(text, sizeof text, "\tmovlw L+%u\nr%ccf plusw~GL,f\n", k, left ? 'l' : 'r');
    expand(node, text, level);
  }
  // The final carry is the bit that left the value. It is put into bit 0 of the lowest byte for a
  // left rotate, or bit 7 of the highest for a right one. The index is loaded before skipnc,
  // because the skip covers a single instruction.
  char text[96];
  if (size == 1)
    snprintf(text, sizeof text, "\tskipnc\nbsf plusw~GL,%d\n", left ? 0 : 7);
  else
    snprintf(text, sizeof text, "\tmovlw L+%u\n\tskipnc\nbsf plusw~GL,%d\n", left ? 0 : size - 1,
             left ? 0 : 7);
  expand(node, text, level);
}

uint32_t tblptrBytes(void) { return mach_activeTblptrBytes(); }

bool mintvg(void) { return (cg_run.mintvg & 1) != 0; }

// The escapes that write one of two fixed texts by a condition: the
// separators of the operand forms, the globals of the constant models and
// the conditions of the conditional-assembly blocks around table-pointer
// loads (the assembler keeps or drops the loads by them).
bool always(void) { return true; }
bool tblptrHighActive(void) { return mintvg() || tblptrBytes() >= 2; }
// For a program memory below 0x10000 the upper table-pointer byte has nothing to hold. This and
// tblptruLoaded split at the same limit, so with three active bytes exactly one of them holds, and
// with fewer, outside the mintvg case, neither does.
bool tblptruAlwaysZero(void) {
  return kor18_romSize() < 0x10000 && (mintvg() || tblptrBytes() >= 3);
}
bool tblptruLoaded(void) { return kor18_romSize() > 0xFFFF && (mintvg() || tblptrBytes() >= 3); }
bool tblptrThreeActive(void) { return mintvg() || tblptrBytes() >= 3; }

struct Kor18TextEscape {
  uint32_t number;
  bool (*holds)(void);    // which of the two texts
  const char *whenTrue;   // the text when the condition holds
  const char *whenFalse;  // the text when it does not
  bool quiet;             // nothing is written while output is suppressed
};

const Kor18TextEscape textEscapes[] = {
    {.number = KE_access, .holds = always, .whenTrue = ",c", .whenFalse = "", .quiet = false},
    {.number = KE_banked, .holds = always, .whenTrue = "&0ffh,b", .whenFalse = "", .quiet = true},
    {.number = KE_globalsmall,
     .holds = always,
     .whenTrue = "global __smallconst\n",
     .whenFalse = "",
     .quiet = false},
    {.number = KE_globalmedium,
     .holds = always,
     .whenTrue = "global __mediumconst\n",
     .whenFalse = "",
     .quiet = false},
    {.number = KE_indir, .holds = always, .whenTrue = "\t;indir", .whenFalse = "", .quiet = false},
    {.number = KE_tblptrmulti,
     .holds = tblptrHighActive,
     .whenTrue = "1\t;There is more than 1 active tblptr byte",
     .whenFalse = "0\t;There is only one active tblptr byte",
     .quiet = false},
    {.number = KE_tblptruzero,
     .holds = tblptruAlwaysZero,
     .whenTrue = "1\t;Program memory is < 0x10000, tblptru is always zero",
     .whenFalse = "0\t;tblptru may be non-zero",
     .quiet = false},
    {.number = KE_tblptruloaded,
     .holds = tblptruLoaded,
     .whenTrue = "1\t;Program memory is > 0xFFFF, there are 3 active tblptr bytes",
     .whenFalse = "0\t;tblptru may be non-zero",
     .quiet = false},
    {.number = KE_tblptrthree,
     .holds = tblptrThreeActive,
     .whenTrue = "1\t;There are 3 active tblptr bytes",
     .whenFalse = "0\t;There are less than 3 active tblptr bytes",
     .quiet = false},
};

// Returns null for a number not in the table, which sends mach_templateEscape on to its switch.
const Kor18TextEscape *textEscape(uint32_t number) {
  for (const Kor18TextEscape &e : textEscapes)
    if (e.number == number) return &e;
  return nullptr;
}

// Byte i of n of a comparison's right operand into W, by its access class.
void loadRightByte(CgNode *node, uint32_t cls, uint32_t i, uint32_t size) {
  // Class 1 is addressed directly, 2 through an index in W, 3 by post-increment and 4 by table
  // read. Classes 3 and 4 advance their pointer, so the caller must ask for the bytes in rising
  // order and once each. Any other class writes nothing.
  char text[128];
  if (cls == 1)
    snprintf(text, sizeof text, "\tE1Rmovf (~%u/%uR)E2R,w\n", i, size);
  else if (cls == 2)
    snprintf(text, sizeof text, "\tmovlw R+%u\nmovf plusw~GR,w\n", i);
  else if (cls == 3)
    snprintf(text, sizeof text, "\tmovf postinc~GR,w\n");
  else if (cls == 4)
    snprintf(text, sizeof text, "\ttblrd *+\nE99Nmovf tablat,w\n");
  else
    return;
  expand(node, text, 0);
}

// Equality of two operands (escape 61): the bytes xored, the first that
// differs decides.
void equalityOfTwo(CgNode *node, uint32_t size) {
  uint32_t lc = kor18_accessClass(node, false), rc = kor18_accessClass(node, true);
  bool ne = node->t_op == OP_NE;
  for (uint32_t i = 0; i < size; ++i) {
    char text[256];
    // The branch belongs to the byte before and must come ahead of the next load, which would
    // overwrite the zero flag. The last byte has no branch here, as kor18_compareEnd takes its
    // result.
    if (i > 0) {
      snprintf(text, sizeof text, "\tbnz E18NuNN%d\n", ne ? 1 : 0);
      expand(node, text, 0);
    }
    loadRightByte(node, rc, i, size);
    // combined with the left byte
    if (lc == 1)
      snprintf(text, sizeof text, "\tE1Lxorwf (~%u/%uL)E2L,w\n", i, size);
    else if (lc == 2)
      snprintf(text, sizeof text, "\tmovlw L+%u\nmovff plusw~GL,XL\nE3Lxorwf (XL)E4L,w\n", i);
    else if (lc == 3)
      snprintf(text, sizeof text, "\txorwf postinc~GL,w\n");
    else if (lc == 4)
      snprintf(text, sizeof text, "\ttblrd *+\nE99Nxorwf tablat,w\n");
    else
      text[0] = '\0';
    expand(node, text, 0);
  }
  // The zero flag is set when the last bytes agree. For != the skip happens on equal, so the
  // instruction after it runs for a difference; for == it is the other way round.
  kor18_compareEnd(node, ne ? "btfss status,2" : "btfsc status,2");
}

// "<" or ">=" of two operands (escape 59): the left less the right, the
// top bytes biased by 0x80 for a signed comparison.
void relationOfTwo(CgNode *node) {
  uint32_t size = nodeSize(node->t_left);
  bool isSigned = typeArith(node->t_left->t_type) == ARITH_SIGNED;
  bool less = node->t_op == opFromToken("<");
  uint32_t lc = kor18_accessClass(node, false), rc = kor18_accessClass(node, true);
  // A signed comparison leaves its top byte to the separate step below, so a signed single byte
  // skips this loop altogether.
  uint32_t plain = isSigned ? size - 1 : size;
  for (uint32_t i = 0; i < plain; ++i) {
    // The first byte is subtracted without a borrow and the later ones with it, which chains the
    // bytes into one wide subtraction.
    const char *b = i == 0 ? "" : "b";
    char text[256];
    // The index of the left byte needs W, so the byte is copied to XL before the right byte is
    // loaded into W.
    if (lc == 2) {
      snprintf(text, sizeof text, "\tmovlw L+%u\nmovff plusw1,XL\n", i);
      expand(node, text, 0);
    }
    loadRightByte(node, rc, i, size);
    if (lc == 1)
      snprintf(text, sizeof text, "\tE1Lsubwf%s (~%u/%uL)E2L,w\n", b, i, size);
    else if (lc == 2)
      snprintf(text, sizeof text, "\tE3Lsubwf%s (XL)E4L,w\n", b);
    else if (lc == 3)
      snprintf(text, sizeof text, "\tsubwf%s postinc~GL,w\n", b);
    else if (lc == 4)
      snprintf(text, sizeof text, "\ttblrd *+\nE99Nsubwf%s tablat,w\n", b);
    else
      text[0] = '\0';
    expand(node, text, 0);
  }
  // Flipping bit 7 of both top bytes makes signed order match unsigned order: -1 and 1 become 0x7F
  // and 0x81, and the subtraction borrows as it should. The biased left byte waits in XN while W
  // takes the right one. The moves and xorlw leave the carry alone, so the borrow of the lower
  // bytes is still there for subwfb.
  if (isSigned) {
    uint32_t t = size - 1;
    const char *b = t == 0 ? "" : "b";
    char text[256];
    if (lc == 1)
      snprintf(text, sizeof text, "\tE1Lmovf (~%u/%uL)E2L,w\nxorlw 80h\nE3Nmovwf (XN)E4N\n", t,
               size);
    else if (lc == 2)
      snprintf(text, sizeof text, "\tmovlw L+%u\nmovf plusw1,w\nxorlw 80h\nE3Nmovwf (XN)E4N\n", t);
    else if (lc == 3)
      snprintf(text, sizeof text, "\tmovf postinc~GL,w\nxorlw 80h\nE3Nmovwf (XN)E4N\n");
    else if (lc == 4)
      snprintf(text, sizeof text, "\ttblrd *+\nE99Nmovf tablat,w\nxorlw 80h\nE3Nmovwf (XN)E4N\n");
    else
      text[0] = '\0';
    expand(node, text, 0);
    if (rc == 1)
      snprintf(text, sizeof text, "\tE1Rmovf (~%u/%uR)E2R,w\nxorlw 80h\nE3Nsubwf%s (XN)E4N,w\n", t,
               size, b);
    else if (rc == 2)
      snprintf(text, sizeof text, "\tmovlw R+%u\nmovf plusw1,w\nxorlw 80h\nE3Nsubwf%s (XN)E4N,w\n",
               t, b);
    else if (rc == 3)
      snprintf(text, sizeof text, "\tmovf postinc~GR,w\nxorlw 80h\nE3Nsubwf%s (XN)E4N,w\n", b);
    else if (rc == 4)
      snprintf(text, sizeof text,
               "\ttblrd *+\nE99Nmovf tablat,w\nxorlw 80h\nE3Nsubwf%s (XN)E4N,w\n", b);
    else
      text[0] = '\0';
    expand(node, text, 0);
  }
  // A clear carry means a borrow, hence left below right. For "<" btfss skips when the carry is
  // set, so the next instruction runs just when the left is less.
  kor18_compareEnd(node, less ? "btfss status,0" : "btfsc status,0");
}

// Equality with an address constant (escape 24).
void equalityWithAddress(CgNode *node) {
  CgNode *r = node->t_right;
  // The address may stand on either side. Its form is recognised on the right by the operator; if
  // none of these matches, the left operand is taken as the address.
  bool rightIsAddress = r != nullptr && (r->t_op == OP_ADDROF || r->t_op == OP_ADD ||
                                         r->t_op == OP_SUB || r->t_op == CONV);
  // x names the side that holds the variable and y the side of the address; both letters are put
  // into the templates, so one set of texts serves both orders.
  char x = rightIsAddress ? 'L' : 'R', y = rightIsAddress ? 'R' : 'L';
  uint32_t cls = kor18_accessClass(node, !rightIsAddress);
  uint32_t size = nodeSize(rightIsAddress ? node->t_left : node->t_right);
  bool ne = node->t_op == OP_NE;
  for (uint32_t i = 0; i < size; ++i) {
    char text[256];
    if (i > 0) {
      snprintf(text, sizeof text, "\tbnz E18NuNN%d\n", ne ? 1 : 0);
      expand(node, text, 0);
    }
    // The indexed form copies the variable's byte aside first, because W is needed again for the
    // address byte.
    if (cls == 2)
      snprintf(text, sizeof text,
               "\tmovlw %c+%u\nmovff plusw~G%c,X%c\nmovlw (~%u/%u%c)\nE3%cxorwf (X%c)E4%c,w\n", x,
               i, x, x, i, size, y, x, x, x);
    else if (cls == 3)
      snprintf(text, sizeof text, "\tmovlw (~%u/%u%c)\nxorwf postinc~G%c,w\n", i, size, y, x);
    else if (cls == 4)
      snprintf(text, sizeof text, "\ttblrd *+\nmovlw (~%u/%u%c)\nxorwf tablat,w\n", i, size, y);
    else
      snprintf(text, sizeof text, "\tmovlw (~%u/%u%c)\nE1%cxorwf (~%u/%u%c)E2%c,w\n", i, size, y, x,
               i, size, x, x);
    expand(node, text, 0);
  }
  kor18_compareEnd(node, ne ? "btfss status,2" : "btfsc status,2");
}

// The push-depth bookkeeping around calls of software-stack functions:
// the bytes pushed for a call's arguments count in the push depth until
// the callee has released them, and FSR1 moves over the space a result
// that comes back through the parameter area needs.
void pushDepth(CgNode *n, uint32_t escape) {
  if (n == nullptr) return;
  // An explicit push changes the depth and the stack pointer by the same amount; a zero count
  // writes nothing.
  if (escape == KE_pushsp) {
    if (n->t_op == OP_PUSHSP && n->t_val != 0) {
      cg_run.incstack += static_cast<uint32_t>(n->t_val);
      mach_adjustStackPtr(static_cast<int32_t>(n->t_val));
    }
    return;
  }
  CgNode *call = n;
  // The tree of this escape may take the address of the result or add an offset to it, so the call
  // is looked for underneath.
  if (escape == KE_popcall)
    while (call != nullptr && (call->t_op == OP_ADDROF || call->t_op == OP_ADD))
      call = call->t_left;
  CgSymbol *c = callee(call);
  if (call == nullptr || c == nullptr) return;
  bool variadic = c->s_vastart != 0;
  int32_t r = static_cast<int32_t>(retvalParamBytes(c));
  // t_val can carry either sign, and its magnitude is the number of bytes pushed. r is the number
  // of bytes of result returned through the parameter area.
  int32_t p = static_cast<int32_t>(call->t_val < 0 ? -call->t_val : call->t_val);
  int32_t stacked = static_cast<int32_t>(c->s_argsize);
  // A callee with fixed arguments lowers the depth by its whole argument size. For a variadic one
  // it drops just by what the result exceeds the pushed bytes: with r = 6 and p = 2 it falls by 4.
  auto afterCall = [&]() {
    if (variadic) {
      if (r > p) cg_run.incstack += static_cast<uint32_t>(p - r);
    } else {
      cg_run.incstack -= static_cast<uint32_t>(stacked);
    }
  };
  switch (escape) {
    case KE_pushparams:
      cg_run.incstack += static_cast<uint32_t>(stacked);
      break;
    case KE_popparams:
      afterCall();
      break;
    case KE_retspace:
      if (!variadic) {
        // Brings the pointer back over area the result does not fill: with a 2-byte result and a
        // minimum area of 6 it moves by -4. Without a result in the area nothing moves.
        if (r != 0 && c->s_parmin > r) mach_adjustStackPtr(r - c->s_parmin);
      } else if (r < p) {
        if (!outputOff()) cg_printf(";remove extra space pushed: %d\n", r - p);
        mach_adjustStackPtr(r - p);
      }
      break;
    case KE_dropresult:
      // Results under five bytes, and calls with this flag, need no adjustment here.
      if (nodeSize(call) < 5 || (call->t_flag & 0x200000)) break;
      if (!outputOff()) cg_printf(";remove unused return value\n");
      if (variadic) {
        // The space to remove is the larger of result and pushed bytes, so r is raised to p when
        // the result is smaller.
        if (r <= p)
          r = p;
        else
          cg_run.incstack -= static_cast<uint32_t>(r - p);
      } else {
        if (r != 0) r = std::max(r, c->s_parmin);
        cg_run.incstack -= static_cast<uint32_t>(stacked);
      }
      cg_run.incstack += static_cast<uint32_t>(call->t_val);
      mach_adjustStackPtr(-r);
      break;
    case KE_popcall:
      // The depth is settled first for the call and then the pointer gives back the bytes of the
      // result itself.
      cg_run.incstack += static_cast<uint32_t>(call->t_val);
      afterCall();
      mach_adjustStackPtr(-static_cast<int32_t>(nodeSize(call)));
      break;
    default:
      break;
  }
}

// The bank of an object whose bytes lie in two banks: no one selection
// serves every byte, so each access selects the bank of the byte it reaches
// from that byte's address.  The byte is the operand of the instruction the
// selection precedes, the first parenthesised operand on the rest of the
// template line; without one, the byte the template has selected.  What
// the BSR holds is then known only at link time.
void selectMultiBank(CgNode *node, uint32_t level) {
  if (outputOff()) return;
  const char *rest = cg_emit.escapeRest;
  const char *open = nullptr, *close = nullptr;
  // Looks for the first parenthesis on the rest of the line and its matching partner, counting
  // nested ones. With "movf (~0/2R)E2R,w" to come, the text becomes "movlb (~0/2R) >> 8". If the
  // first one is not closed on the line, no operand is taken.
  for (const char *c = rest; c != nullptr && *c != '\0' && *c != '\n'; ++c) {
    if (*c != '(') continue;
    int depth = 0;
    for (const char *d = c; *d != '\0' && *d != '\n'; ++d) {
      if (*d == '(') ++depth;
      if (*d == ')' && --depth == 0) {
        open = c;
        close = d;
        break;
      }
    }
    break;
  }
  // the operand's expansion must leave the template's byte selection as it was
  uint16_t zero = cg_emit.zero, base = cg_emit.base;
  if (close != nullptr && cg_emit.escapeNode != nullptr) {
    std::string text = "\tmovlb\t" + std::string(open, close + 1) + " >> 8\n";
    cg_expandTemplate(cg_emit.escapeNode, text.c_str(), static_cast<int32_t>(cg_emit.escapeLevel));
  } else {
    expand(node, "\tmovlb\t(~N) >> 8\n", level);
  }
  cg_emit.zero = zero;
  cg_emit.base = base;
  // Each later access has to select again, since the next byte may lie in the other bank.
  mach_forgetState();
}

}  // namespace

// Expands one escape for the node at the given level. Every path hands zero back unchanged, so an
// escape does not alter the caller's byte selection through the result. Many cases accept a null
// node, but not all, so a new use has to respect what its case needs.
uint32_t mach_templateEscape(CgNode *node, uint32_t escape, uint32_t zero, uint32_t level) {
  Kor18CodeState &st = kor18_code;
  CgNode *n = node;
  CgNode *l = n != nullptr ? n->t_left : nullptr;
  CgSymbol *fn = cg_run.curFunc;
  // The fixed texts are tried first; a number found in that table never reaches the switch.
  if (const Kor18TextEscape *t = textEscape(escape)) {
    if (!(t->quiet && outputOff())) cg_printf("%s", t->holds() ? t->whenTrue : t->whenFalse);
    return zero;
  }
  switch (escape) {
    case KE_bank:
      // Suppression stops the selection alone: KE_bankform still writes the operand form, so the
      // template that asked for it must have the right bank already.
      if (st.bankSuppressed) break;
      if (bank_ofNode(n, level, false) == BANK_MULTI)
        selectMultiBank(n, level);
      else
        bank_select(bank_ofNode(n, level, false), n, level);
      break;
    case KE_bankform:
      if (!outputOff()) bank_operandSuffix(n, level);
      break;
    case KE_parambank:
      // The temporaries that the escapes 3 and 4 address lie with the
      // function's auto area, in the access bank or, when the compiled
      // stack placed them there, in a numbered bank.
      if (!reentrant(fn) && !st.bankSuppressed) bank_select(kor18_tempBank(), nullptr, 0);
      break;
    case KE_paramform:
      if (outputOff()) break;
      // A numbered bank needs the banked form, matching the selection made by KE_parambank.
      // Reentrant functions and access-bank temporaries take the ",c" form.
      if (!reentrant(fn) && kor18_tempBank() >= 0)
        cg_printf("&0ffh");
      else
        cg_printf("^0%xh,c", (cg_run.chip != nullptr ? chip_commonBankNo(cg_run.chip) : 0) * 256);
      break;
    case KE_nobank:
      st.bankSuppressed = true;
      break;
    case KE_bankagain:
      st.bankSuppressed = false;
      break;
    case KE_structret:
      // Keeps the largest size seen, so one area can serve all the structure results noted.
      if (n != nullptr && nodeSize(n) > kor18_storage.structRetSize)
        kor18_storage.structRetSize = nodeSize(n);
      break;
    case KE_aftercall:
      // Keeps the smallest push depth reached after any call since the state was reset.
      if (cg_run.incstack < st.lowestPush) st.lowestPush = cg_run.incstack;
      st.wFree = false;
      break;
    case KE_codeptrs:
      kor18_noteCodePtrReads();
      break;
    case KE_symbol:
    case KE_symbolname:
      if (n != nullptr && n->t_sym != nullptr) cg_printf("%s", symName(n->t_sym));
      break;
    // The special register test goes first, as such an operand may also carry the volatile
    // qualifier and should get the more exact remark.
    case KE_volatile:
      if (n != nullptr && accessesVolatileSfr(n))
        cg_emit.pendingComment = "volsfr";
      else if (n != nullptr && (typeQualBits(n->t_type) & QUAL_VOLATILE))
        cg_emit.pendingComment = "volatile";
      break;
    case KE_multibank:
      if (outputOff()) break;
      cg_writeDirect("\t\t\t; multi bank");
      expand(n, "\tmovlb\t(~N) >> 8\n", level);
      break;
    case KE_argsend:
      // the parameter area's name is "?" and the function's: the address
      // just past the arguments
      if (fn != nullptr) {
        CgSymbol *area = funcParamAreaSym(fn);
        if (area != nullptr)
          cg_printf("%s+%u", symName(area), fn->s_argsize);
        else
          cg_printf("?%s+%u", symName(fn), fn->s_argsize);
      }
      break;
    case KE_fieldwidth: {
      // The field may lie beneath conversions or assignments; without one nothing is written.
      CgNode *b = n;
      while (b != nullptr && b->t_op != BITFIELD) b = b->t_left;
      if (b != nullptr && b->t_bitfield != nullptr) cg_printf("%u", b->t_bitfield->s_bitwidth);
      break;
    }
    case KE_shiftbyte:
      shiftInPlace(n, level, "(L)E2L");
      break;
    case KE_paramarea:
      if (fn != nullptr) {
        CgSymbol *area = funcParamAreaSym(fn);
        if (area != nullptr) cg_printf("%s", symName(area));
        // Raises the function's parameter size to at least 2 and never lowers it.
        if (fn->s_parsize < 2) fn->s_parsize = 2;
      }
      break;
    case KE_level:
      cg_printf("%s", int_currentSuffix());
      break;
    case KE_cmpeqconst:
      if (n != nullptr && n->t_right != nullptr && l != nullptr) {
        // compareEqConst needs to know the side of the constant; the size and access class come
        // from the other operand. The second argument of kor18_accessClass is true for the right
        // operand.
        bool constOnRight = n->t_right->t_op == CONST || n->t_right->t_op == FCONST;
        CgNode *var = constOnRight ? l : n->t_right;
        compareEqConst(n, constOnRight, nodeSize(var), kor18_accessClass(n, !constOnRight));
      }
      break;
    case KE_constbase:
      if (outputOff()) break;
      cg_printf("%s", kor18_smallConstModel()    ? "__smallconst"
                      : kor18_mediumConstModel() ? "__mediumconst"
                                                 : "__pconst");
      break;
    case KE_typecode:
      if (!outputOff()) cg_printf("0%Xh", typeCode(l));
      break;
    case KE_cmpeqaddr:
      equalityWithAddress(n);
      break;
    case KE_shiftindf:
      shiftInPlace(n, level, "indf~GL");
      break;
    case KE_org:
      if (l != nullptr && l->t_op == ID && l->t_sym != nullptr &&
          (l->t_sym->s_flags & (ABSADDR | DYNABSADDR))) {
        // A fixed address gets an ORG here unless the node's type is a function type.
        CgType *t = typeUnqual(n->t_type);
        if (t == nullptr || t->t_item != T_FTN) cg_printf("\tORG %" PRIu64, l->t_sym->s_absaddr);
      }
      break;
    case KE_bsrnote:
      if (state_isKnown(BSR_BITS))
        cg_printf("; BSR set to: %" PRIu64 "\n", state_knownSet(BSR_BITS));
      break;
    case KE_forgetbsr:
      state_forget(BSR_BITS);
      bank_forget();
      break;
    case KE_bankcond:
      // After a selection that went through the BSR the knowledge is thrown away at once, so code
      // that follows cannot rely on this movlb having run.
      if (!st.bankSuppressed && bank_select(bank_ofNode(n, level, false), n, level)) {
        state_forget(BSR_BITS);
        bank_forget();
      }
      break;
    case KE_jumpbank:
      if (outputOff() || n == nullptr) break;
      // Stored under the label number, so a later jump to the same label replaces the record of an
      // earlier one.
      st.labelBanks[n->t_val] = {cg_bank.owner, cg_bank.trackedBank, state_isKnown(BSR_BITS),
                                 state_knownSet(BSR_BITS)};
      break;
    // At a label, the bank known at the recorded jump is selected again if the BSR is not known to
    // hold it here. Code after the label then finds the same bank by either way in. A label
    // without a record, or whose jump had no known BSR, writes nothing.
    case KE_labelbank: {
      if (outputOff() || n == nullptr) break;
      auto it = st.labelBanks.find(n->t_val);
      if (it == st.labelBanks.end() || !it->second.bsrKnown) break;
      int32_t b = static_cast<int32_t>(it->second.bsr & BSR_BITS);
      if (b != bank_current()) bank_select(b, nullptr, 0);
      break;
    }
    case KE_forgetbank:
      bank_forget();
      break;
    case KE_tblptr2:
      kor18_noteTblptrBytes(2);
      break;
    case KE_tblptr3:
      kor18_noteTblptrBytes(3);
      break;
    case KE_cmprelconst:
      if (n != nullptr && l != nullptr)
        compareRelConst(n, nodeSize(l), kor18_accessClass(n, false));
      break;
    case KE_wfree:
      st.wFree = true;
      break;
    case KE_wfreenote:
      if (!st.wFree) cg_printf("\t;wreg free");
      break;
    case KE_value:
      if (n != nullptr) cg_printf("%" PRIu64, static_cast<uint64_t>(n->t_val));
      break;
    // Writes the smallest count whose power of two is at least the value: 8 gives 3, 5 also gives
    // 3, and 0 or 1 gives 0. The limit of 63 keeps the shift defined for values above 2 to the
    // 63rd.
    case KE_bitcount: {
      uint64_t v = n != nullptr ? static_cast<uint64_t>(n->t_val) : 0;
      uint32_t bits = 0;
      while (v >= 2 && (uint64_t{1} << bits) < v && bits < 63) ++bits;
      cg_printf("%u", bits);
      break;
    }
    case KE_cmprel:
      if (n != nullptr && l != nullptr) relationOfTwo(n);
      break;
    case KE_cmpeq:
      if (n != nullptr && l != nullptr) equalityOfTwo(n, mach_ptrOpSize(n));
      break;
    case KE_nothing:
    case KE_empty:
      break;
    case KE_bitfieldconst:
      bitfieldConstant(n, level);
      break;
    case KE_calleebank: {
      CgSymbol *c = callee(n);
      // A reentrant callee has no fixed parameter area, so there is no bank to select for it.
      if (c != nullptr && !reentrant(c) && !st.bankSuppressed) {
        CgSymbol *area = funcParamAreaSym(c);
        if (area != nullptr && area->s_space != nullptr)
          bank_select(area->s_space->v_bank, nullptr, 0);
      }
      break;
    }
    case KE_calleearea: {
      CgSymbol *c = callee(n);
      if (c == nullptr) break;
      // A made-up symbol at a fixed address stands for a call through a constant, so its area is
      // named after the address. This waits until the call graph is complete and code is really
      // written; address 0 is reported as an error instead.
      if ((c->s_flags & SF_FAKE) && (c->s_flags & ABSADDR) && cg_points.pointGraphCompleted &&
          !outputOff()) {
        if (c->s_absaddr == 0)
          alert_msg(msg::cannot_assign_the_result_of_an);
        else
          cg_printf("?0x%" PRIX64, c->s_absaddr);
        break;
      }
      CgSymbol *area = funcParamAreaSym(c);
      if (area != nullptr) cg_printf("%s", symName(area));
      break;
    }
    case KE_address:
      if (n != nullptr && n->t_sym != nullptr) cg_printf("0%" PRIX64 "h", n->t_sym->s_absaddr);
      break;
    case KE_pushcount: {
      if (outputOff() || n == nullptr) break;
      CgSymbol *c = callee(n);
      int64_t pushed = n->t_val < 0 ? -n->t_val : n->t_val;
      // A result returned through the parameter area makes the count 0; otherwise it is the
      // magnitude of the bytes pushed.
      if (c != nullptr && retvalParamBytes(c) != 0) pushed = 0;
      cg_printf("movlw %d\n\tpushw\n", static_cast<int>(pushed));
      break;
    }
    case KE_pushparams:
    case KE_popparams:
    case KE_retspace:
    case KE_pushsp:
    case KE_dropresult:
    case KE_popcall:
      pushDepth(n, escape);
      break;
    case KE_delay:
    case KE_delaywdt:
      emitInlineDelay(n, true, escape == KE_delaywdt);
      break;
    // Collects the positions of the set bits in rising order for KE_bitsnext: a value of 0x12
    // gives 1 and then 4. Any list left from before is cleared first.
    case KE_bitsbegin: {
      st.bits.clear();
      st.bitIndex = 0;
      uint64_t v = n != nullptr ? static_cast<uint64_t>(n->t_val) : 0;
      for (uint32_t b = 0; b < 64; ++b)
        if ((v >> b) & 1) st.bits.push_back(b);
      break;
    }
    case KE_bitsnext:
      // Each use takes one position; once the list is used up nothing is written.
      if (st.bitIndex < st.bits.size()) cg_printf("%u", st.bits[st.bitIndex++]);
      break;
    case KE_bitsend:
      st.bits.clear();
      st.bitIndex = 0;
      cg_printf("\t;indir");
      break;
    case KE_tblwtword:
      // tblrd+* moves the table pointer forward before the read and tblwt*- moves it back after
      // the write, so the pointer ends where it began.
      if (cg_run.modeWord & EMI_WORD_MODE) {
        cg_printf("\ttblrd+*\n");
        if (kor18_errataMask() & ERRATA_NOP_BITS) cg_printf("\tdw\t0FFFFh; errata NOP\n");
        cg_printf("\ttblwt*-");
      }
      break;
    case KE_erratanop:
      if (kor18_errataMask() & ERRATA_NOP_BITS) cg_printf("\tdw\t0FFFFh; errata NOP\n");
      break;
    case KE_ptrassign:
    case KE_ptrassignconst:
      if (n != nullptr) ptrAssign(n, escape == KE_ptrassignconst, level);
      break;
    case KE_ptrassignframe:
    case KE_ptrassignframeconst:
      if (n != nullptr) ptrAssignIndexed(n, escape == KE_ptrassignframeconst, level);
      break;
    case KE_loadconst:
      loadConstant(n, level);
      break;
    case KE_rotateframe:
      rotateIndexed(n, level);
      break;
    case KE_accessprefix:
      // Functions with this qualifier address access-bank objects through the BSR, so the "c:"
      // prefix would contradict their operand form.
      if (fn != nullptr && (typeQualBits(fn->s_type) & QUAL_MINTVG)) break;
      if (!outputOff() && bank_ofNode(n, level, false) == BANK_ACCESS) cg_printf("c:");
      break;
    case KE_delaynotconst:
      // Reported once only, since the same template may be expanded again in a later pass.
      alert_msgOnce(msg::inline_delay_argument_must_be_constant);
      break;
    default:
      alert_msg(msg::unknown_extraspecial, escape);
      break;
  }
  (void)QUAL_CONST;
  return zero;
}

// Replaces the whole state with its initial values, so bank records of labels, an open bit list or
// a suppressed selection cannot carry over into what is generated next.
void kor18_codeReset(void) { kor18_code = Kor18CodeState{}; }
