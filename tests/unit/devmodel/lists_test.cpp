// Address-range lists, memory spaces and classes, psects and the text forms
// of class ranges and memory-space specifications.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "alert.h"
#include "capture.h"
#include "lists.h"
#include "vector.h"

namespace {

// Gives each node as LO-HI in uppercase hex, so expected strings pin down node borders as well as
// addresses: "0-F,10-1F" and "0-1F" cover the same addresses but are different lists. An empty
// list gives an empty string. The longest piece is a comma, two 8-digit numbers and a dash, which
// fits in buf.
std::string text(const mem_range *list) {
  std::string s;
  char buf[32];
  for (const mem_range *r = list; r != nullptr; r = r->next) {
    snprintf(buf, sizeof buf, "%s%X-%X", s.empty() ? "" : ",", r->lo, r->hi);
    s += buf;
  }
  return s;
}

// The arguments of one add_discrete_range call. Both bounds are inclusive, and a nonzero touch
// lets the new range join a neighbour it only touches.
struct Add {
  uint32_t lo, hi;
  int touch;
};

// Inserts in the order given, which matters because the result can depend on it. The caller owns
// the list and releases it with free_ranges.
mem_range *build(const std::vector<Add> &adds) {
  mem_range *list = nullptr;
  for (const Add &a : adds) add_discrete_range(&list, a.lo, a.hi, a.touch);
  return list;
}

// The name becomes part of the gtest test name, so it must be unique within the suite and hold
// only letters, digits and underscores.
struct RangeCase {
  const char *name;
  std::vector<Add> adds;
  const char *expected;
};

class AddDiscreteRange : public ::testing::TestWithParam<RangeCase> {};

TEST_P(AddDiscreteRange, KeepsListSortedAndMerged) {
  mem_range *list = build(GetParam().adds);
  EXPECT_EQ(text(list), GetParam().expected);
  free_ranges(list);
}

// Touching and overlapping are separate matters here. With touch set, 10-1F between 0-F and 20-2F
// joins only the lower one, giving 0-1F,20-2F. Likewise 8-2F overlaps 0-F and grows it to 0-2F,
// yet 30-3F stays a node of its own. The last case guards against wraparound: FFFFFFFF plus 1 is 0
// in 32 bits, which must not make 0-F look like the neighbour of the top range.
INSTANTIATE_TEST_SUITE_P(
    Cases, AddDiscreteRange,
    ::testing::Values(
        RangeCase{"LowerTouchingKeptApart", {{0x10, 0x1F, 0}, {0x0, 0xF, 0}}, "0-F,10-1F"},
        RangeCase{"LowerTouchingJoined", {{0x10, 0x1F, 1}, {0x0, 0xF, 1}}, "0-1F"},
        RangeCase{"TouchingBothSidesJoinsLowerOnly",
                  {{0x0, 0xF, 1}, {0x20, 0x2F, 1}, {0x10, 0x1F, 1}},
                  "0-1F,20-2F"},
        RangeCase{"SwallowsEveryRange", {{0x10, 0x1F, 0}, {0x30, 0x3F, 0}, {0x0, 0x50, 0}}, "0-50"},
        RangeCase{"BridgesTwoRanges", {{0x10, 0x1F, 0}, {0x30, 0x3F, 0}, {0x18, 0x35, 0}}, "10-3F"},
        RangeCase{"EqualRangeChangesNothing", {{0x10, 0x1F, 0}, {0x10, 0x1F, 1}}, "10-1F"},
        RangeCase{"InnerRangeChangesNothing", {{0x10, 0x1F, 0}, {0x12, 0x14, 0}}, "10-1F"},
        RangeCase{"InsertedBefore", {{0x20, 0x2F, 0}, {0x0, 0x5, 0}}, "0-5,20-2F"},
        RangeCase{"AppendedAfter", {{0x0, 0x5, 0}, {0x20, 0x2F, 0}}, "0-5,20-2F"},
        RangeCase{
            "ExtendsStartOfLaterRange",
            {{0x0, 0xF, 0}, {0x20, 0x2F, 0}, {0x40, 0x4F, 0}, {0x60, 0x6F, 0}, {0x18, 0x45, 0}},
            "0-F,18-4F,60-6F"},
        RangeCase{"GrowsOverFollowingRanges",
                  {{0x0, 0xF, 0}, {0x12, 0x1F, 0}, {0x30, 0x3F, 0}, {0x8, 0x35, 0}},
                  "0-3F"},
        RangeCase{"GrowthLeavesTouchingRangeApart",
                  {{0x0, 0xF, 0}, {0x30, 0x3F, 0}, {0x8, 0x2F, 1}},
                  "0-2F,30-3F"},
        RangeCase{"TopOfAddressSpace",
                  {{0xFFFFFFF0u, 0xFFFFFFFFu, 1}, {0x0, 0xF, 1}, {0xFFFFFF00u, 0xFFFFFFEFu, 1}},
                  "0-F,FFFFFF00-FFFFFFFF"}),
    [](const auto &info) { return std::string(info.param.name); });

// Cuts fall on multiples of the step, not at lo plus the step: from 30 with step 80 the first
// piece ends at 7F, and the last is clipped to 11F. A step of 0 means no cutting.
TEST(AddSplitRange, CutsAtMultiplesOfStep) {
  mem_range *list = nullptr;
  add_split_range(&list, 0x30, 0x11F, 0x80, 0);
  EXPECT_EQ(text(list), "30-7F,80-FF,100-11F");
  free_ranges(list);

  list = nullptr;
  add_split_range(&list, 0x30, 0x11F, 0x80, 1);
  EXPECT_EQ(text(list), "30-11F") << "touching pieces join with touch";
  free_ranges(list);

  list = nullptr;
  add_split_range(&list, 0x30, 0x11F, 0, 1);
  EXPECT_EQ(text(list), "30-11F");
  free_ranges(list);

  list = nullptr;
  add_split_range(&list, 0, 0xFFFFFFFFu, 0x100, 0);
  EXPECT_EQ(list, nullptr) << "the whole 32-bit space inserts nothing when cut";
}

// The hole 10-1F splits 0-FF, and 80-8F splits the remainder again, giving three pieces. The
// operands stay with the caller, so results and inputs are freed separately, even when nothing was
// subtracted.
TEST(RangeDifference, RemovesAddressesOfSecondList) {
  mem_range *a = build({{0x0, 0xFF, 0}});
  mem_range *b = build({{0x10, 0x1F, 0}, {0x80, 0x8F, 0}});
  mem_range *d = range_difference(a, b);
  EXPECT_EQ(text(d), "0-F,20-7F,90-FF");
  free_ranges(d);

  mem_range *copy = range_difference(a, nullptr);
  EXPECT_EQ(text(copy), "0-FF");
  EXPECT_NE(copy, a) << "the result is a new list";
  free_ranges(copy);

  EXPECT_EQ(range_difference(nullptr, b), nullptr);
  free_ranges(a);
  free_ranges(b);
}

// The hole 8-17 spans the border between two touching ranges and trims both. With nothing to
// subtract, the border at 10 must survive: the result is not merged into 0-1F.
TEST(RangeDifference, PiecesStayWithinRangesOfFirstList) {
  mem_range *a = build({{0x0, 0xF, 0}, {0x10, 0x1F, 0}});
  mem_range *b = build({{0x8, 0x17, 0}});
  mem_range *d = range_difference(a, b);
  EXPECT_EQ(text(d), "0-7,18-1F");
  free_ranges(d);
  d = range_difference(a, nullptr);
  EXPECT_EQ(text(d), "0-F,10-1F");
  free_ranges(d);
  free_ranges(a);
  free_ranges(b);
}

TEST(RangeIntersection, OnePiecePerOverlap) {
  mem_range *a = build({{0x0, 0xFF, 0}});
  mem_range *b = build({{0x80, 0x17F, 0}});
  mem_range *i = range_intersection(a, b);
  EXPECT_EQ(text(i), "80-FF");
  free_ranges(i);

  mem_range *c = build({{0x10, 0x1F, 0}, {0x30, 0x3F, 0}, {0x200, 0x2FF, 0}});
  i = range_intersection(a, c);
  EXPECT_EQ(text(i), "10-1F,30-3F");
  free_ranges(i);
  free_ranges(a);
  free_ranges(b);
  free_ranges(c);
}

namespace {

// A copy of a list with its nodes in the opposite order: the same
// addresses in a form the list operations do not build.
mem_range *reversed(const mem_range *list) {
  // Each node is put in front of the ones copied before it, which turns the order round.
  mem_range *out = nullptr;
  for (const mem_range *r = list; r != nullptr; r = r->next) {
    // The node comes from calloc, not new, because the finished list is released through
    // free_ranges like the lists the library builds.
    auto *n = static_cast<mem_range *>(calloc(1, sizeof(mem_range)));
    *n = mem_range{r->lo, r->hi, out};
    out = n;
  }
  return out;
}

size_t length(const mem_range *list) {
  size_t n = 0;
  for (; list != nullptr; list = list->next) ++n;
  return n;
}

}  // namespace

// A range cut into pieces into a list that holds ranges already: the same
// list as each piece inserted on its own from the head.
TEST(AddSplitRange, IntoAFilledListAsPieceByPiece) {
  // The rows cover pieces that touch a range at either end, pieces that swallow or partly overlap
  // ranges, pieces lying wholly inside one (40-BF cut by 10), and pieces near the top of the
  // address space. The step must not be 0, since the slow path below divides by it.
  const struct {
    std::vector<Add> before;
    uint32_t lo, hi, step;
    int touch;
  } cases[] = {
      {{{0x0, 0xF, 0}, {0x90, 0x9F, 0}, {0x200, 0x2FF, 0}}, 0x10, 0x1FF, 0x40, 0},
      {{{0x0, 0xF, 0}, {0x90, 0x9F, 0}, {0x200, 0x2FF, 0}}, 0x10, 0x1FF, 0x40, 1},
      {{{0x30, 0x50, 0}, {0x7F, 0x81, 0}, {0x100, 0x100, 0}}, 0x0, 0x17F, 0x80, 0},
      {{{0x30, 0x50, 0}, {0x7F, 0x81, 0}, {0x100, 0x100, 0}}, 0x0, 0x17F, 0x80, 1},
      {{{0x40, 0xBF, 0}}, 0x0, 0xFF, 0x10, 0},
      {{{0xFFFFFF00u, 0xFFFFFFFFu, 0}}, 0xFFFFFE00u, 0xFFFFFF7Fu, 0x100, 1},
  };
  for (const auto &c : cases) {
    mem_range *fast = build(c.before);
    add_split_range(&fast, c.lo, c.hi, c.step, c.touch);
    mem_range *slow = build(c.before);
    // The arithmetic is 64-bit so that hi + 1 cannot wrap to 0 near the top of the space, which
    // would keep the loop going. For lo 10 and step 40 the first piece ends at (0 + 1) * 40 - 1 =
    // 3F, the next runs 40-7F, and the last is clipped to c.hi.
    for (uint64_t lo = c.lo; lo <= c.hi;) {
      uint64_t hi = std::min<uint64_t>((lo / c.step + 1) * c.step - 1, c.hi);
      add_discrete_range(&slow, static_cast<uint32_t>(lo), static_cast<uint32_t>(hi), c.touch);
      lo = hi + 1;
    }
    EXPECT_EQ(text(slow), text(fast)) << std::hex << c.lo << "-" << c.hi << "/" << c.step;
    free_ranges(fast);
    free_ranges(slow);
  }
}

// Lists of the usual form are walked side by side; a first list in another
// order takes every pair of ranges.  Both give the same addresses.
TEST(RangeDifference, OrderedAndUnorderedListsAgree) {
  // F0-10F in b crosses the border at 100 between two ranges of a, so the intersection reports it
  // as F0-FF and 100-10F. The single address 4FF tests an overlap one address wide.
  mem_range *a = build({{0x0, 0xFF, 0}, {0x100, 0x1FF, 0}, {0x400, 0x4FF, 0}});
  mem_range *b = build({{0x10, 0x1F, 0}, {0xF0, 0x10F, 0}, {0x300, 0x40F, 0}, {0x4FF, 0x5FF, 0}});
  mem_range *ra = reversed(a);
  // The expected text is the same for both orders, so the results must come out ascending even
  // when the first list runs downwards.
  for (mem_range *x : {a, ra}) {
    mem_range *y = b;
    mem_range *d = range_difference(x, y);
    EXPECT_EQ(text(d), "0-F,20-EF,110-1FF,410-4FE");
    free_ranges(d);
    mem_range *i = range_intersection(x, y);
    EXPECT_EQ(text(i), "10-1F,F0-FF,100-10F,400-40F,4FF-4FF");
    free_ranges(i);
  }
  for (mem_range *l : {a, b, ra}) free_ranges(l);
}

// Lists of many ranges (a program memory cut into pages): each operation
// walks them once.
TEST(RangeLists, ManyPages) {
  mem_range *pages = nullptr;
  // 4000000 addresses in pages of 100 make 40000 nodes. Touch is 0, as otherwise the touching
  // pages would join into one.
  add_split_range(&pages, 0, 0x3FFFFFF, 0x100, 0);
  ASSERT_EQ(length(pages), 0x40000u);
  // the upper half of every page
  mem_range *halves = nullptr;
  // tail points at the link to be filled next, so appending takes constant time. Inserting from
  // the head would walk the growing list for each of the 40000 nodes.
  mem_range **tail = &halves;
  for (uint32_t at = 0x80; at < 0x4000000; at += 0x100) {
    auto *n = static_cast<mem_range *>(calloc(1, sizeof(mem_range)));
    *n = mem_range{at, at + 0x7F, nullptr};
    *tail = n;
    tail = &n->next;
  }
  // Each page loses its upper half and keeps one piece, so the difference and the intersection
  // both have as many nodes as there are pages. The length assertions come before d and i are
  // dereferenced.
  mem_range *d = range_difference(pages, halves);
  ASSERT_EQ(length(d), 0x40000u);
  EXPECT_EQ(d->lo, 0u);
  EXPECT_EQ(d->hi, 0x7Fu);
  mem_range *i = range_intersection(pages, halves);
  ASSERT_EQ(length(i), 0x40000u);
  EXPECT_EQ(i->lo, 0x80u);
  EXPECT_EQ(i->hi, 0xFFu);
  for (mem_range *l : {pages, halves, d, i}) free_ranges(l);
}

// Both bounds belong to a range: 3F is in, 40 is out, and 20 lies in the gap. Two ranges of 10
// addresses each add up to 20.
TEST(RangeMembership, BoundsAndEmptyList) {
  EXPECT_FALSE(in_discrete_ranges(nullptr, 0));
  mem_range *list = build({{0x10, 0x1F, 0}, {0x30, 0x3F, 0}});
  EXPECT_TRUE(in_discrete_ranges(list, 0x10));
  EXPECT_TRUE(in_discrete_ranges(list, 0x3F));
  EXPECT_FALSE(in_discrete_ranges(list, 0x20));
  EXPECT_FALSE(in_discrete_ranges(list, 0x40));
  EXPECT_EQ(free_ranges_size(list), 0x20u);
}

// ---------------------------------------------------------------------------

// The spaces of a test's list go, with their classes and ranges.
void freeSpaces(mem_space *&list) {
  while (list) {
    // The classes go before their space, while the space can still be reached. Removing the head
    // moves list on to the next space, which is what ends the loop.
    free_space_classes(list);
    remove_memory_space(&list, list);
  }
}

// A class taken out of its space (remove_class leaves it to the caller).
void freeRemovedClass(mem_class *cls) {
  // free_space_classes works on a space, so the class is hung on a temporary one. The class must
  // already be unlinked: a cl_next still leading to its old neighbours would take them along.
  mem_space holder{};
  holder.ms_classes = cls;
  free_space_classes(&holder);
}

void freePsects(psect_list &list) { free_psects(&list); }

class MemSpaces : public ::testing::Test {
 protected:
  // gtest runs this after a failed assertion too, so the tests need not free their spaces
  // themselves.
  void TearDown() override { freeSpaces(list); }
  mem_space *list = nullptr;
  // The record lives only for this call; the pointer returned is the list's own entry. When the
  // name is already there, the existing entry comes back and the new id is ignored.
  mem_space *space(const char *name, uint32_t id) {
    mem_space rec{};
    rec.ms_name = name;
    rec.ms_desc = name;
    rec.ms_id = id;
    rec.ms_unit = 2;
    return add_memory_space(&list, &rec);
  }
};

TEST_F(MemSpaces, FoundByNameIgnoringCaseAddedOnce) {
  mem_space *code = space("CODE", 0);
  mem_space *data = space("DATA", 1);
  EXPECT_EQ(space("CODE", 7), code) << "an existing space is returned";
  EXPECT_EQ(code->ms_id, 0u);
  EXPECT_EQ(find_memory_space(list, "data"), data);
  EXPECT_EQ(find_memory_space(list, "EEDATA"), nullptr);
  EXPECT_EQ(find_memory_space(list, nullptr), nullptr);
  remove_memory_space(&list, code);
  EXPECT_EQ(list, data);
  EXPECT_EQ(data->ms_next, nullptr);
}

// Adding BANK0 again with other values returns the first class with its unit, load, bound and
// attributes as they were. Removing the middle class must link BANK0 straight to COMMON.
TEST_F(MemSpaces, ClassesAddedOnceAndRemovedInOrder) {
  mem_space *data = space("DATA", 1);
  mem_class *a = add_class(data, "BANK0", 2, 0, 0, 1);
  mem_class *b = add_class(data, "BANK1", 2, 0, 0, 2);
  mem_class *c = add_class(data, "COMMON", 2, 0, 0, 4);
  mem_class *again = add_class(data, "BANK0", 3, 5, 6, 7);
  EXPECT_EQ(again, a);
  EXPECT_EQ(a->cl_unit, 2u);
  EXPECT_EQ(a->cl_load, 0u);
  EXPECT_EQ(a->cl_bound, 0u);
  EXPECT_EQ(a->cl_attr, 1u);
  EXPECT_EQ(a->cl_space, data);

  remove_class(data, b);
  EXPECT_EQ(data->ms_classes, a);
  EXPECT_EQ(a->cl_next, c);
  freeRemovedClass(b);
  EXPECT_EQ(find_class(data, "BANK1"), nullptr);

  mem_space *code = space("CODE", 0);
  add_class(code, "BANKED", 2, 0, 0, 0);
  EXPECT_EQ(find_class_any_space(list, "COMMON"), c);
  // The prefix search spans both spaces and finds BANK0 in DATA and BANKED in CODE. BANK1 is
  // already removed and COMMON does not match, hence 2.
  vector *v = vec_new();
  classes_with_prefix_all(list, "BANK", v);
  EXPECT_EQ(vec_size(v), 2u);
  vec_destroy(v);
}

// The last argument is the step, and it also decides about touching: 0 joins 0-FF to 100-1FF,
// while 100 keeps them apart. add_space_range gives the range to both classes of the space.
TEST_F(MemSpaces, ClassRangeStepJoinsOrCuts) {
  mem_space *data = space("DATA", 1);
  mem_class *joined = add_class(data, "A", 2, 0, 0, 0);
  add_class_range(joined, CLASS_RANGES, 0x100, 0x1FF, 0);
  add_class_range(joined, CLASS_RANGES, 0x0, 0xFF, 0);
  EXPECT_EQ(text(joined->cl_ranges), "0-1FF");

  mem_class *cut = add_class(data, "B", 2, 0, 0, 0);
  add_class_range(cut, CLASS_RANGES, 0x100, 0x1FF, 0);
  add_class_range(cut, CLASS_RANGES, 0x0, 0xFF, 0x100);
  EXPECT_EQ(text(cut->cl_ranges), "0-FF,100-1FF");

  add_class_range(cut, 3, 0x400, 0x4FF, 0);
  EXPECT_EQ(text(cut->cl_ranges), "0-FF,100-1FF") << "an unknown kind adds nothing";

  add_space_range(data, CLASS_USED, 0x0, 0xF, 0);
  EXPECT_EQ(text(joined->cl_used), "0-F");
  EXPECT_EQ(text(cut->cl_used), "0-F");
}

// Copies are placed 100 apart while their start is below the class top: 0, 100 and 200 fit under
// 2FF, but 300 does not. A start equal to the top, as with 2FF, already gives nothing, and without
// ranges there is no top to count up to.
TEST_F(MemSpaces, RepeatedRangeStopsAtClassTop) {
  mem_space *data = space("DATA", 1);
  mem_class *c = add_class(data, "RAM", 2, 0, 0, 0);
  add_class_range_repeat(c, CLASS_USED, 0x0, 0xF, 0x100);
  EXPECT_EQ(c->cl_used, nullptr) << "a class without ranges gets nothing";

  add_class_range(c, CLASS_RANGES, 0x0, 0x2FF, 0);
  add_class_range_repeat(c, CLASS_USED, 0x0, 0xF, 0x100);
  EXPECT_EQ(text(c->cl_used), "0-F,100-10F,200-20F");

  add_class_range_repeat(c, CLASS_RESERVED, 0x2FF, 0x30F, 0x100);
  EXPECT_EQ(c->cl_reserved, nullptr) << "nothing when lo is at or above the top";
}

TEST_F(MemSpaces, FreePartAndFreeBlocks) {
  mem_space *data = space("DATA", 1);
  mem_class *c = add_class(data, "RAM", 2, 0, 0, 0);
  // A class without ranges answers with an inverted pair, top 0 and bottom FFFFFFFF, so a caller
  // can tell it from a real extent.
  EXPECT_EQ(class_free_top(c), 0u);
  EXPECT_EQ(class_free_bottom(c), 0xFFFFFFFFu);
  EXPECT_EQ(smallest_free_block(c), nullptr);

  // The free size subtracts used space but not reserved space: 100 addresses less the 10 used
  // leave F0.
  add_class_range(c, CLASS_RANGES, 0x0, 0xFF, 0);
  add_class_range(c, CLASS_USED, 0x10, 0x1F, 0);
  add_class_range(c, CLASS_RESERVED, 0x80, 0x8F, 0);
  EXPECT_TRUE(class_contains(0x15, c));
  EXPECT_FALSE(class_contains(0x100, c));
  EXPECT_EQ(class_top(c), 0xFFu);
  EXPECT_EQ(class_free_size(c), 0xF0u);
  EXPECT_EQ(space_free_size(data), 0xF0u);
  EXPECT_EQ(class_free_top(c), 0xFFu);
  EXPECT_EQ(class_free_bottom(c), 0x0u);

  mem_range probe{0x20, 0x7F, nullptr};
  EXPECT_TRUE(class_has_free_block(&probe, c));
  probe = {0x80, 0x8F, nullptr};
  EXPECT_TRUE(class_has_free_block(&probe, c)) << "reserved space is still free space";
  probe = {0x18, 0x30, nullptr};
  EXPECT_FALSE(class_has_free_block(&probe, c));

  // Here reserved space is taken out as well, leaving 0-F, 20-7F and 90-FF, of which the first is
  // smallest. The result is a new list that the caller frees.
  mem_range *smallest = smallest_free_block(c);
  EXPECT_EQ(text(smallest), "0-F");
  free_ranges(smallest);

  // Used space now covers 0-1F. The remaining blocks are 20-7F with 60 addresses and 90-FF with
  // 70.
  add_class_range(c, CLASS_USED, 0x0, 0xF, 0);
  EXPECT_EQ(class_free_bottom(c), 0x20u);
  smallest = smallest_free_block(c);
  EXPECT_EQ(text(smallest), "20-7F") << "of equal blocks the first";
  free_ranges(smallest);

  discard_space_reservations(data);
  EXPECT_EQ(c->cl_reserved, nullptr);
  reset_space_ranges(data);
  EXPECT_EQ(c->cl_ranges, nullptr);
  EXPECT_EQ(c->cl_used, nullptr);
  EXPECT_EQ(data->ms_changed, 1u);

  // Cleared by hand so that the check below proves free_space_classes sets the mark itself, not
  // that it was left over from the reset.
  data->ms_changed = 0;
  free_space_classes(data);
  EXPECT_EQ(data->ms_classes, nullptr);
  EXPECT_EQ(data->ms_changed, 1u);
}

// ---------------------------------------------------------------------------

std::string names(const psect_list &list) {
  // Gives name:size for each entry in list order, so one string checks order, count and sizes
  // together.
  std::string s;
  for (const psect_entry *p = list.pl_first; p != nullptr; p = p->ps_next) {
    if (!s.empty()) s += ",";
    s += p->ps_name;
    s += ":";
    s += std::to_string(p->ps_size);
  }
  return s;
}

TEST(PsectLists, SecondPlacementAndUpdate) {
  psect_list list{};
  psect_entry *first = add_psect(&list, "text", 0, nullptr, 0, 0, 10);
  add_psect(&list, "data", 1, nullptr, 0, 0, 4);
  // A second placement of a known name goes directly behind the first, ahead of data, and not at
  // the end of the list.
  psect_entry *second = add_psect(&list, "text", 0, nullptr, 100, 100, 20);
  EXPECT_EQ(names(list), "text:10,text:20,data:4");
  EXPECT_EQ(first->ps_next, second);

  // With size 0 the call only fills in the class, and only on the first entry of that name.
  add_psect(&list, "text", 0, "CODE", 0, 0, 0);
  EXPECT_STREQ(first->ps_class, "CODE");
  EXPECT_EQ(second->ps_class, nullptr);
  EXPECT_EQ(first->ps_size, 10u) << "a size of 0 leaves the placement alone";

  // An entry made with size 0 has no placement yet, so the next call with a size fills it in
  // instead of adding a second bss.
  add_psect(&list, "bss", 0, nullptr, 0, 0, 0);
  add_psect(&list, "bss", 1, nullptr, 0x20, 0x20, 6);
  EXPECT_EQ(names(list), "text:10,text:20,data:4,bss:6");
  freePsects(list);
}

// bss12 without its trailing digits is bss, so it takes class RAM. text_2 is not reduced to text
// and gets no class.
TEST(PsectLists, NewEntryTakesClassOfItsStem) {
  psect_list list{};
  add_psect(&list, "bss", 1, "RAM", 0, 0, 5);
  add_psect(&list, "text", 0, "CODE", 0, 0, 5);
  psect_entry *bss12 = add_psect(&list, "bss12", 1, nullptr, 0, 0, 3);
  EXPECT_STREQ(bss12->ps_class, "RAM");
  psect_entry *text2 = add_psect(&list, "text_2", 0, nullptr, 0, 0, 3);
  EXPECT_EQ(text2->ps_class, nullptr) << "digits after an underscore belong to the stem";
  freePsects(list);
}

TEST(PsectLists, StableSortAndSpaceLookup) {
  psect_list list{};
  // a and c share link address 200, so the link sort must keep a before c. Load addresses 10, 30
  // and 20 give a, c, b, and sizes give b, c, a. The unknown key 4 leaves the order alone.
  add_psect(&list, "a", 2, nullptr, 0x200, 0x10, 3);
  add_psect(&list, "b", 3, nullptr, 0x100, 0x30, 1);
  add_psect(&list, "c", 3, nullptr, 0x200, 0x20, 2);
  sort_psects(&list, PSECT_SORT_LINK);
  EXPECT_EQ(names(list), "b:1,a:3,c:2");
  sort_psects(&list, PSECT_SORT_LOAD);
  EXPECT_EQ(names(list), "a:3,c:2,b:1");
  sort_psects(&list, PSECT_SORT_SIZE);
  EXPECT_EQ(names(list), "b:1,c:2,a:3");
  sort_psects(&list, 4);
  EXPECT_EQ(names(list), "b:1,c:2,a:3");

  // c_init has no entry of its own and gets space 3 from c. A name that matches nothing gives 0,
  // which is also a valid space number, so the result alone cannot tell the two apart.
  EXPECT_EQ(psect_space(&list, "c_init"), 3u);
  EXPECT_EQ(psect_space(&list, "zz"), 0u);

  psect_list more{};
  add_psect(&more, "x", 0, nullptr, 0, 0, 1);
  // The entry of more now hangs on list and is released with it, so more is not freed on its own.
  append_psect(list.pl_first, more.pl_first);
  EXPECT_EQ(names(list), "b:1,c:2,a:3,x:1");
  freePsects(list);
}

TEST(PsectLists, UsedSizeCountsOverlapOnce) {
  // The table has rows for spaces 0 and 1 before its null terminator, which is why the psect in
  // space 3 is left out of the total.
  const size_unit units[] = {{"unit", 1}, {"bit", 1}, {nullptr, 0}};
  psect_list list{};
  // Added in descending order on purpose. 100-11F and 110-12F together cover 100-12F, which is 30
  // addresses and not 40.
  add_psect(&list, "p1", 1, nullptr, 0x110, 0x110, 0x20);
  add_psect(&list, "p0", 1, nullptr, 0x100, 0x100, 0x20);
  EXPECT_EQ(psects_used_size(&list, units), 0x30u);

  add_psect(&list, "inner", 1, nullptr, 0x118, 0x118, 0x4);
  EXPECT_EQ(psects_used_size(&list, units), 0x30u) << "a psect inside another adds nothing";

  add_psect(&list, "code", 0, nullptr, 0x100, 0x100, 0x8);
  EXPECT_EQ(psects_used_size(&list, units), 0x38u) << "other spaces do not overlap";

  add_psect(&list, "eeprom", 3, nullptr, 0, 0, 0x40);
  EXPECT_EQ(psects_used_size(&list, units), 0x38u) << "spaces beyond the table are not counted";
  freePsects(list);
}

TEST(SizeUnits, UnitConversionAndPercentage) {
  // Results round up: 9 of unit 1 need 2 of unit 2, which holds 8 each, and 17 need 2 of unit 3,
  // which holds 16 each. A unit outside 1 to 3, such as 0 or 7, returns the count unchanged.
  struct {
    uint64_t count;
    uint32_t from, to;
    uint64_t expected;
  } cases[] = {
      {9, 1, 2, 2}, {17, 1, 3, 2}, {2, 2, 1, 16}, {3, 2, 3, 2}, {2, 3, 1, 32},
      {2, 3, 2, 4}, {5, 2, 2, 5},  {5, 0, 2, 5},  {5, 2, 7, 5},
  };
  for (const auto &c : cases)
    EXPECT_EQ(convert_size_units(c.count, c.from, c.to), c.expected)
        << c.count << " from " << c.from << " to " << c.to;
  EXPECT_DOUBLE_EQ(percentage(1, 8), 12.5);
  EXPECT_DOUBLE_EQ(percentage(1, 0), 0.0);
}

// ---------------------------------------------------------------------------

TEST(Getnum, Forms) {
  // A 0x prefix or a trailing letter sets the base, and without either the number is decimal. So
  // 1F fails without its h, and 8o fails because 8 is no octal digit. In 31d the d is a suffix,
  // not a hex digit. The pointer stops right behind the number: 2Fhx4 uses 3 characters and leaves
  // x4 for the caller.
  struct {
    const char *text;
    int result;
    uint32_t value;
    size_t used;
  } cases[] = {
      {"0x1F", 0, 31, 4}, {"1Fh", 0, 31, 3}, {"37o", 0, 31, 3},    {"37q", 0, 31, 3},
      {"31d", 0, 31, 3},  {"31", 0, 31, 2},  {"0FFh-", 0, 255, 4}, {"2Fhx4", 0, 0x2F, 3},
      {"0DH", 0, 13, 3},  {"1F", 1, 0, 0},   {"8o", 1, 0, 0},      {"g", 1, 0, 0},
      {"", 1, 0, 0},
  };
  for (const auto &c : cases) {
    const char *p = c.text;
    uint32_t v = 0;
    EXPECT_EQ(getnum(&p, &v), c.result) << c.text;
    if (c.result == 0) {
      EXPECT_EQ(v, c.value) << c.text;
      EXPECT_EQ(static_cast<size_t>(p - c.text), c.used) << c.text;
    }
  }
}

class ClassText : public MessageCapture {
 protected:
  void TearDown() override {
    freeSpaces(list);
    MessageCapture::TearDown();
  }
  mem_space *list = nullptr;
  // Repeated calls share one DATA space, because adding it again returns the existing entry. A new
  // name gives a test a fresh class in that space.
  mem_class *cls(const char *name) {
    mem_space rec{};
    rec.ms_name = "DATA";
    mem_space *s = add_memory_space(&list, &rec);
    return add_class(s, name, 2, 0, 0, 0);
  }
};

TEST_F(ClassText, ParsesItemsRepeatsBoundAndLoad) {
  mem_class *a = cls("A");
  parse_class_spec(a, "RAM=0-7Fh,100h-17Fh");
  EXPECT_EQ(text(a->cl_ranges), "0-7F,100-17F");

  mem_class *b = cls("B");
  // Each copy is moved up by the length of the range, here 10, and the touching copies stay
  // separate nodes.
  parse_class_spec(b, "RAM=20h-2Fhx4");
  EXPECT_EQ(text(b->cl_ranges), "20-2F,30-3F,40-4F,50-5F");

  mem_class *c = cls("C");
  parse_class_spec(c, "RAM=0-0FFh/400h");
  EXPECT_EQ(text(c->cl_ranges), "0-FF");
  EXPECT_EQ(c->cl_load, 0x400u);

  mem_class *d = cls("D");
  // A second dash introduces the bound, so the range is 0-FF and 1FF goes to cl_bound.
  parse_class_spec(d, "RAM=0-FFh-1FFh");
  EXPECT_EQ(text(d->cl_ranges), "0-FF");
  EXPECT_EQ(d->cl_bound, 0x1FFu);

  mem_class *e = cls("E");
  parse_class_spec(e, "RAM=0-0Fhx0,10h-1Fh*2");
  EXPECT_EQ(text(e->cl_ranges), "10-1F,20-2F") << "a repeat count of 0 adds nothing";
  EXPECT_TRUE(lines().empty()) << all();
}

// number is the message number expected in parentheses in the error output.
struct BadClassText {
  const char *text;
  int number;
};

// A repeat count of many pages (a class spec for a large program memory),
// over ranges the class has already: each copy in order, one walk.
TEST_F(ClassText, ManyRepeatsAmongRangesItHas) {
  mem_class *a = cls("A");
  // 262144 copies of 100 addresses end at 3FFFFFF. The item 100-1FF equals the second copy and
  // adds nothing, while 4000000-40000FF adds one node, making 262145.
  parse_class_spec(a, "RAM=0-0FFhx262144,100h-1FFh,4000000h-40000FFh");
  ASSERT_EQ(length(a->cl_ranges), 262145u);
  const mem_range *last = a->cl_ranges;
  // Stops at the last node but one, so that text shows the final pair.
  for (size_t i = 0; i + 2 < 262145u; ++i) last = last->next;
  EXPECT_EQ(text(last), "3FFFF00-3FFFFFF,4000000-40000FF");
  EXPECT_TRUE(lines().empty()) << all();
}

class ClassTextErrors : public ::testing::TestWithParam<BadClassText> {};

TEST_P(ClassTextErrors, AreFatal) {
  // The statement runs in a child process, so the exit does not end the test program. Should the
  // parser return, exit(0) makes the case fail, since code 1 is expected.
  EXPECT_EXIT(
      {
        mem_space rec{};
        rec.ms_name = "DATA";
        mem_space *list = nullptr;
        mem_class *c = add_class(add_memory_space(&list, &rec), "RAM", 2, 0, 0, 0);
        parse_class_spec(c, GetParam().text);
        fprintf(stderr, "parse_class_spec returned\n");
        exit(0);
      },
      ::testing::ExitedWithCode(1), "\\(" + std::to_string(GetParam().number) + "\\)");
}

// The numbers tell where parsing stopped: 442 for a missing item, 443 for the low address, 444 for
// a missing dash, 445 for a bad high address or one below the low, 446 for the bound, 447 for the
// load address, 448 for the repeat count and 449 for text left over.
INSTANTIATE_TEST_SUITE_P(
    Cases, ClassTextErrors,
    ::testing::Values(BadClassText{"RAM", 442}, BadClassText{"RAM=", 442},
                      BadClassText{"RAM=0-7Fh,", 442}, BadClassText{"RAM=G-7Fh", 443},
                      BadClassText{"RAM=0", 444}, BadClassText{"RAM=0-G", 445},
                      BadClassText{"RAM=80h-7Fh", 445}, BadClassText{"RAM=0-7Fh-G", 446},
                      BadClassText{"RAM=0-7Fh/G", 447}, BadClassText{"RAM=0-7FhxG", 448},
                      BadClassText{"RAM=0-7Fh;", 449}, BadClassText{"RAM=0-7Fh/10h,20h", 449}));

TEST_F(ClassText, RangeSpecWritesFreePart) {
  mem_class *c = cls("BANK");
  EXPECT_STREQ(class_range_spec(c, "-A", "BANK"), "");

  add_class_range(c, CLASS_RANGES, 0x0, 0xFF, 0);
  add_class_range(c, CLASS_USED, 0x0, 0x1F, 0);
  add_class_range(c, CLASS_USED, 0x80, 0x9F, 0);
  EXPECT_STREQ(class_range_spec(c, "-A", "BANK"), "-ABANK=020h-07Fh,0A0h-0FFh");

  // Three touching pieces of equal length are folded into one item with a repeat count. A load
  // address is written between the range and that count.
  mem_class *banks = cls("BANKS");
  add_class_range(banks, CLASS_RANGES, 0x0, 0x2FF, 0x100);
  EXPECT_STREQ(class_range_spec(banks, "-A", "BANK"), "-ABANK=00h-0FFhx3");

  banks->cl_load = 0x400;
  EXPECT_STREQ(class_range_spec(banks, "-A", "BANK"), "-ABANK=00h-0FFh/0400hx3");

  mem_class *bounded = cls("BOUNDED");
  add_class_range(bounded, CLASS_RANGES, 0x0, 0x1FF, 0x100);
  // With a bound of 80 each item ends at its start plus 7F, and the end of the range follows as a
  // third number: 100-1FF becomes 0100h-017Fh-01FFh. These items are not folded into a repeat.
  bounded->cl_bound = 0x80;
  EXPECT_STREQ(class_range_spec(bounded, "", "B"), "B=00h-07Fh-0FFh,0100h-017Fh-01FFh");
}

TEST_F(ClassText, ClassTextRoundTrips) {
  for (const char *t : {"RAM=020h-07Fh,0A0h-0FFh", "RAM=00h-0FFhx3", "RAM=00h-0FFh/0400h",
                        "RAM=010h-01Fh,030h-03Fhx2,0100h-0100h"}) {
    // The spec text doubles as the class name, so each text gets a new class. Under one shared
    // name the ranges of the earlier texts would pile up.
    mem_class *c = cls(t);
    parse_class_spec(c, t);
    EXPECT_STREQ(class_range_spec(c, "", "RAM"), t);
  }
}

TEST_F(ClassText, MemorySpaceSpecAddedOnceAndRoundTrips) {
  const char *spec = "1:DATA:3@RAM=0-7Fh";
  // The form is id:name:attributes@class=ranges. Parsing it twice must leave one space, one class
  // and one range.
  parse_memory_space_spec(spec, &list);
  parse_memory_space_spec(spec, &list);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->ms_next, nullptr);
  EXPECT_STREQ(list->ms_name, "DATA");
  EXPECT_STREQ(list->ms_desc, "DATA");
  EXPECT_EQ(list->ms_id, 1u);
  EXPECT_EQ(list->ms_unit, 2u);
  ASSERT_NE(list->ms_classes, nullptr);
  EXPECT_EQ(list->ms_classes->cl_next, nullptr);
  EXPECT_STREQ(list->ms_classes->cl_name, "RAM");
  EXPECT_EQ(list->ms_classes->cl_attr, 3u);
  EXPECT_EQ(text(list->ms_classes->cl_ranges), "0-7F");

