// templates: the template interpreter, the walk that writes a labelled
// tree, floating constants in the target formats and the substitution of
// rewrite-rule texts.
#include <cinttypes>
#include <cstring>
#include <string>

#include "alert.h"
#include "bitset.h"
#include "msgids.h"
#include "vector.h"
#include "zvdebug.h"

#include "cg_data.h"
#include "cg_emit.h"
#include "cg_escape.h"
#include "cg_md.h"
#include "cg_node.h"
#include "cg_point.h"
#include "cg_regs.h"
#include "cg_run.h"
#include "cg_select.h"
#include "cg_state.h"
#include "cg_switch.h"
#include "cg_symbol.h"
#include "cg_tree.h"
#include "cg_type.h"
#include "mach.h"
#include "records.h"

namespace {

// A repeated line ends after this many passes (message 3150).
constexpr uint32_t MAX_LINE_PASSES = 65536;

const CgPattern &pat(uint32_t p) { return cg_md.patterns[p]; }

// Levels run from 0 to t_nlevel - 1. A node with no levels also gives 0, so code that indexes a
// level array with the result still has to compare it with t_nlevel.
uint32_t lastLevel(const CgNode *n) { return n->t_nlevel > 0 ? n->t_nlevel - 1 : 0; }

// Gives 0 for a null or untyped node; scaled() accepts that 0 explicitly.
uint32_t sizeOf(CgNode *n) { return n != nullptr && n->t_type != nullptr ? nodeSize(n) : 0; }

bool isCall(const CgNode *n) { return n->t_op == CALL || n->t_op == CALLZAP; }

// zero is the selected unit and base the number of equal units the node is split into; base 0
// means that no split is in force. Both live in cg_emit, so one escape can leave a selection for
// the next one or for a nested text.
void clearSelection(void) {
  cg_emit.zero = 0;
  cg_emit.base = 0;
}

// The short operator names of letter O.
const char *shortName(uint32_t op) {
  // Matched by spelling and not by operator number, so the table does not depend on the order of
  // the operator codes. An operator without an entry gives an empty string.
  static const struct {
    const char *spelling, *name;
  } names[] = {
      {"+", "add"},  {"=+", "add"}, {"-", "sub"}, {"=-", "sub"}, {"*", "mul"}, {"=*", "mul"},
      {"/", "div"},  {"=/", "div"}, {"%", "mod"}, {"=%", "mod"}, {"&", "and"}, {"=&", "and"},
      {"^", "xor"},  {"=^", "xor"}, {"|", "ior"}, {"=|", "ior"}, {"~", "com"}, {"++", "inc"},
      {"--", "dec"}, {"<<", "l"},   {"=<<", "l"}, {"<<>=", "l"}, {">>", "r"},  {"=>>", "r"},
      {">><=", "r"}, {"==", "c"},   {">=", "c"},  {"!=", "s"},   {"<", "s"},
  };
  if (op >= OP_COUNT) return "";
  for (const auto &n : names)
    if (strcmp(PcodeTokenTable[op], n.spelling) == 0) return n.name;
  return "";
}

// The register a REG node or a register-resident variable names.
uint32_t namedReg(const CgNode *n) {
  if (n->t_op == REG) return static_cast<uint32_t>(n->t_val);
  if (n->t_op == ID && n->t_sym != nullptr && (n->t_sym->s_track & TR_INREG) != 0)
    return n->t_sym->s_reg;
  // 0 stands for no register; writeRegister then falls back to the register the level returned.
  return 0;
}

void noteReferenced(uint32_t reg) { reg_addExpanded(&cg_regs.referenced, reg); }

const char *regDescName(uint32_t reg) {
  const char *n = reg < CG_MAXREG ? cg_md.regs->name[reg] : nullptr;
  return n != nullptr ? n : "";
}

// The name of the current function's auto area ("??" and its call name).
std::string autoAreaName(void) {
  CgSymbol *fn = cg_run.curFunc;
  if (fn == nullptr) return "??";
  if (fn->s_aarea != nullptr) return symName(fn->s_aarea);
  const char *call = symCallName(fn);
  return std::string("??") + (call != nullptr ? call : "");
}

// Decides how frame locations are written: a reentrant function gets bare offsets, another one
// gets its auto area's name in front of them.
bool currentReentrant(void) {
  return cg_run.curFunc != nullptr && (cg_run.curFunc->s_track & TR_REENTRANT) != 0;
}

// One expansion of a text: the node and level it belongs to, the start of
// the line being written and the repetition of that line.
struct Expansion {
  CgNode *node;
  uint32_t level;
  // Where repeatLine sends the text pointer back to when the line is written again.
  const char *lineStart;
  // Length of cg_emit.line when this line began, after its TAB; dropLine cuts back to it.
  size_t lineBufStart;
  bool lineTab = false;  // the line began with a TAB (written again when it repeats)
  // Set when a "Z=" condition matched on this line; a later '\r' in the line is then written as a
  // line end.
  bool zMatched = false;
  bool repeating = false;
  // Steps still to go. countLine moves it by dir on each pass, and the line stops repeating once
  // it reaches 0.
  int64_t count = 0;
  int dir = 0;
  uint64_t mask = 0;  // unsigned counts are masked to the node's size
  uint32_t passes = 0;
};

// Declared early because operand texts and the macro slot are expanded from inside an escape,
// which makes the interpreter recursive.
void expand(CgNode *node, const char *text, uint32_t level);

// Drops the line being written: what it wrote so far and the rest of its
// text with its line end.
void dropLine(Expansion &x, const char **p) {
  // The cut stops at the mark, so a TAB written before it stays and serves the next template line.
  // The test matters because resizing to a greater length would pad the line with zero bytes.
  if (cg_emit.line.size() > x.lineBufStart) cg_emit.line.resize(x.lineBufStart);
  while (**p != '\0' && **p != '\n') ++*p;
  if (**p == '\n') ++*p;
  if (**p == '\b') ++*p;
  x.lineStart = *p;
  x.zMatched = false;
}

// The start of the next template line after a line end.
void startLine(Expansion &x, const char **p) {
  x.lineTab = false;
  if (**p == '\b') {
    ++*p;
  } else if (**p != '\0') {
    // Written before lineBufStart is taken, so that dropping the line leaves the TAB in place. A
    // '\b' at the start of a line asks for no TAB, and the end of the text gets none either.
    cg_putc('\t');
    x.lineTab = true;
  }
  x.lineStart = *p;
  x.lineBufStart = cg_emit.line.size();
  x.zMatched = false;
}

// At the end of a template line: true when the line is written again (the
// text goes back to its start).
bool repeatLine(Expansion &x, const char **p) {
  if (!x.repeating) return false;
  ++x.passes;
  // countLine has already stepped the count for the pass just written, so 0 means that this was
  // the last one. A count of 3 going down leaves 2, 1 and 0 at the three line ends, which gives
  // three lines.
  if (x.count == 0) {
    x.repeating = false;
    return false;
  }
  if (x.passes >= MAX_LINE_PASSES) {
    alert_msg(msg::template_line_repetition_exceeds_lines, MAX_LINE_PASSES);
    x.repeating = false;
    return false;
  }
  // A pending comment belongs to the pass just finished and has to go out before its line end.
  cg_flushComment();
  cg_putc('\n');
  *p = x.lineStart;
  if (x.lineTab) cg_putc('\t');
  x.lineBufStart = cg_emit.line.size();
  return true;
}

// Starts or continues the repetition of the current line; false when the
// line is dropped (a count that starts at 0).
bool countLine(Expansion &x, CgNode *n, int64_t start, int dir, const char **p) {
  // start matters on the first pass only. Later passes run the same escape again with repeating
  // set and just step the count.
  if (!x.repeating) {
    // Signed counts are left unmasked and can run up from a negative start. Others wrap at the
    // node's size: a one-byte 253 counted upwards goes 254, 255, 0 and so writes three lines.
    uint64_t mask = typeArith(n->t_type) == ARITH_SIGNED ? 0 : sizeMask(sizeOf(n));
    int64_t c = mask != 0 ? static_cast<int64_t>(static_cast<uint64_t>(start) & mask) : start;
    if (c == 0) {
      dropLine(x, p);
      return false;
    }
    x.repeating = true;
    x.count = c;
    x.dir = dir;
    x.mask = mask;
    x.passes = 0;
  }
  // Added as unsigned numbers because signed overflow would be undefined.
  uint64_t next =
      static_cast<uint64_t>(x.count) + static_cast<uint64_t>(static_cast<int64_t>(x.dir));
  x.count = static_cast<int64_t>(x.mask != 0 ? next & x.mask : next);
  return true;
}

// The node and level an escape's selector names; H and U as selectors
// turn the escape into that letter, for the node itself.
CgNode *selected(const Expansion &x, CgEscape &e, uint32_t *lv) {
  // The letter is changed in the caller's escape, so this has to run before escape() branches on
  // it.
  if (e.selector == 'H' || e.selector == 'U') e.letter = e.selector;
  CgNode *n = cg_escapeNode(x.node, x.level, e, lv);
  DB_ASSERT(n);
  return n;
}

// The byte offset a selection and a number make: zero plus the number,
// scaled by the node's size over base.
int64_t scaled(CgNode *n, int64_t z) {
  // With a split, the unit number becomes a byte offset: unit 1 of base 2 in a 4-byte node gives 1
  // * 4 / 2 = 2. Without one the number already is the offset.
  if (cg_emit.base == 0) return z;
  DB_ASSERT(cg_emit.base <= sizeOf(n) || sizeOf(n) == 0);
  return z * static_cast<int64_t>(sizeOf(n)) / cg_emit.base;
}

// Applies "k/n" to the selection; the escape's number afterwards.
int64_t escapeNumber(CgEscape &e) {
  // A further split is the outer one, and the selection already made picks a unit inside it.
  // Starting at unit 1 of 2, "1/2" makes base 4 and returns 2, so the caller's sum is unit 3 of 4.
  // As base changes here, call this before scaled() and only once per escape.
  if (e.hasSlash) {
    uint32_t old = cg_emit.base != 0 ? cg_emit.base : 1;
    cg_emit.base = static_cast<uint16_t>(static_cast<uint32_t>(e.byteN) * old);
    return static_cast<int64_t>(e.byteK) * old;
  }
  return e.hasNumber ? e.number : 0;
}

// A number or a "k/n" does not count as a modifier. writeSymbol leaves out the byte offset when
// this is true, and letter C takes it as 0.
bool modifierGiven(const CgEscape &e) {
  return e.plus || e.minus || e.keep || e.bang || e.less || e.greater || e.hasEquals;
}

// An offset of 0 writes nothing, and a negative one brings its own sign.
void writeOffset(int64_t off) {
  if (off > 0)
    cg_printf("+%" PRId64, off);
  else if (off < 0)
    cg_printf("%" PRId64, off);
}

// G, X and Y: a register of the node, by its path or the selected byte.
void writeRegister(CgNode *n, uint32_t lv, CgEscape &e, bool tilde) {
  uint32_t reg = 0;
  if (e.letter == 'G') {
    // Only an explicit N selector looks at the variable's own register. An ID that has none is
    // reported, and the register returned at the level is used instead.
    uint32_t named = e.selector == 'N' ? namedReg(n) : 0;
    if (named != 0) {
      reg = named;
    } else {
      if (e.selector == 'N' && n->t_op == ID) alert_msg(msg::bad_gn);
      reg = lv < n->t_nlevel ? n->t_ret[lv] : 0;
    }
  } else if (e.letter == 'X') {
    reg = cg_allocatedReg(n, lv);
  } else {
    reg = lv < n->t_nlevel ? n->t_scratch[lv] : 0;
  }
  bool asIs = false;
  uint32_t pathByte = 0;
  // Each digit steps from the register to one of its parts, so path "10" takes part 1 and then
  // part 0 of that part. A digit the register has no part for leaves it as it is, and 9 ends the
  // path.
  for (uint32_t i = 0; i < e.regPathLen; ++i) {
    uint32_t d = static_cast<uint32_t>(e.regPath[i] - '0');
    if (d == 9) {
      asIs = true;
      break;
    }
    // Temporaries have no parts table, so the first digit is kept to be added as a byte offset
    // further down.
    if (i == 0) pathByte = d;
    if (reg >= 1 && reg < CG_CLBASE && d < cg_md.regs->width[reg] &&
        cg_md.regs->parts[reg] != nullptr)
      reg = cg_md.regs->parts[reg][d];
  }
  // Numbers from CG_TEMPREG up are bytes in the auto area and not registers. CG_TEMPREG + 4 with
  // unit 1 of 2 of a 2-byte node comes out as "4+1", after the area name unless the function is
  // reentrant.
  if (reg >= CG_TEMPREG) {
    if (!cg_run.codeOutputOff) {
      if (!currentReentrant()) cg_printf("%s+", autoAreaName().c_str());
      cg_printf("%u", reg - CG_TEMPREG);
      cg_printf("%+d", static_cast<int>(scaled(n, cg_emit.zero)));
      if (e.regPathLen > 0 && !asIs) cg_printf("+%u", pathByte);
    }
  } else {
    // A value as wide as base in a register of that width is written by
    // the part of the selected byte; a value narrower than its register
    // (a conversion that keeps it where it was, in a register of bytes)
    // lies in the register's low bytes, the same parts.
    if (e.regPathLen == 0 && cg_emit.base >= 2 && reg >= 1 && reg < CG_CLBASE &&
        cg_md.regs->parts[reg] != nullptr && cg_emit.zero < cg_emit.base) {
      // With base 2 and zero 1, a register of width 2 is written as its part 1. A wider register
      // is split only when the chosen part has no parts of its own (width 0).
      uint32_t width = cg_md.regs->width[reg];
      const uint32_t *parts = cg_md.regs->parts[reg];
      if (width == cg_emit.base || (width > cg_emit.base && parts[cg_emit.zero] < CG_CLBASE &&
                                    cg_md.regs->width[parts[cg_emit.zero]] == 0))
        reg = parts[cg_emit.zero];
    }
    cg_puts(tilde ? mach_regName(reg) : regDescName(reg));
    // Recorded after the path and byte choice, so the set receives the part actually written and
    // not the whole register.
    noteReferenced(reg);
  }
  clearSelection();
}

void writeSymbol(CgNode *n, CgEscape &e, int64_t z) {
  switch (n->t_op) {
    case REG: {
      uint32_t reg = static_cast<uint32_t>(n->t_val);
      cg_puts(regDescName(reg));
      noteReferenced(reg);
      break;
    }
    case CONST:
      cg_printf("%" PRId64, n->t_val);
      break;
    case FCONST:
      // Number 1 asks for the constant's label, "e" and its index, in place of its value.
      if (e.hasNumber && e.number == 1)
        cg_printf("e%u", fconstIndex(n));
      else
        cg_printf("%#.17g", n->t_fval);
      break;
    case OP_ASM:
      nodeEmitAsm(n);
      break;
    case OP_LITERAL:
      cg_puts(n->t_asm != nullptr ? n->t_asm : n->t_sym != nullptr ? symName(n->t_sym) : "");
      break;
    case CALL:
    case CALLZAP: {
      CgSymbol *fn = n->t_funptr;
      // A call without t_funptr can still be named when its left operand is the function's
      // identifier.
      if (fn == nullptr && n->t_left != nullptr && n->t_left->t_op == ID) fn = n->t_left->t_sym;
      cg_puts(fn != nullptr ? symCallName(fn) : "");
      break;
    }
    default: {
      CgSymbol *sym = n->t_sym;
      if (sym == nullptr) break;
      CgSymbol *owner = sym->s_owner;
      // Locals of a reentrant function have no fixed place a symbol could name, so this is
      // reported and nothing is written, not even an offset.
      bool local = sym->s_storage == ST_PARAM || sym->s_storage == ST_AUTO;
      if (local && owner != nullptr && (owner->s_track & TR_REENTRANT) != 0) {
        alert_msg(msg::bad_sx);
        return;
      }
      // The order of these tests counts: a fixed address wins over a current register, and both
      // win over the area names.
      if ((sym->s_flags & ABSADDR) != 0 && !symIsFunction(sym)) {
        cg_printf("%" PRIu64, sym->s_absaddr);
      } else if ((sym->s_track & TR_REGCURRENT) != 0 && sym->s_reg != 0) {
        cg_puts(regDescName(sym->s_reg));
        noteReferenced(sym->s_reg);
      } else if ((sym->s_flags & SF_AREA) != 0 && owner != nullptr) {
        // the parameter area "?" and the auto area "??" of the owner
        const char *call = symCallName(owner);
        cg_printf("%s%s", owner->s_aarea == sym ? "??" : "?", call != nullptr ? call : "");
      } else {
        cg_puts(symName(sym));
      }
      break;
    }
  }
  // Unit 1 of base 2 in a 4-byte variable appends "+2"; with a modifier the name stands alone.
  if (!modifierGiven(e)) writeOffset(scaled(n, z));
}

// V: a constant's bytes, a call's pushed bytes, or the repetition of a line.
bool writeValue(Expansion &x, CgNode *n, CgEscape &e, int64_t z, const char **p) {
  // cg_emitNode has stored the pushed bytes in t_val as a negative number. After 6 pushed bytes it
  // is -6, so "+" takes incstack back to where it stood before the arguments. The unsigned sum
  // wraps correctly.
  if (isCall(n) && (e.plus || e.minus)) {
    cg_run.incstack += static_cast<uint32_t>(e.plus ? n->t_val : -n->t_val);
    return true;
  }
  if (!isCall(n) && (e.plus || e.minus)) {
    // The count starts from the constant's value or the field's bit offset, plus the selection.
    // Other nodes count from the selection alone.
    int64_t start = z;
    if (n->t_op == CONST)
      start += n->t_val;
    else if (n->t_op == BITFIELD && n->t_bitfield != nullptr)
      start += n->t_bitfield->s_bitoff;
    return countLine(x, n, start, e.plus ? 1 : -1, p);
  }
  uint32_t size = sizeOf(n);
  int64_t off = scaled(n, z);
  uint32_t unit = cg_emit.base != 0 ? (size / cg_emit.base > 0 ? size / cg_emit.base : 1) : 0;
  // Covers one unit: 4 bytes in base 2 give units of 2 bytes and the mask 0xFFFF. Units of 8 bytes
  // or more take all ones, since a shift by 64 would be undefined.
  uint64_t unitMask = unit == 0 || unit >= 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * unit)) - 1;
  // 64 marks an offset beyond the value. It is never used as a real shift; the code below tests
  // for it and puts in 0 or the sign.
  uint32_t shift = off > 0 && off < 8 ? static_cast<uint32_t>(off) * 8 : off >= 8 ? 64 : 0;
  if (n->t_op == FCONST) {
    // Constants wider than 4 bytes are written as an expression and are not converted here.
    if (size > 4) {
      cg_printf("(%.17e >> %u) & %" PRId64, n->t_fval, shift, static_cast<int64_t>(unitMask));
      return true;
    }
    uint64_t bits = cg_floatToTarget(size, true, n->t_fval);
    bits = shift >= 64 ? 0 : bits >> shift;
    bits &= unitMask;
    cg_printf("0x%" PRIx64, bits);
    return true;
  }
  int64_t v = n->t_val;
  int64_t s = shift >= 64 ? (v < 0 ? -1 : 0) : v >> shift;
  if (cg_emit.base != 0) s = static_cast<int64_t>(static_cast<uint64_t>(s) & unitMask);
  // Sign-extends from the node's full size, not from the unit. A one-byte 0FFh becomes (0FFh ^
  // 80h) - 80h = -1, while the high byte of a 2-byte -2 stays 255 and is written as "0FFh".
  if (typeArith(n->t_type) == ARITH_SIGNED && size > 0 && size < 8) {
    uint64_t bits = static_cast<uint64_t>(s) & sizeMask(size);
    uint64_t sign = uint64_t{1} << (8 * size - 1);
    s = static_cast<int64_t>((bits ^ sign) - sign);
  }
  // Zero and negative values go out in decimal. Positive ones are in hex with a leading 0, so the
  // text starts with a digit even when the first hex digit is a letter.
  if (s < 1)
    cg_printf("%" PRId64, s);
  else
    cg_printf("0%" PRIX64 "h", static_cast<uint64_t>(s));
  return true;
}

