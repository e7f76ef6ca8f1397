// asmemit: what the code emitters of both assemblers share.
//
// Before a node is sized or encoded, its operands are resolved: references
// to temporary labels and to defined symbols are replaced by their values
// and the result is folded, so that an operand is either a constant, a
// value relative to one psect, or an expression the linker has to work out.
// Such an expression travels as a relocation of the field it fills
// (asm_relocateField).  The conditional-assembly check marks the nodes of
// the branches of IF directives that are not assembled.
#ifndef ZV_ASMEMIT_H
#define ZV_ASMEMIT_H

#include <cstdint>
#include <cstdio>
#include <functional>

#include "asmexpr.h"

struct AsmNode;
struct AsmSymbol;

// op_flags bit of a node that the conditional-assembly check left out:
// sizing and emission skip it.
enum : uint32_t { ASM_OP_EXCLUDED = 0x10 };

// The operand of `node` with its temporary-label references and the
// symbols that have a value replaced, and folded.  The location counter
// becomes the node's own address.  With `emitting`, every symbol replaced
// counts one more use and a temporary label that does not exist is
// reported (803); sizing passes resolve quietly.
AsmExpr asm_resolveOperand(const AsmExpr &operand, const AsmNode *node, bool emitting);

// Makes the node's assembler position the message position.
void asm_setNodePosition(const AsmNode *node);

// Whether a resolved value is relative to the psect `psect`.
bool asm_isPsectRelative(const AsmExpr &value, const AsmSymbol *psect);

// The conditional-assembly check of one psect's nodes: the nodes under an
// IF, ELSIF or ELSE branch that is not assembled get ASM_OP_EXCLUDED.  A
// branch whose condition is not a constant is assembled (the linker decides
// it through the COND_EXPR record of its directive).  Messages 1003, 1489,
// 1490, and 3048 for an ELSE or ELSIF without IF.
void asm_checkConditionals(AsmSymbol *psect);

// The relocation entry for a field of `width` bits (at most 32) at the
// current end of the TEXT data, for a resolved operand that is not a
// constant.  A psect-relative value or an undefined symbol whose offset
// fits the field is written by name and the field holds the offset; any
// other value is written as a complex expression, and the field holds the
// value the expression has with every psect base and every external taken
// as 0 (the expression is written less that value, so that the linker,
// which adds the expression to the field, produces the whole value).
// `fieldValue` receives what the field holds.  Messages 800, 808 and 839;
// after 808 and 839 no entry is written and the field holds 0.
void asm_relocateField(const AsmExpr &operand, unsigned width, int64_t &fieldValue);

// Operand builders over resolved values; constants fold at once.
AsmExpr asm_binary(int op, AsmExpr left, const AsmExpr &right);
inline AsmExpr asm_shr(const AsmExpr &v, int n) {
  return asm_binary(EXPR_OP_SHR, v, expr_const(n));
}
inline AsmExpr asm_shl(const AsmExpr &v, int n) {
  return asm_binary(EXPR_OP_SHL, v, expr_const(n));
}
inline AsmExpr asm_mask(const AsmExpr &v, int64_t m) {
  return asm_binary(EXPR_OP_AND, v, expr_const(m));
}
inline AsmExpr asm_plus(const AsmExpr &a, const AsmExpr &b) {
  return asm_binary(EXPR_OP_PLUS, a, b);
}
inline AsmExpr asm_bitOr(const AsmExpr &a, const AsmExpr &b) {
  return asm_binary(EXPR_OP_OR, a, b);
}

// The C source position written last in the psect being emitted.
struct AsmLinePosition {
  const char *file = nullptr;
  uint64_t line = 0;
};
// The LINENO and FILNAM entries of a node that carries a C source position
// other than the last written (labels "__end_of..." get none).
void asm_lineEntries(const AsmNode *node, AsmSymbol *psect, AsmLinePosition &last);

// What one sizing pass over a psect found: the position after its last
// node and its start bound.
struct AsmSizing {
  uint64_t top = 0;
  bool boundSet = false;
  uint64_t bound = 0;
};
// Sizes a psect by passes of the target's `pass` (growOnly: a node's size
// may not become smaller than in the pass before; the answer: a position
// changed) until one changes nothing; the first pass always counts as
// changed.  After `freePasses` passes sizes may only grow, which ends the
// passes; should they still not settle, message 3046.  Then the psect's
// top, location counter and start bound (which only ever decreases).
void asm_sizePsect(AsmSymbol *psect, unsigned freePasses,
                   const std::function<bool(bool growOnly, AsmSizing &found)> &pass);

// The object file in the writer's order: IDENT, FNCONF, the psect, symbol
// and DABS records, the code of every psect (the target's emitter), the
// size-marking records (the target's), the last records.  The stream is
// closed at the end.
void asm_writeObject(FILE *out, const char *machine, void (*emitPsect)(AsmSymbol *psect),
                     void (*writePsectSize)(AsmSymbol *psect));

#endif
