// cg_point: the points-to node (CgPoint) of an object or of a dereference,
// and the points-to graph's state.  A point stands for one object (p_sym)
// or, once the graph is complete, for what some pointer points to; its
// target set holds the points (objects) that the value held in the point's
// object may point to.  Point sets are ordered by p_serial, newest first.
#ifndef CG_POINT_H
#define CG_POINT_H

#include <cstdint>
#include <map>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

struct bitset;
struct ptrset;
struct vector;
struct CgNode;
struct CgSymbol;
struct CgType;

struct CgPoint {
  CgSymbol *p_sym;       // the object; null for a dereference point
  ptrset *p_alias;       // the points this point may stand for
  ptrset *p_targets;     // what the value held in the object may point to
  vector *p_structs;     // structure types through which members were accessed
  CgPoint *p_addr;       // dereference point: the point it dereferences
  CgPoint *p_deref;      // the dereference point; for an address point the symbol's point
  ptrset *p_flags;       // pointer flags of the value
  ptrset *p_tflags;      // target flags (ROMTARGET, RAMTARGET)
  uint8_t p_hastargets;  // the target set was non-empty after the last pass
  uint32_t p_objsize;    // largest object size among the targets
  bitset *p_regs;        // registers used by every function the point may call
  uint32_t p_serial;     // from 1, program-wide
};

// One recorded flow: the objects at depth ddeg - 1 below dst receive, as
// targets, the objects at depth sdeg below src (depth 0 is the point
// itself, depth n the union of the target sets at depth n - 1).
struct CgArc {
  CgPoint *src;
  CgPoint *dst;
  uint32_t sdeg;
  uint32_t ddeg;    // at least 1
  uint32_t serial;  // creation number, from 1
};

// One view of an object of structure type (s_membviews): the member
// instances made for the members of one structure type, by member index
// (null until made).
struct CgMemberView {
  CgType *mv_type;     // the structure type (T_STRUCT)
  vector *mv_members;  // CgSymbol* member instances, by member index
};

// The points-to graph's state.
struct CgPointState {
  uint8_t pointGraphCompleted;  // the graph is complete and frozen
  uint32_t serial;              // last point serial given
  ptrset *allPoints;            // the registered points
  uint32_t arcSerial;           // last arc serial given
  // the arc table: (src serial, dst serial, sdeg, ddeg) to its arc
  std::map<std::tuple<uint32_t, uint32_t, uint32_t, uint32_t>, std::unique_ptr<CgArc>> arcs;
  CgSymbol *nullSym;  // the NULL pseudo-object, fetched on first use
  // the member-point table: (member, base point) to the point made for it
  std::map<std::pair<CgSymbol *, CgPoint *>, CgPoint *> memberPoints;
};
extern CgPointState cg_points;

// Makes the containers of the graph (called by symInit).
void pointInit(void);

// Ordering of point sets: higher p_serial first (ptrset compare form).
int pointCompare(const void *a, const void *b);

// ---------------------------------------------------------------------------
// Construction

CgPoint *pointNew(void);
// The symbol's point, made on first use.
CgPoint *symPoint(CgSymbol *sym);
// Whether a symbol is a pseudo-object: an absolute placeholder at address 0
// standing for memory the program does not name.
bool symIsPseudo(const CgSymbol *sym);
// The NULL pseudo-object (nullTargetSym, fetched once).
CgSymbol *pointNullSym(void);
// The member instance of `object` for `member` (a member of a structure
// type), made on first use with s_membdeg = deg.
CgSymbol *symMemberInstance(CgSymbol *object, CgSymbol *member, uint32_t deg);
// What stands for `member` of `object` in the points-to graph: the object
// itself when the member's structure keeps its members together (a
// union), else the member instance.
CgSymbol *symMemberCounterpart(CgSymbol *object, CgSymbol *member, uint32_t deg);
// A new object's view of its structure type with every member instance.
void symMakeMemberView(CgSymbol *object);
// Makes the member instances of base for every member, recursively through
// nested structures, of the structure sym's type reaches through pointers.
void pointLinkMembers(CgSymbol *sym, CgPoint *base, uint32_t deg, ptrset *visited);

// ---------------------------------------------------------------------------
// Recording flows

// Records the arc (1 when it is new); after completion merges src's
// targets into dst's at once and returns 0.
int pointArc(CgPoint *dst, uint32_t ddeg, CgPoint *src, uint32_t sdeg);
// pointArc with ddeg 1.
int pointArcTo(CgPoint *dst, CgPoint *src, uint32_t sdeg);
// Links the member instances of the arc's two objects; 1 when a new arc
// was recorded.
int pointArcMembers(CgArc *arc);
// The arcs recorded so far, in creation order.
std::vector<CgArc *> pointArcList(void);

// ---------------------------------------------------------------------------
// Targets and propagation

// Adds one target under the function filter; 1 when it was new and added.
int pointAddTarget(CgPoint *dst, CgPoint *target);
// Merges a set of targets into dst's targets under the function filter;
// the number added.  `why` names the caller in the debug trace.
uint32_t pointMergeTargets(CgPoint *dst, ptrset *targets, const char *why);
// The points a value (point, degree) may designate: the point itself at
// degree 0, at degree n the union of the target sets at degree n - 1.
std::vector<CgPoint *> pointAtDepth(CgPoint *p, uint32_t deg);
// The representative symbol of a point: its own, or for a symbol-less
// point that of its alias set.
CgSymbol *pointRepSym(CgPoint *p);
void funcPtrPtrPropogate(CgPoint *p);
// One iteration of the analysis; 1 when anything changed.
int pointGraphComplete(void);

// ---------------------------------------------------------------------------
// Address, dereference and member points

CgPoint *symAddrPoint(CgSymbol *sym);
CgPoint *pointAddr(CgPoint *p);
CgPoint *pointDeref(CgPoint *p, uint32_t deg);
CgPoint *pointMember(CgSymbol *member, CgPoint *base, uint32_t deg);

// ---------------------------------------------------------------------------
// Queries

bool pointIsFuncPtr(CgPoint *p);
// The registers every function the point may call uses (the caller does
// not free the set).
bitset *pointRegsUsed(CgPoint *p);
bool pointMayAlias(CgPoint *a, uint32_t adeg, CgPoint *b, uint32_t bdeg);
// Adds the symbol of every target of every point of the set to the result.
void pointTargetSyms(ptrset *result, ptrset *points);
// 1 when some target symbol of the point has one of the s_track bits (with
// vaonly only targets whose s_vastart is set count).
bool pointTargetsTrack(CgPoint *point, uint64_t bits, bool vaonly);
// The display name of a point (interned).
const char *pointName(CgPoint *p);
// The function a call invokes, from the call's function operand.
CgSymbol *nodeCallee(CgNode *function);
// After completion: re-sizes pointer objects to their points; the vector
// of symbols whose size changed (the caller frees it).
vector *pointUpdatePtrSizes(void);
void pointDropFtnTargets(CgPoint *p, bool keepPlainPointers);

#endif
