// points: the whole-program points-to graph.  Every value flow between
// objects is recorded as an arc with two dereference degrees while the
// trees are built; pointGraphComplete propagates target sets along the
// arcs until nothing changes; afterwards the graph is frozen and the
// address, dereference and member points are built from the final target
// sets.  The queries through which the rest of the code generator asks the
// graph about values and calls follow.
#include "cg_point.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "alert.h"
#include "bitset.h"
#include "hash.h"
#include "msgids.h"
#include "ptrset.h"
#include "stringcache.h"
#include "vector.h"
#include "zvdebug.h"

#include "cg_func.h"
#include "cg_node.h"
#include "cg_run.h"
#include "cg_regs.h"
#include "cg_select.h"
#include "cg_symbol.h"
#include "cg_type.h"
#include "interrupts.h"
#include "mach.h"
#include "ptrflags.h"

// Shared state of the points-to graph: the recorded arcs, the registered points, the serial
// counters, the cached member points and the flag pointGraphCompleted. The flag switches the
// behaviour of the functions below. While it is clear, pointArc records flows, and pointAddr and
// pointDeref hand back the point they were given. Once it is set, pointArc merges targets at once,
// and the address, dereference and member points are built on request and cached.
// pointGraphComplete does not set the flag itself, so arcs found during its passes are still
// recorded.
CgPointState cg_points;

