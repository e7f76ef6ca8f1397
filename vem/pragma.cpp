// pragma: the pragma lines of the source and of -G options.
#include "pragma.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "alert.h"
#include "cfgdata.h"
#include "cmode.h"
#include "hash.h"
#include "legacycfg.h"
#include "lexer.h"
#include "msgids.h"
#include "osdep.h"
#include "pcode.h"
#include "qualifiers.h"
#include "settings.h"
#include "stringcache.h"
#include "symtab.h"
#include "types.h"
#include "unit.h"
#include "vector.h"

namespace {

// ---------------------------------------------------------------------------
// State

// The pragma function table: function name -> pragma_function.
hash_table *function_table = nullptr;

// Flags of the whole-program pragmas.
bool libnum_used = false;
bool tvg_used = false;
bool subsets_used = false;

// Until the unit starts (pragmas of -G options) the p-code files and the
// symbol table do not exist yet: records are kept as texts, and pragmas
// that need symbols are kept whole and run when the unit starts.
bool unit_started = false;
std::vector<std::string> kept_records;
std::vector<std::string> kept_pragmas;

// One word of the pragma line being handled, with its place in the text.
struct pragma_word {
  // The offsets below count from the start of line_text, with w_end one past the last character.
  // The handlers that need the raw text (rest_after, stack_size) rely on them, so words and
  // line_text must be replaced together.
  std::string w_text;
  size_t w_begin;
  size_t w_end;
};

// The line being handled: its text, its words and the next unused word.
std::string line_text;
// take_word hands out pointers into these strings, so a word that has to outlive a refill of the
// vector must be copied or cached first.
std::vector<pragma_word> words;
size_t cursor = 0;

// Brackets and colons part words, so "pack(push, 2)" is cut into pack, push and 2. An equals sign,
// a quote or a semicolon does not, so "location=5" stays one word.
bool is_word_separator(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ',' || c == ':' || c == '(' ||
         c == ')';
}

void cut_words(const std::string &text) {
  words.clear();
  cursor = 0;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && is_word_separator(text[i])) i++;
    // Separators at the end of the line would otherwise add an empty last word.
    if (i >= text.size()) break;
    size_t b = i;
    while (i < text.size() && !is_word_separator(text[i])) i++;
    words.push_back(pragma_word{text.substr(b, i - b), b, i});
  }
}

bool more_words(void) { return cursor < words.size(); }

// The next word, consumed; NULL when the line has no more.
const char *take_word(void) {
  if (cursor >= words.size()) return nullptr;
  return words[cursor++].w_text.c_str();
}

// The text of the line after word `index`, blanks trimmed at both ends.
std::string rest_after(size_t index) {
  // An index past the last word gives an empty text.
  size_t b = index < words.size() ? words[index].w_end : line_text.size();
  size_t e = line_text.size();
  // Blanks alone are trimmed, not the other word separators: for "message(a)" the text after word
  // 0 is "(a)", brackets included.
  while (b < e && (line_text[b] == ' ' || line_text[b] == '\t' || line_text[b] == '\r' ||
                   line_text[b] == '\n'))
    b++;
  while (e > b && (line_text[e - 1] == ' ' || line_text[e - 1] == '\t' ||
                   line_text[e - 1] == '\r' || line_text[e - 1] == '\n'))
    e--;
  return line_text.substr(b, e - b);
}

// Drops the rest of the line: the pragma that ends here took it.
void drop_rest(void) { cursor = words.size(); }

// A whole word read as a C number (decimal, octal with a leading 0,
// hexadecimal with 0x), with an optional sign.
bool read_number(const char *w, long *value) {
  if (!w || !*w) return false;
  // strtol sets errno on overflow but does not clear it on success, so an old ERANGE would make a
  // good number fail.
  errno = 0;
  char *end = nullptr;
  long v = std::strtol(w, &end, 0);
  // The whole word must be used up: "12" is read, "12x" is refused. On failure here *value is left
  // untouched, and several callers use the result to decide whether the word belongs to them.
  if (end == w || *end != '\0' || errno == ERANGE) return false;
  *value = v;
  return true;
}

// ---------------------------------------------------------------------------
// Records

std::string join(const std::vector<std::string> &items, const char *separator) {
  std::string s;
  for (size_t i = 0; i < items.size(); i++) {
    if (i) s += separator;
    s += items[i];
  }
  return s;
}

// The choice hangs on the stream pointer, not on unit_started. The text is passed through "%s", so
// a percent sign from the source line is not taken for a format.
void keep_or_emit(FILE *stream, const char *text) {
  if (stream) {
    emit_pragma(stream, "%s", text);
    return;
  }
  kept_records.emplace_back(text);
}

// ---------------------------------------------------------------------------
// Pragma function table

pragma_function *enter_function(const char *name, uint32_t flags, uint64_t address) {
  if (!function_table) function_table = hash_new(100, name_hash, name_compare);
  // The table and pf_name both keep this pointer, while `name` usually points into the words of
  // the current line, which the next line replaces.
  const char *key = cache_string(name);
  pragma_function *e = static_cast<pragma_function *>(hash_lookup(function_table, key));
  if (!e) {
    e = static_cast<pragma_function *>(mem_calloc(sizeof *e));
    e->pf_name = key;
    hash_insert(function_table, key, e);
  }
  e->pf_flags |= flags;
  if (flags & (PF_IOPORT | PF_INTHANDLER)) e->pf_address = address;
  return e;
}

