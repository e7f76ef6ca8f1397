// matrix: sparse map from a tuple of dims unsigned 64-bit indexes to a
// pointer-sized value; unset positions read as 0.
#ifndef ZV_MATRIX_H
#define ZV_MATRIX_H

#include <cstdint>

struct skiplist;
struct matrix;

struct matrix_cell {
  matrix *owner;
  void *value;
  uint64_t *index;  // dims indexes, stored after the cell
};

struct matrix {
  uint32_t dims;     // at least 1
  skiplist *cells;   // cells are keys and values of their entries
  matrix_cell *key;  // lookup buffer
};

matrix *matrix_new(uint32_t dims);
void matrix_removeAll(matrix *m);
void matrix_destroy(matrix *m);

// The value at the given indexes (0 when unset), and the store, which
// returns the previous value.  `count` must equal the matrix's dims.
void *matrix_getIndexes(matrix *m, uint32_t count, const uint64_t *indexes);
void *matrix_setIndexes(matrix *m, const void *value, uint32_t count, const uint64_t *indexes);

// matrix_get(m, i, j, ...) and matrix_set(m, value, i, j, ...): one index
// per dimension.  Each index is converted to uint64_t here, so callers may
// pass any integer type.
template <typename... Index>
inline void *matrix_get(matrix *m, Index... indexes) {
  static_assert(sizeof...(Index) >= 1, "matrix_get needs at least one index");
  const uint64_t idx[] = {static_cast<uint64_t>(indexes)...};
  return matrix_getIndexes(m, sizeof...(Index), idx);
}

template <typename... Index>
inline void *matrix_set(matrix *m, const void *value, Index... indexes) {
  static_assert(sizeof...(Index) >= 1, "matrix_set needs at least one index");
  const uint64_t idx[] = {static_cast<uint64_t>(indexes)...};
  return matrix_setIndexes(m, value, sizeof...(Index), idx);
}

#endif
