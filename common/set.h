// set: a general set of pointer-sized values; members below the bitset's
// capacity live in a bitset, all others in a ptrset.
#ifndef ZV_SET_H
#define ZV_SET_H

#include <cstdint>

#include "bitset.h"
#include "ptrset.h"

struct vector;

struct set {
  bitset *small;  // members below BITSET_CAPACITY
  ptrset *large;  // every other member
};

set *set_new(ptrset_compare_func compare);
void set_destroy(set *sp);
void set_add(set *sp, const void *v);
bool set_remove(set *sp, const void *v);
bool set_contains(set *sp, const void *v);
void set_empty(set *sp);
bool set_isEmpty(set *sp);
uint32_t set_size(set *sp);
void *set_anyMember(set *sp);
vector *set_vector(set *sp);
bool set_queryIntersect(set *sp1, set *sp2);

// Small members ascending, then the large ones in the ptrset's order.
void set_iterReset(set *sp);
bool set_iterHasNext(set *sp);
void *set_iterNext(set *sp);
int set_iterDone(set *sp, int more);

#endif
