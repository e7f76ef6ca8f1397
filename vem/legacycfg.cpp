// legacycfg: configuration words from "#pragma config", the legacy
// configuration statement, initialised registers and the macro map.
#include "legacycfg.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "alert.h"
#include "cfgdata.h"
#include "consteval.h"
#include "exprparse.h"
#include "funcbody.h"
#include "hash.h"
#include "lexer.h"
#include "msgids.h"
#include "pcode.h"
#include "pragma.h"
#include "stringcache.h"
#include "symtab.h"
#include "tree.h"
#include "types.h"
#include "unit.h"
#include "vector.h"
#include "zvdebug.h"

namespace {

// ---------------------------------------------------------------------------
// Macro map: macro name -> chain of (setting, value) pairs, the pair read
// last first.  A macro that stands for nothing holds the empty marker.

struct map_pair {
  // Both texts come from the string cache, so freeing a pair does not free them.
  const char *mp_setting;
  const char *mp_value;
  map_pair *mp_next;
};

// Recognised by its address. It separates a known macro without settings from an unknown one,
// whose lookup gives NULL, and it is static, so it must not be deleted.
map_pair empty_marker = {nullptr, nullptr, nullptr};
hash_table *macro_map = nullptr;
// Set by the first cfgmap_read with a file; later calls do nothing until legacycfg_reset.
bool map_read = false;

// ---------------------------------------------------------------------------
// Handler table: macro name and family word -> handler.

struct legacy_handler {
  // Macro name and family word run together without a separator, as legacy_config builds its
  // lookup key.
  const char *lh_key;
  void (*lh_run)(void);
};

hash_table *handler_table = nullptr;

// The string argument of a handler; false (318, arguments skipped) when
// the next token is no string.
bool read_string(std::string *s) {
  int t = next_token();
  if (t != TK_STRING) {
    alert_msg(msg::string_expected);
    lex_push_back(t);
    skip_to_close();
    return false;
  }
  // The text is copied by length, then the lexer's buffer is freed and its pointer cleared so that
  // it cannot be used or freed again.
  s->assign(lex_str ? lex_str : "", lex_strlen);
  std::free(lex_str);
  lex_str = nullptr;
  return true;
}

// A constant argument; false (236, arguments skipped) when it is none.
bool read_constant(int64_t *v) {
  // EXPR_ARG makes the "," after the argument end the expression, which leaves it for read_comma.
  tree_node *t = expr_parseMode(EXPR_ARG);
  bool ok = t && is_const(t) && fold_int(t, v);
  tree_free(t);
  if (!ok) {
    alert_msg(msg::simple_integer_expression_required);
    skip_to_close();
  }
  return ok;
}

// The "," between two arguments; false (372, arguments skipped) without.
bool read_comma(void) {
  int t = next_token();
  if (t == OP_ARGLINK) return true;
  alert_msg(msg::expected_372);
  lex_push_back(t);
  skip_to_close();
  return false;
}

const char *hex_text(uint64_t v) { return cache_printf("0x%lX", static_cast<unsigned long>(v)); }

// A register with settings gets one record per programmed setting; one without settings is written
// as a whole value.
void write_register_records(cfg_register *reg) {
  if (cfg_setting_count(reg) > 0)
    cfg_write_register_settings(reg);
  else
    cfg_write_register(reg);
}

// ---------------------------------------------------------------------------
// Handlers

// __IDLOC7: up to four values of 7 bits.
void config_idloc7(void) {
  for (unsigned i = 0; i < 4; i++) {
    int64_t v;
    if (!read_constant(&v)) return;
    // Only the low seven bits are kept: 200 becomes 72 and is passed on as 0x48.
    cfg_set(cache_printf("IDLOC%u", i), hex_text(static_cast<uint64_t>(v) & 127));
    // After the fourth value nothing more is read; config_statement checks that a ")" follows.
    if (i == 3) return;
    int t = next_token();
    // Fewer than four values are allowed. The ")" goes back because config_statement consumes it.
    if (t == OP_RPAREN) {
      lex_push_back(t);
      return;
    }
    if (t != OP_ARGLINK) {
      alert_msg(msg::expected_372);
      lex_push_back(t);
      skip_to_close();
      return;
    }
  }
}

// __IDLOC: one nibble per ID location, as a string of hexadecimal digits.
void config_idloc(void) {
  std::string s;
  if (!read_string(&s)) return;
  // The position of a digit selects its location: "1A" sets IDLOC0 to 0x1 and IDLOC1 to 0xA. A
  // wrong character is reported and its location set to 0, so later digits keep their places.
  for (size_t i = 0; i < s.size(); i++) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    const char *name = cache_printf("IDLOC%u", static_cast<unsigned>(i));
    if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')) {
      cfg_set(name, cache_printf("0x%c", c));
    } else {
      alert_msg(msg::is_not_a_valid_nibble_use, c);
      cfg_set(name, "0");
    }
  }
}

