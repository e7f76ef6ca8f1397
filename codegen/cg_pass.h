// cg_pass: the whole-program pass and what it drives: the call graph over
// the function records (funcrec.cpp), the walks over the call graphs of
// _main and the interrupt levels, reentrancy and the per-level copies of
// functions with the rebuild of a list of functions (reentrancy.cpp), the
// preparation of each function's trees and the symbol-use analyses
// (prepare.cpp), and the pass itself (pass.cpp).
#ifndef CG_PASS_H
#define CG_PASS_H

#include <cstdint>
#include <unordered_set>
#include <vector>

struct dag_universe;
struct hash_table;
struct matrix;
struct ptrset;
struct skiplist;
struct vector;
struct CgNode;
struct CgSymbol;

// Phases of the pass.
enum : uint32_t {
  PHASE_POINTS = 1,   // before and during the points-to loop
  PHASE_CHOOSE = 2,   // first rebuild of the chosen functions
  PHASE_CHOOSE2 = 3,  // second rebuild
  PHASE_ALLOC = 5,    // the allocation loop
  PHASE_OUTPUT = 6,   // the final output
};

// The loop bounds of the pass.
enum : uint32_t {
  POINTS_CHANGES_MAX = 98,    // points-to passes that may still change something
  ALLOC_ITERATIONS_MAX = 99,  // allocation iterations
  REWRITE_PASSES_MAX = 100,   // rewrite passes over one tree in funcBuildTrees
  REWRITE_WARN_PASS = 10,     // the pass at which the rewrite loop is reported
  TRACKER_ROUNDS_MAX = 5,     // propagation rounds of the machine-state tracker
};

struct CgPassState {
  uint32_t phase;             // PHASE_*
  uint32_t curLevel = 1;      // the level being walked (one bit); 1 outside the walks
  CgSymbol *curFunc;          // the function being worked on
  vector *reprocess;          // functions to process again
  ptrset *rebuildSet;         // functions whose minimum parameter size changed
  uint32_t allocIteration;    // 1 for the first allocation iteration
  bool allocStage;            // global allocation has run (or is not needed)
  skiplist *tracking;         // function to its s_track at the end of the last iteration
  bool treeOptPhase;          // the tree optimiser's late rules may run (step 15)
  bool lateTreePhase;         // the tree code's phase 3 rules may run (step 25)
  bool instanceMapping;       // new nodes map symbols to their level instances
  bool nonReentrantCompiled;  // a non-reentrant function was compiled
  uint32_t stackSize;         // compiled-stack size of the default data space
  int32_t paramBank = -1;     // bank of the compiled stack's parameter areas (stackParamBank)
  vector *compileList;        // the functions being compiled
  vector *frameObjects;       // parameters, autos and areas gathered for the layout
  vector *outputList;         // functions and objects in the order of the final output
  // Library functions that no root of the program reaches: the rebuilds of
  // every function before the functions to compile are chosen pass over
  // them (deferUnreachedRebuilds).
  std::unordered_set<CgSymbol *> rebuildDeferred;
};
extern CgPassState cg_pass;

// The calls of every function body whose value is read (a call that is not
// a statement of its own), by callee, for the unused-return check; made
// again when a body, a statement or a copy of a function was added since.
struct CgValueReads {
  uint64_t madeAt = ~uint64_t{0};           // bodyChanges when it was made
  std::unordered_set<CgSymbol *> callees;   // the callees of direct calls
  std::unordered_set<vector *> copyGroups;  // their groups of per-level copies
  std::vector<CgNode *> indirect;           // the calls through pointers (targets grow)
};

// The call graph (7.103).
struct CgCallGraph {
  dag_universe *universe;   // the call-graph nodes and arcs
  matrix *argArcs;          // (function, function) pairs of argument arcs already made
  vector *externals;        // functions called but without a body, in order
  hash_table *fptrTargets;  // function name to the pointers assigned its address (13 buckets)
  bool reentrancyMark;      // some function was made reentrant
  vector *allFunctions;     // every function with a body and every copy, in reading order
  uint64_t bodyChanges;     // bodies, statements and copies of functions added so far
  CgValueReads valueReads;  // the calls whose value is read (prepare.cpp)
};
extern CgCallGraph cg_calls;

// Declaration flags of objects that the pass's use analysis sets: the
// object was looked at, and (with the written flag) it is given a value.
constexpr uint64_t SF_USE_MARKED = 0x40;
constexpr uint64_t SF_ASSIGNED = SF_USE_MARKED | 0x4;  // 0x4: SF_WRITTEN of the tree code

// Tracking bits of objects that the pass reads: never removed as unused;
// kept on the cleared list by the start of main.
constexpr uint64_t TR_KEEP = 0x80;
constexpr uint64_t TR_KEEP_CLEARED = 0x2000;

