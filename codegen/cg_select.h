// cg_select: the code selector's operations that the program model calls.
#ifndef CG_SELECT_H
#define CG_SELECT_H

struct CgNode;

// Selects and writes the code of one tree.
void cg_genTree(CgNode *tree);

// Resets the per-function register bookkeeping at a function's end: the
// available set becomes the set of register class 0, the register-use sets
// are emptied and the temporary counters become 0.
void reg_resetFunction(void);

#endif