namespace {

// The members of a point set in its order (newest first); the set may
// grow while the copy is walked.
std::vector<CgPoint *> pointsOf(ptrset *set) {
  // The copy also lets callers remove members while they walk, as pointDropFtnTargets does. A null
  // set counts as empty.
  std::vector<CgPoint *> out;
  if (set == nullptr) return out;
  vector *v = ptrset_vector(set);
  for (uint32_t i = 0; i < vec_size(v); ++i)
    out.push_back(static_cast<CgPoint *>(vec_elementAt(v, i)));
  vec_destroy(v);
  return out;
}

// Gives the same order as pointCompare, but takes the points themselves instead of pointers to set
// elements, as std::sort needs.
bool byNewest(const CgPoint *a, const CgPoint *b) { return a->p_serial > b->p_serial; }

// The type below qualifiers and array levels.
CgType *belowArrays(CgType *t) {
  while (t != nullptr && (t->t_item == T_QUAL || t->t_item == T_ARRAY)) t = t->t_sub;
  return t;
}

// The type below qualifiers and pointer levels.
CgType *belowPointers(CgType *t) {
  while (t != nullptr && (t->t_item == T_QUAL || t->t_item == T_PTR)) t = t->t_sub;
  return t;
}

// A pointer (after array levels and qualifiers) to a function, through at
// most two qualifier wrappers on the pointed-to side.
bool isFunctionPointerType(CgType *t) {
  // An array of pointers to functions qualifies. A pointer to a pointer to a function does not,
  // because only qualifiers are skipped behind the first pointer level.
  CgType *p = belowArrays(t);
  if (p == nullptr || p->t_item != T_PTR) return false;
  CgType *f = p->t_sub;
  for (int i = 0; i < 2 && f != nullptr && f->t_item == T_QUAL; ++i) f = f->t_sub;
  return f != nullptr && f->t_item == T_FTN;
}

// Unions share the item T_STRUCT with structures; the bit TF_UNION tells them apart.
bool isUnionType(CgType *t) {
  CgType *u = typeUnqual(t);
  return u != nullptr && u->t_item == T_STRUCT && (u->t_bits & TF_UNION);
}

// True for the symbols symMemberInstance makes for a member of an object. A member whose owner has
// class CLASS_SDECL is a declaration, not a part of an object, and is rejected.
bool isMemberInstance(const CgSymbol *sym) {
  return sym != nullptr && sym->s_ismemb && (sym->s_flags & SF_MEMBER) && sym->s_owner != nullptr &&
         sym->s_owner->s_class != CLASS_SDECL;
}

CgType *viewStruct(const CgMemberView *view) { return view->mv_type; }

// Views without a tag get 0 and therefore sort first.
uint32_t tagSerial(const CgMemberView *view) {
  CgType *t = viewStruct(view);
  return t != nullptr && t->t_tagsym != nullptr ? t->t_tagsym->s_serial : 0;
}

// An object's views sorted by the serial number of their structure tag.
std::vector<CgMemberView *> sortedViews(CgSymbol *sym) {
  std::vector<CgMemberView *> views;
  if (sym == nullptr || sym->s_membviews == nullptr) return views;
  for (uint32_t i = 0; i < vec_size(sym->s_membviews); ++i)
    views.push_back(static_cast<CgMemberView *>(vec_elementAt(sym->s_membviews, i)));
  // The sort is stable, so views with equal tag serials keep the order in which they were added to
  // the object. Only the list is copied; its entries are the object's own views.
  std::stable_sort(views.begin(), views.end(), [](const CgMemberView *a, const CgMemberView *b) {
    return tagSerial(a) < tagSerial(b);
  });
  return views;
}

// Null means that the member has no instance in this view yet, or that k lies behind the last
// slot; viewMemberMade can then create it.
CgSymbol *viewMember(CgMemberView *view, uint32_t k) {
  if (view->mv_members == nullptr || k >= vec_size(view->mv_members)) return nullptr;
  return static_cast<CgSymbol *>(vec_elementAt(view->mv_members, k));
}

// The degree of the instances already in a view (0 when none is made).
uint32_t viewDegree(CgMemberView *view) {
  // Takes the degree from the first instance found, so that one made later on demand gets the same
  // s_membdeg as its siblings.
  for (uint32_t k = 0; view->mv_members != nullptr && k < vec_size(view->mv_members); ++k)
    if (CgSymbol *m = viewMember(view, k)) return m->s_membdeg;
  return 0;
}

// The member instance k of a view, made on demand.
CgSymbol *viewMemberMade(CgSymbol *object, CgMemberView *view, uint32_t k) {
  CgSymbol *m = viewMember(view, k);
  if (m != nullptr) return m;
  CgSymbol *member = typeMemberAt(viewStruct(view), k);
  return member != nullptr ? symMemberInstance(object, member, viewDegree(view)) : nullptr;
}

// The points at depth n below p: p itself for 0, then the union of the
// target sets of the points one level up, newest first.
std::vector<CgPoint *> atDepth(CgPoint *p, uint32_t n) {
  // With p -> {a, b}, a -> {x} and b -> {x, y}, depth 1 is {a, b} and depth 2 is {x, y}, with x
  // listed once. An empty level ends the walk and gives an empty result. The depth bounds the
  // loop, so cycles in the graph do no harm.
  std::vector<CgPoint *> level{p};
  for (uint32_t i = 0; i < n && !level.empty(); ++i) {
    std::vector<CgPoint *> next;
    for (CgPoint *q : level)
      for (CgPoint *t : pointsOf(q->p_targets))
        if (std::find(next.begin(), next.end(), t) == next.end()) next.push_back(t);
    // The level was gathered from several target sets, each ordered by itself, so the newest-first
    // order has to be restored for the whole.
    std::sort(next.begin(), next.end(), byNewest);
    level = next;
  }
  return level;
}

// Whether nothing may be stored into d: the NULL object's point, or a
// point standing only for it.
bool isNullDestination(CgPoint *d) {
  CgSymbol *null = pointNullSym();
  if (null == nullptr) return false;
  if (d->p_sym == null) return true;
  // A point from symPoint starts with itself as its alias set, so this test matters for points
  // without a symbol, such as those of makeDeref.
  if (d->p_alias == nullptr || ptrset_size(d->p_alias) != 1) return false;
  CgPoint *only = static_cast<CgPoint *>(ptrset_anyMember(d->p_alias));
  return only != nullptr && only->p_sym == null;
}

// Makes instances for the members of sym's structure and descends into members that are structures
// or lead to one through pointers. Each pointer level crossed adds one to deg, except on the
// outermost call, where the caller's deg stands. From a structure s at degree 0, s.p gets 0 and
// the members behind the pointer p get 1.
void linkMembers(CgSymbol *sym, CgPoint *base, uint32_t deg, ptrset *visited, bool first) {
  if (sym == nullptr || base == nullptr || ptrset_contains(visited, sym)) return;
  // Stops recursive types. For a list node whose member next points to another node, s.next and
  // s.next.next are made; then next is found in visited and the descent ends.
  ptrset_add(visited, sym);
  CgType *t = belowArrays(sym->s_type);
  while (t != nullptr && t->t_item == T_PTR) {
    if (!first) ++deg;
    t = belowArrays(t->t_sub);
  }
  if (t == nullptr || t->t_item != T_STRUCT) return;
  for (uint32_t k = 0; k < typeMemberCount(t); ++k) {
    CgSymbol *m = typeMemberAt(t, k);
    CgPoint *mp = pointMember(m, base, deg);
    CgType *mt = belowPointers(belowArrays(m->s_type));
    if (mt != nullptr && mt->t_item == T_STRUCT) linkMembers(m, mp, deg, visited, false);
  }
}

// Links the views of one object with one another (member k of a later
// view and member k of an earlier one, both ways).
bool linkViews(CgSymbol *owner) {
  // Members are paired by index, not by name or offset. The result is true only if a new arc was
  // recorded, so calling this again on unchanged views reports nothing.
  bool changed = false;
  std::vector<CgMemberView *> views = sortedViews(owner);
  for (size_t i = 0; i < views.size(); ++i)
    for (size_t j = i + 1; j < views.size(); ++j) {
      uint32_t n = typeMemberCount(viewStruct(views[i]));
      for (uint32_t k = 0; k < n; ++k) {
        CgSymbol *mj = viewMember(views[j], k);
        // The later view's member must already exist, while the earlier view's counterpart is
        // created when needed.
        if (mj == nullptr) continue;
        CgSymbol *mi = viewMemberMade(owner, views[i], k);
        if (mi == nullptr) continue;
        changed |= pointArc(symPoint(mi), 1, symPoint(mj), 1) != 0;
        changed |= pointArc(symPoint(mj), 1, symPoint(mi), 1) != 0;
      }
    }
  return changed;
}

// The parameter list of a target function, or of the first target of a
// function pointer that has one once the graph is complete.
CgSymbol *paramOwner(CgPoint *t) {
  // Before completion this is simply the symbol of t, whether or not it has a parameter list;
  // paramAt copes with a missing one.
  CgSymbol *s = t->p_sym;
  if (cg_points.pointGraphCompleted && pointIsFuncPtr(t))
    for (CgPoint *f : pointsOf(t->p_targets))
      if (f->p_sym != nullptr && f->p_sym->s_paramlist != nullptr) return f->p_sym;
  return s;
}

CgSymbol *paramAt(CgSymbol *fn, uint32_t i) {
  // Parameter lists of different lengths may be compared: positions behind the shorter one give
  // null and the caller skips them.
  if (fn == nullptr || fn->s_paramlist == nullptr || i >= vec_size(fn->s_paramlist)) return nullptr;
  return static_cast<CgSymbol *>(vec_elementAt(fn->s_paramlist, i));
}

// Step 1 of pointGraphComplete for one point: pointers to pointers,
// function pointers, member views and variadic parameter areas.
bool preparePoint(CgPoint *p, std::vector<CgPoint *> &vaAreas) {
  // Returns true if new arcs were recorded for parameters or views. Variadic areas are only
  // collected here, because they are linked in pairs after every registered point has been seen.
  bool changed = false;
  CgSymbol *sym = p->p_sym;
  CgType *base = typeFtnArrayBase(sym->s_type);
  if (base != nullptr && base->t_item == T_PTR) funcPtrPtrPropogate(p);
  CgType *ftn = typePtrArrayBase(sym->s_type);
  if (ftn != nullptr && ftn->t_item == T_FTN) {
    if (sym->s_paramlist != nullptr) {
      for (uint32_t i = 0; i < vec_size(sym->s_paramlist); ++i) {
        CgSymbol *param = paramAt(sym, i);
        // Only pointer parameters are paired. Parameter i of the pointer's declaration and
        // parameter i of each target get arcs both ways, so arguments passed through the pointer
        // reach the function's parameter and the two target sets converge.
        if (!typeIsKind(param->s_type, T_PTR)) continue;
        for (CgPoint *t : pointsOf(p->p_targets)) {
          if (t->p_sym == nullptr || (t->p_sym->s_flags & SF_ABSARRAY)) continue;
          CgSymbol *other = paramAt(paramOwner(t), i);
          if (other == nullptr || other == param) continue;
          changed |= pointArc(symPoint(param), 1, symPoint(other), 1) != 0;
          changed |= pointArc(symPoint(other), 1, symPoint(param), 1) != 0;
        }
      }
    }
    // Handles the s_intlevel bits 1, 2 and 4 separately. Among the targets having the bit, the
    // first one met, which is the newest, gives its s_parea and s_space to the others, so all of
    // them agree. A function with several bits takes part in each group, and a later bit can
    // replace what an earlier one set.
    for (uint32_t bit = 1; bit <= 4; bit <<= 1) {
      CgSymbol *first = nullptr;
      for (CgPoint *t : pointsOf(p->p_targets)) {
        CgSymbol *ts = t->p_sym;
        if (ts == nullptr || symIsPseudo(ts) || !(ts->s_intlevel & bit)) continue;
        if (first == nullptr) {
          first = ts;
          continue;
        }
        ts->s_parea = first->s_parea;
        ts->s_space = first->s_space;
      }
    }
  }
  if (isMemberInstance(sym)) changed |= linkViews(sym->s_owner);
  if (sym->s_lexname != nullptr && sym->s_lexname[0] == '?' && sym->s_storage == ST_PARAM &&
      sym->s_owner != nullptr && sym->s_owner->s_vastart)
    vaAreas.push_back(p);
  return changed;
}

// Step 5 of pointGraphComplete for one registered point.
void finishPoint(CgPoint *p) {
  // Fills the fields derived from the target set, which is why it runs after the propagation
  // passes.
  CgSymbol *sym = p->p_sym;
  if (sym != nullptr && typeIsKind(sym->s_type, T_PTR) &&
      (sym->s_storage == ST_PARAM || sym->s_storage == ST_AUTO) &&
      !(sym->s_flags & SF_MEMBERS_TOGETHER) && sym->s_owner != nullptr &&
      cg_run.asmEntryNames != nullptr &&
      hash_lookup(cg_run.asmEntryNames, symName(sym->s_owner)) != nullptr &&
      sym->s_owner->s_paramlist != nullptr &&
      vec_indexOf(sym->s_owner->s_paramlist, sym) != VEC_NO_INDEX) {
    CgType *ptr = typeUnqual(sym->s_type);
    CgSymbol *target = mach_constPtrTarget(ptr->t_sub, ptr, 0, false);
    if (target != nullptr) pointArc(p, 1, symPoint(target), 0);
    // Set on a parameter, the flag marks it as done, so that another run of pointGraphComplete
    // does not handle it again.
    sym->s_flags |= SF_MEMBERS_TOGETHER;
  }
  p->p_hastargets = !ptrset_isEmpty(p->p_targets);
  // Recomputed from zero as the size of the largest target: targets of 4 and 300 bytes give 300.
  // Every target with a symbol is also marked T_ADDR on the way, since a pointer may hold its
  // address.
  p->p_objsize = 0;
  for (CgPoint *t : pointsOf(p->p_targets)) {
    if (t->p_sym == nullptr) continue;
    t->p_sym->s_track |= T_ADDR;
    uint32_t size = typeSize(t->p_sym->s_type);
    if (size > p->p_objsize) p->p_objsize = size;
  }
}

// A dereference point made after completion: alias set the pointer's
// targets, targets the union of theirs.
CgPoint *makeDeref(CgPoint *p, uint32_t deg) {
  // With p -> {a, b}, a -> {x} and b -> {y}, the new point has the alias set {a, b} and the
  // targets {x, y}.
  CgPoint *d = pointNew();
  // The link back lets pointAddr undo the dereference and gives pointMember the pointer it keys
  // its cache on.
  d->p_addr = p;
  // pointNew has already made an empty alias set, which is released before it is replaced. The
  // clone gives d a set of its own, apart from p's targets.
  ptrset_destroy(d->p_alias);
  d->p_alias = p->p_targets != nullptr ? ptrset_clone(p->p_targets) : ptrset_new(pointCompare);
  CgSymbol *null = pointNullSym();
  bool onlyNull = p->p_targets != nullptr && ptrset_size(p->p_targets) == 1 && null != nullptr &&
                  static_cast<CgPoint *>(ptrset_anyMember(p->p_targets))->p_sym == null;
  // A pointer that holds nothing but NULL gives no targets at degree 0 or 1; the alias set still
  // contains the NULL object's point.
  if (!(deg <= 1 && onlyNull))
    for (CgPoint *t : pointsOf(p->p_targets))
      if (t->p_targets != nullptr) pointMergeTargets(d, t->p_targets, "pointDeref");
  return d;
}

}  // namespace