// L, R and "~": the operand text of the selected node's pattern.
void writeOperandText(CgNode *n, uint32_t lv, CgEscape &e) {
  if (lv >= n->t_nlevel) return;
  const CgPattern &p = pat(static_cast<uint32_t>(n->t_pattern[lv]));
  if (p.nOperand == 0) return;
  // Saved before escapeNumber, which may change base, so that "!" and number 9 give back the
  // selection as it was on entry.
  uint16_t savedZero = cg_emit.zero, savedBase = cg_emit.base;
  int64_t k = escapeNumber(e);
  // Number 9 expands the operand text with no selection and then restores the old one.
  bool nine = e.hasNumber && e.number == 9;
  if (nine)
    clearSelection();
  else
    cg_emit.zero = static_cast<uint16_t>(cg_emit.zero + k);
  const char *text = p.operand[0];
  uint32_t texts = p.nOperand;
  if (texts > 1) {
    // With fewer units than texts, the number itself picks the text, held to the last one. This
    // also catches base 0 before the division below.
    if (texts > cg_emit.base) {
      clearSelection();
      uint32_t idx = k < 0 ? 0 : static_cast<uint32_t>(k);
      text = p.operand[idx < texts ? idx : texts - 1];
    } else {
      // Shares the units out among the texts. Unit 3 of 4 with two texts gives text 3 * 2 / 4 = 1
      // and leaves unit 1 of 2 to be applied inside that text.
      uint32_t idx = static_cast<uint32_t>(cg_emit.zero) * texts / cg_emit.base;
      if (idx >= texts) idx = texts - 1;
      uint16_t per = static_cast<uint16_t>(cg_emit.base / texts);
      cg_emit.zero = static_cast<uint16_t>(cg_emit.zero - idx * per);
      cg_emit.base = per;
      if (cg_emit.base <= 1) clearSelection();
      text = p.operand[idx];
    }
  }
  expand(n, text, lv);
  if (e.bang || nine) {
    cg_emit.zero = savedZero;
    // With the keep modifier neither branch runs, and the selection the nested text ended with
    // stays for the next escape.
    cg_emit.base = savedBase;
  } else if (!e.keep) {
    clearSelection();
  }
}

