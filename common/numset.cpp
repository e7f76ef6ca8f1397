// numset: unsigned 64-bit numbers kept as n+1 in a ptrset without compare
// function, so that 0 can be a member.
#undef NDEBUG
#include <cassert>
#include <cstddef>
#include <cstdint>

#include "numset.h"
#include "ptrset.h"

// Puts a number interface over ptrset by casting between the two handle types, so no wrapper
// object exists and a numset pointer is the ptrset itself. Single members are shifted by one on
// the way in and back on the way out. Whole-set operations pass straight through, since both sets
// carry the same shift. Slots must be 64 bits wide or large members would lose their upper half.
static_assert(sizeof(void *) == sizeof(uint64_t), "numset members are stored in pointer slots");

namespace {

ptrset *ps(numset *s) { return reinterpret_cast<ptrset *>(s); }

const ptrset *ps(const numset *s) { return reinterpret_cast<const ptrset *>(s); }

numset *ns(ptrset *p) { return reinterpret_cast<numset *>(p); }

// Member 0 is stored as 1 and 41 as 42; only the all-ones value would wrap to a null pointer.
void *stored(uint64_t n) { return reinterpret_cast<void *>(static_cast<uintptr_t>(n + 1)); }

}  // namespace

numset *numset_new(void) { return ns(ptrset_new(nullptr)); }

void numset_destroy(numset *s) { ptrset_destroy(ps(s)); }

numset *numset_clone(numset *s) { return ns(ptrset_clone(ps(s))); }

void numset_empty(numset *s) { ptrset_empty(ps(s)); }

bool numset_isEmpty(const numset *s) { return ptrset_isEmpty(ps(s)); }

void numset_union(numset *s, numset *t) { ptrset_union(ps(s), ps(t)); }

bool numset_queryEqual(numset *s, numset *t) { return ptrset_queryEqual(ps(s), ps(t)); }

bool numset_queryIntersect(numset *s, numset *t) { return ptrset_queryIntersect(ps(s), ps(t)); }

bool numset_canContain(uint64_t n) { return n != NUMSET_NONE; }

void numset_add(numset *s, uint64_t n) {
  assert(numset_canContain(n));
  ptrset_add(ps(s), stored(n));
}

bool numset_contains(numset *s, uint64_t n) {
  // Answered here because the shifted value would be null.
  if (!numset_canContain(n)) return false;
  return ptrset_contains(ps(s), stored(n));
}

void numset_iterReset(numset *s) { ptrset_iterReset(ps(s)); }

bool numset_iterHasNext(numset *s) { return ptrset_iterHasNext(ps(s)); }

uint64_t numset_iterNext(numset *s) {
  void *v = ptrset_iterNext(ps(s));
  if (v == nullptr) return NUMSET_NONE;
  return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(v)) - 1;
}

int numset_iterDone(numset *s, int more) { return ptrset_iterDone(ps(s), more); }
