// ptrset: sets of pointer-sized values in a skip list whose keys and values
// are the members.  Iterations walk snapshot vectors.
#undef NDEBUG
#include <cassert>
#include <cstddef>
#include <cstdint>

#include "freecache.h"
#include "ptrset.h"
#include "skiplist.h"
#include "vector.h"

namespace {

const uint32_t PTRSET_MAX_FREE = 8192;

// Both caches start null and are created on first use. Code that returns a set or an iterator
// needs no null check, because taking one has already created its cache.
freecache *free_sets;
freecache *free_iterators;

// Only compare is set here. Other functions read table and iterator as null on a new set, so this
// relies on freecache_get handing out zeroed memory.
ptrset *make_set(ptrset_compare_func compare) {
  if (free_sets == nullptr) free_sets = freecache_new(sizeof(ptrset), PTRSET_MAX_FREE);
  ptrset *sp = static_cast<ptrset *>(freecache_get(free_sets));
  sp->compare = compare;
  return sp;
}

// Creates the table on demand. Code that inserts must come through here, while readers test
// sp->table themselves and treat null as an empty set.
skiplist *table_of(ptrset *sp) {
  if (sp->table == nullptr)
    sp->table = skiplist_new_func(nullptr, nullptr, nullptr, __FILE__, __LINE__);
  return sp->table;
}

bool has_members(const ptrset *sp) {
  return sp != nullptr && sp->table != nullptr && skiplist_count(sp->table) != 0;
}

// A null lookup result means absent, which is why 0 can't be a member.
bool member(ptrset *sp, const void *m) {
  return sp->table != nullptr && skiplist_lookup(sp->table, m) != nullptr;
}

// The members in table order (a new vector), or none without a table.
vector *snapshot(ptrset *sp) { return sp->table != nullptr ? skiplist_values(sp->table) : nullptr; }

}  // namespace

ptrset *ptrset_new(ptrset_compare_func compare) { return make_set(compare); }

void ptrset_destroy(ptrset *sp) {
  if (sp == nullptr) return;
  skiplist_destroy(sp->table);
  // Iterations still open are closed here, innermost first, so their snapshots don't outlive the
  // set.
  while (sp->iterator != nullptr) {
    ptrset_iterator *it = sp->iterator;
    sp->iterator = it->next;
    vec_destroy(it->snapshot);
    freecache_add(free_iterators, it);
  }
  freecache_add(free_sets, sp);
}

// The clone gets its own table and the same compare function, but no open iterations.
ptrset *ptrset_clone(ptrset *so) {
  assert(so != NULL);
  ptrset *c = make_set(so->compare);
  if (so->table != nullptr) c->table = skiplist_clone(so->table);
  return c;
}

// Replaces the members of dest, which keeps its own compare function and must have no open
// iteration.
void ptrset_copy(ptrset *dest, ptrset *src) {
  assert(src != NULL);
  assert(dest != NULL);
  assert(dest->iterator == NULL);
  // Without this test, copying a set to itself would destroy the table before cloning it.
  if (dest == src) return;
  skiplist_destroy(dest->table);
  dest->table = src->table != nullptr ? skiplist_clone(src->table) : nullptr;
}

void *ptrset_add(ptrset *sp, const void *m) {
  assert(sp != NULL);
  // The insert fails when the key is already there, and then m itself is returned.
  if (!skiplist_insert_func(table_of(sp), m, m, __FILE__, __LINE__)) return const_cast<void *>(m);
  return reinterpret_cast<void *>(static_cast<uintptr_t>(1));
}

bool ptrset_remove(ptrset *sp, const void *m) {
  assert(sp != NULL);
  if (sp->table == nullptr) return false;
  return skiplist_remove(sp->table, m) != nullptr;
}

bool ptrset_contains(ptrset *sp, const void *m) {
  assert(sp != NULL);
  return member(sp, m);
}

void ptrset_union(ptrset *sd, ptrset *ss) {
  assert(ss != NULL);
  assert(sd != NULL);
  vector *v = snapshot(ss);
  for (uint32_t i = 0; i < vec_size(v); i++) {
    void *m = vec_elementAt(v, i);
    if (!member(sd, m)) skiplist_insert_func(table_of(sd), m, m, __FILE__, __LINE__);
  }
  vec_destroy(v);
}

ptrset *ptrset_newUnion(ptrset *so, ptrset *ss) {
  ptrset *c = ptrset_clone(so);
  ptrset_union(c, ss);
  return c;
}

void ptrset_intersect(ptrset *sd, ptrset *ss) {
  assert(ss != NULL);
  assert(sd != NULL);
  if (sd->table == nullptr) return;
  if (ss->table == nullptr) {
    skiplist_destroy(sd->table);
    sd->table = nullptr;
    return;
  }
  // Walking a snapshot lets members be removed from the table during the loop.
  vector *v = snapshot(sd);
  for (uint32_t i = 0; i < vec_size(v); i++) {
    void *m = vec_elementAt(v, i);
    if (!member(ss, m)) skiplist_remove(sd->table, m);
  }
  vec_destroy(v);
}

