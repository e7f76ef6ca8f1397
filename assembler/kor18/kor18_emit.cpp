#include "kor18_emit.h"

#include <algorithm>
#include <cstring>

#include "alert.h"
#include "asmconfig.h"
#include "asmemit.h"
#include "asmmain.h"
#include "asmstate.h"
#include "cfgdata.h"
#include "chipinfo.h"
#include "kor18_keywords.h"
#include "kor18_listing.h"
#include "kor18_nodes.h"
#include "kor18_sfr.h"
#include "kor18_tokens.h"
#include "msgids.h"
#include "nodes.h"
#include "objfmt.h"
#include "objout.h"
#include "stringcache.h"
#include "symtab.h"
#include "zvdebug.h"

Kor18EmitState kor18_emit;

bool kor18_extendedData() { return chip_has_arch(CHIP_ARCH_KOR18X); }

// ---------------------------------------------------------------------------
// Values

namespace {

uint64_t U(int64_t v) { return static_cast<uint64_t>(v); }

AsmSymbol *currentPsect() { return asm_symtab.current; }

uint8_t deltaOf(const AsmSymbol *psect) {
  return psect && psect->s_psect && psect->s_psect->p_delta ? psect->s_psect->p_delta : 1;
}

// Where a code address lies as seen from an instruction of psect `psect`.
struct Target {
  AsmExpr value;       // the resolved operand
  bool known = false;  // its distance is known: in this psect, or a constant in an absolute psect
  bool here = false;   // relative to this psect
  int64_t bytes = 0;   // its byte offset when known
};

Target targetOf(const AsmExpr &operand, const AsmNode *node, bool emitting) {
  Target t;
  t.value = asm_resolveOperand(operand, node, emitting);
  AsmSymbol *psect = node->op_psect;
  int64_t delta = deltaOf(psect);
  if (expr_isConst(t.value)) {
    t.known = psect && psect_is_absolute(psect);
    t.bytes = static_cast<int64_t>(U(t.value.v_offs) * U(delta));
  } else if (asm_isPsectRelative(t.value, psect)) {
    t.known = t.here = true;
    t.bytes = static_cast<int64_t>(U(t.value.v_offs) * U(delta));
  }
  return t;
}

bool within(int64_t v, int64_t lo, int64_t hi) { return v >= lo && v <= hi; }

// The distance in bytes from the word after position `at` to the target.
int64_t distance(const Target &t, uint32_t at) { return t.bytes - (int64_t{at} + 2); }

// Sizes of the forms.
enum : uint32_t { ONE_WORD = 2, TWO_WORDS = 4, THREE_WORDS = 6 };

bool hashLine(const AsmNode *n) { return (n->op_flags & ASM_OP_HASH) != 0; }
bool leftAlone(const AsmNode *n) {
  return (n->op_flags & (uint32_t{ASM_OP_HASH} | uint32_t{K18_OP_NOOPT})) != 0;
}
bool fastCall(const AsmNode *n) { return (n->op_subop & K18_FAST_CALL) != 0; }

// Whether goto/ljmp and call/fcall may take their one-word form: only when
// optimising, for a node the optimiser may change, with a target within
// reach of bra and rcall.
bool shortJump(const AsmNode *n, uint32_t at) {
  if (!asm_settings.optimise || leftAlone(n)) return false;
  Target t = targetOf(n->op_expr1, n, false);
  return t.known && within(distance(t, at), -2048, 2047);
}

uint32_t conditionalBranchSize(const AsmNode *n, uint32_t at) {
  if (asm_settings.noTransform || hashLine(n)) return ONE_WORD;
  Target t = targetOf(n->op_expr1, n, false);
  int64_t d = distance(t, at);
  if (t.known && within(d, -256, 255)) return ONE_WORD;
  if (t.here && within(d, -2044, 2043)) return TWO_WORDS;
  return THREE_WORDS;
}

// Both operands of a movff are constant addresses below 0x1000, or both lie
// in psects given the lowdata flag: the two-word form reaches them.
bool lowAddress(const AsmExpr &v) {
  if (expr_isConst(v)) return v.v_offs >= 0 && v.v_offs < 0x1000;
  return v.v_rtype == EXPR_PSECT && v.v_sym && v.v_sym->s_psect && v.v_sym->s_psect->p_lowData;
}

bool movffIsLong(const AsmNode *n) {
  if (!kor18_extendedData()) return false;
  AsmExpr s = asm_resolveOperand(n->op_expr1, n, false);
  AsmExpr d = asm_resolveOperand(n->op_expr2, n, false);
  bool constants = expr_isConst(s) && expr_isConst(d);
  bool lowPsects = !expr_isConst(s) && !expr_isConst(d);
  return !((constants || lowPsects) && lowAddress(s) && lowAddress(d));
}

bool nop2IsTwoNops() { return (kor18_emit.errata & K18_ERRATA_NO_BRANCH_NOP) != 0; }

int64_t constantOperand(const AsmExpr &e, const AsmNode *n) {
  AsmExpr v = asm_resolveOperand(e, n, false);
  return expr_isConst(v) ? v.v_offs : 0;
}

// The units a ds reserves: a count the parser refused (negative or not a
// constant, already reported) reserves none.
uint64_t reservedUnits(const AsmNode *n) {
  int64_t count = constantOperand(n->op_expr1, n);
  return count > 0 ? static_cast<uint64_t>(count) : 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// Sizing

namespace {

// How a node moves the position: the bytes it takes, or a new position.
struct Step {
  uint32_t size = 0;
  bool setsPosition = false;  // org
  uint64_t position = 0;
};

// The bytes an instruction takes at byte position `at`: the words of its
// format, or the form sizing chooses; false for a node that is no
// instruction.
bool instructionSize(const AsmNode *n, uint32_t at, uint32_t &size) {
  const Kor18FormatInfo &f = kor18_formatInfo(n->op_type);
  switch (f.fi_format) {
    case K18F_COND_BRANCH:
      size = conditionalBranchSize(n, at);
      return true;
    case K18F_JUMP:
      size = shortJump(n, at) ? ONE_WORD : TWO_WORDS;
      return true;
    case K18F_CALL:
      size = !asm_settings.noTransform && !fastCall(n) && shortJump(n, at) ? ONE_WORD : TWO_WORDS;
      return true;
    case K18F_MOVE_FF:
      size = movffIsLong(n) ? THREE_WORDS : TWO_WORDS;
      return true;
    case K18F_CONTROL:
      size = n->op_subop == K18_NOP2_WORD && nop2IsTwoNops() ? TWO_WORDS : ONE_WORD;
      return true;
    default:
      size = f.fi_words * ONE_WORD;
      return f.fi_words != 0;
  }
}

Step sizeOf(AsmNode *n, uint32_t at) {
  Step s;
  if (instructionSize(n, at, s.size)) return s;
  uint8_t delta = deltaOf(n->op_psect);
  switch (n->op_type) {
    case K18_IDENT:
    case K18_INTEGER:
    case K18_EQU:
    case K18_SET:
    case K18_MESSG:
    case K18_INCLUDE:
    case K18_TITLE:
    case K18_SUBTITLE:
    case K18_IF:
    case K18_ELSIF:
    case K18_ELSE:
    case K18_ENDIF:
    case K18_ENDM:
      return s;
    case K18_DB:
      s.size = static_cast<uint32_t>(n->op_data.size() * n->op_subop);
      return s;
    case K18_DS:
      s.size = static_cast<uint32_t>(reservedUnits(n) * delta);
      return s;
    case K18_ORG:
      s.setsPosition = true;
      s.position = n->op_arg * delta;
      return s;
    case K18_ALIGN: {
      uint64_t a = n->op_arg ? n->op_arg : 1;
      s.size = static_cast<uint32_t>((a - at % a) % a);
      return s;
    }
    default:
      asm_setNodePosition(n);
      alert_msg(msg::unknown_operator_in_size_psect, static_cast<unsigned>(n->op_type));
      return s;
  }
}

// One pass over the list; true when a node's position changed.
bool sizingPass(AsmSymbol *psect, bool growOnly, uint64_t &top, bool &boundSet, uint64_t &bound) {
  AsmPsect &p = *psect->s_psect;
  bool changed = false;
  bool spaceSeen = false;
  uint64_t pos = 0;
  boundSet = false;
  bound = 0;
  bool absolute = psect_is_absolute(psect);
  uint8_t delta = deltaOf(psect);
  for (AsmNode *n = node_first(p.p_list); !node_isEnd(n); n = n->next) {
    if (n->op_flags & ASM_OP_EXCLUDED) continue;
    uint32_t at = static_cast<uint32_t>(pos);
    if (n->op_addr != at) changed = true;
    n->op_addr = at;
    if (n->op_type == K18_IDENT && n->op_label) {
      int64_t units = static_cast<int64_t>(pos / delta);
      n->op_label->s_value = absolute ? expr_const(units) : expr_psectRel(psect, units);
    }
    Step s = sizeOf(n, at);
    if (s.setsPosition) {
      n->op_size = 0;
      pos = s.position;
      if (!spaceSeen && (!boundSet || pos < bound)) {
        bound = pos;
        boundSet = true;
      }
      continue;
    }
    uint32_t size = growOnly ? std::max(s.size, n->op_size) : s.size;
    n->op_size = size;
    if (size && !spaceSeen) {
      if (!boundSet || pos < bound) bound = pos;
      boundSet = true;
      spaceSeen = true;
    } else if (size && pos < bound) {
      bound = pos;
    }
    pos += size;
  }
  top = pos;
  return changed;
}

}  // namespace

void size_psect(AsmSymbol *psect) {
  asm_sizePsect(psect, kor18_emit.freePasses, [psect](bool growOnly, AsmSizing &found) {
    return sizingPass(psect, growOnly, found.top, found.boundSet, found.bound);
  });
}

// ---------------------------------------------------------------------------
// The field emitter

void add_reloc(uint32_t base, const AsmExpr *operand, unsigned bytes, unsigned width) {
  DB_ASSERT(bytes != 0);
  if (bytes == 0) return;
  if (obj_textRoom() < bytes) text_restart(false);
  uint64_t word = base;
  if (operand && width) {
    uint64_t fieldMask = width >= 64 ? ~uint64_t{0} : (uint64_t{1} << width) - 1;
    int64_t value;
    if (expr_isConst(*operand)) {
      value = operand->v_offs;
    } else {
      asm_relocateField(*operand, width, value);
    }
    bool above = width < 64 && (U(value) >> width) != 0;
    if (value >= 0 && above && !chip_in_sfr_common(U(value)))
      alert_msg(msg::truncation_of_operand_value_0x_to, static_cast<unsigned long long>(value),
                static_cast<int>(width));
    word += U(value) & fieldMask;
  }
  if (kor18_listCapturing())
    kor18_listRecord(base, static_cast<uint32_t>(word), operand, bytes, width);
  uint8_t out[8];
  for (unsigned i = 0; i < bytes && i < sizeof out; ++i)
    out[i] = static_cast<uint8_t>(word >> (8 * i));
  obj_emitBytes(std::span<const uint8_t>(out, std::min<size_t>(bytes, sizeof out)));
}

// ---------------------------------------------------------------------------
// Encodings

namespace {

// One word with a field filled by a resolved value.
void word(uint32_t base, const AsmExpr &value, unsigned width) {
  add_reloc(base, &value, ONE_WORD, width);
}
void plainWord(uint32_t base) { add_reloc(base, nullptr, ONE_WORD, 0); }

AsmExpr operand(const AsmExpr &e, const AsmNode *n) { return asm_resolveOperand(e, n, true); }

uint32_t accessBit(const AsmNode *n) { return n->op_access == K18_ACCESS_ACCESS ? 0 : 0x100; }
uint32_t destinationBit(const AsmNode *n) { return n->op_dest == K18_DEST_F ? 0x200 : 0; }

// The file-register operand: the indexed-literal form addresses FSR2 plus
// an offset of the access bank's lower part, so the offset must be below 96.
AsmExpr fileOperand(const AsmNode *n) {
  AsmExpr f = operand(n->op_expr1, n);
  if ((n->op_flags & K18_OP_INDEXED) && expr_isConst(f) && f.v_offs >= 96)
    alert_msg(msg::offset_out_of_range);
  return f;
}

// A constant operand outside 0..2^bits-1 is reported once per position.
void unsignedField(const AsmExpr &v, unsigned bits) {
  if (expr_isConst(v) && (v.v_offs < 0 || v.v_offs >= (int64_t{1} << bits)))
    alert_msgOnce(msg::operand_must_be_a_bit_wide_1339, bits, "unsigned");
}

// The current position's address for a relative branch: the word after the
// branch word at byte position `at`.
AsmExpr nextWordAddress(uint32_t at) {
  AsmSymbol *psect = currentPsect();
  int64_t units = static_cast<int64_t>((uint64_t{at} + 2) / deltaOf(psect));
  if (!psect || psect_is_absolute(psect)) return expr_const(units);
  return expr_psectRel(psect, units);
}

// A relative branch word at byte position `at` whose word offset fills
// `width` bits (11 for bra and rcall, 8 for the conditional branches).
void relativeBranch(uint32_t base, const Target &t, uint32_t at, unsigned width) {
  int64_t reach = int64_t{1} << width;  // bytes: half the word range either way
  AsmSymbol *psect = currentPsect();
  bool absolute = psect && psect_is_absolute(psect);
  if (expr_isConst(t.value) && !absolute) {
    alert_msg(msg::relative_branch_call_offset_out_of);
    plainWord(base);
    return;
  }
  if (t.known) {
    int64_t d = distance(t, at);
    if (!within(d, -reach, reach - 1)) alert_msg(msg::relative_branch_call_offset_out_of);
    uint32_t field = static_cast<uint32_t>(U(d / 2) & U(reach - 1));
    plainWord(base | field);
    return;
  }
  // In another psect, or not defined here: the linker works out the word
  // offset.
  AsmExpr offset = asm_binary(EXPR_OP_MINUS, t.value, nextWordAddress(at));
  offset = asm_binary(EXPR_OP_DIV, offset, expr_const(2));
  word(base, offset, width);
}

// goto and call in their two-word form: the word address of the target in
// 20 bits, the low 8 in the first word.
void longJump(uint32_t base, const AsmExpr &target) {
  word(base, asm_mask(asm_shr(target, 1), 255), 8);
  word(K18_NOP_WORD, asm_shr(target, 9), 12);
}

void conditionalBranch(AsmNode *n) {
  uint32_t at = n->op_addr;
  Target t = targetOf(n->op_expr1, n, true);
  uint32_t opcode = n->op_subop;
  uint32_t inverted = opcode ^ 0x100;
  switch (n->op_size) {
    case TWO_WORDS:
      plainWord(inverted | 1);
      relativeBranch(K18_BRA_WORD, t, at + 2, 11);
      return;
    case THREE_WORDS:
      plainWord(inverted | 2);
      longJump(K18_GOTO_WORD, t.value);
      return;
    default:
      relativeBranch(opcode, t, at, 8);
      return;
  }
}

// goto, ljmp (`shortForm` bra) and call, fcall (rcall) as sizing chose.
void jumpOrCall(AsmNode *n, uint32_t shortForm) {
  Target t = targetOf(n->op_expr1, n, true);
  if (n->op_size == ONE_WORD)
    relativeBranch(shortForm, t, n->op_addr, 11);
  else
    longJump(n->op_subop, t.value);
}

void bitInstruction(AsmNode *n) {
  uint32_t base = n->op_subop | accessBit(n);
  AsmExpr f = fileOperand(n);
  AsmExpr bit = operand(n->op_expr2, n);
  if (expr_isConst(bit)) {
    if (bit.v_offs < 0 || bit.v_offs > 7) alert_msg(msg::bad_bit_number);
    word(base | static_cast<uint32_t>((U(bit.v_offs) & 7) << 9), f, 8);
    return;
  }
  write_range_check(bit, expr_const(7), "bit number");
  word(base, asm_plus(asm_shl(asm_mask(bit, 7), 9), asm_mask(f, 255)), 12);
}

// lfsr: the FSR number and the high bits of k in the first word (k<13:10>
// with extended data memory, else k<11:8>), the low bits in the second.
void lfsr(AsmNode *n) {
  uint32_t fsr = (n->op_subop & K18_FSR_NUMBER) >> 4;
  AsmExpr k = operand(n->op_expr2, n);
  AsmExpr high =
      asm_plus(expr_const(fsr << 4), asm_mask(asm_shr(k, kor18_extendedData() ? 10 : 8), 15));
  word(K18_LFSR_WORD, high, 6);
  if (kor18_extendedData())
    word(K18_NOP_WORD, asm_mask(k, 1023), 10);
  else
    word(K18_NOP_WORD, asm_mask(k, 255), 8);
}

// A move between two 14-bit addresses in three words (movffl; movff on a
// device with extended data memory).
void movffl(const AsmExpr &s, const AsmExpr &d) {
  word(K18_MOVFFL_WORD, asm_shr(s, 10), 4);
  word(K18_NOP_WORD, asm_bitOr(asm_shl(asm_mask(s, 1023), 2), asm_mask(asm_shr(d, 12), 3)), 12);
  word(K18_NOP_WORD, asm_mask(d, 4095), 12);
}

// clrw clears W: a clrf of WREG's access address.  The keyword's own word
// would clear the register at access address 0xF3.
uint32_t clrwWord(uint32_t keywordWord) {
  uint64_t wreg = sfr_address_of(SFR_WREG);
  if (!wreg) return keywordWord;
  return K18_CLRF_WORD | static_cast<uint32_t>(wreg & 0xFF);
}

void controlInstruction(AsmNode *n) {
  uint32_t op = n->op_subop;
  if (op == K18_CLRW_WORD) {
    plainWord(clrwWord(op));
  } else if (op == K18_NOP2_WORD) {
    // nop2: two words of no operation, or a branch to the next word.
    if (nop2IsTwoNops()) {
      plainWord(K18_NOP_WORD);
      plainWord(K18_NOP_WORD);
    } else {
      plainWord(K18_BRA_WORD);
    }
  } else {
    plainWord(op);
  }
}

// A literal k of `bits` bits that must fit unsigned.
void unsignedLiteral(uint32_t base, const AsmExpr &e, const AsmNode *n, unsigned bits) {
  AsmExpr k = operand(e, n);
  unsignedField(k, bits);
  word(base, k, bits);
}

// Encodes an instruction node by its format; false for a node that is no
// instruction.
bool emitInstruction(AsmNode *n) {
  uint32_t op = n->op_subop;
  switch (kor18_format(n->op_type)) {
    case K18F_FILE_DEST:
    case K18F_FILE_DEST_SKIP:
      word(op | destinationBit(n) | accessBit(n), fileOperand(n), 8);
      return true;
    case K18F_FILE_MOVE:
    case K18F_FILE_ACCESS:
    case K18F_FILE_COMPARE:
    case K18F_FILE_CLEAR:
      word(op | accessBit(n), fileOperand(n), 8);
      return true;
    case K18F_BIT:
    case K18F_BIT_TEST:
      bitInstruction(n);
      return true;
    case K18F_LITERAL:
      word(op, operand(n->op_expr1, n), 8);
      return true;
    case K18F_COUNT:
      word(op, operand(n->op_expr1, n), 6);
      return true;
    case K18F_BANK:
      word(op, operand(n->op_expr1, n), kor18_extendedData() ? 6 : 4);
      return true;
    case K18F_BANK_SELECT:
      word(K18_MOVLB_WORD, asm_shr(operand(n->op_expr1, n), 8), kor18_extendedData() ? 6 : 4);
      return true;
    case K18F_RETURN:
    case K18F_TABLE:
    case K18F_CONTROL_EXTENDED:
    case K18F_STACK:
    case K18F_PLAIN:
      plainWord(op);
      return true;
    case K18F_CONTROL:
      controlInstruction(n);
      return true;
    case K18F_TRAP:
      plainWord(chip_has_arch(CHIP_ARCH_KOR18XV) ? 0x00C0 : 0x00E0);
      return true;
    case K18F_ADD_FSR: {
      uint32_t fsr = static_cast<uint32_t>(U(constantOperand(n->op_expr1, n)) & 3);
      unsignedLiteral(op | fsr << 6, n->op_expr2, n, 6);
      return true;
    }
    case K18F_STACK_OFFSET:
      unsignedLiteral(op, n->op_expr1, n, 6);
      return true;
    case K18F_STACK_LITERAL:
      unsignedLiteral(op, n->op_expr1, n, 8);
      return true;
    case K18F_LOAD_FSR:
      lfsr(n);
      return true;
    case K18F_MOVE_FF: {
      AsmExpr s = operand(n->op_expr1, n), d = operand(n->op_expr2, n);
      if (n->op_size == THREE_WORDS) {
        movffl(s, d);
      } else {
        word(op, s, 12);
        word(K18_NOP_WORD, d, 12);
      }
      return true;
    }
    case K18F_MOVE_FF_LONG:
      movffl(operand(n->op_expr1, n), operand(n->op_expr2, n));
      return true;
    case K18F_STACK_TO_FILE: {
      AsmExpr zs = operand(n->op_expr1, n);
      unsignedField(zs, 7);
      word(op, asm_mask(zs, 127), 7);
      word(K18_NOP_WORD, operand(n->op_expr2, n), 12);
      return true;
    }
    case K18F_STACK_TO_FILE_LONG: {
      AsmExpr zs = operand(n->op_expr1, n), fd = operand(n->op_expr2, n);
      unsignedField(zs, 7);
      plainWord(op);
      word(K18_NOP_WORD, asm_bitOr(asm_shl(asm_mask(zs, 127), 2), asm_mask(asm_shr(fd, 12), 3)), 9);
      word(K18_NOP_WORD, asm_mask(fd, 4095), 12);
      return true;
    }
    case K18F_STACK_TO_STACK: {
      AsmExpr zs = operand(n->op_expr1, n), zd = operand(n->op_expr2, n);
      unsignedField(zs, 7);
      unsignedField(zd, 7);
      word(op, asm_mask(zs, 127), 7);
      word(K18_NOP_WORD, asm_mask(zd, 127), 7);
      return true;
    }
    case K18F_BRANCH:
      relativeBranch(op, targetOf(n->op_expr1, n, true), n->op_addr, 11);
      return true;
    case K18F_COND_BRANCH:
      conditionalBranch(n);
      return true;
    case K18F_JUMP:
      jumpOrCall(n, K18_BRA_WORD);
      return true;
    case K18F_CALL:
      jumpOrCall(n, K18_RCALL_WORD);
      return true;
    case K18F_NONE:
    case K18F_PAGE_SELECT:  // makes no node
    case K18F_TABLE_MODE:   // makes a node of the table token
      return false;
  }
  return false;
}

void space(AsmNode *n) {
  AsmPsect &p = *currentPsect()->s_psect;
  uint8_t delta = deltaOf(currentPsect());
  text_flush();
  if (n->op_type == K18_ORG)
    p.p_curr = n->op_arg * delta;
  else
    p.p_curr += reservedUnits(n) * delta;
  text_begin();
}

}  // namespace

void emobj(AsmNode *n) {
  if (emitInstruction(n)) return;
  uint32_t op = n->op_subop;
  switch (n->op_type) {
    case K18_DB:
      for (const AsmExpr &item : n->op_data) {
        AsmExpr v = operand(item, n);
        add_reloc(0, &v, op, 8 * op);
      }
      return;
    case K18_DS:
    case K18_ORG:
      space(n);
      return;
    case K18_ALIGN: {
      static const uint8_t zero[1] = {0};
      for (uint32_t i = 0; i < n->op_size; ++i) obj_emitBytes(zero);
      return;
    }
    case K18_IF:
    case K18_ELSIF: {
      AsmExpr c = operand(n->op_expr1, n);
      if (!expr_isConst(c)) write_cond_expr(c);
      return;
    }
    case K18_MESSG:
      if (n->op_subop)
        alert_msg(msg::message_2067, n->op_text ? n->op_text : "");
      else
        alert_msg(msg::message_2066, n->op_text ? n->op_text : "");
      return;
    case K18_ELSE:
    case K18_ENDIF:
    case K18_ENDM:
    case K18_INCLUDE:
    case K18_TITLE:
    case K18_SUBTITLE:
    case K18_EQU:
    case K18_SET:
    case K18_IDENT:
    case K18_INTEGER:
      return;
    default:
      alert_msg(msg::unknown_operator_in_emobj, static_cast<unsigned>(n->op_type));
      return;
  }
}

// ---------------------------------------------------------------------------
// Psects

namespace {

bool directlyEmitted(uint32_t kind) {
  switch (kind) {
    case K18_DS:
    case K18_ENDM:
    case K18_EQU:
    case K18_SET:
    case K18_TITLE:
    case K18_SUBTITLE:
      return true;
    default:
      return false;
  }
}

}  // namespace

void emit_psect(AsmSymbol *psect) {
  obj_beginPsect(psect);
  AsmPsect &p = *psect->s_psect;
  bool lines = p.p_space == 0;
  kor18_emit.lines = {};
  for (AsmNode *n = node_first(p.p_list); !node_isEnd(n); n = n->next) {
    if (n->op_flags & ASM_OP_EXCLUDED) continue;
    asm_setNodePosition(n);
    if (n->op_type != K18_ORG && p.p_curr != n->op_addr) alert_msgOnce(msg::phase_error);
    kor18_listNode(n);
    if (directlyEmitted(n->op_type)) {
      emobj(n);
      continue;
    }
    if (lines) asm_lineEntries(n, psect, kor18_emit.lines);
    if (n->op_type == K18_IDENT || n->op_type == K18_INTEGER) continue;
    emobj(n);
  }
}

void write_psect_size(AsmSymbol *psect) {
  AsmPsect &p = *psect->s_psect;
  if (p.p_space == 0 && p.p_reloc == 2) p.p_top = (p.p_top + 1) & ~uint64_t{1};
  obj_writePsectSize(psect, p.p_space == 1 || p.p_space == 2);
}

void kor18_prepareOutput() {
  for (AsmSymbol *s : asm_symtab.psects)
    if (!s->s_psect->p_delta) s->s_psect->p_delta = 1;
  for (AsmSymbol *s : asm_symtab.psects) asm_checkConditionals(s);
  for (AsmSymbol *s : asm_symtab.psects) size_psect(s);
}

void kor18_writeObject(FILE *out, const char *machine) {
  asm_writeObject(out, machine, emit_psect, write_psect_size);
}

// ---------------------------------------------------------------------------
// Configuration words

namespace {

void beginUnit(const cfg_register *reg) {
  if (!chip_is_idloc_addr(reg->address))
    cfg_set_unit_layout(2, 1, 2);
  else if ((reg->mask & ~uint64_t{0xFF}) == 0)
    cfg_set_unit_layout(1, 1, 1);
  else
    cfg_set_unit_layout(1, 2, 2);
}

// The psect "idloc" or "config" of an address, and the address its org
// takes there.  A psect made here is absolute: its orgs are the device's
// addresses.  A psect the source declared without abs is placed by its
// class at the start of the device's area (the driver's start-up source
// declares them so, and writes its own words as offsets from there), so its
// orgs are offsets from the area's start.
AsmSymbol *configPsect(uint64_t address, uint64_t &org) {
  bool idloc = chip_is_idloc_addr(address);
  AsmSymbol *psect = enter_symbol(idloc ? "idloc" : "config", SYM_PSECT);
  AsmPsect &p = *psect->s_psect;
  org = address;
  if (!(psect->s_flags & SYM_GLOBAL) && !p.p_class) {
    psect->s_flags |= SYM_GLOBAL | SYM_OVRLD | SYM_ABS;
    p.p_delta = 1;
    p.p_space = idloc ? 5 : 4;
    p.p_class = enter_symbol(idloc ? "IDLOC" : "CONFIG", SYM_CLASS);
  } else if (!psect_is_absolute(psect) && asm_settings.chip) {
    const mem_range &area = idloc ? asm_settings.chip->c_useridmem : asm_settings.chip->c_cfgmem;
    if (address >= area.lo) org = address - area.lo;
  }
  return psect;
}

void appendNode(AsmSymbol *psect, AsmNode *n) {
  AsmNodeList &list = psect->s_psect->p_list;
  insert_node_after(list.tail.prev, n);
}

void orgAndData(uint64_t address, uint16_t itemSize, int64_t value) {
  uint64_t at = 0;
  AsmSymbol *psect = configPsect(address, at);
  AsmNode *org = new_node();
  org->op_type = K18_ORG;
  org->op_arg = at;
  appendNode(psect, org);
  AsmNode *data = new_node();
  data->op_type = K18_DB;
  data->op_subop = itemSize;
  data->op_data.push_back(expr_const(value));
  appendNode(psect, data);
}

void emitWord(uint64_t address, uint64_t regMask, uint64_t value, bool) {
  orgAndData(address, (regMask & ~uint64_t{0xFF}) ? 2 : 1, static_cast<int64_t>(value));
}

void pad(uint64_t address) { orgAndData(address, 1, 0xFF); }

}  // namespace

void kor18_setEmitHooks() {
  asm_target.cfgBeginUnit = beginUnit;
  asm_target.cfgEmitWord = emitWord;
  asm_target.cfgPad = pad;
}
