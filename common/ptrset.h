// ptrset: a set of pointer-sized values (never 0) held in a skip list.
// Iterations walk a snapshot taken when they open: the members in table
// order, re-sorted with the set's compare function when it has one.
#ifndef ZV_PTRSET_H
#define ZV_PTRSET_H

#include <cstdint>

struct skiplist;
struct vector;

// Called like a vec_sort compare: pointers to two slots holding members.
typedef int (*ptrset_compare_func)(const void *, const void *);

struct ptrset_iterator {
  vector *snapshot;       // members to visit, with its own position
  ptrset_iterator *next;  // enclosing iteration
};

struct ptrset {
  skiplist *table;              // members as keys and values; NULL until used
  ptrset_iterator *iterator;    // innermost open iteration
  ptrset_compare_func compare;  // order of iteration, or NULL
};

ptrset *ptrset_new(ptrset_compare_func compare);
void ptrset_destroy(ptrset *sp);
ptrset *ptrset_clone(ptrset *so);
void ptrset_copy(ptrset *dest, ptrset *src);
// m when it was present already, else (void *)1 after inserting it.
void *ptrset_add(ptrset *sp, const void *m);
bool ptrset_remove(ptrset *sp, const void *m);
bool ptrset_contains(ptrset *sp, const void *m);
void ptrset_union(ptrset *sd, ptrset *ss);
ptrset *ptrset_newUnion(ptrset *so, ptrset *ss);
void ptrset_intersect(ptrset *sd, ptrset *ss);
ptrset *ptrset_newIntersect(ptrset *so, ptrset *ss);
void ptrset_complement(ptrset *sd, ptrset *ss);
bool ptrset_queryEqual(ptrset *s1, ptrset *s2);
bool ptrset_queryIntersect(ptrset *sp1, ptrset *sp2);
bool ptrset_querySubset(ptrset *sp1, ptrset *sp2);  // sp2 subset of sp1
vector *ptrset_vector(ptrset *sp);
void ptrset_empty(ptrset *sp);
bool ptrset_isEmpty(const ptrset *sp);
uint32_t ptrset_size(const ptrset *sp);
void *ptrset_anyMember(ptrset *sp);

void ptrset_iterReset(ptrset *sp);
bool ptrset_iterHasNext(ptrset *sp);
void *ptrset_iterNext(ptrset *sp);
int ptrset_iterDone(ptrset *sp, int more);

#endif
