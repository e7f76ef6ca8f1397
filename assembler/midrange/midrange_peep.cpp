// The peephole phase of askor's optimiser: a walk over a psect that tracks
// what W and the FSR bytes are known to hold, and removes or folds
// instructions whose effect is already in place or never used.
#include <cstring>

#include "asmemit.h"
#include "asmstate.h"
#include "midrange_emit.h"
#include "midrange_keywords.h"
#include "midrange_optim.h"
#include "midrange_target.h"
#include "nodes.h"
#include "stringcache.h"
#include "symtab.h"

using namespace mro;

namespace {

// Sub-operations the rules name.
enum : uint16_t {
  // A sub-operation value has meaning only together with op_type, because the values overlap: 6 is
  // decf, btfsc or return, and 16 is addwfc or movf. The rules therefore test the kind first, or
  // are only reached for that kind.
  SUB_SUBWFB = 2,
  SUB_SUBWF = 4,
  SUB_DECF = 6,
  SUB_IORWF = 8,
  SUB_ANDWF = 10,
  SUB_XORWF = 12,
  SUB_ADDWF = 14,
  SUB_ADDWFC = 16,
  SUB_MOVF = 16,
  SUB_COMF = 18,
  SUB_INCF = 20,
  SUB_DECFSZ = 22,
  SUB_INCFSZ = 30,
  SUB_CLRF = 3,
  SUB_BTFSC = 6,
  SUB_BTFSS = 7,
  SUB_ADDLW = 7,
  SUB_SUBLW = 8,
  SUB_ANDLW = 9,
  SUB_IORLW = 10,
  SUB_MOVLW = 11,
  SUB_XORLW = 12,
  SUB_RETLW = 13,
  SUB_RETURN = 6,
  SUB_CLRW = 0,
};

// What the walk knows.
struct Tracker {
  // The literal and the copy are independent facts about W and may hold together: after movlw 5
  // and movwf x, W is known both as 5 and as the content of x.
  bool literalKnown = false;
  AsmExpr literal;  // W holds this value
  bool copyKnown = false;
  AsmExpr copy;  // W holds the value of this register (resolved address)
  // Bit i says whether fsr[i] may be relied on; with the bit clear the array entry is stale.
  uint32_t fsrKnown = 0;
  int64_t fsr[4] = {0, 0, 0, 0};

