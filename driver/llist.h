// llist: a doubly linked list of untyped pointers.  The list owns its
// nodes, never the elements.
#ifndef ZV_DRIVER_LLIST_H
#define ZV_DRIVER_LLIST_H

#include <cstdint>

struct vector;

struct llist_node {
  void *data;  // the element, owned by the caller
  llist_node *prev;
  llist_node *next;  // NULL at the ends
};

struct llist {
  uint32_t l_size;
  llist_node *l_head;  // NULL when empty
  llist_node *l_tail;
};

// Callback of the walks: a non-zero result stops the walk and is returned.
typedef int (*list_func)(void *context, void *element);
// Comparison of two elements, negative / zero / positive.
typedef int (*list_compare)(const void *a, const void *b);

// Bits of the walk mode of list_foreach_range.
enum : unsigned {
  LIST_WALK_BACKWARDS = 1,
  LIST_WALK_NODES = 2,  // pass the node instead of its element
};

llist *list_new(void);
void list_free(llist *list);
void list_clear(llist *list);
llist *list_copy(const llist *list);

llist_node *list_head(const llist *list);
llist_node *list_tail(const llist *list);
void *list_node_data(const llist_node *node);
void list_node_set_data(llist_node *node, void *data);
llist_node *list_node_next(const llist_node *node);
llist_node *list_node_prev(const llist_node *node);

llist_node *list_prepend(llist *list, void *element);
llist_node *list_append(llist *list, void *element);
llist_node *list_insert_before(llist *list, llist_node *node, void *element);
llist_node *list_insert_after(llist *list, llist_node *node, void *element);
// Unlinks and frees the node; returns its element.
void *list_remove(llist *list, llist_node *node);

// Splices every node of `other` before the head / after the tail and frees
// the other list record.
void list_prepend_list(llist *list, llist *other);
void list_append_list(llist *list, llist *other);
// Moves the nodes before / after the node into a new list.
llist *list_split_before(llist *list, llist_node *node);
llist *list_split_after(llist *list, llist_node *node);

uint32_t list_size(const llist *list);
bool list_is_empty(const llist *list);

int list_foreach(llist *list, void *context, list_func func);
int list_foreach_reverse(llist *list, void *context, list_func func);
int list_foreach_from(llist *list, llist_node *node, void *context, list_func func);
int list_foreach_back_from(llist *list, llist_node *node, void *context, list_func func);
// From `first` to `last` inclusive, wrapping round an end of the list when
// `last` lies the other way.
int list_foreach_range(llist *list, llist_node *first, llist_node *last, void *context,
                       list_func func, unsigned mode);

// Inserts each element of `other` into the sorted list before the first
// node whose element compares greater (compare(other element, list
// element) < 0), else at the tail; `other` is left unchanged.
void list_merge(llist *list, const llist *other, list_compare compare);
// Sorts the elements in place (not stable).
void list_sort(llist *list, list_compare compare);
// A new vector of the elements, head to tail.
vector *list_to_vector(const llist *list);

#endif
