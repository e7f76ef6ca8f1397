// The next-use analysis: whether a register or flag may be read on some
// path from a node before it is written again.  It follows the straight
// flow, both ways of a conditional jump, unconditional jumps and, to a
// small depth, called functions; every doubt answers "used".
#include <cstring>

#include "alert.h"
#include "asmemit.h"
#include "asmstate.h"
#include "midrange_emit.h"
#include "midrange_keywords.h"
#include "midrange_optim.h"
#include "midrange_target.h"
#include "msgids.h"
#include "nodes.h"
#include "symtab.h"

using namespace mro;

namespace {

// Counts for one call of nxtuse; a nested question starts again with all 41.
constexpr unsigned kBudget = 41;   // nodes examined per question
// The tests ask for useDepth > kMaxDepth, so a question at depth 3 may still open one at depth 4,
// which may open no more.
constexpr unsigned kMaxDepth = 3;  // nested questions (calls, conditional jumps)

// A nested question one level deeper.
struct Deeper {
  // The depth lives in the shared midrange_optim, so it must go down again on every way out,
  // including the early returns inside the guarded blocks. The destructor sees to that.
  Deeper() { ++midrange_optim.useDepth; }
  ~Deeper() { --midrange_optim.useDepth; }
};

// The keyword of a node's kind, for message 982.
const char *mnemonic(const AsmNode *n) {
  // Only the token is compared, so a family gives the name of its first row: xorwf, which shares
  // KM_ANDWF, is reported as andwf.
  for (const KwEntry &e : midrange_mainEntries())
    if (e.kw_token == n->op_type) return e.kw_name;
  return "?";
}

// File address 9 stands for W on enhanced chips only; elsewhere it is taken as an ordinary
// register.
bool isWreg(const AsmNode *n) { return chip_is_enhanced() && isConstAddress(n, 9); }
bool statusBit(const AsmNode *n, int64_t bit) {
  return isConstAddress(n, 3) && bitNumber(n) == bit;
}
bool destW(const AsmNode *n) { return n->op_dest == KM_W; }
// The two page resources part ways only at returns: KM_RES_PAGE is unused after one,
// KM_RES_PAGESEL counts as used.
bool isPage(MidrangeResource r) { return r == KM_RES_PAGE || r == KM_RES_PAGESEL; }

// What one node decides.
enum class Step { Used, Unused, Advance, AdvanceClear, AdvanceSkip, Jump };

// State of one question. skip is true when the node at hand may be jumped over by the one before
// it: its reads still count, but its writes do not prove that the old value is dead.
struct Walk {
  MidrangeResource r;
  AsmNode *stop;
  bool skip = false;
  AsmNode *jumpTo = nullptr;  // with Step::Jump

  Step byteOp(AsmNode *n) {
    uint16_t s = n->op_subop;
    if (isPage(r) && isConstAddress(n, 2)) return Step::Used;
    if (n->op_type == KM_ANDWF) {
      if (r == KM_RES_W) return Step::Used;
      if (r == KM_RES_Z && !skip) return Step::Unused;
    } else if ((n->op_type == KM_SUBWF && s == 2) || (n->op_type == KM_ADDWF && s == 16)) {
      // Sub-operations 2 (subwfb) and 16 (addwfc) take the carry as input, so they read it before
      // they replace it. The plain forms below only replace it.
      if (r == KM_RES_C || r == KM_RES_W) return Step::Used;
      if (r == KM_RES_Z && !skip) return Step::Unused;
    } else {
      if (r == KM_RES_C) return skip ? Step::Used : Step::Unused;
      if (r == KM_RES_W) return Step::Used;
      if (r == KM_RES_Z && !skip) return Step::Unused;
    }
    if (isWreg(n) && r == KM_RES_W) return Step::Used;
    return Step::AdvanceClear;
  }

  Step shift(AsmNode *n) {
    bool rotate = n->op_type == KM_RLF;
    if (r == KM_RES_W) {
      if (isWreg(n)) return Step::Used;
      // A rotate or shift also produces a carry. If that is still needed later, the answer is used
      // even when the result goes to W.
      if (n->op_type != KM_SWAPF && nxtuse(KM_RES_C, n->next, stop)) return Step::Used;
      if (!skip && destW(n)) return Step::Unused;
    }
    if (r == KM_RES_C) {
      if (rotate) return Step::Used;
      if (n->op_type == KM_ASRF && !skip) return Step::Unused;
    }
    return Step::AdvanceClear;
  }

