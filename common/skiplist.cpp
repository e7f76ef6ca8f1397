// skiplist: ordered map by (hash of the key, compare), with promotion
// probability 1/4 and at most SKIPLIST_MAXLEVEL levels.
#undef NDEBUG
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "masterlist.h"
#include "osdep.h"
#include "skiplist.h"
#include "stringcache.h"
#include "vector.h"
#include "alert.h"

namespace {

// Keeps pointer keys and values in linked nodes sorted by hash, then by compare, with extra links
// at higher levels that let a search skip nodes. Insert and remove go through search, which leaves
// in h->update the last node before the key on each level in use, and relink from that path. find
// serves the lookups; it may stop early, so the update entries it leaves are no basis for a
// change. The list stores key and value pointers as given and frees its own nodes, not what they
// point to. Lists made while tracking is on also get a record in master_list for the printed
// report.
bool tracking;
vector *master_list;  // skiplist_debug records
bool random_seeded;

}  // namespace

// Record of one tracked list. It stays in master_list after the list is destroyed; from then on
// list is an address to print and must not be followed.
struct skiplist_debug {
  skiplist *list;
  uint32_t flags;
  const char *file;
  int line;
  uint32_t max_usage;
  uint32_t clashes;
  uint32_t inserts;
  uint32_t max_chain;
  skiplist_tostring_func key_tostring;
};

namespace {

uint32_t default_hash(const void *key) {
  // On a 64-bit platform keys that differ only above the low 32 bits collide here: 0x100000005 and
  // 5 both hash to 5, and default_compare then tells them apart.
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(key));
}

// Orders by the low 32 bits of the difference; keys whose low 32 bits agree
// but which differ above them are still different keys, ordered by value.
int default_compare(const void *a, const void *b) {
  uintptr_t x = reinterpret_cast<uintptr_t>(a);
  uintptr_t y = reinterpret_cast<uintptr_t>(b);
  int32_t d = static_cast<int32_t>(static_cast<uint32_t>(x - y));
  if (d != 0) return d;
  return x < y ? -1 : (x > y ? 1 : 0);
}

const char *default_tostring(const void *key) {
  if (key == nullptr) return "NULL";
  return cache_printf("%p", key);
}

bool isalive(const skiplist *h) { return masterlist_alive(h->debug->flags); }

skiplist_node *new_node(uint32_t level) {
  // The links live in the same block, just after the node.
  size_t size = sizeof(skiplist_node) + level * sizeof(skiplist_node *);
  skiplist_node *node = static_cast<skiplist_node *>(mem_calloc(size));
  node->level = level;
  node->forward = reinterpret_cast<skiplist_node **>(node + 1);
  return node;
}

// Draws a level that exceeds the list's current one by at most 1 and stays within
// SKIPLIST_MAXLEVEL. At list level 1 the limit is 1 and the result is 1 or 2; at list level 16 the
// limit is 15 and the result is at most 16.
uint32_t random_level(uint32_t list_level) {
  if (!random_seeded) {
    std::srand(0);
    (void)std::rand();
    random_seeded = true;
  }
  uint32_t limit = list_level < SKIPLIST_MAXLEVEL - 1 ? list_level : SKIPLIST_MAXLEVEL - 1;
  uint32_t level = 1;
  while ((std::rand() & 3) == 0 && level <= limit) level++;
  return level;
}

// True while next sorts ahead of the key. compare is called only between equal hashes, so a
// callback need not order keys whose hashes differ.
bool before(skiplist *h, const skiplist_node *next, uint32_t hash, const void *key) {
  return next->hash < hash || (next->hash == hash && h->compare(key, next->key) > 0);
}

