/*
 * Checks how input names are split into archive, member and object parts, how repeated names merge
 * in a work list, and how an ignore list then takes entries or members out. The ignore cases build
 * a list with listOf, change it in place through pa::applyIgnoreList and compare the one-line
 * texts that describe makes of the entries. The merge case writes a real file first, because a
 * plain object path that does not exist is expected to be dropped.
 */
#include <gtest/gtest.h>

#include "pa/InputEntry.h"
#include "zepfixture.h"

using pa::InputEntry;
using pa::WorkList;

namespace {

struct ShapeCase {
  const char *name;
  const char *archive;
  bool whole;
  const char *member;  // "" for none
  const char *object;
};

TEST(PaInputEntry, ShapesOfNames) {
  // Parentheses mean a member only when they close the name: x(y).o stays an object, while
  // a(b)c(d) splits at its last pair into archive a(b)c and member d. In the same way .a counts
  // only at the very end, so libfoo.a.o and foo.ar are objects.
  const ShapeCase cases[] = {
      {"lib/libm.a(fp.o)", "lib/libm.a", false, "fp.o", ""},
      {"x(y).o", "", false, "", "x(y).o"},
      {"libfoo.a", "libfoo.a", true, "", ""},
      {"libfoo.a.o", "", false, "", "libfoo.a.o"},
      {"foo.ar", "", false, "", "foo.ar"},
      {"a(b)c(d)", "a(b)c", false, "d", ""},
  };
  for (const ShapeCase &c : cases) {
    InputEntry e(c.name, {});
    EXPECT_EQ(e.archivePath, c.archive) << c.name;
    EXPECT_EQ(e.wholeArchive, c.whole) << c.name;
    EXPECT_EQ(e.objectPath, c.object) << c.name;
    if (*c.member) {
      EXPECT_EQ(e.members, std::set<std::string>{c.member}) << c.name;
    } else {
      EXPECT_TRUE(e.members.empty()) << c.name;
    }
  }
}

TEST(PaInputEntry, RemovedSections) {
  // Section names passed with a whole archive are expected in neither field, unlike those passed
  // with an object or a single member.
  InputEntry whole("libfoo.a", {".text.a"});
  EXPECT_TRUE(whole.memberRemovedSections.empty());
  EXPECT_TRUE(whole.removedSections.empty());
  InputEntry object("a.o", {".text.x", ".text.x", ".text.y"});
  EXPECT_EQ(object.removedSections, (std::set<std::string>{".text.x", ".text.y"}));
  InputEntry member("l.a(m.o)", {".text.z"});
  EXPECT_EQ(member.memberRemovedSections["m.o"], std::set<std::string>{".text.z"});
}

// Fills the list directly instead of through addToWorkList, so paths that need not exist, such as
// /path/crt0.o, stay in it.
WorkList listOf(const std::vector<std::string> &names) {
  WorkList list;
  for (const std::string &n : names) list.emplace_back(n, std::vector<std::string>{});
  return list;
}

std::vector<std::string> describe(const WorkList &list) {
  std::vector<std::string> out;
  for (const InputEntry &e : list) {
    std::string d = e.isPlainObject() ? e.objectPath : e.archivePath;
    if (e.wholeArchive) d += " whole";
    for (const std::string &m : e.members) d += " +" + m;
    for (const std::string &m : e.excludedMembers) d += " -" + m;
    out.push_back(d);
  }
  return out;
}

TEST(PaIgnoreList, Cases) {
  struct Case {
    std::vector<std::string> list;
    std::vector<std::string> ignore;
    std::vector<std::string> expected;
  } cases[] = {
      // plain names match any plain object whose path ends with them
      {{"/path/crt0.o", "/path/mycrt0.o", "/usr/lib/libc.a(crt0.o)", "main.o"},
       {"crt0.o"},
       {"/usr/lib/libc.a +crt0.o", "main.o"}},
      // a whole archive name takes out every entry of that archive
      {{"/usr/lib/libc.a", "main.o"}, {"libc.a"}, {"main.o"}},
      {{"/usr/lib/libc.a(abs.o)", "main.o"}, {"libc.a"}, {"main.o"}},
      // a member name marks it excluded in a whole archive ...
      {{"/usr/lib/libc.a"}, {"libc.a(abs.o)"}, {"/usr/lib/libc.a whole -abs.o"}},
      // only the first matching archive changes
      {{"/a/libc.a", "/b/libc.a"}, {"libc.a(x.o)"}, {"/a/libc.a whole -x.o", "/b/libc.a whole"}},
      {{"main.o"}, {}, {"main.o"}},
  };
  for (const Case &c : cases) {
    WorkList list = listOf(c.list);
    pa::applyIgnoreList(list, c.ignore);
    EXPECT_EQ(describe(list), c.expected) << c.list[0];
  }
  // A member name removes it from an archive named with members.
  WorkList merged = listOf({"/usr/lib/libc.a(abs.o)"});
  // Gives the one entry a second member, so that ignoring abs.o still leaves div.o and the entry
  // stays in the list.
  merged[0].members.insert("div.o");
  pa::applyIgnoreList(merged, {"libc.a(abs.o)"});
  EXPECT_EQ(describe(merged), std::vector<std::string>{"/usr/lib/libc.a +div.o"});
}

TEST(PaWorkList, MergesAndDrops) {
  zepfx::ScratchDir scratch;
  const std::string &dir = scratch.path;
  zepfx::writeText(scratch / "a.o", "x");
  WorkList list;
  pa::addToWorkList(list, dir + "/a.o", {});
  pa::addToWorkList(list, dir + "/a.o", {".text.x"});
  pa::addToWorkList(list, dir + "/missing.o", {});
  pa::addToWorkList(list, "lib.a(m1.o)", {".text.m1"});
  pa::addToWorkList(list, "lib.a(m2.o)", {});
  pa::addToWorkList(list, "lib.a(m1.o)", {".text.other"});
  // Naming the whole archive after one of its members turns the existing entry into a whole one,
  // which keeps m.o; a member named after that adds nothing, so n.o does not appear.
  pa::addToWorkList(list, "whole.a(m.o)", {});
  pa::addToWorkList(list, "whole.a", {});
  pa::addToWorkList(list, "whole.a(n.o)", {});
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].objectPath, dir + "/a.o");
  EXPECT_TRUE(list[0].removedSections.empty());  // the first entry stays as it was
  EXPECT_EQ(list[1].members, (std::set<std::string>{"m1.o", "m2.o"}));
  // The second mention of m1.o does not add .text.other: the sections given first stay.
  EXPECT_EQ(list[1].memberRemovedSections["m1.o"], std::set<std::string>{".text.m1"});
  EXPECT_TRUE(list[2].wholeArchive);
  EXPECT_EQ(list[2].members, std::set<std::string>{"m.o"});
}

}  // namespace
