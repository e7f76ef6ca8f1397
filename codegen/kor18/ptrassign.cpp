// ptrassign: pointer assignments between pointers of different kinds
// (escapes 100 to 103).  A 1-byte pointer is an offset into the access RAM
// or into "smallconst", a 2-byte pointer a RAM address or a program-memory
// address below 64K, a 3-byte pointer a program-memory address whose top
// byte has bit 5 (0x20) set when it is a RAM address.  Assigning a pointer
// to a wider one rebuilds the upper bytes from the kind of the source: the
// kind is the source class, decided from the source's type and pointer
// flags; each class names what every destination byte gets.
#include <cstdio>
#include <string>

#include "ptrset.h"
#include "vector.h"
#include "zvdebug.h"

#include "cg_emit.h"
#include "cg_node.h"
#include "cg_point.h"
#include "cg_regs.h"
#include "cg_run.h"
#include "cg_symbol.h"
#include "cg_tree.h"
#include "cg_type.h"
#include "kor18_md.h"
#include "ptrflags.h"

namespace {

bool isPointerType(CgType *t) {
  CgType *u = typeUnqual(t);
  return u != nullptr && u->t_item == T_PTR;
}

bool pointsToFunctionType(CgType *t) {
  if (!isPointerType(t)) return false;
  CgType *target = typeUnqual(typeSub(typeUnqual(t)));
  return target != nullptr && target->t_item == T_FTN;
}

// A plain pointer (no arithmetic class) with a function among its targets.
bool plainPointerToFunction(CgNode *n, CgPoint *p) {
  CgType *u = typeUnqual(n->t_type);
  if (u == nullptr || u->t_arith != 0 || p == nullptr || p->p_targets == nullptr) return false;
  vector *targets = ptrset_vector(p->p_targets);
  for (uint32_t i = 0; i < vec_size(targets); ++i) {
    CgPoint *q = static_cast<CgPoint *>(vec_elementAt(targets, i));
    CgSymbol *t = q != nullptr ? pointRepSym(q) : nullptr;
    if (t != nullptr && symIsFunction(t)) return true;
  }
  return false;
}

bool emptyOrNull(CgPoint *p) {
  return p == nullptr || pf_count(p) == 0 || (pf_count(p) == 1 && pf_has(p, PF_NULL));
}

CgNode *skipConversions(CgNode *n) {
  while (n != nullptr && n->t_op == CONV && n->t_left != nullptr) n = n->t_left;
  return n;
}

// What a class writes into each destination byte.
enum class ByteFill : uint8_t {
  none,         // the class says nothing of the byte
  copy2,        // the byte of a 2-byte source
  copy3,        // the byte of a 3-byte source
  clear,        // 0
  smallHigh,    // high(__smallconst), 0 for a null pointer
  smallUpper,   // low highword(__smallconst), 0 for a null pointer
  ramUpper,     // 020h for a RAM address, 0 for a null pointer
  mediumUpper,  // low highword(__mediumconst), 0 for a null pointer
  ramTest,      // 020h when the 2-byte address lies below __ramtop
};

struct PtrSourceClassRow {
  uint32_t cls;
  const char *kind;   // the pointer kind (or value class) of the source
  ByteFill byte1;     // byte 1 of a 2- or 3-byte destination
  ByteFill byte2;     // byte 2 of a 3-byte destination
  const char *init1;  // the "db" texts of an initialiser (null: "0")
  const char *init2;
};

const PtrSourceClassRow ptrSourceClasses[] = {
    {.cls = 0,
     .kind = "other",
     .byte1 = ByteFill::none,
     .byte2 = ByteFill::none,
     .init1 = nullptr,
     .init2 = nullptr},
    {.cls = 1,
     .kind = "null, 2 bytes",
     .byte1 = ByteFill::copy2,
     .byte2 = ByteFill::clear,
     .init1 = "high(L)",
     .init2 = "0"},
    {.cls = 2,
     .kind = "null, 3 bytes",
     .byte1 = ByteFill::copy3,
     .byte2 = ByteFill::copy3,
     .init1 = "high(L)",
     .init2 = "low highword(L)"},
    {.cls = 3,
     .kind = "BANK0-8",
     .byte1 = ByteFill::clear,
     .byte2 = ByteFill::ramUpper,
     .init1 = "0",
     .init2 = "0x20"},
    {.cls = 4,
     .kind = "CODE-8",
     .byte1 = ByteFill::smallHigh,
     .byte2 = ByteFill::smallUpper,
     .init1 = "high(__smallconst)",
     .init2 = "low highword(__smallconst)"},
    {.cls = 5,
     .kind = "DATA-16",
     .byte1 = ByteFill::copy2,
     .byte2 = ByteFill::ramUpper,
     .init1 = "high(L)",
     .init2 = "0x20"},
    {.cls = 6,
     .kind = "CODE-16",
     .byte1 = ByteFill::copy2,
     .byte2 = ByteFill::mediumUpper,
     .init1 = "high(L)",
     .init2 = "low highword(__mediumconst)"},
    {.cls = 7,
     .kind = "MIXED-16",
     .byte1 = ByteFill::copy2,
     .byte2 = ByteFill::ramTest,
     .init1 = "high(L)",
     .init2 = nullptr},
    {.cls = 8,
     .kind = "CODE-24",
     .byte1 = ByteFill::copy3,
     .byte2 = ByteFill::copy3,
     .init1 = "high(L)",
     .init2 = "low highword(L)"},
    {.cls = 9,
     .kind = "MIXED-24",
     .byte1 = ByteFill::copy3,
     .byte2 = ByteFill::copy3,
     .init1 = "high(L)",
     .init2 = "low highword(L)"},
    {.cls = 10,
     .kind = "function, 2 bytes",
     .byte1 = ByteFill::copy2,
     .byte2 = ByteFill::none,
     .init1 = "high(L)",
     .init2 = nullptr},
    {.cls = 11,
     .kind = "function, 3 bytes",
     .byte1 = ByteFill::copy3,
     .byte2 = ByteFill::copy3,
     .init1 = "high(L)",
     .init2 = "low highword(L)"},
    {.cls = 12,
     .kind = "integer, 1 byte",
     .byte1 = ByteFill::clear,
     .byte2 = ByteFill::clear,
     .init1 = "0",
     .init2 = "0"},
    {.cls = 13,
     .kind = "integer, 2 bytes",
     .byte1 = ByteFill::copy2,
     .byte2 = ByteFill::clear,
     .init1 = "high(L)",
     .init2 = "0"},
    {.cls = 14,
     .kind = "integer, 3 bytes",
     .byte1 = ByteFill::copy3,
     .byte2 = ByteFill::copy3,
     .init1 = "high(L)",
     .init2 = "low highword(L)"},
};

const PtrSourceClassRow &classRow(uint32_t cls) {
  for (const PtrSourceClassRow &row : ptrSourceClasses)
    if (row.cls == cls) return row;
  return ptrSourceClasses[0];
}

// A byte the class leaves unwritten would keep whatever the destination
// held: it is copied from the source when the source has it, else
// cleared, so that every destination byte is defined.
ByteFill defined(ByteFill f, uint32_t k, uint32_t s) {
  if (f != ByteFill::none) return f;
  if (k < s) return s == 2 ? ByteFill::copy2 : ByteFill::copy3;
  return ByteFill::clear;
}

void expand(CgNode *node, const char *text, uint32_t level) {
  cg_expandTemplate(node, text, static_cast<int32_t>(level));
}

// The source bytes are in registers: the source's last level left it in
// a register of the machine (a temporary of the expression area is
// addressed as memory) and the current function is reentrant.
bool sourceInRegisters(CgNode *src) {
  CgSymbol *fn = cg_run.curFunc;
  if (fn == nullptr || !(fn->s_track & TR_REENTRANT) || src == nullptr || src->t_nlevel == 0)
    return false;
  uint32_t reg = src->t_ret[src->t_nlevel - 1];
  return reg != 0 && reg < CG_TEMPREG;
}

enum class Source : uint8_t { constant, registers, memory };

// Byte 1 of the destination (D bytes) of a directly addressed assignment.
void assignByte1(CgNode *node, uint32_t level, ByteFill fill, Source src, uint32_t d) {
  char text[192];
  switch (fill) {
    case ByteFill::copy2:
    case ByteFill::copy3:
      if (src == Source::constant)
        snprintf(text, sizeof text, "\nmovlw high(R)\nE1Lmovwf (~1/%uL)E2L", d);
      else if (src == Source::registers)
        snprintf(text, sizeof text, "\nmovff G1R,~1/%uL", d);
      else
        snprintf(text, sizeof text, "\nmovff ~1/%uR,~1/%uL", fill == ByteFill::copy2 ? 2u : 3u, d);
      break;
    case ByteFill::clear:
      snprintf(text, sizeof text, "\nE1Lclrf (~1/%uL)E2L", d);
      break;
    case ByteFill::smallHigh:
      snprintf(text, sizeof text,
               "\nE1Lmovf (~0/%uL)E2L,w\nbtfss status,2\nmovlw high(__smallconst)\nmovwf "
               "(~1/%uL)E2L",
               d, d);
      break;
    default:
      return;
  }
  expand(node, text, level);
}

// Byte 2 of a 3-byte destination of a directly addressed assignment.
void assignByte2(CgNode *node, uint32_t level, ByteFill fill, Source src) {
  const char *text = nullptr;
  switch (fill) {
    case ByteFill::clear:
      text = "\nE1Lclrf (~2/3L)E2L";
      break;
    case ByteFill::copy3:
      text = src == Source::constant ? "\nmovlw low highword(R)\nE1Lmovwf (~2/3L)E2L"
                                     : "\nmovff ~2/3R,~2/3L";
      break;
    case ByteFill::ramUpper:
      text =
          "\nE1Lmovf (~0/3L)E2L,w\niorwf (~1/3L)E2L,w\nbtfss status,2\nmovlw 020h\nmovwf "
          "(~2/3L)E2L";
      break;
    case ByteFill::smallUpper:
      text =
          "\nE1Lmovf (~1/3L)E2L,w\nbtfss status,2\nmovlw low highword(__smallconst)\nmovwf "
          "(~2/3L)E2L";
      break;
    case ByteFill::mediumUpper:
      text =
          "\nE1Lmovf (~0/3L)E2L,w\niorwf (~1/3L)E2L,w\nbtfss status,2\nmovlw low "
          "highword(__mediumconst)\nmovwf (~2/3L)E2L";
      break;
    case ByteFill::ramTest:
      // a null pointer stays 0; a high byte above that of __ramtop-1 is a
      // program-memory address, which keeps a top byte of 0
      DB_ASSERT(src == Source::memory);
      text = src == Source::registers
                 ? "\nE1Lclrf (~2/3L)E2L\nmovf (~0/3L)E2L,w\niorwf (~1/3L)E2L,w\nbtfsc "
                   "status,2\ngoto E18NuNN1\nmovlw high __ramtop-1\nE1Rcpfsgt (G1R)E2R\ngoto "
                   "E18NuNN11\ngoto E18NuNN1\n\bE18NuNN11:\nE34Lbsf (~2/3L)E2L,5\n\bE18NuNN1:"
                 : "\nE1Lclrf (~2/3L)E2L\nmovf (~0/3L)E2L,w\niorwf (~1/3L)E2L,w\nbtfsc "
                   "status,2\ngoto E18NuNN1\nmovlw high __ramtop-1\nE1Rcpfsgt (~1/2R)E2R\ngoto "
                   "E18NuNN11\ngoto E18NuNN1\n\bE18NuNN11:\nE34Lbsf (~2/3L)E2L,5\n\bE18NuNN1:";
      break;
    default:
      return;
  }
  expand(node, text, level);
}

// An initialiser: one "db" line per destination byte.
void initialiser(CgNode *node, uint32_t level, const PtrSourceClassRow &row, uint32_t d) {
  char text[128];
  snprintf(text, sizeof text, "db\tlow(L)");
  expand(node, text, level);
  if (d >= 2) {
    snprintf(text, sizeof text, "\ndb\t%s", row.init1 != nullptr ? row.init1 : "0");
    expand(node, text, level);
  }
  if (d >= 3) {
    snprintf(text, sizeof text, "\ndb\t%s", row.init2 != nullptr ? row.init2 : "0");
    expand(node, text, level);
  }
}

// Byte k of a frame destination (FSR1 plus W, the offset of byte k of the
// D-byte destination in W) from the source, through the byte temporary
// of the rule for a constant.
std::string indexedCopy(uint32_t k, Source src, uint32_t s, uint32_t d) {
  char text[192];
  if (src == Source::constant) {
    static const char *const part[] = {"low(R)", "high(R)", "low highword(R)"};
    snprintf(text, sizeof text, "movlw %s\nE1Nmovwf (XN)E2N\nmovlw (~%u/%uL)\nmovff (XN),plusw1",
             part[k], k, d);
  } else if (src == Source::registers) {
    snprintf(text, sizeof text, "movlw (~%u/%uL)\nmovff G%uR,plusw1", k, d, k);
  } else if (s == 1) {
    snprintf(text, sizeof text, "movlw (~0/%uL)\nmovff (R),plusw1", d);
  } else {
    snprintf(text, sizeof text, "movlw (~%u/%uL)\nmovff (~%u/%uR),plusw1", k, d, k, s);
  }
  return text;
}

// Byte k of the allocated register (a conversion) from the source, the
// conversion's operand L.
std::string forceCopy(uint32_t k, Source src, uint32_t s) {
  char text[160];
  if (src == Source::constant) {
    static const char *const part[] = {"low(L)", "high(L)", "low highword(L)"};
    snprintf(text, sizeof text, "movlw %s\nE1Nmovwf (X%uN)E2N", part[k], k);
  } else if (src == Source::registers) {
    snprintf(text, sizeof text, "movff G%uL,(X%uN)", k, k);
  } else if (s == 1) {
    snprintf(text, sizeof text, "movff (L),(X0N)");
  } else {
    snprintf(text, sizeof text, "movff (~%u/%uL),(X%uN)", k, s, k);
  }
  return text;
}

// W from the source's bytes with Z set when the source is a null pointer
// (the source is R, or L for a conversion).
std::string nullTest(Source src, uint32_t s, char side) {
  char text[128];
  if (src == Source::constant)
    snprintf(text, sizeof text, s >= 2 ? "movlw low(%c)\niorlw high(%c)" : "movlw low(%c)\niorlw 0",
             side, side);
  else if (src == Source::registers)
    snprintf(text, sizeof text, s >= 2 ? "movf G0%c,w\niorwf G1%c,w" : "movf G%c,w\niorlw 0", side,
             side);
  else if (s >= 2)
    snprintf(text, sizeof text, "E1%cmovf (~0/%u%c)E2%c,w\nE1%ciorwf (~1/%u%c)E2%c,w", side, s,
             side, side, side, s, side, side);
  else
    snprintf(text, sizeof text, "E1%cmovf (%c)E2%c,w", side, side, side);
  return text;
}

}  // namespace

