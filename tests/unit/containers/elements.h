// What the container tests share: small numbers stored as elements, the
// element lists they compare, and the callbacks they create containers
// with.
#ifndef ZV_TEST_CONTAINERS_ELEMENTS_H
#define ZV_TEST_CONTAINERS_ELEMENTS_H

#include <cstdint>
#include <cstring>
#include <vector>

#include "vector.h"

// A number as an element, and back.
inline void *P(uintptr_t n) { return reinterpret_cast<void *>(n); }
inline uintptr_t N(const void *p) { return reinterpret_cast<uintptr_t>(p); }

// The elements of `v` as numbers, in order.
inline std::vector<uintptr_t> contents(const vector *v) {
  std::vector<uintptr_t> out;
  for (uint32_t i = 0; i < vec_size(v); i++) out.push_back(N(vec_elementAt(v, i)));
  return out;
}

// The same for a vector a query made for the test; the vector is destroyed.
inline std::vector<uintptr_t> numbers(vector *v) {
  std::vector<uintptr_t> out = contents(v);
  vec_destroy(v);
  return out;
}

// Compare functions: numbers stored as elements, largest first (the sort
// form, given pointers to elements), and keys that are strings.
inline int descending(const void *a, const void *b) {
  uintptr_t x = N(*static_cast<void *const *>(a)), y = N(*static_cast<void *const *>(b));
  return x > y ? -1 : (x < y ? 1 : 0);
}

inline int by_text(const void *a, const void *b) {
  return std::strcmp(static_cast<const char *>(a), static_cast<const char *>(b));
}

// A hash function under which every key clashes.
inline uint32_t constant_hash(const void *) { return 42; }

#endif