// The frame offset of letter I.
void writeFrame(CgNode *n, CgEscape &e) {
  // These forms only keep count of the pushed bytes and write nothing. They run before the
  // codeOutputOff test, so the count and its maximum are also kept while output is off.
  if (e.plus || e.minus || e.hasNumber) {
    if (e.plus) cg_run.incstack += sizeOf(n);
    if (e.minus) cg_run.incstack -= sizeOf(n);
    if (e.hasNumber) cg_run.incstack += static_cast<uint32_t>(e.number);
    // incstack is unsigned; the signed test keeps a count that went below zero from being taken as
    // a huge maximum.
    if (cg_run.incstack > cg_run.incstackMax && static_cast<int32_t>(cg_run.incstack) > 0)
      cg_run.incstackMax = cg_run.incstack;
    return;
  }
  if (cg_run.codeOutputOff) return;
  CgSymbol *fn = cg_run.curFunc;
  int64_t frame = fn != nullptr ? static_cast<int64_t>(fn->s_autosize) + fn->s_tempsize : 0;
  int64_t further = fn != nullptr ? fn->s_savesize : 0;
  int64_t push = static_cast<int32_t>(cg_run.incstack);
  int64_t off;
  // With 4 auto, 2 temporary and 1 saved byte and 2 bytes pushed, the plain form gives 6 + 2 = 8,
  // ">" gives 6 + 1 = 7 and "<" gives 7 - 2 = 5.
  if (e.greater)
    off = frame + further;
  else if (e.less)
    off = frame + further - push;
  else
    off = frame + push;
  if (!currentReentrant()) cg_printf("%s+", autoAreaName().c_str());
  cg_printf("%d", static_cast<int>(off));
}

