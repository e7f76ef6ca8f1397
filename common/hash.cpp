// hash_table: separate chaining over a bucket array (fixed unless rehashed), with one
// process-wide free list of entries and an optional master list for the
// debug facility.
#undef NDEBUG
#include <cassert>
#include <cstddef>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include <vector>

#include "hash.h"
#include "masterlist.h"
#include "osdep.h"
#include "vector.h"
#include "alert.h"

namespace {

// Shared by every table and unlocked, so tables must not be used from several threads at once.
// Entries put here are reused by later inserts into any table and are not given back to the
// allocator.
hash_entry *free_entries;  // removed entries of all tables
// Read only when a table is created: switching it later neither adds nor drops the record of an
// existing table.
bool tracking;
vector *master_list;  // hash_debug records

}  // namespace

struct hash_debug {
  hash_table *table;
  uint32_t flags;
  const char *file;
  int line;
  uint32_t capacity;
  // Highest entry count seen right after an insert.
  uint32_t max_usage;
  uint32_t max_util;
  // Buckets currently holding at least one entry; an insert into an empty bucket raises it, and
  // emptying a bucket by removal lowers it.
  uint32_t util;
  // Sum, over successful inserts, of the entries already in the chosen bucket.
  uint32_t clashes;
};

namespace {

// Keeps the low 32 bits of the pointer. With 64-bit pointers, 0x100000010 and 0x10 both hash to
// 0x10 and share a bucket; default_compare still tells them apart.
uint32_t default_hash(const void *key) {
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(key));
}

int default_compare(const void *a, const void *b) { return a == b ? 0 : 1; }

// Needs a tracked table: callers test h->debug for null first.
bool is_alive(const hash_table *h) { return masterlist_alive(h->debug->flags); }

hash_entry *new_entry(void) {
  hash_entry *e = free_entries;
  if (e == nullptr) return static_cast<hash_entry *>(mem_calloc(sizeof(hash_entry)));
  free_entries = e->next;
  e->next = nullptr;
  return e;
}

// Overwrites e->next with the free-list link, so callers must read or relink the successor
// beforehand. Key and value are dropped, not freed; they stay the caller's.
void free_entry(hash_entry *e) {
  e->value = nullptr;
  e->key = nullptr;
  e->next = free_entries;
  free_entries = e;
}

hash_entry *find(const hash_table *h, const void *key) {
  for (hash_entry *e = h->buckets[h->hash(key) % h->size]; e != nullptr; e = e->next)
    if (h->compare(key, e->key) == 0) return e;
  return nullptr;
}

// Empties every bucket; the entries go onto the free list.
void release_all(hash_table *h) {
  // Stopping at count 0 skips the tail of the bucket array, which is correct only while count
  // matches the number of chained entries exactly.
  for (uint32_t b = 0; b < h->size && h->count != 0; b++) {
    hash_entry *e = h->buckets[b];
    while (e != nullptr) {
      hash_entry *next = e->next;
      free_entry(e);
      h->count--;
      e = next;
    }
    h->buckets[b] = nullptr;
  }
  h->count = 0;
}

}  // namespace

hash_table *hash_new_func(uint32_t size, hash_func hash, hash_compare_func compare,
                          const char *file, int line) {
  assert(size != 0);
  hash_table *h = static_cast<hash_table *>(mem_calloc(sizeof(hash_table)));
  h->size = size;
  h->count = 0;
  h->hash = hash != nullptr ? hash : default_hash;
  h->compare = compare != nullptr ? compare : default_compare;
  h->buckets = static_cast<hash_entry **>(mem_calloc(size * sizeof(hash_entry *)));
  if (tracking) {
    if (master_list == nullptr) master_list = vec_new_func(__FILE__, __LINE__);
    hash_debug *d = masterlist_add<hash_debug>(
        master_list, masterlist_callbackFlags(hash != nullptr, compare != nullptr), file, line);
    d->table = h;
    d->capacity = size;
    h->debug = d;
  }
  return h;
}

