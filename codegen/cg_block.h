// cg_block: the basic blocks of a function.  Labels open blocks; jumps,
// conditional branches and switches close them.  A block's trailing jump is
// not kept: its target becomes b_next, and the output writes a jump only
// when b_next is not the block that follows.
//
// The block optimiser works on the blocks of one function: it threads
// jumps, removes branches to the next block, bypasses empty blocks, drops
// unreachable ones, merges identical ones, follows the constants held by
// the function's tracked variables from block to block, replaces reads by
// those constants and removes stores whose value nobody reads.
#ifndef CG_BLOCK_H
#define CG_BLOCK_H

#include <cstdint>
#include <unordered_map>
#include <vector>

struct CgNode;
struct CgSymbol;

// A tree index of a block that no reference has set (the blocks of a
// function may hold any number of trees, so indexes are 32 bits wide).
constexpr uint32_t NO_TREE = UINT32_MAX;

// One tracked variable in one block.
struct CgBlockVar {
  CgSymbol *v_sym;
  int64_t v_in;         // constant held on entry (V_INCONST)
  int64_t v_val;        // constant held on exit (V_OUTCONST)
  uint32_t v_reg;       // register holding it in the block: always 0 here
  uint32_t v_count;     // references in the block
  uint32_t v_first;     // first tree referencing it, NO_TREE when none
  uint32_t v_last;      // last tree referencing it, NO_TREE when none
  uint32_t v_firstset;  // first tree setting it, NO_TREE when none
  uint32_t v_lastset;   // last tree setting it, NO_TREE when none
  uint32_t v_kind;      // storage kind; parameters are recorded as autos
  uint32_t v_flags;     // V_KILLED ... V_FIRSTPRED
  uint32_t v_out;       // V_DEADOUT, V_OUTCONST
  uint32_t v_skip;      // V_SKIP: not tracked in this block
};

enum : uint32_t {
  V_KILLED = 0x1,       // the value on entry is not needed
  V_INCONST = 0x2,      // v_in holds the constant on entry
  V_USED = 0x10,        // the block reads the variable
  V_FULLSET = 0x20,     // a set of the whole variable
  V_AGREE = 0x40,       // the predecessors so far agree on a constant
  V_PARTSET = 0x80,     // a set of part of it
  V_FIRSTPRED = 0x100,  // no predecessor has been met yet
};
enum : uint32_t {
  V_DEADOUT = 0x1,   // the value on exit is not needed
  V_OUTCONST = 0x2,  // v_val holds the constant on exit
};
enum : uint32_t { V_SKIP = 0x1 };

struct CgBlock {
  std::vector<CgNode *> b_trees;   // statement trees in execution order
  CgBlock *b_next;                 // where control goes after the last tree; null: nowhere
  std::vector<CgBlock *> b_succ;   // successors, ordered by b_index
  std::vector<CgBlock *> b_pred;   // predecessors, ordered by b_index
  std::vector<CgBlockVar> b_vars;  // one record per tracked variable, in list order
  std::unordered_map<uint32_t, uint32_t> b_varmap;  // symbol serial to its b_vars index
  uint32_t b_index;                                 // position in the block list when closed
  int64_t b_label;                                  // label number (0: given when closed)
  uint64_t b_lineno;                                // first source line
  const char *b_file;                               // source file
  const char *b_comment;                            // source text of the opening label
  const char *b_jumpComment;                        // source text of the removed jump
  uint32_t b_lastline;                              // last source line
  uint32_t b_flags;                                 // B_*
  bool b_exit;                                      // the function's exit label's own block
  // Machine state (known bits, values) on entry and on exit, and what the
  // block's code does to it: the bits it modified and knows afterwards,
  // the values it leaves, the bits it did not modify.
  uint64_t b_entryKnown, b_entryValues;
  uint64_t b_exitKnown, b_exitValues;
  uint64_t b_modKnown, b_valueWord, b_keep;
  // Code coverage: whether the analyser chose the block for a probe, and
  // the blocks that probe covers besides the block itself.
  uint8_t b_ccovProbe = 0;  // CCOV_*
  std::vector<CgBlock *> b_ccovCovers;
  const char *b_ccovStart = nullptr;  // start and end labels of the block
  const char *b_ccovEnd = nullptr;
};

// Probe states of a block under --codecov=ram.
enum : uint8_t { CCOV_NONE = 0, CCOV_CHOSEN = 1, CCOV_INSTRUMENTED = 2 };

enum : uint32_t {
  B_SKIP = 0x1,
  B_VISITING = 0x2,  // being visited by the reachability search
  B_REMOVED = 0x4,
  B_JUMPED = 0x8,  // ended with an emitted jump
};

// The blocks of a function made from its trees (the record's f_blocks).
void funcSplitBlocks(CgSymbol *fn);
// Appends the statements a statement tree stands for: a sequence whose
// last part is a jump, a conditional branch or a switch (the folding of a
// condition (f(), c) leaves f(); and the branch) is cut into the effects
// before it and the control tree, which must close its block; any other
// tree is itself.
void blockSplitStatement(CgNode *t, std::vector<CgNode *> &out);
// One block written (or selected with output suppressed).
void blockEmit(CgSymbol *fn, uint32_t index);

// The block optimiser over the function's blocks (after funcSplitBlocks):
// the flow and data-flow loop, then the use-before-set warnings and the
// removal of dead single stores.
void blockOptimise(CgSymbol *fn);
// The block a label leads to: the label's block, then its replacements;
// null for a label without a block.
CgBlock *blockResolve(CgSymbol *fn, int64_t label);
// Points every conditional branch and switch of the function at the label
// of the block its target resolves to (before the final output).
void blockRetarget(CgSymbol *fn);
// Replaces reads of the variable in the tree by the constant; whether
// anything changed.
bool repltree(CgSymbol *fn, CgNode *tree, CgSymbol *var, int64_t value);
// Function entry as the dry and the final emission share it: the machine
// state the callers leave (none known for a function called from
// assembly), and the state after the entry code saved in the symbol.
void funcEnterState(CgSymbol *fn);
// After the target's entry code: the parameters that arrive in a register
// are stored to their frame slots.
void funcEntryMoves(CgSymbol *fn);
void funcNoteBodyState(CgSymbol *fn);
// One sweep of the block entry states: the first block starts from the
// state after the function's entry code, every other from its first
// predecessor's exit (or the exit of the block before it), keeping only
// the bits every predecessor's exit knows alike; each exit follows.
// Whether an exit state changed.
bool blockSettleStates(CgSymbol *fn);
// A block's exit state from an entry state and the block's own effect.
void blockExitState(const CgBlock *b, uint64_t known, uint64_t values, uint64_t *exitKnown,
                    uint64_t *exitValues);

#endif
