// Directed graphs with kinds of arcs: insertion and removal, ordering of the
// nodes reachable from a node (topological, coping with cycles), cycle
// detection with the path into the cycle, successor lists, cached orders.
#include "dag.h"

#include <cstdlib>

#include "alert.h"
#include "osdep.h"
#include "set.h"
#include "vector.h"

// Stores directed graphs as arc records owned by their source nodes and turns them into ordered
// node lists. Adding or removing arcs or nodes sets du_changed on the graph; dag_reachable checks
// that flag, drops every cached order of the graph and has dag_order_from build a new one. The
// ordering walk collects nodes, counts the arcs into them and places a node once its count falls
// to zero, breaking a tie of cycles by level. Marks, levels and counts of a walk live in the nodes
// themselves, so walks over the same nodes must not overlap, not even from a compare callback.
enum : uint8_t {
  STATE_SORTED = 1,   // the node's arcs are in arc order
  STATE_RAISING = 2,  // the node is the source of a level raise under way
};

// Marks of the ordering walk, kept in dn_mark beside DAG_ON_PATH.
enum : uint32_t {
  MARK_PLACED = 1,
  // Set when the walk collects a node and kept after it is placed, so it means "already reached";
  // MARK_PLACED tells whether the node is still waiting.
  MARK_REMAINING = 2,
};

// Serials settle ties in both compare functions, so orders follow creation and not memory
// addresses.
static uint32_t dag_serial = 0;

// All bits of the mask must be present: kind 7 matches mask 3, kind 1 does not, and mask 0 matches
// every arc.
static bool matches(const dag_arc *arc, uint32_t mask) { return (arc->kind & mask) == mask; }

dag_universe *dag_new_universe(dag_node_compare compare) {
  dag_universe *g = static_cast<dag_universe *>(mem_calloc(sizeof(dag_universe)));
  g->du_nodes = vec_new();
  g->du_arcCmp = compare;
  return g;
}

vector *dag_universe_nodes(dag_universe *graph) { return graph->du_nodes; }

static void drop_caches(dag_node *n);
static void free_node(dag_node *node);

void dag_free_universe(dag_universe *graph) {
  if (!graph) return;
  // Calls free_node and not dag_delete_node, which would shrink du_nodes during the loop. The
  // users' dn_data is left alone.
  for (uint32_t i = 0; i < vec_size(graph->du_nodes); i++)
    free_node(static_cast<dag_node *>(vec_elementAt(graph->du_nodes, i)));
  vec_destroy(graph->du_nodes);
  free(graph);
}

dag_node *dag_new_node(dag_universe *graph, void *data) {
  dag_node *n = static_cast<dag_node *>(mem_calloc(sizeof(dag_node)));
  n->dn_data = data;
  n->dn_arcs = vec_new();
  n->dn_universe = graph;
  n->dn_serial = ++dag_serial;
  vec_add(graph->du_nodes, n);
  graph->du_changed = 1;
  return n;
}

static void drop_caches(dag_node *n) {
  vec_destroy(n->dn_order);
  n->dn_order = nullptr;
  set_destroy(n->dn_reachSet);
  n->dn_reachSet = nullptr;
}

// The node with its arcs and caches.
static void free_node(dag_node *node) {
  for (uint32_t i = 0; i < vec_size(node->dn_arcs); i++) free(vec_elementAt(node->dn_arcs, i));
  vec_destroy(node->dn_arcs);
  drop_caches(node);
  free(node);
}

void dag_delete_node(dag_node *node) {
  dag_universe *g = node->dn_universe;
  vec_remove(g->du_nodes, node);
  // Cached orders of other nodes may still hold this pointer; the flag makes dag_reachable drop
  // them before it uses one.
  g->du_changed = 1;
  free_node(node);
}

// Both ends must share a graph because a change is recorded only in the source's universe, and
// only that graph's caches are dropped.
static void check_universes(const dag_node *source, const dag_node *target) {
  if (source->dn_universe != target->dn_universe) alert_plain("attempt to mix DAG universes");
}

