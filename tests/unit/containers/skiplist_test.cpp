// Unit tests of the skip list and the sparse matrix.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "elements.h"
#include "matrix.h"
#include "skiplist.h"
#include "vector.h"

namespace {

// Level 0 in order, and every higher level a sub-sequence of it.
void expect_consistent(skiplist *h) {
  // The first pass walks level 0, which links every node. It checks that hashes ascend, that equal
  // hashes ascend strictly by the compare function, that no node is higher than the list, and that
  // the number of nodes matches the stored count.
  uint32_t count = 0;
  for (skiplist_node *x = h->head->forward[0]; x != nullptr; x = x->forward[0]) {
    count++;
    EXPECT_GE(x->level, 1u);
    EXPECT_LE(x->level, h->head->level);
    skiplist_node *next = x->forward[0];
    if (next != nullptr) {
      EXPECT_TRUE(x->hash < next->hash ||
                  (x->hash == next->hash && h->compare(x->key, next->key) < 0));
    }
  }
  EXPECT_EQ(count, h->count);
  for (uint32_t level = 1; level < h->head->level; level++) {
    // This cursor moves along level 0 and never goes back. A node on the higher level that is out
    // of order or missing from level 0 drives it to null, and the assertion fails.
    skiplist_node *low = h->head->forward[0];
    for (skiplist_node *x = h->head->forward[level]; x != nullptr; x = x->forward[level]) {
      while (low != nullptr && low != x) low = low->forward[0];
      ASSERT_EQ(low, x) << "level " << level;
    }
  }
}

// Without callbacks the keys are ordered by their numeric value. The second insert of 5 returns 0
// and keeps the value 1, and skiplist_first returns the value stored under the smallest key, not
// the key.
TEST(Skiplist, DefaultOrderIsTheKeyValue) {
  skiplist *h = skiplist_new(nullptr, nullptr, nullptr);
  EXPECT_EQ(skiplist_insert(h, P(300), P(3)), 1);
  EXPECT_EQ(skiplist_insert(h, P(5), P(1)), 1);
  EXPECT_EQ(skiplist_insert(h, P(70), P(2)), 1);
  EXPECT_EQ(skiplist_insert(h, P(5), P(9)), 0);
  EXPECT_EQ(numbers(skiplist_keys(h)), (std::vector<uintptr_t>{5, 70, 300}));
  EXPECT_EQ(numbers(skiplist_values(h)), (std::vector<uintptr_t>{1, 2, 3}));
  EXPECT_EQ(N(skiplist_lookup(h, P(5))), 1u);
  EXPECT_EQ(skiplist_lookup(h, P(6)), nullptr);
  EXPECT_EQ(N(skiplist_first(h)), 1u);
  EXPECT_EQ(skiplist_count(h), 3u);
  EXPECT_TRUE(skiplist_haskey(h, P(70)));
  EXPECT_FALSE(skiplist_haskey(h, P(71)));
  EXPECT_FALSE(skiplist_haskey(nullptr, P(70)));
  skiplist_destroy(h);
  skiplist_destroy(nullptr);
}

// All three keys end in 0x00000010, so 32 bits cannot tell them apart. They are inserted out of
// order, and both the order and the refusal of a duplicate must rest on the full value.
TEST(Skiplist, KeysWithEqualLow32BitsAreDifferentKeys) {
  skiplist *h = skiplist_new(nullptr, nullptr, nullptr);
  EXPECT_EQ(skiplist_insert(h, P(0x200000010), P(3)), 1);
  EXPECT_EQ(skiplist_insert(h, P(0x10), P(1)), 1);
  EXPECT_EQ(skiplist_insert(h, P(0x100000010), P(2)), 1);
  EXPECT_EQ(skiplist_insert(h, P(0x100000010), P(4)), 0);
  EXPECT_EQ(numbers(skiplist_keys(h)), (std::vector<uintptr_t>{0x10, 0x100000010, 0x200000010}));
  EXPECT_EQ(N(skiplist_lookup(h, P(0x100000010))), 2u);
  EXPECT_EQ(skiplist_lookup(h, P(0x300000010)), nullptr);
  EXPECT_EQ(N(skiplist_remove(h, P(0x10))), 1u);
  EXPECT_EQ(N(skiplist_lookup(h, P(0x200000010))), 3u);
  skiplist_destroy(h);
}

TEST(Skiplist, EqualHashesAreOrderedByTheCompare) {
  // With one hash for every key, the position depends on the compare function alone.
  skiplist *h = skiplist_new(constant_hash, by_text, nullptr);
  const char *words[] = {"pear", "apple", "fig", "zucchini", "banana"};
  for (const char *w : words) EXPECT_EQ(skiplist_insert(h, w, w), 1);
  std::string same = "fig";
  // The text sits in another buffer than the literal, so the refusal shows that keys match by
  // content. The null value must not replace the stored "fig", which the lookup below still
  // returns.
  EXPECT_EQ(skiplist_insert(h, same.c_str(), nullptr), 0);
  vector *keys = skiplist_keys(h);
  std::vector<std::string> order;
  for (uint32_t i = 0; i < vec_size(keys); i++)
    order.push_back(static_cast<const char *>(vec_elementAt(keys, i)));
  vec_destroy(keys);
  EXPECT_EQ(order, (std::vector<std::string>{"apple", "banana", "fig", "pear", "zucchini"}));
  EXPECT_STREQ(static_cast<const char *>(skiplist_lookup(h, same.c_str())), "fig");
  EXPECT_STREQ(static_cast<const char *>(skiplist_remove(h, "pear")), "pear");
  EXPECT_EQ(skiplist_lookup(h, "pear"), nullptr);
  expect_consistent(h);
  skiplist_destroy(h);
}

TEST(Skiplist, RemovingTheOnlyEntryKeepsTheLevel) {
  skiplist *h = skiplist_new(nullptr, nullptr, nullptr);
  // A fresh list's first node is at most one level above the list's 1.
  skiplist_insert(h, P(1), P(10));
  EXPECT_LE(h->head->forward[0]->level, 2u);
  for (uintptr_t k = 2; k <= 200; k++) skiplist_insert(h, P(k), P(k));
  for (uintptr_t k = 2; k <= 200; k++) EXPECT_EQ(N(skiplist_remove(h, P(k))), k);
  uint32_t level = h->head->level;
  // Checks the premise of the test: at level 1, the lowest, the comparison after the last removal
  // could not show that the level was kept.
  EXPECT_GT(level, 1u);
  EXPECT_EQ(N(skiplist_remove(h, P(1))), 10u);
  EXPECT_EQ(skiplist_count(h), 0u);
  EXPECT_EQ(h->head->level, level);
  EXPECT_EQ(skiplist_remove(h, P(1)), nullptr);
  EXPECT_EQ(skiplist_first(h), nullptr);
  EXPECT_EQ(skiplist_insert(h, P(7), P(70)), 1);
  EXPECT_EQ(N(skiplist_lookup(h, P(7))), 70u);
  skiplist_destroy(h);
}

TEST(Skiplist, ManyEntriesStayOrderedAndFound) {
  skiplist *h = skiplist_new(nullptr, nullptr, nullptr);
  // A scattered insertion order.
  const uintptr_t n = 5000;
  for (uintptr_t i = 0; i < n; i++) {
    // 7919 shares no factor with 5000, so the formula gives each key from 1 to 5000 exactly once,
    // starting 1, 2920, 839. Every insert must therefore report a new key.
    uintptr_t k = (i * 7919) % n + 1;
    ASSERT_EQ(skiplist_insert(h, P(k), P(k * 2)), 1);
  }
  EXPECT_EQ(skiplist_count(h), n);
  EXPECT_LE(h->head->level, static_cast<uint32_t>(SKIPLIST_MAXLEVEL));
  expect_consistent(h);
  // Removes the odd keys, which are every second node, and then checks that the links on all
  // levels were joined up again. In the lookups below odd keys must give null and even keys twice
  // their number.
  for (uintptr_t k = 1; k <= n; k += 2) ASSERT_EQ(N(skiplist_remove(h, P(k))), k * 2);
  expect_consistent(h);
  for (uintptr_t k = 1; k <= n; k++)
    ASSERT_EQ(N(skiplist_lookup(h, P(k))), k % 2 == 0 ? k * 2 : 0) << k;
  skiplist_removeAll(h);
  EXPECT_EQ(skiplist_count(h), 0u);
  // Removing everything at once puts the level back to 1, unlike removing the last entry by key.
  EXPECT_EQ(h->head->level, 1u);
  EXPECT_EQ(skiplist_insert(h, P(3), P(1)), 1);
  expect_consistent(h);
  skiplist_destroy(h);
}

TEST(Skiplist, ForeachAndClone) {
  skiplist *h = skiplist_new(nullptr, nullptr, nullptr);
  for (uintptr_t k : {30, 10, 20}) skiplist_insert(h, P(k), P(k + 1));
  std::vector<std::pair<uintptr_t, uintptr_t>> seen;
  EXPECT_EQ(skiplist_foreach(
                h, &seen,
                [](void *arg, void *key, void *value) {
                  static_cast<std::vector<std::pair<uintptr_t, uintptr_t>> *>(arg)->emplace_back(
                      N(key), N(value));
                  // In hash_foreach a non-zero result ends the walk; here all three entries are
                  // visited and the call still returns 0.
                  return 1;  // results are ignored
                }),
            0);
  EXPECT_EQ(seen, (std::vector<std::pair<uintptr_t, uintptr_t>>{{10, 11}, {20, 21}, {30, 31}}));

  // The clone takes over both callbacks but has its own nodes, so removing key 10 from it leaves
  // three entries in h.
  skiplist *c = skiplist_clone(h);
  EXPECT_EQ(c->hash, h->hash);
  EXPECT_EQ(c->compare, h->compare);
  EXPECT_EQ(numbers(skiplist_values(c)), (std::vector<uintptr_t>{11, 21, 31}));
  skiplist_remove(c, P(10));
  EXPECT_EQ(skiplist_count(h), 3u);
  skiplist_destroy(h);
  skiplist_destroy(c);
}

TEST(Matrix, CellsAndPositions) {
  matrix *m = matrix_new(2);
  EXPECT_EQ(matrix_get(m, 1, 2), nullptr);
  // Setting a cell returns the value it held before, or null if it was unset; the next call
  // replaces 10 with 11 and gets 10 back.
  EXPECT_EQ(matrix_set(m, P(10), 1, 2), nullptr);
  EXPECT_EQ(N(matrix_set(m, P(11), 1, 2)), 10u);
  EXPECT_EQ(N(matrix_get(m, 1, 2)), 11u);
  // Positions that differ only in the order of their indexes.
  EXPECT_EQ(matrix_get(m, 2, 1), nullptr);
  matrix_set(m, P(21), 2, 1);
  EXPECT_EQ(N(matrix_get(m, 2, 1)), 21u);
  EXPECT_EQ(N(matrix_get(m, 1, 2)), 11u);
  // Index types of any width; indexes differing above bit 31 stay apart.
  uint64_t high = 0x100000001ull;
  EXPECT_EQ(matrix_set(m, P(30), high, uint32_t(2)), nullptr);
  EXPECT_EQ(N(matrix_get(m, 1, 2)), 11u);
  EXPECT_EQ(N(matrix_get(m, high, 2)), 30u);
  matrix_removeAll(m);
  EXPECT_EQ(matrix_get(m, 1, 2), nullptr);
  // The null result shows that the earlier value 11 is really gone and not merely hidden from
  // matrix_get.
  EXPECT_EQ(matrix_set(m, P(5), 1, 2), nullptr);
  matrix_destroy(m);
  matrix_destroy(nullptr);
}

TEST(Matrix, ManyCellsInThreeDimensions) {
  // The values count the cells from 1 to 1728, all different, so a mix-up between two positions
  // shows. The added 1 keeps cell (0, 0, 0) from holding a null, which would look like an unset
  // cell.
  matrix *m = matrix_new(3);
  for (uint64_t i = 0; i < 12; i++)
    for (uint64_t j = 0; j < 12; j++)
      for (uint64_t k = 0; k < 12; k++)
        ASSERT_EQ(matrix_set(m, P(i * 144 + j * 12 + k + 1), i, j, k), nullptr);
  for (uint64_t i = 0; i < 12; i++)
    for (uint64_t j = 0; j < 12; j++)
      for (uint64_t k = 0; k < 12; k++)
        ASSERT_EQ(N(matrix_get(m, i, j, k)), i * 144 + j * 12 + k + 1);
  EXPECT_EQ(skiplist_count(m->cells), 12u * 12u * 12u);
  EXPECT_EQ(matrix_get(m, 12, 0, 0), nullptr);
  matrix_destroy(m);
}

TEST(MatrixDeathTest, IndexCountMustMatchTheDimensions) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  matrix *m = matrix_new(2);
  // The number of indexes passed is compared with the dimensions given to matrix_new: one index
  // for a matrix of two ends the program.
  EXPECT_DEATH(matrix_get(m, 1), "count == m->dims");
  matrix_destroy(m);
}

}  // namespace