// ---------------------------------------------------------------------------
// Construction

int pointCompare(const void *a, const void *b) {
  // The arguments are pointers to set elements, as with qsort. Serials are unique, so 0 means the
  // same point, and sets are ordered by creation instead of by memory address.
  const CgPoint *x = *static_cast<const CgPoint *const *>(a);
  const CgPoint *y = *static_cast<const CgPoint *const *>(b);
  if (x->p_serial == y->p_serial) return 0;
  return x->p_serial > y->p_serial ? -1 : 1;
}

// Harmless to repeat. It has to run before the first pointer member instance is made, because
// symMemberInstance adds to allPoints directly.
void pointInit(void) {
  if (cg_points.allPoints == nullptr) cg_points.allPoints = ptrset_new(pointCompare);
}

CgPoint *pointNew(void) {
  // The braces zero all other fields, so a new point has no symbol and no cached address or
  // dereference point. Both sets start empty, and serials start at 1.
  CgPoint *p = new CgPoint{};
  p->p_serial = ++cg_points.serial;
  p->p_alias = ptrset_new(pointCompare);
  p->p_targets = ptrset_new(pointCompare);
  p->p_structs = vec_new();
  p->p_flags = pf_new_set();
  p->p_tflags = pf_new_set();
  return p;
}

// A symbol has one point, kept in s_point, so comparing points of symbols compares the symbols.
CgPoint *symPoint(CgSymbol *sym) {
  if (sym == nullptr) return nullptr;
  if (sym->s_point != nullptr) return sym->s_point;
  CgPoint *p = pointNew();
  p->p_sym = sym;
  // The point is its own alias, which lets pointMayAlias intersect it with the alias sets of
  // dereference points.
  ptrset_add(p->p_alias, p);
  sym->s_point = p;
  return p;
}

