// Directed graphs: arcs, orders, cycles and cached orders.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

#include "capture.h"
#include "dag.h"
#include "vector.h"

namespace {

// A graph of a test goes with its nodes and their arcs.
void freeGraph(dag_universe *u) { dag_free_universe(u); }

// Builds graphs from node names: arc() creates missing nodes on the way, so the order of the calls
// also settles the order of creation, on which the expected sequences depend.
class DagGraph : public MessageCapture {
 protected:
  dag_universe *g = nullptr;
  std::map<std::string, dag_node *> nodes;

  void SetUp() override {
    MessageCapture::SetUp();
    g = dag_new_universe(nullptr);
  }

  void TearDown() override {
    freeGraph(g);
    MessageCapture::TearDown();
  }

  dag_node *node(const char *name) {
    auto it = nodes.find(name);
    if (it != nodes.end()) return it->second;
    // The universe keeps the pointer as the data of the node, and names() reads it back later, so
    // the name must outlive the graph. String literals do.
    return nodes[name] = dag_new_node(g, const_cast<char *>(name));
  }

  // Returns 1 if a new arc was made and 0 if it was there already.
  int arc(const char *from, const char *to, uint32_t kind = 1, uint32_t flags = 0) {
    return dag_add_arc(node(from), node(to), 0, kind, flags);
  }

  // The node names of a vector of nodes, and the vector freed.
  static std::string names(vector *v) {
    std::string s;
    for (uint32_t i = 0; i < vec_size(v); i++) {
      if (!s.empty()) s += ",";
      s += static_cast<const char *>(static_cast<dag_node *>(vec_elementAt(v, i))->dn_data);
    }
    vec_destroy(v);
    return s;
  }

