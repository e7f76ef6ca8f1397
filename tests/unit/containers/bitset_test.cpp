// Unit tests of the bit set and of the set, whose border between its bit set
// and its pointer set is the bit set's capacity.  Built against both builds
// of the support library (64 and 128 members).
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "bitset.h"
#include "elements.h"
#include "set.h"
#include "vector.h"

namespace {

// Checks the bit set, and the set that keeps members below this capacity in a bit set and the
// others in a pointer set. Bit set operations take the address of the set pointer, so a null
// pointer stands for an empty set and is replaced once there is a member to store. Iteration state
// lives in the set itself: a reset opens an iteration, and passing 0 to the Done function closes
// it. Member values are written relative to the capacity so that the same cases hold in both
// builds.
const uint32_t C = BITSET_CAPACITY;

// An empty list leaves the result null, because only bitset_add creates the set. The caller
// destroys it.
bitset *make(std::initializer_list<uint32_t> members) {
  bitset *s = nullptr;
  for (uint32_t m : members) bitset_add(&s, m);
  return s;
}

// The vector made by the query is destroyed inside numbers(), so callers own nothing but the
// returned list.
std::vector<uintptr_t> members(const bitset *s) { return numbers(bitset_vector(s)); }

TEST(Bitset, CapacityMatchesTheBuild) {
  EXPECT_EQ(C, static_cast<uint32_t>(ZV_BITSET_BITS));
  EXPECT_TRUE(bitset_canContain(C - 1));
  EXPECT_FALSE(bitset_canContain(C));
  // The low 32 bits of this value are zero, so an argument narrowed to 32 bits would wrongly pass
  // as member 0.
  EXPECT_FALSE(bitset_canContain(0x100000000ull));
}

TEST(Bitset, MembersAcrossWordBorders) {
  // The list must stay in ascending order, since it is compared directly with the order in which
  // the set reports its members.
  std::vector<uint32_t> list = {0, 1, 31, 32, 63};
  if (C == 128) list.insert(list.end(), {64, 65, 100, 127});
  bitset *s = nullptr;
  for (uint32_t m : list) bitset_add(&s, m);
  EXPECT_EQ(members(s), std::vector<uintptr_t>(list.begin(), list.end()));
  EXPECT_EQ(bitset_size(s), list.size());
  EXPECT_EQ(bitset_anyMember(s), 0u);
  for (uint32_t m : list) EXPECT_TRUE(bitset_contains(s, m)) << m;
  EXPECT_FALSE(bitset_contains(s, 2));
  EXPECT_FALSE(bitset_contains(s, C));
  EXPECT_FALSE(bitset_contains(s, uint64_t(1) << 32));
  bitset_destroy(s);
}

TEST(Bitset, MissingSetsAreEmpty) {
  EXPECT_TRUE(bitset_isEmpty(nullptr));
  EXPECT_EQ(bitset_size(nullptr), 0u);
  // "No member" is answered with the capacity, the first number that can't be a member.
  EXPECT_EQ(bitset_anyMember(nullptr), C);
  EXPECT_EQ(bitset_hash(nullptr), 0u);
  EXPECT_EQ(bitset_clone(nullptr), nullptr);
  EXPECT_FALSE(bitset_contains(nullptr, 1));
  EXPECT_EQ(numbers(bitset_vector(nullptr)), std::vector<uintptr_t>{});

  bitset *empty = bitset_new();
  EXPECT_TRUE(bitset_isEmpty(empty));
  // Cloning a set without members gives null, not a second empty record.
  EXPECT_EQ(bitset_clone(empty), nullptr);
  EXPECT_EQ(bitset_anyMember(empty), C);
  EXPECT_TRUE(bitset_queryEqual(empty, nullptr));

  // The operations that create on demand do so only for members.
  bitset *s = nullptr;
  bitset_union(&s, empty);
  EXPECT_EQ(s, nullptr);
  bitset_union(&s, nullptr);
  EXPECT_EQ(s, nullptr);
  bitset_difference(&s, empty);
  EXPECT_EQ(s, nullptr);
  bitset_intersect(&s, empty);
  bitset_complement(&s, empty);
  EXPECT_EQ(s, nullptr);
  EXPECT_FALSE(bitset_remove(&s, 1));
  bitset_addMask(&s, 0);
  EXPECT_EQ(s, nullptr);
  bitset *four = make({4});
  bitset_union(&s, four);
  bitset_destroy(four);
  ASSERT_NE(s, nullptr);
  // The source was destroyed before this read, so the union must have given s bits of its own.
  EXPECT_EQ(members(s), (std::vector<uintptr_t>{4}));
  bitset_destroy(s);
  bitset_destroy(empty);
  bitset_destroy(nullptr);
}

TEST(Bitset, SetOperations) {
  struct Case {
    const char *name;
    void (*op)(bitset **, const bitset *);
    // Complement removes the second set's members, which leaves {1, 5}. Difference is symmetric:
    // it keeps what is in exactly one of the sets, so 3 comes in and 2 drops out, giving {1, 3,
    // 5}.
    std::vector<uintptr_t> expected;  // of {1, 2, 5} op {2, 3}
  };
  const Case cases[] = {
      {"union", bitset_union, {1, 2, 3, 5}},
      {"intersect", bitset_intersect, {2}},
      {"complement", bitset_complement, {1, 5}},
      {"difference", bitset_difference, {1, 3, 5}},
      {"copy", bitset_copy, {2, 3}},
  };
  for (const Case &c : cases) {
    bitset *s = make({1, 2, 5});
    bitset *t = make({2, 3});
    c.op(&s, t);
    EXPECT_EQ(members(s), c.expected) << c.name;
    // The second operand must come out unchanged.
    EXPECT_EQ(members(t), (std::vector<uintptr_t>{2, 3})) << c.name;
    bitset_destroy(s);
    bitset_destroy(t);
  }

  // An empty or missing second set.
  bitset *s = make({1, 2});
  bitset_intersect(&s, nullptr);
  EXPECT_TRUE(bitset_isEmpty(s));
  EXPECT_NE(s, nullptr);  // cleared, not destroyed
  bitset_add(&s, 7);
  bitset_copy(&s, nullptr);
  EXPECT_TRUE(bitset_isEmpty(s));
  bitset_destroy(s);

  bitset *d = nullptr;
  bitset *nine = make({9});
  // Copying into a missing destination creates it.
  bitset_copy(&d, nine);
  EXPECT_EQ(members(d), (std::vector<uintptr_t>{9}));
  bitset_destroy(d);
  bitset_destroy(nine);
}

TEST(Bitset, Queries) {
  struct Case {
    std::vector<uint32_t> s, t;
    bool equal, intersect, subset;  // subset: t within s
  };
  const Case cases[] = {
      {{1, 2}, {1, 2}, true, true, true},   {{1, 2}, {2}, false, true, true},
      {{2}, {1, 2}, false, true, false},    {{1}, {2}, false, false, false},
      {{1}, {}, false, false, true},        {{}, {}, true, false, true},
      {{C - 1}, {C - 1}, true, true, true}, {{0, C - 1}, {C - 1}, false, true, true},
  };
  for (const Case &c : cases) {
    // A case with an empty list keeps its pointer null, so these rows also test queries on missing
    // sets: nothing intersects a missing set, yet it is a subset of every set here.
    bitset *s = nullptr, *t = nullptr;
    for (uint32_t m : c.s) bitset_add(&s, m);
    for (uint32_t m : c.t) bitset_add(&t, m);
    EXPECT_EQ(bitset_queryEqual(s, t), c.equal);
    EXPECT_EQ(bitset_queryIntersect(s, t), c.intersect);
    EXPECT_EQ(bitset_querySubset(s, t), c.subset);
    bitset_destroy(s);
    bitset_destroy(t);
  }
}

TEST(Bitset, RemoveAndEmpty) {
  bitset *s = make({3, C - 1});
  EXPECT_TRUE(bitset_remove(&s, 3));
  EXPECT_FALSE(bitset_remove(&s, 3));
  // Removing a number beyond the capacity just answers false, whereas adding one ends the program.
  EXPECT_FALSE(bitset_remove(&s, C));
  EXPECT_FALSE(bitset_remove(&s, C + 3));
  EXPECT_EQ(members(s), (std::vector<uintptr_t>{C - 1}));
  bitset_empty(&s);
  EXPECT_TRUE(bitset_isEmpty(s));
  bitset *none = nullptr;
  bitset_empty(&none);
  EXPECT_EQ(none, nullptr);
  bitset_destroy(s);
}

TEST(Bitset, AddMaskAndHash) {
  bitset *s = nullptr;
  bitset_addMask(&s, 0x8000000000000005ull);
  // The mask's lowest hex digit 5 sets bits 0 and 2, and its highest digit 8 sets bit 63.
  EXPECT_EQ(members(s), (std::vector<uintptr_t>{0, 2, 63}));
  EXPECT_EQ(bitset_hash(s), 5u);  // the low 32 bits of the word
  if (C == 128) {
    bitset_add(&s, 64);  // word 1 = 1: hash ^= 2
    // 5 ^ 2 = 7.
    EXPECT_EQ(bitset_hash(s), 7u);
    bitset_add(&s, 64 + 31);  // word 1 bit 31: times 2 leaves bit 32
    // Word 1 is now 2^31 + 1; doubled it is 2^32 + 2, whose low 32 bits are still 2, so the hash
    // remains 5 ^ 2 = 7.
    EXPECT_EQ(bitset_hash(s), 7u);
  }
  bitset_destroy(s);
}

TEST(Bitset, ExhaustedIterationKeepsAnsweringCapacity) {
  bitset *s = make({5});
  // bitset_iterFirst opens an iteration as well as returning the first member, so it has to be
  // closed with bitset_iterDone like one opened by a reset.
  EXPECT_EQ(bitset_iterFirst(s), 5u);
  EXPECT_EQ(bitset_iterNext(s), C);
  EXPECT_EQ(bitset_iterNext(s), C);
  EXPECT_FALSE(bitset_iterHasNext(s));
  EXPECT_EQ(s->iterator->position, C);
  // A member added below the position now is not returned any more.
  bitset_add(&s, 9);
  EXPECT_EQ(bitset_iterNext(s), C);
  // A zero second argument closes the iteration and is handed back, which is what ends a for loop
  // that uses the call as its condition.
  EXPECT_EQ(bitset_iterDone(s, 0), 0);
  EXPECT_EQ(s->iterator, nullptr);

  EXPECT_EQ(bitset_iterFirst(nullptr), C);
  EXPECT_EQ(bitset_iterNext(nullptr), C);
  EXPECT_FALSE(bitset_iterHasNext(nullptr));
  EXPECT_EQ(bitset_iterDone(nullptr, 0), 0);
  bitset_destroy(s);
}

TEST(Bitset, IterationReadsTheLiveBits) {
  bitset *s = make({1, 4, 8, C - 1});
  std::vector<uint32_t> seen;
  // The usual loop form: bitset_iterDone receives the answer of bitset_iterHasNext, lets the loop
  // go on while it is nonzero, and closes the iteration when it is zero. No separate close is
  // needed unless the body leaves early.
  for (bitset_iterReset(s); bitset_iterDone(s, bitset_iterHasNext(s));) {
    uint32_t m = bitset_iterNext(s);
    seen.push_back(m);
    if (m == 1) {
      bitset_add(&s, 6);     // ahead: returned
      bitset_add(&s, 0);     // behind: not returned
      bitset_remove(&s, 8);  // not yet reached: not returned
    }
  }
  EXPECT_EQ(seen, (std::vector<uint32_t>{1, 4, 6, C - 1}));
  EXPECT_EQ(s->iterator, nullptr);
  bitset_destroy(s);
}

TEST(Bitset, NestedIterations) {
  bitset *s = make({2, 3, 40});
  std::vector<std::pair<uint32_t, uint32_t>> pairs;
  for (bitset_iterReset(s); bitset_iterDone(s, bitset_iterHasNext(s));) {
    uint32_t a = bitset_iterNext(s);
    // The inner reset opens a second iteration on the same set; closing it makes the outer one
    // current again at its old position.
    for (bitset_iterReset(s); bitset_iterDone(s, bitset_iterHasNext(s));) {
      uint32_t b = bitset_iterNext(s);
      if (b > a) {
        // The break skips the loop condition that would close the inner iteration. Without this
        // call the outer loop would carry on with the inner one's position.
        bitset_iterDone(s, 0);  // left early
        pairs.emplace_back(a, b);
        break;
      }
    }
  }
  // For a = 40 no larger b exists, so that inner loop runs out and closes itself, adding no pair.
  EXPECT_EQ(pairs, (std::vector<std::pair<uint32_t, uint32_t>>{{2, 3}, {3, 40}}));
  EXPECT_EQ(s->iterator, nullptr);
  bitset_destroy(s);
}

TEST(Bitset, CloneIsIndependent) {
  bitset *s = make({1, C - 1});
  // Leaves an iteration open on the source, to show that a clone takes over the members but not
  // the iteration.
  bitset_iterReset(s);
  bitset *c = bitset_clone(s);
  EXPECT_EQ(c->iterator, nullptr);
  bitset_add(&c, 2);
  EXPECT_EQ(members(s), (std::vector<uintptr_t>{1, C - 1}));
  EXPECT_EQ(members(c), (std::vector<uintptr_t>{1, 2, C - 1}));
  bitset_destroy(s);  // with its open iteration
  bitset_destroy(c);
  // Recycled records come back empty.
  bitset *r = bitset_new();
  EXPECT_TRUE(bitset_isEmpty(r));
  EXPECT_EQ(r->iterator, nullptr);
  bitset_destroy(r);
}

TEST(BitsetDeathTest, ChecksStayOnInEveryBuild) {
  // The threadsafe style runs each death check in a freshly started copy of the test program
  // instead of a bare fork.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  bitset *s = make({1});
  // Each fatal statement runs in a child process, so s is unchanged here for the checks that
  // follow. The pattern is a regular expression matched against the error output, hence the
  // escaped parentheses; rewording an assertion in the library breaks it.
  EXPECT_DEATH(bitset_add(&s, C), "bitset_canContain\\(mp\\)");
  EXPECT_DEATH(bitset_add(nullptr, 1), "sp != NULL");
  EXPECT_DEATH(bitset_union(nullptr, s), "sd != NULL");
  EXPECT_DEATH(bitset_difference(nullptr, s), "s1 != NULL");
  // No iteration has been opened on s yet, and asking a nonempty set for the next member without
  // one is fatal.
  EXPECT_DEATH(bitset_iterNext(s), "sp->iterator != NULL");
  EXPECT_DEATH(bitset_iterDone(s, 0), "sp->iterator!= NULL");
  bitset_iterReset(s);
  bitset *t = make({2});
  // Overwriting a set while an iteration is open on it is refused.
  EXPECT_DEATH(bitset_copy(&s, t), "\\(\\*dest\\)->iterator == NULL");
  bitset_iterDone(s, 0);
  bitset_destroy(s);
  bitset_destroy(t);
}

// ---------------------------------------------------------------------------
// set

set *make_set(std::initializer_list<uintptr_t> members) {
  // Without a compare function the tests expect the large members in ascending numeric order.
  set *s = set_new(nullptr);
  for (uintptr_t m : members) set_add(s, P(m));
  return s;
}

// Opens its own iteration and runs it to the end, so it leaves none open on the set.
std::vector<uintptr_t> iterate(set *s) {
  std::vector<uintptr_t> out;
  for (set_iterReset(s); set_iterDone(s, set_iterHasNext(s));) out.push_back(N(set_iterNext(s)));
  return out;
}

TEST(Set, BorderBetweenTheParts) {
  // C - 1 is the last number that the bit set can hold and C is the first that must go to the
  // pointer set.
  set *s = make_set({C - 1, C});
  EXPECT_TRUE(bitset_contains(s->small, C - 1));
  EXPECT_FALSE(ptrset_contains(s->large, P(C - 1)));
  EXPECT_TRUE(ptrset_contains(s->large, P(C)));
  EXPECT_EQ(bitset_size(s->small), 1u);
  EXPECT_EQ(set_size(s), 2u);
  EXPECT_TRUE(set_contains(s, P(C - 1)));
  EXPECT_TRUE(set_contains(s, P(C)));
  EXPECT_FALSE(set_contains(s, P(C + 1)));
  set_destroy(s);
}

TEST(Set, SmallMembersFirstThenLargeOnes) {
  uintptr_t big = 0x10000;
  // The members are added out of order and across both parts, so the expected order can't come
  // from insertion.
  set *s = make_set({big + 2, 7, big, 3, C + 5});
  std::vector<uintptr_t> expected = {3, 7, C + 5, big, big + 2};
  EXPECT_EQ(numbers(set_vector(s)), expected);
  EXPECT_EQ(iterate(s), expected);
  EXPECT_EQ(N(set_anyMember(s)), 3u);
  EXPECT_TRUE(set_remove(s, P(3)));
  EXPECT_TRUE(set_remove(s, P(7)));
  EXPECT_FALSE(set_remove(s, P(7)));
  EXPECT_EQ(N(set_anyMember(s)), C + 5);  // the large part's first member
  EXPECT_TRUE(set_remove(s, P(big)));
  EXPECT_FALSE(set_remove(s, P(big)));
  EXPECT_EQ(set_size(s), 2u);
  set_empty(s);
  EXPECT_TRUE(set_isEmpty(s));
  EXPECT_EQ(set_size(s), 0u);
  EXPECT_EQ(iterate(s), std::vector<uintptr_t>{});
  set_add(s, P(C + 1));
  EXPECT_FALSE(set_isEmpty(s));
  set_destroy(s);
  EXPECT_TRUE(set_isEmpty(nullptr));
  set_destroy(nullptr);
}

TEST(Set, CompareFunctionOrdersTheLargePart) {
  set *s = set_new(descending);
  for (uintptr_t m : std::vector<uintptr_t>{C + 1, C + 9, 2, C + 4, 1}) set_add(s, P(m));
  // The compare function rules only the large part: 1 and 2 stay ascending in the bit set while
  // the large members come largest first.
  std::vector<uintptr_t> expected = {1, 2, C + 9, C + 4, C + 1};
  EXPECT_EQ(iterate(s), expected);
  EXPECT_EQ(numbers(set_vector(s)), expected);
  set_destroy(s);
}

TEST(Set, QueryIntersect) {
  struct Case {
    std::vector<uintptr_t> a, b;
    bool shared;
  };
  const Case cases[] = {
      {{1, C + 1}, {1}, true},
      {{1, C + 1}, {C + 1}, true},
      {{1, C + 1}, {2, C + 2}, false},
      {{}, {}, false},
  };
  for (const Case &c : cases) {
    set *a = set_new(nullptr), *b = set_new(nullptr);
    for (uintptr_t m : c.a) set_add(a, P(m));
    for (uintptr_t m : c.b) set_add(b, P(m));
    EXPECT_EQ(set_queryIntersect(a, b), c.shared);
    // The answer must not depend on which set comes first. The cases share a member only in the
    // small part, only in the large part, or not at all.
    EXPECT_EQ(set_queryIntersect(b, a), c.shared);
    set_destroy(a);
    set_destroy(b);
  }
}

TEST(Set, NestedIterationsAndChanges) {
  set *s = make_set({1, 2, C + 1});
  std::vector<std::pair<uintptr_t, uintptr_t>> pairs;
  for (set_iterReset(s); set_iterDone(s, set_iterHasNext(s));) {
    uintptr_t a = N(set_iterNext(s));
    for (set_iterReset(s); set_iterDone(s, set_iterHasNext(s));)
      pairs.emplace_back(a, N(set_iterNext(s)));
  }
  // Three members visited in full for each of three outer steps make 9 pairs. Index 2 is the last
  // pair for member 1, and index 8 is the last pair of all.
  EXPECT_EQ(pairs.size(), 9u);
  EXPECT_EQ(pairs[2], std::make_pair(uintptr_t(1), uintptr_t(C + 1)));
  EXPECT_EQ(pairs[8], std::make_pair(uintptr_t(C + 1), uintptr_t(C + 1)));
  // Both parts must end without an open iteration, whichever part the loops finished in.
  EXPECT_EQ(s->small->iterator, nullptr);
  EXPECT_EQ(s->large->iterator, nullptr);
  set_destroy(s);

  // A set holding only small members when the iteration opens: large
  // members added during the loop are not returned, and nothing fails.
  set *t = make_set({1, 2});
  std::vector<uintptr_t> seen;
  for (set_iterReset(t); set_iterDone(t, set_iterHasNext(t));) {
    uintptr_t m = N(set_iterNext(t));
    seen.push_back(m);
    if (m == 1) {
      set_add(t, P(C + 3));
      set_add(t, P(5));  // ahead in the small part: returned
    }
  }
  EXPECT_EQ(seen, (std::vector<uintptr_t>{1, 2, 5}));
  // A new iteration covers both parts, so the large member skipped above now appears.
  EXPECT_EQ(iterate(t), (std::vector<uintptr_t>{1, 2, 5, C + 3}));
  set_destroy(t);
}

TEST(SetDeathTest, ChecksStayOnInEveryBuild) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  set *s = make_set({1});
  // Adding to a null set is fatal, although set_isEmpty and set_destroy accept null.
  EXPECT_DEATH(set_add(nullptr, P(1)), "sp != NULL");
  EXPECT_DEATH(set_queryIntersect(s, nullptr), "sp2 != NULL");
  set_destroy(s);
}

}  // namespace
