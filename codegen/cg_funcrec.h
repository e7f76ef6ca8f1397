// cg_funcrec: the record of a function with a body (CgFuncRec), owned by
// its function symbol, and the call-graph node of a function or
// function-pointer object (CgCallNode).  The p-code reader opens the
// record when the first tree of a function arrives and hands it every tree;
// the whole-program pass attaches its blocks, flow graph and register sets.
#ifndef CG_FUNCREC_H
#define CG_FUNCREC_H

#include <cstdint>

struct bitset;
struct dag_node;
struct dag_universe;
struct matrix;
struct ptrset;
struct vector;
struct CgBlock;
struct CgNode;
struct CgSymbol;
struct CgType;
struct CgVarspace;

struct CgFuncRec {
  vector *f_tracked;        // tracked variables (symbols)
  matrix *f_replaced;       // block to the block that replaces it
  matrix *f_labels;         // label number to block
  matrix *f_failedRegs;     // (block, register-class set, symbol): failed attempts
  dag_universe *f_flow;     // flow graph of the blocks
  vector *f_blocks;         // CgBlock records
  CgBlock *f_curblk;        // the open block
  bitset *f_allRegs;        // registers of all trees
  bitset *f_blockRegs;      // registers accumulated over the open block
  CgSymbol *f_funcsym;      // the function symbol
  uint16_t f_levels;        // interrupt-level set it was opened at
  uint16_t f_pragmaLevels;  // levels the interrupt-level pragma allows
  vector *f_trees;          // the function's trees in order
  CgNode *f_entry;          // the first tree: the function's LABEL tree
  vector *f_stmtNodes;      // per statement: the vector of all its nodes
  uint64_t f_blockKnown;    // machine state at the start of the open block: known bits
  uint64_t f_blockValues;   // and their values
  uint8_t f_blockBusy;      // the open block holds something
  int32_t f_tempBase;       // the function's temporary count before its first lowering, -1 before
  int32_t f_buildTempBase;  // the count before its first tree building, -1 before
};

// c_flags.
enum : uint16_t {
  CN_INWALK = 0x1,     // a recursive report walk is inside the node
  CN_FUNCPTR = 0x2,    // function-pointer object
  CN_FUNCTION = 0x4,   // function
  CN_ADDRUSED = 0x80,  // called through a pointer or from outside
};

struct CgCallNode {
  CgSymbol *c_sym;   // the symbol
  dag_node *c_node;  // its node in the call-graph universe
  uint16_t c_flags;  // CN_*
  uint32_t c_refs;   // local references plus those of the callees
  vector *c_usage;   // space-usage records, one per data space
  ptrset *c_reach;   // functions reachable over call arcs
  ptrset *c_order;   // functions reachable from the argument-arc targets
};

// Operations of the whole-program pass that the p-code reader calls.
CgFuncRec *new_func(CgSymbol *fn);
// Adds one tree given as its nodes in prefix order; the caller does not
// read the vector afterwards.
void func_addExpr(CgFuncRec *rec, vector *nodes);
void func_addTree(CgFuncRec *rec, CgNode *tree);
uint32_t func_hasIntLevel(CgSymbol *fn, uint32_t mask);

// Operations of the whole-program pass that the program model calls.
// Makes the call-graph node of a function (s_calls).
void addCallNode(CgSymbol *fn);
// Records the assignment of a function's address to a function pointer.
void addFptrTarget(CgSymbol *fn, CgSymbol *pointer);
// Handles a configuration pragma: its tokens, interned.
void cfg_handleRecord(vector *tokens);
// Sets the address-qualifier mode as --addrqual= does (a mode word).
void parseAddrqual(const char *word);
// Writes the debug record of an enumeration tag.
void sdb_tagDef(CgSymbol *tag);
// Makes the functions and function pointers reached from the symbol through
// its type reentrant (walks each type once).
void markReentrant(CgSymbol *sym, CgType *type);
// Whether the space and every space that encloses it can take n more bytes
// on top of their use (a space of size 0 counts as unbounded; true for no
// space).
bool spacesCanHold(CgVarspace *vs, uint32_t n);

// The debug-symbol file's records that the program model writes: the
// position record of the current line; the current line stepped back onto
// the last recorded one (the line it had is returned); a symbol's record of
// a kind (SDB_*).
enum : int {
  SDB_DECLARATION = 0,
  SDB_DEFINITION = 1,
  SDB_STORED = 2,  // stored from a register
  SDB_LOADED = 3,  // loaded into a register
};
void sdb_line(void);
uint32_t sdb_reuseLine(void);
void sdb_symbol(CgSymbol *sym, int kind);

#endif