uint32_t ptrSourceClass(CgNode *node) {
  CgNode *n = skipConversions(node);
  if (n == nullptr || n->t_type == nullptr) return 0;
  uint32_t size = nodeSize(n);
  CgPoint *p = n->t_point;
  if (isPointerType(n->t_type)) {
    bool func = pointsToFunctionType(n->t_type) ||
                (p != nullptr && (pointIsFuncPtr(p) || pf_has(p, PF_FUNC))) ||
                plainPointerToFunction(n, p);
    if (func && (size == 2 || size == 3)) return size == 2 ? 10 : 11;
    if ((size == 2 || size == 3) && emptyOrNull(p)) return size == 2 ? 1 : 2;
    if (kor18_isBank0Ptr8(n)) return 3;
    if (kor18_isCodePtr(n, 1)) return 4;
    if (kor18_isData16Ptr(n)) return 5;
    if (kor18_isCodePtr(n, 2)) return 6;
    if (kor18_isMixed16Ptr(n)) return 7;
    if (kor18_isCode24Ptr(n)) return 8;
    if (kor18_isMixed24Ptr(n)) return 9;
  }
  uint8_t arith = typeArith(n->t_type);
  if ((arith == ARITH_SIGNED || arith == ARITH_UNSIGNED) && size >= 1 && size <= 3)
    return 11 + size;
  return 0;
}

