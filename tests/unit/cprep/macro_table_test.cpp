// The macro table: whatever the definitions and removals, every chain holds
// its entries in the order the listing (-dM, the HTML report) shows, the one
// a plain walk of the chain gives: within a chain, entries of the same hash
// in ascending name order, and a name of a hash not yet in the chain (or
// larger than all of its hash) at the end.  Lookups find exactly the
// defined names.
#include "macro.h"
#include "options.h"
#include "scanner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

uint32_t hash_of(const std::string &name) {
  uint32_t h = 0;
  for (unsigned char c : name) h += c;
  return h + static_cast<uint32_t>(name.size());
}

// The chains built by walking them, as the listing order is defined.
struct ReferenceTable {
  std::vector<std::vector<std::string>> chains =
      std::vector<std::vector<std::string>>(MACRO_BUCKETS);

  void define(const std::string &name) {
    uint32_t h = hash_of(name);
    auto &chain = chains[h % MACRO_BUCKETS];
    size_t pos = chain.size();
    for (size_t i = 0; i < chain.size(); ++i) {
      if (hash_of(chain[i]) != h || chain[i] < name) continue;
      if (chain[i] == name) chain.erase(chain.begin() + static_cast<long>(i));
      pos = i;
      break;
    }
    chain.insert(chain.begin() + static_cast<long>(pos), name);
  }

  bool remove(const std::string &name) {
    auto &chain = chains[hash_of(name) % MACRO_BUCKETS];
    auto it = std::find(chain.begin(), chain.end(), name);
    if (it == chain.end()) return false;
    chain.erase(it);
    return true;
  }
};

std::vector<std::string> chain_names(uint32_t bucket) {
  std::vector<std::string> names;
  const macro_entry *prev = nullptr;
  for (const macro_entry *e = macros.table[bucket]; e; e = e->next) {
    EXPECT_EQ(e->prev, prev) << "back link in bucket " << bucket;
    prev = e;
    names.push_back(units_text(e->name));
  }
  EXPECT_EQ(macros.tail[bucket], prev) << "tail of bucket " << bucket;
  return names;
}

// A name of letters whose hash is `h` (so that it shares a bucket with every
// name of hash h modulo 8192).
std::string name_with_hash(uint32_t h) {
  // n "z" (123 each, its length included), m "a" (98 each), one more
  // letter c (c + 1).
  for (uint32_t m = 0; m < 30; ++m)
    for (uint32_t n = 1; 123 * n + 98 * m < h; ++n) {
      uint32_t rest = h - 123 * n - 98 * m;
      if (rest - 1 >= 'a' && rest - 1 <= 'y')
        return std::string(n, 'z') + std::string(m, 'a') + static_cast<char>(rest - 1);
    }
  return "";
}

TEST(MacroTable, ChainsKeepTheListingOrder) {
  ident_length = 255;
  scanner_init();
  macro_reset();
  // Names of one hash (permutations), names of other hashes in the same
  // buckets, and ordinary names.
  std::vector<std::string> names;
  std::string letters = "abcde";
  do names.push_back(letters.substr(0, 4));
  while (std::next_permutation(letters.begin(), letters.end()));
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  for (uint32_t h : {hash_of("abcd"), hash_of("abce"), hash_of("bcde")}) {
    names.push_back(name_with_hash(h + MACRO_BUCKETS));
    names.push_back(name_with_hash(h + 2 * MACRO_BUCKETS));
  }
  for (int i = 0; i < 200; ++i) names.push_back("N" + std::to_string(i));
  for (const std::string &n : names) ASSERT_FALSE(n.empty());

  ReferenceTable ref;
  std::mt19937 random(12345);
  std::vector<bool> defined(names.size());
  for (int step = 0; step < 4000; ++step) {
    size_t i = random() % names.size();
    const std::string &n = names[i];
    if (random() % 3 == 0) {
      std::vector<unit> u = units_from(n.c_str());
      bool existed = define_or_delete(u.data(), true) != nullptr;
      EXPECT_EQ(existed, ref.remove(n)) << n;
      defined[i] = false;
    } else {
      define_text_macro(n.c_str(), "1");
      ref.define(n);
      defined[i] = true;
    }
    uint32_t bucket = hash_of(n) % MACRO_BUCKETS;
    ASSERT_EQ(chain_names(bucket), ref.chains[bucket]) << "after step " << step << " (" << n << ")";
  }
  for (uint32_t b = 0; b < MACRO_BUCKETS; ++b) EXPECT_EQ(chain_names(b), ref.chains[b]) << b;
  for (size_t i = 0; i < names.size(); ++i) {
    std::vector<unit> u = units_from(names[i].c_str());
    EXPECT_EQ(lookup_macro(u.data()) != nullptr, defined[i]) << names[i];
  }
  macro_reset();
}

}  // namespace