  Step jump(AsmNode *n) {
    AsmSymbol *target = midrange_targetPsect(n);
    // For the page only the psects matter, and the target is not followed.
    if (isPage(r)) return target == n->op_psect ? Step::Used : Step::Unused;
    const AsmExpr &e = n->op_expr1;
    const char *name = e.v_rtype == EXPR_SYMBOL && e.v_sym ? e.v_sym->s_name : nullptr;
    // The start-up code sets up everything again.
    if (!skip && name && strcmp(name, "start") == 0) return Step::Unused;
    AsmNode *label = labelOf(n);
    // A jump without a known label: anything may be read there.
    if (!label) return Step::Used;
    if (skip) {
      if (midrange_optim.useDepth > kMaxDepth) return Step::AdvanceClear;
      {
        // A jump that may be skipped has two ways on. The fall-through is asked as a nested
        // question, and if nothing reads the resource there, this walk goes on at the target.
        Deeper d;
        if (nxtuse(r, n->next, stop)) return Step::Used;
      }
      jumpTo = label;
      return Step::Jump;
    }
    jumpTo = label;
    return Step::Jump;
  }

  Step call(AsmNode *n) {
    if (isPage(r) && (n->op_type == KM_CALL || n->op_type == KM_LCALL)) return Step::Used;
    AsmSymbol *target = midrange_targetPsect(n);
    if (!same_placement(target, n->op_psect)) return Step::Used;
    if (isPage(r) && n->op_type == KM_FCALL)
      return target == n->op_psect ? Step::Used : Step::Unused;
    AsmNode *label = labelOf(n);
    if (!label || midrange_optim.useDepth > kMaxDepth) return Step::Used;
    {
      Deeper d;
      if (nxtuse(r, label, stop)) return Step::Used;
    }
    // "Unused" from the callee may just mean that it reached a return, so the code after the call
    // is asked as well. This also covers a call that is skipped.
    return nxtuse(r, n->next, stop) ? Step::Used : Step::Unused;
  }

  Step returns(AsmNode *n) {
    if (skip) return Step::Used;
    if (r == KM_RES_Z || r == KM_RES_PAGE) return Step::Unused;
    // W normally holds a result for the caller. Only a line comment that is exactly ";W free" says
    // otherwise; any other spacing or case counts as used.
    if (r == KM_RES_W)
      return n->op_lineComment && strcmp(n->op_lineComment, ";W free") == 0 ? Step::Unused
                                                                            : Step::Used;
    return Step::Used;
  }

  Step retlw() {
    if (skip) return Step::Used;
    // retlw loads W itself, so the old value is dead here without any marker.
    if (r == KM_RES_W || r == KM_RES_PAGE || r == KM_RES_Z) return Step::Unused;
    return Step::Used;
  }

  // An instruction that reads STATUS as a whole reads the carry and zero
  // flags too (a bit test or a bit operation reads only its bit).
  static bool readsStatus(const AsmNode *n) {
    switch (n->op_type) {
      case KM_MOVWF:
      case KM_CLRF:
      case KM_BCF:
      case KM_BTFSC:
        return false;
      default:
        return n->op_kind1 == ASM_OPND_FILE && isConstAddress(n, 3);
    }
  }

