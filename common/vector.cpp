// vector: growable array of pointer-sized elements with nested iterations
// and an optional master list for the debug facility.
#undef NDEBUG
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "freecache.h"
#include "masterlist.h"
#include "osdep.h"
#include "vector.h"
#include "alert.h"

namespace {

const uint32_t VEC_DEFAULT_CAPACITY = 10;
const uint32_t VEC_MAX_FREE_ITERATORS = 8192;

freecache *iterator_cache;  // iteration records of all vectors
bool tracking;              // new vectors join the master list
vector *master_list;        // vector_debug records, never tracked

}  // namespace

// A record outlives its vector: vec_destroy clears the alive bit and leaves the record in the
// master list, so the report can still count dead vectors. Once the bit is clear, vec points to
// freed memory and must not be followed.
struct vector_debug {
  vector *vec;
  uint32_t flags;  // bit 0: alive
  const char *file;
  int line;
  uint32_t capacity;
  uint32_t max_count;
};

namespace {

bool is_alive(const vector *p) { return masterlist_alive(p->debug->flags); }

// A vector without a record passes unchecked. The assert also works in release builds, since
// NDEBUG is undefined before cassert is included.
void check_alive(const vector *p) {
  if (p->debug != nullptr) assert(is_alive(p));
}

// One cache serves all vectors, so an iteration record given back by one can be handed to another.
// Use this function rather than the variable, which stays null until the first call.
freecache *iterators(void) {
  if (iterator_cache == nullptr)
    iterator_cache = freecache_new(sizeof(vector_iterator), VEC_MAX_FREE_ITERATORS);
  return iterator_cache;
}

vector *new_vector(uint32_t initial_capacity, const char *file, int line) {
  iterators();
  // Size, iterator, data and debug are not set here and rely on mem_calloc returning zeroed
  // memory. The store itself is left to ensure_capacity.
  vector *p = static_cast<vector *>(mem_calloc(sizeof(vector)));
  p->initial_capacity = initial_capacity;
  if (tracking) {
    vector_debug *d = masterlist_add<vector_debug>(master_list, 0, file, line);
    d->vec = p;
    p->debug = d;
  }
  return p;
}

// Makes room for a store into slot `want` (and slot size).
void ensure_capacity(vector *p, uint32_t want) {
  // The test below is strict: the capacity has to exceed both the size and the wanted index, so
  // that slot want exists and vec_insert has a free slot to shift into.
  uint32_t need = p->size > want ? p->size : want;
  if (p->capacity > need) return;
  check_alive(p);
  // A vector created with initial capacity 0 grows as a default one.
  uint32_t initial = p->initial_capacity != 0 ? p->initial_capacity : VEC_DEFAULT_CAPACITY;
  uint64_t capacity;
  // The first store takes the initial capacity when slot want fits in it. With the default of 10,
  // the first element added gives 10 slots and the eleventh doubles them to 20; vec_setAt at index
  // 25 of a new vector starts from 10 and doubles through 20 to 40.
  if (p->data == nullptr && need < initial) {
    capacity = initial;
  } else {
    uint64_t base = p->data != nullptr ? p->capacity : initial;
    capacity = base * 2;
    while (capacity <= need) capacity *= 2;
  }
  // The doubling runs in 64 bits, so it does not wrap when it passes the 32-bit range; the result
  // is then clamped to fit p->capacity.
  if (capacity > UINT32_MAX) capacity = UINT32_MAX;
  void **data = static_cast<void **>(mem_calloc(capacity * sizeof(void *)));
  if (p->data != nullptr) {
    // The elements move to a new block, so a pointer into p->data taken earlier is stale after a
    // call that grows the vector.
    std::memcpy(data, p->data, p->size * sizeof(void *));
    std::free(p->data);
  }
  p->data = data;
  p->capacity = static_cast<uint32_t>(capacity);
  if (p->debug != nullptr) p->debug->capacity = p->capacity;
}

void raise_max_count(vector *p, uint32_t new_size) {
  if (p->debug != nullptr && new_size > p->debug->max_count) p->debug->max_count = new_size;
}

}  // namespace

vector *vec_new_func(const char *file, int line) {
  return new_vector(VEC_DEFAULT_CAPACITY, file, line);
}

vector *vec_newSized_func(uint32_t initial_capacity, const char *file, int line) {
  return new_vector(initial_capacity, file, line);
}

