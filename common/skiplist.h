// skiplist: ordered map of pointer-sized keys and values, kept in ascending
// order of a 32-bit hash of the key and, among equal hashes, of a compare
// callback.
#ifndef ZV_SKIPLIST_H
#define ZV_SKIPLIST_H

#include <cstdint>

struct vector;

#define SKIPLIST_MAXLEVEL 16

typedef uint32_t (*skiplist_hash_func)(const void *key);
// (searched key, stored key): negative, 0 when equal, positive.
typedef int (*skiplist_compare_func)(const void *a, const void *b);
// Renders a key for debug dumps (result is a cached string).
typedef const char *(*skiplist_tostring_func)(const void *key);
// Callback of skiplist_foreach: (argument, key, value); the result is ignored.
typedef int (*skiplist_foreach_func)(void *arg, void *key, void *value);

struct skiplist_node {
  void *value;
  const void *key;
  uint32_t hash;
  uint32_t level;           // 1 .. SKIPLIST_MAXLEVEL
  skiplist_node **forward;  // one link per level
};

struct skiplist_debug;  // master-list record of a tracked list

struct skiplist {
  skiplist_node *head;                       // header node; its level is the list's level
  skiplist_node *update[SKIPLIST_MAXLEVEL];  // search path of the last search
  uint32_t count;
  skiplist_hash_func hash;
  skiplist_compare_func compare;
  skiplist_debug *debug;
};

// NULL callbacks take the defaults: the hash is the low 32 bits of the key;
// the compare orders by the low 32 bits of the difference of the keys and,
// when those are equal, by the full key values.
skiplist *skiplist_new_func(skiplist_hash_func hash, skiplist_compare_func compare,
                            skiplist_tostring_func key_tostring, const char *file, int line);
#define skiplist_new(hash, compare, tostring) \
  skiplist_new_func((hash), (compare), (tostring), __FILE__, __LINE__)
void skiplist_destroy(skiplist *h);
void skiplist_removeAll(skiplist *h);
// 1 when inserted; 0 when the key is present (nothing changes).
int skiplist_insert_func(skiplist *h, const void *key, const void *value, const char *file,
                         int line);
#define skiplist_insert(h, key, value) skiplist_insert_func((h), (key), (value), __FILE__, __LINE__)
void *skiplist_remove(skiplist *h, const void *key);
void *skiplist_lookup(skiplist *h, const void *key);
bool skiplist_haskey(skiplist *h, const void *key);
void *skiplist_first(skiplist *h);
uint32_t skiplist_count(const skiplist *h);
int skiplist_foreach(skiplist *h, void *arg, skiplist_foreach_func callback);
vector *skiplist_values(skiplist *h);
vector *skiplist_keys(skiplist *h);
skiplist *skiplist_clone(skiplist *h);

void skiplist_setDebug(int on);
void skiplist_printMasterList(void);

#endif