bool symIsPseudo(const CgSymbol *sym) {
  return sym != nullptr && (sym->s_flags & (ABSADDR | SF_FAKE)) == (ABSADDR | SF_FAKE) &&
         sym->s_absaddr == 0;
}

CgSymbol *pointNullSym(void) {
  // Made on first use and then kept, since isNullDestination and makeDeref recognise the NULL
  // object by comparing symbol pointers.
  if (cg_points.nullSym == nullptr) cg_points.nullSym = nullTargetSym();
  DB_ASSERT(cg_points.nullSym != NULL);
  return cg_points.nullSym;
}

// Finds or makes the symbol standing for one member of one object. An object has one view per
// structure type it is used as, and the view holds the instances by member index. The object may
// itself be a member instance, which gives names like "s.p.next".
CgSymbol *symMemberInstance(CgSymbol *object, CgSymbol *member, uint32_t deg) {
  if (object == nullptr || member == nullptr) return nullptr;
  DB_ASSERT(member->s_ismemb);
  CgSymbol *tag = member->s_struct;
  CgType *st = tag != nullptr ? typeUnqual(tag->s_type) : nullptr;
  if (st == nullptr) return nullptr;
  if (object->s_membviews == nullptr) object->s_membviews = vec_new();
  CgMemberView *view = nullptr;
  for (uint32_t i = 0; i < vec_size(object->s_membviews) && view == nullptr; ++i) {
    CgMemberView *v = static_cast<CgMemberView *>(vec_elementAt(object->s_membviews, i));
    if (v->mv_type == st) view = v;
  }
  if (view == nullptr) {
    view = new CgMemberView{st, vec_new()};
    vec_add(object->s_membviews, view);
  }
  CgSymbol *inst = viewMember(view, member->s_idx);
  // An existing instance is returned as it is; deg has an effect only when the instance is
  // created.
  if (inst != nullptr) return inst;
  inst = symNew();
  const char *memberName = member->s_realname != nullptr ? member->s_realname : member->s_basename;
  const char *name =
      cache_printf("%s.%s", symName(object), memberName != nullptr ? memberName : "");
  inst->s_basename = inst->s_lexname = inst->s_callname = name;
  inst->s_realname = member->s_realname;
  inst->s_class = CLASS_VAR;
  inst->s_flags = SF_MEMBER;
  inst->s_ismemb = 1;
  inst->s_owner = object;
  inst->s_membdeg = deg;
  inst->s_type = member->s_type;
  inst->s_struct = tag;
  inst->s_idx = member->s_idx;
  inst->s_offset = member->s_offset;
  inst->s_isbitfield = member->s_isbitfield;
  inst->s_bitwidth = member->s_bitwidth;
  inst->s_bitoff = member->s_bitoff;
  // Where the member lives and where it was declared come from the object, while type, offset and
  // bit-field layout come from the member's declaration.
  inst->s_storage = object->s_storage;
  inst->s_level = object->s_level;
  inst->s_filename = object->s_filename;
  inst->s_line = object->s_line;
  vec_setAt(view->mv_members, inst, member->s_idx);
  // Only pointers and arrays of pointers are registered here. Other instances get a point when one
  // is first asked for.
  if (typeIsPtrOrPtrArray(inst->s_type)) ptrset_add(cg_points.allPoints, symPoint(inst));
  return inst;
}

// Instances are made for the direct members only, at degree 0; pointLinkMembers is the one that
// descends. Objects that are not structures are left alone.
void symMakeMemberView(CgSymbol *object) {
  CgType *t = typeUnqual(object->s_type);
  if (t == nullptr || t->t_item != T_STRUCT) return;
  for (uint32_t k = 0; k < typeMemberCount(t); ++k)
    symMemberInstance(object, typeMemberAt(t, k), 0);
}

// An empty visited set marks the outermost call. A caller that passes a set with members in it is
// treated as nested, and the pointer levels of sym then add to deg. A set made here is also
// destroyed here.
void pointLinkMembers(CgSymbol *sym, CgPoint *base, uint32_t deg, ptrset *visited) {
  ptrset *own = visited != nullptr ? nullptr : ptrset_new(nullptr);
  ptrset *set = visited != nullptr ? visited : own;
  linkMembers(sym, base, deg, set, ptrset_isEmpty(set));
  if (own != nullptr) ptrset_destroy(own);
}

// ---------------------------------------------------------------------------
// Recording flows

