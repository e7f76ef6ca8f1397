// Unit tests of the string cache and the string utilities.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "stringcache.h"
#include "vector.h"

namespace {

std::string S(const char *s) { return s != nullptr ? std::string(s) : std::string("<none>"); }

// Takes over the vector: the tokens are copied into std::string objects and v is destroyed before
// returning, so the caller must not touch v afterwards. A null v gives an empty result, since the
// loop runs zero times and vec_destroy accepts null.
std::vector<std::string> strings(vector *v) {
  std::vector<std::string> out;
  for (uint32_t i = 0; i < vec_size(v); i++)
    out.push_back(static_cast<const char *>(vec_elementAt(v, i)));
  vec_destroy(v);
  return out;
}

TEST(StringCache, EqualTextsAreOnePointer) {
  std::string a = "same text", b = "same text";
  const char *ca = cache_string(a.c_str());
  // The cache hands out its own copy, so the caller's buffer may change or go away without harming
  // the cached text.
  EXPECT_NE(ca, a.c_str());
  EXPECT_EQ(cache_string(b.c_str()), ca);
  EXPECT_EQ(cache_printf("same %s", "text"), ca);
  // The first 9 characters of the longer text are exactly "same text", so the counted lookup has
  // to find the entry already made.
  EXPECT_EQ(cache_stringN("same text and more", 9), ca);
  EXPECT_EQ(cache_string(nullptr), nullptr);
  EXPECT_EQ(cache_stringN(nullptr, 3), nullptr);
  // The count is an upper limit: with 10 asked for and two characters present, the text ends at
  // its terminator.
  EXPECT_EQ(S(cache_stringN("ab", 10)), "ab");
}

TEST(StringCache, TextsStayOnePointerWhileTheCacheGrows) {
  // Enough texts to make the table spread its entries more than once.
  std::vector<const char *> first;
  for (int i = 0; i < 60000; ++i) first.push_back(cache_printf("grow-%d", i));
  // This second pass starts after all 60000 texts are in, so a pointer that changed or an entry
  // that got lost while the table grew shows here. ASSERT stops at the first mismatch instead of
  // reporting thousands.
  for (int i = 0; i < 60000; ++i) {
    std::string text = "grow-" + std::to_string(i);
    ASSERT_EQ(cache_string(text.c_str()), first[static_cast<size_t>(i)]) << i;
  }
}

TEST(StringCache, AdoptKeepsANewTextItself) {
  // The text has to be new to the cache, so no other test in this program may cache the same
  // words; otherwise the first adoption would return the older pointer and the expectation would
  // fail.
  char *fresh = strdup("adopted only here");
  EXPECT_EQ(cache_adopt(fresh), fresh);
  // From here on fresh is the cache's own entry, which is why it is not freed: later lookups of
  // the text return this very pointer.
  EXPECT_EQ(cache_string("adopted only here"), fresh);
  char *copy = strdup("adopted only here");
  EXPECT_EQ(cache_adopt(copy), fresh);  // an equal text was cached: copy stays ours
  free(copy);
  EXPECT_EQ(cache_adopt(nullptr), nullptr);
}

TEST(StringCache, PrintfOfLongTexts) {
  // Results far beyond the scratch buffer's first size are formatted whole.
  std::string big(100000, 'x');
  const char *r = cache_printf("<%s|%d>", big.c_str(), 42);
  // The five extra characters are "<", "|", "42" and ">", which makes 100005 in all. The next two
  // checks look at both ends, so a result cut short or shifted would show.
  EXPECT_EQ(std::strlen(r), big.size() + 5);
  EXPECT_EQ(std::string(r, 1), "<");
  EXPECT_EQ(std::string(r + big.size() + 1), "|42>");
  EXPECT_EQ(S(cache_printf("%s", "")), "");
  // A long format replaces the buffer before the first attempt.
  std::string fmt(5000, 'y');
  // The format is 5002 characters long and the result 5001, because "%d" shrinks to "7".
  EXPECT_EQ(S(cache_printf((fmt + "%d").c_str(), 7)), fmt + "7");
}

// With one part missing, the other comes back as the same pointer without being interned. The
// array own has an address of its own, so equality here rules out a copy. A caller that compares
// results by pointer can therefore rely on interning only if both parts were given, as in the last
// check.
TEST(StringCache, ConcatHandsBackAMissingPartsOther) {
  char own[] = "not cached";
  EXPECT_EQ(cache_concat(nullptr, own), own);
  EXPECT_EQ(cache_concat(own, nullptr), own);
  EXPECT_EQ(cache_concat(nullptr, nullptr), nullptr);
  EXPECT_EQ(cache_concat("ab", "cd"), cache_string("abcd"));
}

TEST(StringCache, TextTransformations) {
  struct Case {
    const char *name;
    const char *result;
    const char *expected;
  };
  // The calls run while the array is being built and the results are compared afterwards, so each
  // returned text has to stay valid through the later calls. A function returning a shared scratch
  // buffer would fail here. In the "quote" row the 8 characters of the text grow to 12: two
  // backslashes and two outer quotes.
  const Case cases[] = {
      {"lower", cache_lower("MiXeD 123 \xC4"), "mixed 123 \xC4"},
      {"upper", cache_upper("MiXeD 123 \xE4"), "MIXED 123 \xE4"},
      {"translate", cache_translate("a-b_c", "-_", "./"), "a.b/c"},
      {"translate repeated from byte takes its last mapping", cache_translate("aaa", "aa", "xy"),
       "yyy"},
      {"translate ignores from bytes beyond to", cache_translate("abc", "abc", "X"), "Xbc"},
      {"translate high bytes", cache_translate("\xE9t\xE9", "\xE9", "e"), "ete"},
      {"trimChars", cache_trimChars("--x-y--", "-"), "x-y"},
      {"trimChars all", cache_trimChars("----", "-"), ""},
      {"trim", cache_trim(" \t\r\n\v\fword word \n"), "word word"},
      {"trim nothing", cache_trim("word"), "word"},
      {"escape", cache_escape("a\"b\"c", "\"", '\\'), "a\\\"b\\\"c"},
      {"escape with 0 uses backslash", cache_escape("x$y", "$", 0), "x\\$y"},
      {"escape other character", cache_escape("a b", " ", '^'), "a^ b"},
      {"quote", cache_quote("say \"hi\"", '"'), "\"say \\\"hi\\\"\""},
      {"quote plain", cache_quote("plain", '\''), "'plain'"},
      {"matchSuffix", cache_matchSuffix("file.TXT", ".TXT"), ".TXT"},
      {"matchSuffix no", cache_matchSuffix("file.txt", ".TXT"), nullptr},
      {"matchSuffix longer", cache_matchSuffix("t", "long"), nullptr},
      {"matchSuffixNoCase keeps the text's case", cache_matchSuffixNoCase("file.Txt", ".TXT"),
       ".Txt"},
      {"afterPrefix", cache_afterPrefix("--opt=1", "--opt="), "1"},
      {"afterPrefix no", cache_afterPrefix("-opt", "--"), nullptr},
      {"afterPrefix none", cache_afterPrefix(nullptr, "x"), nullptr},
      {"afterPrefixNoCase", cache_afterPrefixNoCase("PREfix-rest", "prefix"), "-rest"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(S(c.result), S(c.expected)) << c.name;
    if (c.expected != nullptr) {
      // Equal characters are not enough: the result must be the cache's pointer for that text.
      // This also covers the suffix and prefix functions, which could otherwise answer with a
      // pointer into the middle of their argument. Rows expecting null are left out, as they have
      // no text to look up.
      EXPECT_EQ(c.result, cache_string(c.expected)) << c.name << ": not interned";
    }
  }
}

TEST(StringCache, EscapeWithoutSetCharactersIsTheInternedText) {
  std::string text = "nothing to escape";
  // The text holds neither of the two characters to escape, yet the answer is the cached pointer
  // and not the one passed in.
  EXPECT_EQ(cache_escape(text.c_str(), "\"$", '\\'), cache_string(text.c_str()));
}

TEST(StringCache, PrefixAndSuffixTests) {
  struct Case {
    const char *text, *affix;
    bool starts, startsNoCase, ends, endsNoCase;
  };
  // An empty affix counts as both prefix and suffix, an affix longer than the text as neither, and
  // null on either side makes all four answers false.
  const Case cases[] = {
      {"Hello.C", "Hello", true, true, false, false},
      {"Hello.C", "hello", false, true, false, false},
      {"Hello.C", ".C", false, false, true, true},
      {"Hello.C", ".c", false, false, false, true},
      {"Hello.C", "", true, true, true, true},
      {"ab", "abc", false, false, false, false},
      {nullptr, "a", false, false, false, false},
      {"a", nullptr, false, false, false, false},
  };
  for (const Case &c : cases) {
    std::string what = S(c.text) + " / " + S(c.affix);
    EXPECT_EQ(cache_startsWith(c.text, c.affix), c.starts) << what;
    EXPECT_EQ(cache_startsWithNoCase(c.text, c.affix), c.startsNoCase) << what;
    EXPECT_EQ(cache_endsWith(c.text, c.affix), c.ends) << what;
    EXPECT_EQ(cache_endsWithNoCase(c.text, c.affix), c.endsNoCase) << what;
  }
}

TEST(StringCache, Between) {
  const char *text = "call(a, b) rest";
  const char *open = nullptr, *close = nullptr;
  EXPECT_EQ(S(cache_between(text, '(', ')', &open, &close)), "a, b");
  // Both positions point into the caller's text, at the delimiters themselves: "(" is at index 4
  // and ")" at index 9, so the result is the characters 5 to 8.
  EXPECT_EQ(open, text + 4);
  EXPECT_EQ(close, text + 9);

  // The close character missing: no result, the open position is kept.
  EXPECT_EQ(cache_between("f(x", '(', ')', &open, &close), nullptr);
  EXPECT_NE(open, nullptr);
  // The text was passed as a literal with no pointer kept to it, so the position is checked by the
  // character found there.
  EXPECT_EQ(*open, '(');
  // close still held text + 9 from the first call, so null here proves that a failed search resets
  // it. The check of open after the next call works the same way.
  EXPECT_EQ(close, nullptr);

  EXPECT_EQ(cache_between("no open", '(', ')', &open, &close), nullptr);
  EXPECT_EQ(open, nullptr);
  // Both position arguments may be null, and adjacent delimiters give the empty text, which
  // differs from the null of a failed search.
  EXPECT_EQ(S(cache_between("<>", '<', '>', nullptr, nullptr)), "");
  EXPECT_EQ(cache_between(nullptr, '<', '>', &open, &close), nullptr);
  // The close character is sought after the open one.
  EXPECT_EQ(S(cache_between(")x(y)", '(', ')', nullptr, nullptr)), "y");
}

TEST(StringCache, Split) {
  struct Case {
    const char *text, *delimiters;
    std::vector<std::string> tokens;
  };
  // Each character of delimiters separates on its own, and runs of them, also at the start or end,
  // produce no empty tokens: ",,a,b,,c," gives three. For the rows without tokens the test accepts
  // an empty vector or a null one alike, since strings() treats both the same.
  const Case cases[] = {
      {",,a,b,,c,", ",", {"a", "b", "c"}},
      {"one two\tthree", " \t", {"one", "two", "three"}},
      {"", ",", {}},
      {",,,", ",", {}},
      {"whole", ",", {"whole"}},
      {nullptr, ",", {}},
  };
  for (const Case &c : cases)
    EXPECT_EQ(strings(cache_split(c.text, c.delimiters)), c.tokens) << S(c.text);
  // strings() would copy the token and lose its address, so the check that tokens are interned
  // reads the vector directly.
  vector *v = cache_split("x:y", ":");
  EXPECT_EQ(vec_elementAt(v, 0), cache_string("x"));
  vec_destroy(v);
}

TEST(StringCache, Paths) {
  struct Case {
    const char *name;
    const char *result;
    const char *expected;
  };
  // Some neighbouring rows differ on purpose. For the unix join a null directory still has the
  // name's backslashes turned, while an empty directory leaves the name as it is. A dirname of
  // null means there was no slash, whereas "" means the only slash was the first character.
  // stripExt ignores a dot that lies before the last slash. In "/a/./b/../c" the "." vanishes and
  // ".." takes "b" with it.
  const Case cases[] = {
      {"join both slashes", cache_joinPath("dir/", "/file"), "dir/file"},
      {"join no slash", cache_joinPath("dir", "file"), "dir/file"},
      {"join empty dir", cache_joinPath("", "file"), "file"},
      {"join no name", cache_joinPath("dir", nullptr), "dir"},
      {"unix backslashes", cache_joinPathsUnix("a\\b", "c\\d"), "a/b/c/d"},
      {"unix drive letter kept", cache_joinPathsUnix("C:\\x", "y\\z"), "C:\\x/y/z"},
      {"unix no dir", cache_joinPathsUnix(nullptr, "p\\q"), "p/q"},
      {"unix empty dir", cache_joinPathsUnix("", "p\\q"), "p\\q"},
      {"unix no name", cache_joinPathsUnix("d\\e", ""), "d/e"},
      {"basename", cache_basename("/usr/lib/libc.a"), "libc.a"},
      {"basename bare", cache_basename("file"), "file"},
      {"basename trailing slash", cache_basename("dir/"), ""},
      {"dirname", cache_dirname("/usr/lib/libc.a"), "/usr/lib"},
      {"dirname bare", cache_dirname("file"), nullptr},
      {"dirname root", cache_dirname("/file"), ""},
      {"stripExt", cache_stripExt("src/main.c"), "src/main"},
      {"stripExt dot in directory", cache_stripExt("tools-1.2/x"), "tools-1.2/x"},
      {"stripExt none", cache_stripExt("Makefile"), "Makefile"},
      {"addExt", cache_addExt("main", "obj"), "main.obj"},
      {"addExt leading dot", cache_addExt("main", ".obj"), "main.obj"},
      {"replaceExt", cache_replaceExt("main.c", "obj"), "main.obj"},
      {"replaceExt leading dot", cache_replaceExt("main.c", ".obj"), "main.obj"},
      {"replaceExt no dot", cache_replaceExt("main", "obj"), "main.obj"},
      {"replaceExt dot in directory", cache_replaceExt("dir.d/file", "o"), "dir.o"},
      {"absolute of absolute", cache_absolutePath("/a/./b/../c"), "/a/c"},
  };
  for (const Case &c : cases) EXPECT_EQ(S(c.result), S(c.expected)) << c.name;
  const char *name = "keep me";
  // With nothing to join, the argument itself comes back, not an interned copy, so such a result
  // must not be compared by pointer with cached texts.
  EXPECT_EQ(cache_joinPath(nullptr, name), name);
  EXPECT_EQ(cache_joinPath(name, ""), name);
  EXPECT_EQ(cache_basename(nullptr), nullptr);
  EXPECT_EQ(cache_dirname(nullptr), nullptr);
}

TEST(StringCache, AbsolutePathOfARelativeName) {
  char cwd[4096];
  // ASSERT ends the test on failure, because the buffer would then have no defined content to
  // build the expected path from.
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  EXPECT_EQ(S(cache_absolutePath("x/y.c")), std::string(cwd) + "/x/y.c");
}

TEST(StringCache, FromChars) {
  vector *v = vec_new();
  // Each element carries a character value in the pointer itself, not the address of one. Going
  // through unsigned char keeps a byte above 0x7F from being sign-extended into a huge value where
  // char is signed.
  for (char c : std::string("chars"))
    vec_add(v, reinterpret_cast<void *>(static_cast<uintptr_t>(static_cast<unsigned char>(c))));
  EXPECT_EQ(cache_fromChars(v), cache_string("chars"));
  vec_removeAll(v);
  EXPECT_EQ(S(cache_fromChars(v)), "");
  vec_destroy(v);
}

class ReadLine : public ::testing::Test {
 protected:
  // tmpfile opens in binary update mode, so CR and LF reach the reader unchanged. The rewind is
  // needed twice over: reading has to start at the first byte, and an update stream needs a
  // reposition between writing and reading. The caller closes the file, which also deletes it.
  FILE *open(const std::string &content) {
    FILE *f = tmpfile();
    fwrite(content.data(), 1, content.size(), f);
    rewind(f);
    return f;
  }
};

TEST_F(ReadLine, LinesOfAnyLength) {
  std::string longLine(3000, 'L');
  std::string exact(1022, 'E');   // exactly one full piece with its newline
  std::string piece(1023, 'P');   // one full piece, newline in the next
  std::string crlf(1022, 'W');    // a full piece ends with the CR of CR LF
  std::string lonecr(1022, 'R');  // a full piece ends with a lone CR
  // A full piece is 1023 characters. The doubled crlf line has 2044 letters: 1023 fill the first
  // piece, and the other 1021 with CR LF fill the second exactly. In the lonecr line the CR is the
  // 1023rd character and "n" follows, so the line ends at the CR.
  FILE *f = open("short\n" + longLine + "\n" + exact + "\n" + piece + "\n" + crlf + "\r\n" + crlf +
                 crlf + "\r\n" + lonecr + "\rnext\n" + "cr\r\nlast");
  EXPECT_EQ(S(cache_readLine(f)), "short\n");
  EXPECT_EQ(S(cache_readLine(f)), longLine + "\n");
  EXPECT_EQ(S(cache_readLine(f)), exact + "\n");
  EXPECT_EQ(S(cache_readLine(f)), piece + "\n");
  EXPECT_EQ(S(cache_readLine(f)), crlf + "\r\n");
  EXPECT_EQ(S(cache_readLine(f)), crlf + crlf + "\r\n");
  EXPECT_EQ(S(cache_readLine(f)), lonecr + "\r");
  // The "n" decided that the CR before it stood alone, and it must still be there as the start of
  // this line.
  EXPECT_EQ(S(cache_readLine(f)), "next\n");
  EXPECT_EQ(S(cache_readLine(f)), "cr\r\n");
  EXPECT_EQ(S(cache_readLine(f)), "last");  // no line end: returned without one
  EXPECT_EQ(cache_readLine(f), nullptr);
  EXPECT_EQ(cache_readLine(f), nullptr);
  fclose(f);
}

TEST_F(ReadLine, LongLastLineWithoutLineEnd) {
  // The 2500 characters make two full pieces and a rest of 454, so the end of the file arrives in
  // the middle of a line and the collected text must still be returned before null.
  std::string longLine(2500, 'z');
  FILE *f = open(longLine);
  EXPECT_EQ(S(cache_readLine(f)), longLine);
  EXPECT_EQ(cache_readLine(f), nullptr);
  fclose(f);
}

}  // namespace
