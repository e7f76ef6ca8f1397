#include "kor18_track.h"

#include <cstring>

#include "alert.h"
#include "asmemit.h"
#include "asmstate.h"
#include "kor18_keywords.h"
#include "kor18_nodes.h"
#include "kor18_sfr.h"
#include "kor18_tokens.h"
#include "msgids.h"
#include "nodes.h"
#include "symtab.h"

Kor18TrackState kor18_track;

namespace {

// The deepest the next-use walk follows jumps and enters calls, and the
// nodes one walk examines.
constexpr unsigned kMaxDepth = 3;
constexpr unsigned kMaxExamined = 40;

bool isConstAddress(const AsmExpr &e) { return expr_isConst(e) && e.v_offs >= 0; }

// X & 255 stands for X.
const AsmExpr &lowByteOperand(const AsmExpr &e) {
  if (e.v_rtype == EXPR_AND && e.v_left && e.v_right && expr_isConst(*e.v_right) &&
      e.v_right->v_offs == 255 && e.v_offs == 0)
    return *e.v_left;
  return e;
}

bool exprsEqual(const AsmExpr &a, const AsmExpr &b) {
  AsmExpr x = lowByteOperand(a);
  AsmExpr y = lowByteOperand(b);
  return expr_equal(x, y);
}

}  // namespace

bool track_symbolOffset(const AsmExpr &e, const AsmSymbol *&sym, int64_t &offset) {
  if (e.v_rtype == EXPR_SYMBOL && e.v_sym) {
    sym = e.v_sym;
    offset = e.v_offs;
    return true;
  }
  if ((e.v_rtype == EXPR_XOR || e.v_rtype == EXPR_OR) && e.v_offs == 0 && e.v_left && e.v_right &&
      expr_isConst(*e.v_right) && e.v_right->v_offs == 0)
    return track_symbolOffset(*e.v_left, sym, offset);
  return false;
}

