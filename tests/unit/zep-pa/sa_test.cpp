/*
 * Checks pa::buildSuffixArray and pa::buildLcp against written-out answers and against slow
 * reference versions on random texts. Each text ends in a 0 that occurs nowhere else in it. Entry
 * k of the LCP array belongs to the neighbours sa[k] and sa[k + 1], which leaves the last entry 0.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "pa/SuffixArray.h"

namespace {

using Text = std::vector<uint32_t>;

// The obvious construction: sort the suffixes by comparing them.
std::vector<int32_t> naiveSuffixArray(const Text &s) {
  std::vector<int32_t> sa(s.size());
  for (size_t i = 0; i < s.size(); ++i) sa[i] = static_cast<int32_t>(i);
  std::sort(sa.begin(), sa.end(), [&](int32_t a, int32_t b) {
    return std::lexicographical_compare(s.begin() + a, s.end(), s.begin() + b, s.end());
  });
  return sa;
}

std::vector<uint32_t> naiveLcp(const Text &s, const std::vector<int32_t> &sa) {
  std::vector<uint32_t> lcp(s.size(), 0);
  // Writing the bound as k + 1 keeps an empty text from wrapping around. In {1, 2, 1, 2, 3, 0} the
  // suffixes at 0 and 2 are neighbours and share 1, 2, so lcp[1] is 2.
  for (size_t k = 0; k + 1 < s.size(); ++k) {
    size_t a = static_cast<size_t>(sa[k]), b = static_cast<size_t>(sa[k + 1]), h = 0;
    while (a + h < s.size() && b + h < s.size() && s[a + h] == s[b + h]) ++h;
    lcp[k] = static_cast<uint32_t>(h);
  }
  return lcp;
}

// Symbols count from 0, so {7, 0} needs an alphabet of 8. The text must not be empty, as the
// maximum is dereferenced.
uint32_t alphabet(const Text &s) { return *std::max_element(s.begin(), s.end()) + 1; }

TEST(PaSuffixArray, KnownTexts) {
  struct Case {
    Text s;
    std::vector<int32_t> sa;
    std::vector<uint32_t> lcp;
  } cases[] = {
      {{1, 2, 1, 2, 3, 0}, {5, 0, 2, 1, 3, 4}, {0, 2, 0, 1, 0, 0}},
      {{7, 0}, {1, 0}, {0, 0}},
      {{0}, {0}, {0}},
      // all LMS substrings distinct: no recursion needed
      {{3, 1, 4, 2, 5, 0}, {5, 1, 3, 0, 2, 4}, {0, 0, 0, 0, 0, 0}},
      // two equal runs behind unique separators share exactly their length
      {{1, 2, 3, 6, 1, 2, 3, 7, 0}, {8, 0, 4, 1, 5, 2, 6, 3, 7}, {0, 3, 0, 2, 0, 1, 0, 0, 0}},
  };
  for (const Case &c : cases) {
    auto sa = pa::buildSuffixArray(c.s, alphabet(c.s));
    EXPECT_EQ(sa, c.sa);
    EXPECT_EQ(pa::buildLcp(c.s, sa), c.lcp);
  }
}

TEST(PaSuffixArray, AgreesWithTheObviousConstruction) {
  std::mt19937 rng(1234);
  for (int round = 0; round < 300; ++round) {
    size_t n = 1 + rng() % 200;
    // Rounds cycle through alphabets of at most 2, 5 and 300 symbols, from highly repetitive texts
    // to mostly distinct ones.
    uint32_t k = 1 + rng() % (round % 3 == 0 ? 2 : round % 3 == 1 ? 5 : 300);
    Text s(n);
    for (uint32_t &x : s) x = 1 + rng() % k;
    // The other symbols are at least 1, so this terminator is unique and smallest.
    s.back() = 0;
    auto sa = pa::buildSuffixArray(s, alphabet(s));
    auto expected = naiveSuffixArray(s);
    ASSERT_EQ(sa, expected) << "round " << round;
    ASSERT_EQ(pa::buildLcp(s, sa), naiveLcp(s, expected)) << "round " << round;
  }
  // long runs of one symbol recurse deeply
  Text run(5000, 1);
  run.back() = 0;
  auto sa = pa::buildSuffixArray(run, 2);
  EXPECT_EQ(sa, naiveSuffixArray(run));
}

}  // namespace