int pointArc(CgPoint *dst, uint32_t ddeg, CgPoint *src, uint32_t sdeg) {
  // A source degree of 0 is the address of src, 1 its value and 2 the value behind it; a
  // destination degree of 1 is dst itself and 2 what it points to. So p = &x is (p, 1, x, 0), p =
  // q is (p, 1, q, 1), *p = q is (p, 2, q, 1) and p = *q is (p, 1, q, 2). The result is 1 only if
  // a new arc was recorded.
  if (dst == nullptr || src == nullptr) return 0;
  DB_ASSERT(ddeg > 0);
  if (ddeg == 0) return 0;
  // The address of a member is the address of its structure.
  while (sdeg == 0 && isMemberInstance(src->p_sym)) {
    // For s.f at member degree 0 the source becomes the address of s. For a member reached through
    // p at degree 1 it becomes the value of p, because &p->f points into what p points to. The
    // loop repeats for owners that are members themselves.
    CgSymbol *member = src->p_sym;
    src = symPoint(member->s_owner);
    sdeg = member->s_membdeg;
  }
  // After completion no pass will visit a new arc, so src's targets are merged into dst at once
  // and nothing is recorded.
  if (cg_points.pointGraphCompleted) {
    if (src->p_targets != nullptr) pointMergeTargets(dst, src->p_targets, "pointArc");
    return 0;
  }
  DB_ASSERT(src->p_sym);
  // The same flow between the same points is kept once. Repeated recording then returns 0, which
  // lets the callers' change flags settle.
  auto key = std::make_tuple(src->p_serial, dst->p_serial, sdeg, ddeg);
  if (cg_points.arcs.count(key) != 0) return 0;
  cg_points.arcs.emplace(
      key, std::make_unique<CgArc>(CgArc{src, dst, sdeg, ddeg, ++cg_points.arcSerial}));
  return 1;
}

int pointArcTo(CgPoint *dst, CgPoint *src, uint32_t sdeg) { return pointArc(dst, 1, src, sdeg); }

std::vector<CgArc *> pointArcList(void) {
  std::vector<CgArc *> arcs;
  for (const auto &entry : cg_points.arcs) arcs.push_back(entry.second.get());
  // Sorting by serial makes the propagation follow the order of recording instead of the key order
  // of the container. The arcs stay owned by cg_points.arcs.
  std::sort(arcs.begin(), arcs.end(),
            [](const CgArc *a, const CgArc *b) { return a->serial < b->serial; });
  return arcs;
}

// Extends an arc between two objects to their members, for structure types of which both have a
// view. The result is nonzero if that recorded a new arc.
int pointArcMembers(CgArc *arc) {
  CgSymbol *ss = arc->src->p_sym, *ds = arc->dst->p_sym;
  if (ss == nullptr || ds == nullptr || ss->s_membviews == nullptr || ds->s_membviews == nullptr)
    return 0;
  std::vector<CgMemberView *> sv = sortedViews(ss), dv = sortedViews(ds);
  // For plain structures, a = b lets b's members flow into a's only. If either end is a pointer,
  // both may reach the same storage afterwards, so the member arcs go both ways.
  bool pointers =
      (typeFtnArrayBase(ss->s_type) != nullptr && typeFtnArrayBase(ss->s_type)->t_item == T_PTR) ||
      (typeFtnArrayBase(ds->s_type) != nullptr && typeFtnArrayBase(ds->s_type)->t_item == T_PTR);
  int added = 0;
  for (size_t i = 0; i < sv.size(); ++i) {
    size_t j = i;
    while (j < dv.size() && tagSerial(dv[j]) < tagSerial(sv[i])) ++j;
    if (j >= dv.size()) break;
    // The second test covers an arc from an object to itself, whose members would otherwise be
    // linked with themselves.
    if (viewStruct(dv[j]) != viewStruct(sv[i]) || dv[j] == sv[i]) continue;
    uint32_t n = typeMemberCount(viewStruct(sv[i]));
    for (uint32_t k = 0; k < n; ++k) {
      CgSymbol *sm = viewMemberMade(ss, sv[i], k), *dm = viewMemberMade(ds, dv[j], k);
      if (sm == nullptr || dm == nullptr) continue;
      added |= pointArc(symPoint(dm), 1, symPoint(sm), 1);
      if (pointers) added |= pointArc(symPoint(sm), 1, symPoint(dm), 1);
    }
  }
  return added;
}

// ---------------------------------------------------------------------------
// Targets and propagation

std::vector<CgPoint *> pointAtDepth(CgPoint *p, uint32_t deg) {
  return p != nullptr ? atDepth(p, deg) : std::vector<CgPoint *>{};
}

// A point without a symbol is represented by the newest alias with a real symbol. If there are
// only pseudo symbols, the oldest alias decides, and the result may be null.
CgSymbol *pointRepSym(CgPoint *p) {
  if (p == nullptr) return nullptr;
  if (p->p_sym != nullptr) return p->p_sym;
  CgSymbol *last = nullptr;
  for (CgPoint *a : pointsOf(p->p_alias)) {
    if (a->p_sym != nullptr && !symIsPseudo(a->p_sym)) return a->p_sym;
    last = a->p_sym;
  }
  return last;
}

// Returns 1 only if the target is new to dst; the passes of pointGraphComplete end when this
// yields 0 everywhere.
int pointAddTarget(CgPoint *dst, CgPoint *target) {
  if (dst == nullptr || target == nullptr) return 0;
  if (dst->p_targets == nullptr) dst->p_targets = ptrset_new(pointCompare);
  if (ptrset_contains(dst->p_targets, target)) return 0;
  CgSymbol *ts = target->p_sym;
  if (ts != nullptr && symIsFunction(ts)) {
    // Functions enter only function pointers, unions and symbol-less points.
    CgSymbol *rep = pointRepSym(dst);
    if (rep != nullptr && !isFunctionPointerType(rep->s_type) && !isUnionType(rep->s_type))
      return 0;
  }
  // Added before the arcs below are made: after completion pointArc merges at once and may come
  // back here, and the membership test above then ends the recursion.
  ptrset_add(dst->p_targets, target);
  CgSymbol *ds = dst->p_sym;
  CgType *ftn = ds != nullptr ? belowPointers(ds->s_type) : nullptr;
  CgType *tftn = ts != nullptr ? belowPointers(ts->s_type) : nullptr;
  // Applies only if the function type on dst's side returns a pointer and the target is of
  // function type as well.
  if (ftn != nullptr && ftn->t_item == T_FTN && typeIsKind(ftn->t_sub, T_PTR) && tftn != nullptr &&
      tftn->t_item == T_FTN) {
    // A function reached through the pointer shares its returned pointers
    // and its parameter area with the pointer's declaration.
    CgPoint *r1 = symPoint(funcRetvalSym(ds)), *r2 = symPoint(funcRetvalSym(ts));
    CgPoint *a1 = symPoint(funcParamAreaSym(ds)), *a2 = symPoint(funcParamAreaSym(ts));
    pointArc(r1, 1, r2, 1);
    pointArc(r2, 1, r1, 1);
    pointArc(a1, 1, a2, 1);
    pointArc(a2, 1, a1, 1);
  }
  return 1;
}

