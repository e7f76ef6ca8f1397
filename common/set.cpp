// set: small members in a bitset, all others in a ptrset.
#undef NDEBUG
#include <cassert>
#include <cstddef>
#include <cstdint>

#include "freecache.h"
#include "set.h"
#include "vector.h"

namespace {

// Keeps a set of pointer-sized values in two parts and sends each value to one of them by its size
// alone. Because is_small gives the same answer for a value every time, adding, removing and
// testing touch just one part, and whole-set operations combine the results of both. Iteration
// runs through the small part first and then the large one, with its position kept inside the
// parts. Set records are recycled through one shared free list.
const uint32_t SET_MAX_FREE = 8192;

freecache *free_sets;

bool is_small(const void *v) { return bitset_canContain(reinterpret_cast<uintptr_t>(v)); }

void *as_value(uint32_t n) { return reinterpret_cast<void *>(static_cast<uintptr_t>(n)); }

}  // namespace

set *set_new(ptrset_compare_func compare) {
  // The free list is created with the first set, so set_destroy finds it for any set made here.
  if (free_sets == nullptr) free_sets = freecache_new(sizeof(set), SET_MAX_FREE);
  set *sp = static_cast<set *>(freecache_get(free_sets));
  // Both parts exist for the set's whole life, so that an iteration opened
  // while one part is empty stays valid when members arrive later.
  sp->small = bitset_new();
  sp->large = ptrset_new(compare);
  return sp;
}

// The parts are released before the record goes back to the free list, where set_new may pick it
// up again.
void set_destroy(set *sp) {
  if (sp == nullptr) return;
  bitset_destroy(sp->small);
  ptrset_destroy(sp->large);
  freecache_add(free_sets, sp);
}

// The bitset calls that change members get the address of the field, so they can replace the
// pointer; the ptrset pointer stays the same.
void set_add(set *sp, const void *v) {
  assert(sp != NULL);
  if (is_small(v))
    bitset_add(&sp->small, reinterpret_cast<uintptr_t>(v));
  else
    ptrset_add(sp->large, v);
}

bool set_remove(set *sp, const void *v) {
  assert(sp != NULL);
  if (is_small(v)) return bitset_remove(&sp->small, reinterpret_cast<uintptr_t>(v));
  return ptrset_remove(sp->large, v);
}

bool set_contains(set *sp, const void *v) {
  assert(sp != NULL);
  if (is_small(v)) return bitset_contains(sp->small, reinterpret_cast<uintptr_t>(v));
  return ptrset_contains(sp->large, v);
}

void set_empty(set *sp) {
  assert(sp != NULL);
  bitset_empty(&sp->small);
  ptrset_empty(sp->large);
}

bool set_isEmpty(set *sp) {
  return sp == nullptr || (bitset_isEmpty(sp->small) && ptrset_isEmpty(sp->large));
}

uint32_t set_size(set *sp) {
  assert(sp != NULL);
  // No value is in both parts, so the sum counts nothing twice.
  return bitset_size(sp->small) + ptrset_size(sp->large);
}

void *set_anyMember(set *sp) {
  assert(sp != NULL);
  if (!bitset_isEmpty(sp->small)) return as_value(bitset_anyMember(sp->small));
  return ptrset_anyMember(sp->large);
}

// The bitset's vector becomes the result; the second vector is only a carrier and is destroyed
// after its elements are appended.
vector *set_vector(set *sp) {
  assert(sp != NULL);
  vector *v = bitset_vector(sp->small);
  vector *large = ptrset_vector(sp->large);
  vec_addAll(v, large);
  vec_destroy(large);
  return v;
}

bool set_queryIntersect(set *sp1, set *sp2) {
  assert(sp1 != NULL);
  assert(sp2 != NULL);
  return bitset_queryIntersect(sp1->small, sp2->small) ||
         ptrset_queryIntersect(sp1->large, sp2->large);
}

void set_iterReset(set *sp) {
  assert(sp != NULL);
  bitset_iterReset(sp->small);
  ptrset_iterReset(sp->large);
}

// The large part opens an iteration only when it held members at the reset;
// without one it has nothing left to return.
bool set_iterHasNext(set *sp) {
  assert(sp != NULL);
  if (bitset_iterHasNext(sp->small)) return true;
  return sp->large->iterator != nullptr && ptrset_iterHasNext(sp->large);
}

void *set_iterNext(set *sp) {
  assert(sp != NULL);
  uint32_t n = bitset_iterNext(sp->small);
  // A number of BITSET_CAPACITY or more means that the small part is used up. The member 0 comes
  // back as a null pointer, just like the end, so set_iterHasNext must be used to tell them apart.
  if (n < BITSET_CAPACITY) return as_value(n);
  if (sp->large->iterator == nullptr) return nullptr;
  return ptrset_iterNext(sp->large);
}

// Hands `more` back so that it can stand in a loop condition; both iterations are closed only when
// it is 0.
int set_iterDone(set *sp, int more) {
  assert(sp != NULL);
  if (more == 0) {
    bitset_iterDone(sp->small, 0);
    ptrset_iterDone(sp->large, 0);
  }
  return more;
}