// The copy gets its own store of the same capacity but shares the elements, since just the
// pointers are copied. Open iterations of src are not carried over. Whether the copy is tracked
// depends on src having a record, not on the tracking flag.
vector *vec_copy_func(const vector *src, const char *file, int line) {
  if (src == nullptr) return nullptr;
  check_alive(src);
  iterators();
  vector *p = static_cast<vector *>(mem_calloc(sizeof(vector)));
  p->size = src->size;
  p->capacity = src->capacity;
  p->initial_capacity = src->initial_capacity;
  if (src->data != nullptr) {
    p->data = static_cast<void **>(mem_calloc(src->capacity * sizeof(void *)));
    std::memcpy(p->data, src->data, src->size * sizeof(void *));
  }
  if (src->debug != nullptr) {
    if (master_list == nullptr) master_list = new_vector(VEC_DEFAULT_CAPACITY, __FILE__, __LINE__);
    vector_debug *d = masterlist_add<vector_debug>(master_list, 0, file, line);
    d->vec = p;
    d->capacity = src->capacity;
    d->max_count = src->size;
    p->debug = d;
  }
  return p;
}

void vec_destroy(vector *p) {
  if (p == nullptr) return;
  if (p->debug != nullptr) {
    assert(is_alive(p));
    p->debug->flags &= ~MASTERLIST_ALIVE;
  }
  // Iterations still open go back to the shared cache before the vector that links them is freed.
  while (p->iterator != nullptr) {
    vector_iterator *it = p->iterator;
    p->iterator = it->next;
    freecache_add(iterators(), it);
  }
  std::free(p->data);
  std::free(p);
}

uint32_t vec_add(vector *p, const void *element) {
  assert(p != NULL);
  check_alive(p);
  ensure_capacity(p, p->size);
  assert(p->data != NULL);
  uint32_t index = p->size;
  p->data[index] = const_cast<void *>(element);
  p->size++;
  if (p->debug != nullptr && p->debug->max_count == index) p->debug->max_count = p->size;
  return index;
}

uint32_t vec_addNotPresent(vector *p, const void *element) {
  assert(p != NULL);
  uint32_t index = vec_indexOf(p, element);
  if (index != VEC_NO_INDEX) return index;
  return vec_add(p, element);
}

uint32_t vec_addAll(vector *p, vector *n) {
  assert(p != NULL);
  assert(n != NULL);
  // Every element appended to n would be returned again: never ends.
  assert(n != p);
  // When vec_iterHasNext gives false, vec_iterDone closes the iteration and returns 0, which ends
  // the loop. Because iterations nest, the caller may be in the middle of its own iteration of n.
  for (vec_iterReset(n); vec_iterDone(n, vec_iterHasNext(n));) vec_add(p, vec_iterNext(n));
  return n->size;
}

uint32_t vec_addAllNotPresent(vector *p, vector *n) {
  assert(p != NULL);
  assert(n != NULL);
  // Here n may be p itself: its elements are all found by vec_indexOf, nothing is appended and the
  // loop ends.
  for (vec_iterReset(n); vec_iterDone(n, vec_iterHasNext(n));) {
    void *element = vec_iterNext(n);
    if (vec_indexOf(p, element) == VEC_NO_INDEX) vec_add(p, element);
  }
  return n->size;
}

void vec_insert(vector *p, const void *element, uint32_t index) {
  assert(p != NULL);
  check_alive(p);
  // An index past the end means append; no gap is made, unlike in vec_setAt.
  if (index > p->size) index = p->size;
  ensure_capacity(p, p->size);
  assert(p->data != NULL);
  std::memmove(p->data + index + 1, p->data + index, (p->size - index) * sizeof(void *));
  p->data[index] = const_cast<void *>(element);
  p->size++;
  // Open iterations at or beyond the insertion point move up with their elements, so that none is
  // returned twice. An iteration about to return index 2 when something is inserted at 2 goes on
  // at 3 and passes over the new element.
  for (vector_iterator *it = p->iterator; it != nullptr; it = it->next)
    if (it->position >= index) it->position++;
  raise_max_count(p, p->size);
}

