// escape: decoding of C escape sequences.
#include "escape.h"

namespace {

// Decodes one escape by pulling characters through the caller's callbacks: the single-letter table
// is tried first, then hexadecimal, then octal, and other characters stand for themselves. Both
// numeric forms gather digits through addDigit, which tracks the value, its spelling and lost
// bits.
int hexValue(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Adds one digit of the given base; remembers when high digits fall out.
void addDigit(EscapeValue &v, unsigned base, int digit, int c) {
  unsigned shift = base == 16 ? 4 : 3;
  // Tests the bits about to be shifted out; in octal, a value of 2 to the power 61 or more sets
  // the flag.
  if (v.ev_value >> (64 - shift)) v.ev_wrapped = true;
  v.ev_value = (v.ev_value << shift) | static_cast<uint64_t>(digit);
  v.ev_digits += static_cast<char>(c);
}

// The escapes that stand for one control character.
struct SimpleEscape {
  char se_letter;
  uint8_t se_value;
};
const SimpleEscape kSimpleEscapes[] = {
    {'a', 7}, {'b', 8}, {'f', 12}, {'n', 10}, {'r', 13}, {'t', 9}, {'v', 11},
};

}  // namespace

EscapeValue esc_decode(const EscapeSyntax &syntax, const EscapeInput &in) {
  EscapeValue v{0, false, std::string()};
  int c = in.ei_next(in.ei_context);
  for (const SimpleEscape &e : kSimpleEscapes) {
    if (c == e.se_letter) {
      v.ev_value = e.se_value;
      return v;
    }
  }
  if (c == 'x') {
    v.ev_digits += 'x';
    for (unsigned n = 0; syntax.es_hexDigits == 0 || n < syntax.es_hexDigits; ++n) {
      int d = in.ei_next(in.ei_context);
      int h = hexValue(d);
      if (h < 0) {
        if (d != 0) in.ei_back(in.ei_context);
        break;
      }
      addDigit(v, 16, h, d);
    }
    return v;
  }
  bool lead = syntax.es_digitLead ? (c >= '0' && c <= '9') : (c >= '0' && c <= '7');
  if (!lead) {
    // A negative character is sign-extended, so -1 becomes all ones.
    v.ev_value = static_cast<uint64_t>(static_cast<int64_t>(c));
    return v;
  }
  v.ev_value = static_cast<uint64_t>(c - '0');
  v.ev_digits += static_cast<char>(c);
  // "101" runs 1, 8, 65; in "18" the 8 is stepped back over.
  for (int n = 0; n < 2; ++n) {
    int d = in.ei_next(in.ei_context);
    if (d < '0' || d > '7') {
      if (d != 0) in.ei_back(in.ei_context);
      break;
    }
    addDigit(v, 8, d - '0', d);
  }
  return v;
}
