// compare: the comparison sequences the templates ask for through escapes.
// A comparison of a multi-byte value is written by the target rather than
// by a fixed template, because the best sequence depends on the constant's
// bytes and on how each operand's bytes are reached (its access class).
// Every sequence ends by jumping to one of two local labels of the node:
// "u<n>1" when the comparison holds and "u<n>0" when it does not (with the
// interrupt-level prefix).
#include <cstdarg>
#include <cstdio>

#include "alert.h"
#include "msgids.h"

#include "cg_emit.h"
#include "cg_md.h"
#include "cg_node.h"
#include "cg_run.h"
#include "cg_tree.h"
#include "cg_type.h"
#include "kor18_md.h"
#include "mach.h"

namespace {

// The goals of the operands of comparison rules: ten reach a byte
// directly (bytes, words, 24-, 32- and 64-bit values by name or in a
// temporary), one through FSR plus an offset in W, one through a pointer
// with post-increment, one in program memory.
enum : uint32_t {
  GOAL_DIRECT_BYTE = 97,
  GOAL_DIRECT_WORD = 98,
  GOAL_DIRECT_TEMP1 = 99,
  GOAL_DIRECT_TEMP2 = 100,
  GOAL_FRAME = 101,
  GOAL_POSTINC = 102,
  GOAL_PROGMEM = 103,
  GOAL_DIRECT_TRI = 121,
  GOAL_DIRECT_LONG = 122,
  GOAL_DIRECT_TEMP3 = 123,
  GOAL_DIRECT_TEMP4 = 124,
  GOAL_DIRECT_LLONG = 130,
  GOAL_DIRECT_TEMP8 = 131,
};

uint64_t constantBits(CgNode *c, uint32_t size) {
  if (c->t_op == FCONST) return cg_floatToTarget(size, false, c->t_fval);
  return static_cast<uint64_t>(c->t_val);
}

void expandf(CgNode *node, const char *format, ...) __attribute__((format(printf, 2, 3)));
void expandf(CgNode *node, const char *format, ...) {
  char text[512];
  va_list ap;
  va_start(ap, format);
  vsnprintf(text, sizeof text, format, ap);
  va_end(ap);
  cg_expandTemplate(node, text, 0);
}

bool isNe(CgNode *node) { return node->t_op == OP_NE; }
bool isLess(CgNode *node) { return node->t_op == opFromToken("<"); }

}  // namespace

void kor18_compareEnd(CgNode *node, const char *test) {
  if (test != nullptr) cg_printf("\t%s\n", test);
  cg_expandTemplate(node, "\tgoto E18NuNN1\ngoto E18NuNN0", 0);
}

uint32_t kor18_accessClass(CgNode *node, bool right) {
  uint32_t goal = 0;
  if (node != nullptr && node->t_nlevel > 0) {
    const CgPattern &p = cg_md.patterns[node->t_pattern[0]];
    goal = right ? p.right : p.left;
  }
  switch (goal) {
    case GOAL_DIRECT_BYTE:
    case GOAL_DIRECT_WORD:
    case GOAL_DIRECT_TEMP1:
    case GOAL_DIRECT_TEMP2:
    case GOAL_DIRECT_TRI:
    case GOAL_DIRECT_LONG:
    case GOAL_DIRECT_TEMP3:
    case GOAL_DIRECT_TEMP4:
    case GOAL_DIRECT_LLONG:
    case GOAL_DIRECT_TEMP8:
      return 1;
    case GOAL_FRAME:
      return 2;
    case GOAL_POSTINC:
      return 3;
    case GOAL_PROGMEM:
      return 4;
    default:
      alert_msg(msg::comparison_of_an_operand_reached_through);
      return 0;
  }
}

