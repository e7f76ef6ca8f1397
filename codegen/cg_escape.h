// cg_escape: the grammar of one escape in a template or operand text of
// the machine description: an operand letter, optional modifiers and a
// selector.  The template writer and the register analysis of operand
// texts read escapes with it, and the machine-description generator checks
// every text of the rule source with it, so that the tables never hold an
// escape the writer cannot read.
//
//   letter     A B C D E G H I K L M N O P Q R S T U V W X Y Z or "~";
//              "DD" and "HH" give the silent forms d and h; G, X and Y take
//              a path of part digits right after the letter
//   modifiers  "+" or "-" with a number (a signed offset), with "!" (keep
//              the byte selection), or alone; a run of "<" or ">"; "="
//              and a number (which may be negative); "!"; a number; a
//              number, "/" and a number (byte k of n)
//   selector   N, L, R, "~", S, H, U, or J, a path of "0" and "1" and N or
//              "~"; the letters L and R used as letters take none
#ifndef CG_ESCAPE_H
#define CG_ESCAPE_H

#include <cstdint>
#include <cstring>

struct CgEscape {
  char letter;       // the letter ('d' and 'h' for "DD" and "HH")
  char regPath[16];  // G, X, Y: the part digits
  uint32_t regPathLen;
  bool hasNumber;    // a number or a signed offset was given
  int32_t number;    // its value
  bool plus, minus;  // "+" or "-" without a number (alone or with "!")
  bool keep;         // "+!" or "-!"
  bool bang;         // "!"
  uint32_t less;     // length of a run of "<"
  uint32_t greater;  // length of a run of ">"
  bool hasEquals;    // "=" and a number
  int32_t equals;
  bool hasSlash;  // k "/" n
  int32_t byteK, byteN;
  char selector;   // 0 for L and R used as letters
  char jpath[32];  // J: the steps
  uint32_t jpathLen;
  char jend;  // J: 'N' or '~'
};

// A letter that starts an escape.
inline bool cg_isEscapeLetter(char c) {
  return c != '\0' && strchr("ABCDEGHIKLMNOPQRSTUVWXYZ~", c) != nullptr;
}

namespace cg_escape_detail {

inline bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Reads decimal digits (at least one); null when there are none or the
// value does not fit 31 bits.
inline const char *number(const char *p, int32_t *value) {
  if (!isDigit(*p)) return nullptr;
  int64_t v = 0;
  while (isDigit(*p)) {
    v = v * 10 + (*p++ - '0');
    if (v > 0x7FFFFFFF) return nullptr;
  }
  *value = static_cast<int32_t>(v);
  return p;
}

}  // namespace cg_escape_detail

// Reads the escape whose letter is at `text`; the byte after it, or null
// when the text there is no well-formed escape.
inline const char *cg_parseEscape(const char *text, CgEscape *e) {
  using cg_escape_detail::isDigit;
  using cg_escape_detail::number;
  *e = CgEscape{};
  const char *p = text;
  if (!cg_isEscapeLetter(*p)) return nullptr;
  e->letter = *p++;
  if ((e->letter == 'D' || e->letter == 'H') && *p == e->letter) {
    e->letter = static_cast<char>(e->letter - 'A' + 'a');
    ++p;
  }
  if (e->letter == 'G' || e->letter == 'X' || e->letter == 'Y') {
    while (isDigit(*p)) {
      if (e->regPathLen + 1 >= sizeof e->regPath) return nullptr;
      e->regPath[e->regPathLen++] = *p++;
    }
  }
  for (;;) {
    char c = *p;
    if (c == '+' || c == '-') {
      ++p;
      if (isDigit(*p)) {
        int32_t v;
        if ((p = number(p, &v)) == nullptr) return nullptr;
        e->hasNumber = true;
        e->number = c == '-' ? -v : v;
      } else {
        (c == '+' ? e->plus : e->minus) = true;
        if (*p == '!') {
          e->keep = true;
          ++p;
        }
      }
    } else if (c == '<' || c == '>') {
      uint32_t &run = c == '<' ? e->less : e->greater;
      while (*p == c) {
        ++run;
        ++p;
      }
    } else if (c == '=') {
      ++p;
      bool negative = *p == '-';
      if (negative) ++p;
      int32_t v;
      if ((p = number(p, &v)) == nullptr) return nullptr;
      e->hasEquals = true;
      e->equals = negative ? -v : v;
    } else if (c == '!') {
      e->bang = true;
      ++p;
    } else if (isDigit(c)) {
      int32_t v;
      if ((p = number(p, &v)) == nullptr) return nullptr;
      if (*p == '/' && isDigit(p[1])) {
        int32_t n;
        if ((p = number(p + 1, &n)) == nullptr || n == 0) return nullptr;
        e->hasSlash = true;
        e->byteK = v;
        e->byteN = n;
      } else {
        e->hasNumber = true;
        e->number = v;
      }
    } else {
      break;
    }
  }
  if (e->letter == 'L' || e->letter == 'R') return p;
  char s = *p;
  if (s == 'J') {
    ++p;
    while (*p == '0' || *p == '1') {
      if (e->jpathLen + 1 >= sizeof e->jpath) return nullptr;
      e->jpath[e->jpathLen++] = *p++;
    }
    if (*p != 'N' && *p != '~') return nullptr;
    e->jend = *p++;
    e->selector = 'J';
    return p;
  }
  if (s == '\0' || strchr("NLR~SHU", s) == nullptr) return nullptr;
  e->selector = s;
  return p + 1;
}

#endif