void writeLabel(CgNode *n) {
  // The number is drawn on first use and kept in the node, so later uses name the same label. 0
  // means none yet.
  if (n->t_tag == 0) n->t_tag = ++cg_emit.labelCounter;
  // From level 2 on the level is part of the label: tag 7 becomes "7_2".
  if (cg_run.curIntLevel >= 2)
    cg_printf("%" PRIu64 "_%u", n->t_tag, cg_run.curIntLevel);
  else
    cg_printf("%" PRIu64, n->t_tag);
}

// Z: the size, a conditional line, the macro slot.
bool writeSize(Expansion &x, CgNode *n, uint32_t lv, CgEscape &e, const char **p) {
  if (e.hasEquals) {
    if (e.equals < 0) {
      clearSelection();
      return true;
    }
    // On a match the line simply goes on, and the selection is kept so that further "Z="
    // conditions can test it. On a mismatch, what the line has already written stays, unlike in
    // dropLine.
    if (cg_emit.zero == static_cast<uint32_t>(e.equals)) {
      x.zMatched = true;
      return true;
    }
    // the rest of the line goes, with its line end (or up to ";")
    while (**p != '\0' && **p != '\n' && **p != ';') ++*p;
    if (**p == '\n') {
      ++*p;
      if (**p == '\b') {
        ++*p;
        // The next template line wants no TAB, but the one from the skipped line is still in the
        // buffer. It is taken back only if nothing was written after it.
        if (cg_emit.line.size() == x.lineBufStart && x.lineBufStart > 0 &&
            cg_emit.line.back() == '\t')
          cg_emit.line.pop_back();
      }
      x.lineStart = *p;
      x.lineBufStart = cg_emit.line.size();
    }
    return false;
  }
  if (e.plus) {
    // Stores the rest of the line unexpanded, with the node and level it has to be expanded for
    // later. Nothing is written, and the text goes on at the line end.
    const char *end = *p;
    while (*end != '\0' && *end != '\n') ++end;
    cg_emit.macro.assign(*p, static_cast<size_t>(end - *p));
    cg_emit.macroNode = n;
    cg_emit.macroLevel = lv;
    *p = end;
    return true;
  }
  if (e.minus) {
    if (cg_emit.macroNode == nullptr) return true;
    // Works on a copy, because the macro's own text may contain a "Z+" that assigns cg_emit.macro
    // while it is being read.
    std::string macro = cg_emit.macro;
    uint16_t z = cg_emit.zero, b = cg_emit.base;
    // Keep or "!" expands the macro without a selection and then restores it. Otherwise the macro
    // sees the current selection and may change it.
    bool cleared = e.keep || e.bang;
    if (cleared) clearSelection();
    expand(cg_emit.macroNode, macro.c_str(), cg_emit.macroLevel);
    if (cleared) {
      cg_emit.zero = z;
      cg_emit.base = b;
    }
    return true;
  }
  uint32_t size = e.selector == 'S' ? typeSize(n->t_type) : sizeOf(n);
  cg_printf("%u", size);
  clearSelection();
  return true;
}