  void forgetW() { literalKnown = copyKnown = false; }
  // Only the knowledge of W goes here. A caller that must also lose the FSR bytes clears fsrKnown
  // itself, as peephole_walk does.
  void reset() { forgetW(); }
};

// Shared by the rules: while a node is visited this describes the state just before it. A rule
// that deletes its node can leave the state alone, since the deleted instruction no longer changes
// anything.
Tracker track;

AsmExpr value1(const AsmNode *n) { return asm_resolveOperand(n->op_expr1, n, false); }

// False also when W holds a known but relocatable value, such as a symbol's address byte: that can
// be compared with valuesEqual but not used in arithmetic. On false, v is not written.
bool literalConst(int64_t &v) {
  if (!track.literalKnown || !expr_isConst(track.literal)) return false;
  v = track.literal.v_offs & 0xFF;
  return true;
}
// Both sides are cut to eight bits, so a literal of -1 satisfies literalIs(255).
bool literalIs(int64_t k) {
  int64_t v = 0;
  return literalConst(v) && v == (k & 0xFF);
}

// The bit of an FSR register in the known-mask, or -1.
int fsrIndex(const AsmNode *n) {
  int64_t a = 0;
  if (!constAddress(n, a)) return -1;
  // Addresses 4 to 7 give indices 0 to 3 on enhanced cores, so address 6 is index 2. The other two
  // families named below track one byte, at address 4.
  if (chip_is_enhanced()) return a >= 4 && a <= 7 ? static_cast<int>(a - 4) : -1;
  if (chip_is_kor14() || chip_is_baseline()) return a == 4 ? 0 : -1;
  return -1;
}

// The register such an operand reaches depends on the FSR at run time. W therefore never counts as
// a lasting copy of it, and a write through it may change the register W was copied from.
bool isIndirect(const AsmNode *n) {
  return chip_is_enhanced() ? isConstAddress(n, 0) || isConstAddress(n, 1) : isConstAddress(n, 0);
}

// Whether W holds a copy of the node's file operand.
bool copyIs(const AsmNode *n) {
  if (!track.copyKnown || n->op_kind1 != ASM_OPND_FILE) return false;
  AsmExpr v = value1(n);
  return valuesEqual(v, track.copy);
}

// Starts by forgetting both facts, so an operand that cannot be tracked leaves W unknown. A caller
// that still knows the literal has to restore it afterwards, as movwf does.
void setCopy(const AsmNode *n) {
  track.literalKnown = false;
  track.copyKnown = false;
  if (n->op_kind1 != ASM_OPND_FILE || isIndirect(n) || !plainMemory(n)) return;
  track.copy = value1(n);
  track.copyKnown = true;
}

void setLiteral(const AsmNode *n) {
  track.forgetW();
  track.literal = value1(n);
  track.literalKnown = true;
}

// The node writes its file operand: what it may have changed is forgotten.
void noteWrite(const AsmNode *n) {
  // Without a file operand the target cannot be compared with the tracked address, so the copy is
  // given up. A literal in W survives, as it does in the rest of this function: writing a register
  // does not change W.
  if (n->op_kind1 != ASM_OPND_FILE) {
    track.copyKnown = false;
    return;
  }
  int i = fsrIndex(n);
  if (i >= 0) track.fsrKnown &= ~(1u << i);
  if (track.copyKnown) {
    AsmExpr v = value1(n);
    // Two constant addresses in different places leave the copy; any other
    // pair may name the same register.
    bool distinct = expr_isConst(v) && expr_isConst(track.copy) && v.v_offs != track.copy.v_offs;
    // With W a copy of address 0x20, a write to 0x21 keeps the copy, while a write to a symbol's
    // unresolved address drops it, since that might turn out to be 0x20.
    if (!distinct || isIndirect(n)) track.copyKnown = false;
  }
  // These writes drop the copy even when the addresses differ. STATUS or an FSR byte may hold bank
  // bits, after which the same address can name another register, and an indirect write has no
  // known target.
  if (isConstAddress(n, 3) || isIndirect(n) || i >= 0) track.copyKnown = false;
}

// The question starts behind n and stops on coming back to n, so a loop whose only reader is n
// itself does not keep the value alive. When nxtuse gives up at a limit it answers true, and the
// instruction stays.
bool dead(MidrangeResource r, AsmNode *n) { return !nxtuse(r, n->next, n); }

bool destF(const AsmNode *n) { return n->op_dest == KM_F; }
bool destW(const AsmNode *n) { return n->op_dest == KM_W; }

// A node the rules may change: not fixed, not protected, not after a skip.
bool changeable(const AsmNode *n) { return !fixed(n) && !protectedNode(n) && !afterSkip(n); }

// Only retlw and movlw get a kind of their own; the other literal operations share KM_ADDLW and
// are told apart by the sub-operation. The node may have been a file instruction or a plain
// return, so the destination and second operand are cleared as well.
void becomeLiteralOp(AsmNode *n, uint16_t subop, const AsmExpr &k) {
  n->op_type = subop == SUB_RETLW ? KM_RETLW : subop == SUB_MOVLW ? KM_MOVLW : KM_ADDLW;
  n->op_subop = subop;
  n->op_dest = 0;
  n->op_kind1 = ASM_OPND_LITERAL;
  copyexpr(n->op_expr1, k);
  n->op_kind2 = ASM_OPND_NONE;
  n->op_expr2 = AsmExpr{};
  midrange_optim.changed = true;
}

// The effect of a node the rules leave alone, as far as tracking goes:
// what it may write is forgotten.
void forgetEffects(const AsmNode *n) {
  switch (n->op_type) {
    case KM_SUBWF:
    case KM_ANDWF:
    case KM_ADDWF:
    case KM_MOVF:
    case KM_SWAPF:
    case KM_RLF:
    case KM_ASRF:
    case KM_COMF:
    case KM_DECFSZ:
      if (destF(n))
        noteWrite(n);
      else
        track.forgetW();
      return;
    case KM_MOVWF:
    case KM_CLRF:
    case KM_BCF:
      noteWrite(n);
      if (isConstAddress(n, 3) || isBankRegister(n)) track.copyKnown = false;
      return;
    case KM_BTFSC:
    case KM_GOTO:
    case KM_LJMP:
    case KM_PAGESEL:
    case KM_TRIS:
    case KM_EQU:
    case KM_SET:
      return;
    case KM_MOVLB:
    // W keeps its value and its literal, but under a new bank the tracked address may name a
    // different register.
    case KM_BANKSEL:
      track.copyKnown = false;
      return;
    case KM_NOP:
      if (n->op_subop == SUB_CLRW) track.forgetW();
      return;
    default:
      // For a kind with no case above, nothing is assumed to survive.
      track.forgetW();
      track.fsrKnown = 0;
      return;
  }
}

// Whether the nearest earlier instruction that wrote W also set Z from the
// value it wrote.
bool zeroSetByWWrite(AsmNode *n) {
  // The search goes backwards in a straight line. A label ends it with false, because another path
  // could arrive there with a different Z.
  for (AsmNode *p = n->prev; p && p->prev; p = p->prev) {
    if (is_label(p)) return false;
    switch (p->op_type) {
      case KM_MOVLP:
      case KM_ADDFSR:
      case KM_MOVWI:
      case KM_MOVLB:
      case KM_MOVWF:
      case KM_TRAP:
      case KM_SETCNT:
        continue;
      case KM_NOP:
        if (p->op_subop == SUB_CLRW) return !afterSkip(p);
        continue;
      case KM_SWAPF:
      case KM_RLF:
      case KM_ASRF:
      case KM_DECFSZ:
        if (destF(p)) continue;
        return false;
      case KM_SUBWF:
      case KM_ANDWF:
      case KM_COMF:
      case KM_ADDWF:
        // With the file register as destination, Z describes that register and not W. After a skip
        // the instruction may not have run, so its flag proves nothing either.
        return destW(p) && !afterSkip(p);
      case KM_ADDLW:
      case KM_MOVIW:
        return !afterSkip(p);
      default:
        return false;
    }
  }
  return false;
}

// ----------------------------------------------------------------------------
// The rules by kind; each answers whether it removed or replaced the node
// (the walk then goes on with `next`).

bool byteOp(AsmNode *n) {
  uint16_t s = n->op_subop;
  int fi = fsrIndex(n);
  if (fi >= 0) track.fsrKnown &= ~(1u << fi);
  bool arith = n->op_type == KM_SUBWF || n->op_type == KM_ADDWF;
  // addwfc and subwfb are left out because the carry enters their result: with W at 0, addwfc can
  // still add 1.
  bool plainArith =
      (n->op_type == KM_SUBWF && s == SUB_SUBWF) || (n->op_type == KM_ADDWF && s == SUB_ADDWF);
  if (changeable(n) && !isVolatile(n) && plainMemory(n)) {
    // Anything ANDed with 0 is 0. With W as destination W already holds that 0 and the node goes;
    // with the file register as destination it becomes a clrf, which no longer needs W.
    if (n->op_type == KM_ANDWF && s == SUB_ANDWF && literalIs(0) && dead(KM_RES_Z, n)) {
      if (destW(n)) {
        remove(n);
        return true;
      }
      n->op_type = KM_CLRF;
      n->op_subop = SUB_CLRF;
      n->op_dest = 0;
      midrange_optim.changed = true;
      noteWrite(n);
      return false;
    }
    // Operations that give back the register's own value: OR or XOR with 0, AND with 255, adding
    // or subtracting 0. The last two also write the carry, so nobody may be reading it.
    bool identity =
        (n->op_type == KM_ANDWF && (s == SUB_IORWF || s == SUB_XORWF) && literalIs(0)) ||
        (n->op_type == KM_ANDWF && s == SUB_ANDWF && literalIs(255)) ||
        (plainArith && literalIs(0) && dead(KM_RES_C, n));
    // With destination W the result is simply the register, so a movf does the same without
    // needing the old W. That can make the instruction that loaded W dead in a later round.
    if (destW(n) && identity && dead(KM_RES_Z, n) &&
        !(chip_is_enhanced() && isConstAddress(n, 9))) {
      n->op_type = KM_MOVF;
      n->op_subop = SUB_MOVF;
      midrange_optim.changed = true;
      track.forgetW();
      return false;
    }
    // The register would be rewritten with the value it has. Deleting the node also deletes its
    // flag results, hence the questions about Z and C.
    if (destF(n) && identity && !(plainArith && s == SUB_SUBWF && !dead(KM_RES_C, n)) &&
        dead(KM_RES_Z, n) && dead(KM_RES_C, n)) {
      remove(n);
      return true;
    }
    // The result in W is overwritten before it is read. The carry matters only for additions and
    // subtractions, since the logical operations do not write it.
    if (destW(n) && !(arith && !dead(KM_RES_C, n)) && dead(KM_RES_Z, n) && dead(KM_RES_W, n)) {
      remove(n);
      return true;
    }
  }
  if (destF(n))
    noteWrite(n);
  else
    track.forgetW();
  return false;
}

bool movf(AsmNode *n) {
  if (afterSkip(n) || fixed(n) || protectedNode(n)) {
    forgetEffects(n);
    return false;
  }
  // A movf back into its own register only sets Z. W and the registers keep their values, so the
  // tracked state stands.
  if (destF(n)) return false;
  AsmNode *next = n->next;
  if (!isVolatile(n) && plainMemory(n) && !isIndirect(n)) {
    // W already equals the register, so the load could only contribute its Z flag.
    if (copyIs(n) && dead(KM_RES_Z, n)) {
      remove(n);
      return true;
    }
    if (dead(KM_RES_W, n) && dead(KM_RES_Z, n)) {
      remove(n);
      track.forgetW();
      return true;
    }
  }
  // W holds b, then movf a,w and iorwf b,w follow: since AND, OR and XOR are commutative, a single
  // iorwf a,w on the old W gives the same result and the same Z.
  if (!isEnd(next) && next->op_type == KM_ANDWF && destW(next) && !isVolatile(n) &&
      !isVolatile(next) && !fixed(next) && !protectedNode(next) && copyIs(next) &&
      plainMemory(next)) {
    next->op_kind1 = n->op_kind1;
    copyexpr(next->op_expr1, n->op_expr1);
    remove(n);
    track.forgetW();
    return true;
  }
  setCopy(n);
  return false;
}

bool comf(AsmNode *n) {
  AsmNode *next = n->next;
  if (changeable(n) && !isEnd(next)) {
    // The first instruction has stored its result and set Z from it, so in decf x,f then movf x,f
    // the movf adds nothing. If the movf loads W, that value must be unused.
    if (destF(n) && next->op_type == KM_MOVF && !fixed(next) && !protectedNode(next) &&
        plainMemory(n) && !isVolatile(next) && operandsEqual(n, next) &&
        (destF(next) || dead(KM_RES_W, next))) {
      remove(next);
      next = n->next;
    }
    // decf x then btfss on Z skips when the result is 0, which is what decfsz does in one
    // instruction. decfsz leaves Z alone, so Z must not be read behind the btfss.
    if ((n->op_subop == SUB_DECF || n->op_subop == SUB_INCF) && !isEnd(next) &&
        next->op_type == KM_BTFSC && next->op_subop == SUB_BTFSS && isConstAddress(next, 3) &&
        bitNumber(next) == 2 && !fixed(next) && !protectedNode(next) &&
        !nxtuse(KM_RES_Z, next->next, next)) {
      remove(next);
      n->op_type = KM_DECFSZ;
      n->op_subop = n->op_subop == SUB_DECF ? SUB_DECFSZ : SUB_INCFSZ;
      midrange_optim.changed = true;
      forgetEffects(n);
      return false;
    }
  }
  int fi = fsrIndex(n);
  // A known FSR byte is counted along instead of forgotten: after clrf and incf it is 1, and a
  // decf from 0 wraps to 255. After a skip the step may not happen, so that case falls through and
  // the byte becomes unknown.
  if (fi >= 0 && destF(n) && (track.fsrKnown & (1u << fi)) && !afterSkip(n)) {
    if (n->op_subop == SUB_INCF)
      track.fsr[fi] = (track.fsr[fi] + 1) & 0xFF;
    else if (n->op_subop == SUB_DECF)
      track.fsr[fi] = (track.fsr[fi] - 1) & 0xFF;
    else
      track.fsrKnown &= ~(1u << fi);
    return false;
  }
  if (destW(n) && changeable(n) && !isVolatile(n) && plainMemory(n) && dead(KM_RES_Z, n) &&
      dead(KM_RES_W, n)) {
    remove(n);
    return true;
  }
  forgetEffects(n);
  return false;
}

bool bitSkip(AsmNode *n) {
  AsmNode *ret = n->next;
  // btfsc b; return; i; return becomes btfss b; i; return. With b set both forms return without
  // running i, and with b clear both run i first. i must be a single word, because the inverted
  // skip now has to pass over it completely.
  if (changeable(n) && !isEnd(ret) && ret->op_type == KM_RETURN && ret->op_subop == SUB_RETURN &&
      !fixed(ret) && !protectedNode(ret)) {
    AsmNode *i = ret->next;
    if (singleWord(i) && !is_skip(i) && !fixed(i) && !protectedNode(i) &&
        instructions_match(ret, i->next) && !is_label(i->next)) {
      remove(ret);
      // btfsc is 6 and btfss is 7, so flipping the lowest bit inverts the condition.
      n->op_subop ^= 1;
      midrange_optim.changed = true;
    }
  }
  return false;
}

bool literalOp(AsmNode *n) {
  if (afterSkip(n) || fixed(n) || protectedNode(n)) {
    track.forgetW();
    return false;
  }
  uint16_t s = n->op_subop;
  AsmExpr k = value1(n);
  bool constant = expr_isConst(k);
  int64_t kv = constant ? (k.v_offs & 0xFF) : -1;
  AsmNode *next = nextInstruction(n);
  // Applying the same AND or OR mask twice equals applying it once. Comparing with n->next makes
  // sure no label stands between the two, where a jump could enter and meet only the second.
  if ((s == SUB_ANDLW || s == SUB_IORLW) && next == n->next && instructions_match(n, next)) {
    remove(n);
    return true;
  }
  // The result is 0 whatever W held, so W becomes a known literal even if it was unknown before.
  if (s == SUB_ANDLW && kv == 0) {
    if (literalIs(0) && dead(KM_RES_Z, n)) {
      remove(n);
      return true;
    }
    track.forgetW();
    track.literal = expr_const(0);
    track.literalKnown = true;
    return false;
  }
  // sublw computes its literal minus W, so even sublw 0 changes W (it negates it) and is no
  // candidate for the zero rule below.
  if (s == SUB_SUBLW) {
    track.forgetW();
    return false;
  }
  if (s == SUB_ADDLW && !dead(KM_RES_C, n)) {
    track.forgetW();
    return false;
  }
  // With literal 0 the W value is unchanged and only Z remains as an effect. After andwf x,w an
  // iorlw 0 is superfluous even if Z is read, because Z already describes W.
  if ((s == SUB_ADDLW || s == SUB_IORLW || s == SUB_XORLW) && kv == 0) {
    if (dead(KM_RES_Z, n) || zeroSetByWWrite(n)) {
      remove(n);
      return true;
    }
    // The instruction stays for its flag, but W is the same as before, so the knowledge about it
    // is kept.
    return false;
  }
  track.forgetW();
  return false;
}

// The value of K op L for the literal operations, or false.
bool foldLiteral(uint16_t op, int64_t k, int64_t l, int64_t &out) {
  switch (op) {
    case SUB_ADDLW:
      out = k + l;
      break;
    case SUB_SUBLW:
      // k is what W holds and l is the operand: movlw 3 then sublw 1 gives 1 - 3 = -2, which the
      // mask below turns into 254.
      out = l - k;
      break;
    case SUB_ANDLW:
      out = k & l;
      break;
    case SUB_IORLW:
      out = k | l;
      break;
    case SUB_XORLW:
      out = k ^ l;
      break;
    default:
      return false;
  }
  out &= 0xFF;
  return true;
}

bool movlw(AsmNode *n) {
  if (afterSkip(n) || fixed(n) || protectedNode(n)) {
    track.forgetW();
    return false;
  }
  AsmExpr k = value1(n);
  AsmNode *next = n->next;
  bool nextFree = !isEnd(next) && !fixed(next) && !protectedNode(next);
  if (nextFree && next->op_type == KM_ADDLW && expr_isConst(k)) {
    AsmExpr l = value1(next);
    int64_t folded = 0;
    if (expr_isConst(l) && foldLiteral(next->op_subop, k.v_offs, l.v_offs, folded) &&
        dead(KM_RES_C, next) && dead(KM_RES_Z, next)) {
      n->op_expr1 = expr_const(folded);
      remove(next);
      return false;
    }
  }
  // The returning instruction can load W itself: movlw K; return becomes retlw K. The follower is
  // deleted and n stays, so the answer is false and the walk reads n->next again.
  if (nextFree && next->op_type == KM_RETURN && next->op_subop == SUB_RETURN) {
    becomeLiteralOp(n, SUB_RETLW, n->op_expr1);
    remove(next);
    track.forgetW();
    return false;
  }
  // movlw sets no flags, so a repeated load can go without asking about Z or C.
  if (track.literalKnown && valuesEqual(k, track.literal)) {
    remove(n);
    return true;
  }
  // W already holds f, so movlw 15; andwf f,w comes down to andlw 15. The operands may change
  // sides because these operations are commutative. The addwf form is left alone on baseline
  // cores.
  if (nextFree && destW(next) && !isVolatile(next) && copyIs(next) && plainMemory(next) &&
      ((next->op_type == KM_ANDWF) ||
       (next->op_type == KM_ADDWF && next->op_subop == SUB_ADDWF && !chip_is_baseline()))) {
    uint16_t lit = next->op_type == KM_ADDWF     ? SUB_ADDLW
                   : next->op_subop == SUB_ANDWF ? SUB_ANDLW
                   : next->op_subop == SUB_IORWF ? SUB_IORLW
                                                 : SUB_XORLW;
    becomeLiteralOp(next, lit, n->op_expr1);
    remove(n);
    track.forgetW();
    return true;
  }
  // The old content of W stays in place once the load is gone, so the tracked state remains valid.
  if (dead(KM_RES_W, n)) {
    remove(n);
    return true;
  }
  setLiteral(n);
  return false;
}

// A bank selection that leaves W alone.
bool bankSelectKeepingW(const AsmNode *n) {
  // A selection made with movwf takes its value from W, so the load of W before it cannot be moved
  // past it.
  return n && n->prev && isBankSelect(n) && n->op_type != KM_MOVWF && !fixed(n) &&
         !protectedNode(n);
}

bool returns(AsmNode *n) {
  AsmNode *p = n->prev;
  // movlw K; two bank selections; return  becomes  the selections; retlw K.
  if (n->op_subop == SUB_RETURN && !fixed(n) && !protectedNode(n) && bankSelectKeepingW(p) &&
      bankSelectKeepingW(p->prev)) {
    AsmNode *m = p->prev->prev;
    // The load may move behind the selections only because they do not touch W. It must not follow
    // a skip, or W would be loaded on one path only while retlw loads it on both.
    if (m && m->prev && m->op_type == KM_MOVLW && changeable(m) && !afterSkip(p->prev) &&
        !afterSkip(p)) {
      becomeLiteralOp(n, SUB_RETLW, m->op_expr1);
      remove(m);
      track.forgetW();
      return false;
    }
  }
  // The movlw rule sees this pair only if it is adjacent when the walk reaches the movlw. This one
  // also catches pairs that became neighbours because a node between them was deleted.
  if (n->op_subop == SUB_RETURN && !fixed(n) && !protectedNode(n) && p && p->prev &&
      p->op_type == KM_MOVLW && changeable(p)) {
    becomeLiteralOp(p, SUB_RETLW, p->op_expr1);
    remove(n);
    track.forgetW();
    return true;
  }
  track.forgetW();
  return false;
}

bool movwf(AsmNode *n) {
  int fi = fsrIndex(n);
  bool free = changeable(n) && !isVolatile(n);
  if (fi >= 0) {
    int64_t w = 0;
    bool known = literalConst(w);
    if (free && known && (track.fsrKnown & (1u << fi)) && track.fsr[fi] == w) {
      remove(n);
      return true;
    }
    if (known && !afterSkip(n)) {
      track.fsr[fi] = w;
      track.fsrKnown |= 1u << fi;
    } else {
      track.fsrKnown &= ~(1u << fi);
    }
  }
  int64_t a = 0;
  if (free && !constAddress(n, a) && n->op_kind1 == ASM_OPND_FILE) {
    if (copyIs(n)) {
      remove(n);
      return true;
    }
    // clrf sets Z where movwf does not, so the change needs Z to be unused. The store then no
    // longer depends on W.
    if (literalIs(0) && dead(KM_RES_Z, n)) {
      n->op_type = KM_CLRF;
      n->op_subop = SUB_CLRF;
      midrange_optim.changed = true;
      noteWrite(n);
      return false;
    }
  }
  // The store may have been skipped, so W cannot be taken as a copy of the register, yet the
  // register may have changed.
  if (afterSkip(n)) {
    noteWrite(n);
    return false;
  }
  // setCopy clears the literal, so it is set aside first. noteWrite has to run before setCopy, or
  // it would throw away the copy just recorded.
  bool literal = track.literalKnown;
  AsmExpr lit = track.literal;
  noteWrite(n);
  setCopy(n);
  // W keeps its literal beside the copy.
  if (literal) {
    track.literal = lit;
    track.literalKnown = true;
  }
  return false;
}

bool clrf(AsmNode *n) {
  int fi = fsrIndex(n);
  if (fi >= 0) {
    if (changeable(n) && !isVolatile(n) && (track.fsrKnown & (1u << fi)) && track.fsr[fi] == 0) {
      remove(n);
      return true;
    }
    // noteWrite clears the known bit of this FSR byte, so the 0 must be recorded after it. Behind
    // a skip the byte may hold either value and stays unknown.
    noteWrite(n);
    if (!afterSkip(n)) {
      track.fsr[fi] = 0;
      track.fsrKnown |= 1u << fi;
    }
    return false;
  }
  noteWrite(n);
  return false;
}

bool call(AsmNode *n) {
  AsmNode *p = n->prev;
  const AsmExpr &e = n->op_expr1;
  if (p && p->prev && p->op_type == KM_PAGESEL && p->op_lineComment &&
      strcmp(p->op_lineComment, ";select current page") == 0 && e.v_rtype == EXPR_SYMBOL &&
      e.v_sym && e.v_sym->s_name && strcmp(e.v_sym->s_name, "fptable") == 0 &&
      !(p->op_flags & KM_OP_SELECT_OMITTED)) {
    // The selection is marked and not deleted. Testing the mark in the condition keeps the change
    // flag from being raised again on later walks, which would cost further rounds.
    p->op_flags |= KM_OP_SELECT_OMITTED;
    midrange_optim.changed = true;
  }
  // A call directly followed by a return: the callee returns for us.
  AsmNode *ret = n->next;
  AsmNode *label = labelOf(n);
  AsmSymbol *callee = label ? label->op_psect : nullptr;
  // The callee's own return goes straight back to our caller, which also saves a stack level. The
  // return behind the call is left in place here, and the jump is only made when callee and caller
  // pass same_placement.
  if (changeable(n) && label && e.v_sym->s_name && e.v_sym->s_name[0] == '_' && callee &&
      callee->s_name && strstr(callee->s_name, "text") && same_placement(callee, n->op_psect) &&
      !isEnd(ret) && ret->op_type == KM_RETURN && ret->op_subop == SUB_RETURN && !fixed(ret) &&
      !protectedNode(ret)) {
    drop_reference(n, label);
    n->op_type = n->op_type == KM_CALL ? KM_GOTO : KM_LJMP;
    n->op_subop = 0;
    add_reference(n, label);
    midrange_optim.changed = true;
  }
  // The callee may leave anything in W and in the FSR bytes.
  track.forgetW();
  track.fsrKnown = 0;
  return false;
}

// One node; true when it was removed.
bool peepNode(AsmNode *n) {
  switch (n->op_type) {
    case KM_SUBWF:
    case KM_ANDWF:
    case KM_ADDWF:
      return byteOp(n);
    case KM_MOVF:
      return movf(n);
    case KM_COMF:
      return comf(n);
    case KM_BCF:
      if (copyIs(n))
        track.forgetW();
      else if (isBankRegister(n) || isConstAddress(n, 3))
        track.copyKnown = false;
      noteWrite(n);
      return false;
    case KM_BTFSC:
      return bitSkip(n);
    case KM_ADDLW:
      return literalOp(n);
    case KM_RETURN:
    case KM_RETLW:
      if (n->op_type == KM_RETURN) return returns(n);
      track.forgetW();
      return false;
    case KM_MOVLW:
      return movlw(n);
    case KM_MOVWF:
      return movwf(n);
    case KM_CLRF:
      return clrf(n);
    case KM_CALL:
    case KM_CALLW:
    case KM_LCALL:
    case KM_FCALL:
      return call(n);
    case KM_NOP:
      if (n->op_subop == SUB_CLRW) {
        track.forgetW();
        // If a skip stands before the clrw, W may still hold its old value, so it stays unknown.
        if (!afterSkip(n)) {
          track.literal = expr_const(0);
          track.literalKnown = true;
        }
      }
      return false;
    default:
      forgetEffects(n);
      return false;
  }
}

// A label whose name begins with a lower-case letter ends the protection
// of the computed-jump table before it.
void unprotectBefore(AsmNode *label) {
  const char *name = label->op_label && label->op_label->s_name ? label->op_label->s_name : "";
  if (!(name[0] >= 'a' && name[0] <= 'z')) return;
  // An unconditional jump ends the search and keeps its mark. The walk has already passed the
  // released nodes, so the change flag is what brings another round in which they can be
  // rewritten.
  for (AsmNode *p = label->prev; p && p->prev && protectedNode(p) && !unconditional(p);
       p = p->prev) {
    p->op_flags &= ~ASM_OP_SWITCH;
    midrange_optim.changed = true;
  }
}

}  // namespace

void peephole_walk(AsmSymbol *psect) {
  AsmNodeList &list = psect->s_psect->p_list;
  track = Tracker{};
  for (AsmNode *n = node_first(list); !isEnd(n);) {
    // Fetched before the rule runs, because n may be gone afterwards. A rule that answers true
    // must therefore leave its follower in the list; one that deletes the follower answers false,
    // and the link is read again from n.
    AsmNode *next = n->next;
    if (is_label(n)) {
      // Control can arrive at a label from elsewhere with other contents in W and the FSR, so what
      // the straight path established no longer counts.
      track.reset();
      track.fsrKnown = 0;
      unprotectBefore(n);
    } else if (n->op_flags & ASM_OP_EXCLUDED) {
      // An excluded node is not interpreted at all, so everything it might have changed is
      // forgotten.
      track.reset();
      track.fsrKnown = 0;
    } else if (!peepNode(n)) {
      next = n->next;
    }
    n = next;
  }
}
