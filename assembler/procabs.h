// procabs: procedural abstraction, shared by both assemblers.
//
// With the optimisation for space, runs of instructions that occur several
// times in the code psects of one run are moved once into a new procedure
// "PL<n>", and every copy, the moved one included, becomes a call of it (a
// jump when the run ends with a return).  The module knows nothing of an
// instruction set: what an instruction is, where it branches to, whether
// a skip lands on it and whether it may be moved are asked of the
// target's hooks (AsmPaTarget), which also make the new nodes.
//
// A run never holds a jump that leaves it, a skip that lands outside it, a
// label that is entered from outside it, or the instruction a skip just
// before it would pass over; and a group of runs is only replaced when the
// replacement saves bytes by the target's costs.
#ifndef ZV_PROCABS_H
#define ZV_PROCABS_H

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

struct AsmNode;
struct AsmSymbol;

struct AsmPaTarget {
  bool (*isLabel)(const AsmNode *node) = nullptr;
  bool (*isReturn)(const AsmNode *node) = nullptr;
  bool (*isCall)(const AsmNode *node) = nullptr;
  // A jump or a skip: an instruction whose target must stay inside a run.
  bool (*isBranch)(const AsmNode *node) = nullptr;
  // An unconditional transfer after which nothing falls through (a goto, a
  // return): the end of a psect the procedures may be appended to.
  bool (*endsFlow)(const AsmNode *node) = nullptr;
  bool (*isSkip)(const AsmNode *node) = nullptr;
  // Where a label is entered by a jump, or a taken skip arrives.
  bool (*followsSkip)(AsmNode *node) = nullptr;
  bool (*sameInstruction)(AsmNode *a, AsmNode *b) = nullptr;
  // Whether the node may be part of a procedure.
  bool (*candidate)(AsmNode *node) = nullptr;
  // The node maker: the procedure's label, and the call site's jump, call
  // and the appended return.
  AsmNode *(*newLabel)(const char *name) = nullptr;
  AsmNode *(*makeGoto)(AsmNode *label) = nullptr;
  AsmNode *(*makeCall)(AsmNode *label) = nullptr;
  AsmNode *(*makeReturn)() = nullptr;
  // The node's text with no position, comment or label extras.
  std::string (*compareText)(const AsmNode *node) = nullptr;
  // Sizes a psect (node addresses and sizes).
  void (*sizePsect)(AsmSymbol *psect) = nullptr;
  uint32_t threshold = 0;  // the smallest run worth a procedure, in bytes
  uint32_t callCost = 0;   // bytes of a call with the procedure's return
  uint32_t jumpCost = 0;   // bytes of a jump
};

struct AsmPaState {
  AsmPaTarget target;
  std::vector<AsmSymbol *> psects;      // the run's psects
  std::unordered_set<uint64_t> marked;  // serials of nodes made, moved or replaced
  uint32_t nextSetId = 1;               // creation numbers of groups and classes
  uint64_t procedures = 0;              // procedures made over the whole process
  AsmSymbol *lastChosen = nullptr;      // the psect last given a procedure in this run
};
extern AsmPaState asm_pa;

// Starts a run with an empty psect list.
void pa_init();
// Adds a psect to the run (once).
void pa_add_psect(AsmSymbol *psect);
// Performs the run over the psects added.
void pa_abstract();
// The run's psect list (after pa_abstract: with the psect last given a
// procedure at the end, when one was).
const std::vector<AsmSymbol *> &pa_psect_list();
// Whether the node was made, moved or replaced by abstraction.
bool pa_marked(const AsmNode *node);

#endif