int dag_add_arc(dag_node *source, dag_node *target, uint32_t subkind, uint32_t kind,
                uint32_t flags) {
  check_universes(source, target);
  for (uint32_t i = 0; i < vec_size(source->dn_arcs); i++) {
    dag_arc *a = static_cast<dag_arc *>(vec_elementAt(source->dn_arcs, i));
    if (a->target == target && a->subkind == subkind && a->kind == kind) {
      // Neither the arc order nor the cached orders depend on flags, so no cache or sorted bit is
      // reset here.
      a->flags |= flags;
      return 0;
    }
  }
  dag_arc *a = static_cast<dag_arc *>(mem_calloc(sizeof(dag_arc)));
  a->target = target;
  a->source = source;
  a->kind = kind;
  a->subkind = subkind;
  a->flags = flags;
  vec_add(source->dn_arcs, a);
  target->dn_inarcs++;
  source->dn_universe->du_changed = 1;
  // The new arc sits at the end, whatever its rank, so the next walk has to sort again.
  source->dn_state &= static_cast<uint8_t>(~STATE_SORTED);
  return 1;
}

int dag_remove_arc(dag_node *source, dag_node *target, uint32_t subkind, uint32_t kind) {
  check_universes(source, target);
  for (uint32_t i = vec_size(source->dn_arcs); i-- > 0;) {
    dag_arc *a = static_cast<dag_arc *>(vec_elementAt(source->dn_arcs, i));
    if (a->target == target && a->subkind == subkind && a->kind == kind) {
      vec_removeAt(source->dn_arcs, i);
      free(a);
      if (target->dn_inarcs > 0) target->dn_inarcs--;
      source->dn_universe->du_changed = 1;
      source->dn_state &= static_cast<uint8_t>(~STATE_SORTED);
      return 1;
    }
  }
  return 0;
}

void dag_clear_arcs(dag_universe *graph) {
  for (uint32_t i = 0; i < vec_size(graph->du_nodes); i++) {
    dag_node *n = static_cast<dag_node *>(vec_elementAt(graph->du_nodes, i));
    for (uint32_t j = 0; j < vec_size(n->dn_arcs); j++) free(vec_elementAt(n->dn_arcs, j));
    vec_removeAll(n->dn_arcs);
    n->dn_state = 0;
    n->dn_inarcs = 0;
  }
  // The cached orders describe arcs that no longer exist.
  graph->du_changed = 1;
}

// Does not sort: targets come in the present sequence of dn_arcs. A target joined by two matching
// arcs of different subkind appears twice.
vector *dag_successors(dag_node *node, uint32_t mask) {
  vector *out = vec_new();
  for (uint32_t i = 0; i < vec_size(node->dn_arcs); i++) {
    dag_arc *a = static_cast<dag_arc *>(vec_elementAt(node->dn_arcs, i));
    if (matches(a, mask)) vec_add(out, a->target);
  }
  return out;
}

bool dag_find_cycle(dag_node *node, uint32_t mask, vector *path) {
  if (node->dn_mark & DAG_ON_PATH) {
    node->dn_flags |= DAG_ON_CYCLE;
    return true;
  }
  node->dn_mark |= DAG_ON_PATH;
  bool found = false;
  for (uint32_t i = 0; i < vec_size(node->dn_arcs); i++) {
    dag_arc *a = static_cast<dag_arc *>(vec_elementAt(node->dn_arcs, i));
    if (!matches(a, mask)) continue;
    if (dag_find_cycle(a->target, mask, path)) {
      if (!found && path != nullptr) vec_insert(path, a, 0);
      found = true;
    }
  }
  // Only nodes on the current path stay marked. With arcs A-B, A-C, B-D and C-D, D is entered
  // twice, yet no cycle is reported.
  node->dn_mark &= ~DAG_ON_PATH;
  return found;
}

// ---------------------------------------------------------------------------
// Ordering
// ---------------------------------------------------------------------------

static dag_node_compare sort_compare;  // the graph's callback during a sort