  Step examine(AsmNode *n) {
    // Has to come before the switch: movf of address 3 sets the zero flag but reads the old one
    // first, and its case below would answer unused.
    if ((r == KM_RES_C || r == KM_RES_Z) && readsStatus(n)) return Step::Used;
    switch (n->op_type) {
      case KM_SUBWF:
      case KM_ANDWF:
      case KM_ADDWF:
        return byteOp(n);
      case KM_BCF:
        if (!skip && r == KM_RES_C && statusBit(n, 0)) return Step::Unused;
        if (!skip && r == KM_RES_Z && statusBit(n, 2)) return Step::Unused;
        return Step::AdvanceClear;
      case KM_MOVF:
        if (r == KM_RES_W && isWreg(n)) return Step::Used;
        if (!skip && r == KM_RES_W && destW(n)) return Step::Unused;
        if (!skip && r == KM_RES_Z) return Step::Unused;
        if (isPage(r) && isConstAddress(n, 2) && !destW(n)) return Step::Used;
        return Step::AdvanceClear;
      case KM_SWAPF:
      case KM_RLF:
      case KM_ASRF:
        return shift(n);
      case KM_BTFSC:
        if (r == KM_RES_C && statusBit(n, 0)) return Step::Used;
        if (r == KM_RES_Z && statusBit(n, 2)) return Step::Used;
        if (r == KM_RES_W && isWreg(n)) return Step::Used;
        return Step::AdvanceSkip;
      case KM_DECFSZ:
        if (r == KM_RES_W && isWreg(n)) return Step::Used;
        if (!skip && r == KM_RES_W && destW(n)) return Step::Unused;
        return Step::AdvanceSkip;
      case KM_COMF:
        if (!skip && r == KM_RES_Z) return Step::Unused;
        if (r == KM_RES_W) {
          if (isWreg(n)) return Step::Used;
          if (!skip && destW(n)) return Step::Unused;
        }
        return Step::AdvanceClear;
      case KM_MOVLP:
      case KM_PAGESEL:
        if (!skip && isPage(r)) return Step::Unused;
        return Step::Advance;
      case KM_BRW:
      case KM_CALLW:
        return Step::Used;
      case KM_MOVIW:
        if (!skip && (r == KM_RES_W || r == KM_RES_Z)) return Step::Unused;
        return Step::AdvanceClear;
      case KM_MOVWI:
        if (r == KM_RES_W) return Step::Used;
        return Step::AdvanceClear;
      case KM_DB:
      case KM_DS:
      case KM_ADDFSR:
      case KM_ORG:
      case KM_ALIGN:
        return Step::AdvanceClear;
      // Advance leaves skip as it is, so a directive between a skip instruction and its successor
      // does not hide that the successor may not run.
      case KM_IDENT:
      case KM_INTEGER:
      case KM_ELSE:
      case KM_ENDIF:
      case KM_ENDM:
      case KM_ELSIF:
      case KM_EQU:
      case KM_IF:
      case KM_BANKSEL:
      case KM_MOVLB:
      case KM_SET:
      case KM_TRAP:
      case KM_SETCNT:
      case KM_MESSG:
      case KM_INCLUDE:
      case KM_TITLE:
      case KM_SUBTITLE:
        return Step::Advance;
      case KM_GOTO:
      case KM_LJMP:
        return jump(n);
      case KM_ADDLW:
        if (r == KM_RES_W) return Step::Used;
        if (!skip && r == KM_RES_Z) return Step::Unused;
        // Of this family only addlw (7) and sublw (8) replace the carry; for andlw, iorlw and
        // xorlw the walk goes on.
        if (!skip && r == KM_RES_C && (n->op_subop == 7 || n->op_subop == 8)) return Step::Unused;
        return Step::AdvanceClear;
      case KM_RETURN:
        return returns(n);
      case KM_RETLW:
        return retlw();
      case KM_MOVLW:
        if (!skip && r == KM_RES_W) return Step::Unused;
        return Step::AdvanceClear;
      case KM_NOP:
        // Sub-operation 3 is option, which takes its value from W; 0 is clrw, which overwrites W;
        // 255 is nop2, which depends on the page on chips that are not enhanced.
        if (n->op_subop == 3 && r == KM_RES_W) return Step::Used;
        if (n->op_subop == 0 && !skip && r == KM_RES_W) return Step::Unused;
        if (n->op_subop == 255 && !chip_is_enhanced() && isPage(r)) return Step::Used;
        return Step::AdvanceClear;
      case KM_TRIS:
        if (r == KM_RES_W) return Step::Used;
        return Step::AdvanceClear;
      case KM_MOVWF:
        if (isPage(r) && isConstAddress(n, 2)) return Step::Used;
        // A write to file address 10 replaces the page, except on baseline chips, where this
        // address is not treated so.
        if (isPage(r) && !skip && !chip_is_baseline() && isConstAddress(n, 10)) return Step::Unused;
        if (r == KM_RES_W) return Step::Used;
        return Step::AdvanceClear;
      case KM_CLRF:
        if (isPage(r) && isConstAddress(n, 2)) return Step::Used;
        if (!skip && r == KM_RES_Z) return Step::Unused;
        if (!skip && r == KM_RES_C && isConstAddress(n, 3)) return Step::Unused;
        return Step::AdvanceClear;
      case KM_CALL:
      case KM_LCALL:
      case KM_FCALL:
        return call(n);
      case KM_DF:
      case KM_MOVI_OP:
      case KM_MOVI_OFF:
      case KM_PROBA_IRQ:
      case KM_PROBA_RET:
      case KM_PROBA_PUSH:
      case KM_PROBA_POP:
        // Instructions whose reads are not described: they may read
        // anything.
        return Step::Used;
      default:
        asm_setNodePosition(n);
        alert_msg(msg::unknown_op_in_nxtuse, mnemonic(n));
        return Step::Advance;
    }
  }
};

}  // namespace

// Returns true for "may be read". Null is tested before stop, so a null start gives true even with
// a null stop; start equal to stop gives false without examining a node.
bool nxtuse(MidrangeResource resource, AsmNode *start, AsmNode *stop) {
  Walk w{resource, stop};
  AsmNode *n = start;
  for (unsigned budget = kBudget; budget; --budget) {
    if (!n) return true;
    if (n == stop) return false;
    if (isEnd(n)) return true;
    // Excluded nodes decide nothing and keep skip, but each still costs one step of the budget.
    if (n->op_flags & ASM_OP_EXCLUDED) {
      n = n->next;
      continue;
    }
    switch (w.examine(n)) {
      case Step::Used:
        return true;
      case Step::Unused:
        return false;
      case Step::Advance:
        break;
      case Step::AdvanceClear:
        w.skip = false;
        break;
      case Step::AdvanceSkip:
        w.skip = true;
        break;
      case Step::Jump:
        // The fall-through has been dealt with by now, so the target is certain to run on this
        // path. The continue makes the label itself the next node.
        w.skip = false;
        n = w.jumpTo;
        continue;
    }
    n = n->next;
  }
  // After 41 steps without a decision the answer is the cautious one.
  return true;
}