void compareEqConst(CgNode *node, bool constOnRight, uint32_t size, uint32_t cls) {
  CgNode *c = constOnRight ? node->t_right : node->t_left;
  char x = constOnRight ? 'L' : 'R';
  bool ne = isNe(node);
  uint64_t bits = constantBits(c, size);
  if (size == 1 && ne && (bits & 0xFF) == 0) {
    switch (cls) {
      case 1:
        expandf(node, "\tE1%ctstfsz (%c)E2%c", x, x, x);
        break;
      case 2:
        expandf(node, "\tmovlw %c\ntstfsz plusw~G%c", x, x);
        break;
      case 3:
        expandf(node, "\ttstfsz indf~G%c", x);
        break;
      case 4:
        expandf(node, "\ttblrd *\ntstfsz tablat");
        break;
      default:
        break;
    }
    return;
  }
  bool floatZero = c->t_op == FCONST && bits == 0 && cg_run.c90mode == 0;
  bool written = false;
  if (cls == 1) {
    // the bytes that differ from 0 first, each decided by its own branch;
    // then the zero bytes ored together
    for (uint32_t i = 0; i < size; ++i) {
      uint32_t b = (bits >> (8 * i)) & 0xFF;
      if (b == 0 || (floatZero && i == size - 1)) continue;
      if (written) expandf(node, "\tbnz E18NuNN%d\n", ne ? 1 : 0);
      if (b == 1 || b == 0xFF)
        expandf(node, "\tE1%c%s (~%u/%u%c)E2%c,w\n", x, b == 1 ? "decf" : "incf", i, size, x, x);
      else
        expandf(node, "\tmovlw %u\nE1%cxorwf (~%u/%u%c)E2%c,w\n", b, x, i, size, x, x);
      written = true;
    }
    // a floating zero ignores the sign bit, so that -0.0 equals 0: its
    // top byte is masked first
    bool firstZero = true;
    if (floatZero) {
      if (written) expandf(node, "\tbnz E18NuNN%d\n", ne ? 1 : 0);
      expandf(node, "\tmovlw 07fh\nE1%candwf (~%u/%u%c)E2%c,w\n", x, size - 1, size, x, x);
      firstZero = false;
      written = true;
    }
    for (uint32_t i = 0; i < size; ++i) {
      uint32_t b = (bits >> (8 * i)) & 0xFF;
      if (b != 0 || (floatZero && i == size - 1)) continue;
      if (written && firstZero) expandf(node, "\tbnz E18NuNN%d\n", ne ? 1 : 0);
      expandf(node, "\tE1%c%s (~%u/%u%c)E2%c,w\n", x, firstZero ? "movf" : "iorwf", i, size, x, x);
      firstZero = false;
      written = true;
    }
  } else {
    bool first = true;
    for (uint32_t i = 0; i < size; ++i) {
      uint32_t b = (bits >> (8 * i)) & 0xFF;
      if (!first && b != 0) expandf(node, "\tbnz E18NuNN%d\n", ne ? 1 : 0);
      if (b == 1 || b == 0xFF) {
        const char *m = b == 1 ? "decf" : "incf";
        if (cls == 3) expandf(node, "\t%s postinc~G%c,w\n", m, x);
        if (cls == 4) expandf(node, "\ttblrd *+\n%s tablat,w\n", m);
        if (cls == 2) expandf(node, "\tmovlw %c+%u\n%s plusw~G%c,w\n", x, i, m, x);
      } else if (b == 0) {
        bool load = first;
        if (cls == 3) expandf(node, "\t%s postinc~G%c,w\n", load ? "movf" : "iorwf", x);
        if (cls == 4) expandf(node, "\ttblrd *+\n%s tablat,w\n", load ? "movf" : "iorwf");
        if (cls == 2) expandf(node, "\tmovlw %c+%u\nmovf plusw~G%c,w\n", x, i, x);
      } else {
        if (cls == 3) expandf(node, "\tmovlw %u\nxorwf postinc~G%c,w\n", b, x);
        if (cls == 4) expandf(node, "\ttblrd *+\nmovlw %u\nxorwf tablat,w\n", b);
        if (cls == 2)
          expandf(node, "\tmovlw %c+%u\nmovff plusw~G%c,X%c\nmovlw %u\nE3%cxorwf (X%c)E4%c,w\n", x,
                  i, x, x, b, x, x, x);
      }
      if (floatZero && i == size - 1 && (cls == 2 || cls == 3)) cg_printf("\tandlw 07fh\n");
      first = false;
    }
  }
  cg_printf("\tbtfs%s status,2\n", ne ? "s" : "c");
  kor18_compareEnd(node, nullptr);
}