// Applies the entry of `name` now when the function is declared already.
void apply_when_declared(const char *name) {
  symbol *sy = sym_find(cache_string(name));
  if (sy && sy->sy_declared && is_function(&sy->sy_type)) apply_pragma_function(sy, &sy->sy_type);
}

// ---------------------------------------------------------------------------
// Message states

// The number list of a warning subcommand: every number up to the first
// word that reads as 0 gets `state`.  Returns how many numbers were set.
int number_list(const std::string &list, int state, bool check_known) {
  // strtok_r writes zeros into the text it cuts, so it works on a copy.
  std::string copy = list;
  int count = 0;
  char *save = nullptr;
  for (char *w = strtok_r(copy.data(), " \t\r\n,:()", &save); w;
       w = strtok_r(nullptr, " \t\r\n,:()", &save)) {
    // Read as decimal even with a leading 0, unlike read_number: "010" is message 10. A word
    // without leading digits reads as 0 and ends the list, so "350,abc,373" sets 350 alone and
    // returns 1.
    long n = std::strtol(w, nullptr, 10);
    if (n == 0) break;
    // Counted before the checks: a list of unknown numbers gets the warning about unknown numbers,
    // and "disable" does not report a missing argument on top.
    count++;
    bool in_range = n > 0 && n <= INT_MAX;
    if (check_known && (!in_range || !alert_isKnownNumber(static_cast<int>(n)))) {
      alert_msg(msg::warning_number_used_with_pragma_warning);
      continue;
    }
    // Out of range names no message (cut to int it could name another).
    if (in_range) alert_setMessageState(static_cast<int>(n), state);
  }
  return count;
}

void warning_pragma(void) {
  const char *sub = take_word();
  if (!sub) {
    alert_msg(msg::missing_argument_to_pragma, "warning");
    return;
  }
  // The number list goes into the record as one token, its numbers joined
  // by commas: the code generator takes the token after the record letter
  // as the whole list, so "350, 373" written as it stands would leave 373
  // to be read as a pragma word of its own.
  std::vector<std::string> items;
  while (const char *w = take_word()) items.emplace_back(w);
  std::string rest = join(items, ",");
  if (std::strcmp(sub, "push") == 0) {
    alert_setMessageState(0, ALERT_STATE_PUSH);
    pragma_emit(pcode_body, "k");
  } else if (std::strcmp(sub, "pop") == 0) {
    alert_setMessageState(0, ALERT_STATE_POP);
    pragma_emit(pcode_body, "o");
  } else if (std::strcmp(sub, "disable") == 0) {
    // Tested before the record is written, so "disable" alone leaves no record. A list whose first
    // word reads as 0 passes here and is caught by the count that number_list returns.
    if (rest.empty()) {
      alert_msg(msg::missing_argument_to_pragma_warning_disable);
      return;
    }
    pragma_emit(pcode_body, "n %s", rest.c_str());
    if (number_list(rest, ALERT_STATE_HIDE, true) == 0)
      alert_msg(msg::missing_argument_to_pragma_warning_disable);
  } else if (std::strcmp(sub, "enable") == 0) {
    // Without numbers this concerns all messages at once: message number 0 goes with the clear
    // state, and the record is the bare letter "y".
    if (rest.empty()) {
      alert_setMessageState(0, ALERT_STATE_CLEAR);
      pragma_emit(pcode_body, "y");
      return;
    }
    pragma_emit(pcode_body, "y %s", rest.c_str());
    number_list(rest, ALERT_STATE_NONE, true);
  } else if (std::strcmp(sub, "error") == 0) {
    pragma_emit(pcode_body, "e %s", rest.c_str());
    // The last argument is false here and for "warning" below, so numbers that name no known
    // message are not reported; with "disable" and "enable" they are.
    number_list(rest, ALERT_STATE_PROMOTE, false);
  } else if (std::strcmp(sub, "warning") == 0) {
    pragma_emit(pcode_body, "g %s", rest.c_str());
    number_list(rest, ALERT_STATE_DEMOTE, false);
  } else {
    alert_msg(msg::unknown_pragma, sub);
  }
}

// ---------------------------------------------------------------------------
// Whole-program pragmas

void subset_check(void) {
  if (subsets_used && libnum_used) {
    alert_printf("E", "#pragma mintvg_subsets and libnum are incompatible");
    libnum_used = false;
  }
  if (subsets_used && tvg_used) {
    alert_printf("E", "#pragma mintvg_subsets and tvg are incompatible");
    tvg_used = false;
  }
}

void tvg_pragma(void) {
  const char *w = take_word();
  if (!w) {
    alert_msg(msg::missing_argument_to_pragma, "tvg");
    return;
  }
  bool on = std::strcmp(w, "on") == 0;
  if (!on && std::strcmp(w, "off") != 0) {
    alert_msg(msg::syntax_error_in_pragma, "tvg");
  } else {
    tvg_used = true;
    subset_check();
    opt_whole_program = on;
  }
  while (take_word()) alert_msg(msg::syntax_error_in_pragma, "tvg");
}

