// kor18_track: what the KOR18 optimiser knows about the machine along a
// straight run of code, and whether a register is still needed after a
// node.
//
// Forward tracking keeps what W holds (a literal, or a copy of a file
// register), the carry flag, BSR and the FSRs; the optimiser's walks reset
// it at every label and after every node whose effect is not known.  The
// next-use query `nxtuse` walks the flow from a node and answers whether W,
// a STATUS flag or BSR may be read before it is written again; every limit
// of the walk answers "used", so that a rewrite that needs a dead register
// is only made when it is dead on every examined path.
#ifndef ZV_KOR18_TRACK_H
#define ZV_KOR18_TRACK_H

#include <cstdint>

#include "asmexpr.h"

struct AsmNode;
struct AsmSymbol;

// An operand as the tracking keeps it: the operand form of a node
// (ASM_OPND_*), its bank (0: none given) and its expression.
struct Kor18Operand {
  uint32_t form = 0;
  uint32_t bank = 0;
  AsmExpr expr;
  AsmExpr value;        // the expression with the symbols that have a value replaced, folded
  uint32_t access = 0;  // the node's access designator (K18_ACCESS_*), for file registers
};

// The registers `nxtuse` asks about.
enum Kor18Reg : uint8_t {
  K18R_C,  // STATUS bit 0
  K18R_Z,  // STATUS bit 2
  K18R_N,  // STATUS bit 4
  K18R_W,
  K18R_BSR,
};

struct Kor18TrackState {
  Kor18Operand wLiteral;  // form ASM_OPND_LITERAL: W holds the expression's value
  Kor18Operand wCopy;     // form ASM_OPND_FILE: W holds a copy of that register
  int carry = -1;         // -1 unknown, 0 clear, 1 set
  bool bsrKnown = false;
  AsmExpr bsr;  // the value movlb last loaded, while bsrKnown
  // The depths of the next-use walk: jumps followed and calls entered.
  unsigned jumpDepth = 0;
  unsigned callDepth = 0;
};
extern Kor18TrackState kor18_track;

// The operand records of a node.
Kor18Operand track_operand1(const AsmNode *node);
Kor18Operand track_operand2(const AsmNode *node);
// A node's operand with the symbols that have a value replaced (the core
// registers' names become their addresses), folded.
AsmExpr track_value(const AsmNode *node, int which);

// Whether two operands name the same value: the same form and, for file
// registers the same access designator and, when both banks are given,
// the same bank, and equal expressions (an expression X & 255 stands for
// X) or equal addresses.
bool track_operandsEqual(const Kor18Operand &a, const Kor18Operand &b);

// The symbol and offset of an address written as a symbol plus a
// constant, with the spellings the code generator adds that keep the
// address (^0 and |0 on the whole); false for any other shape.
bool track_symbolOffset(const AsmExpr &e, const AsmSymbol *&sym, int64_t &offset);

// W's literal and file copy unknown.
void forget_all();
// W's file copy unknown; with `both` also its literal.
void forget_w(bool both);
// Everything unknown: W, the carry and BSR.
void track_reset();
// A literal operand: W holds it (the copy is forgotten).  A file operand: W
// is a copy of it (first cleared with `clear`; the literal stays).  Any
// other operand: W unknown.
void set_w(const Kor18Operand &operand, bool clear);
// An instruction writes `operand`: what may have changed is forgotten.
void note_write(const Kor18Operand &operand);
bool w_is_constant();
int64_t w_constant();
// The carry after an arithmetic instruction.
void track_carry(const AsmNode *node);
// Whether the nearest earlier instruction that wrote W also set Z and N
// from the value it wrote.
bool flags_set_by_w_write(const AsmNode *node);
// Whether a node's operand lies in the access bank: by its access
// designator, or as a constant address of the chip's access bank.
bool in_access_bank(const AsmNode *node, const Kor18Operand &operand);

// 1 when `reg` may be read on some path from `start` before it is
// written, 0 when every examined path writes it first or comes back to
// `origin`.
int nxtuse(Kor18Reg reg, AsmNode *start, AsmNode *origin);

#endif
