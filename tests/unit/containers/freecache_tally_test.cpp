// Unit tests of the free cache and the tally table.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "freecache.h"
#include "hash.h"
#include "stringcache.h"
#include "tally_table.h"
#include "vector.h"

namespace {

// Neither a free cache nor a tally table is ever destroyed in a program;
// the tests' own ones go back to the heap here.
void discard(freecache *fc) {
  while (fc->num_free > 0) std::free(freecache_get(fc));
  std::free(fc);
}

void discard(tally_table *t) {
  tally_table_clear(t);
  hash_destroy(t->table);
  vec_destroy(t->top_list);
  std::free(t);
}

TEST(Freecache, KeepsAtMostMaxFreeObjects) {
  freecache *fc = freecache_new(32, 2);
  void *a = freecache_get(fc);
  void *b = freecache_get(fc);
  void *c = freecache_get(fc);
  for (void *o : {a, b, c}) std::memset(o, 0xAB, 32);
  EXPECT_EQ(freecache_add(fc, a), 1u);
  EXPECT_EQ(freecache_add(fc, b), 2u);
  EXPECT_EQ(freecache_add(fc, c), 0u);  // full: freed instead
  EXPECT_EQ(fc->num_free, 2u);
  // Last in, first out, cleared like fresh memory.
  EXPECT_EQ(freecache_get(fc), b);
  EXPECT_EQ(freecache_get(fc), a);
  EXPECT_EQ(fc->num_free, 0u);
  for (void *o : {a, b})
    for (int i = 0; i < 32; i++) ASSERT_EQ(static_cast<unsigned char *>(o)[i], 0);
  void *fresh = freecache_get(fc);
  for (int i = 0; i < 32; i++) ASSERT_EQ(static_cast<unsigned char *>(fresh)[i], 0);
  EXPECT_EQ(freecache_get(nullptr), nullptr);
  for (void *o : {a, b, fresh}) std::free(o);
  discard(fc);
}

TEST(FreecacheDeathTest, Checks) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(freecache_new(0, 1), "obj_size != 0");
  EXPECT_DEATH(freecache_new(16, 0), "max_objs != 0");
  EXPECT_DEATH(freecache_new(4, 1), "obj_size >= sizeof \\(void\\*\\)");
  int object = 0;
  EXPECT_DEATH(freecache_add(nullptr, &object), "fc != NULL");
  EXPECT_DEATH(freecache_add(freecache_new(16, 1), nullptr), "obj != NULL");
}

TEST(Tally, TopKeyChangesAtTheOvertakingOccurrence) {
  tally_table *t = tally_table_new(13, 1, hash_stringNoCase, hash_stringCompareNoCase);
  const char *a = cache_string("alpha"), *b = cache_string("beta");
  EXPECT_EQ(tally_table_top(t), nullptr);
  EXPECT_EQ(tally_table_add(t, a), 1u);
  EXPECT_EQ(tally_table_add(t, a), 2u);
  EXPECT_EQ(tally_table_top(t), a);
  EXPECT_EQ(tally_table_add(t, b), 1u);
  EXPECT_EQ(tally_table_add(t, b), 2u);
  EXPECT_EQ(tally_table_top(t), a);  // a tie does not displace it
  EXPECT_EQ(tally_table_add(t, b), 3u);
  EXPECT_EQ(tally_table_top(t), b);
  tally_table_clear(t);
  EXPECT_EQ(tally_table_top(t), nullptr);
  EXPECT_EQ(tally_table_add(t, b), 1u);
  EXPECT_EQ(tally_table_top(t), b);
  tally_table_clear(nullptr);
  discard(t);
}

std::vector<std::string> top_keys(tally_table *t) {
  std::vector<std::string> out;
  for (uint32_t i = 0; i < vec_size(t->top_list); i++)
    out.push_back(
        static_cast<const char *>(static_cast<tally_entry *>(vec_elementAt(t->top_list, i))->key));
  return out;
}

TEST(Tally, LongerTopListIsRankedWithTheTieBreak) {
  tally_table *t = tally_table_new(7, 3, hash_string, hash_stringCompare);
  const char *k[] = {cache_string("d"), cache_string("c"), cache_string("b"), cache_string("a")};
  tally_table_add(t, k[0]);  // d:1
  tally_table_add(t, k[1]);  // c:1
  tally_table_add(t, k[2]);  // b:1
  // Equal counts: ordered by the tie-break on the keys.
  EXPECT_EQ(top_keys(t), (std::vector<std::string>{"b", "c", "d"}));
  tally_table_add(t, k[3]);  // a:1 does not beat the last
  EXPECT_EQ(top_keys(t), (std::vector<std::string>{"b", "c", "d"}));
  tally_table_add(t, k[3]);  // a:2 takes the last place, no re-sort
  EXPECT_EQ(top_keys(t), (std::vector<std::string>{"b", "c", "a"}));
  tally_table_add(t, k[3]);  // a:3, in the list: sorted
  EXPECT_EQ(top_keys(t), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_STREQ(static_cast<const char *>(tally_table_top(t)), "a");
  // d left the list but kept its count: 2 now beats the last place.
  EXPECT_EQ(tally_table_add(t, k[0]), 2u);
  EXPECT_EQ(top_keys(t), (std::vector<std::string>{"a", "b", "d"}));
  discard(t);
}

}  // namespace