  // Direction 0 still follows the arcs out of the start node; only the resulting order is turned
  // round, with targets before sources.
  std::string reachable(const char *from, uint32_t direction = 1, uint32_t mask = 1) {
    return names(dag_reachable(node(from), direction, mask));
  }
};

TEST_F(DagGraph, OrdersInBothDirections) {
  arc("A", "B");
  arc("A", "C");
  arc("B", "C");
  EXPECT_EQ(reachable("A", 1), "A,B,C");
  EXPECT_EQ(node("A")->dn_level, 1u);
  // C can be reached directly, but the path over B is longer: A is 1, B is 2, C is 3.
  EXPECT_EQ(node("C")->dn_level, 3u) << "levels follow the longest path";
  EXPECT_EQ(reachable("A", 0), "C,B,A");
  EXPECT_EQ(reachable("B", 1), "B,C");
  EXPECT_EQ(node("C")->dn_level, 2u) << "levels are those of the last walk";
}

TEST_F(DagGraph, CycleNodesPlacedOnce) {
  arc("S", "A");
  arc("A", "B");
  arc("B", "A");
  std::string order = reachable("S");
  EXPECT_EQ(order.substr(0, 1), "S");
  std::string sorted = order;
  std::sort(sorted.begin(), sorted.end());
  // Commas sort before letters, so this text proves that each node occurs once without fixing the
  // order inside the cycle.
  EXPECT_EQ(sorted, ",,ABS") << order;
}

TEST_F(DagGraph, RepeatedArcOnlyGainsFlags) {
  EXPECT_EQ(arc("A", "B", 1, 1), 1);
  // The kind is the same, so no second arc is made; the flags are joined, 1 | 2 = 3.
  EXPECT_EQ(arc("A", "B", 1, 2), 0);
  EXPECT_EQ(node("B")->dn_inarcs, 1u);
  ASSERT_EQ(vec_size(node("A")->dn_arcs), 1u);
  auto *a = static_cast<dag_arc *>(vec_elementAt(node("A")->dn_arcs, 0));
  EXPECT_EQ(a->flags, 3u);
  EXPECT_EQ(a->source, node("A"));
  EXPECT_EQ(dag_add_arc(node("A"), node("B"), 1, 1, 0), 1) << "another subkind is another arc";
  EXPECT_EQ(node("B")->dn_inarcs, 2u);
}

TEST_F(DagGraph, FindsCycleWithPathIntoIt) {
  arc("S", "A");
  arc("A", "B");
  arc("B", "A");
  vector *path = vec_new();
  // The path holds the lead-in arc from S as well as the two arcs of the cycle, while the flag is
  // set on cycle nodes and not on S.
  EXPECT_TRUE(dag_find_cycle(node("S"), 1, path));
  EXPECT_TRUE(node("A")->dn_flags & DAG_ON_CYCLE);
  EXPECT_FALSE(node("S")->dn_flags & DAG_ON_CYCLE);
  ASSERT_EQ(vec_size(path), 3u);
  const char *expected[][2] = {{"S", "A"}, {"A", "B"}, {"B", "A"}};
  for (uint32_t i = 0; i < 3; i++) {
    auto *a = static_cast<dag_arc *>(vec_elementAt(path, i));
    EXPECT_EQ(a->source, node(expected[i][0])) << i;
    EXPECT_EQ(a->target, node(expected[i][1])) << i;
  }
  vec_destroy(path);
  EXPECT_EQ(node("A")->dn_mark & DAG_ON_PATH, 0u) << "marks are cleared after the search";
}

TEST_F(DagGraph, NoCycleInDiamond) {
  arc("A", "B");
  arc("A", "C");
  arc("B", "D");
  arc("C", "D");
  vector *path = vec_new();
  EXPECT_FALSE(dag_find_cycle(node("A"), 1, path));
  EXPECT_EQ(vec_size(path), 0u);
  vec_destroy(path);
  // D has to wait for both B and C. These become ready together, C is taken first, then B, and
  // only then D.
  EXPECT_EQ(reachable("A"), "A,C,B,D");
}

TEST_F(DagGraph, MaskSelectsArcs) {
  arc("A", "B", 1);
  arc("A", "C", 3);
  arc("C", "D", 2);
  arc("C", "E", 3);
  EXPECT_EQ(names(dag_successors(node("A"), 1)), "B,C");
  EXPECT_EQ(names(dag_successors(node("A"), 2)), "C");
  // An arc is followed if its kind has all the bits of the mask. Mask 2 admits the kinds 2 and 3;
  // mask 3 admits kind 3 alone, which loses D.
  EXPECT_EQ(reachable("A", 1, 2), "A,C,E,D");
  EXPECT_EQ(reachable("A", 1, 3), "A,C,E");
  // Closes the ring A, C, E with an arc of kind 2: a cycle under mask 2, but not under mask 3.
  arc("E", "A", 2);
  EXPECT_FALSE(dag_find_cycle(node("A"), 3, nullptr))
      << "an arc lacking a mask bit is not followed";
  EXPECT_TRUE(dag_find_cycle(node("A"), 2, nullptr));
}

TEST_F(DagGraph, ArcOrderFollowsCompareThenSerial) {
  arc("A", "B");
  arc("A", "C");
  // Both targets become ready at once; the one sorted last is taken first.
  EXPECT_EQ(reachable("A"), "A,C,B");

  // Sorts higher serials first, which puts B last among the targets and therefore first in the
  // result.
  dag_universe *reversed = dag_new_universe([](const dag_node *a, const dag_node *b) {
    return a->dn_serial > b->dn_serial ? -1 : a->dn_serial < b->dn_serial ? 1 : 0;
  });
  dag_node *a = dag_new_node(reversed, const_cast<char *>("A"));
  dag_node *b = dag_new_node(reversed, const_cast<char *>("B"));
  dag_node *c = dag_new_node(reversed, const_cast<char *>("C"));
  dag_add_arc(a, b, 0, 1, 0);
  dag_add_arc(a, c, 0, 1, 0);
  EXPECT_EQ(names(dag_reachable(a, 1, 1)), "A,B,C");
  freeGraph(reversed);
}

TEST_F(DagGraph, CachedOrderFollowsChanges) {
  arc("A", "B");
  vector *first = dag_reachable(node("A"), 1, 1);
  vector *second = dag_reachable(node("A"), 1, 1);
  EXPECT_NE(first, second) << "every result is a new vector";
  EXPECT_EQ(names(first), names(second));

  // The order for A has been computed already, so a new arc further down must make it out of date.
  arc("B", "C");
  EXPECT_EQ(reachable("A"), "A,B,C");
  EXPECT_EQ(dag_remove_arc(node("B"), node("C"), 0, 1), 1);
  EXPECT_EQ(dag_remove_arc(node("B"), node("C"), 0, 1), 0);
  EXPECT_EQ(node("C")->dn_inarcs, 0u);
  EXPECT_EQ(reachable("A"), "A,B");

  dag_clear_arcs(g);
  EXPECT_EQ(reachable("A"), "A");
  EXPECT_EQ(node("B")->dn_inarcs, 0u);
  EXPECT_EQ(names(dag_successors(node("A"), 0)), "");
}

TEST_F(DagGraph, DeletedNodeLeavesUniverse) {
  dag_node *a = node("A");
  dag_node *b = node("B");
  EXPECT_LT(a->dn_serial, b->dn_serial);
  EXPECT_EQ(vec_size(dag_universe_nodes(g)), 2u);
  arc("B", "A");
  dag_delete_node(b);
  // The map would otherwise go on handing out the pointer of the deleted node.
  nodes.erase("B");
  EXPECT_EQ(vec_size(dag_universe_nodes(g)), 1u);
  EXPECT_EQ(vec_elementAt(dag_universe_nodes(g), 0), a);
}

TEST_F(DagGraph, MixedUniversesReported) {
  dag_universe *other = dag_new_universe(nullptr);
  dag_node *x = dag_new_node(other, const_cast<char *>("X"));
  EXPECT_EQ(dag_add_arc(node("A"), x, 0, 1, 0), 1) << "the arc is still made";
  EXPECT_EQ(count("attempt to mix DAG universes"), 1u) << all();
  // Removed before the other universe is freed, so that A keeps no arc to a node that is gone.
  EXPECT_EQ(dag_remove_arc(node("A"), x, 0, 1), 1);
  EXPECT_EQ(count("attempt to mix DAG universes"), 2u) << all();
  freeGraph(other);
}

}  // namespace