// libnum and mintvg_subsets: a number that must not be negative.
bool count_argument(const char *pragma_name, long *n) {
  // The number may be stored even when the result is false: "-3" is read into *n and then refused.
  // Callers may use *n after a true result only.
  const char *w = take_word();
  if (!w) {
    alert_msg(msg::missing_argument_to_pragma, pragma_name);
    return false;
  }
  if (!read_number(w, n) || *n < 0) {
    alert_msg(msg::syntax_error_in_pragma, pragma_name);
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Configuration words

void config_pragma(size_t name_index) {
  std::string rest = rest_after(name_index);
  drop_rest();
  vector *tokens = vec_new();
  size_t i = 0;
  auto separator = [](char c) {
    return c == '"' || c == ' ' || c == ',' || c == '\t' || c == '\r' || c == '\n' || c == '(' ||
           c == ')';
  };
  while (i < rest.size()) {
    while (i < rest.size() && separator(rest[i])) i++;
    size_t b = i;
    while (i < rest.size() && !separator(rest[i])) i++;
    // Separators at the end of the text leave i equal to b and add no token. The substring is a
    // temporary that ends with this statement, so the vector gets the cached text.
    if (i > b) vec_add(tokens, cache_string(rest.substr(b, i - b).c_str()));
  }
  // With the legacy configuration the tokens are parsed and applied here; otherwise they are
  // passed on in one record, for example "x A=B C".
  if (opt_legacy_config) {
    if (vec_size(tokens) == 0)
      alert_msg(msg::syntax_error_in_configuration_argument);
    else
      cfg_parse_pragma(tokens, cfg_set);
  } else {
    std::string text = "x";
    for (uint32_t k = 0; k < vec_size(tokens); k++) {
      text += ' ';
      text += static_cast<const char *>(vec_elementAt(tokens, k));
    }
    pragma_emit(pcode_body, "%s", text.c_str());
  }
  vec_destroy(tokens);
}

// ---------------------------------------------------------------------------
// Compatibility-mode section and interrupt pragmas

bool token_is_word(const pragma_token &t) {
  return t.pt_kind == PT_WORD || t.pt_kind == PT_DOTWORD;
}

// Accepts the words access and overlay in either order, then an optional section name, then an
// optional "= address". `kind` goes into the record as its section letter. "udata access
// mine=0x60" becomes "S u 0 1 mine @ 96": no overlay, access, and the address in decimal.
void section_pragma(char kind, size_t name_index) {
  std::string rest = rest_after(name_index);
  drop_rest();
  std::vector<pragma_token> tk;
  if (!pragma_tokens(rest.c_str(), &tk)) return;
  // The token list ends with a PT_END token and i steps over other tokens only, so tk[i] needs no
  // bounds check. Keep this in mind when adding an i++.
  size_t i = 0;
  bool access = false, overlay = false;
  while (token_is_word(tk[i]) && (tk[i].pt_wkind == PW_ACCESS || tk[i].pt_wkind == PW_OVERLAY)) {
    if (tk[i].pt_wkind == PW_ACCESS) {
      access = true;
      if (kind == 'c' || kind == 'r')
        alert_printf("E", "access attribute can't be used with a ROM section");
    } else {
      overlay = true;
    }
    i++;
  }
  if (tk[i].pt_kind != PT_END && !token_is_word(tk[i])) {
    alert_printf("E", "Syntax error in section pragma");
    return;
  }
  std::string name;
  if (token_is_word(tk[i])) {
    // token_is_word lets words with a leading dot through; this test turns them away. The message
    // shows the text from the bad word to the end of the line, found by the token's offset.
    if (!is_identifier(tk[i].pt_text.c_str())) {
      alert_printf("E", "section name in pragma (%s) not valid", rest.c_str() + tk[i].pt_offset);
      return;
    }
    name = tk[i].pt_text;
    i++;
  }
  bool has_address = false;
  long address = 0;
  if (tk[i].pt_kind == PT_EQUALS) {
    i++;
    if (!token_is_word(tk[i])) {
      alert_printf("E", "Syntax error in section pragma");
    } else {
      const char *w = tk[i].pt_text.c_str();
      errno = 0;
      char *end = nullptr;
      long v = std::strtol(w, &end, 0);
      if (end == w || errno == ERANGE || v < 0)
        alert_printf("E", "Syntax error in section pragma");
      else {
        has_address = true;
        address = v;
      }
      // The value is stepped over even when it was reported, so the end test below does not report
      // the same mistake twice.
      i++;
    }
  }
  if (tk[i].pt_kind != PT_END) {
    alert_printf("E", "Syntax error in section pragma");
    return;
  }
  // The address part is empty when none was given, which keeps "no address" apart from address 0.
  std::string at = has_address ? std::string(cache_printf(" @ %ld", address)) : std::string();
  if (pcode_out && !opt_shroud)
    std::fprintf(pcode_out, "\"%s%u %s\n", opt_lib_build ? "\"" : "", (unsigned)lex_line,
                 lex_file ? lex_file : "");
  pragma_emit(pcode_out, "S %c %d %d %s%s", kind, overlay ? 1 : 0, access ? 1 : 0, name.c_str(),
              at.c_str());
}

// The list must end with a null pointer, and the comparison minds upper and lower case.
bool in_list(const char *text, const char *const *list) {
  for (; *list; list++)
    if (std::strcmp(text, *list) == 0) return true;
  return false;
}

// Names accepted after "nosave=" for both interrupt priorities, bare or inside section(...).
const char *const nosave_anywhere[] = {"FSR0",   "TBLPTR", "TBLPTRU", "TABLAT",
                                       "PCLATH", "PCLATU", "PROD",    nullptr};
// Accepted in the form section(...) only.
const char *const nosave_in_section[] = {".tmpdata", "MATH_DATA", nullptr};
// Accepted for low-priority functions only: interrupt_pragma passes !high as `low`.
const char *const nosave_low[] = {"WREG", "BSR", "STATUS", nullptr};

// For example WREG is accepted with interruptlow and refused with interrupt, and MATH_DATA needs
// the section(...) form.
bool nosave_allowed(const std::string &name, bool in_section, bool low) {
  const char *n = name.c_str();
  if (in_list(n, nosave_anywhere)) return true;
  if (in_section && in_list(n, nosave_in_section)) return true;
  return low && in_list(n, nosave_low);
}

// The line is a function name, then in any order a temporary section name and lists that start
// with "save=" or "nosave=". A syntax error returns before anything is recorded. "interrupt isr
// tmp save=a,section("b") nosave=PROD" becomes "I 1 isr (tmp) (a) (b) (PROD) ()".
void interrupt_pragma(bool high, size_t name_index) {
  std::string rest = rest_after(name_index);
  drop_rest();
  std::vector<pragma_token> tk;
  if (!pragma_tokens(rest.c_str(), &tk)) return;
  const char *syntax = "Syntax error in interrupt pragma";
  if (!token_is_word(tk[0])) {
    alert_printf("E", "%s", syntax);
    return;
  }
  std::string function = tk[0].pt_text;
  std::string temp_section;
  bool have_temp = false;
  std::vector<std::string> save_symbols, save_sections, nosave_locations, nosave_sections;
  size_t i = 1;
  while (tk[i].pt_kind != PT_END) {
    if (!token_is_word(tk[i])) {
      alert_printf("E", "%s", syntax);
      return;
    }
    // Any word where a list could start, other than save and nosave, is the temporary section's
    // name, even access or overlay. With two such words an error is given and the later one is
    // kept.
    if (tk[i].pt_wkind != PW_SAVE && tk[i].pt_wkind != PW_NOSAVE) {
      if (have_temp) alert_printf("E", "Redfined interrupt temp section");
      temp_section = tk[i].pt_text;
      have_temp = true;
      i++;
      continue;
    }
    bool save = tk[i].pt_wkind == PW_SAVE;
    i++;
    if (tk[i].pt_kind != PT_EQUALS) {
      alert_printf("E", "%s", syntax);
      return;
    }
    i++;
    for (;;) {
      // The reference stays on the item's first token while i moves on; the token vector is not
      // changed during the loop, so it remains valid.
      const pragma_token &t = tk[i];
      // Catches an item missing after "=" or after a comma: in "save=a, nosave=PROD" the word
      // nosave stands where an item has to be.
      if (!token_is_word(t) || t.pt_wkind == PW_SAVE || t.pt_wkind == PW_NOSAVE) {
        alert_printf("E", "%s", syntax);
        return;
      }
      if (t.pt_wkind == PW_SECTION) {
        // section ( ["] name ["] )
        i++;
        if (tk[i].pt_kind != PT_LPAREN) {
          alert_printf("E", "%s", syntax);
          return;
        }
        i++;
        // Remembered because the quotes must come in pairs: section(x) and section("x") both pass,
        // section("x) does not.
        bool quoted = tk[i].pt_kind == PT_QUOTE;
        if (quoted) i++;
        if (!token_is_word(tk[i])) {
          alert_printf("E", "%s", syntax);
          return;
        }
        std::string name = tk[i].pt_text;
        i++;
        if (quoted) {
          if (tk[i].pt_kind != PT_QUOTE) {
            alert_printf("E", "%s", syntax);
            return;
          }
          i++;
        }
        if (tk[i].pt_kind != PT_RPAREN) {
          alert_printf("E", "%s", syntax);
          return;
        }
        i++;
        if (save)
          save_sections.push_back(name);
        else if (nosave_allowed(name, true, !high))
          nosave_sections.push_back(name);
        else
          alert_printf("E", "Invalid nosave location");
      } else {
        if (save)
          save_symbols.push_back(t.pt_text);
        else if (nosave_allowed(t.pt_text, false, !high))
          nosave_locations.push_back(t.pt_text);
        else
          alert_printf("E", "Invalid nosave location");
        i++;
      }
      // Without a comma the list is over, and the outer loop looks at the same token again. A
      // second "save=" list adds to the first, as the four vectors are filled across all lists.
      if (tk[i].pt_kind != PT_COMMA) break;
      i++;
    }
  }
  // Empty parts are still written as "()", so the position of a group tells what it holds.
  pragma_emit(pcode_body, "I %d %s (%s) (%s) (%s) (%s) (%s)", high ? 1 : 0, function.c_str(),
              temp_section.c_str(), join(save_symbols, ",").c_str(),
              join(save_sections, ",").c_str(), join(nosave_locations, ",").c_str(),
              join(nosave_sections, ",").c_str());
  enter_function(function.c_str(), high ? PF_INTERRUPT : (PF_INTERRUPT | PF_LOWPRIORITY), 0);
  apply_when_declared(function.c_str());
}

// ---------------------------------------------------------------------------
// Compatibility-mode names

const char *const iar_ignored[] = {
    "object_attribute", "location",     "data_alignment", "pack",           "segment",
    "section",          "bitfields",    "optimize",       "language",       "required",
    "rtmodel",          "__scanf_args", "swi_number",     "type_attribute", "weak",
    "diag_default",     "diag_error",   "diag_remark",    "diag_suppress",  "diag_warning",
    "include_alias",    nullptr};

void iar_pragma(const char *name, size_t name_index) {
  if (std::strcmp(name, "__printf_args") == 0) {
    unit_pending_printf_args = true;
    return;
  }
  // A prefix is enough, since "inline=forced" reaches here as one word. The function request is
  // honoured either way; an ending on the name or further words only bring the notice that options
  // are ignored.
  if (std::strncmp(name, "inline", 6) == 0) {
    unit_pending_inline = true;
    if (std::strlen(name) > 6 || more_words()) alert_msg(msg::pragma_options_ignored, "inline");
    return;
  }
  if (std::strcmp(name, "message") == 0) {
    // Taken from the raw text, because cutting into words would lose the blanks and commas of the
    // message.
    std::string rest = rest_after(name_index);
    size_t open = rest.find('"');
    // Without an opening quote `close` becomes npos as well, so one test below covers both a
    // missing opening and a missing closing quote.
    size_t close = open == std::string::npos ? open : rest.find('"', open + 1);
    if (close == std::string::npos)
      alert_msg(msg::syntax_error_in_pragma, "message");
    else
      alert_msg(msg::message_1439, rest.substr(open + 1, close - open - 1).c_str());
    return;
  }
  // Compared by prefix for the same reason as inline: "location=5" is one word and matches
  // "location". The notice shows the name from the list, without the argument.
  for (const char *const *p = iar_ignored; *p; p++) {
    if (std::strncmp(name, *p, std::strlen(*p)) == 0) {
      alert_msg(msg::pragma_ignored, *p);
      return;
    }
  }
  alert_msg(msg::unknown_pragma, name);
}

// ---------------------------------------------------------------------------
// One pragma

// Pragmas that need the symbol table (kept until the unit starts when
// they come from -G).
bool needs_symbols(const char *name) {
  return std::strcmp(name, "intrinsic") == 0 || std::strcmp(name, "printf_check") == 0 ||
         std::strcmp(name, "regsused") == 0 || std::strcmp(name, "callname") == 0 ||
         std::strcmp(name, "callsizes") == 0;
}

bool is_named(const char *name, const char *what) { return std::strcmp(name, what) == 0; }

// Handles the pragma whose name is word `index`; true when the line goes on
// with a further pragma.
bool one_pragma(size_t index) {
  const char *name = words[index].w_text.c_str();
  const bool iar = cmode_is(CMODE_IAR);
  const bool orlo = cmode_is(CMODE_ORLO | CMODE_ORLOE);

  if (!unit_started && needs_symbols(name)) {
    kept_pragmas.push_back(line_text.substr(words[index].w_begin));
    drop_rest();
    return false;
  }

  // 1. The foreign compiler's function pragmas.
  if (qual_fastcall16_defined) {
    if (is_named(name, "fastcall16") || is_named(name, "ioport") ||
        is_named(name, "interrupt_handler")) {
      const char *fn = take_word();
      if (!fn) {
        alert_msg(msg::missing_argument_to_pragma, name);
        return false;
      }
      std::string function = fn;
      // Cuts the name at a semicolon: "isr;" gives "isr". Without one, find returns npos and the
      // whole word stays. A word that starts with a semicolon leaves nothing and is reported as
      // missing.
      if (is_named(name, "interrupt_handler")) function = function.substr(0, function.find(';'));
      if (function.empty()) {
        alert_msg(msg::missing_argument_to_pragma, name);
        return false;
      }
      // The address is optional and counts as 0 when left out.
      const char *aw = take_word();
      uint64_t address = aw ? std::strtoull(aw, nullptr, 0) : 0;
      drop_rest();
      if (is_named(name, "fastcall16")) {
        enter_function(function.c_str(), PF_FASTCALL, 0);
        apply_when_declared(function.c_str());
      } else if (is_named(name, "ioport")) {
        enter_function(function.c_str(), PF_IOPORT, address);
      } else {
        enter_function(function.c_str(), PF_INTHANDLER, address);
        apply_when_declared(function.c_str());
      }
      return false;
    }
    // Accepted without effect; the words after it are dropped with it.
    if (is_named(name, "abs_address") || is_named(name, "end_abs_address")) {
      drop_rest();
      return false;
    }
  }

  // 2. Message states.
  if (is_named(name, "warning")) {
    warning_pragma();
    return false;
  }

  // 3.-8. Code-generator hints and parser flags.
  if (is_named(name, "pack") && !iar) {
    long n;
    const char *w = take_word();
    if (w && (std::strcmp(w, "push") == 0 || std::strcmp(w, "pop") == 0)) {
      // "pack(push)", "pack(push, n)" and "pack(pop)": structure members
      // are never padded, whatever packing is in force, so only the
      // number of a push is passed on.
      bool push = std::strcmp(w, "push") == 0;
      if (push && more_words() && read_number(words[cursor].w_text.c_str(), &n)) {
        cursor++;
        pragma_emit(pcode_body, "p %ld", n);
      }
    } else if (!w || !read_number(w, &n)) {
      alert_msg(msg::missing_number_after_pragma_pack);
    } else {
      pragma_emit(pcode_body, "p %ld", n);
    }
    return true;
  }
  if (is_named(name, "return_offset")) {
    long n;
    const char *w = take_word();
    if (!w || !read_number(w, &n))
      alert_msg(msg::missing_number_after_pragma_return_offset);
    else
      pragma_emit(pcode_body, "r %ld", n);
    return true;
  }
  if (is_named(name, "interrupt_level")) {
    int count = 0;
    long n;
    while (more_words() && read_number(words[cursor].w_text.c_str(), &n)) {
      cursor++;
      count++;
      if (n > 7) alert_msg(msg::interrupt_level_should_be_0_to);
      pragma_emit(pcode_body, "l %ld", n);
    }
    if (count == 0) alert_msg(msg::missing_number_after_pragma_interrupt_level);
    return true;
  }
  if (is_named(name, "regarg") || is_named(name, "noregarg")) {
    sym_regarg = is_named(name, "regarg");
    return true;
  }
  if (is_named(name, "jis") || is_named(name, "nojis")) {
    lex_double_byte = is_named(name, "jis");
    return true;
  }
  if (is_named(name, "strings")) {
    lex_strings_pragma(take_word());
    return true;
  }

  // 9.-11. Function lists, register lists, switch strategy.
  if (is_named(name, "regsused")) {
    pragma_function_list("u", ",", name);
    return true;
  }
  if (is_named(name, "callname")) {
    pragma_function_list("c", " ", name);
    return true;
  }
  if (is_named(name, "callsizes")) {
    pragma_function_list("a", " ", name);
    return true;
  }
  if (is_named(name, "varregs")) {
    std::vector<std::string> items;
    while (const char *w = take_word()) items.emplace_back(w);
    // An empty list is written as a lone comma, so the record still has a token behind its letter.
    pragma_emit(pcode_body, "v %s", items.empty() ? "," : join(items, ",").c_str());
    return true;
  }
  if (is_named(name, "switch")) {
    const char *w = take_word();
    if (!w)
      alert_msg(msg::missing_argument_to_pragma_switch);
    else
      pragma_emit(pcode_body, "w %s", w);
    return true;
  }

  // 12.-15. Psects, address qualifiers, stacks, target settings.
  if (is_named(name, "text") || is_named(name, "psect")) {
    // Both names use the record letter "s" but not the same stream: text goes to the output in the
    // form "text=NAME", psect to the body as written.
    const char *w = take_word();
    if (!w)
      alert_msg(msg::missing_argument_to_pragma_psect);
    else if (is_named(name, "text"))
      pragma_emit(pcode_out, "s text=%s", w);
    else
      pragma_emit(pcode_body, "s %s", w);
    return true;
  }
  if (is_named(name, "addrqual")) {
    const char *w = take_word();
    if (!w) {
      alert_msg(msg::missing_argument_to_pragma, name);
      return true;
    }
    if (!is_named(w, "ignore") && !is_named(w, "request") && !is_named(w, "require") &&
        !is_named(w, "reject"))
      alert_msg(msg::syntax_error_in_pragma, name);
    pragma_emit(pcode_out, "addrqual %s", w);
    return true;
  }
  if (is_named(name, "stack_size")) {
    // The code generator splits NAME and value at a comma or parenthesis
    // inside the record's token, so the word runs to the next blank here.
    if (!more_words()) {
      alert_msg(msg::missing_number_to_pragma_stack_size);
      return true;
    }
    size_t b = words[cursor].w_begin, e = b;
    while (e < line_text.size() && line_text[e] != ' ' && line_text[e] != '\t' &&
           line_text[e] != '\r' && line_text[e] != '\n')
      e++;
    while (more_words() && words[cursor].w_begin < e) cursor++;
    pragma_emit(pcode_out, "b %s", line_text.substr(b, e - b).c_str());
    return true;
  }
  if (is_named(name, "zv")) {
    std::vector<std::string> items;
    while (const char *w = take_word()) items.emplace_back(w);
    if (items.empty())
      alert_msg(msg::syntax_error_in_pragma, name);
    else
      pragma_emit(pcode_out, "z %s", join(items, " ").c_str());
    return true;
  }

  // 16.-18. Symbol flags.
  if (is_named(name, "intrinsic")) {
    const char *w = take_word();
    if (!w) {
      alert_msg(msg::missing_name_after_pragma_intrinsic);
      return true;
    }
    // A name without a symbol is passed over without a message.
    symbol *sy = sym_lookup(cache_string(w));
    if (sy) sy->sy_flags |= INTRINSIC;
    return true;
  }
  // In the IAR dialect the name falls through to iar_pragma, which gives it another meaning.
  if (is_named(name, "inline") && !iar) {
    const char *w = take_word();
    if (!w) {
      alert_msg(msg::missing_name_after_pragma_inline);
      return true;
    }
    enter_function(w, PF_INLINE, 0);
    apply_when_declared(w);
    return true;
  }
  if (is_named(name, "printf_check")) {
    const char *w = take_word();
    if (!w) {
      alert_msg(msg::missing_name_after_pragma_printf_check);
      return true;
    }
    symbol *sy = sym_lookup(cache_string(w));
    const char *q = take_word();
    uint64_t bits = 0;
    if (q) {
      bits = qualifier_lookup(q);
      if (!bits) alert_msg(msg::unrecognized_qualifier_name_after_printf_check);
    }
    if (sy) {
      sy->sy_flags |= PRINTFCHECK;
      sy->sy_printfqual |= bits;
    }
    return true;
  }

  // 19. Configuration words.
  if (is_named(name, "config") && cfg_load_enabled()) {
    config_pragma(index);
    return true;
  }

  // 20.-23. Whole-program generation.
  if (is_named(name, "tvg")) {
    tvg_pragma();
    return true;
  }
  if (is_named(name, "dump")) {
    const char *a = take_word();
    const char *b = take_word();
    if (!a || !b)
      alert_msg(msg::missing_argument_to_pragma, name);
    else
      pragma_emit(pcode_body, "d %s %s", a, b);
    return true;
  }
  if (is_named(name, "libnum")) {
    long n;
    if (count_argument(name, &n)) {
      libnum_used = true;
      subset_check();
      pragma_emit(pcode_body, "libnum %ld", n);
    }
    return true;
  }
  if (is_named(name, "mintvg_subsets")) {
    long n;
    if (count_argument(name, &n)) {
      subsets_used = true;
      subset_check();
      pragma_emit(pcode_body, "mintvg_subsets %ld", n);
      // "mintvg_subsets 0" turns whole-program generation on; any larger number turns it off.
      opt_whole_program = n == 0;
    }
    return true;
  }

  // 24. The older KOR18 compiler's pragmas.
  if (orlo) {
    if (is_named(name, "varlocate") || is_named(name, "tmpdata")) {
      alert_msgOnce(msg::pragma_ignored, name);
      return false;
    }
    if (is_named(name, "code")) {
      section_pragma('c', index);
      return true;
    }
    if (is_named(name, "romdata")) {
      section_pragma('r', index);
      return true;
    }
    if (is_named(name, "udata")) {
      section_pragma('u', index);
      return true;
    }
    if (is_named(name, "idata")) {
      section_pragma('i', index);
      return true;
    }
    if (is_named(name, "interrupt") || is_named(name, "interruptlow")) {
      // The longer name, interruptlow, makes the second comparison false and so selects low
      // priority.
      interrupt_pragma(is_named(name, "interrupt"), index);
      return true;
    }
    alert_msg(msg::unknown_pragma, name);
    return false;
  }

  // 25. The IAR dialect's pragmas.
  if (iar) {
    iar_pragma(name, index);
    return false;
  }

  // 26.
  alert_msg(msg::unknown_pragma, name);
  return false;
}

}  // namespace

// ---------------------------------------------------------------------------
// Interface

pragma_function *pragma_function_find(const char *name) {
  if (!function_table || !name) return nullptr;
  return static_cast<pragma_function *>(hash_lookup(function_table, name));
}

// Turns the flags gathered for the symbol's name into qualifiers on tp. It does nothing for a
// nameless symbol, a name without an entry or a type that is not a function. "interruptlow isr"
// sets PF_INTERRUPT and PF_LOWPRIORITY, so isr's type gets the interrupt bits and low_priority.
void apply_pragma_function(symbol *sy, type_record *tp) {
  if (!sy || !tp || !sy->sy_name || !sy->sy_name[0]) return;
  pragma_function *e = pragma_function_find(sy->sy_name);
  if (!e || !is_function(tp)) return;
  uint64_t bits = 0;
  bool placed = false;
  uint64_t address = 0;
  if (e->pf_flags & PF_FASTCALL) bits |= qualifier_lookup("__fastcall16");
  if (e->pf_flags & PF_INTHANDLER) {
    bits |= qual_interrupt_bits;
    // Address 0 means that the handler was given none, so it is not placed. An ioport function
    // below is placed even at 0.
    if (e->pf_address != 0) {
      placed = true;
      address = e->pf_address;
    }
  }
  if (e->pf_flags & PF_INLINE) bits |= qualifier_lookup("inline");
  if (e->pf_flags & PF_INTERRUPT) {
    bits |= qual_interrupt_bits;
    if (e->pf_flags & PF_LOWPRIORITY) bits |= qualifier_lookup("low_priority");
  }
  if (e->pf_flags & PF_IOPORT) {
    bits |= qualifier_lookup("__ioport");
    placed = true;
    address = e->pf_address;
  }
  if (bits) qualify_function_type(tp, bits);
  if (placed) {
    sy->sy_pragma = static_cast<uint32_t>(address);
    sy->sy_flags |= NOWARN;
  }
}

// Cuts the text into words and single punctuation marks and closes the list with PT_END, after an
// error too, so callers can step through it without a bounds check. save=PROD,section("x") gives
// word, equals, word, comma, word, left bracket, quote, word, quote, right bracket and the end.
bool pragma_tokens(const char *text, std::vector<pragma_token> *tokens) {
  tokens->clear();
  const char *p = text ? text : "";
  const char *start = p;
  bool ok = true;
  while (*p) {
    char c = *p;
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      p++;
      continue;
    }
    // The offset lets a message show the source text from this token on.
    pragma_token t{PT_END, PW_OTHER, std::string(), static_cast<size_t>(p - start)};
    if (std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.') {
      const char *b = p;
      while (std::isalnum(static_cast<unsigned char>(*p)) || *p == '_' || *p == '.') p++;
      t.pt_text.assign(b, static_cast<size_t>(p - b));
      // Only a leading dot makes a PT_DOTWORD; a dot further on stays inside an ordinary word.
      t.pt_kind = t.pt_text[0] == '.' ? PT_DOTWORD : PT_WORD;
      // The index of the match is stored as pt_wkind, so the order here must agree with the values
      // of the PW_ constants. Other words keep PW_OTHER, and so does "SAVE", as the comparison
      // minds case.
      static const char *const kinds[] = {"save", "nosave", "section", "access", "overlay"};
      for (int k = 0; k < 5; k++)
        if (t.pt_text == kinds[k]) t.pt_wkind = k;
      tokens->push_back(t);
      continue;
    }
    switch (c) {
      case '(':
        t.pt_kind = PT_LPAREN;
        break;
      case ')':
        t.pt_kind = PT_RPAREN;
        break;
      case '=':
        t.pt_kind = PT_EQUALS;
        break;
      case '"':
        t.pt_kind = PT_QUOTE;
        break;
      case ',':
        t.pt_kind = PT_COMMA;
        break;
      default:
        alert_printf("E", "lexical error in pragma");
        ok = false;
        break;
    }
    // p stays on the refused character, so the closing token's offset points at it.
    if (!ok) break;
    t.pt_text.assign(1, c);
    tokens->push_back(t);
    p++;
  }
  tokens->push_back(pragma_token{PT_END, PW_OTHER, std::string(), static_cast<size_t>(p - start)});
  return ok;
}

