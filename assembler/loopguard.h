// loopguard: an iteration guard.  A loop that could run for long on
// unusual input counts its steps against a maximum and stops once the
// count passes it.
#ifndef ZV_LOOPGUARD_H
#define ZV_LOOPGUARD_H

#include <cstdint>

struct loopguard {
  uint64_t count = 0;
  uint64_t maximum = 0;
};

inline loopguard loopguard_new(uint64_t maximum) { return loopguard{0, maximum}; }
inline void loopguard_init(loopguard &g) { g.count = 0; }
// Counts one step; true while the count is still at most the maximum.
inline bool loopguard_step(loopguard &g) { return ++g.count <= g.maximum; }
inline bool loopguard_check(const loopguard &g) { return g.count <= g.maximum; }
inline uint64_t loopguard_count(const loopguard &g) { return g.count; }

#endif