namespace {

// Whether a write to `written` may change the register `copy` names.  Two
// different constant addresses, or two different listed core registers,
// are apart; any other pair may be one register under two names (the
// compiled stack overlays the objects of functions), so it may.
bool mayAlias(const Kor18Operand &written, const Kor18Operand &copy) {
  if (track_operandsEqual(written, copy)) return true;
  if (isConstAddress(written.value) && isConstAddress(copy.value))
    return written.value.v_offs == copy.value.v_offs;
  const AsmSymbol *s1 = nullptr, *s2 = nullptr;
  int64_t o1 = 0, o2 = 0;
  if (track_symbolOffset(written.expr, s1, o1) && track_symbolOffset(copy.expr, s2, o2) && s1 == s2)
    return o1 == o2;
  return true;
}

bool isDestW(const AsmNode *n) { return n->op_dest == K18_DEST_W; }
AsmExpr value1(const AsmNode *n) { return track_value(n, 1); }
AsmExpr value2(const AsmNode *n) { return track_value(n, 2); }
bool usesWreg(const AsmNode *n) {
  AsmExpr v = value1(n);
  return is_wreg(v) || is_plusw(v);
}
bool banked(const AsmNode *n) {
  if (n->op_kind1 != ASM_OPND_FILE) return true;
  if (n->op_access == K18_ACCESS_BANKED) return true;
  if (n->op_access == K18_ACCESS_ACCESS) return false;
  AsmExpr v = value1(n);
  return !(isConstAddress(v) && chip_in_access_bank(static_cast<uint64_t>(v.v_offs)));
}
bool isStatusBit(const AsmNode *n, int64_t bit) {
  AsmExpr b = value2(n);
  return is_status(value1(n)) && expr_isConst(b) && b.v_offs == bit;
}
int64_t flagBit(Kor18Reg r) { return r == K18R_C ? 0 : r == K18R_Z ? 2 : 4; }
bool isFlag(Kor18Reg r) { return r == K18R_C || r == K18R_Z || r == K18R_N; }

// What one node does with the register asked about.
enum Effect : uint8_t {
  E_USE,    // read: the answer is 1
  E_KILL,   // written first: 0, unless the node may be skipped
  E_SKIP,   // the next node may be skipped
  E_GOON,   // neither: the next node, not after a skip
  E_PASS,   // no instruction: the next node, the skip state kept
  E_JUMP,   // a jump or call: the walk decides
  E_OTHER,  // a kind the walk does not know
};

// The effect of the non-jump nodes on each register.
Effect effectOf(Kor18Reg r, const AsmNode *n) {
  uint16_t op = n->op_subop;
  bool flag = isFlag(r);
  switch (n->op_type) {
    case K18_SUBWF:
    case K18_ANDWF:
    case K18_ADDWF:
      if (r == K18R_C) {
        if (op == K18_OPC_ADDWFC || op == K18_OPC_SUBWFB || op == K18_OPC_SUBFWB) return E_USE;
        if (op == K18_OPC_ADDWF || op == K18_OPC_SUBWF) return E_KILL;
        return E_GOON;
      }
      if (flag) return E_KILL;
      if (r == K18R_W) return E_USE;
      return banked(n) ? E_USE : E_GOON;
    case K18_MOVF:
    case K18_SWAPF:
    case K18_RLCF:
      if (r == K18R_C)
        return (op == K18_OPC_RLCF || op == K18_OPC_RRCF) && n->op_type == K18_RLCF ? E_USE
                                                                                    : E_GOON;
      if (flag) return E_GOON;
      if (r == K18R_W) return usesWreg(n) ? E_USE : isDestW(n) ? E_KILL : E_GOON;
      return banked(n) ? E_USE : E_GOON;
    case K18_BCF:
      if (flag) {
        if (!isStatusBit(n, flagBit(r))) return E_GOON;
        return op == K18_OPC_BTG ? E_USE : E_KILL;
      }
      if (r == K18R_W) return usesWreg(n) ? E_USE : E_GOON;
      return banked(n) ? E_USE : E_GOON;
    case K18_BTFSC:
      if (flag) return isStatusBit(n, flagBit(r)) ? E_USE : E_SKIP;
      if (r == K18R_W) return usesWreg(n) ? E_USE : E_SKIP;
      return banked(n) ? E_USE : E_SKIP;
    case K18_DECFSZ:
      if (flag) return E_SKIP;
      if (r == K18R_W) return usesWreg(n) ? E_USE : isDestW(n) ? E_KILL : E_SKIP;
      return banked(n) ? E_USE : E_SKIP;
    case K18_CPFSEQ:
      if (flag) return E_SKIP;
      if (r == K18R_W) return E_USE;
      return banked(n) ? E_USE : E_SKIP;
    case K18_COMF:
      if (r == K18R_C) return op == K18_OPC_COMF ? E_GOON : E_KILL;
      if (flag) return E_KILL;
      if (r == K18R_W) return usesWreg(n) ? E_USE : isDestW(n) ? E_KILL : E_GOON;
      return banked(n) ? E_USE : E_GOON;
    case K18_MULWF:
      if (flag) return E_GOON;
      if (r == K18R_W) return E_USE;
      return banked(n) ? E_USE : E_GOON;
    case K18_MOVFF:
    case K18_MOVFFL:
      if (r == K18R_W) {
        AsmExpr from = value1(n), to = value2(n);
        if (is_wreg(from) || is_plusw(from) || is_plusw(to)) return E_USE;
        return is_wreg(to) ? E_KILL : E_GOON;
      }
      // A move into BSR or STATUS writes it; the walk goes on as if not.
      return E_GOON;
    case K18_CALLW:
      // The callee is not known: everything is used.
      return E_USE;
    case K18_LFSR:
    case K18_ADDFSR:
      return E_PASS;
    case K18_ADDLW:
      if (op == K18_OPC_ADDLW || op == K18_OPC_SUBLW) {
        if (flag) return E_KILL;
        return r == K18R_W ? E_USE : E_GOON;
      }
      if (op == K18_OPC_MULLW) return r == K18R_W ? E_USE : E_GOON;
      if (r == K18R_C) return E_GOON;
      if (flag) return E_KILL;
      return r == K18R_W ? E_USE : E_GOON;
    case K18_MOVLW:
      if (r == K18R_W) return E_KILL;
      if (r == K18R_Z || r == K18R_N) {
        // A value returned in W may be returned with its flags too.
        const AsmNode *next = n->next;
        if (next && (next->op_type == K18_RETFIE || next->op_type == K18_RETLW)) return E_USE;
      }
      return E_GOON;
    case K18_MOVWF:
      if (flag) return E_GOON;
      if (r == K18R_W) return E_USE;
      return banked(n) ? E_USE : E_GOON;
    case K18_CLRF:
      if (r == K18R_Z) return op == K18_OPC_CLRF || op == K18_OPC_NEGF ? E_KILL : E_GOON;
      if (flag) return E_GOON;
      if (r == K18R_W) {
        AsmExpr v = value1(n);
        if (is_plusw(v)) return E_USE;
        if (is_wreg(v)) return op == K18_OPC_NEGF ? E_USE : E_KILL;
        return E_GOON;
      }
      return banked(n) ? E_USE : E_GOON;
    case K18_MOVLB:
    case K18_BANKSEL:
      return r == K18R_BSR ? E_KILL : E_GOON;
    case K18_NOP:
      // daw reads W: counted as a use.  The word 0 is the plain nop
      // (the form -no_trans keeps): it writes nothing.
      if (r == K18R_W && (op == K18_OPC_SLEEP || op == K18_OPC_DAW)) return E_USE;
      return E_GOON;
    case K18_DB:
    case K18_DS:
    case K18_PUSH:
      return E_GOON;
    case K18_SET:
    case K18_EQU:
    case K18_IF:
    case K18_ELSE:
    case K18_ELSIF:
    case K18_ENDIF:
    case K18_ENDM:
    case K18_PAGESEL:
    case K18_TRAP:
    case K18_DBOFF:
    case K18_SETCNT:
    case K18_TBLRD:
    case K18_TBLRDPOSTINC:
    // Listing directives hold no code.
    case K18_INCLUDE:
    case K18_TITLE:
    case K18_MESSG:
    case K18_LIST:
      return E_PASS;
    case K18_ORG:
    case K18_ALIGN:
      // A new place: what follows is not known.
      return E_USE;
    case K18_TRET:
    case K18_ADDULNK:
    case K18_MOVSF:
    case K18_MOVSFL:
    case K18_MOVSS:
    case K18_PUSHL:
      // The return from a trap, and the extended instructions: where the
      // flow or the data go is not followed.
      return E_USE;
    case K18_RETFIE:
    case K18_RETLW:
    case K18_GOTO:
    case K18_BRA:
    case K18_BCC:
    case K18_CALL:
    case K18_RCALL:
      return E_JUMP;
    default:
      if (kor18_isLabel(n)) return E_PASS;
      return E_OTHER;
  }
}

// The STATUS flag a conditional branch tests.
Kor18Reg branchFlag(const AsmNode *n) {
  switch (n->op_subop & 0xFF00) {
    case 0xE200:
    case 0xE300:
      return K18R_C;
    case 0xE000:
    case 0xE100:
      return K18R_Z;
    case 0xE600:
    case 0xE700:
      return K18R_N;
    default:
      return K18R_W;  // overflow: no register of the walk
  }
}

int walk(Kor18Reg r, AsmNode *start, AsmNode *origin, AsmNode *stop);

// The fall-through path of a jump, one level deeper.
int fallThrough(Kor18Reg r, AsmNode *next, AsmNode *origin) {
  if (kor18_track.jumpDepth >= kMaxDepth) return 1;
  ++kor18_track.jumpDepth;
  int used = walk(r, next, origin, nullptr);
  --kor18_track.jumpDepth;
  return used;
}

int walk(Kor18Reg r, AsmNode *start, AsmNode *origin, AsmNode *stop) {
  bool skipped = false;  // the node may be skipped by the one before it
  unsigned examined = 0;
  unsigned followed = 0;
  AsmNode *n = start;
  while (true) {
    if (!n || node_isEnd(n) || n->op_type == 0) return 1;
    if (n->op_flags & 0x10) {
      n = n->next;
      continue;
    }
    if (n == origin || n == stop) return 0;
    if (++examined > kMaxExamined) return 1;
    Effect e = effectOf(r, n);
    switch (e) {
      case E_USE:
        return 1;
      case E_KILL:
        if (!skipped) return 0;
        skipped = false;
        n = n->next;
        continue;
      case E_SKIP:
        skipped = true;
        n = n->next;
        continue;
      case E_GOON:
        skipped = false;
        n = n->next;
        continue;
      case E_PASS:
        n = n->next;
        continue;
      case E_OTHER: {
        const KwEntry *kw = kor18_findOp(n->op_type, n->op_subop);
        alert_msg(msg::unknown_op_in_nxtuse, kw && kw->kw_name ? kw->kw_name : "?");
        n = n->next;
        continue;
      }
      case E_JUMP:
        break;
    }
    // Returns.
    if (n->op_type == K18_RETFIE || n->op_type == K18_RETLW) {
      if (n->op_type == K18_RETLW && r == K18R_W) {
        if (!skipped) return 0;
      } else if (r == K18R_N) {
        return skipped ? fallThrough(r, n->next, origin) : 0;
      } else if (r == K18R_Z) {
        bool funcret = n->op_lineComment && strcmp(n->op_lineComment, ";funcret") == 0;
        if (!funcret) return 1;
        return skipped ? fallThrough(r, n->next, origin) : 0;
      } else {
        return 1;
      }
      return fallThrough(r, n->next, origin);
    }
    // Calls: the callee is not examined; it may use anything.
    if (n->op_type == K18_CALL || n->op_type == K18_RCALL) return 1;
    // Conditional branches: both paths.
    if (n->op_type == K18_BCC) {
      if (isFlag(r) && branchFlag(n) == r) return 1;
      if (fallThrough(r, n->next, origin)) return 1;
      AsmNode *target = kor18_jumpTarget(n);
      if (!target) return 1;
      if (++followed > kMaxDepth) return 1;
      skipped = false;
      stop = n;
      n = target->next;
      continue;
    }
    // goto and bra.
    const AsmExpr &e1 = n->op_expr1;
    if (e1.v_rtype != EXPR_SYMBOL || !e1.v_sym) return 1;
    if (skipped && fallThrough(r, n->next, origin)) return 1;
    if (e1.v_sym->s_name && strcmp(e1.v_sym->s_name, "start") == 0) return 0;
    AsmNode *target = e1.v_sym->s_labelNode;
    if (!target) return 1;
    if (++followed > kMaxDepth) return 1;
    skipped = false;
    stop = n;
    n = target->next;
  }
}

}  // namespace