// Fills the update path on every level; returns the node holding the key,
// or none.
skiplist_node *search(skiplist *h, const void *key, uint32_t hash) {
  skiplist_node *x = h->head;
  for (int i = static_cast<int>(h->head->level) - 1; i >= 0; i--) {
    while (x->forward[i] != nullptr && before(h, x->forward[i], hash, key)) x = x->forward[i];
    h->update[i] = x;
  }
  skiplist_node *next = x->forward[0];
  if (next != nullptr && next->hash == hash && h->compare(key, next->key) == 0) return next;
  return nullptr;
}

// Lookup that stops at the first node holding the key.
skiplist_node *find(skiplist *h, const void *key) {
  uint32_t hash = h->hash(key);
  skiplist_node *x = h->head;
  for (int i = static_cast<int>(h->head->level) - 1; i >= 0; i--) {
    for (skiplist_node *next = x->forward[i]; next != nullptr; next = x->forward[i]) {
      if (next->hash > hash) break;
      if (next->hash == hash) {
        int c = h->compare(key, next->key);
        if (c == 0) return next;
        if (c < 0) break;
      }
      x = next;
    }
    h->update[i] = x;
  }
  return nullptr;
}

// Empties the list but keeps the header, so that it can be filled again. Keys and values are left
// to their owner. h->update may still name freed nodes; search and insert rewrite the entries they
// use before reading them.
void free_nodes(skiplist *h) {
  skiplist_node *x = h->head->forward[0];
  while (x != nullptr) {
    skiplist_node *next = x->forward[0];
    std::free(x);
    x = next;
  }
  for (uint32_t i = 0; i < SKIPLIST_MAXLEVEL; i++) h->head->forward[i] = nullptr;
  h->head->level = 1;
  h->count = 0;
}

void dump_node(skiplist_tostring_func key_tostring, const skiplist_node *node) {
  alert_debugPrintf("KEY: %s", key_tostring(node->key));
  alert_debugPrintf("    number: %u", node->hash);
  alert_debugPrintf("    hash:   %X", node->hash);
  alert_debugPrintf("    order:  %u", node->level);
  for (int i = static_cast<int>(node->level) - 1; i >= 0; i--) {
    const skiplist_node *next = node->forward[i];
    alert_debugPrintf("        %u) %s", static_cast<unsigned>(i),
                      next != nullptr ? key_tostring(next->key) : "Nil");
  }
}

void dump_list(skiplist *h) {
  skiplist_tostring_func key_tostring = h->debug != nullptr ? h->debug->key_tostring : nullptr;
  assert(key_tostring != NULL);
  alert_debugPrintf("HEAD(%4d)", static_cast<int>(h->count));
  for (const skiplist_node *x = h->head; x != nullptr; x = x->forward[0])
    dump_node(key_tostring, x);
}

// Every level of a tracked list must have ascending hashes.
const skiplist_node *out_of_order(const skiplist *h) {
  for (uint32_t i = 0; i < h->head->level; i++)
    for (const skiplist_node *x = h->head->forward[i]; x != nullptr && x->forward[i] != nullptr;
         x = x->forward[i])
      if (x->forward[i]->hash < x->hash) return x->forward[i];
  return nullptr;
}

}  // namespace

skiplist *skiplist_new_func(skiplist_hash_func hash, skiplist_compare_func compare,
                            skiplist_tostring_func key_tostring, const char *file, int line) {
  skiplist *h = static_cast<skiplist *>(mem_calloc(sizeof(skiplist)));
  // The header gets links for the highest level possible, so the list can grow taller without a
  // new header; level 1 marks how many are in use.
  h->head = new_node(SKIPLIST_MAXLEVEL);
  h->head->level = 1;
  h->count = 0;
  h->hash = hash != nullptr ? hash : default_hash;
  h->compare = compare != nullptr ? compare : default_compare;
  // Tracking is decided once, at creation: skiplist_setDebug has no effect on lists that exist
  // already.
  if (tracking) {
    if (master_list == nullptr) master_list = vec_new_func(__FILE__, __LINE__);
    skiplist_debug *d = masterlist_add<skiplist_debug>(
        master_list, masterlist_callbackFlags(hash != nullptr, compare != nullptr), file, line);
    d->list = h;
    d->key_tostring = key_tostring != nullptr ? key_tostring : default_tostring;
    h->debug = d;
  }
  return h;
}

