// llist: the driver's doubly linked list.
#include "llist.h"

#include "vector.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Both links start NULL, so a new node is already a valid chain of one and can go to linkChain as
// its first and last node at once.
llist_node *newNode(void *element) { return new llist_node{element, nullptr, nullptr}; }

// Links a chain of `count` nodes from `first` to `last` between prev and
// next (either may be NULL for an end).
void linkChain(llist *list, llist_node *prev, llist_node *first, llist_node *last, llist_node *next,
               uint32_t count) {
  // Only the two outer links of the chain and the links of its neighbours change. The links inside
  // the chain are taken as they are, so the chain must already be joined from first to last.
  first->prev = prev;
  last->next = next;
  if (prev)
    prev->next = first;
  else
    list->l_head = first;
  if (next)
    next->prev = last;
  else
    list->l_tail = last;
  // The count is taken on trust. It must be the real number of nodes in the chain, because
  // list_size, the bound of list_foreach_range and the check in list_sort all rely on l_size.
  list->l_size += count;
}

}  // namespace

llist *list_new(void) { return new llist{0, nullptr, nullptr}; }

void list_clear(llist *list) {
  llist_node *n = list->l_head;
  while (n) {
    // The link is read before the delete, as the node's memory is gone afterwards.
    llist_node *next = n->next;
    delete n;
    n = next;
  }
  *list = llist{0, nullptr, nullptr};
}

void list_free(llist *list) {
  // NULL is accepted here but not by list_clear, which reads the head at once.
  if (!list) return;
  list_clear(list);
  delete list;
}

llist *list_copy(const llist *list) {
  llist *copy = list_new();
  // The copy has nodes of its own but shares the elements, so an element freed through one list
  // dangles in the other.
  for (llist_node *n = list->l_head; n; n = n->next) list_append(copy, n->data);
  return copy;
}

llist_node *list_head(const llist *list) { return list->l_head; }
llist_node *list_tail(const llist *list) { return list->l_tail; }
void *list_node_data(const llist_node *node) { return node->data; }
void list_node_set_data(llist_node *node, void *data) { node->data = data; }
llist_node *list_node_next(const llist_node *node) { return node->next; }
llist_node *list_node_prev(const llist_node *node) { return node->prev; }

llist_node *list_prepend(llist *list, void *element) {
  llist_node *n = newNode(element);
  linkChain(list, nullptr, n, n, list->l_head, 1);
  return n;
}

llist_node *list_append(llist *list, void *element) {
  llist_node *n = newNode(element);
  // On an empty list the tail is NULL, and linkChain then sets both head and tail to the new node.
  linkChain(list, list->l_tail, n, n, nullptr, 1);
  return n;
}

llist_node *list_insert_before(llist *list, llist_node *node, void *element) {
  llist_node *n = newNode(element);
  linkChain(list, node->prev, n, n, node, 1);
  return n;
}

llist_node *list_insert_after(llist *list, llist_node *node, void *element) {
  llist_node *n = newNode(element);
  linkChain(list, node, n, n, node->next, 1);
  return n;
}

void *list_remove(llist *list, llist_node *node) {
  // A missing neighbour means the node is at that end, so the head or tail moves instead. Removing
  // the only node sets both to NULL.
  if (node->prev)
    node->prev->next = node->next;
  else
    list->l_head = node->next;
  if (node->next)
    node->next->prev = node->prev;
  else
    list->l_tail = node->prev;
  --list->l_size;
  void *data = node->data;
  delete node;
  return data;
}

void list_prepend_list(llist *list, llist *other) {
  // An empty `other` has no first node for linkChain to write to, so it is only freed.
  if (other->l_head)
    linkChain(list, nullptr, other->l_head, other->l_tail, list->l_head, other->l_size);
  // Only the record goes. Its nodes now belong to `list`, so list_free here would destroy them.
  // The caller must not use `other` again.
  delete other;
}

void list_append_list(llist *list, llist *other) {
  if (other->l_head)
    linkChain(list, list->l_tail, other->l_head, other->l_tail, nullptr, other->l_size);
  delete other;
}