void vec_setAt(vector *p, const void *element, uint32_t index) {
  assert(p != NULL);
  check_alive(p);
  ensure_capacity(p, index);
  assert(p->data != NULL);
  // vec_pop and vec_removeAll leave old elements in the slots past the
  // end; the slots between the old end and the index become elements here
  // and must read as none.
  if (index > p->size) std::memset(p->data + p->size, 0, (index - p->size) * sizeof(void *));
  p->data[index] = const_cast<void *>(element);
  // With size 3 and index 6, slots 3 to 5 were cleared above, slot 6 took the element and the size
  // becomes 7. For an index below the size the element is replaced and the size stays.
  if (index >= p->size) p->size = index + 1;
  raise_max_count(p, p->size);
}

// Removes the first slot holding this very pointer; later duplicates stay. False means it was not
// found.
bool vec_remove(vector *p, const void *element) {
  assert(p != NULL);
  if (p->size == 0) return false;
  uint32_t index = vec_indexOf(p, element);
  if (index == VEC_NO_INDEX) return false;
  return vec_removeAt(p, index);
}

bool vec_removeAt(vector *p, uint32_t index) {
  assert(p != NULL);
  if (index >= p->size) return false;
  assert(p->data != NULL);
  std::memmove(p->data + index, p->data + index + 1, (p->size - index - 1) * sizeof(void *));
  p->size--;
  p->data[p->size] = nullptr;
  // An iteration already past the removed slot steps back so that it does not miss an element. One
  // standing exactly at the slot keeps its position, where the following element now lies.
  for (vector_iterator *it = p->iterator; it != nullptr; it = it->next)
    if (it->position > index) it->position--;
  return true;
}

// The store, its capacity and the open iterations are kept. An iteration whose position is now
// past the end reports no more elements, since vec_iterHasNext compares with the current size.
void vec_removeAll(vector *p) {
  assert(p != NULL);
  p->size = 0;
}

void *vec_top(const vector *p) {
  assert(p != NULL);
  if (p->size == 0) return nullptr;
  assert(p->data != NULL);
  return p->data[p->size - 1];
}

// Null can mean an empty vector or a stored null element; vec_size tells them apart.
void *vec_pop(vector *p) {
  assert(p != NULL);
  if (p->size == 0) return nullptr;
  assert(p->data != NULL);
  return p->data[--p->size];
}

void *vec_elementAt(const vector *p, uint32_t index) {
  assert(p != NULL);
  if (index >= p->size) return nullptr;
  assert(p->data != NULL);
  return p->data[index];
}

// Compares the pointers themselves, so an equal object at another address is not found.
uint32_t vec_indexOf(const vector *p, const void *element) {
  assert(p != NULL);
  for (uint32_t i = 0; i < p->size; i++)
    if (p->data[i] == element) return i;
  return VEC_NO_INDEX;
}

uint32_t vec_size(const vector *p) { return p == nullptr ? 0 : p->size; }

void vec_sort(vector *p, vec_compare_func compare) {
  assert(p != NULL);
  if (p->size < 2) return;
  osdep_qsort(p->data, p->size, sizeof(void *), compare);
}

// Pushes a new iteration, starting at index 0, on the vector's stack. The other iteration
// functions act on the top one, so an inner loop over the same vector leaves the outer position
// alone.
void vec_iterReset(vector *p) {
  if (p == nullptr) return;
  vector_iterator *it = static_cast<vector_iterator *>(freecache_get(iterators()));
  it->position = 0;
  it->next = p->iterator;
  p->iterator = it;
}

bool vec_iterHasNext(vector *p) {
  if (p == nullptr) return false;
  assert(p->iterator != NULL);
  return p->iterator->position < p->size;
}

void *vec_iterNext(vector *p) {
  if (p == nullptr) return nullptr;
  assert(p->iterator != NULL);
  if (p->iterator->position >= p->size) return nullptr;
  return p->data[p->iterator->position++];
}

void *vec_iterLook(vector *p) {
  if (p == nullptr) return nullptr;
  assert(p->iterator != NULL);
  if (p->iterator->position >= p->size) return nullptr;
  return p->data[p->iterator->position];
}

// Hands more back unchanged, and on 0 pops the innermost iteration so that the enclosing one
// becomes current. A null vector accepts just 0, which is what vec_iterHasNext gives for it.
int vec_iterDone(vector *p, int more) {
  if (p == nullptr) {
    assert(more == 0);
    return more;
  }
  assert(p->iterator != NULL);
  if (more == 0) {
    vector_iterator *it = p->iterator;
    p->iterator = it->next;
    freecache_add(iterators(), it);
  }
  return more;
}

