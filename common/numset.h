// numset: a set of unsigned 64-bit numbers, 0 included.  The all-ones value
// cannot be a member and is the "no member" answer.
#ifndef ZV_NUMSET_H
#define ZV_NUMSET_H

#include <cstdint>

#define NUMSET_NONE 0xFFFFFFFFFFFFFFFFull

struct numset;  // a ptrset holding n+1 for every member n

numset *numset_new(void);
void numset_destroy(numset *s);
numset *numset_clone(numset *s);
void numset_empty(numset *s);
bool numset_isEmpty(const numset *s);
void numset_union(numset *s, numset *t);
bool numset_queryEqual(numset *s, numset *t);
bool numset_queryIntersect(numset *s, numset *t);
bool numset_canContain(uint64_t n);
void numset_add(numset *s, uint64_t n);
bool numset_contains(numset *s, uint64_t n);

void numset_iterReset(numset *s);
bool numset_iterHasNext(numset *s);
uint64_t numset_iterNext(numset *s);
int numset_iterDone(numset *s, int more);

#endif
