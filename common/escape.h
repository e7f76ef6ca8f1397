// escape: the value of a C escape sequence, decoded in one place for every
// reader of C text (the preprocessor's conditional expressions, the
// parser's character constants and string literals).
//
// The reader hands over its input as two operations, so that each keeps its
// own notion of where a line or a macro text ends: `ei_next` takes the next
// character (0 when there is none), `ei_back` steps back over the character
// just taken.  A character that ends a numeric escape is stepped back over;
// the end (0) is not.
#ifndef ZV_ESCAPE_H
#define ZV_ESCAPE_H

#include <cstdint>
#include <string>

struct EscapeInput {
  int (*ei_next)(void *context);
  void (*ei_back)(void *context);
  void *ei_context;
};

// The two dialects of numeric escapes.
struct EscapeSyntax {
  unsigned es_hexDigits;  // most hexadecimal digits after "x"; 0 for any number
  bool es_digitLead;      // any decimal digit starts an octal escape ("8", "9" count
                          // as their own value); otherwise only "0" to "7" do
};

struct EscapeValue {
  uint64_t ev_value;      // the value, modulo 2 to the power 64
  bool ev_wrapped;        // digits were lost beyond 64 bits
  std::string ev_digits;  // a numeric escape as written after the backslash
                          // ("x41", "101"); empty for the others
};

// Decodes one escape sequence after its backslash: "a" 7, "b" 8, "f" 12,
// "n" 10, "r" 13, "t" 9, "v" 11; "x" and hexadecimal digits (none gives 0);
// an octal digit and up to two more; any other character stands for itself
// (the end of the input for 0).  The digits are read as far as the dialect
// allows; the caller decides what a value too wide for its character is.
EscapeValue esc_decode(const EscapeSyntax &syntax, const EscapeInput &in);

#endif