// Leaves an iteration open even when the vector is empty and null is returned; the caller has to
// close it with vec_iterDone.
void *vec_iterFirst(vector *p) {
  if (p == nullptr) return nullptr;
  vec_iterReset(p);
  return vec_iterNext(p);
}

void vec_setDebug(int on) {
  // Tracking goes off before anything else, so the master list created below gets no record in
  // itself. With on equal to 0 the old list is kept and can still be printed.
  tracking = false;
  if (on) {
    // A new list replaces the old one, whose records no report reads any
    // more: they go with it, and the vectors still alive are no longer
    // tracked.
    if (master_list != nullptr) {
      for (uint32_t i = 0; i < master_list->size; i++) {
        vector_debug *d = static_cast<vector_debug *>(master_list->data[i]);
        // The record is about to be freed, so a living vector must forget it. A dead one is
        // already freed and must not be touched.
        if (d->flags & MASTERLIST_ALIVE) d->vec->debug = nullptr;
        std::free(d);
      }
      vec_destroy(master_list);
    }
    master_list = new_vector(VEC_DEFAULT_CAPACITY, __FILE__, __LINE__);
    tracking = true;
  }
}

namespace {

// Larger capacity first, then smaller max_count, then file name, then line.
int compare_records(const void *a, const void *b) {
  const vector_debug *x = *static_cast<vector_debug *const *>(a);
  const vector_debug *y = *static_cast<vector_debug *const *>(b);
  if (x->capacity != y->capacity) return x->capacity > y->capacity ? -1 : 1;
  if (x->max_count != y->max_count) return x->max_count < y->max_count ? -1 : 1;
  int c = std::strcmp(x->file, y->file);
  if (c != 0) return c;
  if (x->line != y->line) return x->line < y->line ? -1 : 1;
  return 0;
}

struct summary_row {
  const char *file;
  int line;
  uintmax_t living, living_capacity;
  uintmax_t dead, dead_capacity;
};

void count_into(summary_row &row, const vector_debug *d) {
  if (d->flags & MASTERLIST_ALIVE) {
    row.living++;
    row.living_capacity += d->capacity;
  } else {
    row.dead++;
    row.dead_capacity += d->capacity;
  }
}

}  // namespace

void vec_printMasterList(void) {
  if (master_list == nullptr) return;
  vec_sort(master_list, compare_records);
  alert_debugPuts("# Living Vector Master List:");
  alert_debugPuts("# ptr    file:line    max_count/capacity    alive");

  // Rows of creating positions, the newest row first.
  std::vector<summary_row> rows;
  // Kept outside rows until the end, so that the search below cannot meet it and it prints last.
  summary_row total = {"Total Summary", 0, 0, 0, 0, 0};
  for (uint32_t i = 0; i < master_list->size; i++) {
    const vector_debug *d = static_cast<const vector_debug *>(master_list->data[i]);
    auto row = rows.begin();
    while (row != rows.end() && !(row->file == d->file && row->line == d->line)) ++row;
    // Inserting can move the rows, so row takes the iterator that insert returns.
    if (row == rows.end())
      row = rows.insert(rows.begin(), summary_row{d->file, d->line, 0, 0, 0, 0});
    count_into(*row, d);
    count_into(total, d);
    if (d->flags & MASTERLIST_ALIVE)
      alert_debugPrintf("# %p    %s:%d    %u/%u    %c", static_cast<void *>(d->vec), d->file,
                        d->line, d->max_count, d->capacity, 'Y');
  }
  rows.push_back(total);

  alert_debugPuts("# Vector Master List Summary:");
  alert_debugPuts(
      "#                                                                  Living              Dead "
      "               Total");
  alert_debugPuts(
      "#                                file:line                         vectors/capacity    "
      "vectors/capacity    vectors/capacity");
  for (const summary_row &row : rows)
    alert_debugPrintf("# %35s:%-5d                        %ju/%ju    %ju/%ju    %ju/%ju", row.file,
                      row.line, row.living, row.living_capacity, row.dead, row.dead_capacity,
                      row.living + row.dead, row.living_capacity + row.dead_capacity);
}
