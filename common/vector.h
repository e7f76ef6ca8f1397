// vector: ordered growable array of pointer-sized elements with nested
// iterations.  The vector owns its store and its iteration records, never
// its elements.
#ifndef ZV_VECTOR_H
#define ZV_VECTOR_H

#include <cstdint>

// Index value standing for "no index".
#define VEC_NO_INDEX 0xFFFFFFFFu

struct vector_iterator {
  uint32_t position;      // index of the next element to return
  vector_iterator *next;  // enclosing iteration
};

struct vector_debug;  // master-list record of a tracked vector

struct vector {
  uint32_t size;      // elements occupy slots 0 .. size-1
  uint32_t capacity;  // slots in the store; 0 until it is created
  uint32_t initial_capacity;
  vector_iterator *iterator;  // innermost open iteration
  void **data;                // the store; NULL until the first element
  vector_debug *debug;        // master-list record, or NULL
};

// Comparison for vec_sort: receives pointers to two slots.
typedef int (*vec_compare_func)(const void *, const void *);

vector *vec_new_func(const char *file, int line);
vector *vec_newSized_func(uint32_t initial_capacity, const char *file, int line);
vector *vec_copy_func(const vector *src, const char *file, int line);
#define vec_new() vec_new_func(__FILE__, __LINE__)
#define vec_newSized(n) vec_newSized_func((n), __FILE__, __LINE__)
#define vec_copy(v) vec_copy_func((v), __FILE__, __LINE__)

void vec_destroy(vector *p);

uint32_t vec_add(vector *p, const void *element);
uint32_t vec_addNotPresent(vector *p, const void *element);
uint32_t vec_addAll(vector *p, vector *n);
uint32_t vec_addAllNotPresent(vector *p, vector *n);
void vec_insert(vector *p, const void *element, uint32_t index);
void vec_setAt(vector *p, const void *element, uint32_t index);
bool vec_remove(vector *p, const void *element);
bool vec_removeAt(vector *p, uint32_t index);
void vec_removeAll(vector *p);
void *vec_top(const vector *p);
void *vec_pop(vector *p);
void *vec_elementAt(const vector *p, uint32_t index);
uint32_t vec_indexOf(const vector *p, const void *element);
uint32_t vec_size(const vector *p);
void vec_sort(vector *p, vec_compare_func compare);

// Nested iteration:
//   for (vec_iterReset(v); vec_iterDone(v, vec_iterHasNext(v)); ) {
//       void *e = vec_iterNext(v); ...
//   }
// A loop left early closes its iteration with vec_iterDone(v, 0).
void vec_iterReset(vector *p);
bool vec_iterHasNext(vector *p);
void *vec_iterNext(vector *p);
void *vec_iterLook(vector *p);
int vec_iterDone(vector *p, int more);
void *vec_iterFirst(vector *p);

// Master list of vectors for the debug facility.
void vec_setDebug(int on);
void vec_printMasterList(void);

#endif