void word_not_found(int64_t n) {
  alert_printf("0", "Can't find config word %ld used in in __PROG_CONFIG()", static_cast<long>(n));
}

// __PROG_CONFIG of the mid-range family: word n as a whole.
void config_prog_config_mid(void) {
  int64_t n, v;
  // The first reader that fails has already reported the error and skipped the arguments, so
  // returning is enough.
  if (!read_constant(&n) || !read_comma() || !read_constant(&v)) return;
  const char *name = cache_printf("CONFIG%ld", static_cast<long>(n));
  // Word 1 may also go by the plain name CONFIG; other numbers have no such fallback.
  if (!cfg_find_register_by_name(name) && n == 1) name = "CONFIG";
  if (!cfg_find_register_by_name(name)) {
    word_not_found(n);
    return;
  }
  cfg_set(name, hex_text(static_cast<uint64_t>(v)));
}

// __PROG_CONFIG of the KOR18 family: a 16-bit value over the byte-wide
// words CONFIGnL and CONFIGnH.
void config_prog_config_18(void) {
  int64_t n, v;
  if (!read_constant(&n) || !read_comma() || !read_constant(&v)) return;
  const char *whole = cache_printf("CONFIG%ld", static_cast<long>(n));
  const char *low = cache_printf("%sL", whole);
  const char *high = cache_printf("%sH", whole);
  uint64_t u = static_cast<uint64_t>(v);
  // With both halves present, 0x1234 puts 0x34 in the L word and 0x12 in the H word. The undivided
  // name is tried only when neither half exists, and then receives the low byte.
  if (cfg_find_register_by_name(low)) {
    cfg_set(low, hex_text(u & 0xFF));
    if (cfg_find_register_by_name(high)) cfg_set(high, hex_text((u >> 8) & 0xFF));
  } else if (cfg_find_register_by_name(high)) {
    cfg_set(high, hex_text((u >> 8) & 0xFF));
  } else if (cfg_find_register_by_name(whole)) {
    cfg_set(whole, hex_text(u & 0xFF));
  } else {
    word_not_found(n);
  }
}

// A text that reads completely as a C number.
bool whole_number(const char *w) {
  if (!*w) return false;
  char *end = nullptr;
  // Base 0 accepts decimal, octal and 0x forms: 0x3FFF reads completely, 12ab stops at the "a".
  // The result only selects the message for an unknown word.
  std::strtoull(w, &end, 0);
  return end != w && *end == '\0';
}

// __CONFIG: macro names joined by "&", each looked up in the macro map.
void config_macro_words(void) {
  std::string s;
  if (!read_string(&s)) return;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && (s[i] == '&' || s[i] == ' ' || s[i] == '\t')) i++;
    size_t b = i;
    while (i < s.size() && s[i] != '&' && s[i] != ' ' && s[i] != '\t') i++;
    // An empty word arises when separators end the string; the loop condition then finishes the
    // scan.
    if (i == b) continue;
    const char *word = cache_string(s.substr(b, i - b).c_str());
    // Without a macro map every word counts as unknown. The error does not stop the loop, so the
    // remaining words are still handled.
    map_pair *chain = macro_map ? static_cast<map_pair *>(hash_lookup(macro_map, word)) : nullptr;
    if (!chain) {
      if (whole_number(word))
        alert_printf("E",
                     "Cannot use literal values (%s) with __CONFIG(), use __PROG_CONFIG() instead",
                     word);
      else
        alert_printf("E", "Unknown macro (%s) used in __CONFIG()", word);
      continue;
    }
    // The marker has to be caught before the walk, which would otherwise pass its NULL names to
    // cfg_set.
    if (chain == &empty_marker) continue;
    // The chain runs from the newest pair to the oldest, so the pair read first is applied last.
    for (map_pair *p = chain; p; p = p->mp_next) cfg_set(p->mp_setting, p->mp_value);
  }
}

