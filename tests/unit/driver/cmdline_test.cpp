// The command-line gathering of the drivers and front ends: command files
// expanded in place (and nested), empty words dropped, every word kept as
// its source gives it; and the writing side: command-file lines that the
// argument reader gives back unchanged.
#include "cmdline.h"

#include "osdep.h"
#include "test_support.h"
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

// A word of the command line arrives as the program received it: the
// backslashes of a value the user typed are not removed (removing them
// after the argument reader has decoded a command file would take the
// backslash out of a value such as a\"b on its way through zv8-cc, zv8 and
// the driver).
TEST(CommandLine, WordsAreKeptAndEmptyOnesDropped) {
  cmdline_reset();
  const struct {
    Words in, out;
  } cases[] = {
      {{"a\\ b"}, {"a\\ b"}},
      {{"a\\nb"}, {"a\\nb"}},
      {{"\\\"q\\\"", "it\\'s", "c:\\\\x"}, {"\\\"q\\\"", "it\\'s", "c:\\\\x"}},
      {{"", "x", ""}, {"x"}},
      {{"@"}, {"@"}},
      {{"@/no/such/file"}, {"@/no/such/file"}},
  };
  for (const auto &c : cases) EXPECT_EQ(c.out, gather(c.in));
  EXPECT_STREQ("korc18", cmdline_progname());
}

// A command file's words are decoded once, by the argument reader.
TEST(CommandLine, CommandFileWordsAreDecodedOnce) {
  cmdline_reset();
  ScratchDir dir;
  std::string file = dir.file("words");
  writeFile(file, "-DS=\\\"a\\\\\\\"b\\\"\nx\\ y\n");
  EXPECT_EQ((Words{"-DS=\"a\\\"b\"", "x y"}), gather({"@" + file}));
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

// Every argument comes back unchanged through the tools' argument reader
// (the reader of command files), one line per argument.  The front ends'
// layout also encloses an argument with white space in double quotes.
TEST(CommandFile, WordsReadBackUnchanged) {
  const struct {
    const char *argument;
    const char *word;  // the driver's layout
    const char *line;  // the front ends' layout
  } cases[] = {
      {"plain", "plain", "plain"},
      {"a\"b", "a\\\"b", "a\\\"b"},
      {"a b", "a\\ b", "\"a\\ b\""},
      {"x'y", "x\\'y", "x\\'y"},
      {"-DC='A'", "-DC=\\'A\\'", "-DC=\\'A\\'"},
      {"c:\\dir\\x.c", "c:\\\\dir\\\\x.c", "c:\\\\dir\\\\x.c"},
      {"\"q r\"", "\\\"q\\ r\\\"", "\"\\\"q\\ r\\\"\""},
      {"end\\", "end\\\\", "end\\\\"},
      {"a\\ b", "a\\\\\\ b", "\"a\\\\\\ b\""},
      {"cr\rx", "cr\rx", "\"cr\rx\""},
      {"", "", ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.argument);
    EXPECT_EQ(c.word, cmdline_file_word(c.argument));
    EXPECT_EQ(c.line, cmdline_file_line(c.argument));
    for (const std::string &written :
         {cmdline_file_word(c.argument), cmdline_file_line(c.argument)}) {
      std::string line = written + "\n";
      char **args = osdep_getargs(line.c_str(), "tool");
      ASSERT_EQ(2, osdep_argc);
      EXPECT_STREQ(c.argument, args[1]);
    }
  }
}

}  // namespace
