// cg_split: statements that no rule covers as they stand, split into
// simpler statements through temporaries of their function before the
// function's code is selected (split.cpp).
#ifndef CG_SPLIT_H
#define CG_SPLIT_H

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

struct vector;
struct CgNode;
struct CgSymbol;
struct CgType;

// The splitter's state: the temporaries of each function by type, how
// many of each type the statement being split holds (of the ordinary ones
// and of the pointers to data), and counts for the debug trace.
// Temporaries of each function by type, and how many of each type the
// statement being split holds.
using CgTempPools = std::map<std::pair<CgSymbol *, CgType *>, std::vector<CgSymbol *>>;
using CgTempsTaken = std::map<CgType *, uint32_t>;

struct CgSplitState {
  CgTempPools temps;
  CgTempsTaken taken;
  // the pointers to data that stores through pointers that may also reach
  // program memory take, apart from the others (their targets are fewer)
  CgTempPools dataTemps;
  CgTempsTaken dataTaken;
  uint64_t trials;  // statements tried against the machine description
  uint64_t splits;  // subtrees computed into temporaries
};
extern CgSplitState cg_split;
// Whether the selector covers a statement, directly or as the plain
// assignment that cg_genTree falls back on for a compound one (rewritten,
// as its operation may become a call).  *plain receives that assignment
// when it is the one covered.
bool coveredStatement(CgNode *tree, CgNode **plain = nullptr);
// The statements of `statements` from index `first` on, each replaced by
// the statements it splits into when the selector cannot cover it as it
// stands: subtrees computed into temporaries of `fn` first, then the
// statement reading them, all rewritten by the rewrite rules.  A
// statement's source text goes with the first of its parts.
void splitLowered(CgSymbol *fn, vector *statements, uint32_t first);
// One statement of `fn` split as splitLowered splits each: `parts`
// receives the statements that replace it (the statement itself when
// the selector covers it).  The selector's registers must be set up.
// With `freshTemps` its temporaries are none that other statements of
// `fn` use (a tree of a block once the statements are in blocks).
void splitStatement(CgSymbol *fn, CgNode *tree, std::vector<CgNode *> &parts, bool freshTemps);

#endif
