// cg_optim: simplification and lowering of statement trees before code
// selection.  The optimisation driver (treeOptimize, treeRewrite) runs the
// normalisation pre-pass, the member-access and call lowering and the tree
// optimiser's rules to a fixed point; the statement lowering (treeLower)
// then splits a tree into the flat list of simple statements the code
// selector takes one at a time, with truth values and conditional values
// turned into branches, labels and temporaries.
//
// Every rewrite takes a node and returns the node that replaces it; the
// tree walk stores the returned node in the parent.
#ifndef CG_OPTIM_H
#define CG_OPTIM_H

#include <cstdint>
#include <vector>

#include "cg_node.h"

struct vector;
struct CgNode;
struct CgSymbol;
struct CgType;

// One term of the linear-term rewrite: a tree, its coefficient and the
// order in which it was collected.
struct CgTerm {
  CgNode *tree;
  int64_t coef;
  uint32_t serial;
};

// The state of the optimiser and its driver.
struct CgOptimState {
  uint32_t pendingWarning;    // a message recorded by a rule, reported once by the driver
  uint32_t nesting;           // active treeOptimize calls
  uint32_t termSerial;        // serial of the last term collected
  std::vector<CgTerm> terms;  // the term list of the linear-term rewrite
};
extern CgOptimState cg_optim;

// ---------------------------------------------------------------------------
// The driver (optdriver.cpp)

// The full rewrite pipeline, ending with treeOptimize; the tree that
// replaces the given one.
CgNode *treeRewrite(CgNode *tree);
// The tree simplified to a fixed point (possibly another root).
CgNode *treeOptimize(CgNode *tree);

// ---------------------------------------------------------------------------
// The tree optimiser (optim.cpp: general rules; optrules.cpp: the rules of
// each operator)

// The optimiser as a tree-walk callback.
CgNode *treeOptimiser(void *context, CgNode *node, bool conditional, bool control, bool valueUsed);
// The constant folder as a tree-walk callback (CgWalkFunc): the node that
// replaces the given one.
CgNode *constFold(void *context, CgNode *node, bool conditional, bool control, bool valueUsed);

// Whether the rules marked for optimised code run for the current function.
bool optimising(void);
// A CONST 0 of the node's unqualified type in place of the node; operands
// with side effects are kept ahead of it in ";" nodes.
CgNode *nodeZero(CgNode *node);
// The constant `value` of the node's type in place of the node, with the
// operands that have side effects kept ahead of it.
CgNode *nodeReplaceByConst(CgNode *node, int64_t value);
// Two addresses in the same object subtracted (&a[4] - &a[1], &x - &x):
// the difference of their offsets in place of the node; null when the
// operands are not such addresses.  The code then needs no address of
// either, which for an auto in a frame no constant of the linker gives.
CgNode *sameObjectDifference(CgNode *node);
CgNode *nodeCanonOrder(CgNode *node);
CgNode *nodeStrengthReduce(CgNode *node);
CgNode *nodeMulByConst(CgNode *term, int64_t coef);
CgNode *nodeNegateLogical(CgNode *node);
bool constFitsType(uint32_t op, int64_t value, CgNode *typed);
bool cmpConstInRange(CgNode *expr, CgNode *constant, uint32_t op);
uint32_t nodeByteClass(CgNode *node);
CgNode *nodeStripSameConv(CgNode *node);
void nodeWarnVoidPtrArith(CgNode *node);
CgSymbol *nodeConstTargetOf(CgNode *node);

// The rules of the node's own operator, after the general rules.
CgNode *operatorRules(CgNode *node);
// The linear-term rewrite of a "+" or "-" node.
CgNode *linearTerms(CgNode *node);
// The narrowing of the offset of pointer arithmetic.
CgNode *pointerOffset(CgNode *node);
// A compound assignment to a boolean lvalue rewritten through "!= 0".
CgNode *boolCompoundAssign(CgNode *node);

// ---------------------------------------------------------------------------
// Conversion folding and normalisation (convfold.cpp)

// A CONV node simplified; the node that replaces it.
CgNode *convFold(CgNode *node);
// The normalisation pre-pass's callback.
CgNode *normaliseNode(void *context, CgNode *node, bool conditional, bool control, bool valueUsed);

// ---------------------------------------------------------------------------
// Member access and call lowering (lower.cpp)

CgNode *membVisitor(void *context, CgNode *node, bool conditional, bool control, bool valueUsed);
void flattenArgs(CgNode *call, CgNode *callargs, CgNode *argTree);
void storeArg(CgNode *callargs, CgSymbol *callee, CgNode *arg);

