// The command-line gathering of the drivers and front ends: command files
// expanded in place (and nested), empty words dropped, escapes removed.
#include "cmdline.h"

#include "frame_util.h"
#include "stringcache.h"
#include "vector.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> gather(std::vector<std::string> args) {
  args.insert(args.begin(), "/some/dir/korc18");
  std::vector<char *> argv;
  for (std::string &a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  vector *words = cmdline_gather(static_cast<int>(args.size()), argv.data(), nullptr);
  std::vector<std::string> out;
  for (uint32_t i = 0; i < vec_size(words); ++i)
    out.emplace_back(static_cast<const char *>(vec_elementAt(words, i)));
  vec_destroy(words);
  return out;
}

using Words = std::vector<std::string>;

TEST(CommandLine, WordsAreUnescapedAndEmptyOnesDropped) {
  cmdline_reset();
  const struct {
    Words in, out;
  } cases[] = {
      {{"a\\ b"}, {"a b"}},
      {{"a\\nb"}, {"a\\nb"}},
      {{"\\\"q\\\"", "it\\'s", "c:\\\\x"}, {"\"q\"", "it's", "c:\\x"}},
      {{"", "x", ""}, {"x"}},
      {{"@"}, {"@"}},
      {{"@/no/such/file"}, {"@/no/such/file"}},
  };
  for (const auto &c : cases) EXPECT_EQ(c.out, gather(c.in));
  EXPECT_STREQ("korc18", cmdline_progname());
}

TEST(CommandLine, CommandFilesExpandInPlaceAndNest) {
  cmdline_reset();
  ScratchDir dir;
  std::string inner = dir.file("inner"), outer = dir.file("outer"), self = dir.file("self");
  writeFile(inner, "-V \"two words\"\n");
  writeFile(outer, "first @" + inner + "\nlast\n");
  // A file that names itself is read once; the inner mention stays a word.
  writeFile(self, "x @" + self + " y\n");
  EXPECT_EQ((Words{"a", "first", "-V", "two words", "last", "b"}), gather({"a", "@" + outer, "b"}));
  EXPECT_EQ((Words{"x", "@" + self, "y"}), gather({"@" + self}));
}

TEST(CommandLine, DebugOptionIsSeenAndKept) {
  cmdline_reset();
  EXPECT_FALSE(cmdline_zvdebug_seen());
  EXPECT_EQ((Words{"--zvdebug=", "a.c"}), gather({"--zvdebug=", "a.c"}));
  EXPECT_TRUE(cmdline_zvdebug_seen());
}

}  // namespace
