// lexer: lines, directive lines, and the tokens of the preprocessed source.
#include "lexer.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cinttypes>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>

#include "alert.h"
#include "attributes.h"
#include "cmode.h"
#include "cstd.h"
#include "escape.h"
#include "funcbody.h"
#include "msgids.h"
#include "osdep.h"
#include "qualifiers.h"
#include "sections.h"
#include "settings.h"
#include "stringcache.h"
#include "symtab.h"
#include "types.h"

// Turns the preprocessed source into tokens, one line at a time. read_line fills lex_line_buf,
// nextc moves lex_ptr through it and fetches the next line at its NUL, and lex_token picks the
// reader for a number, name, literal or operator from the first non-blank character. The readers
// return the token code and leave its value in the lex_ globals, where a later token may overwrite
// it, so a caller takes the value before reading on. next_token serves the one pushed-back token
// before it asks lex_token for a new one. Directive lines are carried out while blanks are
// skipped, so they take effect between tokens and yield none themselves.
symbol *lex_symbol = nullptr;
const char *lex_name = nullptr;
// Holds the bits of the constant; lex_itype tells whether they are to be read as signed or
// unsigned, as token_text does.
int64_t lex_ival = 0;
uint32_t lex_itype = TINT;
// Heap text owned here; the next floating constant frees it, so a reader that needs it longer has
// to copy it.
char *lex_ftext = nullptr;
uint32_t lex_ftype = TDOUBLE;
// Heap buffer owned here: the next string token frees it, unless lex_take_string has taken the
// text and set the pointer to null.
char *lex_str = nullptr;
// Length without the closing NUL. A literal may contain NUL bytes from escapes, so this count and
// not strlen gives its size.
uint16_t lex_strlen = 0;
uint32_t lex_keyword = 0;
uint64_t lex_qualbits = 0;

// getline may move this buffer when it grows, so no pointer into it may be kept across read_line.
char *lex_line_buf = nullptr;
const char *lex_ptr = nullptr;
const char *lex_tok_start = nullptr;
uint32_t lex_line = 0;
const char *lex_file = "";
uint32_t lex_echo_line = 0;

// While set, lookup_symbol switches sym_member_mode on for the length of each lookup.
bool lex_member_lookup = false;
bool lex_lookup_flag = false;
bool lex_double_byte = false;
uint64_t lex_string_qualifiers = 0;
// A single slot, with TK_NONE for empty: a second push before the next read replaces the first
// token.
int lex_pushed = TK_NONE;

void (*lex_pragma_handler)(const char *text) = nullptr;
void (*lex_asm_handler)(void) = nullptr;
void (*lex_capture_handler)(const char *line) = nullptr;

