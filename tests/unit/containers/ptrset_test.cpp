// Unit tests of the pointer set and the number set.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "elements.h"
#include "numset.h"
#include "ptrset.h"
#include "vector.h"

namespace {

// Builds a set by adding the members in the order given, so a test can choose an insertion order
// that differs from the expected iteration order. The caller destroys the set.
ptrset *make(std::initializer_list<uintptr_t> members, ptrset_compare_func compare = nullptr) {
  ptrset *s = ptrset_new(compare);
  for (uintptr_t m : members) ptrset_add(s, P(m));
  return s;
}

// ptrset_iterDone passes on the result of ptrset_iterHasNext and, when that is zero, closes the
// iteration. Running the loop to its end therefore leaves no snapshot open; leaving it early needs
// an explicit ptrset_iterDone(s, 0).
std::vector<uintptr_t> iterate(ptrset *s) {
  std::vector<uintptr_t> out;
  for (ptrset_iterReset(s); ptrset_iterDone(s, ptrset_iterHasNext(s));)
    out.push_back(N(ptrset_iterNext(s)));
  return out;
}

// Reads the set through ptrset_vector instead of an iteration, so that the tests can hold both
// ways of listing to the same order.
std::vector<uintptr_t> members(ptrset *s) { return numbers(ptrset_vector(s)); }

TEST(Ptrset, AddRemoveContains) {
  ptrset *s = ptrset_new(nullptr);
  EXPECT_TRUE(ptrset_isEmpty(s));
  EXPECT_EQ(ptrset_size(s), 0u);
  // Adding a new member returns the number 1 as a pointer, and adding a present one returns that
  // member. For a member whose own value is 1 the two results look the same.
  EXPECT_EQ(N(ptrset_add(s, P(0x500))), 1u);
  EXPECT_EQ(N(ptrset_add(s, P(0x500))), 0x500u);  // present: the member itself
  EXPECT_EQ(N(ptrset_add(s, P(0x20))), 1u);
  EXPECT_EQ(ptrset_size(s), 2u);
  EXPECT_TRUE(ptrset_contains(s, P(0x20)));
  EXPECT_FALSE(ptrset_contains(s, P(0x21)));
  EXPECT_EQ(N(ptrset_anyMember(s)), 0x20u);
  EXPECT_TRUE(ptrset_remove(s, P(0x20)));
  EXPECT_FALSE(ptrset_remove(s, P(0x20)));
  EXPECT_EQ(ptrset_size(s), 1u);
  ptrset_empty(s);
  EXPECT_TRUE(ptrset_isEmpty(s));
  // Emptying drops the table itself, so the remove and anyMember calls that follow run on a set
  // without one.
  EXPECT_EQ(s->table, nullptr);
  EXPECT_FALSE(ptrset_remove(s, P(0x500)));
  EXPECT_EQ(ptrset_anyMember(s), nullptr);
  ptrset_destroy(s);
  EXPECT_TRUE(ptrset_isEmpty(nullptr));
  ptrset_destroy(nullptr);
}

// The values a, b and c share the low 32 bits 0x1 and differ only above them. They are added out
// of order, so the iteration shows that the tie is settled by the full value and not by insertion.
TEST(Ptrset, ValuesWithEqualLow32BitsAreDifferentMembers) {
  const uintptr_t a = 0x1, b = 0x100000001, c = 0x200000001, d = 0x7;
  ptrset *s = make({c, a, d, b});
  EXPECT_EQ(ptrset_size(s), 4u);
  for (uintptr_t m : {a, b, c, d}) EXPECT_TRUE(ptrset_contains(s, P(m))) << std::hex << m;
  EXPECT_FALSE(ptrset_contains(s, P(0x300000001)));
  // Order by the low 32 bits; equal low bits by the full value.
  EXPECT_EQ(iterate(s), (std::vector<uintptr_t>{a, b, c, d}));
  // Takes out the middle one of three neighbours with equal low bits; the ones on both sides must
  // still be found.
  EXPECT_TRUE(ptrset_remove(s, P(b)));
  EXPECT_TRUE(ptrset_contains(s, P(a)));
  EXPECT_TRUE(ptrset_contains(s, P(c)));
  ptrset *t = make({a});
  // Here s holds {a, c, d} and t holds {a}. The next query sets 0x1 against 0x100000001, which
  // would count as a common member if only 32 bits were compared.
  EXPECT_FALSE(ptrset_queryEqual(s, t));
  ptrset *u = make({b});
  EXPECT_FALSE(ptrset_queryIntersect(t, u));
  ptrset_destroy(s);
  ptrset_destroy(t);
  ptrset_destroy(u);
}

TEST(Ptrset, IterationOrder) {
  ptrset *plain = make({0x300, 0x5, 0x70});
  EXPECT_EQ(iterate(plain), (std::vector<uintptr_t>{0x5, 0x70, 0x300}));
  EXPECT_EQ(members(plain), (std::vector<uintptr_t>{0x5, 0x70, 0x300}));
  // The compare function orders what iterations and ptrset_vector hand out, not the table:
  // anyMember below still returns 0x5, although 0x300 comes first in the iteration.
  ptrset *ordered = make({0x300, 0x5, 0x70}, descending);
  EXPECT_EQ(iterate(ordered), (std::vector<uintptr_t>{0x300, 0x70, 0x5}));
  EXPECT_EQ(members(ordered), (std::vector<uintptr_t>{0x300, 0x70, 0x5}));
  // The first member in table order, whatever the compare function.
  EXPECT_EQ(N(ptrset_anyMember(ordered)), 0x5u);
  ptrset_destroy(plain);
  ptrset_destroy(ordered);
}

// An iteration returns the members present at its reset. Changes made to the set in the loop body
// show up only in the next iteration, so a caller may be handed a member that has already been
// removed.
TEST(Ptrset, IterationsWorkOnSnapshots) {
  ptrset *s = make({10, 20, 30});
  std::vector<uintptr_t> seen;
  for (ptrset_iterReset(s); ptrset_iterDone(s, ptrset_iterHasNext(s));) {
    uintptr_t m = N(ptrset_iterNext(s));
    seen.push_back(m);
    if (m == 10) {
      ptrset_add(s, P(40));     // not returned
      ptrset_remove(s, P(30));  // still returned
    }
  }
  EXPECT_EQ(seen, (std::vector<uintptr_t>{10, 20, 30}));
  EXPECT_EQ(s->iterator, nullptr);
  EXPECT_EQ(iterate(s), (std::vector<uintptr_t>{10, 20, 40}));

  // Nested iterations, the inner one left early.
  std::vector<std::pair<uintptr_t, uintptr_t>> pairs;
  // Each reset opens an iteration on top of the one in progress, and the iterator calls act on the
  // innermost. For a = 10 the inner loop stops at 20, for a = 20 it stops at 40, and for a = 40 it
  // finds nothing larger and closes through its own loop condition.
  for (ptrset_iterReset(s); ptrset_iterDone(s, ptrset_iterHasNext(s));) {
    uintptr_t a = N(ptrset_iterNext(s));
    for (ptrset_iterReset(s); ptrset_iterDone(s, ptrset_iterHasNext(s));) {
      uintptr_t b = N(ptrset_iterNext(s));
      if (b > a) {
        pairs.emplace_back(a, b);
        // The break skips the loop condition that would close the inner iteration. Without this
        // call the outer loop would go on reading the inner snapshot.
        ptrset_iterDone(s, 0);
        break;
      }
    }
  }
  EXPECT_EQ(pairs, (std::vector<std::pair<uintptr_t, uintptr_t>>{{10, 20}, {20, 40}}));
  EXPECT_EQ(s->iterator, nullptr);

  // Destroying a set with open iterations frees their snapshots.
  ptrset_iterReset(s);
  ptrset_iterReset(s);
  ptrset_destroy(s);
}

// A set that never had a member has no table, so the reset opens nothing. The other iterator calls
// must then accept a missing iteration, which lets the usual loop run zero times.
TEST(Ptrset, AnUnusedSetOpensNoIteration) {
  ptrset *s = ptrset_new(nullptr);
  ptrset_iterReset(s);
  EXPECT_EQ(s->iterator, nullptr);
  EXPECT_FALSE(ptrset_iterHasNext(s));
  EXPECT_EQ(ptrset_iterNext(s), nullptr);
  EXPECT_EQ(ptrset_iterDone(s, 0), 0);
  EXPECT_EQ(iterate(s), std::vector<uintptr_t>{});
  ptrset_destroy(s);
}

// Each operation writes its result into the first set and leaves the second as it was, which is
// why q is compared with {2, 3} after every call.
TEST(Ptrset, BinaryOperations) {
  struct Case {
    const char *name;
    void (*op)(ptrset *, ptrset *);
    std::vector<uintptr_t> expected;  // {1, 2, 5} op {2, 3}
  };
  const Case cases[] = {
      {"union", ptrset_union, {1, 2, 3, 5}},
      {"intersect", ptrset_intersect, {2}},
      {"complement", ptrset_complement, {1, 5}},
      {"copy", ptrset_copy, {2, 3}},
  };
  for (const Case &c : cases) {
    ptrset *p = make({1, 2, 5});
    ptrset *q = make({2, 3});
    c.op(p, q);
    EXPECT_EQ(members(p), c.expected) << c.name;
    EXPECT_EQ(members(q), (std::vector<uintptr_t>{2, 3})) << c.name;
    // With a set that never held a member.
    ptrset *none = ptrset_new(nullptr);
    // The results are not compared here; the call only has to cope with a right-hand set that has
    // no table.
    c.op(q, none);
    ptrset_destroy(none);
    ptrset_destroy(p);
    ptrset_destroy(q);
  }

  ptrset *p = make({1, 2, 5});
  ptrset *q = make({2, 3});
  // Unlike ptrset_union and ptrset_intersect, these two build a new set, which the caller
  // destroys, and leave both operands unchanged.
  ptrset *u = ptrset_newUnion(p, q);
  ptrset *i = ptrset_newIntersect(p, q);
  EXPECT_EQ(members(u), (std::vector<uintptr_t>{1, 2, 3, 5}));
  EXPECT_EQ(members(i), (std::vector<uintptr_t>{2}));
  EXPECT_EQ(members(p), (std::vector<uintptr_t>{1, 2, 5}));
  ptrset *empty = ptrset_new(nullptr);
  ptrset_intersect(p, empty);  // no table in q: p's table goes
  EXPECT_EQ(p->table, nullptr);
  ptrset *c = ptrset_clone(empty);
  EXPECT_TRUE(ptrset_isEmpty(c));
  for (ptrset *s : {p, q, u, i, empty, c}) ptrset_destroy(s);
}

TEST(Ptrset, CloneKeepsTheCompareFunction) {
  ptrset *s = make({1, 3, 2}, descending);
  ptrset *c = ptrset_clone(s);
  EXPECT_EQ(c->compare, descending);
  EXPECT_EQ(iterate(c), (std::vector<uintptr_t>{3, 2, 1}));
  // The clone has its own members: 9 goes into c and must not appear in s.
  ptrset_add(c, P(9));
  EXPECT_FALSE(ptrset_contains(s, P(9)));
  ptrset_destroy(s);
  ptrset_destroy(c);
}

// The subset query asks whether q lies within p, so the order of the arguments matters: {1, 2}
// with {1} is true and {1} with {1, 2} is false. An empty q is within every p, yet an empty set
// intersects nothing.
TEST(Ptrset, Queries) {
  struct Case {
    std::vector<uintptr_t> p, q;
    bool equal, intersect, subset;  // subset: q within p
  };
  const Case cases[] = {
      {{1, 2}, {1, 2}, true, true, true}, {{1}, {1, 2}, false, true, false},
      {{1, 2}, {1}, false, true, true},   {{1, 2}, {2, 3}, false, true, false},
      {{1}, {2}, false, false, false},    {{1}, {}, false, false, true},
      {{}, {1}, false, false, false},     {{}, {}, true, false, true},
  };
  for (const Case &c : cases) {
    ptrset *p = ptrset_new(nullptr), *q = ptrset_new(nullptr);
    for (uintptr_t m : c.p) ptrset_add(p, P(m));
    for (uintptr_t m : c.q) ptrset_add(q, P(m));
    EXPECT_EQ(ptrset_queryEqual(p, q), c.equal);
    EXPECT_EQ(ptrset_queryIntersect(p, q), c.intersect);
    EXPECT_EQ(ptrset_querySubset(p, q), c.subset);
    ptrset_destroy(p);
    ptrset_destroy(q);
  }
  // A set whose members were all removed still has a table but is empty.
  ptrset *emptied = make({4});
  // One set now has a table without members and the other has no table at all; equality must go by
  // the members and treat both as empty.
  ptrset_remove(emptied, P(4));
  ptrset *never = ptrset_new(nullptr);
  EXPECT_TRUE(ptrset_queryEqual(emptied, never));
  EXPECT_TRUE(ptrset_isEmpty(emptied));
  ptrset_destroy(emptied);
  ptrset_destroy(never);
}

TEST(PtrsetDeathTest, ChecksStayOnInEveryBuild) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Each EXPECT_DEATH statement runs in a child process, so s is still intact in the parent and is
  // destroyed at the end.
  ptrset *s = make({1});
  EXPECT_DEATH(ptrset_contains(nullptr, P(1)), "sp != NULL");
  EXPECT_DEATH(ptrset_clone(nullptr), "so != NULL");
  EXPECT_DEATH(ptrset_queryEqual(s, nullptr), "s2 != NULL");
  // This set has a table but no open iteration, which is refused; a set without a table passes the
  // same check.
  EXPECT_DEATH(ptrset_iterHasNext(s), "sp->table == NULL \\|\\| sp->iterator != NULL");
  ptrset_iterReset(s);
  // A set cannot be the target of a copy while an iteration is open on it, hence the reset just
  // before.
  EXPECT_DEATH(ptrset_copy(s, s), "dest->iterator == NULL");
  ptrset_iterDone(s, 0);
  ptrset_destroy(s);
}

