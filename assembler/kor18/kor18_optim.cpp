#include "kor18_optim.h"

#include <cstring>
#include <unordered_set>

#include "asmmain.h"
#include "asmstate.h"
#include "kor18_abstract.h"
#include "kor18_emit.h"
#include "kor18_inline.h"
#include "kor18_keywords.h"
#include "kor18_nodes.h"
#include "kor18_program.h"
#include "kor18_sfr.h"
#include "kor18_tokens.h"
#include "kor18_track.h"
#include "nodes.h"
#include "symtab.h"

Kor18OptimState kor18_optim;

namespace {

// Nodes no rule deletes, moves or rewrites: fixed at their source line,
// under ASMOPT off, or volatile.
constexpr uint32_t kUntouchable =
    uint32_t{ASM_OP_HASH} | uint32_t{K18_OP_NOOPT} | uint32_t{ASM_OP_VOLATILE};

// The psect optim list: given, and its phases.
enum : uint32_t {
  OPTIM_GIVEN = 0x1,
  OPTIM_JUMP = 0x20,
  OPTIM_PEEP = 0x40,
  OPTIM_MINTVG = 0x100,
};

bool untouchable(const AsmNode *n) { return (n->op_flags & kUntouchable) != 0; }
bool isLabel(const AsmNode *n) { return kor18_isLabel(n); }
bool isInstruction(const AsmNode *n) { return kor18_format(n->op_type) != K18F_NONE; }
bool isEnd(const AsmNode *n) { return !n || node_isEnd(n) || n->op_type == 0; }
// Nodes that end a straight run: data, storage and placement directives.
bool isBarrier(const AsmNode *n) {
  return n->op_type == K18_DB || n->op_type == K18_DS || n->op_type == K18_ORG ||
         n->op_type == K18_ALIGN;
}

// The nearest earlier node that is an instruction or a barrier (labels and
// directives without code passed over), or none.
AsmNode *previousCode(AsmNode *n) {
  for (AsmNode *p = n->prev; p && p->op_type != 0; p = p->prev)
    if (isInstruction(p) || isBarrier(p)) return p;
  return nullptr;
}

// Whether the node may be skipped by the instruction before it.
bool afterSkip(AsmNode *n) {
  AsmNode *p = previousCode(n);
  return p && kor18_isSkip(p);
}

// Whether `label` stands in the run of labels directly after `n`.
bool labelFollows(AsmNode *n, const AsmNode *label) {
  for (AsmNode *p = n->next; !isEnd(p) && isLabel(p); p = p->next)
    if (p == label) return true;
  return false;
}

// The first instruction at a label (labels passed over), or none.
AsmNode *firstInstructionAt(AsmNode *label) {
  for (AsmNode *p = label; !isEnd(p); p = p->next) {
    if (isBarrier(p)) return nullptr;
    if (isInstruction(p)) return p;
  }
  return nullptr;
}

// The label node a jump's symbol operand names, or none.
AsmNode *labelOf(const AsmNode *jump) {
  const AsmExpr &e = jump->op_expr1;
  if (e.v_rtype != EXPR_SYMBOL || !e.v_sym || e.v_offs != 0) return nullptr;
  return e.v_sym->s_labelNode;
}

bool isGoto(const AsmNode *n) { return n->op_type == K18_GOTO && n->op_subop == K18_GOTO_WORD; }
bool isPlainReturn(const AsmNode *n) {
  return n->op_type == K18_RETFIE && n->op_subop == K18_OPC_RETURN;
}
bool isReturnKind(const AsmNode *n) { return n->op_type == K18_RETFIE || n->op_type == K18_RETLW; }

void removeNode(AsmNode *n) {
  delete_node(n);
  kor18_optim.changed = true;
}

// Points a jump at another label.
void retarget(AsmNode *jump, const AsmExpr &target) {
  if (AsmNode *old = kor18_jumpTarget(jump)) drop_reference(jump, old);
  AsmExpr copy;
  copyexpr(copy, target);
  jump->op_expr1 = copy;
  if (AsmNode *now = kor18_jumpTarget(jump)) add_reference(jump, now);
  kor18_optim.changed = true;
}

bool exprHasPlace(const AsmExpr &e) {
  switch (e.v_rtype) {
    case EXPR_LOCATION:
    case EXPR_PSECT:
    case EXPR_TLAB_FWD:
    case EXPR_TLAB_BACK:
      return true;
    default:
      break;
  }
  return (e.v_left && exprHasPlace(*e.v_left)) || (e.v_right && exprHasPlace(*e.v_right));
}

// Whether a node writes the program counter or the return stack.
bool writesCodeFlow(const AsmNode *n) {
  const AsmExpr *target = nullptr;
  AsmExpr value;
  switch (n->op_type) {
    case K18_MOVFF:
    case K18_MOVFFL:
      value = track_value(n, 2);
      target = &value;
      break;
    case K18_MOVWF:
    case K18_CLRF:
    case K18_BCF:
      value = track_value(n, 1);
      target = &value;
      break;
    default:
      if (kor18_formatInfo(n->op_type).fi_data && n->op_dest == K18_DEST_F) {
        value = track_value(n, 1);
        target = &value;
      }
      break;
  }
  return target && (is_pc(*target) || is_tos(*target) || sfr_id_at(*target) == int{SFR_STKPTR} ||
                    (expr_isConst(*target) && target->v_offs == 2));
}

// ---------------------------------------------------------------------------
// Forward tracking: what an instruction that no rule removed leaves known.

bool writesCarry(const AsmNode *n) {
  const KwEntry *kw = kor18_findOp(n->op_type, n->op_subop);
  return !kw || (kw->kw_written & K18_ST_C) != 0;
}

void noteEffect(AsmNode *n) {
  Kor18TrackState &t = kor18_track;
  Kor18Operand op1 = track_operand1(n);
  switch (n->op_type) {
    case K18_MOVLW:
      set_w(op1, false);
      return;
    case K18_MOVWF:
      note_write(op1);
      if (!is_indirect(op1.value) && !is_wreg(op1.value)) set_w(op1, false);
      return;
    case K18_MOVF:
      if (n->op_dest == K18_DEST_W) {
        forget_all();
        if (!is_indirect(op1.value) && !is_wreg(op1.value) && !(n->op_flags & ASM_OP_VOLATILE))
          set_w(op1, false);
      } else {
        note_write(op1);
      }
      return;
    case K18_BCF: {
      note_write(op1);
      AsmExpr bit = track_value(n, 2);
      if (is_status(op1.value) && expr_isConst(bit) && bit.v_offs == 0)
        t.carry = n->op_subop == K18_OPC_BSF ? 1 : n->op_subop == K18_OPC_BCF ? 0 : -1;
      return;
    }
    case K18_BTFSC:
    case K18_CPFSEQ:
      return;
    case K18_SUBWF:
    case K18_ANDWF:
    case K18_ADDWF:
    case K18_COMF:
    case K18_SWAPF:
    case K18_RLCF:
    case K18_DECFSZ:
      track_carry(n);
      if (n->op_type != K18_ADDWF && writesCarry(n)) t.carry = -1;
      if (n->op_dest == K18_DEST_W)
        forget_all();
      else
        note_write(op1);
      return;
    case K18_CLRF:
      if (n->op_subop == K18_OPC_NEGF) t.carry = -1;
      note_write(op1);
      return;
    case K18_MOVFF:
    case K18_MOVFFL:
      note_write(track_operand2(n));
      return;
    case K18_MULWF:
      forget_w(false);
      return;
    case K18_ADDLW:
      track_carry(n);
      if (n->op_subop == K18_OPC_MULLW)
        forget_w(false);
      else
        forget_all();
      return;
    case K18_LFSR:
    case K18_ADDFSR:
    case K18_TBLRD:
    case K18_TBLRDPOSTINC:
      forget_w(false);
      return;
    case K18_MOVLB:
      forget_w(false);
      t.bsrKnown = true;
      t.bsr = n->op_expr1;
      return;
    case K18_NOP:
      // nop, nop2 and the word 0 (the nop -no_trans keeps) change nothing.
      if (n->op_subop == K18_NOP_WORD || n->op_subop == K18_NOP2_WORD || n->op_subop == 0) return;
      if (n->op_subop == K18_OPC_DAW) t.carry = -1;
      forget_all();
      if (n->op_subop != K18_OPC_DAW && n->op_subop != K18_CLRW_WORD) track_reset();
      return;
    case K18_BCC:
      // Both paths go on with what is known.
      return;
    default:
      // Jumps, calls, returns, stack operations and whatever else: nothing
      // is known after them.
      track_reset();
      return;
  }
}

// ---------------------------------------------------------------------------
// Peephole phase

// An operand the rules may read or write fewer times than the code says:
// an object of the compiled stack (a temporary "??f", or an auto or
// parameter "f@x").  A global may be volatile, and the code generator does
// not mark its accesses; a core or peripheral register may act on a read
// or a write.
bool plainMemory(const Kor18Operand &op) {
  if (op.form != ASM_OPND_FILE || expr_isConst(op.value) || is_indirect(op.value)) return false;
  const AsmSymbol *sym = nullptr;
  int64_t offset = 0;
  if (!track_symbolOffset(op.expr, sym, offset) || !sym->s_name) return false;
  return strncmp(sym->s_name, "??", 2) == 0 || strchr(sym->s_name, '@') != nullptr;
}

// A return with W a known constant becomes retlw of that constant.
void returnLiteral(AsmNode *n) {
  if (!w_is_constant()) return;
  n->op_type = K18_RETLW;
  n->op_subop = K18_OPC_RETLW;
  n->op_kind1 = ASM_OPND_LITERAL;
  n->op_expr1 = expr_const(w_constant() & 0xFF);
  kor18_optim.changed = true;
}

// What a byte operation on f does with a known constant in W.
enum class KnownW { None, Rewritten, Removed };

// andwf with 255, iorwf and xorwf with 0 leave f as it is, andwf with 0
// clears it (each when N and Z are not read, on an object of the compiled
// stack); xorwf with 255 complements it; addwf and subwf with 1 or 255
// count it up or down.
KnownW byteOpWithKnownW(AsmNode *n, const Kor18Operand &op1) {
  if (n->op_dest != K18_DEST_F || !w_is_constant()) return KnownW::None;
  const AsmExpr &f = op1.value;
  if (op1.form != ASM_OPND_FILE || is_indirect(f) || is_wreg(f) || is_status(f))
    return KnownW::None;
  int64_t w = w_constant() & 0xFF;
  uint16_t op = n->op_subop;
  bool plain = plainMemory(op1);
  auto flagsDead = [n] {
    return nxtuse(K18R_Z, n->next, n) == 0 && nxtuse(K18R_N, n->next, n) == 0;
  };
  auto become = [n](uint32_t kind, uint16_t subop) {
    n->op_type = kind;
    n->op_subop = subop;
    kor18_optim.changed = true;
    return KnownW::Rewritten;
  };
  switch (n->op_type) {
    case K18_ANDWF:
      if (op == K18_OPC_XORWF && w == 255) return become(K18_COMF, K18_OPC_COMF);
      if (!plain) return KnownW::None;
      if (((op == K18_OPC_ANDWF && w == 255) || (op != K18_OPC_ANDWF && w == 0)) && flagsDead()) {
        removeNode(n);
        return KnownW::Removed;
      }
      if (op == K18_OPC_ANDWF && w == 0 && flagsDead()) return become(K18_CLRF, K18_OPC_CLRF);
      return KnownW::None;
    case K18_ADDWF:
      if (op != K18_OPC_ADDWF || (w != 1 && w != 255)) return KnownW::None;
      return become(K18_COMF, w == 1 ? K18_OPC_INCF : K18_OPC_DECF);
    case K18_SUBWF:
      if (op != K18_OPC_SUBWF || (w != 1 && w != 255)) return KnownW::None;
      return become(K18_COMF, w == 1 ? K18_OPC_DECF : K18_OPC_INCF);
    default:
      return KnownW::None;
  }
}

// One node of a peephole walk; answers the node the walk goes on with.
AsmNode *peepNode(AsmNode *n, bool skipped) {
  Kor18TrackState &t = kor18_track;
  AsmNode *next = n->next;
  if (untouchable(n) || skipped) {
    // A node that may not be changed, or that may not run: its effect is
    // taken, and what it may have changed is not known.
    // A return with W known returns the literal, also where it may be
    // skipped.
    if (isPlainReturn(n) && skipped && !untouchable(n)) returnLiteral(n);
    noteEffect(n);
    if (skipped) track_reset();
    return next;
  }
  Kor18Operand op1 = track_operand1(n);
  switch (n->op_type) {
    case K18_MOVLW: {
      if (t.wLiteral.form == ASM_OPND_LITERAL && track_operandsEqual(t.wLiteral, op1)) {
        removeNode(n);
        return next;
      }
      if (expr_isConst(op1.value) && op1.value.v_offs == 1 && next->op_type == K18_ADDWF &&
          next->op_subop == K18_OPC_ADDWF && !untouchable(next)) {
        next->op_type = K18_COMF;
        next->op_subop = K18_OPC_INCF;
        kor18_optim.changed = true;
      }
      if (nxtuse(K18R_W, n->next, n) == 0) {
        removeNode(n);
        return next;
      }
      break;
    }
    case K18_MOVLB:
      if (t.bsrKnown) {
        AsmExpr known = t.bsr;
        AsmExpr now = n->op_expr1;
        if (expr_equal(known, now)) {
          removeNode(n);
          return next;
        }
      }
      if (nxtuse(K18R_BSR, n->next, n) == 0) {
        removeNode(n);
        t.bsrKnown = false;
        return next;
      }
      break;
    case K18_MOVF: {
      if (n->op_dest != K18_DEST_W || !plainMemory(op1)) break;
      bool copied = t.wCopy.form == ASM_OPND_FILE && track_operandsEqual(t.wCopy, op1);
      // W already holds the register, and the flags the load sets are
      // not read.
      if (copied && nxtuse(K18R_Z, n->next, n) == 0 && nxtuse(K18R_N, n->next, n) == 0) {
        removeNode(n);
        return next;
      }
      if (isEnd(next) || untouchable(next)) break;
      // movf f,w and xorlw 255: comf f,w (the same W and flags).
      Kor18Operand k = track_operand1(next);
      if (next->op_type == K18_ADDLW && next->op_subop == K18_OPC_XORLW && expr_isConst(k.value) &&
          (k.value.v_offs & 0xFF) == 0xFF) {
        n->op_type = K18_COMF;
        n->op_subop = K18_OPC_COMF;
        removeNode(next);
        forget_all();
        return n->next;
      }
      // movf f,w and a logical operation with the register W held: the
      // operation takes f.
      if (next->op_type == K18_ANDWF && next->op_dest == K18_DEST_W &&
          t.wCopy.form == ASM_OPND_FILE && plainMemory(k) && track_operandsEqual(t.wCopy, k)) {
        next->op_expr1 = n->op_expr1;
        next->op_kind1 = n->op_kind1;
        next->op_access = n->op_access;
        next->op_bank[0] = n->op_bank[0];
        removeNode(n);
        forget_all();
        return next->next;
      }
      break;
    }
    case K18_MOVWF: {
      if (!plainMemory(op1)) break;
      if (t.wCopy.form == ASM_OPND_FILE && track_operandsEqual(t.wCopy, op1)) {
        removeNode(n);
        return next;
      }
      // An operation on f into W and the store of W back to f: the
      // operation writes f itself, when W is not read afterwards.
      AsmNode *prev = n->prev;
      if (prev && isInstruction(prev) && !untouchable(prev) && prev->op_dest == K18_DEST_W &&
          (prev->op_type == K18_ANDWF || prev->op_type == K18_COMF || prev->op_type == K18_ADDWF) &&
          !afterSkip(prev) && track_operandsEqual(track_operand1(prev), op1) &&
          nxtuse(K18R_W, n->next, n) == 0) {
        prev->op_dest = K18_DEST_F;
        removeNode(n);
        note_write(op1);
        forget_all();
        return next;
      }
      // A known 0 or 255 in W: clrf (when Z is not read) or setf.
      if (w_is_constant() && ((w_constant() & 0xFF) == 0 || (w_constant() & 0xFF) == 0xFF)) {
        bool zero = (w_constant() & 0xFF) == 0;
        if (!zero || nxtuse(K18R_Z, n->next, n) == 0) {
          n->op_type = K18_CLRF;
          n->op_subop = zero ? K18_OPC_CLRF : K18_OPC_SETF;
          kor18_optim.changed = true;
          note_write(op1);
          return next;
        }
      }
      break;
    }
    case K18_MOVFF:
      // A move of a register onto itself.
      if (plainMemory(op1) && plainMemory(track_operand2(n)) &&
          track_operandsEqual(op1, track_operand2(n))) {
        removeNode(n);
        return next;
      }
      break;
    case K18_ANDWF:
    case K18_ADDWF:
    case K18_SUBWF:
      if (byteOpWithKnownW(n, op1) == KnownW::Removed) return next;
      break;
    case K18_ADDLW: {
      // andlw k or iorlw k repeated: the first goes.
      if (n->op_subop != K18_OPC_ANDLW && n->op_subop != K18_OPC_IORLW) break;
      AsmNode *again = next;
      while (!isEnd(again) && isLabel(again)) again = again->next;
      if (!isEnd(again) && !untouchable(again) && again->op_type == n->op_type &&
          again->op_subop == n->op_subop && expr_isConst(op1.value) &&
          track_operandsEqual(op1, track_operand1(again))) {
        removeNode(n);
        forget_all();
        return next;
      }
      break;
    }
    case K18_RETFIE:
      if (isPlainReturn(n)) returnLiteral(n);
      break;
    case K18_CALL: {
      // A call directly followed by a return: the callee returns for us.
      AsmNode *label = labelOf(n);
      if (n->op_subop == K18_OPC_CALL && label && isPlainReturn(next) && !untouchable(next) &&
          same_placement(label->op_psect, n->op_psect)) {
        if (AsmNode *old = kor18_jumpTarget(n)) drop_reference(n, old);
        n->op_type = K18_GOTO;
        n->op_subop = K18_GOTO_WORD;
        if (AsmNode *now = kor18_jumpTarget(n)) add_reference(n, now);
        AsmNode *after = next->next;
        removeNode(next);
        track_reset();
        return after;
      }
      break;
    }
    case K18_BTFSC: {
      AsmNode *g = next;
      if (isEnd(g) || !isGoto(g) || untouchable(g)) break;
      AsmNode *label = labelOf(g);
      // A test that only decides whether to jump to the next instruction
      // (of memory: a read of a device register may act).
      if (label && labelFollows(g, label) && sfr_id_at(op1.value) == 0 && !is_indirect(op1.value)) {
        AsmNode *after = g->next;
        removeNode(g);
        removeNode(n);
        return after;
      }
      // Late rules: a test of Z or C and a jump become one branch.
      if (!kor18_optim.lateRules) break;
      AsmExpr bit = track_value(n, 2);
      if (!is_status(op1.value) || !expr_isConst(bit)) break;
      bool set = n->op_subop == K18_OPC_BTFSC;  // jump when the bit is set
      uint16_t branch;
      if (bit.v_offs == 2)
        branch = set ? K18_OPC_BZ : K18_OPC_BNZ;
      else if (bit.v_offs == 0)
        branch = set ? K18_OPC_BC : K18_OPC_BNC;
      else
        break;
      g->op_type = K18_BCC;
      g->op_subop = branch;
      removeNode(n);
      return g;
    }
    default:
      break;
  }
  noteEffect(n);
  return next;
}

bool peepholeWalk(AsmNodeList &list) {
  kor18_optim.changed = false;
  track_reset();
  for (AsmNode *n = node_first(list); !isEnd(n);) {
    if (!loopguard_step(kor18_optim.visits)) break;
    if (isLabel(n) || isBarrier(n)) {
      track_reset();
      n = n->next;
      continue;
    }
    if (!isInstruction(n)) {
      n = n->next;
      continue;
    }
    n = peepNode(n, afterSkip(n));
  }
  return kor18_optim.changed;
}

// ---------------------------------------------------------------------------
// Jump phase

// Removes the unreachable instructions after an unconditional transfer, up
// to the next label or barrier; nodes that may not be removed stay, and a
// node reached through a computed jump ends the run.
void removeUnreached(AsmNode *jump) {
  for (AsmNode *p = jump->next, *after; !isEnd(p); p = after) {
    after = p->next;
    if (isLabel(p) || isBarrier(p)) return;
    if (p->op_flags & ASM_OP_SWITCH) return;
    if (!isInstruction(p) || untouchable(p)) continue;
    removeNode(p);
  }
}

// The label a chain of gotos in one psect ends at, from the goto `g`; none
// when the chain is one step or loops.
const AsmExpr *chainEnd(AsmNode *g) {
  const AsmExpr *end = nullptr;
  AsmNode *at = g;
  for (int steps = 0; steps < 8; ++steps) {
    AsmNode *label = labelOf(at);
    if (!label || label->op_psect != g->op_psect) break;
    AsmNode *t = firstInstructionAt(label);
    if (!t || !isGoto(t) || t == g || !labelOf(t)) break;
    if (labelOf(t) == labelOf(g)) return nullptr;  // a loop
    end = &t->op_expr1;
    at = t;
  }
  return end;
}

bool jumpWalk(AsmNodeList &list) {
  kor18_optim.changed = false;
  for (AsmNode *n = node_first(list); !isEnd(n);) {
    if (!loopguard_step(kor18_optim.visits)) break;
    AsmNode *next = n->next;
    if (!isInstruction(n) || untouchable(n)) {
      n = next;
      continue;
    }
    bool skipped = afterSkip(n);
    bool unconditional = isReturnKind(n) || isGoto(n) || n->op_type == K18_BRA;
    if (isGoto(n) || n->op_type == K18_BRA) {
      AsmNode *label = labelOf(n);
      if (label && labelFollows(n, label) && !skipped) {
        // A jump to the next instruction.
        removeNode(n);
        n = next;
        continue;
      }
      AsmNode *t = label ? firstInstructionAt(label) : nullptr;
      if (t && isReturnKind(t) && !untouchable(t) && isGoto(n) &&
          !(kor18_emit.errata & (0x0001 | 0x4000))) {
        // A jump to a return returns.
        drop_reference(n, label);
        n->op_type = t->op_type;
        n->op_subop = t->op_subop;
        n->op_kind1 = t->op_kind1;
        AsmExpr copy;
        copyexpr(copy, t->op_expr1);
        n->op_expr1 = copy;
        n->op_access = t->op_access;
        kor18_optim.changed = true;
      } else if (isGoto(n)) {
        if (const AsmExpr *end = chainEnd(n)) retarget(n, *end);
      }
    }
    if (unconditional && !skipped) removeUnreached(n);
    n = n->next;
  }
  return kor18_optim.changed;
}

// ---------------------------------------------------------------------------
// Labels

// Removes the labels of the code psects that nothing names; answers how
// many it removed.
size_t removeUnnamedLabels(const std::vector<AsmSymbol *> &psects) {
  std::unordered_set<const AsmSymbol *> used = named_symbols();
  size_t removed = 0;
  for (AsmSymbol *psect : psects) {
    AsmNodeList &list = psect->s_psect->p_list;
    for (AsmNode *n = node_first(list), *next; !isEnd(n); n = next) {
      next = n->next;
      if (n->op_type != K18_IDENT || !n->op_label || (n->op_flags & kUntouchable)) continue;
      AsmSymbol *s = n->op_label;
      if (s->s_flags & (SYM_GLOBAL | SYM_GLOBAL_LABEL)) continue;
      if (used.count(s)) continue;
      uint64_t before = asm_nodes.deletedLabels;
      delete_label(n);
      if (asm_nodes.deletedLabels != before) ++removed;
    }
  }
  return removed;
}

}  // namespace

