// The argument reader: word splitting, standard input, long words, growth.
#include "alert.h"
#include "frame_util.h"
#include "osdep.h"
#include "registry.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Copies the words after the program name, so the result stays valid when a later call refills the
// argument array. It depends on osdep_argc as set by the latest osdep_getargs call, and checks
// that a null pointer follows the last word.
std::vector<std::string> words(char **argv) {
  std::vector<std::string> w;
  for (int i = 1; i < osdep_argc; ++i) w.emplace_back(argv[i]);
  EXPECT_EQ(argv[osdep_argc], nullptr);
  return w;
}

// Runs the reader with standard input redirected from a file holding
// `contents`.
std::vector<std::string> readStdin(const std::string &contents, const char *name = "prog") {
  ScratchDir dir;
  std::string file = dir.file("input");
  writeFile(file, contents);
  // Stdin's buffer belongs to the stream, not to descriptor 0, so replacing the descriptor alone
  // could leave bytes of the former input to be read.
  fflush(stdin);
  int saved = dup(0);
  int fd = open(file.c_str(), O_RDONLY);
  dup2(fd, 0);
  close(fd);
  // The end-of-file flag is sticky: an earlier read to the end would make the stream look finished
  // although descriptor 0 now has a new file.
  clearerr(stdin);
  char **argv = osdep_getargs(nullptr, name);
  std::vector<std::string> w = words(argv);
  // Puts the former standard input back for later tests; the flag is cleared again below because
  // the reader has just run to the end of the file.
  dup2(saved, 0);
  close(saved);
  clearerr(stdin);
  return w;
}

struct SplitCase {
  const char *name;
  const char *line;
  std::vector<std::string> expected;
};

class Split : public testing::TestWithParam<SplitCase> {};

// A line that is not null is split directly, so these cases never touch standard input.
TEST_P(Split, Words) {
  const SplitCase &c = GetParam();
  char **argv = osdep_getargs(c.line, "prog");
  EXPECT_STREQ(argv[0], "prog");
  EXPECT_EQ(words(argv), c.expected) << "line: " << c.line;
}

// Each blank ends a word, so blanks are not merged: in "a \n" the blank ends "a" and the newline
// ends an empty second word. A lone newline therefore gives one empty word, while empty text gives
// none. A backslash is removed only before a blank, a quote or another backslash, or at the very
// end of the text. The names become test names and must be unique.
const SplitCase kSplitCases[] = {
    {"TwoBlanksGiveEmptyWord", "a  b", {"a", "", "b"}},
    {"OneBlank", "a b", {"a", "b"}},
    {"EmptyLineIsOneEmptyWord", "\n", {""}},
    {"NoFinalNewline", "a b", {"a", "b"}},
    {"NewlineEndsLastWord", "a b\n", {"a", "b"}},
    {"TrailingBlankBeforeNewline", "a \n", {"a", ""}},
    {"EmptyText", "", {}},
    {"SingleQuotes", "'a b'", {"a b"}},
    {"SingleQuoteInsideDouble", "\"it's\"", {"it's"}},
    {"DoubleQuoteInsideSingle", "'say \"x\"'", {"say \"x\""}},
    {"QuoteInsideWord", "ab'c d'e", {"abc de"}},
    {"EscapedBlank", "a\\ b", {"a b"}},
    {"EscapedQuote", "a\\'b \\\"c", {"a'b", "\"c"}},
    {"TwoBackslashesGiveOne", "a\\\\b", {"a\\b"}},
    {"BackslashBeforeLetterStays", "a\\b", {"a\\b"}},
    {"TrailingBackslashDropped", "a\\", {"a"}},
    {"UnclosedQuoteEndsAtLineEnd", "'abc def", {"abc def"}},
    {"TabEndsWordInsideQuotes", "\"a\tb\"", {"a", "b"}},
    {"TabEndsEmptyWord", "\ta", {"", "a"}},
    {"CarriageReturnIsOrdinary", "a\r", {"a\r"}},
    {"HighBytesAreOrdinary", "\xc3\xa9t\xc3\xa9", {"\xc3\xa9t\xc3\xa9"}},
    {"EmptyQuotedWord", "'' x", {"", "x"}},
};

INSTANTIATE_TEST_SUITE_P(Reader, Split, testing::ValuesIn(kSplitCases),
                         [](const testing::TestParamInfo<SplitCase> &i) { return i.param.name; });