// ---------------------------------------------------------------------------
// numset

std::vector<uint64_t> iterate(numset *s) {
  std::vector<uint64_t> out;
  // The loop ends on numset_iterHasNext, not on a returned value, so a member 0 does not cut it
  // short.
  for (numset_iterReset(s); numset_iterDone(s, numset_iterHasNext(s));)
    out.push_back(numset_iterNext(s));
  return out;
}

TEST(Numset, ZeroIsAMember) {
  numset *s = numset_new();
  EXPECT_TRUE(numset_isEmpty(s));
  EXPECT_FALSE(numset_contains(s, 0));
  numset_add(s, 0);
  EXPECT_TRUE(numset_contains(s, 0));
  EXPECT_FALSE(numset_isEmpty(s));
  EXPECT_EQ(iterate(s), std::vector<uint64_t>{0});
  numset_iterReset(s);
  EXPECT_EQ(numset_iterNext(s), 0u);
  // The end of an iteration is reported as NUMSET_NONE because 0 is an ordinary member. That value
  // is therefore barred from membership, and numset_canContain lets a caller ask beforehand.
  EXPECT_EQ(numset_iterNext(s), NUMSET_NONE);
  numset_iterDone(s, 0);
  EXPECT_FALSE(numset_contains(s, NUMSET_NONE));
  EXPECT_FALSE(numset_canContain(NUMSET_NONE));
  numset_destroy(s);
}