namespace {

FILE *input = nullptr;
// The capacity of lex_line_buf as getline knows it; the two change together and must stay a
// matching pair.
size_t buf_size = 0;
size_t line_len = 0;        // bytes of the current line; 0 before the first and at the end
bool line_printed = false;  // print_source_line ran for the current line
const char *printed_file = nullptr;
const char *printed_function = nullptr;

// Gives lex_ptr a valid empty line after lex_reset when no buffer exists yet, so nextc can look at
// it and go on to read_line.
char empty_line[1] = {0};

// Character classes.
bool is_blank(int c) {
  // The line end counts as a blank, which is what lets skip_blanks run on into later lines.
  return c == '\b' || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}
bool is_digit(int c) { return c >= '0' && c <= '9'; }
bool is_hex(int c) { return is_digit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }
// The underscore is classed with the capitals, so a name may start with it, while identifier's
// is_lower test keeps such names away from the keyword table.
bool is_upper(int c) { return (c >= 'A' && c <= 'Z') || c == '_'; }
bool is_lower(int c) { return c >= 'a' && c <= 'z'; }
bool is_ident_char(int c) { return is_upper(c) || is_lower(c) || is_digit(c); }
int hex_value(int c) {
  if (is_digit(c)) return c - '0';
  // Setting bit 0x20 folds ASCII capitals to small letters: 'B' (0x42) becomes 'b' (0x62) and
  // gives 1 + 10 = 11. Only meaningful for characters that pass is_hex.
  return (c | 0x20) - 'a' + 10;
}

// The next character, reading further lines as needed; LEX_EOF at the end.
int nextc(void) {
  while (*lex_ptr == '\0') {
    if (read_line() == LEX_EOF) return LEX_EOF;
  }
  // The cast keeps bytes from 0x80 up positive, which the range tests in string_body depend on.
  return static_cast<unsigned char>(*lex_ptr++);
}

// The next character of the current line, 0 at its end.
int peekc(void) { return static_cast<unsigned char>(*lex_ptr); }

// Steps back one character within the current line. That is enough after any nextc, even one that
// read a new line, because the character it returned is then the first of that line. At the end of
// input the line is empty and the call does nothing.
void ungetc_line(void) {
  if (lex_ptr > lex_line_buf) lex_ptr--;
}

// Puts the read position at the end of the current line.
void skip_line(void) { lex_ptr = lex_line_buf + std::strlen(lex_line_buf); }

// ---------------------------------------------------------------------------
// Directive lines

// A file name of a line marker as the preprocessor writes it: between
// double quotes, a backslash before every double quote and backslash.
const char *marker_name(const char **pp) {
  const char *p = *pp;
  std::string name;
  while (*p && *p != '"' && *p != '\n') {
    // The character after a backslash is taken literally, so a\\b.c in the marker gives a\b.c. A
    // backslash right before the line end stands for itself, which keeps the scan inside the line.
    if (*p == '\\' && p[1] && p[1] != '\n') p++;
    name += *p++;
  }
  if (*p == '"') p++;
  *pp = p;
  return cache_string(name.c_str());
}

void line_marker(const char *p) {
  unsigned long n = std::strtoul(p, const_cast<char **>(&p), 10);
  // One less than the marker says, because read_line adds one for the line that follows: after #
  // 12 the next line is counted from 11 to 12. A marker of 0 wraps to the largest value and the
  // increment brings it back to 0.
  lex_line = static_cast<uint32_t>(n) - 1;
  while (*p == ' ' || *p == '\t') p++;
  // A marker without a name changes the line number only and keeps the current file.
  if (*p != '"') return;
  p++;
  const char *name = marker_name(&p);
  // An empty name stands for the main input. The preprocessor's own pseudo files below get an
  // empty name instead, so messages do not show them as files.
  if (name[0] == '\0')
    lex_file = vem_reading_stdin ? cache_string("") : vem_input_name;
  else if (std::strcmp(name, "<built-in>") == 0 || std::strcmp(name, "<command line>") == 0)
    lex_file = cache_string("");
  else
    lex_file = name;
  // The message module was given the value of lex_file, not its address, so it has to be told
  // again after each change of file.
  set_message_location();
  if (sym_xref_file) std::fprintf(sym_xref_file, "~%s\n", lex_file);
}

// The default of an "#asm" block without its reader: the lines up to
// "#endasm" are passed over.
void skip_asm_block(void) {
  while (lex_asm_line()) continue;
}

// Called with the "#" already read. Each path ends with lex_ptr at the end of a line, so the next
// nextc starts on a fresh one.
void directive(void) {
  const char *p = lex_ptr;
  while (*p == ' ' || *p == '\t') p++;
  // A digit after the "#" means a line marker, such as # 12 "main.c".
  if (is_digit(static_cast<unsigned char>(*p))) {
    line_marker(p);
    skip_line();
    return;
  }
  const char *w = p;
  while (is_ident_char(static_cast<unsigned char>(*p))) p++;
  size_t len = static_cast<size_t>(p - w);
  // The length is compared as well, so that a longer word beginning with "asm" does not match.
  if (len == 3 && std::strncmp(w, "asm", 3) == 0) {
    skip_line();
    if (lex_asm_handler)
      lex_asm_handler();
    else
      skip_asm_block();
    // The block's reader has replaced the buffer's contents by now, so this passes over the rest
    // of the last line it read, normally the "#endasm" line.
    skip_line();
    return;
  }
  if (len == 6 && std::strncmp(w, "pragma", 6) == 0) {
    while (*p == ' ' || *p == '\t') p++;
    // A copy, because the line buffer is reused as soon as the handler reads another line.
    std::string text(p);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    skip_line();
    lex_pragma(text.c_str());
    skip_line();
    return;
  }
  alert_msg(msg::illegal_directive_224);
  skip_line();
}

// Skips blanks and directive lines; returns the first other character, or
// LEX_EOF.  *newline is set when a line end was passed.
int skip_blanks(bool *newline) {
  for (;;) {
    int c = nextc();
    if (c == LEX_EOF) return LEX_EOF;
    if (c == '\n' && newline) *newline = true;
    if (is_blank(c)) continue;
    if (c == '#') {
      directive();
      // directive() moves past the line end without this loop seeing the '\n', so the flag is set
      // here for string_literal's sake.
      if (newline) *newline = true;
      continue;
    }
    return c;
  }
}

// ---------------------------------------------------------------------------
// Numbers

const type_size_slot &slot(int i) { return type_size_table[i]; }

// Compares with the signed maximum of the type. The callers test the unsigned range with v / 2:
// for a 16-bit int with maximum 32767, 65535 / 2 = 32767 fits and 65536 / 2 = 32768 does not.
bool fits(uint64_t v, int s) { return v <= static_cast<uint64_t>(slot(s).ts_max); }

// The type of an integer constant from its value, its radix and suffix.
uint32_t integer_type(uint64_t v, bool decimal, bool u_suffix, int l_count) {
  if (l_count == 0 && !u_suffix) {
    if (decimal) {
      if (fits(v, TS_INT)) return TINT;
      if (fits(v, TS_LONG)) return TLONG;
      // A decimal constant too large for long goes to long long where that exists, and only
      // otherwise to an unsigned type.
      return opt_long_long ? TLONGLONG : tounsign(TLONG);
    }
    if (fits(v, TS_INT)) return TINT;
    if (fits(v / 2, TS_INT)) return tounsign(TINT);
    if (fits(v, TS_LONG)) return TLONG;
    if (!opt_long_long) return tounsign(TLONG);
    if (fits(v / 2, TS_LONG)) return tounsign(TLONG);
    if (fits(v, TS_LONGLONG)) return TLONGLONG;
    return tounsign(TLONGLONG);
  }
  if (l_count == 0) {  // "U" alone
    if (fits(v / 2, TS_INT)) return tounsign(TINT);
    if (!opt_long_long || fits(v / 2, TS_LONG)) return tounsign(TLONG);
    return tounsign(TLONGLONG);
  }
  bool ll = l_count == 2 && opt_long_long;
  if (u_suffix) return ll ? tounsign(TLONGLONG) : tounsign(TLONG);
  if (ll) return TLONGLONG;
  // A single "L" stops at unsigned long here, even when long long is enabled.
  return fits(v, TS_LONG) ? TLONG : tounsign(TLONG);
}

// C99: the first type of the constant's list that holds its value.  The
// list starts at int, at long after "L" and at long long after "LL"; a
// constant without "U" may take each signed type, and an octal,
// hexadecimal or binary one also its unsigned form after it; a "U"
// constant takes the unsigned forms only.
uint32_t integer_type_c99(uint64_t v, bool decimal, bool u_suffix, int l_count) {
  static const struct {
    uint32_t code;
    int slot;
  } ranks[] = {{TINT, TS_INT}, {TLONG, TS_LONG}, {TLONGLONG, TS_LONGLONG}};
  // l_count doubles as the index of the first type to try: 0 starts at int, 1 at long, 2 at long
  // long. With a 16-bit int, 40000U fails the signed test because of its suffix and is taken as
  // unsigned int in the first round.
  for (int i = l_count; i < 3; ++i) {
    // Without long long the list ends at long, and larger values fall to the return after the
    // loop.
    if (ranks[i].code == TLONGLONG && !opt_long_long) break;
    if (!u_suffix && fits(v, ranks[i].slot)) return ranks[i].code;
    if ((u_suffix || !decimal) && fits(v / 2, ranks[i].slot)) return tounsign(ranks[i].code);
  }
  // Too large for every type of its list: the widest unsigned type.
  return tounsign(opt_long_long ? TLONGLONG : TLONG);
}

// The exponent of a floating constant after its letter, written into
// `text` as `mark`, the sign and the digits (220 without digits); returns
// the character after it.
int exponent_part(std::string &text, char mark) {
  text += mark;
  int c = nextc();
  if (c == '+' || c == '-') {
    text += static_cast<char>(c);
    c = nextc();
  }
  if (!is_digit(c)) alert_msg(msg::exponent_expected);
  while (is_digit(c)) {
    text += static_cast<char>(c);
    c = nextc();
  }
  return c;
}

// The type of a floating constant from its suffix `c` ("f", "l" or none).
void float_suffix(int c) {
  lex_ftype = TDOUBLE;
  if (c == 'f' || c == 'F')
    lex_ftype = TFLOAT;
  else if (c != 'l' && c != 'L' && c != LEX_EOF)
    ungetc_line();
}

// Takes the integer digits already read, with the read position at the "." or the exponent letter.
// For 1.5e3f it receives "1", builds "1.5e3" and sets TFLOAT.
int float_constant(std::string text) {
  int c = nextc();
  if (c == '.') {
    text += '.';
    while (is_digit(c = nextc())) text += static_cast<char>(c);
  }
  if (c == 'e' || c == 'E') c = exponent_part(text, 'e');
  float_suffix(c);
  // For a constant such as .5, which lex_token passes with no digits, the text becomes 0.5, so
  // that it starts with a digit.
  if (!text.empty() && text[0] == '.') text.insert(text.begin(), '0');
  free(lex_ftext);
  lex_ftext = strdup(text.c_str());
  return TK_FCONST;
}

// A C99 hexadecimal floating constant after "0x" and its integer digits
// (`digits`, possibly none), at the "." or the "p" that makes it one.  The
// binary exponent is required (220 without it).  The value is written as a
// decimal text that holds it exactly enough for the widest floating type,
// so that every reader of the p-code takes it as it takes the other
// floating constants.
int hex_float_constant(std::string digits, int c) {
  // A digit is supplied where none was written, so 0x.8p1 is converted as 0x0.8p1.
  std::string text = "0x" + (digits.empty() ? std::string("0") : digits);
  if (c == '.') {
    text += '.';
    while (is_hex(c = nextc())) text += static_cast<char>(c);
  }
  if (c == 'p' || c == 'P')
    c = exponent_part(text, 'p');
  else
    alert_msg(msg::exponent_expected);
  float_suffix(c);
  char buf[64];
  // Seventeen significant digits are enough to get the same IEEE double back from the decimal
  // text.
  std::snprintf(buf, sizeof buf, "%.17g", std::strtod(text.c_str(), nullptr));
  std::string value = buf;
  // A whole value prints without a point and would read as an integer: 0x1.8p3 is 1.5 * 8, prints
  // as "12" and is written as "12.0". The letters in the set recognise an exponent, "inf" and
  // "nan", which are left as they are.
  if (value.find_first_of(".eni") == std::string::npos) value += ".0";
  free(lex_ftext);
  lex_ftext = strdup(value.c_str());
  return TK_FCONST;
}

// Reads the digits first and decides afterwards what they belong to. The character that ends them
// selects a floating constant, a hexadecimal or binary prefix, or a suffix.
int number(int first) {
  std::string digits;
  int c = first;
  while (is_digit(c)) {
    digits += static_cast<char>(c);
    c = nextc();
  }
  // An "f" directly after the digits, as in 5f, is reported and dropped, and the constant goes on
  // as an integer.
  if (c == 'F' || c == 'f') {
    alert_msgOnce(msg::only_decimal_floating_point_constants_can);
    c = nextc();
  }
  if (c == '.' || c == 'e' || c == 'E') {
    // float_constant looks at this character again to tell a fraction from an exponent.
    if (c != LEX_EOF) ungetc_line();
    return float_constant(digits);
  }
  bool leading_zero = !digits.empty() && digits[0] == '0';
  // A plain 0 is octal by this test, which does no harm to its value or its type.
  int radix = leading_zero ? 8 : 10;
  if (c == 'x' || (c == 'X' && leading_zero)) {
    radix = 16;
    digits.clear();
    while (is_hex(c = nextc())) digits += static_cast<char>(c);
    // Only C99 has hexadecimal floating constants; in the other modes the "." or "p" is left to
    // follow the integer.
    if (cstd_c99() && (c == '.' || c == 'p' || c == 'P')) return hex_float_constant(digits, c);
    if (digits.empty()) alert_msg(msg::hexadecimal_digit_expected);
  } else if (c == 'b' || (c == 'B' && leading_zero)) {
    radix = 2;
    digits.clear();
    while (is_digit(c = nextc())) digits += static_cast<char>(c);
    if (digits.empty()) alert_msg(msg::binary_digit_expected);
  }
  uint64_t v = 0;
  // Builds the value digit by digit: 0x1F gives 1, then 1 * 16 + 15 = 31. A digit too large for
  // the radix ends the loop with the value so far, so 019 is reported and gives 1.
  for (char d : digits) {
    int dv = hex_value(static_cast<unsigned char>(d));
    if (dv >= radix) {
      alert_msg(msg::digit_out_of_range);
      break;
    }
    v = v * static_cast<uint64_t>(radix) + static_cast<uint64_t>(dv);
  }
  // Suffixes.
  bool u_suffix = false;
  int l_count = 0;
  // The suffixes may come in either order, "U" before or after "L". Throughout, c is the first
  // character not yet used, and it is put back at the end.
  if (c == 'u' || c == 'U') {
    u_suffix = true;
    c = nextc();
  }
  if (c == 'l' || c == 'L') {
    l_count = 1;
    int d = nextc();
    // Both letters must have the same case: "ll" and "LL" are one suffix, while in "lL" the second
    // letter is left unread.
    if (d == c) {
      if (opt_long_long)
        l_count = 2;
      else
        alert_msgOnce(msg::compiler_does_not_support_64_bit);
      d = nextc();
    }
    c = d;
    if (!u_suffix && (c == 'u' || c == 'U')) {
      u_suffix = true;
      c = nextc();
    }
  }
  if (c != LEX_EOF) ungetc_line();
  lex_ival = static_cast<int64_t>(v);
  lex_itype = cstd_c99() ? integer_type_c99(v, radix == 10, u_suffix, l_count)
                         : integer_type(v, radix == 10, u_suffix, l_count);
  return TK_ICONST;
}

// ---------------------------------------------------------------------------
// Characters and strings

// The value of an escape after its backslash, as one byte: any number of
// hexadecimal digits after "x", a decimal digit and up to two octal digits.
// A value wider than a char is reported and its low byte taken.
int escape(void) {
  static const EscapeSyntax syntax{0, true};
  // The reader returns 0 at the end of the line instead of fetching another, so an escape cannot
  // run on into the next line.
  const EscapeInput in{
      [](void *) -> int { return *lex_ptr ? static_cast<unsigned char>(*lex_ptr++) : 0; },
      [](void *) { ungetc_line(); }, nullptr};
  EscapeValue v = esc_decode(syntax, in);
  // For \x141 the low byte 0x41 is kept and the message below reports the rest.
  int byte = static_cast<int>(v.ev_value & 0xFF);
  if (v.ev_value > 0xFF || v.ev_wrapped)
    alert_msg(msg::escape_sequence_out_of_range_for, v.ev_digits.c_str(),
              static_cast<unsigned>(byte));
  return byte;
}

// Every path returns an integer constant, also after an error, so the parser can go on with an
// expression. An empty pair of quotes has the value 0.
int char_constant(void) {
  int v = 0;
  int c = nextc();
  if (c == '\'') {
    alert_msg(msg::missing_character_in_character_constant);
  } else if (c == '\n' || c == LEX_EOF) {
    alert_msg(msg::closing_quote_expected);
    // The line end goes back so that the next token starts from the end of this line.
    if (c == '\n') ungetc_line();
  } else {
    v = c == '\\' ? escape() : c;
    c = nextc();
    if (c == '\n' || c == LEX_EOF) {
      alert_msg(msg::closing_quote_expected);
      if (c == '\n') ungetc_line();
    } else if (c != '\'') {
      // The first character stays the value. The rest is skipped up to the closing quote, but a
      // ";" or line end stops the search and is put back, so a missing quote does not swallow the
      // end of the statement.
      alert_msg(msg::char_const_too_long);
      while (c != '\'' && c != ';' && c != '\n' && c != LEX_EOF) c = nextc();
      if (c == ';' || c == '\n') ungetc_line();
    }
  }
  // The char setting decides both value and type: the byte 0xE9 gives 233 as unsigned int or -23
  // as int.
  if (opt_unsigned_char) {
    lex_ival = v & 0xFF;
    lex_itype = tounsign(TINT);
  } else {
    lex_ival = static_cast<signed char>(v);
    lex_itype = TINT;
  }
  return TK_ICONST;
}

// Collects one literal after its opening quote; false when a line end
// came before the closing quote.
bool string_body(std::string &bytes) {
  for (;;) {
    int c = nextc();
    if (c == '"') return true;
    if (c == '\n' || c == LEX_EOF) {
      alert_msg(msg::closing_quote_expected);
      return false;
    }
    if (c == '\\') {
      int d = peekc();
      // A backslash before the line end joins the lines. With CR LF endings the CR is passed first
      // so that both forms end in the same test.
      if (d == '\r' && lex_ptr[1] == '\n') {
        lex_ptr++;
        d = '\n';
      }
      if (d == '\n') {
        lex_ptr++;
        continue;  // the next nextc() reads the joined line
      }
      bytes += static_cast<char>(escape());
      continue;
    }
    // The first byte of a two-byte character in the Shift-JIS ranges. Its second byte is copied
    // unexamined, since it can equal a backslash, as in 0x95 0x5C, and must not start an escape.
    if (lex_double_byte && ((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xEF))) {
      bytes += static_cast<char>(c);
      int d = nextc();
      if (d == LEX_EOF || d == '\n') {
        alert_msg(msg::closing_quote_expected);
        return false;
      }
      bytes += static_cast<char>(d);
      continue;
    }
    // The byte is reported but still stored in the literal.
    if (c > 0x7E && !lex_double_byte) alert_msgOnce(msg::illegal_character_0x, c);
    bytes += static_cast<char>(c);
  }
}

// Joins adjacent literals into one token. Escapes are decoded within each literal before joining,
// so "\x4" "1" gives two bytes and not \x41.
int string_literal(void) {
  std::string bytes;
  bool warned = false;
  for (;;) {
    if (!string_body(bytes)) break;
    bool newline = false;
    // Finding out whether another literal follows may read further lines and carry out directives,
    // so lex_line can already be past the literal when the token is returned.
    int c = skip_blanks(&newline);
    if (c != '"') {
      if (c != LEX_EOF) ungetc_line();
      break;
    }
    if (newline && !warned) {
      alert_msg(msg::string_concatenation_across_lines);
      warned = true;
    }
  }
  free(lex_str);
  lex_strlen = static_cast<uint16_t>(bytes.size());
  lex_str = static_cast<char *>(malloc(bytes.size() + 1));
  std::memcpy(lex_str, bytes.data(), bytes.size());
  // The NUL lets text users read the buffer directly; it is not counted in lex_strlen.
  lex_str[bytes.size()] = '\0';
  return TK_STRING;
}

// ---------------------------------------------------------------------------
// Identifiers and keywords

struct keyword {
  const char *k_name;
  int k_token;
  // Copied to lex_keyword, where it tells apart the words that share TK_TYPE or TK_SCLASS.
  uint32_t k_value;
};

// identifier() consults this table only for names whose first two characters are small letters, so
// a word of another shape must be tested there instead. A new type or storage class word also
// needs its spelling in token_text.
const keyword keywords[] = {
    {"asm", TK_ASM, 0},
    {"auto", TK_SCLASS, AUTO},
    {"break", TK_BREAK, 0},
    {"case", TK_CASE, 0},
    {"char", TK_TYPE, KW_CHAR},
    {"continue", TK_CONTINUE, 0},
    {"default", TK_DEFAULT, 0},
    {"do", TK_DO, 0},
    {"double", TK_TYPE, KW_DOUBLE},
    {"else", TK_ELSE, 0},
    {"enum", TK_TYPE, KW_ENUM},
    {"extern", TK_SCLASS, EXTERN},
    {"float", TK_TYPE, KW_FLOAT},
    {"for", TK_FOR, 0},
    {"goto", TK_GOTO, 0},
    {"if", TK_IF, 0},
    {"int", TK_TYPE, KW_INT},
    {"long", TK_TYPE, KW_LONG},
    {"register", TK_SCLASS, REGISTER},
    {"return", TK_RETURN, 0},
    {"short", TK_TYPE, KW_SHORT},
    {"signed", TK_TYPE, KW_SIGNED},
    {"sizeof", TK_SIZEOF, 0},
    {"static", TK_SCLASS, STATIC},
    {"struct", TK_TYPE, KW_STRUCT},
    {"switch", TK_SWITCH, 0},
    {"typedef", TK_SCLASS, TYPEDEF},
    {"union", TK_TYPE, KW_UNION},
    {"unsigned", TK_TYPE, KW_UNSIGNED},
    {"void", TK_TYPE, KW_VOID},
    {"while", TK_WHILE, 0},
};

int keyword_token(const char *name) {
  // The table by name, made on first use: most names are looked up here.
  static const std::unordered_map<std::string_view, const keyword *> by_name = [] {
    std::unordered_map<std::string_view, const keyword *> m;
    // The keys point at the string literals of the table, which live as long as the program, so
    // nothing is copied.
    for (const keyword &k : keywords) m.emplace(k.k_name, &k);
    return m;
  }();
  auto it = by_name.find(name);
  if (it != by_name.end()) {
    lex_keyword = it->second->k_value;
    return it->second->k_token;
  }
  // Kept out of the table because these words depend on options; with the option off they are
  // ordinary names.
  if (std::strcmp(name, "bit") == 0 && opt_bit_type && !opt_strict) {
    lex_keyword = KW_BIT;
    return TK_TYPE;
  }
  if (qual_sfr_bits) {
    if (std::strcmp(name, "sbit") == 0) return TK_SBIT;
    if (std::strcmp(name, "sfr") == 0) return TK_SFR;
    if (std::strcmp(name, "sfr16") == 0) return TK_SFR16;
  }
  return TK_NONE;
}

// __attribute__ ((name, name(args), ...)): one attribute token.
int attribute_list(void) {
  attr_resetList();
  int t = next_token();
  if (t == OP_LPAREN)
    t = next_token();
  else {
    alert_msg(msg::expected_317);
    lex_push_back(t);
    return TK_ATTRIBUTE;
  }
  if (t != OP_LPAREN) {
    alert_msg(msg::expected_317);
    lex_push_back(t);
    return TK_ATTRIBUTE;
  }
  for (;;) {
    // On for the reading of one name only. identifier() then offers the name to attr_parseUse;
    // commas and parentheses are read with the mode off.
    attr_mode = true;
    t = next_token();
    attr_mode = false;
    if (t != TK_ATTRIBUTE) {
      alert_msg(msg::attribute_expected);
      attr_resetList();
      lex_push_back(t);
      break;
    }
    t = next_token();
    // OP_ARGLINK is the comma, here as the separator of the list.
    if (t == OP_ARGLINK) continue;
    if (t == OP_RPAREN) {
      t = next_token();
      if (t != OP_RPAREN) {
        alert_msg(msg::expected_194);
        lex_push_back(t);
      }
      break;
    }
    alert_msg(msg::expected_372);
    lex_push_back(t);
    break;
  }
  attr_mode = false;
  return TK_ATTRIBUTE;
}

// _Pragma ("text"): the text goes to the pragma handler.
void pragma_operator(void) {
  // The text has left lex_str by the time it is returned, so reading the ")" cannot disturb it.
  const char *text = lex_paren_string();
  if (!text) return;
  int t = next_token();
  if (t != OP_RPAREN) {
    alert_msg(msg::expected_194);
    lex_push_back(t);
  }
  lex_pragma(text);
}

// The next non-blank character, perhaps on a later line, left unread.
int next_nonblank(void) {
  // May read further lines and carry out directives on the way. Since the character found is
  // always in the current line, one step back is enough to leave it unread.
  int c = skip_blanks(nullptr);
  if (c != LEX_EOF) ungetc_line();
  return c;
}

symbol *lookup_symbol(const char *name) {
  // The mode is restored after the lookup, so that later symbol lookups by other code are not
  // affected.
  bool saved = sym_member_mode;
  if (lex_member_lookup) sym_member_mode = true;
  symbol *sy = sym_lookup(name);
  sym_member_mode = saved;
  return sy;
}

// The names that begin with "_" and mean something of their own in C99:
// __func__ inside a function body is the string literal of the function's
// name; _Complex and _Imaginary are reported (3261) and read as if they
// were not there.  TK_NONE for any other name.
int c99_name(const char *n) {
  // Outside a function the name falls through and is treated as an ordinary identifier.
  if (std::strcmp(n, "__func__") == 0 && current_function) {
    const char *name = current_function->sy_name ? current_function->sy_name : "";
    size_t len = std::strlen(name);
    free(lex_str);
    lex_strlen = static_cast<uint16_t>(len);
    lex_str = static_cast<char *>(malloc(len + 1));
    std::memcpy(lex_str, name, len + 1);
    return TK_STRING;
  }
  if (std::strcmp(n, "_Complex") == 0 || std::strcmp(n, "_Imaginary") == 0) {
    alert_msg(msg::complex_types_are_not_supported_on);
    return lex_token();
  }
  return TK_NONE;
}

int identifier(int first) {
  // The name is read in the line: it ends with the first character that
  // cannot be part of it (a line ends with its newline).
  (void)first;
  // lex_token has read the first character from this same line, so the name starts one place back
  // and no line is fetched while it is scanned.
  const char *start = lex_ptr - 1;
  const char *end = lex_ptr;
  while (is_ident_char(static_cast<unsigned char>(*end))) end++;
  lex_ptr = end;
  size_t length = static_cast<size_t>(end - start);
  size_t kept = std::min(length, static_cast<size_t>(opt_ident_length));
  lex_name = sym_intern(start, kept);
  // Only significant characters are kept, so two names that differ beyond the limit are the same
  // name. The check for a known symbol avoids a repeated report at each later use of a declared
  // name.
  if (kept < length && !sym_find(lex_name))
    alert_msg(msg::identifier_specifies_insignificant_characters_beyond_maximum);
  const char *n = lex_name;

  // The order of the tests sets the precedence: keywords and the "_" names first, then attribute
  // names, qualifiers and finally symbols. A name that matches none of the earlier groups becomes
  // TK_IDENT.
  if (kept >= 2 && is_lower(static_cast<unsigned char>(n[0])) &&
      is_lower(static_cast<unsigned char>(n[1]))) {
    int t = keyword_token(n);
    if (t != TK_NONE) return t;
  } else if (n[0] == '_') {
    if (cstd_c99()) {
      int t = c99_name(n);
      if (t != TK_NONE) return t;
    }
    if (std::strcmp(n, "_Bool") == 0 && boolEnabled) {
      lex_keyword = KW_BOOL;
      return TK_TYPE;
    }
    if (std::strcmp(n, "__bit") == 0 && opt_bit_type) {
      lex_keyword = KW_BIT;
      return TK_TYPE;
    }
    if (std::strcmp(n, "_Pragma") == 0) {
      pragma_operator();
      // The operator is not a token of its own, so the caller gets what follows it.
      return lex_token();
    }
    if (std::strcmp(n, "__int24") == 0) {
      lex_keyword = KW_INT24;
      return TK_TYPE;
    }
    if (std::strcmp(n, "__uint24") == 0) {
      lex_keyword = KW_UINT24;
      return TK_TYPE;
    }
    if (std::strcmp(n, "__at") == 0) return TK_AT;
    if (opt_builtins && std::strncmp(n, "__builtin_", 10) == 0) {
      const char *rest = n + 10;
      if (std::strcmp(rest, "ittype") == 0) return TK_ITTYPE;
      if (std::strcmp(rest, "unique_id") == 0) return TK_UNIQUEID;
      if (std::strcmp(rest, "enum_label") == 0) return TK_ENUMLABEL;
    }
    if (std::strcmp(n, "__attribute__") == 0) return attribute_list();
    if (std::strcmp(n, "__interrupt") == 0 && !attr_mode) {
      // Only the form with an argument list is an attribute here. Without the "(" the name goes on
      // to the qualifier lookup below. The look ahead may replace the line buffer, which n
      // survives because it is interned.
      if (next_nonblank() == '(') {
        attr_resetList();
        attr_parseUse(n);
        return TK_ATTRIBUTE;
      }
    } else if (std::strcmp(n, "__section") == 0) {
      section_specifier();
      return TK_SECTION;
    } else if (std::strcmp(n, "__config") == 0 && opt_legacy_config) {
      return TK_CONFIG;
    } else if (std::strcmp(n, "_asm") == 0) {
      return TK__ASM;
    } else if (std::strcmp(n, "_endasm") == 0) {
      return TK__ENDASM;
    } else if (std::strcmp(n, "__extension__") == 0) {
      return TK_EXTENSION;
    } else if (std::strcmp(n, "__asm") == 0 && cmode_is(CMODE_IAR)) {
      return TK_ASM;
    }
  }

  // A name that is no attribute continues as usual, and attribute_list reports it because it gets
  // another token back.
  if (attr_mode && attr_parseUse(n)) return TK_ATTRIBUTE;
  uint64_t bits = qualifier_lookup(n);
  if (bits) {
    lex_qualbits = bits;
    return TK_QUAL;
  }
  // C99's "restrict" only promises that nothing else reaches the object:
  // nothing here makes use of the promise, so the word is read as if it
  // were not there.
  if (cstd_c99() && std::strcmp(n, "restrict") == 0) return lex_token();
  symbol *sy = lookup_symbol(n);
  if (sy) {
    // Until the symbol is declared, each occurrence overwrites the position, so the one that stays
    // is that of the declaring occurrence. The definition's position below works the same way with
    // DEFINED.
    if (!sy->sy_declared) {
      sy->sy_file = lex_file;
      sy->sy_line = lex_line;
    }
    if (!(sy->sy_flags & DEFINED)) {
      sy->sy_deffile = lex_file;
      sy->sy_defline = lex_line;
    }
  }
  lex_symbol = sy;
  return TK_IDENT;
}

// ---------------------------------------------------------------------------
// Operators

// After "%", "&", "*", "+", "-", "/", "^", "|", "<<" and ">>": blanks of the
// line, then "=" makes the compound assignment.
int maybe_compound(int single, int compound) {
  while (peekc() != '\n' && peekc() != '\0' && is_blank(peekc())) lex_ptr++;
  if (peekc() == '=') {
    lex_ptr++;
    return compound;
  }
  return single;
}

// The first character has been read and d is only peeked, so each two-character operator advances
// lex_ptr itself. Unary and binary uses share a code: "*" gives OP_MUL and "++" gives OP_PREINC
// wherever they stand, and telling them apart is left to the parser.
int op_token(int c) {
  int d = peekc();
  switch (c) {
    case ';':
      return TK_SEMI;
    case '}':
      return TK_RBRACE;
    case '{':
      return TK_LBRACE;
    case '(':
      return OP_LPAREN;
    case ')':
      return OP_RPAREN;
    case '[':
      return OP_LBRACKET;
    case ']':
      return OP_RBRACKET;
    case '~':
      return OP_COMPL;
    case '?':
      return OP_QUEST;
    case ':':
      return OP_COLON;
    case ',':
      return OP_ARGLINK;
    case '!':
      if (d == '=') {
        lex_ptr++;
        return OP_NE;
      }
      return OP_NOT;
    case '=':
      if (d == '=') {
        lex_ptr++;
        return OP_EQ;
      }
      return OP_ASSIGN;
    case '&':
      if (d == '&') {
        lex_ptr++;
        return OP_LAND;
      }
      return maybe_compound(OP_AND, OP_ANDASG);
    case '|':
      if (d == '|') {
        lex_ptr++;
        return OP_LOR;
      }
      return maybe_compound(OP_OR, OP_ORASG);
    case '+':
      if (d == '+') {
        lex_ptr++;
        return OP_PREINC;
      }
      return maybe_compound(OP_ADD, OP_ADDASG);
    case '-':
      if (d == '-') {
        lex_ptr++;
        return OP_PREDEC;
      }
      if (d == '>') {
        lex_ptr++;
        return OP_ARROW;
      }
      return maybe_compound(OP_SUB, OP_SUBASG);
    case '*':
      return maybe_compound(OP_MUL, OP_MULASG);
    case '/':
      return maybe_compound(OP_DIV, OP_DIVASG);
    case '%':
      return maybe_compound(OP_MOD, OP_MODASG);
    case '^':
      return maybe_compound(OP_XOR, OP_XORASG);
    case '<':
      if (d == '=') {
        lex_ptr++;
        return OP_LE;
      }
      if (d == '<') {
        lex_ptr++;
        // Both characters are consumed before the test for "=", which is how the three characters
        // of "<<=" come together.
        return maybe_compound(OP_SHL, OP_SHLASG);
      }
      return OP_LT;
    case '>':
      if (d == '=') {
        lex_ptr++;
        return OP_GE;
      }
      if (d == '>') {
        lex_ptr++;
        return maybe_compound(OP_SHR, OP_SHRASG);
      }
      return OP_GT;
    case '.':
      // A fraction such as .5 never gets here, since lex_token tests for it first. Two dots
      // without a third are reported and still read as an ellipsis.
      if (d == '.') {
        lex_ptr++;
        if (peekc() == '.')
          lex_ptr++;
        else
          alert_msg(msg::expected_after);
        return TK_ELLIPSIS;
      }
      return OP_MEMBER;
    case '@':
      if (cmode_is(CMODE_UCX)) alert_msg(msg::use_of_is_not_compliant_with);
      // The same token as "__at", so the parser handles one form of address placement.
      return TK_AT;
    default:
      // Tells lex_token that the character starts no token.
      return TK_NONE;
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Lines

void lex_init(FILE *in) {
  input = in;
  if (!lex_line_buf) {
    buf_size = 10240;
    // getline grows the buffer with realloc, so it has to be memory that realloc accepts.
    lex_line_buf = static_cast<char *>(mem_calloc(buf_size));
  }
  // An empty line makes the first nextc call read_line. The line counter is not touched here;
  // lex_reset sets it to 0.
  lex_line_buf[0] = '\0';
  lex_ptr = lex_tok_start = lex_line_buf;
  line_len = 0;
  // Addresses, so the symbol table follows every later change of file and line.
  sym_cur_file = &lex_file;
  sym_cur_line = &lex_line;
}

FILE *lex_input(void) { return input; }

// Reads one line of an "#asm" block into lex_line_buf for the caller and returns false at
// "#endasm". The end of input inside a block is fatal, which also ends the loop in skip_asm_block.
bool lex_asm_line(void) {
  if (read_line() == LEX_EOF) alert_fatal(msg::end_of_file_in_asm);
  const char *p = lex_line_buf;
  while (*p == ' ' || *p == '\t') p++;
  return std::strncmp(p, "#endasm", 7) != 0;
}

int read_line(void) {
  // The line goes to the capture handler when it is left, not when it is read; the length test
  // skips the call before the first line and after the end.
  if (opt_source_echo && lex_capture_handler && line_len > 0) lex_capture_handler(lex_line_buf);
  if (!lex_line_buf) lex_init(input ? input : stdin);
  // The whole line, however long: the buffer grows as needed.
  errno = 0;
  ssize_t got = input ? getline(&lex_line_buf, &buf_size, input) : -1;
  if (got <= 0) {
    if (input && std::ferror(input)) {
      if (errno == ENOMEM) alert_fatal(msg::out_of_memory);
      alert_fatal(msg::read_error_on, vem_input_name ? vem_input_name : "");
    }
    // The empty line stays in place, so every further nextc comes back here and gives LEX_EOF
    // again.
    lex_line_buf[0] = '\0';
    lex_ptr = lex_tok_start = lex_line_buf;
    line_len = 0;
    return LEX_EOF;
  }
  size_t n = static_cast<size_t>(got);
  // Set from the buffer anew on each line, because getline may have moved it.
  lex_ptr = lex_tok_start = lex_line_buf;
  line_len = n;
  // Counts the line just read, which is why line_marker stores one less than its number.
  lex_line++;
  lex_echo_line = lex_line;
  line_printed = false;
  // A NUL byte would end the line for everything that reads it as text: it
  // is reported (once per line) and read as a blank.
  if (std::memchr(lex_line_buf, '\0', n)) {
    // Done before the message, which may print the source line as text and would stop at the NUL.
    std::replace(lex_line_buf, lex_line_buf + n, '\0', ' ');
    alert_msg(msg::illegal_character_0x, 0u);
  }
  if (opt_list_lines) print_source_line(lex_line_buf, lex_file);
  return static_cast<unsigned char>(lex_line_buf[0]);
}

void print_source_line(const char *text, const char *file) {
  // A line with several messages is shown once; read_line clears the flag for the next one.
  if (line_printed) return;
  line_printed = true;
  if (!file) file = "";
  const char *function =
      current_function && current_function->sy_name ? current_function->sy_name : "";
  // A heading with file and function appears only when either differs from the last one printed. A
  // full listing does without it.
  if (!opt_list_lines && (!printed_file || std::strcmp(printed_file, file) != 0 ||
                          !printed_function || std::strcmp(printed_function, function) != 0)) {
    if (opt_layout_mode > 1) std::fputc('F', stderr);
    std::fprintf(stderr, "%s:", file);
    if (function[0]) std::fprintf(stderr, " %s()", function);
    std::fputc('\n', stderr);
    // The pointers are kept, not copies, and are compared at the next call, so the strings must
    // outlive it until lex_reset forgets them.
    printed_file = file;
    printed_function = function;
  }
  if (opt_layout_mode == 0)
    std::fprintf(stderr, "%6u:\t%s", (unsigned)lex_line, text);
  else if (opt_layout_mode == 1)
    std::fprintf(stderr, "%u:%s", (unsigned)lex_line, text);
  else
    std::fprintf(stderr, "L%u:%s", (unsigned)lex_line, text);
  size_t n = std::strlen(text);
  // The last line of a file may lack its line end, so one is added to keep the next output on its
  // own line.
  if (n == 0 || text[n - 1] != '\n') std::fputc('\n', stderr);
}

void set_message_location(void) {
  // Line number, buffer and read position go by address and stay current by themselves, even when
  // the buffer moves; only the file name needs this call again.
  alert_setLocation(lex_file, reinterpret_cast<const int *>(&lex_line),
                    const_cast<const char *const *>(&lex_line_buf), &lex_ptr);
}

void lex_message_output(const char *line) {
  // The source line goes first, once, in the built-in layout; the line
  // formats of the other modes stand alone.
  if (opt_layout_mode == 0 && line_len > 0 && lex_line_buf)
    print_source_line(lex_line_buf, lex_file);
  std::fputs(line, stderr);
  std::fflush(stderr);
}

// ---------------------------------------------------------------------------
// Pragmas

void lex_strings_pragma(const char *word) {
  if (!word || !*word) {
    lex_string_qualifiers = 0;
    return;
  }
  uint64_t bits = qualifier_lookup(word);
  if (!bits) alert_msg(msg::unrecognized_qualifier_name_after_strings);
  lex_string_qualifiers |= bits;
}

void lex_pragma(const char *text) {
  if (lex_pragma_handler) {
    lex_pragma_handler(text);
    return;
  }
  // Without the pragma module only the "strings" pragma is carried out: its
  // qualifier reaches every string literal of the unit.
  const char *separators = " \t\r\n,:()";
  // strtok_r writes into its text, so it works on a copy; a null text counts as empty. With
  // parentheses among the separators, "strings const" and "strings(const)" read the same.
  std::string copy(text ? text : "");
  char *save = nullptr;
  char *word = strtok_r(copy.data(), separators, &save);
  if (!word || std::strcmp(word, "strings") != 0) return;
  lex_strings_pragma(strtok_r(nullptr, separators, &save));
}

// ---------------------------------------------------------------------------
// Tokens

int next_token(void) {
  if (lex_pushed != TK_NONE) {
    int t = lex_pushed;
    lex_pushed = TK_NONE;
    // Between push-back and this read the lookup mode or the symbols may have changed, so on
    // request the name is looked up again. The rest of the token's value is still in the globals.
    if (t == TK_IDENT && lex_name && (lex_lookup_flag || lex_member_lookup))
      lex_symbol = lookup_symbol(lex_name);
    return t;
  }
  return lex_token();
}

void lex_push_back(int token) { lex_pushed = token; }

int lex_token(void) {
  if (!lex_ptr) lex_init(input ? input : stdin);
  int c = skip_blanks(nullptr);
  if (c == LEX_EOF) {
    lex_tok_start = lex_ptr;
    return TK_EOF;
  }
  // Marks the first character of the token, which has already been read.
  lex_tok_start = lex_ptr - 1;
  if (is_digit(c)) return number(c);
  if (c == '.' && is_digit(peekc())) {
    // float_constant expects to read the "." itself.
    ungetc_line();
    return float_constant(std::string());
  }
  if (is_upper(c) || is_lower(c)) return identifier(c);
  if (c == '\'') return char_constant();
  if (c == '"') return string_literal();
  int t = op_token(c);
  if (t != TK_NONE) return t;
  alert_msg(msg::illegal_character_0x, static_cast<unsigned>(c));
  // After the report the character is dropped and reading goes on with the next token.
  return lex_token();
}

// Looks only at the rest of the current line and gives 0 at its end. Unlike next_nonblank it moves
// nothing and reads no line, and it takes no account of a pushed-back token.
int lex_peek_char(void) {
  const char *p = lex_ptr;
  while (p && *p && *p != '\n' && is_blank(static_cast<unsigned char>(*p))) p++;
  return p && *p != '\n' ? static_cast<unsigned char>(*p) : 0;
}

// ---------------------------------------------------------------------------
// Recovery and texts

int lex_skip_to_sync(void) {
  for (;;) {
    int t = next_token();
    if (t == TK_EOF) alert_fatal(msg::unexpected_end_of_file);
    if (t == TK_SEMI || t == TK_RBRACE || t == TK_TYPE) {
      lex_push_back(t);
      return t;
    }
  }
}

// On true the token is both stored and pushed back, to be read again by the caller's own parsing.
// On false the "}" is consumed and *token is left as it was.
bool lex_next_in_block(int *token) {
  int t = next_token();
  if (t == TK_RBRACE) return false;
  lex_push_back(t);
  if (t == TK_EOF) alert_fatal(msg::unexpected_end_of_file);
  *token = t;
  return true;
}

const char *lex_take_string(void) {
  // The length is passed on so that a literal with NUL bytes inside is not cut short. Meant to be
  // called once, right after a TK_STRING.
  const char *s = cache_stringN(lex_str ? lex_str : "", lex_strlen);
  std::free(lex_str);
  lex_str = nullptr;
  return s;
}

const char *lex_paren_string(void) {
  int t = next_token();
  if (t != OP_LPAREN) {
    alert_msg(msg::expected_317);
    lex_push_back(t);
    return nullptr;
  }
  t = next_token();
  if (t != TK_STRING) {
    alert_msg(msg::string_expected);
    lex_push_back(t);
    return nullptr;
  }
  return lex_take_string();
}

bool lex_expect(int token) {
  int t = next_token();
  if (t == token) return true;
  // Pushed back before the recovery, because the unexpected token may itself be the one to resume
  // at. The message comes before the skipping, while the read position is still near the error.
  lex_push_back(t);
  alert_msg(msg::expected_312, token_text(token));
  lex_skip_to_sync();
  return false;
}

void lex_skip_statement(void) {
  for (;;) {
    int t = next_token();
    if (t == TK_EOF || t == TK_SEMI) break;
  }
  // The caller finds a ";" even when the input ended first; the read after it then gives TK_EOF.
  lex_push_back(TK_SEMI);
}

// For names, constants and type words the text comes from the lex_ globals, so it is right only
// for the token read last. Other tokens have a fixed spelling.
const char *token_text(int token) {
  switch (token) {
    case TK_EOF:
      return cache_string("end of file");
    case TK_SEMI:
      return cache_string(";");
    case TK_RBRACE:
      return cache_string("}");
    case TK_LBRACE:
      return cache_string("{");
    case TK_ELLIPSIS:
      return cache_string("...");
    case TK_ASM:
      return cache_string("asm");
    case TK_BREAK:
      return cache_string("break");
    case TK_CASE:
      return cache_string("case");
    case TK_CONTINUE:
      return cache_string("continue");
    case TK_DEFAULT:
      return cache_string("default");
    case TK_DO:
      return cache_string("do");
    case TK_ELSE:
      return cache_string("else");
    case TK_FOR:
      return cache_string("for");
    case TK_GOTO:
      return cache_string("goto");
    case TK_IF:
      return cache_string("if");
    case TK_RETURN:
      return cache_string("return");
    case TK_SWITCH:
      return cache_string("switch");
    case TK_WHILE:
      return cache_string("while");
    case TK_SIZEOF:
      return cache_string("sizeof");
    case TK_AT:
      return cache_string("@");
    case TK_IDENT:
    case TK_QUAL:
      return cache_string(lex_name ? lex_name : "");
    case TK_ICONST:
      // lex_ival is signed, so a large unsigned constant would otherwise print as negative.
      if (is_unsigned_code(lex_itype))
        return cache_printf("%" PRIu64, static_cast<uint64_t>(lex_ival));
      return cache_printf("%" PRId64, lex_ival);
    case TK_FCONST:
      return cache_string(lex_ftext ? lex_ftext : "");
    case TK_STRING:
      return cache_string("string");
    case OP_LPAREN:
      return cache_string("(");
    case OP_RPAREN:
      return cache_string(")");
    case OP_LBRACKET:
      return cache_string("[");
    case OP_RBRACKET:
      return cache_string("]");
    case OP_MEMBER:
      return cache_string(".");
    case OP_ARROW:
      return cache_string("->");
    default:
      break;
  }
  // Operators as they are spelled in the source.
  static const struct {
    int op;
    const char *text;
  } spellings[] = {
      {OP_MEMBER, "."},
      {OP_ARROW, "->"},
      {OP_NOT, "!"},
      {OP_COMPL, "~"},
      {OP_PREINC, "++"},
      {OP_PREDEC, "--"},
      {OP_MUL, "*"},
      {OP_AND, "&"},
      {OP_SUB, "-"},
      {OP_ADD, "+"},
      {OP_DIV, "/"},
      {OP_MOD, "%"},
      {OP_SHR, ">>"},
      {OP_SHL, "<<"},
      {OP_LT, "<"},
      {OP_GT, ">"},
      {OP_LE, "<="},
      {OP_GE, ">="},
      {OP_EQ, "=="},
      {OP_NE, "!="},
      {OP_XOR, "^"},
      {OP_OR, "|"},
      {OP_LAND, "&&"},
      {OP_LOR, "||"},
      {OP_QUEST, "?"},
      {OP_COLON, ":"},
      {OP_ASSIGN, "="},
      {OP_ADDASG, "+="},
      {OP_SUBASG, "-="},
      {OP_MULASG, "*="},
      {OP_DIVASG, "/="},
      {OP_MODASG, "%="},
      {OP_SHRASG, ">>="},
      {OP_SHLASG, "<<="},
      {OP_ANDASG, "&="},
      {OP_XORASG, "^="},
      {OP_ORASG, "|="},
      {OP_ARGLINK, ","},
      {TK_SECTION, "__section"},
      {TK_ATTRIBUTE, "__attribute__"},
  };
  for (const auto &sp : spellings)
    if (sp.op == token) return cache_string(sp.text);
  if (token == TK_SCLASS || token == TK_TYPE) {
    // Storage classes and type words are searched in one list by lex_keyword, so their codes must
    // not overlap.
    static const struct {
      uint32_t code;
      const char *text;
    } words[] = {
        {AUTO, "auto"},          {EXTERN, "extern"},
        {REGISTER, "register"},  {STATIC, "static"},
        {TYPEDEF, "typedef"},    {KW_CHAR, "char"},
        {KW_DOUBLE, "double"},   {KW_ENUM, "enum"},
        {KW_FLOAT, "float"},     {KW_INT, "int"},
        {KW_LONG, "long"},       {KW_SHORT, "short"},
        {KW_SIGNED, "signed"},   {KW_STRUCT, "struct"},
        {KW_UNION, "union"},     {KW_UNSIGNED, "unsigned"},
        {KW_VOID, "void"},       {KW_BIT, "bit"},
        {KW_BOOL, "_Bool"},      {KW_INT24, "__int24"},
        {KW_UINT24, "__uint24"},
    };
    for (const auto &w : words)
      if (w.code == lex_keyword) return cache_string(w.text);
  }
  // Tokens without a spelling above, such as TK_SBIT, are shown by number.
  return cache_printf("token %d", token);
}

// Returns the reading state to its start for another run. The line buffer, the input file and the
// installed handlers are kept; lex_init sets a new input.
void lex_reset(void) {
  if (lex_line_buf) lex_line_buf[0] = '\0';
  lex_ptr = lex_tok_start = lex_line_buf ? lex_line_buf : empty_line;
  line_len = 0;
  line_printed = false;
  printed_file = printed_function = nullptr;
  lex_line = 0;
  lex_echo_line = 0;
  lex_file = cache_string("");
  lex_pushed = TK_NONE;
  lex_member_lookup = lex_lookup_flag = false;
  lex_double_byte = false;
  lex_string_qualifiers = 0;
  lex_symbol = nullptr;
  lex_name = nullptr;
}