bool kor18_optimisable(AsmSymbol *psect) {
  AsmPsect *p = psect->s_psect;
  if (!p) return false;
  for (AsmNode *n = node_first(p->p_list); !isEnd(n); n = n->next) {
    switch (n->op_type) {
      case K18_INTEGER:
      case K18_ORG:
      case K18_ALIGN:
      case K18_IF:
      case K18_ELSE:
      case K18_ELSIF:
      case K18_ENDIF:
        return false;
      default:
        break;
    }
    if (n->op_flags & K18_OP_INDEXED) return false;
    // Computed jumps and calls, and the return stack: the flow is not
    // what the nodes say.
    if (n->op_type == K18_CALLW || n->op_type == K18_PUSH) return false;
    if (writesCodeFlow(n)) return false;
    if (exprHasPlace(n->op_expr1) || exprHasPlace(n->op_expr2)) return false;
    for (const AsmExpr &d : n->op_data)
      if (exprHasPlace(d)) return false;
  }
  return true;
}

bool optimise_psect(AsmSymbol *psect) {
  AsmPsect *p = psect->s_psect;
  bool given = (p->p_optim & OPTIM_GIVEN) != 0;
  bool peep = !given || (p->p_optim & OPTIM_PEEP);
  bool jump = !given || (p->p_optim & OPTIM_JUMP);
  if ((!peep && !jump) || !kor18_optimisable(psect)) return false;
  AsmNodeList &list = p->p_list;
  bool any = false;
  for (uint64_t round = 0; round < K18_OPT_ROUNDS; ++round) {
    bool changed = false;
    if (peep)
      for (uint64_t walk = 0; walk < K18_OPT_WALKS && peepholeWalk(list); ++walk) changed = true;
    if (jump) {
      free_references(list);
      build_references(list);
      for (uint64_t walk = 0; walk < K18_OPT_WALKS && jumpWalk(list); ++walk) changed = true;
    }
    if (!changed) break;
    any = true;
  }
  return any;
}

void kor18_optimise() {
  std::vector<AsmSymbol *> &code = asm_run.codePsects;
  for (AsmSymbol *s : asm_symtab.psects) {
    free_references(s->s_psect->p_list);
    build_references(s->s_psect->p_list);
  }
  // Calls of inline functions become copies of their bodies.
  if (!asm_run.noInline && !asm_run.optDebug) kor18_inline();
  kor18_optim.lateRules = false;
  for (AsmSymbol *s : code) optimise_psect(s);
  for (uint64_t round = 0; round < K18_OPT_STAGE_ROUNDS; ++round) {
    bool changed = removeUnnamedLabels(code) != 0;
    kor18_optim.lateRules = true;
    for (AsmSymbol *s : code) changed |= optimise_psect(s);
    if (!changed) break;
  }
  // With the optimisation for space: repeated runs become procedures.
  kor18_abstract();
  for (AsmSymbol *s : code) optimise_psect(s);
  for (AsmSymbol *s : asm_symtab.psects) {
    free_references(s->s_psect->p_list);
    build_references(s->s_psect->p_list);
  }
}
