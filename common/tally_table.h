// tally_table: counts occurrences of keys and keeps the most frequent ones
// in a short ranked list.
#ifndef ZV_TALLY_TABLE_H
#define ZV_TALLY_TABLE_H

#include <cstdint>

#include "hash.h"

struct vector;

// Orders two keys of equal count.
typedef int (*tally_compare_func)(const void *a, const void *b);

struct tally_entry {
  const void *key;
  uint32_t count;  // at least 1
  bool in_top;     // the entry stands in the top list
};

struct tally_table {
  hash_table *table;           // key -> tally_entry
  uint32_t top_list_size;      // at least 1
  vector *top_list;            // highest counts first
  tally_compare_func compare;  // tie-break, or NULL
};

// Keys are compared by identity: equal keys must be the same pointer value.
tally_table *tally_table_new(uint32_t size, uint32_t top_list_size, hash_func hash,
                             tally_compare_func compare);
uint32_t tally_table_add(tally_table *t, const void *key);
void *tally_table_top(tally_table *t);
void tally_table_clear(tally_table *t);

#endif