// Counts the targets really added; duplicates and functions refused by pointAddTarget are left
// out.
uint32_t pointMergeTargets(CgPoint *dst, ptrset *targets, const char *why) {
  uint32_t added = 0;
  for (CgPoint *t : pointsOf(targets)) added += static_cast<uint32_t>(pointAddTarget(dst, t));
  if (added != 0) ZVDEBUG_TRACEF("%s: %u targets", why, static_cast<unsigned>(added));
  return added;
}

// Gives all pointers that p can point to the same targets. With p -> {q, r}, q -> {f} and r ->
// {g}, both q and r end up with {f, g}, as far as pointAddTarget admits them.
void funcPtrPtrPropogate(CgPoint *p) {
  std::vector<CgPoint *> pointers;
  for (CgPoint *t : pointsOf(p->p_targets)) {
    CgType *b = t->p_sym != nullptr ? typeFtnArrayBase(t->p_sym->s_type) : nullptr;
    if (b != nullptr && b->t_item == T_PTR) pointers.push_back(t);
  }
  if (pointers.empty()) return;
  ptrset *all = ptrset_new(pointCompare);
  for (CgPoint *t : pointers)
    if (t->p_targets != nullptr) ptrset_union(all, t->p_targets);
  for (CgPoint *t : pointers) pointMergeTargets(t, all, "funcPtrPtrPropogate");
  ptrset_destroy(all);
}

