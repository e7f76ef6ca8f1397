// kor18_optim: the KOR18 assembly optimiser.
//
// With -O the assembler rewrites the instruction lists of its code psects
// between parsing and emission: it removes instructions whose effect is
// already in place or never used, folds instruction pairs into shorter
// forms, shortens and retargets jumps and deletes unreachable code.  Each
// psect is optimised on its own, in rounds of a peephole phase (forward
// tracking of W, the carry and BSR, kor18_track.h) and a jump phase; every
// loop has a bound, and a bound ends its work without a message.
//
// A psect whose code the rules cannot see whole is left as it is: one that
// addresses code by location ("$"), by temporary labels or by ORG, and
// every node that is fixed at its source line, marked volatile or reached
// through a computed jump.
#ifndef ZV_KOR18_OPTIM_H
#define ZV_KOR18_OPTIM_H

#include <cstdint>
#include <vector>

#include "loopguard.h"

struct AsmNode;
struct AsmSymbol;

// The bounds of the optimiser.
enum : uint64_t {
  K18_OPT_ROUNDS = 10,            // rounds of one optimise_psect call
  K18_OPT_WALKS = 50000,          // walks of one phase
  K18_OPT_STAGE_ROUNDS = 100,     // rounds of the stage's iterate loop
  K18_OPT_INLINE_SWEEPS = 100,    // sweeps of inline expansion over one psect
  K18_OPT_VISITS = 500000000ull,  // node visits of the whole run
};

struct Kor18OptimState {
  bool lateRules = false;  // from the first round of the iterate loop on
  bool changed = false;    // the current walk changed something
  loopguard visits{0, K18_OPT_VISITS};
};
extern Kor18OptimState kor18_optim;

// The optimisation stage over the run's code psects (asm_run.codePsects).
void kor18_optimise();

// One psect: rounds of the peephole and jump phases; true when a round
// changed something.
bool optimise_psect(AsmSymbol *psect);

// Whether the optimiser may work on a psect at all (see above).
bool kor18_optimisable(AsmSymbol *psect);

#endif