ptrset *ptrset_newIntersect(ptrset *so, ptrset *ss) {
  ptrset *c = ptrset_clone(so);
  ptrset_intersect(c, ss);
  return c;
}

// Removes from sd whatever is in ss. With sd and ss the same set, the snapshot still lists every
// member, so the set ends up empty.
void ptrset_complement(ptrset *sd, ptrset *ss) {
  assert(sd != NULL);
  assert(ss != NULL);
  if (sd->table == nullptr) return;
  vector *v = snapshot(ss);
  for (uint32_t i = 0; i < vec_size(v); i++) skiplist_remove(sd->table, vec_elementAt(v, i));
  vec_destroy(v);
}

bool ptrset_queryEqual(ptrset *s1, ptrset *s2) {
  assert(s1 != NULL);
  assert(s2 != NULL);
  bool e1 = !has_members(s1), e2 = !has_members(s2);
  // A set without a table equals one whose table has lost all its members.
  if (e1 || e2) return e1 && e2;
  if (skiplist_count(s1->table) != skiplist_count(s2->table)) return false;
  vector *v = snapshot(s1);
  bool equal = true;
  // The counts match by now, so one direction is enough: {1,2} and {2,3} both hold two, and 1
  // missing from the second settles it.
  for (uint32_t i = 0; equal && i < vec_size(v); i++) equal = member(s2, vec_elementAt(v, i));
  vec_destroy(v);
  return equal;
}

bool ptrset_queryIntersect(ptrset *sp1, ptrset *sp2) {
  assert(sp1 != NULL);
  assert(sp2 != NULL);
  if (!has_members(sp1) || !has_members(sp2)) return false;
  vector *v = snapshot(sp1);
  bool shared = false;
  for (uint32_t i = 0; !shared && i < vec_size(v); i++) shared = member(sp2, vec_elementAt(v, i));
  vec_destroy(v);
  return shared;
}

bool ptrset_querySubset(ptrset *sp1, ptrset *sp2) {
  assert(sp1 != NULL);
  assert(sp2 != NULL);
  // The empty set is a subset of any set, even of one without a table.
  if (!has_members(sp2)) return true;
  vector *v = snapshot(sp2);
  bool subset = true;
  for (uint32_t i = 0; subset && i < vec_size(v); i++) subset = member(sp1, vec_elementAt(v, i));
  vec_destroy(v);
  return subset;
}

// The result is a new vector, empty for a null set, that the caller must destroy.
vector *ptrset_vector(ptrset *sp) {
  if (sp == nullptr || sp->table == nullptr) return vec_new_func(__FILE__, __LINE__);
  vector *v = skiplist_values(sp->table);
  if (sp->compare != nullptr) vec_sort(v, sp->compare);
  return v;
}

void ptrset_empty(ptrset *sp) {
  assert(sp != NULL);
  skiplist_destroy(sp->table);
  // Null makes the next add create a fresh table; compare and open iterations are left as they
  // are.
  sp->table = nullptr;
}

bool ptrset_isEmpty(const ptrset *sp) { return !has_members(sp); }

uint32_t ptrset_size(const ptrset *sp) {
  assert(sp != NULL);
  return sp->table != nullptr ? skiplist_count(sp->table) : 0;
}

void *ptrset_anyMember(ptrset *sp) {
  if (sp == nullptr || sp->table == nullptr) return nullptr;
  return skiplist_first(sp->table);
}

// Pushes a new iteration, so loops over the same set can nest. Members added or removed later
// don't change its snapshot. A set without a table opens none.
void ptrset_iterReset(ptrset *sp) {
  assert(sp != NULL);
  if (sp->table == nullptr) return;
  if (free_iterators == nullptr)
    free_iterators = freecache_new(sizeof(ptrset_iterator), PTRSET_MAX_FREE);
  ptrset_iterator *it = static_cast<ptrset_iterator *>(freecache_get(free_iterators));
  it->snapshot = ptrset_vector(sp);
  vec_iterReset(it->snapshot);
  it->next = sp->iterator;
  sp->iterator = it;
}

bool ptrset_iterHasNext(ptrset *sp) {
  assert(sp != NULL);
  if (sp->table == nullptr) return false;
  // Once the set has a table, asking without an open iteration aborts; this includes a reset made
  // before the first member was added.
  assert(sp->table == NULL || sp->iterator != NULL);
  return vec_iterHasNext(sp->iterator->snapshot);
}

void *ptrset_iterNext(ptrset *sp) {
  assert(sp != NULL);
  if (sp->iterator == nullptr) return nullptr;
  return vec_iterNext(sp->iterator->snapshot);
}

// Returns more unchanged, so it can wrap the loop condition. Zero closes the innermost iteration
// and makes the enclosing one current again; a loop left early must pass 0 itself.
int ptrset_iterDone(ptrset *sp, int more) {
  assert(sp != NULL);
  if (more == 0 && sp->iterator != nullptr) {
    ptrset_iterator *it = sp->iterator;
    sp->iterator = it->next;
    vec_destroy(it->snapshot);
    freecache_add(free_iterators, it);
  }
  return more;
}
