// Unit tests of the vector: growth, the element operations, nested
// iterations and how changes move open iterations.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "elements.h"
#include "vector.h"

namespace {

// The caller owns the result and has to destroy it. Filling goes through vec_add, so up to ten
// elements sit in a store of capacity 10, and tests that look at slots behind the end depend on
// that spare room.
vector *make(std::initializer_list<uintptr_t> elements) {
  vector *v = vec_new();
  for (uintptr_t e : elements) vec_add(v, P(e));
  return v;
}

// Every element the iteration returns from here to its end.
std::vector<uintptr_t> drain(vector *v) {
  // Continues the innermost open iteration, so one must be open. When vec_iterHasNext gives 0,
  // vec_iterDone closes that iteration, and a second drain then goes on with the one around it.
  // The end is taken from vec_iterHasNext and not from a null element, since null can be a stored
  // element.
  std::vector<uintptr_t> out;
  while (vec_iterDone(v, vec_iterHasNext(v))) out.push_back(N(vec_iterNext(v)));
  return out;
}

TEST(Vector, StoreIsCreatedByTheFirstAppendAndDoubles) {
  vector *v = vec_new();
  EXPECT_EQ(v->data, nullptr);
  EXPECT_EQ(v->capacity, 0u);
  std::vector<uint32_t> capacities;
  // Entry i of capacities is the capacity after i + 1 appends, so the changes show at indexes 10,
  // 20 and 40, with the 11th, 21st and 41st append. 41 is the smallest count that reaches 80.
  for (uintptr_t i = 0; i < 41; i++) {
    EXPECT_EQ(vec_add(v, P(i + 1)), i);
    capacities.push_back(v->capacity);
  }
  EXPECT_EQ(capacities[0], 10u);
  EXPECT_EQ(capacities[9], 10u);
  EXPECT_EQ(capacities[10], 20u);
  EXPECT_EQ(capacities[20], 40u);
  EXPECT_EQ(capacities[40], 80u);
  // Reading everything back after three enlargements shows that the elements moved along with the
  // store.
  for (uintptr_t i = 0; i < 41; i++) EXPECT_EQ(N(vec_elementAt(v, i)), i + 1);
  vec_destroy(v);
}

TEST(Vector, GrowthFromTheInitialCapacity) {
  struct Case {
    uint32_t initial;
    std::vector<uint32_t> capacities;  // after 1, 2, ... appends
  };
  // The store grows when an append finds it full. Starting at 3, the 4th append makes it 6 and the
  // 7th makes it 12; starting at 1, the 5th append already reaches 8.
  const Case cases[] = {
      {3, {3, 3, 3, 6, 6, 6, 12}},
      {1, {1, 2, 4, 4, 8}},
      // A vector created with capacity 0 grows as a default one.
      {0, {10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 20}},
  };
  for (const Case &c : cases) {
    vector *v = vec_newSized(c.initial);
    for (uint32_t expected : c.capacities) {
      vec_add(v, P(1));
      EXPECT_EQ(v->capacity, expected) << "initial " << c.initial << " size " << v->size;
    }
    vec_destroy(v);
  }
}

TEST(Vector, SetAtBeyondTheEndGrowsAndFillsWithNone) {
  vector *v = vec_new();
  vec_setAt(v, P(7), 25);
  EXPECT_EQ(vec_size(v), 26u);
  // Index 25 needs 26 slots, and doubling goes 10, 20, 40 until they fit.
  EXPECT_EQ(v->capacity, 40u);
  for (uint32_t i = 0; i < 25; i++) EXPECT_EQ(vec_elementAt(v, i), nullptr);
  EXPECT_EQ(N(vec_elementAt(v, 25)), 7u);
  // A store inside the vector replaces the element and leaves the size alone.
  vec_setAt(v, P(8), 3);
  EXPECT_EQ(vec_size(v), 26u);
  EXPECT_EQ(N(vec_elementAt(v, 3)), 8u);
  vec_destroy(v);
}

TEST(Vector, SetAtBeyondTheEndAfterShrinkingFillsWithNone) {
  // Shrinking leaves the old elements in their slots; a store beyond the
  // end must not bring them back as elements.
  struct Case {
    const char *name;
    void (*shrink)(vector *);
    std::vector<uintptr_t> expected;  // after vec_setAt(v, 9, 5)
  };
  // A 0 in the expected lists is a null element. After two pops the size is 2 while 3 and 4 still
  // lie in slots 2 and 3; storing at index 5 makes slots 2 to 4 elements again, and they must read
  // as null. Index 5 fits the capacity of 10, so no fresh store can hide leftovers.
  const Case cases[] = {
      {"pop",
       [](vector *v) {
         vec_pop(v);
         vec_pop(v);
       },
       {1, 2, 0, 0, 0, 9}},
      {"removeAll", [](vector *v) { vec_removeAll(v); }, {0, 0, 0, 0, 0, 9}},
      {"removeAt", [](vector *v) { vec_removeAt(v, 0); }, {2, 3, 4, 0, 0, 9}},
  };
  for (const Case &c : cases) {
    vector *v = make({1, 2, 3, 4});
    c.shrink(v);
    vec_setAt(v, P(9), 5);
    EXPECT_EQ(contents(v), c.expected) << c.name;
    vec_destroy(v);
  }
}

TEST(Vector, ElementOperations) {
  vector *v = make({1, 2, 3, 2});
  EXPECT_EQ(vec_indexOf(v, P(2)), 1u);
  EXPECT_EQ(vec_indexOf(v, P(9)), VEC_NO_INDEX);
  // The returned index is that of the element already there, 2 in this case, or of the newly
  // appended one, 4 in the next.
  EXPECT_EQ(vec_addNotPresent(v, P(3)), 2u);
  EXPECT_EQ(vec_addNotPresent(v, P(4)), 4u);
  EXPECT_EQ(vec_elementAt(v, 5), nullptr);
  EXPECT_EQ(N(vec_top(v)), 4u);

  EXPECT_TRUE(vec_remove(v, P(2)));  // the first of the two
  EXPECT_EQ(contents(v), (std::vector<uintptr_t>{1, 3, 2, 4}));
  // The slot is read through data because vec_elementAt answers null for an index at or beyond the
  // size, whatever the slot holds.
  EXPECT_EQ(v->data[4], nullptr);  // the freed slot is cleared
  EXPECT_FALSE(vec_remove(v, P(9)));
  EXPECT_FALSE(vec_removeAt(v, 4));
  EXPECT_TRUE(vec_removeAt(v, 0));
  EXPECT_EQ(contents(v), (std::vector<uintptr_t>{3, 2, 4}));

  // From {3, 2, 4} the steps give {3, 5, 2, 4}, then {6, 3, 5, 2, 4}, and the last insert lands at
  // index 5.
  vec_insert(v, P(5), 1);
  vec_insert(v, P(6), 0);
  vec_insert(v, P(7), 100);  // beyond the end: appends
  EXPECT_EQ(contents(v), (std::vector<uintptr_t>{6, 3, 5, 2, 4, 7}));

  EXPECT_EQ(N(vec_pop(v)), 7u);
  EXPECT_EQ(v->data[5], P(7));  // pop leaves the slot as it was
  EXPECT_EQ(vec_size(v), 5u);

  uint32_t capacity = v->capacity;
  vec_removeAll(v);
  EXPECT_EQ(vec_size(v), 0u);
  // Emptying keeps the store, so refilling up to the old size needs no new allocation.
  EXPECT_EQ(v->capacity, capacity);
  EXPECT_EQ(vec_top(v), nullptr);
  EXPECT_EQ(vec_pop(v), nullptr);
  vec_destroy(v);
}

TEST(Vector, OperationsOnAVectorThatNeverHeldAnElement) {
  vector *v = vec_new();
  EXPECT_FALSE(vec_remove(v, P(1)));
  EXPECT_FALSE(vec_removeAt(v, 0));
  EXPECT_EQ(vec_pop(v), nullptr);
  EXPECT_EQ(vec_top(v), nullptr);
  EXPECT_EQ(vec_elementAt(v, 0), nullptr);
  EXPECT_EQ(vec_indexOf(v, P(1)), VEC_NO_INDEX);
  // The null comparison function is acceptable because there are no elements to compare.
  vec_sort(v, nullptr);
  vec_destroy(v);
}

TEST(Vector, NoVectorIsAnEmptyVector) {
  EXPECT_EQ(vec_size(nullptr), 0u);
  vec_iterReset(nullptr);
  EXPECT_FALSE(vec_iterHasNext(nullptr));
  EXPECT_EQ(vec_iterNext(nullptr), nullptr);
  EXPECT_EQ(vec_iterLook(nullptr), nullptr);
  EXPECT_EQ(vec_iterFirst(nullptr), nullptr);
  // Closing with 0 is accepted without a vector, which lets the usual loop condition end at once.
  // A nonzero second argument is refused, as the death test shows.
  EXPECT_EQ(vec_iterDone(nullptr, 0), 0);
  EXPECT_EQ(vec_copy(nullptr), nullptr);
  vec_destroy(nullptr);
}

TEST(Vector, AddAllAndAddAllNotPresent) {
  vector *p = make({1, 2});
  vector *n = make({2, 3, 3, 4});
  // The result is the length of n, not the new length of p, which is 6.
  EXPECT_EQ(vec_addAll(p, n), 4u);
  EXPECT_EQ(contents(p), (std::vector<uintptr_t>{1, 2, 2, 3, 3, 4}));

  vector *q = make({1, 2});
  // Two elements are added, 3 and 4, so the result is not the number of additions. The second 3 of
  // n is dropped because the first has already been appended by then.
  EXPECT_EQ(vec_addAllNotPresent(q, n), 4u);
  EXPECT_EQ(contents(q), (std::vector<uintptr_t>{1, 2, 3, 4}));
  // The source may be the target here, because each element is found and nothing is appended
  // during the walk. vec_addAll refuses the same call.
  EXPECT_EQ(vec_addAllNotPresent(q, q), 4u);  // adding itself changes nothing
  EXPECT_EQ(contents(q), (std::vector<uintptr_t>{1, 2, 3, 4}));
  EXPECT_EQ(n->iterator, nullptr);
  vec_destroy(p);
  vec_destroy(q);
  vec_destroy(n);
}

TEST(Vector, AddAllDuringAnIterationOfTheSource) {
  // The call's own iteration of n nests inside the caller's.
  vector *n = make({1, 2, 3});
  vector *p = vec_new();
  vec_iterReset(n);
  EXPECT_EQ(N(vec_iterNext(n)), 1u);
  vec_addAll(p, n);
  // The caller had taken 1 before the call, so its iteration must go on with 2. Had the call moved
  // or closed it, elements would be missing here.
  EXPECT_EQ(drain(n), (std::vector<uintptr_t>{2, 3}));
  EXPECT_EQ(contents(p), (std::vector<uintptr_t>{1, 2, 3}));
  EXPECT_EQ(n->iterator, nullptr);
  vec_destroy(p);
  vec_destroy(n);
}

TEST(Vector, CopyHasTheSameStoreAndNoIterations) {
  vector *v = vec_newSized(4);
  for (uintptr_t i = 1; i <= 5; i++) vec_add(v, P(i));
  // Leaves an iteration open on the source, so that the null iterator of the copy means something.
  // It is closed again below with vec_iterDone.
  vec_iterReset(v);
  vector *c = vec_copy(v);
  EXPECT_EQ(c->size, 5u);
  EXPECT_EQ(c->capacity, 8u);
  EXPECT_EQ(c->initial_capacity, 4u);
  EXPECT_EQ(c->iterator, nullptr);
  EXPECT_EQ(c->debug, nullptr);
  EXPECT_EQ(contents(c), contents(v));
  // Appending to the copy must leave the size of the source at 5, as the two do not share their
  // state.
  vec_add(c, P(6));
  EXPECT_EQ(vec_size(v), 5u);
  vec_iterDone(v, 0);
  vec_destroy(v);
  vec_destroy(c);

  vector *none = vec_new();
  // A vector without a store copies to one without a store, and its first append creates the
  // default capacity. The source is destroyed before that, so the copy cannot lean on it.
  vector *empty = vec_copy(none);
  vec_destroy(none);
  EXPECT_EQ(empty->data, nullptr);
  vec_add(empty, P(1));
  EXPECT_EQ(empty->capacity, 10u);
  vec_destroy(empty);
}

int compare_numbers(const void *a, const void *b) {
  // The arguments point at the slots, not at the elements, hence one dereference before the
  // conversion. The values are compared rather than subtracted, because an unsigned difference
  // such as 1 - 3 wraps around to a huge number.
  uintptr_t x = N(*static_cast<void *const *>(a)), y = N(*static_cast<void *const *>(b));
  return x < y ? -1 : (x > y ? 1 : 0);
}

TEST(Vector, SortOrdersTheElements) {
  vector *v = make({5, 3, 9, 1, 3, 7, 2});
  vec_sort(v, compare_numbers);
  EXPECT_EQ(contents(v), (std::vector<uintptr_t>{1, 2, 3, 3, 5, 7, 9}));
  vec_destroy(v);
}

TEST(Vector, NestedIterationsOverTheSameVector) {
  vector *v = make({1, 2, 3});
  std::vector<std::pair<uintptr_t, uintptr_t>> pairs;
  // vec_iterReset opens a new iteration inside any that is already open, and vec_iterDone in the
  // condition closes it on the very test that ends the loop. That is why the inner loop can reuse
  // v without disturbing the outer position.
  for (vec_iterReset(v); vec_iterDone(v, vec_iterHasNext(v));) {
    uintptr_t a = N(vec_iterNext(v));
    for (vec_iterReset(v); vec_iterDone(v, vec_iterHasNext(v));)
      pairs.emplace_back(a, N(vec_iterNext(v)));
  }
  // ASSERT guards the index accesses below. Pair 5 belongs to outer round 5 / 3 = 1 and inner step
  // 5 % 3 = 2, which gives (2, 3).
  ASSERT_EQ(pairs.size(), 9u);
  EXPECT_EQ(pairs[0], std::make_pair(uintptr_t(1), uintptr_t(1)));
  EXPECT_EQ(pairs[5], std::make_pair(uintptr_t(2), uintptr_t(3)));
  EXPECT_EQ(pairs[8], std::make_pair(uintptr_t(3), uintptr_t(3)));
  EXPECT_EQ(v->iterator, nullptr);  // loops run to the end leave nothing open
  vec_destroy(v);
}

TEST(Vector, ALoopLeftEarlyClosesItsOwnIteration) {
  vector *v = make({1, 2, 3, 4});
  vec_iterReset(v);
  EXPECT_EQ(N(vec_iterNext(v)), 1u);
  for (vec_iterReset(v); vec_iterDone(v, vec_iterHasNext(v));) {
    if (N(vec_iterNext(v)) == 2) {
      // The break skips the loop condition that would have closed the iteration. Without this call
      // the inner one would stay innermost, and the look below would return 3 instead of 2.
      vec_iterDone(v, 0);
      break;
    }
  }
  // The outer iteration is the innermost again and goes on where it was.
  EXPECT_EQ(N(vec_iterLook(v)), 2u);
  EXPECT_EQ(drain(v), (std::vector<uintptr_t>{2, 3, 4}));
  EXPECT_EQ(v->iterator, nullptr);
  vec_destroy(v);
}

TEST(Vector, IterFirstAndLook) {
  vector *v = make({4, 5});
  // vec_iterFirst opens the iteration itself and takes the first element, so no vec_iterReset
  // comes before it. Like a reset it has to be paired with a close, even if the vector is empty
  // and the answer is null.
  EXPECT_EQ(N(vec_iterFirst(v)), 4u);
  EXPECT_EQ(N(vec_iterLook(v)), 5u);
  EXPECT_EQ(N(vec_iterLook(v)), 5u);
  EXPECT_EQ(N(vec_iterNext(v)), 5u);
  EXPECT_EQ(vec_iterLook(v), nullptr);
  EXPECT_EQ(vec_iterNext(v), nullptr);
  EXPECT_EQ(vec_iterDone(v, vec_iterHasNext(v)), 0);
  EXPECT_EQ(v->iterator, nullptr);

  vector *empty = vec_new();
  EXPECT_EQ(vec_iterFirst(empty), nullptr);
  ASSERT_NE(empty->iterator, nullptr);  // stays open until closed
  vec_iterDone(empty, 0);
  EXPECT_EQ(empty->iterator, nullptr);
  vec_destroy(empty);
  vec_destroy(v);
}

TEST(Vector, ChangesMoveEveryOpenIteration) {
  struct Case {
    const char *name;
    void (*change)(vector *);
    std::vector<uintptr_t> outer_rest;  // outer had returned 1 and 2
    std::vector<uintptr_t> inner_rest;  // inner had returned 1
  };
  // Before the change the outer iteration stands at index 2 and the inner at index 1. Removing
  // index 1 pulls the outer back to 1 and leaves the inner, so both continue with 3. Inserting at
  // index 2 pushes the outer to 3, past the 9, while the inner still meets it. Storing at index 6
  // of five elements also creates a null at index 5, which appears as 0.
  const Case cases[] = {
      // Removing the element just returned: the next one is not skipped.
      {"remove returned", [](vector *v) { vec_remove(v, P(2)); }, {3, 4, 5}, {3, 4, 5}},
      {"removeAt before both", [](vector *v) { vec_removeAt(v, 0); }, {3, 4, 5}, {2, 3, 4, 5}},
      {"remove ahead", [](vector *v) { vec_remove(v, P(4)); }, {3, 5}, {2, 3, 5}},
      // Inserting at an iteration's position: it does not see the new element.
      {"insert at outer position",
       [](vector *v) { vec_insert(v, P(9), 2); },
       {3, 4, 5},
       {2, 9, 3, 4, 5}},
      {"insert at front", [](vector *v) { vec_insert(v, P(9), 0); }, {3, 4, 5}, {2, 3, 4, 5}},
      {"insert ahead", [](vector *v) { vec_insert(v, P(9), 4); }, {3, 4, 9, 5}, {2, 3, 4, 9, 5}},
      // Appends are seen by iterations that have not ended.
      {"add", [](vector *v) { vec_add(v, P(9)); }, {3, 4, 5, 9}, {2, 3, 4, 5, 9}},
      {"setAt beyond",
       [](vector *v) { vec_setAt(v, P(9), 6); },
       {3, 4, 5, 0, 9},
       {2, 3, 4, 5, 0, 9}},
      {"pop", [](vector *v) { vec_pop(v); }, {3, 4}, {2, 3, 4}},
      {"removeAll", [](vector *v) { vec_removeAll(v); }, {}, {}},
  };
  for (const Case &c : cases) {
    vector *v = make({1, 2, 3, 4, 5});
    vec_iterReset(v);
    vec_iterNext(v);
    vec_iterNext(v);
    vec_iterReset(v);
    vec_iterNext(v);
    c.change(v);
    // The inner iteration must be drained first: it is the innermost, and closing it brings the
    // outer one back.
    EXPECT_EQ(drain(v), c.inner_rest) << c.name;
    EXPECT_EQ(drain(v), c.outer_rest) << c.name;
    EXPECT_EQ(v->iterator, nullptr) << c.name;
    vec_destroy(v);
  }
}

TEST(Vector, RemovingEveryElementDuringTheLoop) {
  vector *v = make({1, 2, 3, 4});
  std::vector<uintptr_t> seen;
  for (vec_iterReset(v); vec_iterDone(v, vec_iterHasNext(v));) {
    void *e = vec_iterNext(v);
    seen.push_back(N(e));
    // Each removal moves the open iteration back by one. If it stayed put, the loop would see 1,
    // skip 2, see 3 and then end with 2 and 4 left over.
    vec_remove(v, e);
  }
  EXPECT_EQ(seen, (std::vector<uintptr_t>{1, 2, 3, 4}));
  EXPECT_EQ(vec_size(v), 0u);
  vec_destroy(v);
}

using VectorDeathTest = ::testing::Test;

TEST(VectorDeathTest, ChecksStayOnInEveryBuild) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The second argument is a pattern searched for in what the dying process prints to stderr, so
  // these tests depend on the wording of the checked condition, including the parameter names.
  EXPECT_DEATH(vec_add(nullptr, P(1)), "p != NULL");
  EXPECT_DEATH(vec_elementAt(nullptr, 0), "p != NULL");
  vector *v = vec_new();
  EXPECT_DEATH(vec_addAll(v, nullptr), "n != NULL");
  // The vector exists but has no open iteration, so these three calls need an earlier
  // vec_iterReset or vec_iterFirst.
  EXPECT_DEATH(vec_iterNext(v), "p->iterator != NULL");
  EXPECT_DEATH(vec_iterHasNext(v), "p->iterator != NULL");
  EXPECT_DEATH(vec_iterDone(v, 0), "p->iterator != NULL");
  EXPECT_DEATH(vec_iterDone(nullptr, 1), "more == 0");
  EXPECT_DEATH(vec_addAll(v, v), "n != p");
  // Each fatal call ran in a child process, so v is unchanged in this one and still has to be
  // destroyed.
  vec_destroy(v);
}

}  // namespace