const legacy_handler handlers[] = {
    {"__CONFIGkor18", config_macro_words},
    {"__CONFIGkor", config_macro_words},
    {"__PROG_CONFIGkor18", config_prog_config_18},
    {"__PROG_CONFIGkor", config_prog_config_mid},
    {"__IDLOCkor18", config_idloc},
    {"__IDLOCkor", config_idloc},
    {"__IDLOC7kor", config_idloc7},
};

void free_map_pairs(void) {
  if (!macro_map) return;
  vector *chains = hash_values(macro_map);
  for (uint32_t i = 0; i < vec_size(chains); i++) {
    map_pair *p = static_cast<map_pair *>(vec_elementAt(chains, i));
    // The walk must stop at the static marker, and the next pointer is saved before its pair is
    // deleted.
    while (p && p != &empty_marker) {
      map_pair *next = p->mp_next;
      delete p;
      p = next;
    }
  }
  vec_destroy(chains);
}

std::string trimmed(const std::string &s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r' || s[b] == '\n' || s[b] == '\f' ||
                   s[b] == '\v'))
    b++;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r' || s[e - 1] == '\n' ||
                   s[e - 1] == '\f' || s[e - 1] == '\v'))
    e--;
  return s.substr(b, e - b);
}

}  // namespace

// ---------------------------------------------------------------------------
// Interface

void legacy_config(const char *macro, const char *family) {
  if (!handler_table) {
    handler_table = hash_new(7, hash_string, hash_stringCompare);
    // The table keeps the address of the entry, so h must be a reference into the static array and
    // not a loop copy.
    for (const legacy_handler &h : handlers) hash_insert(handler_table, h.lh_key, &h);
  }
  const char *key = cache_concat(macro ? macro : "", family ? family : "");
  const legacy_handler *h = static_cast<const legacy_handler *>(hash_lookup(handler_table, key));
  if (!h) {
    alert_printf("E", "Unknown config statement (%s, %s)", macro ? macro : "",
                 family ? family : "");
    // The caller expects the closing ")" as the next token, even after an unknown macro or family.
    skip_to_close();
    return;
  }
  h->lh_run();
}

void cfg_set(const char *name, const char *value) {
  // The configuration data must be ready before a name is looked up.
  DB_ASSERT(cfg_is_ready());
  // Register names take precedence over setting names. A register takes the value as a whole;
  // otherwise name and value are programmed as a setting, and a record is written only on success.
  if (cfg_register *reg = cfg_find_register_by_name(name)) {
    if (cfg_program_register_text(reg, value)) write_register_records(reg);
    return;
  }
  if (cfg_setting *s = cfg_program(name, value)) cfg_write_value(s);
}

void cfg_init_variable(symbol *sy, const tree_node *init) {
  if (!sy || !init) return;
  // The register is named by the object's C name (its p-code name without
  // the leading "_"), not by the p-code name itself: --shroud writes static
  // objects by serial number, and that must not change the configuration.
  if ((sy->sy_flags & FAKENAME) || !sy->sy_name || !sy->sy_name[0]) return;
  cfg_register *reg = cfg_find_register_by_name(sy->sy_name);
  // Automatic objects and non-scalars never program a register, even when their name matches one.
  if (!reg || sy->sy_sclass == AUTO || !is_scalar(&sy->sy_type)) return;
  int64_t v;
  // An initialiser that does not fold to an integer is passed over without a message.
  if (!is_const(init) || !fold_int(init, &v)) return;
  if (cfg_program_register(reg, static_cast<uint64_t>(v))) write_register_records(reg);
}