bool is_identifier(const char *text) {
  if (!text || !*text) return false;
  if (text[0] == '_') return true;
  if (!std::isalpha(static_cast<unsigned char>(text[0]))) return false;
  for (const char *p = text + 1; *p; p++)
    if (!std::isalnum(static_cast<unsigned char>(*p)) && *p != '_') return false;
  return true;
}

void pragma_function_list(const char *letter, const char *separator, const char *pragma_name) {
  const char *w = take_word();
  if (!w) {
    alert_msg(msg::missing_argument_to_pragma, pragma_name);
    return;
  }
  const char *fname = cache_string(w);
  symbol *sy = sym_lookup(fname);
  if (!sy || !is_function(&sy->sy_type)) {
    alert_msg(msg::undefined, "function", fname);
    drop_rest();
    return;
  }
  // The record below names the function, so its declaration has to come first in the finished
  // file. The output stream ends up ahead of the body, and WRITTEN keeps the declaration from
  // being written twice.
  if (!(sy->sy_flags & WRITTEN)) emit_var(sy, pcode_out);
  // The function as its declaration record names it ("_" and the C name;
  // the serial number of a static function under --shroud).
  std::string text = std::string(letter) + " " + symbol_name(sy) + " ";
  bool first = true;
  while (const char *item = take_word()) {
    // The text already ends with a blank, so the first item gets no separator: "regsused f a b"
    // gives "u _f a,b".
    std::string add = first ? std::string(item) : std::string(separator) + item;
    first = false;
    if (text.size() + add.size() >= 254) {
      drop_rest();
      break;
    }
    text += add;
  }
  pragma_emit(pcode_body, "%s", text.c_str());
}

