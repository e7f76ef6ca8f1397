// cg_storage: where every global and static object lives.  The data spaces
// are cut around the objects at fixed addresses, each declared object gets
// a first space, and the whole program's objects are placed in two passes
// ordered by priority, honouring the space-selecting qualifiers as
// --addrqual= says (alloc.cpp).  Every declaration that gets storage is
// checked and normalised first (declcheck.cpp).
#ifndef CG_STORAGE_H
#define CG_STORAGE_H

#include <cstdint>
#include <set>

struct vector;
struct CgSymbol;
struct CgVarspace;

// The storage module's state.
struct CgStorageState {
  vector *absObjects;                 // the absolute objects of alloc_list (collectAbsObjects)
  bool spacesCut;                     // varspaceCutForAbsolutes has run
  std::set<CgSymbol *> warnedExtern;  // external objects given warning 2028
};
extern CgStorageState cg_storage;

// The message position of a declaration while the checks and the placement
// work on it; the position before comes back when the scope ends.  Only the
// position moves: the reader's per-file state stays as it is.
class CgDeclPosition {
 public:
  explicit CgDeclPosition(CgSymbol *sym);
  ~CgDeclPosition();
  CgDeclPosition(const CgDeclPosition &) = delete;
  CgDeclPosition &operator=(const CgDeclPosition &) = delete;

 private:
  static void place(const char *file, uint32_t line);
  const char *file_;
  uint32_t line_;
};

// symSelectSpace's answer when no space may hold the object and no message
// was wanted: a distinct value that is no space.
extern CgVarspace *const SPACE_NOT_FOUND;

// Stages of symAllocateObjects: the whole-program pass's first call places
// the objects with space-selecting qualifiers first; every later call
// places all objects.
enum : int {
  ALLOC_QUALIFIED_FIRST = 1,
  ALLOC_ALL = 2,
};

// ---------------------------------------------------------------------------
// Spaces around absolute objects

// Collects the absolute objects of alloc_list (the legacy-compatible
// sections' absolute objects join alloc_list first).
void collectAbsObjects(void);
// Once per run: cuts the data spaces around the absolute objects (a bank
// split in two becomes "<name>l" and "<name>h"), removes the spaces they
// cover, links the spaces and builds the containment graph.
void varspaceCutForAbsolutes(void);

// ---------------------------------------------------------------------------
// Choosing a space

// Whether the object may be placed in the space now.
bool varspaceFits(CgVarspace *vs, CgSymbol *sym);
// The space for an object, or null when none may hold it (functions and
// external objects without a space-selecting qualifier get null); with
// report clear a failure gives SPACE_NOT_FOUND instead of message 1250.
CgVarspace *symSelectSpace(CgSymbol *sym, bool report);
// Gives a newly declared object its first space (s_space).
void symAssignSpace(CgSymbol *sym);
// Every symbol of the symbol hash placed in a removed space chooses again.
void symReassignSpaces(CgVarspace *removed);
// The member instances of a structure object take the object's space.
void symPropagateSpace(CgSymbol *sym);

// ---------------------------------------------------------------------------
// Placing the whole program's objects

// Places every object (stage ALLOC_QUALIFIED_FIRST or ALLOC_ALL); every
// object whose space changes is added to `placed` once.
void symAllocateObjects(vector *placed, int stage);
// One pass over the candidate objects in an order; 1 when the pass ran to
// its end or ended after a reported failure, 0 when it gave up silently.
int symAllocatePass(vector *placed, bool qualifiedOnly, bool report,
                    bool (*before)(CgSymbol *, CgSymbol *));
// The priority of an object in the density order (sizeOrder clear) or the
// size order.
int64_t allocPriority(CgSymbol *sym, bool sizeOrder);
// The two orders of the passes: whether a sorts before b.
bool allocOrderByDensity(CgSymbol *a, CgSymbol *b);
bool allocOrderBySize(CgSymbol *a, CgSymbol *b);

// ---------------------------------------------------------------------------
// Declaration checks (declcheck.cpp)

// Checks and normalises a declaration (bit variables, reentrancy by stack
// model, the interrupt attribute and qualifiers, qualifiers that do not
// apply, then the target's checks).
void symCheckDecl(CgSymbol *sym);
// Error 698 for a bit variable that is an auto; the targets' checks call
// it at their place in the order.
void symCheckBitAuto(CgSymbol *sym);
// An absolute array of `count` unsigned char at `address` (a placeholder
// named `name`, global storage), checked.
CgSymbol *symNewAbsArray(const char *name, uint64_t quals, uint32_t count, uint64_t address);

#endif
