// tally_table: occurrence counts of keys with a short ranked list of the
// most frequent ones.
#include <cstdint>
#include <cstdlib>

#include "alert.h"
#include "hash.h"
#include "osdep.h"
#include "tally_table.h"
#include "vector.h"

namespace {

// The tie-break in force for the sort under way.
tally_compare_func current_tie_break;

// Higher count first; equal counts by the tie-break applied to the keys.
int compare_entries(const void *a, const void *b) {
  // The sort passes pointers to the vector's slots, and each slot holds an entry pointer, hence
  // the double indirection.
  const tally_entry *x = *static_cast<tally_entry *const *>(a);
  const tally_entry *y = *static_cast<tally_entry *const *>(b);
  if (x->count != y->count) return x->count > y->count ? -1 : 1;
  if (current_tie_break != nullptr) return current_tie_break(x->key, y->key);
  return 0;
}

// The comparator takes only two slots, so the table's tie-break reaches it through the shared
// variable, which must be set before each sort.
void sort_top_list(tally_table *t) {
  current_tie_break = t->compare;
  vec_sort(t->top_list, compare_entries);
}

// Frees the entry only; the key belongs to whoever passed it in.
int free_entry(void *, void *, void *value) {
  std::free(value);
  return 0;
}

}  // namespace

tally_table *tally_table_new(uint32_t size, uint32_t top_list_size, hash_func hash,
                             tally_compare_func compare) {
  ALERT_CHECK(size);
  ALERT_CHECK(top_list_size);
  tally_table *tab = static_cast<tally_table *>(mem_calloc(sizeof(tally_table)));
  ALERT_CHECK(tab != NULL);
  tab->table = hash_new_func(size, hash, nullptr, __FILE__, __LINE__);
  ALERT_CHECK(tab->table);
  tab->top_list_size = top_list_size;
  tab->top_list = vec_new_func(__FILE__, __LINE__);
  tab->compare = compare;
  return tab;
}

uint32_t tally_table_add(tally_table *t, const void *key) {
  ALERT_CHECK(t != NULL);
  tally_entry *te = static_cast<tally_entry *>(hash_lookup(t->table, key));
  if (te != nullptr) {
    te->count++;
    // An unsigned count that wraps round would become 0, which this check catches.
    ALERT_CHECK(te->count != 0);
  } else {
    // Zeroed memory leaves in_top false, so a new entry goes through the admission test below.
    te = static_cast<tally_entry *>(mem_calloc(sizeof(tally_entry)));
    te->key = key;
    te->count = 1;
    hash_insert_func(t->table, key, te, __FILE__, __LINE__);
  }

  if (!te->in_top) {
    uint32_t n = vec_size(t->top_list);
    if (n < t->top_list_size) {
      vec_add(t->top_list, te);
      te->in_top = true;
    } else {
      // A full list: the newcomer takes the last place when it beats it.
      tally_entry *last = static_cast<tally_entry *>(vec_top(t->top_list));
      // A tie keeps the present holder: against a last count of 3, an entry at 3 stays out and one
      // at 4 gets in.
      if (last != nullptr && te->count > last->count) {
        // The displaced entry keeps its count in the hash table and may re-enter on a later add.
        last->in_top = false;
        vec_setAt(t->top_list, te, n - 1);
        te->in_top = true;
      }
      return te->count;
    }
  }
  sort_top_list(t);
  return te->count;
}

void *tally_table_top(tally_table *t) {
  ALERT_CHECK(t != NULL);
  tally_entry *te = static_cast<tally_entry *>(vec_elementAt(t->top_list, 0));
  return te != nullptr ? const_cast<void *>(te->key) : nullptr;
}

// Entries are freed through the hash table first; then both containers drop their dangling
// pointers. The table itself, its limit and its tie-break remain for reuse.
void tally_table_clear(tally_table *t) {
  if (t == nullptr) return;
  hash_foreach(t->table, nullptr, free_entry);
  hash_removeAll(t->table);
  vec_removeAll(t->top_list);
}
