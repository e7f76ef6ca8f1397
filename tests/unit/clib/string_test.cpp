// The string, memory and character-class functions of the C library built
// for the host, against the host's own (the "C" locale).
#include <gtest/gtest.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "clib_host.h"

namespace {

// Runs each library function and its host counterpart on the same input and compares the answers,
// so the host is the reference for most checks. Answers are first reduced to the part the C
// standard fixes: zero or nonzero for character classes, the sign for comparisons. Pointers and
// lengths are compared exactly. Copying, appending, strxfrm and error texts are checked against
// literal results instead, often in a buffer prefilled with 'x' so that stray or missing writes
// show.
TEST(Ctype, EveryValueClassifiesAsTheHostDoes) {
  struct Class {
    const char *name;
    int (*ours)(int);
    int (*host)(int);
  } classes[] = {
      {"isalnum", zv90_isalnum, isalnum},    {"isalpha", zv90_isalpha, isalpha},
      {"iscntrl", zv90_iscntrl, iscntrl},    {"isdigit", zv90_isdigit, isdigit},
      {"isgraph", zv90_isgraph, isgraph},    {"islower", zv90_islower, islower},
      {"isprint", zv90_isprint, isprint},    {"ispunct", zv90_ispunct, ispunct},
      {"isspace", zv90_isspace, isspace},    {"isupper", zv90_isupper, isupper},
      {"isxdigit", zv90_isxdigit, isxdigit}, {"isblank", zv99_isblank, isblank},
  };
  // A class function may answer true with any nonzero value, so both sides are reduced to a bool.
  // EOF through 255 is the whole range these functions accept.
  for (const Class &k : classes)
    for (int c = EOF; c <= 255; ++c)
      EXPECT_EQ(k.host(c) != 0, k.ours(c) != 0) << k.name << "(" << c << ")";
  // The case mappings return a character rather than a truth value, so they must match exactly,
  // EOF included.
  for (int c = EOF; c <= 255; ++c) {
    EXPECT_EQ(tolower(c), zv90_tolower(c)) << c;
    EXPECT_EQ(toupper(c), zv90_toupper(c)) << c;
  }
}

// Comparison functions promise only the sign of their result, so magnitudes may differ: 5 gives 1
// - 0 = 1, and -3 gives 0 - 1 = -1.
int sign(int v) { return (v > 0) - (v < 0); }

TEST(String, ComparisonsOrderAsUnsignedChar) {
  struct Case {
    const char *a;
    const char *b;
    // Limit for the two counted comparisons. memcmp does not stop at a null, so n must not pass
    // the end of the shorter array: "ab" with 3 reads exactly its terminator. The pair 0x80 and
    // 0x7f would order the other way as signed chars, -128 against 127.
    unsigned n;
  } cases[] = {
      {"abc", "abc", 3}, {"abc", "abd", 3},     {"abd", "abc", 3}, {"ab", "abc", 3},
      {"", "", 1},       {"a\x80", "a\x7f", 2}, {"abc", "abx", 2}, {"x", "", 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.a) + " / " + c.b);
    EXPECT_EQ(sign(strcmp(c.a, c.b)), sign(zv90_strcmp(c.a, c.b)));
    // In the "C" locale collation is the same as strcmp, which therefore serves as the reference
    // here too.
    EXPECT_EQ(sign(strcmp(c.a, c.b)), sign(zv90_strcoll(c.a, c.b)));
    EXPECT_EQ(sign(strncmp(c.a, c.b, c.n)), sign(zv90_strncmp(c.a, c.b, c.n)));
    EXPECT_EQ(sign(memcmp(c.a, c.b, c.n)), sign(zv90_memcmp(c.a, c.b, c.n)));
  }
  EXPECT_EQ(0, zv90_memcmp("a", "b", 0));
  EXPECT_EQ(0, zv90_strncmp("abc", "abd", 0));
}

TEST(String, SearchesFindWhatTheHostFinds) {
  const char *s = "hello, world";
  struct Case {
    int c;
  } chars[] = {{'o'}, {'h'}, {'d'}, {'z'}, {'\0'}, {','}};
  for (const Case &k : chars) {
    SCOPED_TRACE(k.c);
    EXPECT_EQ(strchr(s, k.c), zv90_strchr(s, k.c));
    EXPECT_EQ(strrchr(s, k.c), zv90_strrchr(s, k.c));
    // 12 counts the text without its terminator, so for '\0' memchr finds nothing while strchr and
    // strrchr return s + 12.
    EXPECT_EQ(memchr(s, k.c, 12), zv90_memchr(s, k.c, 12));
  }
  // The only 'd' is at index 11, just outside the 11 bytes searched.
  EXPECT_EQ(nullptr, zv90_memchr(s, 'd', 11));
  const char *sets[] = {"lo", "xyz", "h", ", ", "", "dlrow ,olleh"};
  for (const char *set : sets) {
    SCOPED_TRACE(set);
    // The last set holds every character of s, giving spans of 12 and 0; the empty set gives 0 and
    // 12, and no match for strpbrk.
    EXPECT_EQ(strspn(s, set), zv90_strspn(s, set));
    EXPECT_EQ(strcspn(s, set), zv90_strcspn(s, set));
    EXPECT_EQ(strpbrk(s, set), zv90_strpbrk(s, set));
  }
  const char *needles[] = {"world", "o, w", "hello", "", "worlds", "l", "xyz"};
  for (const char *n : needles) EXPECT_EQ(strstr(s, n), zv90_strstr(s, n)) << n;
  EXPECT_EQ(std::strlen(s), zv90_strlen(s));
  EXPECT_EQ(0u, zv90_strlen(""));
}