TEST(Numset, LargeNumbersStayDistinct) {
  numset *s = numset_new();
  const uint64_t values[] = {0x100000000ull, 0xFFFFFFFFull, 5, 0x100000005ull,
                             0xFFFFFFFFFFFFFFFEull};
  for (uint64_t v : values) numset_add(s, v);
  for (uint64_t v : values) EXPECT_TRUE(numset_contains(s, v)) << std::hex << v;
  // 0x200000005 was not added, but n+1 has the same low 32 bits, 6, as for the members 5 and
  // 0x100000005. Only the full value tells it apart.
  EXPECT_FALSE(numset_contains(s, 0x200000005ull));
  EXPECT_FALSE(numset_contains(s, 0));
  // Ascending by the low 32 bits of n+1, equal low bits by value:
  // n+1 = 0x100000000 (low 0), 0x100000001, 6, 0x100000006, 0xFFFFFFFFFFFFFFFF.
  EXPECT_EQ(iterate(s), (std::vector<uint64_t>{0xFFFFFFFFull, 0x100000000ull, 5, 0x100000005ull,
                                               0xFFFFFFFFFFFFFFFEull}));
  numset_destroy(s);
}

TEST(Numset, SetOperations) {
  numset *a = numset_new(), *b = numset_new();
  numset_add(a, 1);
  numset_add(a, 2);
  numset_add(b, 2);
  EXPECT_TRUE(numset_queryIntersect(a, b));
  EXPECT_FALSE(numset_queryEqual(a, b));
  numset *c = numset_clone(a);
  EXPECT_TRUE(numset_queryEqual(a, c));
  // The clone was made before 7 went into b, so c gets 7 from the union alone: {1, 2} with {2, 7}
  // gives {1, 2, 7}.
  numset_add(b, 7);
  numset_union(c, b);
  EXPECT_EQ(iterate(c), (std::vector<uint64_t>{1, 2, 7}));
  numset_empty(c);
  EXPECT_TRUE(numset_isEmpty(c));
  for (numset *s : {a, b, c}) numset_destroy(s);
}

TEST(NumsetDeathTest, TheAllOnesValueCannotBeAdded) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  numset *s = numset_new();
  EXPECT_DEATH(numset_add(s, NUMSET_NONE), "numset_canContain\\(n\\)");
  numset_destroy(s);
}

}  // namespace
