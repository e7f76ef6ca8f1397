// The driver's linked list and its argument lists.
#include "llist.h"

#include "arglist.h"
#include "driver.h"
#include "driver_fixture.h"
#include "info.h"
#include "stringcache.h"
#include "toolrun.h"
#include "vector.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::string>;

// One-character names in ascending order: an element's index matches its sort position, and a
// list's text has as many characters as the list has elements.
const char *const kNames[] = {"a", "b", "c", "d", "e"};

llist *listOf(std::initializer_list<int> indexes) {
  llist *l = list_new();
  for (int i : indexes) list_append(l, const_cast<char *>(kNames[i]));
  return l;
}

// Joins the elements from head to tail and also checks the list, so each call tests the links in
// both directions and the stored size. The size check holds only while every element is one
// character long.
std::string text(const llist *l) {
  std::string s;
  for (llist_node *n = list_head(l); n; n = list_node_next(n))
    s += static_cast<const char *>(list_node_data(n));
  // Walking back gives the same elements in reverse: the links agree.
  std::string back;
  for (llist_node *n = list_tail(l); n; n = list_node_prev(n))
    back.insert(0, static_cast<const char *>(list_node_data(n)));
  EXPECT_EQ(s, back);
  EXPECT_EQ(s.size(), list_size(l));
  return s;
}

// Returning 0 lets the walk go on to the next element.
int collect(void *context, void *element) {
  *static_cast<std::string *>(context) += static_cast<const char *>(element);
  return 0;
}

// Collects before it compares, so the "c" that ends the walk is still part of the collected text.
// The 7 is there to show that the walk hands back the callback's own result, not just a flag.
int stopAtC(void *context, void *element) {
  collect(context, element);
  return !strcmp(static_cast<const char *>(element), "c") ? 7 : 0;
}

// The arguments are the elements themselves, not pointers to them as a qsort comparison would get.
int byText(const void *a, const void *b) {
  return strcmp(static_cast<const char *>(a), static_cast<const char *>(b));
}

TEST(LinkedList, InsertRemoveSpliceSplit) {
  llist *l = listOf({1, 3});
  list_prepend(l, const_cast<char *>("a"));
  // The list is a, b, d at this point, so two steps from the head reach d and c lands before it.
  // The returned node is kept for the removal below.
  llist_node *c = list_insert_before(l, list_node_next(list_node_next(list_head(l))), (void *)"c");
  list_insert_after(l, list_tail(l), const_cast<char *>("e"));
  EXPECT_EQ("abcde", text(l));
  EXPECT_STREQ("c", static_cast<const char *>(list_remove(l, c)));
  EXPECT_EQ("abde", text(l));

  // The part before the given node is returned and l keeps the node; list_split_after works the
  // other way round, returning what follows the node.
  llist *front = list_split_before(l, list_node_next(list_head(l)));
  EXPECT_EQ("a", text(front));
  EXPECT_EQ("bde", text(l));
  llist *back = list_split_after(l, list_head(l));
  EXPECT_EQ("de", text(back));
  EXPECT_EQ("b", text(l));
  // Splitting after the tail leaves l whole and returns an empty list, not null, which still has
  // to be freed.
  llist *nothing = list_split_after(l, list_tail(l));
  EXPECT_EQ("", text(nothing));
  list_free(nothing);
  list_append_list(l, back);
  list_prepend_list(l, front);
  EXPECT_EQ("abde", text(l));
  llist *empty = list_new();
  list_append_list(empty, listOf({2, 4}));
  EXPECT_EQ("ce", text(empty));
  llist *copy = list_copy(l);
  // Clearing the source first shows that the copy has nodes of its own.
  list_clear(l);
  EXPECT_TRUE(list_is_empty(l));
  EXPECT_EQ("abde", text(copy));
  list_free(l);
  list_free(copy);
  list_free(empty);
}

TEST(LinkedList, WalksStopAtTheFirstNonZeroResult) {
  llist *l = listOf({0, 1, 2, 3, 4});
  std::string seen;
  EXPECT_EQ(7, list_foreach(l, &seen, stopAtC));
  EXPECT_EQ("abc", seen);
  seen.clear();
  EXPECT_EQ(7, list_foreach_reverse(l, &seen, stopAtC));
  EXPECT_EQ("edc", seen);
  llist_node *b = list_node_next(list_head(l));
  llist_node *d = list_node_prev(list_tail(l));
  // Both ends are included. The last row walks back from b to a, wraps past the head to e and
  // stops at d, giving "baed".
  const struct {
    llist_node *first, *last;
    unsigned mode;
    const char *seen;
  } ranges[] = {
      {b, d, 0, "bcd"},
      {d, b, 0, "deab"},  // wraps past the tail
      {d, b, LIST_WALK_BACKWARDS, "dcb"},
      {b, d, LIST_WALK_BACKWARDS, "baed"},
  };
  for (const auto &r : ranges) {
    seen.clear();
    EXPECT_EQ(0, list_foreach_range(l, r.first, r.last, &seen, collect, r.mode));
    EXPECT_EQ(r.seen, seen);
  }
  seen.clear();
  // Both walks add to the same text: "de" up to the tail, then "ba" back to the head, with no
  // wrapping.
  list_foreach_from(l, d, &seen, collect);
  list_foreach_back_from(l, b, &seen, collect);
  EXPECT_EQ("deba", seen);
  list_free(l);
}