// Relinks the existing entries instead of allocating new ones, calling the hash again for each
// key. With 8 buckets, hashes 3 and 11 share bucket 3; with 16 they separate into 3 and 11.
void hash_rehash(hash_table *h, uint32_t size) {
  assert(size != 0);
  auto **buckets = static_cast<hash_entry **>(mem_calloc(size * sizeof(hash_entry *)));
  // Each element addresses the null link ending a new chain, so appending needs no walk and
  // entries landing in the same bucket keep the order in which they were visited.
  std::vector<hash_entry **> tails(size);
  for (uint32_t b = 0; b < size; b++) tails[b] = &buckets[b];
  for (uint32_t b = 0; b < h->size; b++)
    for (hash_entry *e = h->buckets[b]; e != nullptr;) {
      hash_entry *next = e->next;
      uint32_t to = h->hash(e->key) % size;
      e->next = nullptr;
      *tails[to] = e;
      tails[to] = &e->next;
      e = next;
    }
  std::free(h->buckets);
  h->buckets = buckets;
  h->size = size;
  if (h->debug != nullptr) h->debug->capacity = size;
}

void hash_destroy(hash_table *h) {
  if (h == nullptr) return;
  // The debug record is not freed with the table; only its alive bit is cleared, so the listing
  // can still report it.
  if (h->debug != nullptr) {
    assert(is_alive(h));
    h->debug->flags &= ~MASTERLIST_ALIVE;
    h->debug->util = 0;
  }
  release_all(h);
  std::free(h->buckets);
  std::free(h);
}

int hash_insert_func(hash_table *h, const void *key, const void *value, const char *file,
                     int line) {
  if (h->debug != nullptr) assert(is_alive(h));
  // Following the address of each link lets one assignment serve both an empty bucket and the end
  // of a chain. The loop must reach the end anyway to rule out a duplicate key.
  hash_entry **link = &h->buckets[h->hash(key) % h->size];
  uint32_t chained = 0;
  for (; *link != nullptr; link = &(*link)->next, chained++)
    if (h->compare(key, (*link)->key) == 0) return 0;
  hash_entry *e = new_entry();
  e->value = const_cast<void *>(value);
  e->key = key;
  e->next = nullptr;
  *link = e;
  h->count++;

  if (hash_debug *d = h->debug) {
    if (chained > 0) {
      // The increment in this condition is the bookkeeping itself: it runs whenever the bucket was
      // empty, whether or not a new maximum results.
      alert_debugTrace(file, line, "HASH @ %s:%d (%u/%u) clashed %d times inserting (%p,%p)",
                       d->file, d->line, h->count, h->size, static_cast<int>(chained), key, value);
    } else if (++d->util > d->max_util) {
      d->max_util = d->util;
    }
    d->clashes += chained;
    if (h->count > d->max_usage) d->max_usage = h->count;
  }
  return 1;
}

// Returns null both for an absent key and for a stored null value; hash_haskey called beforehand
// distinguishes them.
void *hash_remove(hash_table *h, const void *key) {
  if (h->debug != nullptr) assert(is_alive(h));
  hash_entry **head = &h->buckets[h->hash(key) % h->size];
  for (hash_entry **link = head; *link != nullptr; link = &(*link)->next) {
    hash_entry *e = *link;
    if (h->compare(key, e->key) != 0) continue;
    void *value = e->value;
    *link = e->next;
    free_entry(e);
    h->count--;
    // The head is tested after unlinking, so util drops only when the last entry of the bucket has
    // gone.
    if (h->debug != nullptr && *head == nullptr) h->debug->util--;
    return value;
  }
  return nullptr;
}

// Insertion alone would keep the old value, hence the removal first. The stored key pointer is
// replaced too, and the entry moves to the end of its chain.
void hash_replace(hash_table *h, const void *key, const void *value) {
  if (find(h, key) != nullptr) hash_remove(h, key);
  hash_insert_func(h, key, value, __FILE__, __LINE__);
}

void *hash_lookup(const hash_table *h, const void *key) {
  hash_entry *e = find(h, key);
  return e != nullptr ? e->value : nullptr;
}

int hash_haskey(const hash_table *h, const void *key) { return find(h, key) != nullptr ? 1 : 0; }

uint32_t hash_count(const hash_table *h) { return h->count; }