// ---------------------------------------------------------------------------
// Statement lowering (stmtlower.cpp) and conditional values (condval.cpp)

// Lowers one tree into simple statements appended to `list`; 1 when the
// statement, or a part of it, was dropped because it had no effect.
int treeLower(CgNode *tree, vector *list);
// The same for one source statement: its source text goes with the first
// statement appended.
int treeLowerStmt(CgNode *tree, vector *list);
// Truth values and conditional values used as values turned into
// assignments of an object (the walk callback's context is the statement
// list); the node that replaces the given one.  The first operand of a
// sequence whose second holds such a value becomes statements ahead of it.
CgNode *reg_lowerToTemps(vector *list, CgNode *node);

// ---------------------------------------------------------------------------
// Services of other parts of the code generator that the lowering uses

// Node queries of the function marks: whether the node can be read as a
// value of n bytes; whether it is an ID of the area or of an object living
// in it; whether it calls a function that is not reentrant.
bool nodeHoldsBytes(CgNode *node, uint32_t n);
bool nodeIsAreaPart(CgNode *node, CgSymbol *area);
bool nodeIsNonReentrantCall(CgNode *node);
// Of the whole-program pass: a function's parameter size from one call
// (with the flag of a call inside a compound assignment), and that of every
// function a call through a pointer may reach.
void symSetParsize(CgSymbol *fn, uint32_t bytes, bool inCompoundAssign);
void setIndirectCallParsize(CgNode *call);

// ---------------------------------------------------------------------------
// Small helpers the optimiser's modules share (optim.cpp)

// The operators the rewrites name besides those of cg_node.h.
enum : CgOp {
  OP_MOD = 8,     // "%"
  OP_AND = 9,     // "&"
  OP_MUL = 19,    // "*"
  OP_UPLUS = 23,  // "+U"
  OP_DIV = 31,    // "/"
  OP_LT = 39,     // "<"
  OP_SHL = 40,    // "<<"
  OP_LE = 41,     // "<="
  OP_ASMOD = 43,  // "=%"
  OP_ASMUL = 45,  // "=*"
  OP_ASDIV = 48,  // "=/"
  OP_ASSHL = 49,  // "=<<"
  OP_ASSHR = 51,  // "=>>"
  OP_ASXOR = 52,  // "=^"
  OP_GT = 54,     // ">"
  OP_GE = 55,     // ">="
  OP_SHR = 56,    // ">>"
  OP_XOR = 73,    // "^"
  OP_OR = 75,     // "|"
  OP_COMPL = 78,  // "~"
  OP_ROTL = 92,   // "<<>="
};

// The arithmetic class of a node's type.
bool nodeIsFloat(CgNode *node);
bool nodeIsUnsigned(CgNode *node);
bool nodeIsSigned(CgNode *node);
bool nodeIsBitClass(CgNode *node);  // a bit or boolean value
// Side effects or volatile access (the low two bits of nodeSideEffects).
uint32_t nodeEffects(CgNode *node);
// Whether the function being compiled is library code.
bool inLibraryCode(void);
// The comparisons "!=" "==" "<" "<=" ">" ">=".
bool opIsComparison(CgOp op);
// sizeof of an expression as a constant (warning 761 for a size of 0).
CgNode *sizeofToConst(CgNode *node);

// The node below any CONV nodes.
CgNode *belowConv(CgNode *node);
// A constant leaf: an operator whose result type rule is "l" (CONST,
// FCONST, "#T"); the empty leaf and inline assembly carry no value.
bool isConstLeaf(const CgNode *node);
// Frees a node whose operands another tree has taken over.
void freeAlone(CgNode *node);
// The tree converted to a type (nodeConvert through a scratch TYPE node).
CgNode *convertTo(CgNode *tree, CgType *type);
// The operand that replaces an identity node (x + 0, x | 0), the node
// itself freed.  An operand of an operator whose low bytes depend only on
// low bytes may have another type of the node's size ((unsigned long)c
// under a long "+"): it takes the node's type, so that the value keeps the
// signedness the node gave it.
CgNode *operandAsResult(CgNode *node, CgNode *operand);
// A CONV node of the tree to the type, built with buildtree.
CgNode *convNode(CgNode *tree, CgType *type);
// The value of a CONST node reduced to the width of its type and read with
// its signedness.
int64_t constValue(const CgNode *node);

#endif