// The count includes element zero, so one word gives 2 even when no program name was passed.
TEST(Reader, NoProgramNameGivesEmptyElementZero) {
  char **argv = osdep_getargs("x", nullptr);
  EXPECT_STREQ(argv[0], "");
  EXPECT_EQ(osdep_argc, 2);
}

// The count still belongs to the call made inside readStdin, since restoring standard input does
// not alter it.
TEST(Reader, EmptyStandardInputGivesElementZeroOnly) {
  EXPECT_TRUE(readStdin("").empty());
  EXPECT_EQ(osdep_argc, 1);
}

TEST(Reader, StandardInputLineByLine) {
  // A word never spans two lines and the quote state starts afresh on
  // each line (so the second quote opens a new quote); a file without a
  // final newline adds no empty word; an empty line is one empty word.
  EXPECT_EQ(readStdin("-a 'b\nc' d\n\n-e"), (std::vector<std::string>{"-a", "b", "c d", "", "-e"}));
}

TEST(Reader, NoPromptWhenStandardInputIsAFile) {
  testing::internal::CaptureStdout();
  readStdin("x\ny\n", "CGKOR18");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// A pseudo-terminal makes descriptor 0 a real terminal, which is the condition for prompting.
TEST(Reader, PromptBeforeEveryLineOnATerminal) {
  int master, slave;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  // Two lines, then the end of input (the terminal's end-of-file character).
  const char input[] = "x y\nz\n\x04";
  // The input is queued before the reader starts, so this single thread does not block waiting for
  // it. The size leaves out the string's closing zero byte.
  ASSERT_EQ(write(master, input, sizeof input - 1), static_cast<ssize_t>(sizeof input - 1));
  fflush(stdin);
  int saved = dup(0);
  dup2(slave, 0);
  clearerr(stdin);
  testing::internal::CaptureStdout();
  char **argv = osdep_getargs(nullptr, "CGKOR18");
  // The prompts carry no newline and may still sit in the stdout buffer.
  fflush(stdout);
  std::string out = testing::internal::GetCapturedStdout();
  std::vector<std::string> w = words(argv);
  dup2(saved, 0);
  close(saved);
  clearerr(stdin);
  close(slave);
  close(master);
  EXPECT_EQ(w, (std::vector<std::string>{"x", "y", "z"}));
  // Two lines give three prompts, because the last one is printed before the read that finds the
  // end of input.
  EXPECT_EQ(out, "CGKOR18> CGKOR18> CGKOR18> ");
}

// The line has 3002 characters with its newline. If a partial read were taken for a line end, x or
// y would fall apart into several words.
TEST(Reader, LineLongerThanAPieceIsOneLine) {
  std::string x(1500, 'x'), y(1500, 'y');
  EXPECT_EQ(readStdin(x + " " + y + "\n"), (std::vector<std::string>{x, y}));
}

TEST(Reader, ArgumentsWrittenWithEscapesArriveUnchanged) {
  // One argument per line, a backslash before blanks, quotes and
  // backslashes: every argument, an empty one included, comes back as is.
  const std::vector<std::string> args = {"plain",       "",  "with blank", "it's", "\"q\"",
                                         "back\\slash", "  "};
  // For example, it's is written as it\'s, two blanks as two escaped blanks, and the empty
  // argument as an empty line, which reads back as one empty word.
  std::string file;
  for (const std::string &a : args) {
    for (char c : a) {
      if (c == ' ' || c == '\'' || c == '"' || c == '\\') file += '\\';
      file += c;
    }
    file += '\n';
  }
  EXPECT_EQ(readStdin(file), args);
}

// Every seventh word ends a line. The last index, 2999, leaves remainder 3, so the text ends in a
// blank without a newline, and that adds no empty word.
TEST(Reader, ManyWordsKeepTheirOrder) {
  std::string text;
  std::vector<std::string> expected;
  for (int i = 0; i < 3000; ++i) {
    expected.push_back("w" + std::to_string(i));
    text += expected.back() + (i % 7 == 6 ? "\n" : " ");
  }
  EXPECT_EQ(readStdin(text), expected);
  EXPECT_EQ(osdep_argc, 3001);
  // A later, shorter call refills the array from the start.
  char **argv = osdep_getargs("one", "p");
  EXPECT_EQ(osdep_argc, 2);
  EXPECT_STREQ(argv[1], "one");
  EXPECT_EQ(argv[2], nullptr);
}

TEST(Reader, LineOfBlanksGivesOneEmptyWordPerBlank) {
  // Millions of words in one call: the array grows by doubling, and the
  // empty words need no memory of their own.
  const size_t blanks = 4000000;
  std::vector<std::string> w = readStdin(std::string(blanks, ' ') + "\n");
  ASSERT_EQ(w.size(), blanks + 1);
  EXPECT_EQ(std::count(w.begin(), w.end(), std::string()), static_cast<long>(blanks + 1));
  EXPECT_EQ(osdep_argc, static_cast<int>(blanks + 2));
}

// The explicit length 10 keeps the embedded zero byte in the string. "c d" is lost, but the next
// line is read normally.
TEST(Reader, ZeroByteEndsTheTextOfItsLine) {
  EXPECT_EQ(readStdin(std::string("a b\0c d\ne\n", 10)), (std::vector<std::string>{"a", "b", "e"}));
}

// Standard input or a command file without end (a device, a FIFO) stops
// at the bound with fatal message 3278.
TEST(Reader, EndlessInputStopsAtTheBound) {
  // The exit check runs in a child process, so descriptor 0 needs no restoring here. The device
  // yields no newline, so the bound has to act within a single line.
  EXPECT_EXIT(
      {
        int fd = open("/dev/zero", O_RDONLY);
        dup2(fd, 0);
        close(fd);
        clearerr(stdin);
        osdep_getargs(nullptr, "prog");
      },
      testing::ExitedWithCode(1),
      "\\(3278\\) input file \"standard input\" holds more than 16 MB, more than this "
      "program reads");
  // Here each line is short, so only the running total in used, passed again on every call, can
  // reach the bound. The caller frees each returned line.
  EXPECT_EXIT(
      {
        FILE *f = popen("yes 'word word word'", "r");
        size_t used = 0;
        while (char *line = osdep_readArgLine(f, &used, "words.cmd")) free(line);
      },
      testing::ExitedWithCode(1), "\\(3278\\) input file \"words.cmd\" holds more than 16 MB");
}

// Alerts are reset before and after each test, so that error counts and captured messages do not
// leak between tests.
class LongWords : public testing::Test {
 protected:
  void SetUp() override {
    alert_reset();
    captureAlerts();
  }
  void TearDown() override { alert_reset(); }
  TestInstallation installation;
};

// The limit is inclusive: a word of exactly OSDEP_MAX_WORD characters passes whole and the word
// after it is still read.
TEST_F(LongWords, LimitIsAccepted) {
  std::string word(OSDEP_MAX_WORD, 'k');
  EXPECT_EQ(words(osdep_getargs((word + " next").c_str(), "p")),
            (std::vector<std::string>{word, "next"}));
  EXPECT_TRUE(capturedAlerts().empty());
  EXPECT_FALSE(alert_errorsOccurred());
}

// One character over the limit drops the rest of that line, but reading resumes with the next
// line. The cut counts as exactly one error.
TEST_F(LongWords, LongerWordIsCutReportedAndEndsTheLine) {
  std::string word(OSDEP_MAX_WORD + 1, 'k');
  std::vector<std::string> w = readStdin(word + " rest of line\nnext line\n");
  EXPECT_EQ(w, (std::vector<std::string>{std::string(OSDEP_MAX_WORD, 'k'), "next", "line"}));
  ASSERT_EQ(capturedAlerts().size(), 1u);
  EXPECT_EQ(capturedAlerts()[0], "(917) argument too long\n");
  EXPECT_EQ(alert_errorCount(), 1u);
}

// The kept newline tells a complete line from a last line that lacks one. A null pointer means the
// end of the file, and the caller frees each line.
TEST(Reader, ReadLineKeepsNewlineAndJoinsLongLines) {
  ScratchDir dir;
  std::string big(3000, 'z');
  writeFile(dir.file("f"), big + "\nlast");
  FILE *f = fopen(dir.file("f").c_str(), "r");
  ASSERT_NE(f, nullptr);
  char *line = osdep_readLine(f);
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(std::string(line), big + "\n");
  free(line);
  line = osdep_readLine(f);
  ASSERT_NE(line, nullptr);
  EXPECT_STREQ(line, "last");
  free(line);
  EXPECT_EQ(osdep_readLine(f), nullptr);
  fclose(f);
}

}  // namespace