void cfgmap_read(FILE *file) {
  if (map_read || !file) return;
  map_read = true;
  if (!macro_map) macro_map = hash_new(233, hash_string, hash_stringCompare);
  char buf[512];
  while (std::fgets(buf, sizeof buf, file)) {
    size_t n = std::strlen(buf);
    // A missing newline before the end of the file means the buffer was full after 511 characters.
    // Without dropping the rest, the next fgets would take it for a new map line.
    if (n > 0 && buf[n - 1] != '\n' && !std::feof(file)) {
      // Longer than a map line may be: the rest of it is dropped.
      int c;
      while ((c = std::fgetc(file)) != EOF && c != '\n') {}
    }
    std::string line = trimmed(buf);
    if (line.empty() || line[0] == '#') continue;
    // MACRO, SETTING and VALUE, separated by ":" or "=".
    std::vector<std::string> parts;
    size_t b = 0;
    // The loop runs one step past the last character to store the final piece. "FOO:WDT=OFF" is
    // cut at 3, 7 and 11 into FOO, WDT and OFF.
    for (size_t i = 0; i <= line.size(); i++) {
      if (i == line.size() || line[i] == ':' || line[i] == '=') {
        parts.push_back(trimmed(line.substr(b, i - b)));
        b = i + 1;
      }
    }
    if (parts[0].empty()) continue;
    const char *macro = cache_string(parts[0].c_str());
    map_pair *chain = static_cast<map_pair *>(hash_lookup(macro_map, macro));
    bool more = false;
    // True if some piece after the macro name has text, so "FOO:=" still stands for nothing. It
    // also guarantees that parts[1] exists below.
    for (size_t i = 1; i < parts.size(); i++) more = more || !parts[i].empty();
    if (!more) {
      // Pairs read earlier for the same macro are kept; the marker is stored only for a new name.
      if (!chain) hash_insert(macro_map, macro, &empty_marker);
      continue;
    }
    if (parts[1].empty()) {
      alert_printf("E", "macro (%s) mapping missing pragma config setting", macro);
      continue;
    }
    if (parts.size() < 3 || parts[2].empty()) {
      alert_printf("E", "macro (%s) mapping missing pragma config value", macro);
      continue;
    }
    // The new pair goes in front of the old chain. A marker is replaced by NULL, so a chain with
    // pairs always ends in NULL.
    map_pair *p = new map_pair{cache_string(parts[1].c_str()), cache_string(parts[2].c_str()),
                               chain == &empty_marker ? nullptr : chain};
    hash_replace(macro_map, macro, p);
  }
}

void cfg_write_register(cfg_register *reg) {
  // The written flag prevents a second record for the same register while it stays set.
  if (!reg || reg->state != CFG_PROGRAMMED || reg->written) return;
  pragma_emit(pcode_body, "x %s=0x%lX", cfg_get_register_name(reg),
              static_cast<unsigned long>(reg->value));
  reg->written = 1;
}

void cfg_write_register_settings(cfg_register *reg) {
  vector *settings = reg ? cfg_register_settings(reg) : nullptr;
  for (uint32_t i = 0; settings && i < vec_size(settings); i++)
    cfg_write_value(static_cast<cfg_setting *>(vec_elementAt(settings, i)));
}

void cfg_write_value(cfg_setting *setting) {
  if (!setting || setting->flag) return;
  // The how field tells which member of cur holds the value, so it must be tested before either is
  // read.
  if (setting->how == CFG_BYNAME)
    pragma_emit(pcode_body, "x %s=%s", cfg_get_setting_name(setting),
                cfg_get_value_name(setting->cur.value));
  else if (setting->how == CFG_LITERAL)
    pragma_emit(pcode_body, "x %s=0x%lX", cfg_get_setting_name(setting),
                static_cast<unsigned long>(setting->cur.literal));
  else
    return;  // not programmed: its record comes when it is
  // Reached only after a record was emitted; an unprogrammed setting keeps its flag clear and can
  // be written later.
  setting->flag = 1;
}

void legacycfg_install(void) {
  // From here on config_statement passes its arguments to legacy_config instead of skipping them.
  legacy_config_handler = legacy_config;
  unit_cfg_init_hook = cfg_init_variable;
}

void legacycfg_reset(void) {
  // The pairs are found through the table, so they must be freed before it is destroyed.
  free_map_pairs();
  if (macro_map) {
    hash_destroy(macro_map);
    macro_map = nullptr;
  }
  // The entries are static, so only the table goes; the next legacy_config call builds it again.
  if (handler_table) {
    hash_destroy(handler_table);
    handler_table = nullptr;
  }
  map_read = false;
}