void skiplist_destroy(skiplist *h) {
  if (h == nullptr) return;
  if (h->debug != nullptr) {
    assert(isalive(h));
    h->debug->flags &= ~MASTERLIST_ALIVE;
  }
  free_nodes(h);
  std::free(h->head);
  std::free(h);
}

void skiplist_removeAll(skiplist *h) { free_nodes(h); }

int skiplist_insert_func(skiplist *h, const void *key, const void *value, const char *file,
                         int line) {
  assert(h->debug == NULL || isalive(h));
  uint32_t hash = h->hash(key);
  // search also fills h->update, which the linking below depends on; nothing may search this list
  // in between.
  skiplist_node *present = search(h, key, hash);
  skiplist_debug *d = h->debug;
  if (d != nullptr) {
    // The run of equal-hash nodes at level 0, the new node included.
    uint32_t chain = present == nullptr ? 1 : 0;
    // With two nodes of this hash stored, a new third key gives a chain of 3, and repeating a
    // stored key gives 2. The walk can stop at the first larger hash because level 0 ascends.
    for (skiplist_node *x = h->head->forward[0]; x != nullptr && x->hash <= hash; x = x->forward[0])
      if (x->hash == hash) chain++;
    if (chain > d->max_chain) d->max_chain = chain;
  }
  if (present != nullptr) return 0;

  uint32_t level = random_level(h->head->level);
  if (level > h->head->level) {
    // search filled the path only up to the old level. Growing from 1 to 2 sets update[1] to the
    // header, which becomes the new node's predecessor there.
    for (uint32_t i = h->head->level; i < level; i++) {
      h->head->forward[i] = nullptr;
      h->update[i] = h->head;
    }
    h->head->level = level;
  }
  skiplist_node *node = new_node(level);
  node->value = const_cast<void *>(value);
  node->key = key;
  node->hash = hash;
  for (uint32_t i = 0; i < level; i++) {
    skiplist_node *op = h->update[i];
    assert(op);
    // The new node must take over the old link before its predecessor is pointed at it, or the
    // rest of the level would be lost.
    node->forward[i] = op->forward[i];
    op->forward[i] = node;
  }
  uint32_t before_count = h->count++;

  if (d != nullptr) {
    const skiplist_node *prev = h->update[0];
    const skiplist_node *next = node->forward[0];
    if (prev->hash == hash || (next != nullptr && next->hash == hash)) {
      d->clashes++;
      alert_debugTrace(file, line, "SKIPLIST @ %s:%d (#%u) clashed %d times inserting (%p,%p)",
                       d->file, d->line, before_count, 1, key, value);
    }
    d->inserts++;
    if (h->count > d->max_usage) d->max_usage = h->count;
    if (const skiplist_node *bad = out_of_order(h)) {
      alert_debugPrintf("SKIPLIST Node out-of-order: @ %s:%d", file, line);
      dump_node(d->key_tostring, bad);
      alert_debugPuts("List AFTER:");
      dump_list(h);
      bool ordered = false;
      assert(ordered);
    }
  }
  return 1;
}

// Returns the stored value, or NULL when the key is absent; a stored NULL looks the same. The list
// level is not lowered, even when its top level becomes empty.
void *skiplist_remove(skiplist *h, const void *key) {
  skiplist_node *node = search(h, key, h->hash(key));
  if (node == nullptr) return nullptr;
  for (uint32_t i = 0; i < node->level; i++) {
    skiplist_node *op = h->update[i];
    assert(op);
    if (op->forward[i] == node) op->forward[i] = node->forward[i];
  }
  void *value = node->value;
  h->count--;
  std::free(node);
  return value;
}

