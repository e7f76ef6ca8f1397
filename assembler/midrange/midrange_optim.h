// midrange_optim: askor's assembly optimiser.
//
// With -O the code psects' node lists are rewritten between parsing and
// emission: inline expansion of small functions, the initialised-data
// fetch of the start-up code, then per psect rounds of the peephole phase
// (forward tracking of W, the FSR bytes and the bank bits, with the
// next-use analysis deciding what is dead), the jump phase (unreachable
// code, jump threading, skips over jumps, block motion), the bank phase
// and the removal of repeated bank selections, and at the end the merging
// of small code psects and, on the enhanced family, the final page-select
// pass.  Every loop has a bound; a bound ends its work without a message.
//
// A psect whose flow the rules cannot see whole is left as it is: one
// that addresses code by location ("$") or by temporary labels, or that
// holds conditional assembly.  Nodes fixed at their source line (";#"),
// reading volatile registers (";volsfr"), under ASMOPT off or reached
// through a computed jump are never deleted, moved or rewritten.
#ifndef ZV_MIDRANGE_OPTIM_H
#define ZV_MIDRANGE_OPTIM_H

#include <cstdint>
#include <vector>

#include "asmexpr.h"
#include "loopguard.h"

struct AsmNode;
struct AsmSymbol;

// The bounds of the optimiser.
enum : uint64_t {
  KM_OPT_PASSES = 200,         // passes of one optimise_psect call
  KM_OPT_WALKS = 1000,         // walks of one phase in a pass
  KM_OPT_MERGES = 1000,        // merge_psects calls in a row
  KM_OPT_INLINE_SWEEPS = 100,  // sweeps of inline_calls over one psect
};

// Resources of the next-use analysis.
enum MidrangeResource : uint16_t {
  KM_RES_C = 305,        // the carry flag, STATUS bit 0
  KM_RES_Z = 306,        // the zero flag, STATUS bit 2
  KM_RES_PAGESEL = 324,  // the page state as a pagesel sets it
  KM_RES_W = 341,        // the W register
  KM_RES_PAGE = 347,     // PCLATH, or the STATUS page bits on baseline cores
};

struct MidrangeOptimState {
  bool changed = false;    // the current walk changed something
  unsigned useDepth = 0;   // depth of the next-use analysis' nested questions
  uint64_t plCounter = 0;  // "PL" labels
};
extern MidrangeOptimState midrange_optim;

// The optimisation stage over the unit (asm_run.codePsects and the group
// lists of midrange_program).
void midrange_optimise();

// The per-psect optimisation: rounds of the phases until nothing changes.
// With `trace` each pass is printed in the annotated assembly text.
void optimise_psect(AsmSymbol *psect, bool trace);
// Whether the optimiser may change the psect at all (see above).
bool midrange_optimisable(AsmSymbol *psect);

// The phases (one walk each; the change flag tells whether it changed
// anything).
void peephole_walk(AsmSymbol *psect);
void jump_phase(AsmSymbol *psect);
bool remove_repeated_bank_selects(AsmSymbol *psect);
// The bank phase; true when it rewrote a run.
bool bank_phase(AsmSymbol *psect);
void final_pagesel_pass(AsmSymbol *psect);
void fetch_initializers(AsmSymbol *psect);
// Gives the shared inline expansion (inlining.h) askor's answers.
void midrange_setInlineTarget();
bool merge_psects();
// Sets the reached mark (KM_OP_REACHED) on everything the flow reaches from
// `node`.
void mark_reachable(AsmNode *node);

// Whether `resource` may be read on some path from `start` before it is
// written; reaching `stop` answers false, every limit answers true.
bool nxtuse(MidrangeResource resource, AsmNode *start, AsmNode *stop);

// Target operations of the optimiser and procedural abstraction.
bool follows_skip(const AsmNode *node);
bool same_instruction(AsmNode *a, AsmNode *b);
bool instructions_match(AsmNode *a, AsmNode *b);
bool abstraction_candidate(const AsmSymbol *psect);
bool pa_candidate(const AsmNode *node);
bool is_global_label(const AsmNode *node);
uint32_t call_cost();
uint32_t jump_cost();
AsmNode *make_ljmp(AsmNode *label);
AsmNode *make_fcall(AsmNode *label);
AsmNode *make_return();
AsmNode *new_pl_label();

// Helpers the passes share.
namespace mro {
// A constant address operand: operand 1 of the file form whose value
// (symbols with a value replaced) is a constant.
bool constAddress(const AsmNode *n, int64_t &address);
bool isConstAddress(const AsmNode *n, int64_t address);
// The constant bit number of a bit operation, or -1.
int64_t bitNumber(const AsmNode *n);
// A file operand the rules may read or write fewer times than written:
// not a constant address outside common RAM (a special function register
// may act on a read or a write), not indirect.
bool plainMemory(const AsmNode *n);
bool isInstruction(const AsmNode *n);  // neither a label nor the end
bool isEnd(const AsmNode *n);
// Fixed: ";#", ";volsfr" or ASMOPT off.
bool fixed(const AsmNode *n);
bool protectedNode(const AsmNode *n);  // reached through a computed jump
bool isVolatile(const AsmNode *n);
// The nearest instruction before `n` is a skip.
bool afterSkip(const AsmNode *n);
// The first instruction after `n` (labels passed over), or none.
AsmNode *nextInstruction(AsmNode *n);
AsmNode *prevInstruction(AsmNode *n);
// The label node a jump or call's symbol operand names, or none.
AsmNode *labelOf(const AsmNode *n);
bool unconditional(const AsmNode *n);  // goto, bra, return, retfie, retlw, ljmp
// Two resolved values are the same: also two equal psect-relative values.
bool valuesEqual(AsmExpr &a, AsmExpr &b);
bool operandsEqual(AsmNode *a, AsmNode *b);  // operand 1 forms and resolved values
// An instruction a skip passes over in one word (no far jump or call, no
// selection directive, no FSR instruction that may expand).
bool singleWord(const AsmNode *n);
bool isBankBitsOperand(const AsmNode *n);
bool isBankSelect(const AsmNode *n);
bool isBankRegister(const AsmNode *n);
// Deletes a node, setting the change flag.
void remove(AsmNode *n);
// Points a jump at another label.
void retarget(AsmNode *jump, AsmNode *label);
}  // namespace mro

#endif