// Node flag of a call reached while arcs are collected through a pointer.
enum : uint32_t { NF_INDIRECT_CALL = 0x200000 };

// Arc flags of the call graph.
enum : uint32_t {
  ARC_DIRECT = 1,    // a direct call
  ARC_ARGUMENT = 2,  // a call made while another call's arguments are evaluated
  ARC_MARKED = 2,    // reports: the arc is marked
};

// Call-graph walk selection codes (walkRoots).
enum : uint32_t {
  WALK_FUNCPTRS = 2,                              // function-pointer objects
  WALK_FUNCTIONS = 4,                             // functions
  WALK_DEPTH_SORT = 16,                           // the other direction, deepest first
  WALK_ALL = WALK_FUNCPTRS | WALK_FUNCTIONS | 8,  // 14
  WALK_POINTERS = WALK_FUNCPTRS | 8,              // 10
};

typedef void (*CgRootWalkFunc)(CgSymbol *fn, uint32_t depth);

// ---------------------------------------------------------------------------
// Call graph (funcrec.cpp)

void addCallNode(CgSymbol *sym);
bool addCallArc(CgSymbol *caller, CgSymbol *callee, bool indirect, uint32_t flags);
// Tree-walk callback (context: the calling function; conditional carries
// the indirect flag) that adds the arcs of a call.
CgNode *collectCallArcs(void *fn, CgNode *node, bool conditional, bool control, bool valueUsed);
void setPosToFuncStart(CgSymbol *fn);
bool funcIsLeaf(CgSymbol *sym);
// symSetParsize and setIndirectCallParsize (cg_optim.h) are here too.
void collectDependents(vector *result, CgSymbol *sym);
// The symbols among the targets of a points-to node, in the set's order.
std::vector<CgSymbol *> pointTargetSymbols(struct CgPoint *p);
// Every registered points-to node, in the set's order.
std::vector<struct CgPoint *> allPointNodes(void);
void refreshRootCaches(void);
// Rebuilds the call arcs of every function (steps 1 and 2 of the reachable
// sets); with markMulti, functions called at several levels are made
// reentrant, and so is every function they call.
bool rebuildCallArcs(bool markMulti);
// Steps 3 and 4 of the reachable sets.
void computeReachableSets(void);
// The walk over the call graphs of _main and every interrupt level.
void walkRoots(CgRootWalkFunc callback, uint32_t code);
// The functions of the program in reading order (bodies, copies).
vector *funcAllFunctions(void);

// ---------------------------------------------------------------------------
// Reentrancy and copies (reentrancy.cpp)

bool reentrancyAllowed(void);
// The qualifier bits of the build's qualifier with that type-string letter.
uint64_t qualifierBitsOf(char letter);
bool inReentrantFunc(CgSymbol *sym);
void markReentrant(CgSymbol *sym, struct CgType *type);
bool decideReentrancy(void);
bool duplicateForLevels(vector *list);
void reBuild(vector *list, bool noRewalk, bool final);

// ---------------------------------------------------------------------------
// Function preparation and symbol use (prepare.cpp)

void funcBuildTrees(CgSymbol *fn);
void funcLowerTrees(CgSymbol *fn);
void hoistConflictingArgs(CgSymbol *fn);
void funcUnusedReturn(CgSymbol *fn, bool used);
bool removeUnusedVars(vector *list, bool drop);
CgNode *noteAssignments(void *fn, CgNode *node, bool partial, bool control, bool valueUsed);
// Walk callback: the callee ID of a call of a function whose call name the
// reader marked gets the no-prototype flag.
CgNode *markNamedCalls(void *context, CgNode *node, bool partial, bool control, bool valueUsed);
void markPointerTargets(CgSymbol *fn, uint32_t depth);
void warnCorruptParams(CgSymbol *fn, uint32_t depth);
void rewritePointerCalls(CgSymbol *fn, uint32_t depth);
void addArgArc(CgSymbol *a, CgSymbol *b, uint32_t weight);
CgNode *skipStartupClear(CgNode *tree, bool beforeLabel);
// Keeps the start-up clearing of the cleared objects the tree reads (every
// identifier but the target of a plain assignment).
void keepClearedReads(CgNode *tree);
bool funcsConflict(CgSymbol *a, CgSymbol *b);
// Orders (vec_sort form).
int orderByCallName(const void *a, const void *b);
int orderAutos(const void *a, const void *b);
int orderForReports(const void *a, const void *b);
int orderByCallDepth(const void *a, const void *b);

// ---------------------------------------------------------------------------
// The pass (pass.cpp)

void wholeProgramPass(void);

#endif
