// Directed graphs whose arcs carry a kind, so that one graph can be walked
// along different kinds of arcs (call graphs, module graphs, containment).
#ifndef ZV_DAG_H
#define ZV_DAG_H

#include <cstdint>

struct vector;
struct set;
struct dag_node;

// Orders two nodes (the targets of two arcs): negative, 0 or positive.
typedef int (*dag_node_compare)(const dag_node *a, const dag_node *b);

// One graph.
struct dag_universe {
  vector *du_nodes;            // the nodes, in creation order
  uint32_t du_changed;         // set whenever an arc or node is added or removed
  dag_node_compare du_arcCmp;  // optional order of arcs by their targets
};

// Node flag and mark bits.
enum : uint32_t {
  DAG_ON_CYCLE = 0x8000,  // dn_flags: the node was found on a cycle
  DAG_ON_PATH = 0x8000,   // dn_mark: the node is on the current cycle-search path
};

struct dag_node {
  void *dn_data;       // the user's pointer
  vector *dn_arcs;     // outgoing dag_arc records
  uint32_t dn_level;   // depth from the last ordering walk
  uint32_t dn_flags;   // DAG_ON_CYCLE; other bits are the users'
  uint32_t dn_inarcs;  // number of arcs pointing at the node
  dag_universe *dn_universe;
  uint32_t dn_mark;  // DAG_ON_PATH during dag_find_cycle
  set *dn_reachSet;  // cached reach set (dropped with the order)
  uint32_t dn_reachMask;
  vector *dn_order;  // cached order
  uint32_t dn_orderMask;
  uint32_t dn_orderDir;
  uint32_t dn_serial;    // process-wide creation number, from 1
  uint32_t dn_indegree;  // working count of the ordering
  uint8_t dn_state;      // bit 1: arcs sorted; bit 2: visited by a level raise
};

struct dag_arc {
  dag_node *target;
  dag_node *source;
  uint32_t kind;  // tested against masks: kind & mask == mask
  uint32_t subkind;
  uint32_t flags;
};

dag_universe *dag_new_universe(dag_node_compare compare);
// Frees the graph with every node, arc and cache (NULL: nothing).
void dag_free_universe(dag_universe *graph);
vector *dag_universe_nodes(dag_universe *graph);
dag_node *dag_new_node(dag_universe *graph, void *data);
// Removes the node from its graph and frees it with its arcs and caches;
// arcs of other nodes that point at it are the caller's business.
void dag_delete_node(dag_node *node);

// Adds an arc; 1 when a new arc was made, 0 when an arc with the same
// target, subkind and kind existed (its flags gain the new flags).
int dag_add_arc(dag_node *source, dag_node *target, uint32_t subkind, uint32_t kind,
                uint32_t flags);
// Removes the last such arc; 1 when one was removed, else 0.
int dag_remove_arc(dag_node *source, dag_node *target, uint32_t subkind, uint32_t kind);
// Frees every arc of every node of the graph.
void dag_clear_arcs(dag_universe *graph);

// A new vector of the targets of the node's matching arcs, in arc order.
vector *dag_successors(dag_node *node, uint32_t mask);
// True when a cycle is reachable from the node along matching arcs; marks
// the nodes met again on the search path with DAG_ON_CYCLE and, with a path
// vector, leaves in it the arcs from the node into the first cycle found.
bool dag_find_cycle(dag_node *node, uint32_t mask, vector *path);
// A new vector of the nodes reachable from the node along matching arcs,
// the node itself first, in topological order (cycles included) for
// direction 1 and in the reverse order otherwise.
vector *dag_reachable(dag_node *node, uint32_t direction, uint32_t mask);
// The ordering behind dag_reachable (a new vector, direction 1, not cached).
vector *dag_order_from(dag_node *start, uint32_t mask);

#endif
