// hash_table: pointer-sized keys to pointer-sized values, separate chaining
// over a fixed bucket array chosen by the creator.
#ifndef ZV_HASH_H
#define ZV_HASH_H

#include <cstdint>

struct vector;

// Hash of a key; compare of (searched key, stored key), 0 when equal.
typedef uint32_t (*hash_func)(const void *key);
typedef int (*hash_compare_func)(const void *a, const void *b);
// Callback of hash_foreach: (argument, key, value); non-zero stops the walk.
typedef int (*hash_foreach_func)(void *arg, void *key, void *value);

struct hash_entry {
  void *value;
  const void *key;
  hash_entry *next;
};

struct hash_debug;  // master-list record of a tracked table

struct hash_table {
  uint32_t size;   // buckets; never 0, changed only by hash_rehash
  uint32_t count;  // entries
  hash_func hash;
  hash_compare_func compare;
  hash_entry **buckets;
  hash_debug *debug;
};

// A NULL hash or compare takes the default: the key's own value.
hash_table *hash_new_func(uint32_t size, hash_func hash, hash_compare_func compare,
                          const char *file, int line);
#define hash_new(size, hash, compare) hash_new_func((size), (hash), (compare), __FILE__, __LINE__)
void hash_destroy(hash_table *h);

// 1 when inserted; 0 when the key was present (the old value stays).
int hash_insert_func(hash_table *h, const void *key, const void *value, const char *file, int line);
#define hash_insert(h, key, value) hash_insert_func((h), (key), (value), __FILE__, __LINE__)
void *hash_remove(hash_table *h, const void *key);
void hash_replace(hash_table *h, const void *key, const void *value);
void *hash_lookup(const hash_table *h, const void *key);
int hash_haskey(const hash_table *h, const void *key);
uint32_t hash_count(const hash_table *h);
int hash_foreach(hash_table *h, void *arg, hash_foreach_func callback);
vector *hash_keys(const hash_table *h);
vector *hash_values(const hash_table *h);
void hash_removeAll(hash_table *h);
// Spreads the entries over `size` buckets (not 0).  The order of iteration
// changes with it: only for tables that nothing iterates.
void hash_rehash(hash_table *h, uint32_t size);

void hash_setDebug(int on);
void hash_printMasterList(void);

// Callbacks for tables keyed by text strings.
uint32_t hash_string(const void *key);
uint32_t hash_stringNoCase(const void *key);
int hash_stringCompare(const void *a, const void *b);
int hash_stringCompareNoCase(const void *a, const void *b);

#endif
