// matrix: sparse map from index tuples to values, its cells kept in a
// skip list.
#undef NDEBUG
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "matrix.h"
#include "osdep.h"
#include "skiplist.h"
#include "vector.h"

namespace {

matrix_cell *new_cell(matrix *m) {
  // The indexes live in the same block, just after the cell.
  size_t size = sizeof(matrix_cell) + m->dims * sizeof(uint64_t);
  matrix_cell *cell = static_cast<matrix_cell *>(mem_calloc(size));
  cell->owner = m;
  cell->index = reinterpret_cast<uint64_t *>(cell + 1);
  return cell;
}

uint32_t cell_hash(const void *key) {
  const matrix_cell *cell = static_cast<const matrix_cell *>(key);
  uint32_t h = 0;
  for (uint32_t i = 0; i < cell->owner->dims; i++) h += static_cast<uint32_t>(cell->index[i]);
  return h;
}

// From the last index to the first, the first unequal pair decides: by the
// sign of the low 32 bits of the difference, or, when those are 0, by the
// full values, so that indexes differing only above bit 31 stay distinct.
int cell_compare(const void *a, const void *b) {
  const matrix_cell *x = static_cast<const matrix_cell *>(a);
  const matrix_cell *y = static_cast<const matrix_cell *>(b);
  for (uint32_t i = x->owner->dims; i-- > 0;) {
    uint64_t p = x->index[i], q = y->index[i];
    if (p == q) continue;
    int32_t d = static_cast<int32_t>(static_cast<uint32_t>(p - q));
    if (d != 0) return d;
    return p < q ? -1 : 1;
  }
  return 0;
}

matrix_cell *lookup(matrix *m, uint32_t count, const uint64_t *indexes) {
  assert(count == m->dims);
  std::memcpy(m->key->index, indexes, m->dims * sizeof(uint64_t));
  return static_cast<matrix_cell *>(skiplist_lookup(m->cells, m->key));
}

}  // namespace

matrix *matrix_new(uint32_t dims) {
  assert(dims != 0);
  matrix *m = static_cast<matrix *>(mem_calloc(sizeof(matrix)));
  m->dims = dims;
  m->cells = skiplist_new_func(cell_hash, cell_compare, nullptr, __FILE__, __LINE__);
  m->key = new_cell(m);
  return m;
}

void *matrix_getIndexes(matrix *m, uint32_t count, const uint64_t *indexes) {
  matrix_cell *cell = lookup(m, count, indexes);
  return cell != nullptr ? cell->value : nullptr;
}

void *matrix_setIndexes(matrix *m, const void *value, uint32_t count, const uint64_t *indexes) {
  matrix_cell *cell = lookup(m, count, indexes);
  if (cell != nullptr) {
    void *old = cell->value;
    cell->value = const_cast<void *>(value);
    return old;
  }
  cell = new_cell(m);
  std::memcpy(cell->index, indexes, m->dims * sizeof(uint64_t));
  cell->value = const_cast<void *>(value);
  skiplist_insert_func(m->cells, cell, cell, __FILE__, __LINE__);
  return nullptr;
}

void matrix_removeAll(matrix *m) {
  vector *cells = skiplist_values(m->cells);
  for (uint32_t i = 0; i < vec_size(cells); i++) std::free(vec_elementAt(cells, i));
  vec_destroy(cells);
  skiplist_removeAll(m->cells);
}

void matrix_destroy(matrix *m) {
  if (m == nullptr) return;
  matrix_removeAll(m);
  std::free(m->key);
  skiplist_destroy(m->cells);
  std::free(m);
}