AsmExpr track_value(const AsmNode *node, int which) {
  const AsmExpr &e = which == 1 ? node->op_expr1 : node->op_expr2;
  if (expr_isConst(e)) return e;
  return asm_resolveOperand(e, node, false);
}

Kor18Operand track_operand1(const AsmNode *node) {
  return {node->op_kind1, node->op_bank[0], node->op_expr1, track_value(node, 1), node->op_access};
}

Kor18Operand track_operand2(const AsmNode *node) {
  // The destination of a move carries no access designator of its own.
  return {node->op_kind2, node->op_bank[1], node->op_expr2, track_value(node, 2), 0};
}

bool track_operandsEqual(const Kor18Operand &a, const Kor18Operand &b) {
  if (a.form != b.form) return false;
  if (a.form == ASM_OPND_NONE) return true;
  if (a.form == ASM_OPND_FILE && a.bank && b.bank && a.bank != b.bank) return false;
  if (a.form == ASM_OPND_FILE && a.access != b.access) return false;
  if (exprsEqual(a.expr, b.expr)) return true;
  return expr_isConst(a.value) && expr_isConst(b.value) && a.value.v_offs == b.value.v_offs;
}

void forget_all() {
  kor18_track.wLiteral = {};
  kor18_track.wCopy = {};
}