// Returns 1 if the preparation recorded arcs or a pass added something.
int pointGraphComplete(void) {
  pointInit();
  bool changed = false;
  std::vector<CgPoint *> vaAreas;
  for (CgPoint *p : pointsOf(cg_points.allPoints))
    if (p->p_sym != nullptr) changed |= preparePoint(p, vaAreas);
  for (size_t i = 0; i < vaAreas.size(); ++i)
    for (size_t j = i + 1; j < vaAreas.size(); ++j) {
      pointArc(vaAreas[j], 1, vaAreas[i], 1);
      pointArc(vaAreas[i], 1, vaAreas[j], 1);
    }
  // This is a snapshot. Arcs that pointArcMembers and pointAddTarget record during the passes are
  // not in it and are seen by the next call. The arc pointers stay valid meanwhile, because each
  // arc is allocated on its own.
  std::vector<CgArc *> arcs = pointArcList();
  std::reverse(arcs.begin(), arcs.end());
  // Target sets only grow here and duplicates add nothing, so the passes reach a state in which
  // none of them changes anything.
  for (bool pass = true; pass;) {
    pass = false;
    for (CgArc *a : arcs) {
      if (pointArcMembers(a)) pass = true;
      std::vector<CgPoint *> sources =
          a->sdeg == 0 ? std::vector<CgPoint *>{a->src} : atDepth(a->src, a->sdeg);
      // One level less than ddeg, because degree 1 stores into dst itself. For *p = q the degree
      // is 2, and the destinations are the targets of p.
      std::vector<CgPoint *> dests = atDepth(a->dst, a->ddeg - 1);
      for (CgPoint *d : dests) {
        // If p points to NULL and x, a store through p reaches x only, and the NULL object
        // collects no targets.
        if ((a->ddeg == 1 || a->ddeg == 2) && isNullDestination(d)) continue;
        for (CgPoint *s : sources)
          if (pointAddTarget(d, s)) pass = true;
      }
    }
    changed |= pass;
  }
  // Registers every point that an arc stores into, so that finishPoint also handles those that
  // symMemberInstance did not register.
  for (CgArc *a : arcs)
    for (CgPoint *d : atDepth(a->dst, a->ddeg - 1)) ptrset_add(cg_points.allPoints, d);
  for (CgPoint *p : pointsOf(cg_points.allPoints)) finishPoint(p);
  return changed ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Address, dereference and member points

CgPoint *symAddrPoint(CgSymbol *sym) {
  // Until completion the symbol's own point stands in, and the address is expressed by source
  // degree 0 in pointArc.
  if (sym == nullptr) return nullptr;
  if (!cg_points.pointGraphCompleted) return symPoint(sym);
  if (sym->s_addrpoint != nullptr) return sym->s_addrpoint;
  CgPoint *a = pointNew();
  ptrset_add(a->p_targets, symPoint(sym));
  // The address of a member also counts as pointing to the whole object, so it meets pointers to
  // that object.
  if (isMemberInstance(sym)) ptrset_add(a->p_targets, symPoint(sym->s_owner));
  // Set in advance, so dereferencing the address gives the symbol's own point back instead of a
  // new one.
  a->p_deref = symPoint(sym);
  uint32_t size = typeSize(sym->s_type);
  // An external object of unknown size is taken as 65535 bytes, not as empty.
  if (size == 0 && (sym->s_flags & SF_EXTERN)) size = 65535;
  a->p_objsize = size;
  a->p_hastargets = 1;
  sym->s_addrpoint = a;
  return a;
}

CgPoint *pointAddr(CgPoint *p) {
  if (!cg_points.pointGraphCompleted || p == nullptr) return p;
  // For a dereference point this is the pointer it was made from. Otherwise the symbol's address
  // point is used, and a point with neither is returned unchanged.
  if (p->p_addr != nullptr) return p->p_addr;
  return p->p_sym != nullptr ? symAddrPoint(p->p_sym) : p;
}

CgPoint *pointDeref(CgPoint *p, uint32_t deg) {
  if (!cg_points.pointGraphCompleted || p == nullptr) return p;
  // Built once per pointer, so deg plays a part only in the first request.
  if (p->p_deref == nullptr) p->p_deref = makeDeref(p, deg);
  return p->p_deref;
}

CgSymbol *symMemberCounterpart(CgSymbol *object, CgSymbol *member, uint32_t deg) {
  if (object == nullptr || member == nullptr) return object;
  CgSymbol *tag = member->s_struct;
  // If the structure's tag carries SF_MEMBERS_TOGETHER, its members are not told apart and the
  // whole object stands for each of them.
  if (tag != nullptr && (tag->s_flags & SF_MEMBERS_TOGETHER)) return object;
  CgSymbol *inst = symMemberInstance(object, member, deg);
  return inst != nullptr ? inst : object;
}

// A base with a symbol leads straight to the member instance of that object. Without one, base is
// a dereference point, and the member has to be looked up in everything the pointer may reach.
CgPoint *pointMember(CgSymbol *member, CgPoint *base, uint32_t deg) {
  if (member == nullptr || base == nullptr) return base;
  CgSymbol *tag = member->s_struct;
  if (tag != nullptr && (tag->s_flags & SF_MEMBERS_TOGETHER)) return base;
  if (base->p_sym != nullptr) {
    CgSymbol *inst = symMemberInstance(base->p_sym, member, deg);
    return inst != nullptr ? symPoint(inst) : base;
  }
  if (!cg_points.pointGraphCompleted) return base;
  CgPoint *addr = base->p_addr;
  auto key = std::make_pair(member, addr);
  auto found = cg_points.memberPoints.find(key);
  CgPoint *entry;
  if (found != cg_points.memberPoints.end()) {
    entry = found->second;
  } else {
    // The new point acts as the address of the member. For p -> {a, b} and member m its targets
    // are a.m and b.m, and the dereference at the end turns it into a point aliasing both.
    entry = pointNew();
    if (addr != nullptr)
      for (CgPoint *t : pointsOf(addr->p_targets)) {
        CgSymbol *inst = symMemberInstance(t->p_sym, member, deg);
        if (inst != nullptr) ptrset_add(entry->p_targets, symPoint(inst));
      }
    pointSize(entry);
    cg_points.memberPoints.emplace(key, entry);
  }
  return pointDeref(entry, deg);
}

// ---------------------------------------------------------------------------
// Queries

bool pointIsFuncPtr(CgPoint *p) {
  CgSymbol *sym = pointRepSym(p);
  return sym != nullptr && isFunctionPointerType(sym->s_type);
}

bitset *pointRegsUsed(CgPoint *p) {
  // Without final targets any register may be in use, so the whole class CG_ALLREG is returned.
  if (!cg_points.pointGraphCompleted || p == nullptr) return reg_classSet(CG_ALLREG);
  // The result belongs to the point and is rebuilt by each call, so a caller must neither free it
  // nor keep it across another call for the same point.
  bitset_destroy(p->p_regs);
  p->p_regs = bitset_new();
  for (CgPoint *t : pointsOf(p->p_targets))
    if (t->p_sym != nullptr) bitset_union(&p->p_regs, t->p_sym->s_regs);
  return p->p_regs;
}

// Answers true when in doubt. With p -> {a, b} and q -> {b, c} the alias sets share b, so the two
// may overlap.
bool pointMayAlias(CgPoint *a, uint32_t adeg, CgPoint *b, uint32_t bdeg) {
  CgPoint *da = pointDeref(a, adeg), *db = pointDeref(b, bdeg);
  if (da == nullptr || db == nullptr) return true;
  // Members are compared as their whole objects, so two different members of one object count as
  // aliasing.
  if (isMemberInstance(da->p_sym)) da = symPoint(da->p_sym->s_owner);
  if (isMemberInstance(db->p_sym)) db = symPoint(db->p_sym->s_owner);
  // If neither side has targets, nothing is known that could separate them.
  if (ptrset_isEmpty(da->p_targets) && ptrset_isEmpty(db->p_targets)) return true;
  return ptrset_queryIntersect(da->p_alias, db->p_alias);
}

// Adds to result without clearing it, so several calls can accumulate. The members of result are
// symbols, not points.
void pointTargetSyms(ptrset *result, ptrset *points) {
  if (result == nullptr || points == nullptr) return;
  for (CgPoint *p : pointsOf(points))
    for (CgPoint *targ : pointsOf(p->p_targets)) {
      DB_ASSERT(targ->p_sym);
      if (targ->p_sym != nullptr) ptrset_add(result, targ->p_sym);
    }
}

bool pointTargetsTrack(CgPoint *point, uint64_t bits, bool vaonly) {
  if (point == nullptr) return false;
  for (CgPoint *targ : pointsOf(point->p_targets)) {
    CgSymbol *sym = targ->p_sym;
    // With vaonly set, only targets whose symbol has s_vastart are looked at.
    if (sym == nullptr || (vaonly && !sym->s_vastart)) continue;
    if (sym->s_track & bits) return true;
  }
  return false;
}

// Makes a short text for listings. Targets _count and _buf, in that order, give "->(count,buf)"; a
// point without targets lists its aliases in plain parentheses.
const char *pointName(CgPoint *p) {
  if (p == nullptr) return cache_string("");
  auto plain = [](const CgSymbol *s) {
    const char *n = symName(s);
    return n != nullptr && n[0] == '_' ? n + 1 : n != nullptr ? n : "";
  };
  if (p->p_sym != nullptr) return cache_string(plain(p->p_sym));
  bool targets = !ptrset_isEmpty(p->p_targets);
  std::string text = targets ? "->(" : "(";
  std::vector<CgPoint *> listed = pointsOf(targets ? p->p_targets : p->p_alias);
  for (size_t i = 0; i < listed.size(); ++i) {
    if (i != 0) text += ",";
    if (listed[i]->p_sym == nullptr) continue;
    const char *name = plain(listed[i]->p_sym);
    // A name that would take the text beyond 16 characters is replaced by dots and ends the list.
    // The name of a point with its own symbol is not shortened.
    if (text.size() + strlen(name) > 16) {
      text += "...";
      break;
    }
    text += name;
  }
  text += ")";
  return cache_string(text.c_str());
}

// Finds the symbol that stands for the called function. A direct call gives its own symbol. A call
// through a pointer gives the newest compatible target, and failing that a substitute. Once the
// graph is complete, it also records which functions can be reached by the same call.
CgSymbol *nodeCallee(CgNode *function) {
  if (function == nullptr) return nullptr;
  if (function->t_op == ID) return function->t_sym;
  DB_ASSERT(function->t_op == STAR);
  if (function->t_op != STAR) return nullptr;
  CgNode *pointer = function->t_left;
  CgPoint *p = pointer != nullptr ? pointer->t_point : nullptr;
  CgType *callType = function->t_type;
  bool completed = cg_points.pointGraphCompleted;
  uint32_t level = cg_run.curIntLevel;
  auto compatible = [callType](CgSymbol *s) {
    CgType *t = typeUnqual(s->s_type);
    if (t != nullptr && t->t_item == T_PTR) t = typeUnqual(t->t_sub);
    return t != nullptr && t->t_item == T_FTN && typeCompatible(t, callType);
  };
  std::vector<CgPoint *> targets = p != nullptr ? pointsOf(p->p_targets) : std::vector<CgPoint *>{};
  if (completed && targets.size() > 1) {
    std::vector<CgSymbol *> callable;
    for (CgPoint *t : targets) {
      CgSymbol *s = t->p_sym;
      if (s == nullptr || symIsPseudo(s) || !symIsFunction(s) || !compatible(s)) continue;
      s = funcInstanceForLevel(s, level);
      // Two targets may map to the same instance for this level, so duplicates are dropped.
      if (std::find(callable.begin(), callable.end(), s) == callable.end()) callable.push_back(s);
    }
    for (CgSymbol *c : callable) {
      if (c->s_siblings == nullptr) c->s_siblings = ptrset_new(nullptr);
      for (CgSymbol *o : callable)
        if (o != c) ptrset_add(c->s_siblings, o);
      // For a function with a level, siblings of an incompatible type or of another nonzero level
      // are removed again. With c at level 1, one at level 2 goes and one at level 0 stays. The
      // set may hold entries from earlier calls, which are checked as well.
      if (c->s_intlevel == 0) continue;
      vector *sibs = ptrset_vector(c->s_siblings);
      for (uint32_t i = 0; i < vec_size(sibs); ++i) {
        CgSymbol *o = static_cast<CgSymbol *>(vec_elementAt(sibs, i));
        bool levelDiffers = o->s_intlevel != 0 && o->s_intlevel != c->s_intlevel;
        if (!typeCompatible(o->s_type, c->s_type) || levelDiffers) ptrset_remove(c->s_siblings, o);
      }
      vec_destroy(sibs);
    }
  }
  for (CgPoint *t : targets) {
    CgSymbol *s = t->p_sym;
    if (s == nullptr || (s->s_flags & SF_FAKE) || !compatible(s)) continue;
    return completed ? funcInstanceForLevel(s, level) : s;
  }
  CgSymbol *ptrSym = p != nullptr ? pointRepSym(p) : nullptr;
  if (pointer != nullptr && pointer->t_op == ID) ptrSym = pointer->t_sym;
  // No target fits, so a function symbol at address 0 stands in. Its type comes from the pointer's
  // declaration if that leads to a function, otherwise from the call.
  if (completed) {
    CgType *type = callType;
    if (ptrSym != nullptr) {
      CgType *f = typePtrArrayBase(ptrSym->s_type);
      if (f != nullptr && f->t_item == T_FTN) type = f;
    }
    CgSymbol *abs = funcAbsSym(0, type);
    funcEnsureParamSyms(abs);
    return abs;
  }
  // Before completion the pointer's own symbol serves as callee. It needs parameter symbols, since
  // preparePoint later links them with those of the real targets.
  if (ptrSym != nullptr) funcEnsureParamSyms(ptrSym);
  return ptrSym;
}

// Gives each registered pointer the size its targets call for and returns the symbols whose type
// changed. The caller owns the vector, which is empty before completion.
vector *pointUpdatePtrSizes(void) {
  vector *changed = vec_new();
  if (!cg_points.pointGraphCompleted) return changed;
  for (CgPoint *p : pointsOf(cg_points.allPoints)) {
    CgSymbol *sym = p->p_sym;
    // A pointer without targets keeps its size, because there is nothing to derive one from.
    if (sym == nullptr || ptrset_isEmpty(p->p_targets)) continue;
    CgType *ptr = typeFtnArrayBase(sym->s_type);
    if (ptr == nullptr || ptr->t_item != T_PTR) continue;
    uint32_t size = pointSize(p);
    if (size == ptr->t_size) continue;
    // Type records are shared: the symbol gets a copy of its own.
    CgType *copy = typeRederive(sym->s_type);
    CgType *level = typeFtnArrayBase(copy);
    if (level != nullptr && level->t_item == T_PTR) level->t_size = size;
    sym->s_type = copy;
    vec_add(changed, sym);
  }
  // Runs after the loop, when all pointer sizes are settled, and covers every known structure
  // type.
  for (uint32_t i = 0; cg_types.structTypes != nullptr && i < vec_size(cg_types.structTypes); ++i)
    typeLayoutStruct(static_cast<CgType *>(vec_elementAt(cg_types.structTypes, i)));
  return changed;
}

// Removes functions from the targets of a point that is not meant to hold them. Function pointers
// and unions keep theirs, matching the rule in pointAddTarget. With keepPlainPointers set, a
// pointer whose t_arith is 0 keeps them too.
void pointDropFtnTargets(CgPoint *p, bool keepPlainPointers) {
  if (p == nullptr || p->p_targets == nullptr) return;
  if (pointIsFuncPtr(p)) return;
  CgSymbol *sym = p->p_sym;
  CgType *t = sym != nullptr ? typeUnqual(sym->s_type) : nullptr;
  if (t != nullptr && t->t_item == T_STRUCT && (t->t_bits & TF_UNION)) return;
  if (keepPlainPointers && t != nullptr && t->t_item == T_PTR && t->t_arith == 0) return;
  for (CgPoint *target : pointsOf(p->p_targets))
    if (target->p_sym != nullptr && symIsFunction(target->p_sym))
      ptrset_remove(p->p_targets, target);
}
