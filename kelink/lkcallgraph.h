// lkcallgraph: the call graphs and the compiled stack.
//
// The compilers give every function a fixed area for its local variables
// and another for its arguments instead of a run-time stack.  The FNINFO
// records of the modules say who calls whom, how large the areas are, which
// functions are called through pointers of a signature and which functions
// are roots (the main program, each interrupt level); the FNCONF record
// names the psect that holds all areas and the prefixes of the area
// symbols.  At the end of pass 1 the areas are laid out by a depth-first
// walk from the roots, so that areas of functions that are never active at
// the same time overlap, the area symbols are defined, recursion and
// functions shared between roots are reported, and the call graphs are
// printed into the map.  With -R the joined records go back into the
// relocatable linked object instead.
//
// A function has two nodes: its argument node, whose first child is its
// local-area node, so that a call enters the arguments first and the
// locals after them.
#ifndef ZV_LKCALLGRAPH_H
#define ZV_LKCALLGRAPH_H

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "lkrecords.h"

// Node flags.
enum : uint16_t {
  CALL_ARG = 0x1,           // an argument node
  CALL_ONPATH = 0x2,        // on the current path of a walk
  CALL_REPORTED = 0x4,      // its recursion was reported
  CALL_INDIRECT = 0x8,      // calls through pointers of one signature
  CALL_ROOTLIST = 0x10,     // the list of roots: each child is a root of its own
  CALL_VISITED = 0x20,      // placed by the walk
  CALL_DEFINED = 0x40,      // its area symbol was defined
  CALL_RECURSIVE = 0x100,   // reached again while on the path; not descended into again
  CALL_CRITICAL = 0x200,    // on a deepest path
  CALL_TRAVERSING = 0x400,  // its children are being walked
  CALL_PRINTED = 0x800,     // printed once for the current root
};

struct CallNode {
  LinkSym *fn = nullptr;  // none for the root list and indirect nodes
  std::vector<CallNode *> children;
  CallNode *parent = nullptr;  // on the current walk
  uint16_t flags = 0;
  int64_t size = 0;
  int64_t offset = 0;   // in the compiled-stack psect
  int64_t deepest = 0;  // the deepest end reached below the node
  uint16_t signature = 0;
  uint16_t root = 0;  // the root that last reached the node
};

// The nodes of a function and the roots of its break list (FNBREAK).
struct CallFunction {
  CallNode *local = nullptr;
  CallNode *arg = nullptr;
  std::vector<uint16_t> breaks;
};

// The nodes of calls through pointers of one signature.
struct CallIndirect {
  CallNode *node = nullptr;  // its children are the functions whose address is taken
  CallNode *arg = nullptr;   // its first child is `node`
};

struct LinkCallGraph {
  std::deque<CallNode> nodes;
  std::unordered_map<const LinkSym *, CallFunction> functions;
  std::map<uint16_t, CallIndirect> indirect;
  CallNode *roots = nullptr;  // the root list
  std::vector<std::vector<LinkSym *>> alignLists;
  bool anyNode = false;
  // The FNCONF settings.
  bool configured = false;
  std::string psect;
  std::string localPrefix;
  std::string argPrefix;
  uint16_t maxDepth = 0;  // 0: no limit
  // The size of the compiled-stack psect with its areas, which no module
  // contributes in pass 2 (the map adds it back).
  LinkSym *stackPsect = nullptr;
  uint32_t stackEnd = 0;
};
extern LinkCallGraph lk_cg;

// Record handlers of pass 0.
void fninfo_record();
void fnconf_record();
void fnalign_record();

// The end of pass 1, before placement: lays out the compiled stack, defines
// the area symbols and prints the call graphs (with -R writes the FNCONF
// and FNINFO records instead); true when a compiled stack was made.
bool callgraph_complete();

// At the end of pass 2: the compiled-stack psect gets its areas back into
// its size, as its modules' contributions do not hold them.
void callgraph_restoreStack();

// A function's nodes, made when it is first named.
CallFunction &callgraph_function(LinkSym *fn);
// Makes a function a root; gives its root index (existing roots keep
// theirs).
uint16_t callgraph_addRoot(LinkSym *fn);

#endif