// NULL can be a stored value too, so skiplist_haskey is the way to test for presence. Even a
// lookup writes to h->update.
void *skiplist_lookup(skiplist *h, const void *key) {
  skiplist_node *node = find(h, key);
  return node != nullptr ? node->value : nullptr;
}

bool skiplist_haskey(skiplist *h, const void *key) {
  return h != nullptr && find(h, key) != nullptr;
}

void *skiplist_first(skiplist *h) {
  skiplist_node *first = h->head->forward[0];
  return first != nullptr ? first->value : nullptr;
}

uint32_t skiplist_count(const skiplist *h) { return h->count; }

int skiplist_foreach(skiplist *h, void *arg, skiplist_foreach_func callback) {
  for (skiplist_node *x = h->head->forward[0]; x != nullptr;) {
    // Fetched before the call, so the callback may remove the current key. It must not remove the
    // following one, whose node this pointer holds.
    skiplist_node *next = x->forward[0];
    callback(arg, const_cast<void *>(x->key), x->value);
    x = next;
  }
  return 0;
}

vector *skiplist_values(skiplist *h) {
  vector *v = vec_new_func(__FILE__, __LINE__);
  for (skiplist_node *x = h->head->forward[0]; x != nullptr; x = x->forward[0])
    vec_add(v, x->value);
  return v;
}

vector *skiplist_keys(skiplist *h) {
  vector *v = vec_new_func(__FILE__, __LINE__);
  for (skiplist_node *x = h->head->forward[0]; x != nullptr; x = x->forward[0]) vec_add(v, x->key);
  return v;
}

// Copies the pointers, not what they point to, and draws new levels. The clone does not inherit
// key_tostring; if tracked, it prints keys with default_tostring.
skiplist *skiplist_clone(skiplist *h) {
  skiplist *c = skiplist_new_func(h->hash, h->compare, nullptr, __FILE__, __LINE__);
  for (skiplist_node *x = h->head->forward[0]; x != nullptr; x = x->forward[0])
    skiplist_insert_func(c, x->key, x->value, __FILE__, __LINE__);
  return c;
}

void skiplist_setDebug(int on) { tracking = on != 0; }

namespace {

int compare_records(const void *a, const void *b) {
  // The sort passes pointers to the vector's slots, hence the double indirection. More clashes
  // come first, then more inserts, then higher usage: 5 clashes against 2 gives -1.
  const skiplist_debug *x = *static_cast<skiplist_debug *const *>(a);
  const skiplist_debug *y = *static_cast<skiplist_debug *const *>(b);
  if (x->clashes != y->clashes) return x->clashes > y->clashes ? -1 : 1;
  if (x->inserts != y->inserts) return x->inserts > y->inserts ? -1 : 1;
  if (x->max_usage != y->max_usage) return x->max_usage > y->max_usage ? -1 : 1;
  return 0;
}

}  // namespace

void skiplist_printMasterList(void) {
  alert_debugPuts("# Skiplist Master List:");
  if (vec_size(master_list) == 0) {
    alert_debugPuts("# None.");
    return;
  }
  vec_sort(master_list, compare_records);
  alert_debugPuts(
      "# ptr    file:line    max_usage    clashes/inserts    max_chain    voidcmp    voidhash    "
      "alive");
  for (uint32_t i = 0; i < vec_size(master_list); i++) {
    const skiplist_debug *d = static_cast<const skiplist_debug *>(vec_elementAt(master_list, i));
    alert_debugPrintf("# %p    %s:%d    %u    %u/%u    %u    %c    %c    %c",
                      static_cast<void *>(d->list), d->file, d->line, d->max_usage, d->clashes,
                      d->inserts, d->max_chain, masterlist_yesNo(d->flags, MASTERLIST_VOIDCMP),
                      masterlist_yesNo(d->flags, MASTERLIST_VOIDHASH),
                      masterlist_yesNo(d->flags, MASTERLIST_ALIVE));
  }
}