llist *list_split_before(llist *list, llist_node *node) {
  llist *front = list_new();
  // Nothing lies before the head, and node->prev, which is NULL there, could not serve as the new
  // tail below.
  if (node == list->l_head) return front;
  uint32_t moved = 0;
  // A node does not know its position, so the moved nodes are counted by walking. Splitting five
  // nodes before the third moves 2 and leaves 3. The node must be in this list, or the walk runs
  // off its end.
  for (llist_node *n = list->l_head; n != node; n = n->next) ++moved;
  front->l_head = list->l_head;
  front->l_tail = node->prev;
  front->l_tail->next = nullptr;
  front->l_size = moved;
  node->prev = nullptr;
  list->l_head = node;
  list->l_size -= moved;
  return front;
}

llist *list_split_after(llist *list, llist_node *node) {
  llist *back = list_new();
  if (node == list->l_tail) return back;
  uint32_t moved = 0;
  // Counts from the node's successor to the tail. Splitting five nodes after the second moves 3
  // and leaves 2.
  for (llist_node *n = node->next; n; n = n->next) ++moved;
  back->l_head = node->next;
  back->l_head->prev = nullptr;
  back->l_tail = list->l_tail;
  back->l_size = moved;
  node->next = nullptr;
  list->l_tail = node;
  list->l_size -= moved;
  return back;
}

uint32_t list_size(const llist *list) { return list->l_size; }
bool list_is_empty(const llist *list) { return list->l_size == 0; }

int list_foreach_from(llist *list, llist_node *node, void *context, list_func func) {
  for (llist_node *n = node; n;) {
    llist_node *next = n->next;  // the callback may free the element's node
    if (int r = func(context, n->data)) return r;
    n = next;
  }
  return 0;
}

int list_foreach_back_from(llist *list, llist_node *node, void *context, list_func func) {
  for (llist_node *n = node; n;) {
    // Read before the callback for the same reason as in the forward walk.
    llist_node *prev = n->prev;
    if (int r = func(context, n->data)) return r;
    n = prev;
  }
  return 0;
}

int list_foreach(llist *list, void *context, list_func func) {
  return list_foreach_from(list, list->l_head, context, func);
}

int list_foreach_reverse(llist *list, void *context, list_func func) {
  return list_foreach_back_from(list, list->l_tail, context, func);
}

int list_foreach_range(llist *list, llist_node *first, llist_node *last, void *context,
                       list_func func, unsigned mode) {
  bool backwards = (mode & LIST_WALK_BACKWARDS) != 0;
  bool nodes = (mode & LIST_WALK_NODES) != 0;
  // A walk never visits more nodes than the list holds, so a `last` that is
  // not in the list cannot make it run for ever.
  llist_node *n = first;
  for (uint32_t visited = 0; n && visited < list->l_size; ++visited) {
    llist_node *step = backwards ? n->prev : n->next;
    // Stepping past an end goes on at the other one. In a list of four, a forward walk from the
    // third node to the first visits the third, fourth and first.
    if (!step) step = backwards ? list->l_tail : list->l_head;
    if (int r = func(context, nodes ? static_cast<void *>(n) : n->data)) return r;
    if (n == last) break;
    n = step;
  }
  return 0;
}

void list_merge(llist *list, const llist *other, list_compare compare) {
  // The search starts again at the head for each element, so `other` need not be sorted. Equal
  // elements are passed over, so a new 3 merged into 1, 3, 5 lands after the old 3.
  for (llist_node *o = other->l_head; o; o = o->next) {
    llist_node *n = list->l_head;
    while (n && compare(o->data, n->data) >= 0) n = n->next;
    if (n)
      list_insert_before(list, n, o->data);
    else
      list_append(list, o->data);
  }
}

void list_sort(llist *list, list_compare compare) {
  if (list->l_size < 2) return;
  std::vector<void *> elements;
  for (llist_node *n = list->l_head; n; n = n->next) elements.push_back(n->data);
  // A count that differs from l_size means the list's links or its size are corrupt, so the
  // program stops instead of sorting it.
  if (elements.size() != list->l_size) {
    fprintf(stderr, "assertion failure: vec_size(v) == l->l_size\n");
    abort();
  }
  std::sort(elements.begin(), elements.end(),
            [compare](void *a, void *b) { return compare(a, b) < 0; });
  size_t i = 0;
  // The nodes keep their places and only their data pointers change. A node pointer held by a
  // caller stays valid but may refer to another element after the sort.
  for (llist_node *n = list->l_head; n; n = n->next) n->data = elements[i++];
}

vector *list_to_vector(const llist *list) {
  vector *v = vec_new();
  for (llist_node *n = list->l_head; n; n = n->next) vec_add(v, n->data);
  return v;
}