// One escape; false when the rest of the line was skipped or dropped.
bool escape(Expansion &x, CgEscape &e, bool tilde, const char **p) {
  if (e.letter == 'I' && e.selector != 'N') {
    // the frame belongs to the node itself
    alert_msg(msg::bad_which_after_i, e.selector);
    e.selector = 'N';
  }
  uint32_t lv = 0;
  CgNode *n = selected(x, e, &lv);
  if (n == nullptr) return true;
  switch (e.letter) {
    case 'L':
    case 'R':
    case '~':
      writeOperandText(n, lv, e);
      return true;
    case 'G':
    case 'X':
    case 'Y':
      writeRegister(n, lv, e, tilde);
      return true;
    case 'E': {
      // The hook learns through cg_emit which text and node it was called from. The old values are
      // put back afterwards so that an E inside a nested expansion does not disturb the outer one.
      const char *rest = cg_emit.escapeRest;
      CgNode *owner = cg_emit.escapeNode;
      uint32_t ownerLevel = cg_emit.escapeLevel;
      cg_emit.escapeRest = *p;
      cg_emit.escapeNode = x.node;
      cg_emit.escapeLevel = x.level;
      uint32_t z = mach_templateEscape(n, static_cast<uint32_t>(e.hasNumber ? e.number : 0),
                                       cg_emit.zero, lv);
      cg_emit.escapeRest = rest;
      cg_emit.escapeNode = owner;
      cg_emit.escapeLevel = ownerLevel;
      // The hook returns the new selection; 0 also ends the split.
      cg_emit.zero = static_cast<uint16_t>(z);
      if (z == 0) cg_emit.base = 0;
      return true;
    }
    case 'I':
      writeFrame(n, e);
      return true;
    case 'N':
      writeLabel(n);
      clearSelection();
      return true;
    case 'Z':
      return writeSize(x, n, lv, e, p);
    default:
      break;
  }
  // Reached only by the letters not finished above. L, R and "~" call escapeNumber themselves, and
  // a second call would apply the split twice: "1/2" would leave base 4 instead of 2.
  int64_t number = escapeNumber(e);
  int64_t z = cg_emit.zero + number;
  bool clear = !e.keep;
  switch (e.letter) {
    case 'A': {
      char c = mach_arithLetter(n);
      if (c != '\0') cg_putc(c);
      break;
    }
    case 'B':
      if (e.minus) {
        if (!countLine(x, n, static_cast<int64_t>(nodePointeeSize(n)), -1, p)) return false;
      } else {
        cg_printf("%u", nodePointeeSize(n));
      }
      break;
    // Has three uses: the bit offset of a field, the frame address of a local that is not in a
    // register, and otherwise a byte selection for the next escape. The last one writes nothing,
    // hence clear = false.
    case 'C':
      if (n->t_op == BITFIELD && n->t_bitfield != nullptr) {
        cg_printf("%d", n->t_bitfield->s_bitoff);
      } else if (n->t_op == ID && n->t_sym != nullptr &&
                 (n->t_sym->s_storage == ST_PARAM || n->t_sym->s_storage == ST_AUTO) &&
                 (n->t_sym->s_track & TR_REGCURRENT) == 0) {
        int32_t base = mach_frameBaseOffset(n->t_sym);
        int64_t off = modifierGiven(e) ? 0 : scaled(n, z);
        cg_printf("(%d)+", base);
        cg_printf("%ld", static_cast<long>(n->t_sym->s_offset));
        writeOffset(off);
        // Checks the sum of base, symbol offset and selection, which the text shows as separate
        // terms.
        mach_checkFrameOffset(static_cast<int32_t>(base + n->t_sym->s_offset + off), false);
      } else {
        cg_emit.zero = static_cast<uint16_t>(z + mach_maskByteIndex(n));
        if (cg_emit.base == 0) cg_emit.base = static_cast<uint16_t>(sizeOf(n));
        clear = false;
      }
      break;
    case 'D':
      cg_printf("%d", static_cast<int>(scaled(n, z)));
      clear = !e.bang && !e.keep;
      break;
    // Like D, but the byte offset becomes the new selection instead of being written: unit 1 of 2
    // in a 4-byte node leaves zero 2 and base 0.
    case 'd':
      cg_emit.zero = static_cast<uint16_t>(scaled(n, z));
      cg_emit.base = 0;
      clear = false;
      break;
    case 'H': {
      uint32_t units = cg_emit.base != 0 ? cg_emit.base : 1;
      uint32_t index = cg_emit.base != 0 ? static_cast<uint32_t>(z) : 0;
      cg_puts(mach_bytePrefix(n, index, units));
      clear = true;
      break;
    }
    case 'h':
      clear = true;
      break;
    // Writes nothing; the number is added to the selection, which stays for the next escape.
    case 'K':
    case 'M':
    case 'U':
      cg_emit.zero = static_cast<uint16_t>(z);
      clear = false;
      break;
    case 'O':
      if (n->t_op == OP_SWITCH)
        switchGenerate(n);
      else
        cg_puts(shortName(n->t_op));
      break;
    case 'P': {
      char c = putwsize(nodePointeeSize(n), "P");
      if (c != '\0') cg_putc(c);
      break;
    }
    case 'Q': {
      const char *m =
          mach_opMnemonic(n->t_op, n, e.hasNumber ? static_cast<uint32_t>(e.number) : sizeOf(n));
      cg_puts(m != nullptr ? m : shortName(n->t_op));
      break;
    }
    case 'S':
      writeSymbol(n, e, z);
      break;
    case 'T':
      if (n->t_op == BITFIELD && n->t_bitfield != nullptr) {
        cg_printf("%u", n->t_bitfield->s_bitwidth);
      } else {
        uint64_t v = static_cast<uint64_t>(n->t_val);
        uint32_t pos = constBitPos(v, n);
        // If the value gives no bit position, its complement is tried, which covers a mask with a
        // single clear bit. Positions count from 1 here, with 0 for none, so 4 is written as 3.
        if (pos == 0) pos = constBitPos(~v, n);
        cg_printf("%u", pos > 0 ? pos - 1 : 0);
      }
      break;
    case 'V':
      if (!writeValue(x, n, e, z, p)) return false;
      break;
    case 'W': {
      char c = putwsize(sizeOf(n), "W");
      if (c != '\0') cg_putc(c);
      break;
    }
    default:
      break;
  }
  if (clear) clearSelection();
  return true;
}

