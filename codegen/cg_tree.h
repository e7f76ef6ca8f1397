// cg_tree: reading expression trees without building operator nodes: the
// general tree walk every pass uses, a search, the side-effect and
// operand-overlap analyses with their caches in t_flag, and the small node
// queries (sizes, value masks, constants, narrowing) that the tree builder,
// the optimiser and the back end share.
#ifndef CG_TREE_H
#define CG_TREE_H

#include <cstdint>

struct ptrset;
struct CgNode;
struct CgSymbol;
struct CgType;

// Walk orders: 3-bit steps, lowest first, taken while the remaining code is
// not 0; a step with its 4 bit visits the node, with its 2 bit walks the
// sub-tree list and the right operand, with its 1 bit the left operand.
enum : uint32_t {
  WALK_PRE_RL = 84,    // node, right, left
  WALK_PRE_LR = 140,   // node, left, right
  WALK_IN_RL = 98,     // right, node, left
  WALK_IN_LR = 161,    // left, node, right
  WALK_POST_RL = 266,  // right, left, node
  WALK_POST_LR = 273,  // left, right, node
};

// The callback of treeWalk: returns the node that takes the given node's
// place, or null to stop the walk below it.
typedef CgNode *(*CgWalkFunc)(void *context, CgNode *node, bool conditional, bool control,
                              bool valueUsed);
typedef bool (*CgFindFunc)(CgNode *node, void *context);

// Side-effect classes.
enum : uint32_t {
  SE_EFFECT = 0x1,
  SE_VOLATILE = 0x2,
  SE_LABEL = 0x4,  // a LABEL (never cached)
};

// treeSymbols flags.
enum : uint32_t {
  TS_UNKNOWN_TARGETS = 1,  // an indirection whose targets are not yet known
  TS_CALL = 2,             // contains a CALL
  TS_FOREIGN_PARAM = 4,    // refers to a parameter or area of another function
};

CgNode *treeWalk(uint32_t order, void *context, CgNode *tree, CgWalkFunc callback, bool conditional,
                 bool control, bool valueUsed);
CgNode *treeFind(CgNode *tree, void *context, CgFindFunc predicate);
uint32_t nodeSideEffects(CgNode *tree);
// Whether the tree calls a function anywhere (a call or a call whose value
// is not used, in its operands or its argument list).
bool treeHasCall(const CgNode *tree);
uint32_t treeSymbols(CgNode *tree, ptrset *symbols, ptrset *points);
bool nodeOperandsOverlap(CgNode *node);
bool callHasTrack(CgNode *node, uint64_t bits, bool variadicOnly);
uint32_t nodeSize(CgNode *node);
uint32_t nodePointeeSize(CgNode *node);
uint64_t nodeValueMask(CgNode *node);
uint64_t sizeMask(uint32_t size);
uint64_t typeValueMask(CgType *type);
bool isptr(CgNode *node);
bool nodeIsStruct(CgNode *node);
bool nodeIsSimple(CgNode *node);
// Node queries that both back ends' target operations use (walks.cpp).
char nodeSizeLetter(uint32_t size);
uint32_t nodeMaskByteIndex(CgNode *constant);
bool nodeIsConstAddr(CgNode *tree);
uint32_t nodeOperandWeight(CgNode *tree);
bool nodeIncDecViaTemp(CgNode *node);
bool nodeWorthTemp(CgNode *value);
bool nodeIsZero(CgNode *node);
bool nodeIsNull(CgNode *node);
uint32_t constBitPos(uint64_t value, CgNode *node);
CgType *constCast(CgNode *typeNode, CgNode *constNode, int ignored);
CgType *nodeOffsetType(CgNode *node, uint8_t arithClass);
CgNode *nodeNarrowSource(CgNode *node);
CgNode *nodeNarrowSourceDiv(CgNode *node);
uint32_t levelFromMask(uint32_t mask);
uint16_t funcSignature(CgSymbol *sym);

#endif
