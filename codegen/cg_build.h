// cg_build: making operator nodes (buildtree) with their types, points-to
// facts and call-graph entries, conversions and constants of a type, the
// constant folding of whole trees, and the node sequences in which the
// reader keeps a function's trees with their rebuilding into trees and the
// expansion of stored logical values.
#ifndef CG_BUILD_H
#define CG_BUILD_H

#include <cstdint>

struct vector;
struct CgNode;
struct CgType;

// Symbol flags the tree builder records for later passes.
enum : uint64_t {
  SF_WRITTEN = 0x4,            // the object has been written
  SF_VALUE_FOLDED = 0x200000,  // a read of the symbol was replaced by its value
  SF_RETURNED = 0x800000,      // the object's value is returned
};

// The node for operator op over its operands (right is null for unary
// operators); for folded forms one of the operands or another tree.
CgNode *buildtree(uint32_t op, CgNode *left, CgNode *right);
// The tree converted to the type of a TYPE node (or of any node).
CgNode *nodeConvert(CgNode *tree, CgNode *typeNode);
// A constant of a type.
CgNode *nodeConstOfType(int32_t value, CgType *type);
// The constant folder applied to every node of a tree, bottom-up.
CgNode *treeFoldConstants(CgNode *tree);
// The object an assignment stores to: below members and bit-fields, and
// through the dereference of an address (t[2], s.m); the destination
// itself when it is reached through a pointer.
CgNode *storedObject(CgNode *dest);
// The operand preparation of buildtree: reads of constant objects and of
// single-target pointers replaced by their values.
CgNode *nodeSubstRead(CgNode *node);

// The tree whose nodes the vector holds in prefix order (the vector is not
// changed); treeFromSequenceNext continues an iteration in progress.
CgNode *treeFromSequence(vector *sequence);
CgNode *treeFromSequenceNext(vector *sequence);
// A new tree built from the operators and leaves of a tree as
// treeFromSequence builds one: its points and pointer sizes are those of
// the points-to graph as it stands now (the tree is not changed).
CgNode *treeRebuild(const CgNode *tree);
// The storing of a logical value as straight-line statements appended to
// `statements`: dest, or for FORCE the final label statement.
CgNode *nodeExpandLogical(uint32_t op, CgNode *dest, CgNode *logical, vector *statements);

#endif
