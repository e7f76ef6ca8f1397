// cg_optim: the tree optimiser's entry that the rewrite driver calls.
#ifndef CG_OPTIM_H
#define CG_OPTIM_H

struct CgNode;

// Runs the tree rewrites of the optimiser once; the tree that replaces it.
CgNode *treeRewrite(CgNode *tree);

#endif