// The text is formatted at once, even when the record is only kept, because the arguments may
// point into words that are gone by the time it is replayed.
void pragma_emit(FILE *stream, const char *format, ...) {
  va_list args;
  va_start(args, format);
  const char *text = cache_vprintf(format, args);
  va_end(args);
  keep_or_emit(stream, text);
}

void parse_pragma(const char *text) {
  // A pragma line may come while another one is being handled (a -G text
  // kept until the unit starts): the state of the outer line is kept.
  std::string saved_text = line_text;
  std::vector<pragma_word> saved_words = words;
  size_t saved_cursor = cursor;

  line_text = text ? text : "";
  cut_words(line_text);
  while (more_words()) {
    // The cursor moves past the name before the handler runs, so take_word finds the first
    // argument. It also means that each round uses at least one word and the loop comes to an end.
    size_t index = cursor++;
    if (!one_pragma(index)) break;
  }

  // The handler of the outer line goes on with its own words and cursor from here. For an
  // outermost call this puts back the state from before the line.
  line_text = saved_text;
  words = saved_words;
  cursor = saved_cursor;
}

// From this call on the lexer's handler pointer leads to parse_pragma.
void pragma_install(void) { lex_pragma_handler = parse_pragma; }

void pragma_start_unit(void) {
  unit_started = true;
  for (const std::string &r : kept_records) emit_pragma(pcode_out, "%s", r.c_str());
  kept_records.clear();
  std::vector<std::string> pending;
  // The loop runs over its own copy, so kept_pragmas is empty before the first replayed line is
  // parsed and cannot change under the iteration.
  pending.swap(kept_pragmas);
  for (const std::string &p : pending) parse_pragma(p.c_str());
}

void pragma_reset(void) {
  if (function_table) {
    vector *entries = hash_values(function_table);
    // The entries are collected and freed while the table still exists, since it holds the only
    // pointers to them. Their names come from the string cache and are not freed here.
    for (uint32_t i = 0; i < vec_size(entries); i++) std::free(vec_elementAt(entries, i));
    vec_destroy(entries);
    hash_destroy(function_table);
    function_table = nullptr;
  }
  libnum_used = tvg_used = subsets_used = false;
  unit_started = false;
  kept_records.clear();
  kept_pragmas.clear();
  line_text.clear();
  words.clear();
  cursor = 0;
}
