// points: the points-to nodes of objects and their containers, and the
// queries over a point's targets that the tree queries need.
#include "cg_point.h"

#include "ptrset.h"
#include "vector.h"
#include "zvdebug.h"

#include "cg_symbol.h"
#include "ptrflags.h"

CgPointState cg_points;

int pointCompare(const void *a, const void *b) {
  const CgPoint *x = *static_cast<const CgPoint *const *>(a);
  const CgPoint *y = *static_cast<const CgPoint *const *>(b);
  if (x->p_serial == y->p_serial) return 0;
  return x->p_serial > y->p_serial ? -1 : 1;
}

void pointInit(void) {
  if (cg_points.allPoints == nullptr) cg_points.allPoints = ptrset_new(pointCompare);
}

CgPoint *pointNew(void) {
  CgPoint *p = new CgPoint{};
  p->p_serial = ++cg_points.serial;
  p->p_alias = ptrset_new(pointCompare);
  p->p_targets = ptrset_new(pointCompare);
  p->p_structs = vec_new();
  p->p_flags = pf_new_set();
  p->p_tflags = pf_new_set();
  return p;
}

CgPoint *symPoint(CgSymbol *sym) {
  if (sym == nullptr) return nullptr;
  if (sym->s_point != nullptr) return sym->s_point;
  CgPoint *p = pointNew();
  p->p_sym = sym;
  ptrset_add(p->p_alias, p);
  sym->s_point = p;
  return p;
}

void pointTargetSyms(ptrset *result, ptrset *points) {
  if (result == nullptr || points == nullptr) return;
  for (ptrset_iterReset(points); ptrset_iterDone(points, ptrset_iterHasNext(points));) {
    CgPoint *p = static_cast<CgPoint *>(ptrset_iterNext(points));
    if (p == nullptr || p->p_targets == nullptr) continue;
    for (ptrset_iterReset(p->p_targets);
         ptrset_iterDone(p->p_targets, ptrset_iterHasNext(p->p_targets));) {
      CgPoint *targ = static_cast<CgPoint *>(ptrset_iterNext(p->p_targets));
      DB_ASSERT(targ->p_sym);
      if (targ->p_sym != nullptr) ptrset_add(result, targ->p_sym);
    }
  }
}

bool pointTargetsTrack(CgPoint *point, uint64_t bits, bool vaonly) {
  if (point == nullptr || point->p_targets == nullptr) return false;
  ptrset *t = point->p_targets;
  for (ptrset_iterReset(t); ptrset_iterDone(t, ptrset_iterHasNext(t));) {
    CgPoint *targ = static_cast<CgPoint *>(ptrset_iterNext(t));
    CgSymbol *sym = targ != nullptr ? targ->p_sym : nullptr;
    if (sym == nullptr || (vaonly && !sym->s_vastart)) continue;
    if (sym->s_track & bits) {
      ptrset_iterDone(t, 0);
      return true;
    }
  }
  return false;
}
