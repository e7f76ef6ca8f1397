// cg_funcmarks: small services of the program model for the whole-program
// pass and the back end: the reentrancy marks of a function and its data,
// whether a function can be profiled, the feature summary of the feature
// pass (-F) from which the driver tailors printf and the start-up code, the
// trees that load a symbol into a register and store it back, and three
// node queries of call and argument lowering.
#ifndef CG_FUNCMARKS_H
#define CG_FUNCMARKS_H

#include <cstdint>

struct CgNode;
struct CgSymbol;

// The function's s_track gains the bits; a function in DATA moves to STACK;
// its autos and parameters gain the bits and take its space.  Returns 1.
int funcSetStackFlags(CgSymbol *fn, uint64_t bits);
// Makes the function reentrant unless it may not be; whether anything
// changed.
bool funcMarkReentrant(CgSymbol *fn);
// The same, with the forced mark as well.
bool funcForceReentrant(CgSymbol *fn);
// Whether the function is compiled with profiling code (its profile flag);
// with report, warning 1461 when the hardware stack has no level left.
bool funcCheckProfiling(CgSymbol *fn, bool report);
// Writes the feature summary to standard output, the target's lines last.
void pfDump(void);
// The tree that loads the symbol into the register (an EMPTY node when its
// current copy is there), and the tree that stores the register into it.
CgNode *symLoadTree(CgSymbol *sym, uint32_t reg);
CgNode *symStoreTree(CgSymbol *sym, uint32_t reg);
// A call of a function that is not reentrant.
bool nodeIsNonReentrantCall(CgNode *node);
// Whether the node's value holds n bytes (past sequences to their last
// element).
bool nodeHoldsBytes(CgNode *node, uint32_t n);
// The node is the area itself, or lies inside the area symbol.
bool nodeIsAreaPart(CgNode *node, CgSymbol *area);

#endif