// The interpreter loop. Plain characters are copied, and an escape may move the text pointer
// itself to skip, repeat or store part of a line. Calls nest, and they share the output line and
// the selection in cg_emit.
void expand(CgNode *node, const char *text, uint32_t level) {
  if (text == nullptr) return;
  Expansion x{node, level, text, cg_emit.line.size()};
  // The text may start after a TAB the caller wrote; a repeat of its first line has to write that
  // TAB again.
  x.lineTab = !cg_emit.line.empty() && cg_emit.line.back() == '\t';
  const char *p = text;
  for (;;) {
    char c = *p;
    if (c == '\0') {
      // A last line without a line end can repeat too.
      if (repeatLine(x, &p)) continue;
      return;
    }
    if (c == '\n') {
      if (repeatLine(x, &p)) continue;
      cg_flushComment();
      cg_putc('\n');
      ++p;
      startLine(x, &p);
      continue;
    }
    if (c == '\r') {
      cg_flushComment();
      cg_putc(x.zMatched ? '\n' : '\r');
      ++p;
      continue;
    }
    if (c == ' ') {
      // The first blank becomes a TAB, which separates the operation from its operands; later ones
      // stay blanks. The flag is shared with nested texts.
      cg_putc(cg_emit.blankSeen ? ' ' : '\t');
      cg_emit.blankSeen = true;
      ++p;
      continue;
    }
    // Ends this expansion at once, without the repeat check made at a line end. Only the current
    // text ends; a caller that is expanding an outer text goes on.
    if (c == ';') {
      if (p[1] == ';') cg_putc(';');
      return;
    }
    if (c == '`') {
      cg_putc(';');
      ++p;
      continue;
    }
    bool tilde = false;
    if (c == '~') {
      if (p[1] == '~') {
        cg_putc('~');
        p += 2;
        continue;
      }
      // Before G, X or Y the tilde selects the register name from mach_regName. A lone "~" falls
      // through and is parsed as an escape of its own.
      if (p[1] == 'G' || p[1] == 'X' || p[1] == 'Y') {
        tilde = true;
        ++p;
      }
    }
    CgEscape e;
    const char *end = cg_isEscapeLetter(*p) ? cg_parseEscape(p, &e) : nullptr;
    if (end == nullptr) {
      cg_putc(static_cast<unsigned char>(*p));
      ++p;
      continue;
    }
    // Set before the call, since the escape may move p further. Its result can be ignored here
    // because p already shows what was skipped.
    p = end;
    escape(x, e, tilde, &p);
  }
}

}  // namespace

CgNode *cg_escapeNode(CgNode *node, uint32_t level, const CgEscape &e, uint32_t *outLevel) {
  CgNode *n = node;
  uint32_t lv = level;
  // One step back is the level below in the same node, or from level 0 the last level of the left
  // operand. From level 2, L gives level 1 of the same node.
  auto previous = [&]() {
    if (n == nullptr) return;
    if (lv > 0) {
      --lv;
    } else {
      n = n->t_left;
      lv = n != nullptr ? lastLevel(n) : 0;
    }
  };
  auto right = [&]() {
    if (n == nullptr) return;
    n = n->t_right;
    lv = n != nullptr ? lastLevel(n) : 0;
  };
  // Without a selector the letter selects by itself, which is how a plain L or R reaches an
  // operand.
  char s = e.selector == 0 ? e.letter : e.selector;
  if (s == 'L') {
    previous();
  } else if (s == 'R') {
    right();
  } else if (s == 'J') {
    for (uint32_t i = 0; i < e.jpathLen; ++i) e.jpath[i] == '0' ? previous() : right();
  }
  *outLevel = lv;
  // Null when the path leaves the tree.
  return n;
}

void cg_expandTemplate(CgNode *node, const char *text, int32_t level) {
  DB_ASSERT(level >= 0);
  if (node == nullptr || level < 0) return;
  expand(node, text, static_cast<uint32_t>(level));
}

// ---------------------------------------------------------------------------
// Writing a labelled tree

namespace {

// Writes first and then second, keeping the result of first on the stack meanwhile if it is marked
// NF_SAVED. The register is read only after first is written, because writing can replace t_ret
// with a newly allocated temporary.
void emitWithSave(CgNode *first, CgNode *second) {
  bool save = first != nullptr && (first->t_flag & NF_SAVED) != 0;
  cg_emitNode(first);
  if (save) mach_pushReg(first->t_nlevel > 0 ? first->t_ret[first->t_nlevel - 1] : 0);
  cg_emitNode(second);
  if (save) mach_popReg(first->t_nlevel > 0 ? first->t_ret[first->t_nlevel - 1] : 0);
}

// The pointer variable whose target a call through a pointer is.
CgSymbol *pointerOf(CgNode *fnOperand) {
  // The address recorded with the point comes first; the identifier below the indirection is the
  // fallback.
  CgPoint *p = fnOperand->t_point;
  if (p != nullptr && p->p_addr != nullptr && p->p_addr->p_sym != nullptr) return p->p_addr->p_sym;
  CgNode *inner = fnOperand->t_left;
  return inner != nullptr && inner->t_op == ID ? inner->t_sym : nullptr;
}

}  // namespace

