// Escape sequences: the value of every escape in both dialects (the
// preprocessor's, with at most three hexadecimal digits and octal digits
// only, and the parser's, with any number of hexadecimal digits and a
// decimal digit first), where each stops, and values wider than 64 bits.
#include <gtest/gtest.h>

#include <string>

#include "escape.h"

namespace {

// The text after a backslash, read through the two operations.
struct Text {
  std::string s;
  size_t pos = 0;
};

int next(void *context) {
  Text *t = static_cast<Text *>(context);
  return t->pos < t->s.size() ? static_cast<unsigned char>(t->s[t->pos++]) : 0;
}

void back(void *context) { --static_cast<Text *>(context)->pos; }

const EscapeSyntax kPreprocessor{3, false};
const EscapeSyntax kParser{0, true};

struct Case {
  const char *text;    // after the backslash
  uint64_t value;      // in both dialects unless `parser` differs
  size_t taken;        // characters consumed
  uint64_t parser;     // the parser's value
  size_t parserTaken;  // and what it consumed
  const char *digits;  // the numeric escape as written ("" for others)
};

TEST(Escape, EveryEscapeInBothDialects) {
  const Case cases[] = {
      {"a", 7, 1, 7, 1, ""},
      {"b", 8, 1, 8, 1, ""},
      {"f", 12, 1, 12, 1, ""},
      {"n", 10, 1, 10, 1, ""},
      {"r", 13, 1, 13, 1, ""},
      {"t", 9, 1, 9, 1, ""},
      {"v", 11, 1, 11, 1, ""},
      {"\\", '\\', 1, '\\', 1, ""},
      {"'", '\'', 1, '\'', 1, ""},
      {"\"", '"', 1, '"', 1, ""},
      {"?", '?', 1, '?', 1, ""},
      {"q", 'q', 1, 'q', 1, ""},
      {"", 0, 0, 0, 0, ""},
      {"0", 0, 1, 0, 1, "0"},
      {"101", 65, 3, 65, 3, "101"},
      {"1012", 65, 3, 65, 3, "101"},  // three octal digits at most
      {"18", 1, 1, 1, 1, "1"},        // 8 is no octal digit
      {"777", 511, 3, 511, 3, "777"},
      {"x41", 65, 3, 65, 3, "x41"},
      {"xfF", 255, 3, 255, 3, "xfF"},
      {"x", 0, 1, 0, 1, "x"},
      {"xg", 0, 1, 0, 1, "x"},
      {"x1234", 0x123, 4, 0x1234, 5, "x1234"},  // the preprocessor takes three digits
  };
  for (const Case &c : cases) {
    Text pre{c.text};
    EscapeValue v = esc_decode(kPreprocessor, EscapeInput{next, back, &pre});
    EXPECT_EQ(v.ev_value, c.value) << c.text;
    EXPECT_EQ(pre.pos, c.taken) << c.text;
    EXPECT_FALSE(v.ev_wrapped) << c.text;
    Text par{c.text};
    v = esc_decode(kParser, EscapeInput{next, back, &par});
    EXPECT_EQ(v.ev_value, c.parser) << c.text;
    EXPECT_EQ(par.pos, c.parserTaken) << c.text;
    EXPECT_EQ(v.ev_digits, c.digits) << c.text;
  }
}

TEST(Escape, EightAndNineLeadOnlyInTheParser) {
  for (const char *text : {"8", "9"}) {
    Text pre{text};
    EXPECT_EQ(esc_decode(kPreprocessor, EscapeInput{next, back, &pre}).ev_value,
              static_cast<uint64_t>(text[0]));
    Text par{std::string(text) + "7"};
    EscapeValue v = esc_decode(kParser, EscapeInput{next, back, &par});
    EXPECT_EQ(v.ev_value, static_cast<uint64_t>(text[0] - '0') * 8 + 7) << text;
    EXPECT_EQ(v.ev_digits, std::string(text) + "7");
  }
}

TEST(Escape, HexadecimalDigitsBeyondSixtyFourBits) {
  struct Wide {
    const char *text;
    uint64_t value;
    bool wrapped;
  } cases[] = {
      {"x123456789", 0x123456789u, false},
      {"xFFFFFFFFFFFFFFFF", 0xFFFFFFFFFFFFFFFFu, false},
      {"x10000000000000041", 0x41, true},      // seventeen digits: the top one falls out
      {"x00000000000000000041", 0x41, false},  // leading zeros lose nothing
  };
  for (const Wide &w : cases) {
    Text t{w.text};
    EscapeValue v = esc_decode(kParser, EscapeInput{next, back, &t});
    EXPECT_EQ(v.ev_value, w.value) << w.text;
    EXPECT_EQ(v.ev_wrapped, w.wrapped) << w.text;
    EXPECT_EQ(t.pos, std::string(w.text).size()) << w.text;
  }
}

}  // namespace
