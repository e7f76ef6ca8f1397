// bitset: a set of the small numbers 0 .. BITSET_CAPACITY-1 held as bits.
// The code generators build it with 128 members, every other program with
// 64 (compile definition ZV_BITSET_BITS).  A NULL bitset is the empty set;
// the mutating operations take the address of the caller's pointer and
// create the set on demand.
#ifndef ZV_BITSET_H
#define ZV_BITSET_H

#include <cstdint>

#ifndef ZV_BITSET_BITS
#error "ZV_BITSET_BITS must be defined (64 or 128)"
#endif
#if ZV_BITSET_BITS != 64 && ZV_BITSET_BITS != 128
#error "ZV_BITSET_BITS must be 64 or 128"
#endif

struct vector;

// Number of members a bitset can hold; also the "no member" answer.
#define BITSET_CAPACITY ZV_BITSET_BITS
#define BITSET_WORDS (ZV_BITSET_BITS / 64)

struct bitset_iterator {
  uint64_t position;      // smallest number still to be considered
  bitset_iterator *next;  // enclosing iteration
};

struct bitset {
  uint64_t words[BITSET_WORDS];  // member n is bit n%64 of word n/64
  bitset_iterator *iterator;     // innermost open iteration
};

bitset *bitset_new(void);
void bitset_destroy(bitset *s);
bitset *bitset_clone(const bitset *s);
void bitset_copy(bitset **dest, const bitset *t);
void bitset_add(bitset **sp, uint64_t mp);
void bitset_addMask(bitset **sp, uint64_t mask);
bool bitset_remove(bitset **sp, uint64_t n);
void bitset_union(bitset **sd, const bitset *t);
void bitset_intersect(bitset **sd, const bitset *t);
void bitset_complement(bitset **sd, const bitset *t);
void bitset_difference(bitset **s1, const bitset *t);  // symmetric difference
uint32_t bitset_hash(const bitset *s);
bool bitset_queryEqual(const bitset *s, const bitset *t);
bool bitset_queryIntersect(const bitset *s, const bitset *t);
bool bitset_querySubset(const bitset *s, const bitset *t);  // t subset of s
bool bitset_contains(const bitset *s, uint64_t n);
bool bitset_canContain(uint64_t n);
uint32_t bitset_size(const bitset *s);
bool bitset_isEmpty(const bitset *s);
void bitset_empty(bitset **sp);
uint32_t bitset_anyMember(const bitset *s);
vector *bitset_vector(const bitset *s);

// Ascending iteration over the live bits; see vector.h for the protocol.
void bitset_iterReset(bitset *sp);
bool bitset_iterHasNext(bitset *sp);
uint32_t bitset_iterNext(bitset *sp);
uint32_t bitset_iterFirst(bitset *sp);
int bitset_iterDone(bitset *sp, int more);

#endif