// Writes the operands, then the node's own levels from 0 up, then the operands' post-templates.
// The code of a node thus follows the code that produces its operands.
void cg_emitNode(CgNode *node) {
  if (node == nullptr) return;
  // Taken before the operands so that a call can tell how many bytes its arguments pushed.
  uint32_t pushStart = cg_run.incstack;
  CgNode *l = node->t_left, *r = node->t_right;
  // operands
  if (node->t_op == CALLARGS && node->t_list != nullptr) {
    std::vector<CgNode *> saved;
    // Arguments are written in list order and saved results stay pushed until the last one is
    // done. The pops run backwards because the stack returns the last push first.
    for (uint32_t i = 0; i < vec_size(node->t_list); ++i) {
      CgNode *e = static_cast<CgNode *>(vec_elementAt(node->t_list, i));
      cg_emitNode(e);
      if (e->t_flag & NF_SAVED) {
        mach_pushReg(e->t_nlevel > 0 ? e->t_ret[e->t_nlevel - 1] : 0);
        saved.push_back(e);
      }
    }
    for (auto it = saved.rbegin(); it != saved.rend(); ++it)
      mach_popReg((*it)->t_nlevel > 0 ? (*it)->t_ret[(*it)->t_nlevel - 1] : 0);
    cg_emitNode(l);
  } else if (l != nullptr && r != nullptr) {
    bool logical = node->t_op == OP_ANDAND || node->t_op == OP_OROR;
    if (node->t_flag & NF_LEFTFIRST) {
      cg_emitNode(l);
      // The right side of "&&" or "||" may not run. Afterwards only what holds both before it and
      // after it may be believed, hence the meet of the two states.
      CgState before = trackedState;
      bool save = (l->t_flag & NF_SAVED) != 0;
      if (save) mach_pushReg(l->t_nlevel > 0 ? l->t_ret[l->t_nlevel - 1] : 0);
      cg_emitNode(r);
      if (save) mach_popReg(l->t_nlevel > 0 ? l->t_ret[l->t_nlevel - 1] : 0);
      if (logical) {
        CgStatePair m =
            state_meet(before.known, before.values, trackedState.known, trackedState.values);
        trackedState.known = m.known;
        trackedState.values = m.values;
      }
    } else if (node->t_op == COLON) {
      // both arms start from the state before the right one
      CgState before = trackedState;
      uint16_t temps = cg_run.tempBytes;
      bool tempResult = node->t_nlevel > 0 && node->t_alloc[0] == CG_TEMPREG;
      cg_emitNode(r);
      bool save = (r->t_flag & NF_SAVED) != 0;
      if (save) mach_pushReg(r->t_nlevel > 0 ? r->t_ret[r->t_nlevel - 1] : 0);
      CgState afterRight = trackedState;
      trackedState = before;
      // The left arm allocates from the same temporary offset as the right one did, as only one of
      // the two arms runs.
      if (tempResult) cg_run.tempBytes = temps;
      cg_emitNode(l);
      if (save) mach_popReg(r->t_nlevel > 0 ? r->t_ret[r->t_nlevel - 1] : 0);
      CgStatePair m =
          state_meet(afterRight.known, afterRight.values, trackedState.known, trackedState.values);
      trackedState.known = m.known;
      trackedState.values = m.values;
    } else {
      // Without NF_LEFTFIRST the right operand is written first.
      emitWithSave(r, l);
    }
  } else {
    cg_emitNode(l != nullptr ? l : r);
  }
  // the node itself
  clearSelection();
  if (node->t_op == OP_ASM) {
    nodeEmitAsm(node);
    return;
  }
  if (isCall(node)) {
    // Start minus now: 6 bytes pushed by the arguments give -6, which V reads in the call's
    // template.
    node->t_val = static_cast<int64_t>(static_cast<int32_t>(pushStart - cg_run.incstack));
    CgNode *fn = node->t_left;
    CgSymbol *callee = node->t_funptr;
    if (!cg_run.codeOutputOff && fn != nullptr && fn->t_op == STAR && callee != nullptr &&
        (callee->s_flags & SF_FAKE) && (callee->s_flags & ABSADDR) && callee->s_absaddr == 0) {
      CgSymbol *ptr = pointerOf(fn);
      if (ptr != nullptr && (ptr->s_track & TR_OUTSIDE) == 0)
        alert_msgOnce(msg::function_pointer_is_never_assigned_a, symSourceName(ptr));
    }
  }
  for (uint32_t i = 0; i < node->t_nlevel; ++i) {
    if (node->t_alloc[i] >= CG_TEMPREG) {
      // the temporary is counted even while nothing is written; the class
      // stays in the level for a later real writing of the same labelling
      uint32_t t = cg_allocTemp(node, node->t_alloc[i]);
      if (!cg_run.codeOutputOff) {
        bool retWasTemp = node->t_ret[i] >= CG_TEMPREG;
        node->t_alloc[i] = t;
        if (retWasTemp) {
          // The node is cut to i + 1 levels for the moment, so that level i is the last one when
          // cg_resultReg looks at it.
          uint32_t saved = node->t_nlevel;
          node->t_nlevel = i + 1;
          node->t_ret[i] = cg_resultReg(node);
          node->t_nlevel = saved;
        }
      }
    }
    // a scratch temporary is taken above everything the operands hold, so
    // the rule's own bytes never share a location with a live value
    if (node->t_scratch[i] >= CG_TEMPREG) {
      uint32_t t = cg_allocTemp(node, node->t_scratch[i]);
      if (!cg_run.codeOutputOff) node->t_scratch[i] = t;
    }
    const CgPattern &p = pat(static_cast<uint32_t>(node->t_pattern[i]));
    // A level without code writes nothing, but its temporaries have already been counted above.
    if (p.code == nullptr || *p.code == '\0') continue;
    if (p.flags & PAT_NOTABLE)
      alert_msg(msg::notable_code_sequence_candidate_suitable_for,
                static_cast<uint32_t>(node->t_pattern[i]));
    // The call state is noted just before the text of level 0 and applied just after it, so that
    // it is not applied again for higher levels.
    if (i == 0) state_noteCallEntry(node);
    if (strncmp(p.code, "#error", 6) == 0) {
      alert_msg(msg::match_error, p.code);
      continue;
    }
    const char *text = p.code;
    if (*text == '\b')
      ++text;
    else
      cg_putc('\t');
    cg_expandTemplate(node, text, static_cast<int32_t>(i));
    cg_flushComment();
    cg_endLine();
    if (i == 0) state_applyCallExit(node);
  }
  // the operands' post-templates, in reverse evaluation order
  if (l != nullptr && r != nullptr) {
    // Without NF_LEFTFIRST the right operand was written first, so the left one's post-templates
    // come first here.
    if (node->t_flag & NF_LEFTFIRST) {
      cg_emitDeferred(r);
      cg_emitDeferred(l);
    } else {
      cg_emitDeferred(l);
      cg_emitDeferred(r);
    }
  } else if (l != nullptr || r != nullptr) {
    cg_emitDeferred(l != nullptr ? l : r);
  }
  DB_ASSERT(cg_emit.zero == 0 && cg_emit.base == 0);
  clearSelection();
}

// Goes from the last level down to 0, the reverse of the order in which cg_emitNode wrote them.
// The parent calls this after its own code.
void cg_emitDeferred(CgNode *node) {
  if (node == nullptr) return;
  for (uint32_t i = node->t_nlevel; i-- > 0;) {
    const CgPattern &p = pat(static_cast<uint32_t>(node->t_pattern[i]));
    if (p.postTemplate == nullptr || *p.postTemplate == '\0') continue;
    cg_putc('\t');
    cg_expandTemplate(node, p.postTemplate, static_cast<int32_t>(i));
    cg_flushComment();
    cg_endLine();
  }
}

// ---------------------------------------------------------------------------
// Floating constants

uint32_t cg_floatToTarget(uint32_t size, bool keepNegZero, double value) {
  // Narrowed to single precision first; the 3-byte form is then rounded from those bits.
  float f = static_cast<float>(value);
  uint32_t bits;
  memcpy(&bits, &f, sizeof bits);
  uint32_t sign = bits >> 31, exponent = (bits >> 23) & 0xFF, mantissa = bits & 0x7FFFFF;
  // In the 4-byte form values with a zero exponent, denormals included, become 0. A negative one
  // keeps its sign bit if keepNegZero asks for it.
  if (size == 4 && keepNegZero && sign != 0 && exponent == 0) return 0x80000000u;
  if (size == 4 && exponent == 0) return 0;
  if ((bits & 0x7FFFFF80u) == 0) return 0;
  if (size != 3) return bits;
  uint32_t m;
  // Rounding adds half of the 8 dropped bits. From 0x7FFF80 on this would carry out of the
  // mantissa, so the exponent goes up and the mantissa becomes 0. With exponent 255 there is no
  // room, and the largest pattern is returned with the sign.
  if (mantissa > 0x7FFF7F) {
    if (exponent == 255) return (sign << 23) | 0x7FFFFF;
    ++exponent;
    m = 0;
  } else {
    m = (mantissa + 0x80) >> 8;
  }
  // 1 sign, 8 exponent and 15 mantissa bits: 1.0 has exponent 127 and gives 0x3F8000, and -2.0
  // gives 0xC00000.
  return (sign << 23) | (exponent << 15) | m;
}