static int compare_arcs(const void *pa, const void *pb) {
  const dag_arc *a = *static_cast<dag_arc *const *>(pa);
  const dag_arc *b = *static_cast<dag_arc *const *>(pb);
  if (sort_compare != nullptr) {
    int d = sort_compare(a->target, b->target);
    if (d != 0) return d;
  }
  // dag_add_arc refuses a second arc with equal target, subkind and kind, so these tie-breaks
  // never leave two distinct arcs equal and the result does not hang on how the sort treats ties.
  if (a->target->dn_serial != b->target->dn_serial)
    return a->target->dn_serial < b->target->dn_serial ? -1 : 1;
  if (a->subkind != b->subkind) return a->subkind < b->subkind ? -1 : 1;
  if (a->kind != b->kind) return a->kind < b->kind ? -1 : 1;
  return 0;
}

// The comparator receives only two elements, so the graph's callback reaches it through
// sort_compare. Arcs are sorted again only after an arc change, not when data the callback reads
// has changed.
static void sort_arcs(dag_node *n) {
  if (n->dn_state & STATE_SORTED) return;
  sort_compare = n->dn_universe->du_arcCmp;
  vec_sort(n->dn_arcs, compare_arcs);
  sort_compare = nullptr;
  n->dn_state |= STATE_SORTED;
}

// Raises the target's level along one arc; in cycle mode the raise runs on
// through the target's arcs, stopped by sources already being visited.
static void raise_level(dag_node *source, dag_node *target, uint32_t mask, bool cycleMode) {
  if (!cycleMode) {
    if (target->dn_level < source->dn_level + 1) target->dn_level = source->dn_level + 1;
    return;
  }
  // Ends the recursion on a cycle. With A and B at level 1 and arcs both ways, raising from A sets
  // B to 2, then A to 3, and stops here because A is still raising.
  if (source->dn_state & STATE_RAISING) return;
  if (target->dn_level > source->dn_level) return;
  target->dn_level = source->dn_level + 1;
  source->dn_state |= STATE_RAISING;
  for (uint32_t i = 0; i < vec_size(target->dn_arcs); i++) {
    dag_arc *a = static_cast<dag_arc *>(vec_elementAt(target->dn_arcs, i));
    if (matches(a, mask)) raise_level(target, a->target, mask, true);
  }
  source->dn_state &= static_cast<uint8_t>(~STATE_RAISING);
}

// The best candidate goes last, where vec_pop takes it: of level 3, level 1 serial 7 and level 1
// serial 2, the last one is popped first.
static int compare_remaining(const void *pa, const void *pb) {
  const dag_node *a = *static_cast<dag_node *const *>(pa);
  const dag_node *b = *static_cast<dag_node *const *>(pb);
  if (a->dn_level != b->dn_level) return a->dn_level > b->dn_level ? -1 : 1;  // descending level
  if (a->dn_serial != b->dn_serial)
    return a->dn_serial > b->dn_serial ? -1 : 1;  // then descending serial
  return 0;
}

