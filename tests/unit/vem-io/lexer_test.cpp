// The lexer: operators, keywords, identifiers, numbers, characters,
// strings, line markers and directive lines, with their diagnostics.
#include "fixture.h"

#include <cstring>

#include "lexer.h"
#include "qualifiers.h"
#include "settings.h"
#include "symtab.h"
#include "types.h"

namespace {

using Lexer = VemIo;

// The expected list leaves out TK_EOF, as tokens() stops there without storing it.
struct token_case {
  const char *text;
  std::vector<int> tokens;
};

class TokenSequences : public VemIo, public ::testing::WithParamInterface<token_case> {};

TEST_P(TokenSequences, Read) {
  source(GetParam().text);
  EXPECT_EQ(tokens(), GetParam().tokens) << GetParam().text;
}

// The lexer does not tell prefix from postfix: "++" is OP_PREINC even behind r, and sorting that
// out is left to its caller. In the same way "*", "&" and "-" have one code each, and a comma is
// OP_ARGLINK wherever it stands. A line break, unlike a blank, keeps "+" and "=" apart.
INSTANTIATE_TEST_SUITE_P(
    Operators, TokenSequences,
    ::testing::Values(
        // Compound assignments allow blanks before "=", comparisons do not.
        token_case{"a + = b", {TK_IDENT, OP_ADDASG, TK_IDENT}},
        token_case{"a < = b", {TK_IDENT, OP_LT, OP_ASSIGN, TK_IDENT}},
        token_case{"a <<= b >> = c", {TK_IDENT, OP_SHLASG, TK_IDENT, OP_SHRASG, TK_IDENT}},
        token_case{"a +\n= b", {TK_IDENT, OP_ADD, OP_ASSIGN, TK_IDENT}},
        token_case{"a&&b||!c!=d==e",
                   {TK_IDENT, OP_LAND, TK_IDENT, OP_LOR, OP_NOT, TK_IDENT, OP_NE, TK_IDENT, OP_EQ,
                    TK_IDENT}},
        token_case{
            "p->q.r++ --s",
            {TK_IDENT, OP_ARROW, TK_IDENT, OP_MEMBER, TK_IDENT, OP_PREINC, OP_PREDEC, TK_IDENT}},
        token_case{"{ } ; ( ) [ ] ? : , ~ ^ | & % / * - +",
                   {TK_LBRACE, TK_RBRACE, TK_SEMI, OP_LPAREN, OP_RPAREN, OP_LBRACKET, OP_RBRACKET,
                    OP_QUEST, OP_COLON, OP_ARGLINK, OP_COMPL, OP_XOR, OP_OR, OP_AND, OP_MOD, OP_DIV,
                    OP_MUL, OP_SUB, OP_ADD}},
        token_case{"f(...)", {TK_IDENT, OP_LPAREN, TK_ELLIPSIS, OP_RPAREN}},
        token_case{"x @ 0x10", {TK_IDENT, TK_AT, TK_ICONST}},
        token_case{"x __at(5)", {TK_IDENT, TK_AT, OP_LPAREN, TK_ICONST, OP_RPAREN}}));

// These run with default options, under which bit, sfr, __bit and _Bool are plain identifiers.
// "Int" shows that keywords are matched by case.
INSTANTIATE_TEST_SUITE_P(
    Keywords, TokenSequences,
    ::testing::Values(token_case{"static int sizeof while",
                                 {TK_SCLASS, TK_TYPE, TK_SIZEOF, TK_WHILE}},
                      token_case{"bit sfr __bit _Bool", {TK_IDENT, TK_IDENT, TK_IDENT, TK_IDENT}},
                      token_case{"__int24 __uint24 __extension__ _asm _endasm __config",
                                 {TK_TYPE, TK_TYPE, TK_EXTENSION, TK__ASM, TK__ENDASM, TK_CONFIG}},
                      token_case{"const volatile Int", {TK_QUAL, TK_QUAL, TK_IDENT}}));

TEST_F(Lexer, KeywordsThatDependOnOptions) {
  opt_bit_type = true;
  boolEnabled = true;
  opt_builtins = true;
  source(
      "bit __bit _Bool __builtin_ittype __builtin_unique_id __builtin_enum_label __builtin_other");
  EXPECT_EQ(tokens(), (std::vector<int>{TK_TYPE, TK_TYPE, TK_TYPE, TK_ITTYPE, TK_UNIQUEID,
                                        TK_ENUMLABEL, TK_IDENT}));
  // opt_bit_type is still true from above, so this shows that strict mode wins over it for the
  // word bit.
  opt_strict = true;
  source("bit");
  EXPECT_EQ(tokens(), std::vector<int>{TK_IDENT});
  // __config is a keyword by default, as the Keywords cases show. Switching the option off turns
  // it into an ordinary name.
  opt_legacy_config = false;
  source("__config");
  EXPECT_EQ(tokens(), std::vector<int>{TK_IDENT});
}

TEST_F(Lexer, SfrKeywordsOnlyWithTheSfrQualifier) {
  source("sbit sfr sfr16");
  EXPECT_EQ(tokens(), (std::vector<int>{TK_IDENT, TK_IDENT, TK_IDENT}));
  // The sfr words have no option of their own. They become keywords as soon as a qualifier named
  // __sfr exists, and the same text then reads differently.
  qualifier_define("__sfr", "Z,0");
  source("sbit sfr sfr16");
  EXPECT_EQ(tokens(), (std::vector<int>{TK_SBIT, TK_SFR, TK_SFR16}));
}

// lex_keyword has two meanings, and the token tells which applies: a storage class after
// TK_SCLASS, a type word after TK_TYPE. It must be read before the next token replaces it.
TEST_F(Lexer, KeywordValues) {
  source("typedef unsigned struct");
  EXPECT_EQ(next_token(), TK_SCLASS);
  EXPECT_EQ(lex_keyword, static_cast<uint32_t>(TYPEDEF));
  EXPECT_EQ(next_token(), TK_TYPE);
  EXPECT_EQ(lex_keyword, KW_UNSIGNED);
  EXPECT_EQ(next_token(), TK_TYPE);
  EXPECT_EQ(lex_keyword, KW_STRUCT);
}

TEST_F(Lexer, IdentifierKeepsItsPositionAndIsCut) {
  source("\n  alpha\n");
  ASSERT_EQ(next_token(), TK_IDENT);
  EXPECT_STREQ(lex_symbol->sy_name, "alpha");
  EXPECT_EQ(lex_symbol->sy_line, 2u);
  EXPECT_STREQ(lex_symbol->sy_file, "t.c");

  std::string longname(300, 'x');
  source(longname + " y");
  ASSERT_EQ(next_token(), TK_IDENT);
  // The name is cut to 31 characters, but all 300 are consumed. The next token is y and not the
  // remaining x characters.
  EXPECT_EQ(std::strlen(lex_name), 31u);
  EXPECT_EQ(count(1390), 1u);
  EXPECT_EQ(next_token(), TK_IDENT);
  EXPECT_STREQ(lex_name, "y");
}

TEST_F(Lexer, QualifierToken) {
  qualifier_define("near", "N_,0");
  source("near __near");
  ASSERT_EQ(next_token(), TK_QUAL);
  // Saved because the second next_token overwrites lex_qualbits. One definition serves both
  // spellings, near and __near, with the same bits.
  uint64_t bits = lex_qualbits;
  EXPECT_NE(bits, 0u);
  ASSERT_EQ(next_token(), TK_QUAL);
  EXPECT_EQ(lex_qualbits, bits);
}

TEST_F(Lexer, PushedBackTokenComesAgain) {
  source("a b");
  EXPECT_EQ(next_token(), TK_IDENT);
  // Only the token code is pushed back. The text in lex_name is still that of "a" because no other
  // token has been read in between, so a push back belongs directly after the read.
  lex_push_back(TK_IDENT);
  EXPECT_EQ(next_token(), TK_IDENT);
  EXPECT_STREQ(lex_name, "a");
  EXPECT_EQ(next_token(), TK_IDENT);
  EXPECT_STREQ(lex_name, "b");
  EXPECT_EQ(next_token(), TK_EOF);
}

// Integer constants: value, type and message.
struct number_case {
  // In the type, the lowest bit marks the unsigned variant, as in TINT | 1. A message of 0 means
  // that nothing at all may be reported.
  const char *text;
  int64_t value;
  uint32_t type;
  int message;
};

class Numbers : public VemIo, public ::testing::WithParamInterface<number_case> {};

TEST_P(Numbers, ValueTypeAndMessage) {
  const number_case &c = GetParam();
  source(c.text);
  ASSERT_EQ(next_token(), TK_ICONST) << c.text;
  EXPECT_EQ(lex_ival, c.value) << c.text;
  EXPECT_EQ(lex_itype, c.type) << c.text;
  if (c.message)
    EXPECT_EQ(count(c.message), 1u) << c.text << all();
  else
    EXPECT_EQ(lines().size(), 0u) << c.text << all();
}

// An int has 16 bits here and a long 32. Decimal 65535 is too big for int and moves on to long,
// while 0xFFFF may take unsigned int first. 3000000000 exceeds 2147483647, the largest long, and
// becomes unsigned long even with an L suffix. A missing or wrong digit still yields a constant,
// with value 0, so the parser can go on.
INSTANTIATE_TEST_SUITE_P(
    Cases, Numbers,
    ::testing::Values(
        number_case{"1x10", 16, TINT, 0},  // hexadecimal whatever the digits were
        number_case{"0x1F", 31, TINT, 0}, number_case{"0XfF", 255, TINT, 0},
        number_case{"0b101", 5, TINT, 0}, number_case{"0B2", 0, TINT, 223},
        number_case{"0b", 0, TINT, 222}, number_case{"0xg", 0, TINT, 221},
        number_case{"017", 15, TINT, 0}, number_case{"08", 0, TINT, 223},
        number_case{"32767", 32767, TINT, 0}, number_case{"65535", 65535, TLONG, 0},
        number_case{"0xFFFF", 65535, TINT | 1, 0}, number_case{"0x10000", 65536, TLONG, 0},
        number_case{"40000U", 40000, TINT | 1, 0}, number_case{"70000u", 70000, TLONG | 1, 0},
        number_case{"3000000000", 3000000000LL, TLONG | 1, 0},
        number_case{"0x80000000", 0x80000000LL, TLONG | 1, 0}, number_case{"5L", 5, TLONG, 0},
        number_case{"5LU", 5, TLONG | 1, 0}, number_case{"5UL", 5, TLONG | 1, 0},
        number_case{"3000000000L", 3000000000LL, TLONG | 1, 0},
        // long long is not there without -O: the constant stays long.
        number_case{"5LL", 5, TLONG, 1516}, number_case{"10f", 10, TINT, 1499}));

TEST_F(Lexer, LongLongConstantsWithTheOption) {
  // With the option on, a decimal constant too big for long turns into signed long long, where it
  // was unsigned long before. Hexadecimal 0x80000000 still fits unsigned long and stays there. The
  // last case has all 64 bits set, which reads as -1 in the signed lex_ival.
  opt_long_long = true;
  const number_case cases[] = {
      {"5LL", 5, TLONGLONG, 0},
      {"5llu", 5, TLONGLONG | 1, 0},
      {"3000000000", 3000000000LL, TLONGLONG, 0},
      {"0x80000000", 0x80000000LL, TLONG | 1, 0},
      {"0x100000000", 0x100000000LL, TLONGLONG, 0},
      {"0xFFFFFFFFFFFFFFFF", -1, TLONGLONG | 1, 0},
  };
  for (const number_case &c : cases) {
    source(c.text);
    ASSERT_EQ(next_token(), TK_ICONST) << c.text;
    EXPECT_EQ(lex_ival, c.value) << c.text;
    EXPECT_EQ(lex_itype, c.type) << c.text;
  }
  // Checked once after the loop, which is enough: source() does not clear the messages, so a line
  // from any case would still be here.
  EXPECT_EQ(lines().size(), 0u) << all();
}

// Floating constants are kept as text and not converted. The spelling is tidied on the way: ".5"
// gains a zero, "E" becomes "e" and the suffix is dropped.
struct float_case {
  const char *text;
  const char *spelling;
  uint32_t type;
  int message;
};

class Floats : public VemIo, public ::testing::WithParamInterface<float_case> {};

TEST_P(Floats, SpellingAndType) {
  const float_case &c = GetParam();
  source(c.text);
  ASSERT_EQ(next_token(), TK_FCONST) << c.text;
  EXPECT_STREQ(lex_ftext, c.spelling);
  EXPECT_EQ(lex_ftype, c.type);
  // With an expected message this counts that number and wants one; without, it counts every line
  // and wants none.
  EXPECT_EQ(c.message ? count(c.message) : lines().size(), c.message ? 1u : 0u) << all();
}

// Only the suffix f gives TFLOAT; L leaves the type at TDOUBLE. An exponent without digits is
// reported, yet its text is kept as written.
INSTANTIATE_TEST_SUITE_P(Cases, Floats,
                         ::testing::Values(float_case{"1.5f", "1.5", TFLOAT, 0},
                                           float_case{".5", "0.5", TDOUBLE, 0},
                                           float_case{"1E5", "1e5", TDOUBLE, 0},
                                           float_case{"2.5e-3L", "2.5e-3", TDOUBLE, 0},
                                           float_case{"3.", "3.", TDOUBLE, 0},
                                           float_case{"1e+", "1e+", TDOUBLE, 220}));

TEST_F(Lexer, IdentifierAfterANumber) {
  // A small x after any digit starts a hexadecimal number, so "1x10" is 16 in the table above. The
  // capital X does so only after 0, so here the number ends at 1 and the rest is an identifier.
  source("1X10");
  EXPECT_EQ(next_token(), TK_ICONST);
  EXPECT_EQ(lex_ival, 1);
  EXPECT_EQ(next_token(), TK_IDENT);
  EXPECT_STREQ(lex_name, "X10");
}

struct char_case {
  const char *text;
  int64_t value;
  bool unsigned_char;
  int message;
};

class Characters : public VemIo, public ::testing::WithParamInterface<char_case> {};

TEST_P(Characters, ValueAndMessage) {
  const char_case &c = GetParam();
  // Has to be set before next_token, because the lexer applies the sign while it reads the
  // constant.
  opt_unsigned_char = c.unsigned_char;
  source(c.text);
  ASSERT_EQ(next_token(), TK_ICONST) << c.text;
  // An escape too wide for a char keeps its low byte, and the sign comes after that. '\x123456789'
  // leaves 0x89 = 137, which is 137 - 256 = -119 as a signed char. '\477' is octal for 319, and
  // 319 - 256 = 63.
  EXPECT_EQ(lex_ival, c.value) << c.text;
  EXPECT_EQ(lex_itype, c.unsigned_char ? (TINT | 1) : TINT);
  if (c.message)
    EXPECT_EQ(count(c.message), 1u) << c.text << all();
  else
    EXPECT_EQ(lines().size(), 0u) << c.text << all();
}

// '\377' is 255, or -1 when char is signed. The digits 8 and 9 pass in octal escapes: '\9' is 9,
// and '\97' in the next table is 9 * 8 + 7 = 79. In '\a\' the second backslash takes the closing
// quote as a character, so the constant is too long; like 'ab', it keeps the value of its first
// character.
INSTANTIATE_TEST_SUITE_P(
    Cases, Characters,
    ::testing::Values(char_case{"'a'", 97, false, 0}, char_case{"'\\377'", -1, false, 0},
                      char_case{"'\\377'", 255, true, 0}, char_case{"'\\n'", 10, false, 0},
                      char_case{"'\\x41'", 65, false, 0}, char_case{"'\\x'", 0, false, 0},
                      char_case{"'\\9'", 9, false, 0}, char_case{"'\\q'", 'q', false, 0},
                      char_case{"'\\a\\'", 7, false, 226}, char_case{"''", 0, false, 225},
                      char_case{"'ab'", 97, false, 226}, char_case{"'a\n", 97, false, 311}));

// Every escape sequence's value.
INSTANTIATE_TEST_SUITE_P(
    Escapes, Characters,
    ::testing::Values(char_case{"'\\a'", 7, false, 0}, char_case{"'\\b'", 8, false, 0},
                      char_case{"'\\f'", 12, false, 0}, char_case{"'\\n'", 10, false, 0},
                      char_case{"'\\r'", 13, false, 0}, char_case{"'\\t'", 9, false, 0},
                      char_case{"'\\v'", 11, false, 0}, char_case{"'\\\\'", '\\', false, 0},
                      char_case{"'\\''", '\'', false, 0}, char_case{"'\\\"'", '"', false, 0},
                      char_case{"'\\?'", '?', false, 0}, char_case{"'\\0'", 0, false, 0},
                      char_case{"'\\101'", 65, false, 0}, char_case{"'\\97'", 79, false, 0},
                      char_case{"'\\x7f'", 127, false, 0}, char_case{"'\\xFF'", -1, false, 0},
                      char_case{"'\\xff'", 255, true, 0}));

// Escapes wider than a char: reported, and their low byte taken.
INSTANTIATE_TEST_SUITE_P(WideEscapes, Characters,
                         ::testing::Values(char_case{"'\\x123456789'", -119, false, 3023},
                                           char_case{"'\\x100'", 0, false, 3023},
                                           char_case{"'\\x10000000000000041'", 65, false, 3023},
                                           char_case{"'\\x000000000000000000041'", 65, false, 0},
                                           char_case{"'\\777'", -1, false, 3023},
                                           char_case{"'\\477'", 63, true, 3023}));

TEST_F(Lexer, TooLongCharacterConstantStopsAtTheSemicolon) {
  // The closing quote is missing. The lexer gives up at the semicolon and leaves it unread, so the
  // statement still ends where it should and x follows as a normal token.
  source("'abc;x");
  EXPECT_EQ(next_token(), TK_ICONST);
  EXPECT_EQ(next_token(), TK_SEMI);
  EXPECT_EQ(next_token(), TK_IDENT);
}

struct string_case {
  const char *text;
  // A std::string with its own length, so that an expected text may contain a zero byte, as the
  // "\0x" case does.
  std::string bytes;
  std::vector<int> messages;
};

class Strings : public VemIo, public ::testing::WithParamInterface<string_case> {};

TEST_P(Strings, BytesAndMessages) {
  const string_case &c = GetParam();
  source(c.text);
  ASSERT_EQ(next_token(), TK_STRING) << c.text;
  // Built from lex_strlen and not from the terminator, which would cut the text at an embedded
  // zero. The zero behind the last byte is there as well but is not counted.
  EXPECT_EQ(std::string(lex_str, lex_strlen), c.bytes);
  EXPECT_EQ(lex_str[lex_strlen], '\0');
  EXPECT_EQ(lines().size(), c.messages.size()) << all();
  // Together with the line count this allows no other messages. Each number has to appear once in
  // a case's list, since it must be reported exactly once.
  for (int m : c.messages) EXPECT_EQ(count(m), 1u) << all();
}

// A hexadecimal escape takes every hexadecimal digit that follows: in "\x4142z" that is 0x4142,
// whose low byte 0x42 is B, and z ends it. Neighbouring pieces are joined silently on one line but
// with message 336 across lines, while a backslash at the line end joins without one. Two bytes
// outside ASCII give only one 228.
INSTANTIATE_TEST_SUITE_P(Cases, Strings,
                         ::testing::Values(string_case{"\"abc\"", "abc", {}},
                                           string_case{"\"a\\tb\\\"c\\\\\"", "a\tb\"c\\", {}},
                                           string_case{"\"\\0x\"", std::string("\0x", 2), {}},
                                           string_case{"\"\\x4142z\"", "Bz", {3023}},
                                           string_case{"\"\\x41\\x42\"", "AB", {}},
                                           string_case{"\"ab\" \"cd\"", "abcd", {}},
                                           string_case{"\"ab\"\n\"cd\"", "abcd", {336}},
                                           string_case{"\"ab\\\ncd\"", "abcd", {}},
                                           string_case{"\"ab\\\r\ncd\"", "abcd", {}},
                                           string_case{"\"ab\n", "ab", {311}},
                                           string_case{"\"\xE9t\xE9\"", "\xE9t\xE9", {228}},
                                           // Line markers between the pieces are followed.
                                           string_case{"\"a\"\n# 7 \"x.h\"\n\"b\"", "ab", {336}}));

TEST_F(Lexer, DoubleByteStringsKeepTheSecondByte) {
  source("\"\x82\\\"");
  // Set after source(), which resets the lexer. With it on, the byte after 0x82 belongs to the
  // same character, so the backslash is no escape and the quote behind it closes the string. The
  // usual message for bytes outside ASCII stays away too.
  lex_double_byte = true;
  ASSERT_EQ(next_token(), TK_STRING);
  EXPECT_EQ(std::string(lex_str, lex_strlen), "\x82\\");
  EXPECT_EQ(lines().size(), 0u) << all();
}

// Line markers as the preprocessor writes them.
struct marker_case {
  const char *text;
  const char *file;
  uint32_t line;  // of the identifier after the marker
};

class LineMarkers : public VemIo, public ::testing::WithParamInterface<marker_case> {};

TEST_P(LineMarkers, SetFileAndLine) {
  const marker_case &c = GetParam();
  source(c.text);
  ASSERT_EQ(next_token(), TK_IDENT) << c.text;
  EXPECT_STREQ(lex_file, c.file);
  EXPECT_EQ(lex_line, c.line);
  EXPECT_EQ(lex_symbol->sy_line, c.line);
  EXPECT_EQ(lines().size(), 0u) << all();
}

// A marker numbers the line after itself. Behind "# 9" the empty line is 9 and x stands on 10. A
// marker without a name changes only the number, so "t.c" stays, while names in angle brackets
// such as <built-in> become empty.
INSTANTIATE_TEST_SUITE_P(
    Cases, LineMarkers,
    ::testing::Values(
        marker_case{"# 12 \"src/a.c\"\nx", "src/a.c", 12},
        marker_case{"#12 \"a.c\" 1 3\nx", "a.c", 12}, marker_case{"# 12 \"<built-in>\"\nx", "", 12},
        marker_case{"# 3 \"<command line>\"\nx", "", 3}, marker_case{"# 40\nx", "t.c", 40},
        // Quotes and backslashes in the name come escaped.
        marker_case{"# 5 \"my \\\"q\\\".c\"\nx", "my \"q\".c", 5},
        marker_case{"# 5 \"C:\\\\src\\\\b.c\"\nx", "C:\\src\\b.c", 5},
        marker_case{"# 2 \"a.c\"\n\n\n# 9 \"b.h\"\n\nx", "b.h", 10}, marker_case{"x", "t.c", 1}));

TEST_F(Lexer, EmptyMarkerNameIsTheInputName) {
  // An empty name in a marker stands for the input file. When reading standard input there is no
  // such name, and lex_file stays empty even though vem_input_name is still set.
  vem_input_name = "in.pre";
  vem_reading_stdin = false;
  source("# 4 \"\"\nx");
  next_token();
  EXPECT_STREQ(lex_file, "in.pre");
  vem_reading_stdin = true;
  source("# 4 \"\"\nx");
  next_token();
  EXPECT_STREQ(lex_file, "");
}

TEST_F(Lexer, MarkerNamesGoToTheCrossReference) {
  FILE *xref = std::tmpfile();
  sym_xref_file = xref;
  source("# 1 \"a.c\"\n# 2\n");
  EXPECT_EQ(next_token(), TK_EOF);
  // Cleared before the file is closed, so that nothing can write to a closed stream. The second
  // marker has no name and therefore adds no line.
  sym_xref_file = nullptr;
  std::rewind(xref);
  char buf[64] = {};
  size_t n = std::fread(buf, 1, sizeof buf - 1, xref);
  std::fclose(xref);
  EXPECT_EQ(std::string(buf, n), "~a.c\n");
}

TEST_F(Lexer, PragmaLinesGoToTheHandler) {
  // Static because the handler is a plain function pointer, so the lambda cannot capture a local.
  // It is emptied first in case the test runs more than once in a process.
  static std::vector<std::string> seen;
  seen.clear();
  lex_pragma_handler = [](const char *text) { seen.emplace_back(text); };
  source("#pragma   regarg jis\r\n#  pragma x\nint _Pragma(\"inline f\") y");
  std::vector<int> t = tokens();
  lex_pragma_handler = nullptr;
  EXPECT_EQ(t, (std::vector<int>{TK_TYPE, TK_IDENT}));
  EXPECT_EQ(seen, (std::vector<std::string>{"regarg jis", "x", "inline f"}));
}

TEST_F(Lexer, StringsPragmaWithoutTheHandler) {
  source("#pragma strings const\nx");
  next_token();
  EXPECT_EQ(lex_string_qualifiers, QUAL_CONST);
  source("#pragma strings\n#pragma other\nx");
  next_token();
  EXPECT_EQ(lex_string_qualifiers, 0u);
  EXPECT_EQ(lines().size(), 0u);
  lex_pragma("strings nosuch");
  EXPECT_EQ(count(333), 1u);
}

TEST_F(Lexer, AsmBlockIsPassedOverWithoutItsReader) {
  source("#asm\n movlw 5\n  #endasm junk\nx");
  EXPECT_EQ(tokens(), std::vector<int>{TK_IDENT});
  EXPECT_EQ(lex_line, 4u);
}

TEST_F(Lexer, DirectiveAndCharacterErrors) {
  // Both faults are reported and passed over: the directive loses its whole line, the dollar sign
  // only itself. That leaves x as the single token.
  source("#define X 1\n$ x");
  EXPECT_EQ(tokens(), std::vector<int>{TK_IDENT});
  EXPECT_EQ(count(224), 1u);
  EXPECT_EQ(count(228), 1u);
  EXPECT_NE(all().find("illegal character (0x24)"), std::string::npos) << all();
}

TEST_F(Lexer, TwoDotsAreAnEllipsisWithAnError) {
  // Two dots are taken as a mistyped ellipsis, so the parser still gets TK_ELLIPSIS, and x is not
  // swallowed.
  source("..x");
  EXPECT_EQ(next_token(), TK_ELLIPSIS);
  EXPECT_EQ(count(227), 1u);
  EXPECT_EQ(next_token(), TK_IDENT);
}

TEST_F(Lexer, LongLinesGrowTheBuffer) {
  // Puts a name at each end of a line of more than 30000 characters, so a lost tail would show as
  // a missing token. The c checks that the next line is read and counted correctly afterwards.
  std::string line = "a" + std::string(30000, ' ') + "b\n";
  source(line + "c");
  EXPECT_EQ(tokens(), (std::vector<int>{TK_IDENT, TK_IDENT, TK_IDENT}));
  EXPECT_EQ(lex_line, 2u);
}

TEST_F(Lexer, MessagesNameTheFileAndLine) {
  source("# 30 \"m.c\"\n\n08");
  next_token();
  ASSERT_EQ(lines().size(), 1u);
  EXPECT_EQ(lines()[0], "m.c: 31: (223) digit out of range (error)\n");
}

TEST_F(Lexer, RecoverySkipsToAStatementEnd) {
  source("a b ; c } int");
  // The semicolon is returned but not consumed, so next_token gives it again.
  EXPECT_EQ(lex_skip_to_sync(), TK_SEMI);
  EXPECT_EQ(next_token(), TK_SEMI);
  // On a mismatch lex_expect reports and returns false, and c is gone afterwards, since the brace
  // comes next.
  EXPECT_FALSE(lex_expect(OP_RPAREN));
  EXPECT_NE(all().find("(312) \")\" expected"), std::string::npos) << all();
  EXPECT_EQ(next_token(), TK_RBRACE);
  // Only int is left and no semicolon follows it. The caller still sees TK_SEMI before the end of
  // input, so it can finish the statement in the usual way.
  lex_skip_statement();
  EXPECT_EQ(next_token(), TK_SEMI);
  EXPECT_EQ(next_token(), TK_EOF);
}

TEST_F(Lexer, EndOfInputWhileRecoveringIsFatal) {
  // The empty pattern matches any output, so only the exit code is checked. The capture is still
  // on in the child process, unlike in the attribute tests.
  EXPECT_EXIT(
      {
        source("a b");
        lex_skip_to_sync();
      },
      ::testing::ExitedWithCode(1), "");
}

TEST_F(Lexer, TokenTexts) {
  source("foo 42 0xFFFF");
  next_token();
  // For names and constants token_text uses what the lexer read last, so it has to be asked before
  // the next token. Constants are printed in decimal from their value, 0xFFFF as 65535. Keywords
  // and operators have fixed texts and need no token read.
  EXPECT_STREQ(token_text(TK_IDENT), "foo");
  next_token();
  EXPECT_STREQ(token_text(TK_ICONST), "42");
  next_token();
  EXPECT_STREQ(token_text(TK_ICONST), "65535");
  EXPECT_STREQ(token_text(TK_DEFAULT), "default");
  EXPECT_STREQ(token_text(OP_LPAREN), "(");
  EXPECT_STREQ(token_text(OP_SHLASG), "<<=");
}

}  // namespace