TEST(String, CopiesAndAppends) {
  char buf[32];
  EXPECT_EQ(buf, zv90_strcpy(buf, "abc"));
  EXPECT_STREQ("abc", buf);
  EXPECT_EQ(buf, zv90_strcat(buf, "def"));
  EXPECT_STREQ("abcdef", buf);
  // Two characters are taken and a terminator is added after them, so "gh" needs three bytes.
  EXPECT_EQ(buf, zv90_strncat(buf, "ghijk", 2));
  EXPECT_STREQ("abcdefgh", buf);
  zv90_strncat(buf, "", 5);
  EXPECT_STREQ("abcdefgh", buf);

  // strncpy fills the rest with nulls and leaves a long source unended.
  std::memset(buf, 'x', sizeof buf);
  EXPECT_EQ(buf, zv90_strncpy(buf, "ab", 5));
  // The sixth byte must still be 'x': the padding ends at the count of 5.
  EXPECT_EQ(0, std::memcmp(buf, "ab\0\0\0x", 6));
  std::memset(buf, 'x', sizeof buf);
  zv90_strncpy(buf, "abcdef", 3);
  EXPECT_EQ(0, std::memcmp(buf, "abcx", 4));

  // strxfrm copies what fits and returns the length in any case.
  std::memset(buf, 'x', sizeof buf);
  EXPECT_EQ(5u, zv90_strxfrm(buf, "hello", 3));
  // "hello" needs 6 bytes with its null. With room for 3, this library is expected to leave the
  // buffer untouched rather than store a cut copy.
  EXPECT_EQ('x', buf[0]);
  EXPECT_EQ(5u, zv90_strxfrm(buf, "hello", 6));
  EXPECT_STREQ("hello", buf);
}

TEST(Memory, CopyMoveAndSet) {
  char buf[16];
  EXPECT_EQ(buf, zv90_memset(buf, 0x1A5, sizeof buf));  // the value as unsigned char
  for (char c : buf) EXPECT_EQ(static_cast<char>(0xA5), c);
  EXPECT_EQ(buf, zv90_memcpy(buf, "0123456789", 10));
  EXPECT_EQ(0, std::memcmp(buf, "0123456789", 10));

  // Overlapping moves in both directions, against the host's memmove.
  struct Case {
    int to;
    int from;
    unsigned n;
  } cases[] = {{2, 0, 8}, {0, 2, 8}, {3, 3, 5}, {0, 9, 1}, {5, 0, 0}};
  // Moving 8 bytes from 0 to 2 must not overwrite source bytes before they are read; a plain
  // forward copy would repeat "01". The whole arrays are compared, so a write outside the target
  // range shows too.
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.to) + " <- " + std::to_string(c.from));
    char ours[12] = "0123456789";
    char host[12] = "0123456789";
    EXPECT_EQ(ours + c.to, zv90_memmove(ours + c.to, ours + c.from, c.n));
    std::memmove(host + c.to, host + c.from, c.n);
    EXPECT_EQ(0, std::memcmp(host, ours, sizeof ours));
  }
}

TEST(String, TokensSplitLikeTheHost) {
  struct Case {
    const char *text;
    const char *delim;
  } cases[] = {
      {"a,b,,c", ","}, {",,lead and trail,,", ","}, {"", ","},
      {",,,", ","},    {"one two\tthree", " \t"},   {"single", ","},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<std::string> ours, host;
    char a[64], b[64];
    std::strcpy(a, c.text);
    std::strcpy(b, c.text);
    // strtok writes nulls into its text, so each side works on its own copy. Runs of delimiters
    // count as one: "a,b,,c" gives a, b and c, with no empty token.
    for (char *t = zv90_strtok(a, c.delim); t; t = zv90_strtok(nullptr, c.delim)) ours.push_back(t);
    for (char *t = strtok(b, c.delim); t; t = strtok(nullptr, c.delim)) host.push_back(t);
    EXPECT_EQ(host, ours);
    EXPECT_EQ(nullptr, zv90_strtok(nullptr, c.delim));  // stays at the end
  }
  // The delimiters may change from call to call.
  char text[] = "key=value;next";
  EXPECT_STREQ("key", zv90_strtok(text, "="));
  // The first call ended at '=', so the scan resumes at "value" and now stops only at ';'.
  EXPECT_STREQ("value", zv90_strtok(nullptr, ";"));
  EXPECT_STREQ("next", zv90_strtok(nullptr, ";"));
}

TEST(String, ErrorTexts) {
  EXPECT_STREQ("result out of range", zv90_strerror(ERANGE));
  EXPECT_STREQ("argument outside the domain of the function", zv90_strerror(EDOM));
  EXPECT_STREQ("no error", zv90_strerror(0));
  EXPECT_STREQ("unknown error", zv90_strerror(12345));
}

}  // namespace
