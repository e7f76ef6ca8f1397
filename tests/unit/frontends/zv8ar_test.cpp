// zv8-ar: the archiver a command line is for, and the ar-style words as
// libvor's keys (or unchanged for the ZEP family's archiver).
#include "zv8ar.h"

#include "alert.h"
#include "frame_util.h"
#include "stringcache.h"
#include "vector.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

namespace {

using Words = std::vector<std::string>;

vector *toVector(const Words &words) {
  vector *v = vec_new();
  for (const std::string &w : words) vec_add(v, cache_string(w.c_str()));
  return v;
}

class Zv8Ar : public ::testing::Test {
 protected:
  void SetUp() override {
    alert_reset();
    captureAlerts();
    gccopt = {};
    zv8ar = {};
    cwd = getcwd(nullptr, 0);
    ASSERT_EQ(0, chdir(dir.path.c_str()));
    // An object of the system's format starts with its IDENT record; a
    // p-code file with its version line; an archive of foreign objects.
    writeFile("lib.lpp", "");
    writeFile("m.vem", "Version 3.2 MORVEN Software Intermediate Code\n");
    writeFile("foreign.a",
              "!<arch>\nx.o/            0           0     0     644     4         `\nELF!");
    writeFile("notes.txt", "text\n");
  }
  void TearDown() override {
    ASSERT_EQ(0, chdir(cwd));
    free(cwd);
    gccopt = {};
    zv8ar = {};
  }
  unsigned choose(const Words &words) {
    vector *v = toVector(words);
    unsigned kind = zv8ar_choose(v);
    vec_destroy(v);
    return kind;
  }
  // The translated words after the program's path.
  Words translate(const Words &words) {
    vector *v = toVector(words);
    vector *args = zv8ar_options_process(v);
    Words out;
    for (uint32_t i = 1; i < vec_size(args); ++i)
      out.emplace_back(static_cast<const char *>(vec_elementAt(args, i)));
    vec_destroy(args);
    vec_destroy(v);
    gccopt = {};
    return out;
  }
  ScratchDir dir;
  char *cwd = nullptr;
};

TEST_F(Zv8Ar, TheFirstWordThatTellsChoosesTheArchiver) {
  const struct {
    Words words;
    unsigned kind;
  } cases[] = {
      {{"-t", "lib.lpp"}, KIND_KOR18},
      {{"r", "new.lib", "a.obj"}, KIND_KOR18},
      {{"-r", "m.vem"}, KIND_KOR18},
      {{"--target", "zm328", "-r", "lib.lpp"}, KIND_ZEP},
      {{"--target", "16f84a", "-r", "foreign.a"}, KIND_MIDRANGE},
      {{"-r", "foreign.a", "m.vem"}, KIND_ZEP},
      // An unrecognised device is examined like any other word; files of
      // no kind of ours and one-letter words are skipped.
      {{"--target", "lib.lpp"}, KIND_KOR18},
      {{"--target", "nothing", "x", "notes.txt", "m.vem"}, KIND_KOR18},
      {{"-v", "notes.txt"}, KIND_ZEP},
      {{}, KIND_ZEP},
  };
  for (const auto &c : cases) {
    std::string text;
    for (const std::string &w : c.words) text += w + " ";
    EXPECT_EQ(c.kind, choose(c.words)) << text;
  }
}

TEST_F(Zv8Ar, LetterWordsBecomeLibvorKeys) {
  TestInstallation inst;
  const struct {
    Words words;
    Words translated;
  } cases[] = {
      {{"-d", "lib.lpp", "m.vem"}, {"d", "lib.lpp", "m.vem"}},
      {{"m", "lib.lpp"}, {"o", "lib.lpp"}},
      {{"-p", "lib.lpp"}, {"m", "lib.lpp"}},
      {{"-r", "lib.lpp", "m.vem"}, {"r", "lib.lpp", "m.vem"}},
      {{"t", "lib.lpp"}, {"s", "lib.lpp"}},
      {{"-x", "lib.lpp"}, {"x", "lib.lpp"}},
      // -v, --target with its device and --zvdebug are not passed on;
      // other words are, silently.
      {{"-v", "--target", "18f2a64", "-r", "lib.lpp", "-q"}, {"r", "lib.lpp", "-q"}},
      {{"--zvdebug=trace", "-t", "lib.lpp"}, {"s", "lib.lpp"}},
      // For the ZEP family's archiver the words stay as typed.
      {{"--target", "zm328", "-r", "z.a", "t"}, {"-r", "z.a", "t"}},
  };
  for (const auto &c : cases) {
    std::string text;
    for (const std::string &w : c.words) text += w + " ";
    EXPECT_EQ(c.translated, translate(c.words)) << text;
  }
  EXPECT_EQ("", capturedText()) << "no warning for words the table does not know";
}

}  // namespace
