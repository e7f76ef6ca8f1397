// cg_point: the points-to node (CgPoint) of an object or of a dereference,
// and the points-to graph's state.  A point stands for one object (p_sym)
// or, once the graph is complete, for what some pointer points to; its
// target set holds the points (objects) that the value held in the point's
// object may point to.  Point sets are ordered by p_serial, newest first.
#ifndef CG_POINT_H
#define CG_POINT_H

#include <cstdint>

struct bitset;
struct ptrset;
struct vector;
struct CgSymbol;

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

// The points-to graph's state.
struct CgPointState {
  uint8_t pointGraphCompleted;  // the graph is complete and frozen
  uint32_t serial;              // last point serial given
  ptrset *allPoints;            // the registered points
};
extern CgPointState cg_points;

// Makes the containers of the graph (called by symInit).
void pointInit(void);

// Ordering of point sets: higher p_serial first (ptrset compare form).
int pointCompare(const void *a, const void *b);

CgPoint *pointNew(void);
// The symbol's point, made on first use.
CgPoint *symPoint(CgSymbol *sym);
// Adds the symbol of every target of every point of the set to the result.
void pointTargetSyms(ptrset *result, ptrset *points);
// 1 when some target symbol of the point has one of the s_track bits (with
// vaonly only targets whose s_vastart is set count).
bool pointTargetsTrack(CgPoint *point, uint64_t bits, bool vaonly);
// The registers that the functions a pointer may call can destroy.
bitset *pointRegsUsed(CgPoint *point);

#endif