void ptrAssign(CgNode *node, bool fromConst, uint32_t level) {
  DB_ASSERT(node->t_op == ASSIGN || node->t_op == INITOP);
  bool init = node->t_op == INITOP;
  CgNode *dst = init ? node : node->t_left;
  CgNode *src = skipConversions(init ? node->t_left : node->t_right);
  if (dst == nullptr || src == nullptr) return;
  DB_ASSERT(isPointerType(dst->t_type));
  uint32_t d = nodeSize(dst), s = nodeSize(src);
  const PtrSourceClassRow &row = classRow(ptrSourceClass(src));
  if (init) {
    initialiser(node, level, row, d);
    return;
  }
  Source from = fromConst                ? Source::constant
                : sourceInRegisters(src) ? Source::registers
                                         : Source::memory;
  char text[128];
  if (from == Source::constant)
    snprintf(text, sizeof text, "movlw low(R)\nE1Lmovwf (L)E2L");
  else if (from == Source::registers)
    snprintf(text, sizeof text, "movff G%sR,~0/%uL", s >= 2 ? "0" : "", d);
  else
    snprintf(text, sizeof text, "movff ~0/%uR,~0/%uL", s, d);
  expand(node, text, level);
  if (d >= 2) assignByte1(node, level, defined(row.byte1, 1, s), from, d);
  if (d >= 3) {
    ByteFill fill = defined(row.byte2, 2, s);
    // the run-time test of a mixed source reads the source's bytes
    if (fill == ByteFill::ramTest && from == Source::constant) fill = ByteFill::clear;
    assignByte2(node, level, fill, from);
  }
}

