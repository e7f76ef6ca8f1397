// cg_optim: the tree optimiser's entry points that the rewrite driver and
// the program model's reader call (defined with the optimiser).
#ifndef CG_OPTIM_H
#define CG_OPTIM_H

struct CgNode;

// The full rewrite pipeline, ending with treeOptimize; the tree that
// replaces the given one.
CgNode *treeRewrite(CgNode *tree);
// The tree simplified to a fixed point (possibly another root).
CgNode *treeOptimize(CgNode *tree);
// The constant folder as a tree-walk callback (CgWalkFunc): the node that
// replaces the given one.
CgNode *constFold(void *context, CgNode *node, bool conditional, bool control, bool valueUsed);

#endif
