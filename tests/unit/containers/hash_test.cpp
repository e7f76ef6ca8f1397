// Unit tests of the hash table and its string callbacks.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "elements.h"
#include "hash.h"
#include "vector.h"

namespace {

// The return value tells a new key (1) from one already present (0). A refused insert leaves the
// stored value alone, so the lookup still gives 50 after the attempt with 51.
TEST(Hash, InsertKeepsTheFirstValueAndReplaceSetsTheNew) {
  hash_table *h = hash_new(13, nullptr, nullptr);
  EXPECT_EQ(hash_insert(h, P(5), P(50)), 1);
  EXPECT_EQ(hash_insert(h, P(5), P(51)), 0);
  EXPECT_EQ(N(hash_lookup(h, P(5))), 50u);
  hash_replace(h, P(5), P(52));
  EXPECT_EQ(N(hash_lookup(h, P(5))), 52u);
  hash_replace(h, P(6), P(60));  // absent: inserted
  EXPECT_EQ(N(hash_lookup(h, P(6))), 60u);
  EXPECT_EQ(hash_count(h), 2u);
  hash_destroy(h);
}

// Lookup and remove give null both for an absent key and for a key stored with a null value. Code
// that stores nulls must therefore ask hash_haskey, and hash_count still counts such an entry.
TEST(Hash, AStoredZeroIsToldFromAbsenceOnlyByHaskey) {
  hash_table *h = hash_new(7, nullptr, nullptr);
  hash_insert(h, P(3), nullptr);
  EXPECT_EQ(hash_haskey(h, P(3)), 1);
  EXPECT_EQ(hash_lookup(h, P(3)), nullptr);
  EXPECT_EQ(hash_haskey(h, P(4)), 0);
  hash_replace(h, P(3), P(30));  // a stored 0 is replaced too
  EXPECT_EQ(N(hash_lookup(h, P(3))), 30u);
  EXPECT_EQ(hash_count(h), 1u);
  EXPECT_EQ(N(hash_remove(h, P(3))), 30u);
  EXPECT_EQ(hash_remove(h, P(3)), nullptr);
  EXPECT_EQ(hash_count(h), 0u);
  hash_destroy(h);
}

TEST(Hash, ChainsKeepInsertionOrder) {
  // One bucket: the table works as a list.
  hash_table *h = hash_new(1, nullptr, nullptr);
  for (uintptr_t k : {30, 10, 20, 40}) hash_insert(h, P(k), P(k + 1));
  EXPECT_EQ(numbers(hash_keys(h)), (std::vector<uintptr_t>{30, 10, 20, 40}));
  EXPECT_EQ(numbers(hash_values(h)), (std::vector<uintptr_t>{31, 11, 21, 41}));
  EXPECT_EQ(N(hash_remove(h, P(10))), 11u);
  hash_replace(h, P(30), P(99));  // moves to the end of its chain
  EXPECT_EQ(numbers(hash_keys(h)), (std::vector<uintptr_t>{20, 40, 30}));
  // Replacing 30 relinks its entry behind 20 and 40, so each key is looked up again to show that
  // the chain stayed whole.
  for (uintptr_t k : {20, 40, 30}) EXPECT_EQ(hash_haskey(h, P(k)), 1) << k;
  hash_destroy(h);
}

// Without callbacks the key's own value picks the bucket: 13 and 23 both leave 3 modulo 10. They
// share a chain in insertion order, although 23 was added after 2.
TEST(Hash, BucketsAreVisitedInAscendingOrder) {
  hash_table *h = hash_new(10, nullptr, nullptr);
  for (uintptr_t k : {13, 2, 23, 7, 1}) hash_insert(h, P(k), P(k));
  // Buckets 1, 2, 3 (13 then 23), 7.
  EXPECT_EQ(numbers(hash_keys(h)), (std::vector<uintptr_t>{1, 2, 13, 23, 7}));
  hash_destroy(h);
}

TEST(Hash, RehashKeepsEveryEntryAndTheOrderWithinABucket) {
  hash_table *h = hash_new(1, nullptr, nullptr);
  for (uintptr_t k = 1; k <= 40; ++k) hash_insert(h, P(k), P(k + 100));
  // All 40 entries sit in one chain before this call and are spread over ten afterwards. Each must
  // move to the bucket its key selects under the new size, or the lookups below would search the
  // wrong chain.
  hash_rehash(h, 10);
  EXPECT_EQ(h->size, 10u);
  EXPECT_EQ(hash_count(h), 40u);
  for (uintptr_t k = 1; k <= 40; ++k) EXPECT_EQ(N(hash_lookup(h, P(k))), k + 100) << k;
  // Bucket 0 holds 10, 20, 30, 40 in their old order, then 1, 11, 21, 31.
  std::vector<uintptr_t> keys = numbers(hash_keys(h));
  EXPECT_EQ(std::vector<uintptr_t>(keys.begin(), keys.begin() + 8),
            (std::vector<uintptr_t>{10, 20, 30, 40, 1, 11, 21, 31}));
  EXPECT_EQ(hash_insert(h, P(41), P(141)), 1);
  EXPECT_EQ(hash_insert(h, P(41), P(142)), 0);
  EXPECT_EQ(N(hash_remove(h, P(7))), 107u);
  // 40 entries, plus 41, minus 7: the refused second insert of 41 must not raise the count.
  EXPECT_EQ(hash_count(h), 40u);
  hash_destroy(h);
}

TEST(Hash, ForeachStopsAtTheFirstNonZeroResult) {
  hash_table *h = hash_new(10, nullptr, nullptr);
  for (uintptr_t k = 1; k <= 5; k++) hash_insert(h, P(k), P(k * 10));
  struct Walk {
    std::vector<uintptr_t> seen;
    uintptr_t stop_at;
  } walk{{}, 3};
  // Keys 1 to 5 lie in buckets 1 to 5, so the walk meets them in ascending order. At key 3 the
  // callback returns the value 30, which ends the walk and becomes the result of hash_foreach; 4
  // and 5 are not visited.
  int r = hash_foreach(h, &walk, [](void *arg, void *key, void *value) {
    Walk *w = static_cast<Walk *>(arg);
    w->seen.push_back(N(key));
    return N(key) == w->stop_at ? static_cast<int>(N(value)) : 0;
  });
  EXPECT_EQ(r, 30);
  EXPECT_EQ(walk.seen, (std::vector<uintptr_t>{1, 2, 3}));
  walk = {{}, 0};
  EXPECT_EQ(hash_foreach(h, &walk,
                         [](void *arg, void *key, void *) {
                           static_cast<Walk *>(arg)->seen.push_back(N(key));
                           return 0;
                         }),
            0);
  EXPECT_EQ(walk.seen.size(), 5u);
  hash_destroy(h);
}

TEST(Hash, RemoveAllLeavesAUsableTable) {
  hash_table *h = hash_new(3, nullptr, nullptr);
  for (uintptr_t k = 1; k <= 20; k++) hash_insert(h, P(k), P(k));
  hash_removeAll(h);
  EXPECT_EQ(hash_count(h), 0u);
  EXPECT_EQ(numbers(hash_keys(h)), std::vector<uintptr_t>{});
  EXPECT_EQ(hash_haskey(h, P(4)), 0);
  // Recycled entries serve the new insertions.
  for (uintptr_t k = 100; k < 110; k++) EXPECT_EQ(hash_insert(h, P(k), P(k + 1)), 1);
  EXPECT_EQ(hash_count(h), 10u);
  EXPECT_EQ(N(hash_lookup(h, P(105))), 106u);
  hash_destroy(h);
  hash_destroy(nullptr);
}

TEST(Hash, StringKeysAreComparedByText) {
  hash_table *h = hash_new(5077, hash_string, hash_stringCompare);
  // Two string objects keep their text in separate buffers, so a match between them can only come
  // from comparing the characters.
  std::string a = "alpha", b = "alpha";
  hash_insert(h, a.c_str(), P(1));
  EXPECT_EQ(N(hash_lookup(h, b.c_str())), 1u);
  EXPECT_EQ(hash_insert(h, b.c_str(), P(2)), 0);
  EXPECT_EQ(hash_lookup(h, "Alpha"), nullptr);
  hash_destroy(h);

  hash_table *nocase = hash_new(13, hash_stringNoCase, hash_stringCompareNoCase);
  hash_insert(nocase, "Driver", P(1));
  EXPECT_EQ(N(hash_lookup(nocase, "DRIVER")), 1u);
  EXPECT_EQ(N(hash_lookup(nocase, "driver")), 1u);
  hash_destroy(nocase);
}

// The hash starts at 5381 and for each byte multiplies by 33 and adds the byte, in 32 bits. For
// "abc" this gives 177670, then 5863208, then 193485963.
TEST(Hash, StringHashValues) {
  struct Case {
    const char *text;
    uint32_t hash;
  };
  const Case cases[] = {
      {"", 5381u},
      {"abc", 193485963u},
      // A byte above 0x7F counts as a negative number: 0xE9 adds -23.
      {"\xE9", 5381u * 33u - 23u},
      {"a\xFF", (5381u * 33u + 97u) * 33u - 1u},
  };
  for (const Case &c : cases) EXPECT_EQ(hash_string(c.text), c.hash) << c.text;
  EXPECT_EQ(hash_stringNoCase("ABC"), hash_string("abc"));
  // Only the letter Z is folded here; the byte 0xE9 has to pass through unchanged for the two
  // hashes to agree.
  EXPECT_EQ(hash_stringNoCase("a\xE9Z"), hash_string("a\xE9z"));
  EXPECT_EQ(hash_stringCompare("a", "a"), 0);
  EXPECT_LT(hash_stringCompare("a", "b"), 0);
  EXPECT_EQ(hash_stringCompareNoCase("AbC", "aBc"), 0);
  EXPECT_NE(hash_stringCompareNoCase("abc", "abd"), 0);
}

TEST(Hash, CustomCallbacksGetTheSearchedKeyFirst) {
  // Keys are equal when they agree modulo 100; the table must ask with the
  // searched key first and the stored key second.
  static std::vector<std::pair<uintptr_t, uintptr_t>> calls;
  calls.clear();
  hash_table *h = hash_new(
      4, [](const void *k) { return static_cast<uint32_t>(N(const_cast<void *>(k)) % 100); },
      [](const void *a, const void *b) {
        calls.emplace_back(N(const_cast<void *>(a)), N(const_cast<void *>(b)));
        return N(const_cast<void *>(a)) % 100 == N(const_cast<void *>(b)) % 100 ? 0 : 1;
      });
  hash_insert(h, P(7), P(1));
  // 107 and 7 both hash to 7, hence to the same one of the 4 buckets, so the table has to call the
  // compare function to find the entry.
  EXPECT_EQ(N(hash_lookup(h, P(107))), 1u);
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back(), std::make_pair(uintptr_t(107), uintptr_t(7)));
  hash_destroy(h);
}

TEST(HashDeathTest, AZeroSizeIsRefused) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(hash_new(0, nullptr, nullptr), "size != 0");
}

}  // namespace
