// The device kind of a device word, and the library search of -l.
#include "zv8cc.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

namespace {

TEST(DeviceKind, FromTheDeviceName) {
  const struct {
    const char *word;
    unsigned kind;
  } cases[] = {
      {"-mcpu=KOR18F9Z2", KIND_KOR18},
      {"-mcpu=18f9z2", KIND_KOR18},
      {"-mcpu=kor16F84A", KIND_MIDRANGE},
      {"-mcpu=10F1B02", KIND_MIDRANGE},
      {"-mcpu=12f1b10", KIND_MIDRANGE},
      {"-mcpu=14x", KIND_MIDRANGE},
      {"-mcpu=vqp9Z4", KIND_MIDRANGE},
      {"-mcpu=RF1", KIND_MIDRANGE},
      {"-mcpu=VQV2", KIND_MIDRANGE},
      {"-mcpu=zm328", KIND_ZEP},
      {"-mmcu=ZEPX", KIND_ZEP},
      {"-mcpu=99x", KIND_NONE},
      {"-mcpu=korkor18", KIND_NONE},
      {"-mcpu", KIND_NONE},
      {"18f1", KIND_KOR18},
      {"-mcpu=KOR", KIND_NONE},
  };
  for (const auto &c : cases) EXPECT_EQ(c.kind, option_DeviceType(c.word)) << c.word;
}

// The search runs in the current directory first, then the -L directories
// in order; names with an extension try the name and "lib" before it,
// others the library forms of the three kinds.
TEST(LibrarySearch, Candidates) {
  ScratchDir dir;
  std::string a = dir.file("a"), b = dir.file("b");
  makeDirs(a);
  makeDirs(b);
  for (const char *f : {"a/libm.lpp", "a/m.lib", "a/libfoo.a", "b/foo.a", "b/x.lpp"})
    writeFile(dir.file(f), "");
  writeFile(dir.file("here.a"), "");
  char *cwd = getcwd(nullptr, 0);
  ASSERT_EQ(0, chdir(dir.path.c_str()));
  const struct {
    std::vector<std::string> dirs;
    const char *name;
    std::string result;
  } cases[] = {
      {{}, "m", "m"},
      {{"", a}, "m", a + "/libm.lpp"},
      {{"", b, a}, "m", a + "/libm.lpp"},
      {{"", a}, "foo.a", a + "/libfoo.a"},
      {{"", b, a}, "foo.a", b + "/foo.a"},
      {{"", a, b}, "x", b + "/x.lpp"},
      {{"", a}, "here", dir.path + "/here.a"},
      {{"", "a"}, "m", dir.path + "/a/libm.lpp"},
      {{"", a}, "none", "none"},
      {{"", a}, "/abs/libm.lpp", "/abs/libm.lpp"},
  };
  for (const auto &c : cases) {
    zv8cc.search_dirs = c.dirs;
    EXPECT_EQ(c.result, library_search(c.name)) << c.name;
  }
  zv8cc = {};
  ASSERT_EQ(0, chdir(cwd));
  free(cwd);
}

}  // namespace
