// masterlist: what the containers' master lists for the debug facility
// share.  While tracking is on, each new vector, hash table or skip list gets
// a record (the container, a flag word, the creating file and line, then
// counters of its own kind) appended to its module's master list; the
// records of destroyed containers stay with the alive flag cleared.
#ifndef ZV_MASTERLIST_H
#define ZV_MASTERLIST_H

#include <cstdint>

#include "osdep.h"
#include "vector.h"

// Bits of a record's flag word.
enum : uint32_t {
  MASTERLIST_ALIVE = 1u,     // the container has not been destroyed
  MASTERLIST_VOIDCMP = 2u,   // created without a compare function
  MASTERLIST_VOIDHASH = 4u,  // created without a hash function
};

// The flag bits of a container created with or without its callbacks.
inline uint32_t masterlist_callbackFlags(bool hasHash, bool hasCompare) {
  return (hasCompare ? 0u : MASTERLIST_VOIDCMP) | (hasHash ? 0u : MASTERLIST_VOIDHASH);
}

// A new zeroed record, alive with `flags` and the creating position,
// appended to `list`; the caller sets the container it belongs to.
// `Record` has the fields flags, file and line.
template <typename Record>
Record *masterlist_add(vector *list, uint32_t flags, const char *file, int line) {
  Record *d = static_cast<Record *>(mem_calloc(sizeof(Record)));
  d->flags = MASTERLIST_ALIVE | flags;
  d->file = file;
  d->line = line;
  vec_add(list, d);
  return d;
}

inline bool masterlist_alive(uint32_t flags) { return (flags & MASTERLIST_ALIVE) != 0; }

// "Y" or "n" for a flag bit in the printed lists.
inline char masterlist_yesNo(uint32_t flags, uint32_t bit) { return (flags & bit) ? 'Y' : 'n'; }

#endif