  // Written in the drivers' form, a space and class read back into the same text.
  const char *written = "0:CODE:1A@CONST=0400h-07FFh,01000h-01FFFh";
  // A separate list, which the fixture does not know about, so the test frees it at the end.
  mem_space *spaces = nullptr;
  parse_memory_space_spec(written, &spaces);
  mem_class *c = spaces->ms_classes;
  char buf[128];
  snprintf(buf, sizeof buf, "%s%d:%s:%lX@%s", "", spaces->ms_id, spaces->ms_name,
           static_cast<unsigned long>(c->cl_attr), class_range_spec(c, "", c->cl_name));
  EXPECT_STREQ(buf, written);
  EXPECT_TRUE(lines().empty()) << all();
  freeSpaces(spaces);
}

TEST(ClassBounds, WritesGlobalSymbols) {
  // The list is a single node on the stack and must not go to free_ranges. The low symbol is the
  // first address, 20 hex or 32, and the high symbol is one past the last, 7F + 1 = 128.
  mem_range list{0x20, 0x7F, nullptr};
  testing::internal::CaptureStdout();
  emit_class_bounds(&list, "RAM");
  fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "\tGLOBAL\t__LRAM0\n__LRAM0\tEQU\t32\n\tGLOBAL\t__HRAM0\n__HRAM0\tEQU\t128\n");
}

// Letters come out in the fixed order w, x, s, f. Parsing skips the unknown letter q and keeps the
// flags around it.
TEST(PsectFlags, LettersAndBack) {
  EXPECT_STREQ(psect_flags_str(0), "");
  EXPECT_STREQ(psect_flags_str(15), "wxsf");
  EXPECT_STREQ(psect_flags_str(PSECT_FLAG_W | PSECT_FLAG_S), "ws");
  EXPECT_EQ(psect_flags_parse("xfq"), static_cast<uint32_t>(PSECT_FLAG_X | PSECT_FLAG_F));
  EXPECT_EQ(psect_flags_parse(psect_flags_str(13)), 13u);
}

}  // namespace