// ---------------------------------------------------------------------------
// Rewrite-rule texts

namespace {

CgNode *substTarget(CgNode *node, char which) {
  if (which == 'L') return node->t_left;
  if (which == 'R') return node->t_right;
  return node;
}

// The basic type name W9 writes.
const char *basicTypeName(CgNode *n) {
  CgType *t = typeUnqual(n->t_type);
  while (t != nullptr && t->t_item == T_QUAL) t = t->t_sub;
  // An enumeration is written as the basic type of its size and signedness, a pointer or structure
  // as the unsigned one of its size.
  if (t != nullptr && t->t_item == T_ENUM) t = typeFindBasic(typeSize(t), typeArith(t));
  if (t != nullptr && (t->t_item == T_PTR || t->t_item == T_STRUCT))
    t = typeFindBasic(typeSize(t), ARITH_UNSIGNED);
  CgType *tt = t;
  DB_ASSERT(tt != NULL && tt->t_item == T_BASIC);
  return tt != nullptr && tt->t_item == T_BASIC && tt->t_name != nullptr ? tt->t_name : "";
}

// Reads a letter, an optional digit and the operand L, R or N, as in "W9L". On true *pp has moved
// past it; on false it is unchanged and the caller copies the text as it stands.
bool substLetter(std::string &out, CgNode *node, const char **pp) {
  const char *p = *pp;
  char letter = *p;
  if (strchr("ACNOQTWZ", letter) == nullptr) return false;
  int digit = -1;
  const char *q = p + 1;
  if (*q >= '0' && *q <= '9') digit = *q++ - '0';
  if (*q != 'L' && *q != 'N' && *q != 'R') return false;
  CgNode *n = substTarget(node, *q);
  *pp = q + 1;
  // An absent operand still uses up the escape and adds nothing.
  if (n == nullptr) return true;
  char buf[64];
  switch (letter) {
    case 'A': {
      char c = mach_arithLetter(n);
      if (c != '\0') out += c;
      break;
    }
    case 'C':
      if (digit == 9) {
        alert_msg(msg::can_t_generate_code_for_this);
        break;
      }
      if (n->t_op == BITFIELD && n->t_bitfield != nullptr)
        out += std::to_string(n->t_bitfield->s_bitoff);
      break;
    case 'N':
      // Uses the same tag and counter as writeLabel, so rule texts and templates name the same
      // label for a node.
      if (n->t_tag == 0) n->t_tag = ++cg_emit.labelCounter;
      out += std::to_string(n->t_tag);
      break;
    case 'O':
      out += digit == 9 ? PcodeTokenTable[n->t_op < OP_COUNT ? n->t_op : 0] : shortName(n->t_op);
      break;
    case 'Q': {
      const char *m = mach_opMnemonic(n->t_op, n, sizeOf(n));
      out += m != nullptr ? m : shortName(n->t_op);
      break;
    }
    case 'T':
      if (n->t_op == BITFIELD && n->t_bitfield != nullptr)
        out += std::to_string(n->t_bitfield->s_bitwidth);
      break;
    case 'W':
      if (digit == 9) {
        out += basicTypeName(n);
      } else if (digit != 3) {
        char c = putwsize(sizeOf(n), "W");
        if (c != '\0') out += c;
      }
      break;
    case 'Z':
      snprintf(buf, sizeof buf, "%u", sizeOf(n));
      out += buf;
      break;
    default:
      break;
  }
  return true;
}

}  // namespace

// The result points into cg_emit.substitution and is overwritten by the next call, so a caller
// that keeps it must copy it. A null text gives an empty string.
const char *cg_substituteText(CgNode *node, const char *text) {
  std::string &out = cg_emit.substitution;
  out.clear();
  if (text == nullptr) return out.c_str();
  for (const char *p = text; *p != '\0';) {
    char c = *p;
    if (c == '`') {
      // a type token: copied as it stands, but for a basic-type name (W9)
      out += *p++;
      if (!substLetter(out, node, &p)) {
        while (*p != '\0' && *p != ' ' && static_cast<unsigned char>(*p) >= 0x20) out += *p++;
      }
      continue;
    }
    if (c == ',' && p[1] == ',') {
      out += ';';
      p += 2;
      continue;
    }
    // The lower-case letter is how a text writes a capital that is not to be read as an escape:
    // "-cL" comes out as "-CL" and not as "-" followed by letter C for the left operand.
    if (strchr("$&*-:", c) != nullptr && p[1] >= 'a' && p[1] <= 'z') {
      out += c;
      out += static_cast<char>(p[1] - 'a' + 'A');
      p += 2;
      continue;
    }
    if (substLetter(out, node, &p)) continue;
    out += c;
    ++p;
  }
  return out.c_str();
}

void cg_emitRegName(uint32_t reg, bool useHook) {
  cg_puts(useHook ? mach_regName(reg) : regDescName(reg));
}

// Adds the registers a call may change to the bitset behind set and returns the node unchanged.
// Nodes that are not calls, and callees that are neither a named function nor an indirection, add
// nothing.
CgNode *cg_callClobbers(void *set, CgNode *node, bool conditional, bool control, bool valueUsed) {
  (void)conditional;
  (void)control;
  (void)valueUsed;
  bitset **regs = static_cast<bitset **>(set);
  if (node == nullptr || !isCall(node) || node->t_left == nullptr) return node;
  CgNode *fn = node->t_left;
  if (fn->t_op == ID && fn->t_sym != nullptr) {
    CgSymbol *callee = fn->t_sym;
    uint32_t level = levelFromMask(cg_run.curIntLevel);
    // A function may have one copy per interrupt level, each with its own register set. Without an
    // entry for the current level the function's own set is used.
    if (callee->s_copies != nullptr && level < vec_size(callee->s_copies)) {
      CgSymbol *instance = static_cast<CgSymbol *>(vec_elementAt(callee->s_copies, level));
      if (instance != nullptr) callee = instance;
    }
    bitset_union(regs, callee->s_regs);
  } else if (fn->t_op == STAR) {
    // what earlier calls of the tree destroy stays in the set
    bitset_union(regs,
                 fn->t_point != nullptr ? pointRegsUsed(fn->t_point) : reg_classSet(CG_ALLREG));
  }
  return node;
}