// Returns the callback's non-zero result, or 0 after a full walk. The callback must not remove the
// entry it is given: e->next is read afterwards, and by then it would lead into the free list.
int hash_foreach(hash_table *h, void *arg, hash_foreach_func callback) {
  for (uint32_t b = 0; b < h->size; b++)
    for (hash_entry *e = h->buckets[b]; e != nullptr; e = e->next)
      if (int r = callback(arg, const_cast<void *>(e->key), e->value)) return r;
  return 0;
}

vector *hash_keys(const hash_table *h) {
  vector *v = vec_new_func(__FILE__, __LINE__);
  for (uint32_t b = 0; b < h->size; b++)
    for (hash_entry *e = h->buckets[b]; e != nullptr; e = e->next) vec_add(v, e->key);
  return v;
}

// Walks in the same order as hash_keys, so the two results correspond by index if the table is
// unchanged between the calls.
vector *hash_values(const hash_table *h) {
  vector *v = vec_new_func(__FILE__, __LINE__);
  for (uint32_t b = 0; b < h->size; b++)
    for (hash_entry *e = h->buckets[b]; e != nullptr; e = e->next) vec_add(v, e->value);
  return v;
}

// Keeps the bucket array for reuse; the recorded maxima and clash total also survive.
void hash_removeAll(hash_table *h) {
  release_all(h);
  if (h->debug != nullptr) h->debug->util = 0;
}

void hash_setDebug(int on) { tracking = on != 0; }

namespace {

// The arguments point at vector slots, hence the extra dereference. Puts the most clashes first;
// comparing rather than subtracting avoids unsigned wraparound.
int compare_clashes(const void *a, const void *b) {
  const hash_debug *x = *static_cast<hash_debug *const *>(a);
  const hash_debug *y = *static_cast<hash_debug *const *>(b);
  if (x->clashes != y->clashes) return x->clashes > y->clashes ? -1 : 1;
  return 0;
}

}  // namespace

void hash_printMasterList(void) {
  if (master_list == nullptr) return;
  vec_sort(master_list, compare_clashes);
  alert_debugPuts("# Hash Table Master List:");
  alert_debugPuts(
      "# ptr    file:line    max_util/capacity    max_usage/capacity    clashes    voidcmp    "
      "voidhash    alive");
  if (vec_size(master_list) == 0) alert_debugPuts("# No hash tables were used");
  for (uint32_t i = 0; i < vec_size(master_list); i++) {
    const hash_debug *d = static_cast<const hash_debug *>(vec_elementAt(master_list, i));
    alert_debugPrintf("# %p    %s:%d    %u/%u    %u/%u    %u    %c    %c    %c",
                      static_cast<void *>(d->table), d->file, d->line, d->max_util, d->capacity,
                      d->max_usage, d->capacity, d->clashes,
                      masterlist_yesNo(d->flags, MASTERLIST_VOIDCMP),
                      masterlist_yesNo(d->flags, MASTERLIST_VOIDHASH),
                      masterlist_yesNo(d->flags, MASTERLIST_ALIVE));
  }
}

// Multiplies by 33 and adds each byte, modulo 2^32: "a" gives 5381 * 33 + 97 = 177670. Bytes from
// 0x80 up are sign-extended, so 0xFF subtracts 1.
uint32_t hash_string(const void *key) {
  uint32_t h = 5381;
  for (const signed char *s = static_cast<const signed char *>(key); *s != 0; s++)
    h = h * 33 + static_cast<uint32_t>(static_cast<int32_t>(*s));
  return h;
}

// Pair it with hash_stringCompareNoCase: keys that compare equal must hash alike, as "A" and "a"
// do here.
uint32_t hash_stringNoCase(const void *key) {
  uint32_t h = 5381;
  for (const signed char *s = static_cast<const signed char *>(key); *s != 0; s++) {
    int c = *s;
    // Negative values bypass tolower, which is defined only for unsigned char values and EOF.
    if (c >= 0) c = std::tolower(c);
    h = h * 33 + static_cast<uint32_t>(static_cast<int32_t>(c));
  }
  return h;
}

int hash_stringCompare(const void *a, const void *b) {
  return std::strcmp(static_cast<const char *>(a), static_cast<const char *>(b));
}

int hash_stringCompareNoCase(const void *a, const void *b) {
  return strcasecmp(static_cast<const char *>(a), static_cast<const char *>(b));
}