void forget_w(bool both) {
  kor18_track.wCopy = {};
  if (both) kor18_track.wLiteral = {};
}

void track_reset() {
  forget_all();
  kor18_track.carry = -1;
  kor18_track.bsrKnown = false;
  kor18_track.bsr = {};
}

void set_w(const Kor18Operand &operand, bool clear) {
  if (operand.form == ASM_OPND_LITERAL) {
    kor18_track.wLiteral = operand;
    kor18_track.wCopy = {};
  } else if (operand.form == ASM_OPND_FILE) {
    if (clear) kor18_track.wCopy = {};
    kor18_track.wCopy = operand;
  } else {
    forget_all();
  }
}

void note_write(const Kor18Operand &operand) {
  Kor18TrackState &t = kor18_track;
  if (operand.form != ASM_OPND_FILE) {
    // A write the tracking cannot place.
    track_reset();
    return;
  }
  const AsmExpr &e = operand.value;
  if (is_wreg(e)) forget_all();
  if (is_status(e)) {
    t.carry = -1;
    forget_w(false);
  }
  if (is_bsr(e)) {
    t.bsrKnown = false;
    forget_w(false);
  }
  if (is_indirect(e)) {
    // Through an FSR any register may be written, W and BSR included.
    forget_all();
    t.bsrKnown = false;
    t.carry = -1;
    return;
  }
  if (t.wCopy.form == ASM_OPND_FILE && mayAlias(operand, t.wCopy)) forget_w(false);
}