void compareRelConst(CgNode *node, uint32_t size, uint32_t cls) {
  CgNode *c = node->t_right;
  bool less = isLess(node);
  bool isSigned = typeArith(node->t_left->t_type) == ARITH_SIGNED || c->t_op == FCONST;
  uint64_t bits = constantBits(c, size) & sizeMask(size);
  if (size == 1 && isSigned && bits == 0x80) {
    // against the smallest value: never below it, always at least it
    expandf(node, "\tgoto E18NuNN%d\n", less ? 0 : 1);
    return;
  }
  if (size == 1 && bits != 0) {
    if (!isSigned) {
      const char *t = less ? "gt" : "lt";
      expandf(node, "\tmovlw (R)-%u\n", less ? 1 : 0);
      if (cls == 3) expandf(node, "\tE1Lcpfs%s indf~GL\n", t);
      if (cls == 4) expandf(node, "\ttblrd *\nE99Ncpfs%s tablat\n", t);
      if (cls == 1) expandf(node, "\tE1Lcpfs%s (L)E2L\n", t);
      if (cls == 2) {
        cg_expandTemplate(node, "\tmovlw L\nmovff plusw1,XL\n", 0);
        expandf(node, "\tmovlw (R)-%u\n\tE3Lcpfs%s (XL)E4L\n", less ? 1 : 0, t);
      }
    } else {
      if (cls == 1) cg_expandTemplate(node, "\tE1Lmovf (L)E2L,w\n", 0);
      if (cls == 2) cg_expandTemplate(node, "\tmovlw L\nmovf plusw1,w\n", 0);
      if (cls == 3) cg_expandTemplate(node, "\tmovf indf~GL,w\n", 0);
      if (cls == 4) cg_expandTemplate(node, "\ttblrd *\nE99Nmovf tablat,w\n", 0);
      // both sides biased by 0x80: the carry of the addition of the
      // negated constant gives the signed order
      cg_expandTemplate(node, "\txorlw 80h\n\taddlw -((80h^R)&0FFh)\n", 0);
      cg_printf("\tbtfs%c status,0\n", less ? 's' : 'c');
    }
    kor18_compareEnd(node, nullptr);
    return;
  }
  int s = (bits >> (8 * size - 1)) & 1 ? 0 : 1;
  int k = less ? 1 : 0;
  uint32_t top = size - 1;
  if (cls == 4) {
    if (size == 1 && isSigned) {
      expandf(node, "\ttblrd *\nE99Nbtfs%c tablat,7\n", s == k ? 'c' : 's');
      expandf(node, "\tgoto E18NuNN%d\n\tgoto E18NuNN%d\n", 1, 0);
      return;
    }
    for (uint32_t i = 0; i < size; ++i) {
      uint32_t b = (bits >> (8 * i)) & 0xFF;
      cg_expandTemplate(node, "\ttblrd *+\nE99N", 0);
      if (isSigned && i == top) {
        cg_printf("\tmovlw 080h\n\txorwf tablat\n");
        cg_printf("\tmovlw %u^080h\n", b);
      } else {
        cg_printf("\tmovlw %u\n", b);
      }
      cg_printf("\tsubwf%s tablat,f\n", i == 0 ? "" : "b");
    }
    cg_printf("\tbtfs%c status,0\n", less ? 's' : 'c');
    kor18_compareEnd(node, nullptr);
    return;
  }
  if (isSigned) {
    // operands of different signs: the operand's sign decides
    char skip = s == 1 ? 'c' : 's';
    int label = s == 1 ? k : 1 - k;
    if (cls == 2) expandf(node, "\tmovlw L+%u\nbtfs%c plusw1,7\n", top, skip);
    if (cls == 3) expandf(node, "\tmovlw %u\nbtfs%c plusw~GL,7\n", top, skip);
    if (cls == 1) expandf(node, "\tE1Lbtfs%c (~%u/%uL)E2L,7\n", skip, top, size);
    expandf(node, "\tgoto E18NuNN%d\n", label);
    if (bits == 0) {
      expandf(node, "\tgoto E18NuNN%d\n", 1 - k);
      return;
    }
  } else if (bits == 0) {
    // an unsigned value is never below 0
    expandf(node, "\tgoto E18NuNN%d\n", 1 - k);
    return;
  }
  // the operand's bytes above the constant's highest non-zero byte: any of
  // them set means the operand exceeds the constant
  uint32_t high = top;
  while (high > 0 && ((bits >> (8 * high)) & 0xFF) == 0) --high;
  for (uint32_t i = top; i > high; --i) {
    bool first = i == top;
    if (cls == 2) expandf(node, "\tmovlw L+%u\nmovf plusw1,w\n", i);
    if (cls == 3) expandf(node, "\tmovlw %u\nmovf plusw~GL,w\n", i);
    if (cls == 1) expandf(node, "\tE1L%s (~%u/%uL)E2L,w\n", first ? "movf" : "iorwf", i, size);
    if (cls != 1 || i == high + 1) expandf(node, "\tbnz E18NuNN%d\n", 1 - k);
  }
  // the remaining bytes, lowest first, less the constant: the carry says
  // whether the operand is at least the constant
  for (uint32_t i = 0; i <= high; ++i) {
    uint32_t b = (bits >> (8 * i)) & 0xFF;
    const char *bw = i == 0 ? "" : "b";
    if (cls == 1) {
      expandf(node, "\tmovlw %u\n\tE1Lsubwf%s (~%u/%uL)E2L,w\n", b, bw, i, size);
    } else if (cls == 3) {
      expandf(node, "\tmovlw %u\n\tsubwf%s postinc~GL,w\n", b, bw);
    } else if (cls == 2) {
      expandf(node, "\tmovlw L+%u\nmovff plusw1,XL\n\tmovlw %u\n\tE3Lsubwf%s (XL)E4L,w\n", i, b,
              bw);
    }
  }
  cg_printf("\tbtfs%c status,0\n", less ? 's' : 'c');
  kor18_compareEnd(node, nullptr);
}
