// The self test's argument handling (which tests run, with which argument,
// and which families the trial compile takes) and its file helpers.
#include "selftest.h"

#include "frame_util.h"
#include "stringcache.h"
#include "vector.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

namespace {

TEST(SelfTestQueue, PartsBeginningWithATestName) {
  const struct {
    const char *argument;
    std::vector<std::pair<std::string, std::string>> queued;  // name, argument ("-" for none)
  } cases[] = {
      {nullptr, {}},
      {"", {}},
      {"docs", {{"docs", "-"}}},
      {"DOCS,Integrity", {{"docs", "-"}, {"integrity", "-"}}},
      {"compile:kor18", {{"compile", "kor18"}}},
      {"compile=zep,kor-as", {{"compile", "zep"}, {"kor-as", "-"}}},
      {"compile:", {{"compile", ""}}},
      // A part names the first test its text begins with; others are
      // ignored; the same test may come twice.
      {"docsextra,nothing,kor,docs", {{"docs", "xtra"}, {"docs", "-"}}},
      {"integrity,integrity", {{"integrity", "-"}, {"integrity", "-"}}},
  };
  for (const auto &c : cases) {
    std::vector<std::pair<std::string, std::string>> queued;
    for (const QueuedTest &q : selftest_queue(c.argument))
      queued.emplace_back(q.test->name, q.argument ? q.argument : "-");
    EXPECT_EQ(c.queued, queued) << (c.argument ? c.argument : "(none)");
  }
}

TEST(SelfTestQueue, TableOrderAndTexts) {
  const char *names[] = {"docs", "integrity", "compile", "kor-as"};
  const SelfTest *t = selftest_table();
  for (const char *name : names) {
    ASSERT_NE(nullptr, t->name);
    EXPECT_STREQ(name, t->name);
    ++t;
  }
  EXPECT_EQ(nullptr, t->name);
}

TEST(SelfTestFamilies, ArgumentOfTheCompileTest) {
  const struct {
    const char *argument;
    unsigned families;
  } cases[] = {
      {nullptr, SELFTEST_ALL},
      {"", SELFTEST_ALL},
      {"zep", SELFTEST_ZEP},
      {"kor", SELFTEST_MIDRANGE},
      {"kor18", SELFTEST_KOR18},
      {"kor:kor18", SELFTEST_MIDRANGE | SELFTEST_KOR18},
      {"kor18:kor", SELFTEST_MIDRANGE | SELFTEST_KOR18},
      {"kor18:zep", SELFTEST_ALL},
      {"KOR18", SELFTEST_KOR18},
  };
  for (const auto &c : cases)
    EXPECT_EQ(c.families, selftest_families(c.argument)) << (c.argument ? c.argument : "(none)");
}

TEST(SelfTestFiles, FindFileLikeAndCleanUp) {
  ScratchDir dir;
  for (const char *f : {"zvtest.c", "zvtest.pre", "zvtest.vem", "zvtest", "startup.as",
                        "startup.obj", "other.c", "Zv8_User_Guide.pdf", "zvtestmore.txt"})
    writeFile(dir.file(f), "");
  EXPECT_TRUE(findFileLike("user_guide", dir.path.c_str()));
  EXPECT_TRUE(findFileLike("USER_GUIDE", dir.path.c_str()));
  EXPECT_FALSE(findFileLike("readme", dir.path.c_str()));
  EXPECT_FALSE(findFileLike("readme", dir.file("absent").c_str()));

  // The name may be a path: only its stem counts; every file of the
  // directory that begins with it goes.
  compile_cleanup(dir.path.c_str(), dir.file("zvtest.c").c_str());
  compile_cleanup(dir.path.c_str(), "startup");
  // A name that is all extension names nothing to remove.
  compile_cleanup(dir.path.c_str(), ".c");
  for (const char *gone : {"zvtest.c", "zvtest.pre", "zvtest.vem", "zvtest", "startup.as",
                           "startup.obj", "zvtestmore.txt"})
    EXPECT_NE(0, access(dir.file(gone).c_str(), F_OK)) << gone;
  for (const char *kept : {"other.c", "Zv8_User_Guide.pdf"})
    EXPECT_EQ(0, access(dir.file(kept).c_str(), F_OK)) << kept;
}

TEST(SelfTestRun, DoexecReturnsTheStatus) {
  vector *command = vec_new();
  EXPECT_EQ(-1, doexec(command));
  for (const char *w : {"/bin/sh", "-c", "exit 3"}) vec_add(command, cache_string(w));
  EXPECT_EQ(3, doexec(command));
  vec_destroy(command);
}

}  // namespace