TEST(LinkedList, SortMergeAndVector) {
  llist *one = listOf({3});
  list_sort(one, byText);
  EXPECT_EQ("d", text(one));
  llist *l = listOf({4, 0, 3, 1});
  list_sort(l, byText);
  EXPECT_EQ("abde", text(l));
  // Both lists are already sorted by the same comparison. The equal "d" is kept twice, and the
  // source list keeps its element, so it is freed separately below.
  list_merge(l, one, byText);
  EXPECT_EQ("abdde", text(l));
  EXPECT_EQ("d", text(one));
  vector *v = list_to_vector(l);
  EXPECT_EQ(5u, vec_size(v));
  EXPECT_STREQ("e", static_cast<const char *>(vec_elementAt(v, 4)));
  vec_destroy(v);
  list_free(l);
  list_free(one);
}

// With flagged set, a "*" marks the items that carry ARG_OPTION.
Strings items(const ArgList *list, bool flagged = false) {
  Strings out;
  for (llist_node *n = list_head(list->items); n; n = list_node_next(n)) {
    auto *item = static_cast<ArgItem *>(list_node_data(n));
    out.push_back(std::string(flagged && (item->flags & ARG_OPTION) ? "*" : "") + item->text);
  }
  return out;
}

TEST(ArgumentList, AddingAndDefines) {
  resetDriver();
  ArgList *list = arglist_new(TOOL_CPREP);
  // A null text adds no item through any of these three calls.
  arglist_add(list, nullptr);
  arglist_add_raw(list, nullptr);
  arglist_prepend_raw(list, nullptr);
  EXPECT_TRUE(items(list).empty());
  char buffer[] = "copy";
  arglist_add(list, buffer);
  buffer[0] = 'X';  // a copy does not follow its source
  arglist_add_define(list, "FOO", nullptr);
  arglist_add_define(list, "BAR", "1");
  arglist_addf(list, "-N%d", 31);
  arglist_prepend(list, "first");
  EXPECT_EQ((Strings{"first", "copy", "-DFOO", "-DBAR=1", "-N31"}), items(list));
  // Starts as a non-null text so that the null found for FOO, a macro defined without a value,
  // must have been written by info_macro.
  const char *value = "unset";
  EXPECT_TRUE(info_macro("FOO", &value));
  EXPECT_EQ(nullptr, value);
  EXPECT_TRUE(info_macro("BAR", &value));
  EXPECT_STREQ("1", value);
  arglist_free(list);
}

// A psect placement the user gives the linker wins over the driver's: the
// generated option loses that name and every name after it.
TEST(ArgumentList, UserPlacementsWinOverGeneratedOnes) {
  // In the first row the user places data, so the generated option is cut there and bss goes with
  // it, leaving "-ptext=0h". If the first name is already taken, no option is added at all. Names
  // match only as a whole: "dat" does not block "data".
  const struct {
    Strings user;
    const char *generated;
    const char *added;  // nullptr: nothing appended
  } cases[] = {
      {{"-pdata=100h"}, "-ptext=0h,data=200h,bss", "-ptext=0h"},
      {{"-ptext=100h"}, "-ptext=0h", nullptr},
      {{"-Atext=0-FF"}, "-ptext=0h", "-ptext=0h"},
      {{"-pdat=100h"}, "-ptext=0h,data=200h", "-ptext=0h,data=200h"},
      {{"-Pother=1,bss=2"}, "-pbss=0h,x=1", nullptr},
      // Only the first name counts for letters other than p.
      {{"-Abss=0"}, "-Atext=0,bss=1", "-Atext=0,bss=1"},
      {{"-pdata=100h"}, "-pnoequals", "-pnoequals"},
      {{}, "-ptext=0h,data=200h", "-ptext=0h,data=200h"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.generated);
    resetDriver();
    // The user's options must be in place before arglist_add_option runs, since it compares the
    // generated option with them. A new vector per row keeps out those of the row before.
    vec_destroy(drv.user_linker_options);
    drv.user_linker_options = vec_new();
    for (const std::string &u : c.user) vec_add(drv.user_linker_options, cache_string(u.c_str()));
    ArgList *list = arglist_new(TOOL_LINKER);
    arglist_add_option(list, c.generated);
    // The expected "*" also checks that the item was added with the ARG_OPTION flag.
    EXPECT_EQ(c.added ? Strings{std::string("*") + c.added} : Strings{}, items(list, true));
    arglist_free(list);
  }
}

}  // namespace
