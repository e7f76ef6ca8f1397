// Unit tests of the containers' master lists and clash traces for the
// debug facility.  A program of its own: the tracking switches are
// process-wide.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "elements.h"
#include "hash.h"
#include "skiplist.h"
#include "vector.h"
#include "zvdebug.h"

namespace {

// Tests what the containers write when tracking is on. The fixture points the debug output at a
// temporary file; a test switches tracking on, creates and changes containers, prints the master
// list and reads the file back. Records carry the source position of the creating call, so
// expected lines are built from __FILE__ and __LINE__. Tracking is off again before the final list
// is printed, which shows that the records outlast the switch.
std::string format(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
// Text beyond 1023 characters is cut off by vsnprintf, so a very long source path could make an
// expected line differ.
std::string format(const char *fmt, ...) {
  char buf[1024];
  va_list args;
  va_start(args, fmt);
  vsnprintf(buf, sizeof buf, fmt, args);
  va_end(args);
  return buf;
}

// Sends the debug-out file to a temporary file with traces on.
class DebugLists : public ::testing::Test {
 protected:
  std::string path;

  void SetUp() override {
    // mkstemp replaces the X characters in place, so the name has to be a writable array.
    char name[] = "/tmp/zvcontainersXXXXXX";
    int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    // Only the name is needed from here on: the debug facility receives it through the out option.
    close(fd);
    path = name;
    zvdebug_reset();
    zvdebug_parseOption(("--zvdebug=on,out:" + path).c_str());
  }

  void TearDown() override {
    // The switches outlive a test, so tracking left on would record the containers of the next
    // one.
    vec_setDebug(0);
    hash_setDebug(0);
    skiplist_setDebug(0);
    zvdebug_reset();
    unlink(path.c_str());
  }

  // Reads the file afresh at each call, so it sees only what has reached the file by then.
  std::vector<std::string> lines() {
    std::ifstream in(path);
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  }

  // The lines from the first one equal to `first` on.
  std::vector<std::string> from(const std::string &first) {
    std::vector<std::string> all = lines();
    for (size_t i = 0; i < all.size(); i++)
      if (all[i] == first) return std::vector<std::string>(all.begin() + i, all.end());
    // A missing line gives an empty list, which then fails the comparison with the expected lines.
    return {};
  }

  bool contains(const std::string &text) {
    for (const std::string &line : lines())
      if (line.find(text) != std::string::npos) return true;
    return false;
  }
};

TEST_F(DebugLists, VectorMasterListAndSummary) {
  vec_setDebug(1);
  vector *dead = nullptr, *living = nullptr;
  int lineA = 0;
  for (int i = 0; i < 2; i++) {
    // The creating call must remain on the very next line, or the expected position is wrong. Both
    // vectors of the loop come from that one line, so they share a summary row with one living and
    // one dead.
    lineA = __LINE__ + 1;
    vector *v = vec_new();
    vec_add(v, P(1));
    (i == 0 ? dead : living) = v;
  }
  int lineB = __LINE__ + 1;
  vector *big = vec_new();
  // 15 elements exceed the initial capacity of 10, which the list then shows as 15/20.
  for (uintptr_t i = 0; i < 15; i++) vec_add(big, P(i + 1));
  int lineC = __LINE__ + 1;
  vector *copy = vec_copy(big);
  vec_destroy(dead);
  vec_setDebug(0);
  // Created after tracking was switched off, so it must appear neither in the list nor in the
  // totals.
  vector *untracked = vec_new();
  vec_add(untracked, P(1));
  vec_printMasterList();
  // Destroyed only after printing, since the list has to show the first three as living.
  for (vector *v : {living, big, copy, untracked}) vec_destroy(v);

  const char *f = __FILE__;
  // The totals add up the rows: living 1 + 1 + 1 vectors with 10 + 20 + 20 = 50 slots, dead 1 with
  // 10, together 4/60.
  std::vector<std::string> expected = {
      "# Living Vector Master List:",
      "# ptr    file:line    max_count/capacity    alive",
      // Larger capacity first; equal records by creating line.
      format("# %p    %s:%d    15/20    Y", static_cast<void *>(big), f, lineB),
      format("# %p    %s:%d    15/20    Y", static_cast<void *>(copy), f, lineC),
      format("# %p    %s:%d    1/10    Y", static_cast<void *>(living), f, lineA),
      "# Vector Master List Summary:",
      "#                                                                  Living              Dead "
      "               Total",
      "#                                file:line                         vectors/capacity    "
      "vectors/capacity    vectors/capacity",
      // Rows in the reverse order of their first record.
      format("# %35s:%-5d                        1/10    1/10    2/20", f, lineA),
      format("# %35s:%-5d                        1/20    0/0    1/20", f, lineC),
      format("# %35s:%-5d                        1/20    0/0    1/20", f, lineB),
      format("# %35s:%-5d                        3/50    1/10    4/60", "Total Summary", 0),
  };
  EXPECT_EQ(from("# Living Vector Master List:"), expected);
}

TEST_F(DebugLists, VectorRecordFollowsGrowth) {
  vec_setDebug(1);
  int line = __LINE__ + 1;
  vector *v = vec_newSized(2);
  vec_setAt(v, P(1), 4);   // size 5, capacity 8
  vec_insert(v, P(2), 0);  // size 6
  // Two pops bring the size from 6 to 4, so the record's 6 can only be a remembered maximum.
  vec_pop(v);
  vec_pop(v);
  vec_add(v, P(3));  // size 5 again: max stays 6
  vec_setDebug(0);
  vec_printMasterList();
  EXPECT_TRUE(contains(format("    %s:%d    6/8    Y", __FILE__, line)));
  vec_destroy(v);
}

// Switching tracking on again starts a new list: the vectors of the old one
// are no longer listed and go on working, destroyed or not.
TEST_F(DebugLists, NewVectorMasterListDropsTheOldRecords) {
  vec_setDebug(1);
  int oldLine = __LINE__ + 1;
  vector *living = vec_new();
  vector *dead = vec_new();
  vec_destroy(dead);
  // Tracking is still on here; the second call is what starts the new list.
  vec_setDebug(1);
  int newLine = __LINE__ + 1;
  vector *fresh = vec_new();
  // Twelve elements push an old vector past its capacity of 10, so it has to grow after its record
  // was dropped.
  for (uintptr_t i = 1; i <= 12; i++) vec_add(living, P(i));
  vec_add(fresh, P(1));
  vec_setDebug(0);
  vec_printMasterList();
  EXPECT_FALSE(contains(format("%s:%d", __FILE__, oldLine)));
  EXPECT_TRUE(contains(format("    %s:%d    1/10    Y", __FILE__, newLine)));
  EXPECT_EQ(vec_size(living), 12u);
  vec_destroy(living);
  vec_destroy(fresh);
}

TEST_F(DebugLists, HashMasterListAndClashTrace) {
  hash_setDebug(1);
  int lineA = __LINE__ + 1;
  // With a capacity of 1 every key lands in the same slot, so the second and third insertions must
  // clash. The null functions show up as Y under voidcmp and voidhash.
  hash_table *list = hash_new(1, nullptr, nullptr);
  hash_insert(list, P(1), P(0x10));
  int clashLine = __LINE__ + 1;
  hash_insert(list, P(2), P(0x20));
  hash_insert(list, P(3), P(0x30));
  // The list still reports a usage of 3/1 after this, because it keeps the maximum and not the
  // current count.
  hash_remove(list, P(3));
  int lineB = __LINE__ + 1;
  hash_table *strings = hash_new(10, hash_string, hash_stringCompare);
  hash_insert(strings, "x", P(1));
  hash_destroy(strings);
  hash_setDebug(0);
  hash_printMasterList();

  // The trace names where the table was created and shows two entries for one slot; the next check
  // looks for the place of the insertion itself.
  EXPECT_TRUE(
      contains(format("HASH @ %s:%d (2/1) clashed 1 times inserting (0x2,0x20)", __FILE__, lineA)));
  EXPECT_TRUE(contains(format("debug_lists_test.cpp:%d", clashLine)));
  const char *f = __FILE__;
  std::vector<std::string> expected = {
      "# Hash Table Master List:",
      "# ptr    file:line    max_util/capacity    max_usage/capacity    clashes    voidcmp    "
      "voidhash    alive",
      format("# %p    %s:%d    1/1    3/1    3    Y    Y    Y", static_cast<void *>(list), f,
             lineA),
      format("# %p    %s:%d    1/10    1/10    0    n    n    n", static_cast<void *>(strings), f,
             lineB),
  };
  EXPECT_EQ(from("# Hash Table Master List:"), expected);
  hash_destroy(list);
}

TEST_F(DebugLists, SkiplistMasterListAndClashTrace) {
  // Printing before tracking was switched on in this test must still give a heading, followed by
  // "None."
  skiplist_printMasterList();
  EXPECT_EQ(from("# Skiplist Master List:"),
            (std::vector<std::string>{"# Skiplist Master List:", "# None."}));

  skiplist_setDebug(1);
  int lineA = __LINE__ + 1;
  // All keys share one hash and only by_text tells them apart. The first insertion is free and the
  // next two clash, giving 2/3 and a longest chain of 3.
  skiplist *same = skiplist_new(constant_hash, by_text, nullptr);
  skiplist_insert(same, "a", P(1));
  skiplist_insert(same, "b", P(2));
  skiplist_insert(same, "c", P(3));
  skiplist_insert(same, "b", P(4));  // present: not an insertion
  int lineB = __LINE__ + 1;
  // Without functions the keys themselves are used; 5 and 7 don't clash, hence 0/2 and a chain of
  // 1.
  skiplist *plain = skiplist_new(nullptr, nullptr, nullptr);
  skiplist_insert(plain, P(5), P(50));
  skiplist_insert(plain, P(7), P(70));
  skiplist_destroy(plain);
  skiplist_setDebug(0);
  skiplist_printMasterList();

  EXPECT_TRUE(contains(format("SKIPLIST @ %s:%d (#1) clashed 1 times inserting", __FILE__, lineA)));
  const char *f = __FILE__;
  std::vector<std::string> expected = {
      "# Skiplist Master List:",
      "# ptr    file:line    max_usage    clashes/inserts    max_chain    voidcmp    voidhash    "
      "alive",
      format("# %p    %s:%d    3    2/3    3    n    n    Y", static_cast<void *>(same), f, lineA),
      format("# %p    %s:%d    2    0/2    1    Y    Y    n", static_cast<void *>(plain), f, lineB),
  };
  // The heading is in the file twice, since the list was also printed at the start, and from()
  // would stop at the earlier one. The end of the file is compared instead.
  std::vector<std::string> all = lines();
  // Stops the test if the file is too short; otherwise the iterator below would point before the
  // first line.
  ASSERT_GE(all.size(), expected.size());
  EXPECT_EQ(std::vector<std::string>(all.end() - expected.size(), all.end()), expected);
  skiplist_destroy(same);
}

}  // namespace