bool w_is_constant() {
  return kor18_track.wLiteral.form == ASM_OPND_LITERAL && expr_isConst(kor18_track.wLiteral.expr);
}

int64_t w_constant() { return kor18_track.wLiteral.expr.v_offs; }

void track_carry(const AsmNode *node) {
  Kor18TrackState &t = kor18_track;
  uint16_t op = node->op_subop;
  switch (node->op_type) {
    case K18_COMF:
      if (op != K18_OPC_COMF) t.carry = -1;
      return;
    case K18_SUBWF:
    case K18_CLRF:
      if (node->op_type == K18_SUBWF || op == K18_OPC_NEGF) t.carry = -1;
      return;
    case K18_RLCF:
      if (op == K18_OPC_RLCF || op == K18_OPC_RRCF) t.carry = -1;
      return;
    case K18_ADDLW:
      if (op == K18_OPC_SUBLW) {
        t.carry = -1;
        return;
      }
      if (op != K18_OPC_ADDLW) return;
      t.carry = w_is_constant() && w_constant() == 0 ? 0 : -1;
      return;
    case K18_NOP:
      if (op == K18_OPC_DAW) t.carry = -1;
      return;
    case K18_ADDWF:
      if (op == K18_OPC_ADDWFC && t.carry != 0) {
        t.carry = -1;
        return;
      }
      if (is_status(value1(node))) {
        t.carry = -1;
        return;
      }
      t.carry = w_is_constant() && w_constant() == 0 ? 0 : -1;
      return;
    default:
      return;
  }
}

bool flags_set_by_w_write(const AsmNode *node) {
  for (const AsmNode *n = node->prev; n && n->op_type != 0; n = n->prev) {
    const AsmNode *before = n->prev;
    bool afterSkip = before && before->op_type != 0 && kor18_isSkip(before);
    switch (n->op_type) {
      case K18_ANDWF:
      case K18_COMF:
      case K18_ADDWF:
      case K18_SUBWF:
      case K18_MOVF:
        if (!isDestW(n)) return false;
        return !afterSkip;
      case K18_CLRF:
        // setf, clrf and negf write a file register.
        return false;
      case K18_ADDLW:
        if (n->op_subop == K18_OPC_MULLW) continue;
        return !afterSkip;
      case K18_SWAPF:
      case K18_RLCF:
      case K18_DECFSZ:
        if (isDestW(n)) return false;
        continue;
      case K18_MOVLB:
      case K18_MOVWF:
      case K18_TRAP:
      case K18_DBOFF:
      case K18_SETCNT:
        continue;
      case K18_MOVLW:
        return false;
      case K18_NOP:
        // daw writes W without setting Z and N from it; clrw is a clrf
        // of WREG, which sets Z; the others (nop, the word 0 included)
        // write nothing.
        if (n->op_subop == K18_OPC_DAW || n->op_subop == K18_CLRW_WORD) return false;
        continue;
      default:
        return false;
    }
  }
  return false;
}

bool in_access_bank(const AsmNode *node, const Kor18Operand &operand) {
  if (operand.form != ASM_OPND_FILE) return false;
  if (node->op_access == K18_ACCESS_ACCESS) return true;
  if (node->op_access == K18_ACCESS_BANKED) return false;
  return isConstAddress(operand.value) &&
         chip_in_access_bank(static_cast<uint64_t>(operand.value.v_offs));
}

int nxtuse(Kor18Reg reg, AsmNode *start, AsmNode *origin) {
  if (!start) return 1;
  unsigned jumps = kor18_track.jumpDepth;
  int used = walk(reg, start, origin, nullptr);
  kor18_track.jumpDepth = jumps;
  return used;
}
