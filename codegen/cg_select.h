// cg_select: the code selector's labeller and its drivers.  A tree is
// labelled top-down against the machine description (cg_md.h): for each
// node and goal the candidate rules are tried in the order of their run,
// and the first rule whose whole subtree can be labelled within the
// register sets wins; failures are remembered per (node, goal, available,
// reserved, wanted).  cg_genTree selects and writes one statement tree,
// cg_rewrite applies the rewrite rules until none applies.
#ifndef CG_SELECT_H
#define CG_SELECT_H

#include <cstdint>
#include <utility>
#include <vector>

#include "bitset.h"
struct CgNode;

// Results of cg_labelTree and cg_select (a failure may combine 1, 2, 4).
enum : uint8_t {
  LT_OK = 0,
  LT_NOMATCH = 1,   // no rule matches
  LT_NEEDREGS = 2,  // a rule would match with more registers (see the needed set)
  LT_NOREGS = 4,    // a rule matches but its registers cannot be had
  LT_NOORDER = 7,   // candidates were tried but none recorded a reason
};

// Node flags of the labeller (t_flag).
enum : uint32_t {
  NF_FIXEDORDER = 0x80,     // operands in fixed order (left first)
  NF_NOLEFTFIRST = 0x100,   // the left operand may not be evaluated first
  NF_SAVED = 0x1000,        // a list element whose result is saved around the next
  NF_LEFTFIRST = 0x80000,   // the left operand is evaluated first
  NF_RECURSIVE = 0x400000,  // a call of a recursive function lies below
};

// The failure memo: results by (node, goal, available, reserved, wanted),
// the sets by their members (and whether each is absent).  Open
// addressing; a new generation empties it, so that each cg_select starts
// afresh at no cost.
struct CgLabelMemo {
  static constexpr uint32_t KEY_WORDS = 8;
  struct Slot {
    uint64_t key[KEY_WORDS];
    const void *value;
    uint32_t generation;  // the slot is in use when it equals the memo's
  };
  std::vector<Slot> slots;  // a power of two of them
  uint32_t used = 0;
  uint32_t generation = 1;
};

// The labeller's state.
// The labeller's working sets, kept from one selection to the next; they
// go back to the bit-set free list when the program ends.
struct CgSetPool {
  std::vector<bitset *> sets;
  CgSetPool() = default;
  CgSetPool(const CgSetPool &) = delete;
  CgSetPool &operator=(const CgSetPool &) = delete;
  CgSetPool(CgSetPool &&other) noexcept : sets(std::move(other.sets)) { other.sets.clear(); }
  CgSetPool &operator=(CgSetPool &&other) noexcept {
    if (this != &other) {
      release();
      sets = std::move(other.sets);
      other.sets.clear();
    }
    return *this;
  }
  ~CgSetPool() { release(); }
  void release() {
    for (bitset *s : sets) bitset_destroy(s);
    sets.clear();
  }
};

struct CgLabelState {
  CgSetPool pool;           // working sets, the first poolUsed of them in use
  uint32_t poolUsed = 0;    // by the cg_select running; the rest are free
  bitset *needed;           // registers whose lack made a rule fail
  bool callSeen;            // a call rule failed for lack of registers
  CgLabelMemo memo;         // the failure memo
  uint16_t depth;           // recursion depth of cg_labelTree
  uint32_t selections;      // calls of cg_select
  bool inRewrite;           // cg_rewrite is running (predicate IN_REWRITE)
  uint32_t currentPattern;  // the candidate being tried
};
extern CgLabelState cg_label;

uint8_t cg_select(CgNode *node, uint32_t goal, const bitset *available);
uint8_t cg_labelTree(CgNode *node, uint32_t goal, const bitset *available, const bitset *reserved,
                     const bitset *wanted);
void cg_prepareTree(CgNode *node);
void cg_levelSets(CgNode *node);
uint32_t cg_resultReg(CgNode *node);
// The register an X escape names at a level: the node's own allocation,
// or that of the operand a result-in-left-operand rule keeps it in.
uint32_t cg_allocatedReg(const CgNode *node, uint32_t level);
// The registers the operand texts of a level name; *last (when given)
// receives the last register named by G, X or S.  The set is owned by the
// caller.
bitset *cg_operandRegs(CgNode *node, uint32_t level, uint32_t *last);
const bitset *cg_subtreeResult(CgNode *node);

// Whether computing an assignment's destination address twice is the same
// as once: a named object, or a dereference of an address without side
// effects.
bool cg_pureAddress(CgNode *target);
// A compound assignment statement that no rule takes as it stands (a[2]
// *= k, x <<= n) becomes the plain assignment of the operation, in place,
// when its destination's address has no side effects: the object is read
// once and written once either way, which keeps a volatile one right.
// False when the tree is not such a statement.
bool cg_toPlainAssignment(CgNode *tree);
// Writes a tree to the debug trace, one node a line indented by depth.
void cg_traceTree(const CgNode *n, int depth);

// Selects and writes the code of one tree (message 712 when no code can be
// selected).
void cg_genTree(CgNode *tree);
// Writes a tree whose code has been selected.
void cg_emitTree(CgNode *tree);
// Applies rewrite rules until none applies; the tree that replaces it.
CgNode *cg_rewrite(CgNode *tree);
CgNode *cg_rewriteOnce(CgNode *tree);
// Tree-walk callback (context: the function being written) warning of
// registers that recursive calls may clobber (message 2033).
CgNode *cg_checkRecursion(void *function, CgNode *node, bool conditional, bool control,
                          bool valueUsed);

// Resets the per-function register bookkeeping at a function's end: the
// available set becomes every register of the first register group, the
// register-use sets are emptied and the temporary counters become 0.
void reg_resetFunction(void);

#endif