void ptrAssignIndexed(CgNode *node, bool fromConst, uint32_t level) {
  DB_ASSERT(node->t_op == ASSIGN || node->t_op == FORCE);
  bool force = node->t_op == FORCE;
  CgNode *dst = force ? node : node->t_left;
  CgNode *src = skipConversions(force ? node->t_left : node->t_right);
  if (dst == nullptr || src == nullptr) return;
  uint32_t d = nodeSize(dst), s = nodeSize(src);
  const PtrSourceClassRow &row = classRow(ptrSourceClass(src));
  Source from = fromConst                ? Source::constant
                : sourceInRegisters(src) ? Source::registers
                                         : Source::memory;
  char side = force ? 'L' : 'R';
  bool funcDst = pointsToFunctionType(dst->t_type);
  auto copy = [&](uint32_t k) {
    return force ? forceCopy(k, from, s) : indexedCopy(k, from, s, d);
  };
  // each further line starts a line of its own in the same expansion, so
  // that the writer indents it
  auto line = [&](const std::string &text) { expand(node, ("\n" + text).c_str(), level); };
  expand(node, copy(0).c_str(), level);
  for (uint32_t k = 1; k < d; ++k) {
    ByteFill fill = defined(k == 1 ? row.byte1 : row.byte2, k, s);
    if (fill == ByteFill::ramTest && from == Source::constant) fill = ByteFill::clear;
    char text[320];
    switch (fill) {
      case ByteFill::copy2:
      case ByteFill::copy3:
        line(copy(k));
        break;
      case ByteFill::clear:
        if (force)
          snprintf(text, sizeof text, "E1Nclrf (X%uN)E2N", k);
        else
          snprintf(text, sizeof text, "movlw (~%u/%uL)\nclrf plusw1,c", k, d);
        line(text);
        break;
      case ByteFill::ramUpper:
      case ByteFill::smallHigh:
      case ByteFill::smallUpper:
      case ByteFill::mediumUpper: {
        const char *value = fill == ByteFill::ramUpper     ? (funcDst ? "0" : "020h")
                            : fill == ByteFill::smallHigh  ? "high(__smallconst)"
                            : fill == ByteFill::smallUpper ? "low highword(__smallconst)"
                                                           : "low highword(__mediumconst)";
        // a null source stays null: the value is taken only when the
        // source is not 0
        line(nullTest(from, s, side));
        if (force)
          snprintf(text, sizeof text, "btfss status,2\nmovlw %s\nE1Nmovwf (X%uN)E2N", value, k);
        else
          snprintf(text, sizeof text,
                   "btfss status,2\nmovlw %s\nE1Nmovwf (XN)E2N\nmovlw (~%u/%uL)\nmovff "
                   "(XN),plusw1",
                   value, k, d);
        line(text);
        break;
      }
      case ByteFill::ramTest:
        // the high byte of the source against that of __ramtop-1: at most
        // that is a RAM address (top byte 020h), above it program memory
        // (top byte 0); a null pointer stays 0.  The byte is cleared
        // before the test, since clearing sets the zero flag.
        line(force ? "E1Nclrf (X2N)E2N" : "movlw (~2/3L)\nclrf plusw1,c");
        line(nullTest(from, s, side));
        if (force)
          line(
              "btfsc status,2\ngoto E18NuNN6\nmovlw high __ramtop-1\nE1Ncpfsgt (X1N)E2N\ngoto "
              "E18NuNN5\ngoto E18NuNN6\n\bE18NuNN5:\nE1Nbsf (X2N)E2N,5\n\bE18NuNN6:");
        else
          line(from == Source::registers
                   ? "btfsc status,2\ngoto E18NuNN6\nmovlw high __ramtop-1\ncpfsgt G1R\ngoto "
                     "E18NuNN5\ngoto E18NuNN6\n\bE18NuNN5:\nmovlw (~2/3L)\nbsf "
                     "plusw1,5,c\n\bE18NuNN6:"
                   : "btfsc status,2\ngoto E18NuNN6\nmovlw high __ramtop-1\nE1Rcpfsgt "
                     "(~1/2R)E2R\ngoto "
                     "E18NuNN5\ngoto E18NuNN6\n\bE18NuNN5:\nmovlw (~2/3L)\nbsf "
                     "plusw1,5,c\n\bE18NuNN6:");
        break;
      default:
        break;
    }
  }
}