vector *dag_order_from(dag_node *start, uint32_t mask) {
  // 1. Reach: every node reachable along matching arcs.
  vector *reached = vec_new();
  start->dn_indegree = 0;
  start->dn_level = 1;
  // Assigned, not or-ed, so a stale mark cannot make the node look placed.
  start->dn_mark = MARK_REMAINING;
  vec_add(reached, start);
  // The vector grows while it is scanned, which makes it the work list as well as the result of
  // this step.
  for (uint32_t i = 0; i < vec_size(reached); i++) {
    dag_node *n = static_cast<dag_node *>(vec_elementAt(reached, i));
    sort_arcs(n);
    for (uint32_t j = 0; j < vec_size(n->dn_arcs); j++) {
      dag_arc *a = static_cast<dag_arc *>(vec_elementAt(n->dn_arcs, j));
      if (!matches(a, mask) || (a->target->dn_mark & MARK_REMAINING)) continue;
      dag_node *t = a->target;
      t->dn_indegree = 0;
      t->dn_level = 1;
      t->dn_mark = MARK_REMAINING;
      vec_add(reached, t);
    }
  }

  // 2. Count the matching arcs into every collected node.
  for (uint32_t i = 0; i < vec_size(reached); i++) {
    dag_node *n = static_cast<dag_node *>(vec_elementAt(reached, i));
    for (uint32_t j = 0; j < vec_size(n->dn_arcs); j++) {
      dag_arc *a = static_cast<dag_arc *>(vec_elementAt(n->dn_arcs, j));
      if (matches(a, mask)) a->target->dn_indegree++;
    }
  }

  // 3.-5. Place ready nodes; a cycle makes the lowest remaining node ready.
  vector *result = vec_new();
  vector *ready = vec_new();
  vector *remaining = nullptr;  // sorted once, at the first cycle
  bool cycleMode = false;
  uint32_t left = vec_size(reached);
  vec_add(ready, start);
  while (left > 0) {
    if (vec_size(ready) == 0) {
      if (remaining == nullptr) {
        remaining = vec_new();
        for (uint32_t i = 0; i < vec_size(reached); i++) {
          dag_node *n = static_cast<dag_node *>(vec_elementAt(reached, i));
          if (!(n->dn_mark & MARK_PLACED)) vec_add(remaining, n);
        }
        vec_sort(remaining, compare_remaining);
      }
      // Skips nodes placed since the sort. While left is above zero, an unplaced node must still
      // be in here, so the pop below finds one.
      while (vec_size(remaining) > 0 &&
             (static_cast<dag_node *>(vec_top(remaining))->dn_mark & MARK_PLACED))
        vec_pop(remaining);
      vec_add(ready, vec_pop(remaining));
      cycleMode = true;
    }
    dag_node *n = static_cast<dag_node *>(vec_pop(ready));
    // A node forced out of a cycle, or a start node with arcs leading back to it, can become ready
    // again when its count later reaches zero.
    if (n->dn_mark & MARK_PLACED) continue;
    n->dn_mark |= MARK_PLACED;
    left--;
    vec_add(result, n);
    for (uint32_t j = 0; j < vec_size(n->dn_arcs); j++) {
      dag_arc *a = static_cast<dag_arc *>(vec_elementAt(n->dn_arcs, j));
      if (!matches(a, mask) || a->target->dn_indegree == 0) continue;
      a->target->dn_indegree--;
      raise_level(n, a->target, mask, cycleMode);
      // For S-A, S-B and A-B the counts are A 1 and B 2: placing S frees A only, placing A frees
      // B, giving S, A, B.
      if (a->target->dn_indegree == 0) vec_add(ready, a->target);
    }
  }

  // A leftover MARK_REMAINING would make the next walk take the node for one already collected.
  for (uint32_t i = 0; i < vec_size(reached); i++)
    static_cast<dag_node *>(vec_elementAt(reached, i))->dn_mark &= ~(MARK_PLACED | MARK_REMAINING);
  vec_destroy(remaining);
  vec_destroy(ready);
  vec_destroy(reached);
  return result;
}

vector *dag_reachable(dag_node *node, uint32_t direction, uint32_t mask) {
  dag_universe *g = node->dn_universe;
  if (g->du_changed) {
    for (uint32_t i = 0; i < vec_size(g->du_nodes); i++)
      drop_caches(static_cast<dag_node *>(vec_elementAt(g->du_nodes, i)));
    g->du_changed = 0;
  }
  // Each node caches one order only, so switching between masks or directions rebuilds it every
  // time. A cache hit runs no walk and leaves dn_level as the latest walk set it.
  if (node->dn_order == nullptr || node->dn_orderMask != mask || node->dn_orderDir != direction) {
    vec_destroy(node->dn_order);
    vector *order = dag_order_from(node, mask);
    if (direction != 1) {
      vector *reversed = vec_new();
      for (uint32_t i = vec_size(order); i-- > 0;) vec_add(reversed, vec_elementAt(order, i));
      vec_destroy(order);
      order = reversed;
    }
    node->dn_order = order;
    node->dn_orderMask = mask;
    node->dn_orderDir = direction;
  }
  // The caller gets a copy and may change or destroy it without touching the cache.
  return vec_copy(node->dn_order);
}
