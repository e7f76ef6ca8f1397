// Configuration data: reading the device's configuration data file into the
// register/setting/value model, queries, and the programming of settings and
// whole words with the conditional (CMSG) messages.
#include "cfgdata.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "alert.h"
#include "hash.h"
#include "stringcache.h"
#include "vector.h"

// While this is null no query opens a file, but data can still arrive through a direct call of
// cfg_read_file.
const char *cfg_filename = nullptr;

// Also switched on for a moment by add_cmsg in the middle of a read, so that its lookups work on
// the partly built model.
static bool is_ready = false;
static bool load_enabled = true;
// Conditional messages stay off until cfg_ignore_cmsgs is called with 0.
static bool cmsgs_silenced = true;
static vector *registers = nullptr;  // cfg_register in file order
// One position shared by all callers of cfg_next_register, so two iterations cannot be
// interleaved.
static uint32_t register_pos = 0;    // iteration position
static hash_table *by_address = nullptr;
static hash_table *by_name = nullptr;  // made when some CWORD has names
// Each entry points to settings and values owned by the registers, so it must not outlive them.
static vector *cmsgs = nullptr;        // cfg_cmsg

// ---------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------

static void free_value(cfg_value *v) {
  // The texts come from the string cache; only the vector that lists them is released.
  vec_destroy(v->names);
  delete v;
}

// A setting that had no CVALUE line still has null `values` and `values_tab` here, since both are
// made with the first value.
static void free_setting(cfg_setting *s) {
  for (uint32_t i = 0; i < vec_size(s->values); i++)
    free_value(static_cast<cfg_value *>(vec_elementAt(s->values, i)));
  vec_destroy(s->values);
  hash_destroy(s->values_tab);
  vec_destroy(s->names);
  delete s;
}

static void free_register(cfg_register *r) {
  for (uint32_t i = 0; i < vec_size(r->settings); i++)
    free_setting(static_cast<cfg_setting *>(vec_elementAt(r->settings, i)));
  vec_destroy(r->settings);
  hash_destroy(r->settings_tab);
  vec_destroy(r->names);
  delete r;
}

// Ends the life of every register, setting and value pointer handed out earlier. The statics are
// set to null so that the next read builds new containers.
static void free_all(void) {
  for (uint32_t i = 0; i < vec_size(registers); i++)
    free_register(static_cast<cfg_register *>(vec_elementAt(registers, i)));
  vec_destroy(registers);
  registers = nullptr;
  hash_destroy(by_address);
  by_address = nullptr;
  hash_destroy(by_name);
  by_name = nullptr;
  // The conditional messages refer to the settings just freed.
  for (uint32_t i = 0; i < vec_size(cmsgs); i++) {
    cfg_cmsg *m = static_cast<cfg_cmsg *>(vec_elementAt(cmsgs, i));
    vec_destroy(m->settings);
    vec_destroy(m->values);
    delete m;
  }
  vec_destroy(cmsgs);
  cmsgs = nullptr;
  register_pos = 0;
}

// The address itself serves as the key; the pointer is never dereferenced.
static const void *addr_key(uint64_t address) {
  return reinterpret_cast<const void *>(static_cast<uintptr_t>(address));
}

// ---------------------------------------------------------------------------
// Setting up and loading
// ---------------------------------------------------------------------------

void cfg_init(const char *path) {
  // Drops the old model at once but reads nothing: the first query after this loads the new file
  // through ensure_loaded.
  free_all();
  is_ready = false;
  cfg_filename = cache_string(path);
}

// Queries then answer as if there were no data, even when a file has already been read, because
// ensure_loaded tests this flag first.
void cfg_disable_load(void) { load_enabled = false; }

bool cfg_load_enabled(void) { return load_enabled; }

void cfg_ignore_cmsgs(int flag) { cmsgs_silenced = flag != 0; }

// Loads the data when it is not loaded and loading is on; true when there is
// data to query.
static bool ensure_loaded(void) {
  if (!load_enabled) return false;
  if (!is_ready && cfg_filename != nullptr) {
    FILE *fp = fopen(cfg_filename, "r");
    if (fp == nullptr) {
      alert_msg(141, "configuration registers data", cfg_filename);
      return false;
    }
    cfg_read_file(fp);
    fclose(fp);
  }
  // Still false when no file name was set and nothing was read.
  return is_ready;
}

// Covers the space and the codes 9 to 13 (tab to carriage return) without depending on the locale.
static bool is_blank_char(char c) { return c == ' ' || (c >= 9 && c <= 13); }

static std::string trim(const std::string &s) {
  size_t b = 0, e = s.size();
  while (b < e && is_blank_char(s[b])) b++;
  while (e > b && is_blank_char(s[e - 1])) e--;
  return s.substr(b, e - b);
}

// Splits at most max - 1 times at ":", so that the last field keeps the
// rest of the line (descriptions may hold colons).
static std::vector<std::string> split_fields(const std::string &text, size_t max) {
  std::vector<std::string> fields;
  size_t start = 0;
  // With max 3, "0C:ON:mode: fast" gives "0C", "ON" and "mode: fast". Missing fields are not
  // filled in, so callers check the size of the result.
  while (fields.size() + 1 < max) {
    size_t colon = text.find(':', start);
    if (colon == std::string::npos) break;
    fields.push_back(text.substr(start, colon - start));
    start = colon + 1;
  }
  fields.push_back(text.substr(start));
  return fields;
}

// Accepts 1 to 16 hex digits with an optional 0x prefix. The limit of 16 digits keeps strtoull
// within 64 bits, and `value` is written only on success.
static bool parse_hex(const std::string &field, uint64_t *value) {
  std::string t = trim(field);
  if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) t.erase(0, 2);
  if (t.empty() || t.size() > 16 ||
      t.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
    return false;
  *value = strtoull(t.c_str(), nullptr, 16);
  return true;
}

// A comma-separated list of names as a vector of string-cache texts.
static vector *parse_names(const std::string &field) {
  // Empty entries are dropped: "A,,B" gives two names, and a blank field gives an empty vector
  // rather than null.
  vector *names = vec_new();
  size_t start = 0;
  for (;;) {
    size_t comma = field.find(',', start);
    std::string name =
        trim(field.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (!name.empty()) vec_add(names, cache_string(name.c_str()));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return names;
}

// The file named in messages (a file read without cfg_init has no name).
static const char *file_label(void) { return cfg_filename ? cfg_filename : ""; }

static void syntax_error(unsigned line) {
  alert_printf("E", "Syntax error in \"%s\" line %u", file_label(), line);
}

static void add_cmsg(const std::string &pairs, uint32_t msgno, unsigned line) {
  std::vector<std::string> words;
  size_t start = 0;
  // The loop runs one step past the end so that the end of the text closes the last word.
  // "S=V,T=W" becomes S, V, T, W, to be read in pairs.
  for (size_t i = 0; i <= pairs.size(); i++)
    if (i == pairs.size() || pairs[i] == ',' || pairs[i] == '=') {
      words.push_back(trim(pairs.substr(start, i - start)));
      start = i + 1;
    }
  // An empty pair list is caught here as well, since it yields a single empty word.
  if (words.size() % 2 != 0) {
    syntax_error(line);
    return;
  }
  // The lookups below must not start a second reading.
  is_ready = true;
  cfg_cmsg *m = new cfg_cmsg{};
  m->msgno = msgno;
  m->settings = vec_new();
  m->values = vec_new();
  bool complete = true;
  for (size_t i = 0; i + 1 < words.size(); i += 2) {
    // Only records already read can be found, so a CMSG line must come after the CSETTING and
    // CVALUE lines it names.
    cfg_setting *s = cfg_find_setting(words[i].c_str());
    if (s == nullptr) {
      alert_printf("E", "CMSG record (at %s:%u) references undefined CSETTING (%s)", file_label(),
                   line, words[i].c_str());
      complete = false;
      // Goes on with the remaining pairs, so that one pass reports every undefined name before the
      // record is dropped.
      continue;
    }
    cfg_value *v = cfg_find_value(s, words[i + 1].c_str());
    if (v == nullptr) {
      alert_printf("E", "CMSG record (at %s:%u) references undefined CVALUE (%s)", file_label(),
                   line, words[i + 1].c_str());
      complete = false;
      continue;
    }
    vec_add(m->settings, s);
    vec_add(m->values, v);
  }
  // The file is still being read; cfg_read_file sets the flag for good at its end.
  is_ready = false;
  // A record is kept only if every pair was resolved. Message number 0 drops it without a report.
  if (complete && msgno != 0) {
    vec_add(cmsgs, m);
    return;
  }
  vec_destroy(m->settings);
  vec_destroy(m->values);
  delete m;
}

void cfg_read_file(FILE *fp) {
  // Containers are made only when absent, so reading a second file without cfg_init in between
  // adds to the model.
  if (registers == nullptr) registers = vec_new();
  if (by_address == nullptr) by_address = hash_new(23, nullptr, nullptr);
  if (cmsgs == nullptr) cmsgs = vec_new();

  // `reg` and `setting` are the parents that later lines join: a CSETTING belongs to the last
  // CWORD, a CVALUE to the last CSETTING. Either is null when the line that should have set it was
  // in error, and its children are then reported as syntax errors too.
  cfg_register *reg = nullptr;
  cfg_setting *setting = nullptr;
  char buf[1024];
  unsigned line = 0;
  while (fgets(buf, sizeof buf, fp) != nullptr) {
    line++;
    const char *p = buf;
    while (is_blank_char(*p)) p++;
    if (*p == '\0' || *p == '#') continue;
    std::string text(buf);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    size_t colon = text.find(':');
    if (colon == std::string::npos) {
      syntax_error(line);
      continue;
    }
    // The type is taken untrimmed, so a record must start in the first column. Leading blanks are
    // skipped only for the test for empty and comment lines.
    const std::string type = text.substr(0, colon);
    const std::string rest = text.substr(colon + 1);

    if (type == "CWORD") {
      // The fields are address, mask, default and an optional list of names.
      std::vector<std::string> f = split_fields(rest, 4);
      uint64_t address, mask, defvalue;
      if (f.size() < 3 || !parse_hex(f[0], &address) || !parse_hex(f[1], &mask) ||
          !parse_hex(f[2], &defvalue)) {
        syntax_error(line);
        reg = nullptr;  // its settings have no word to join
        setting = nullptr;
        continue;
      }
      reg = new cfg_register{};
      reg->address = address;
      reg->mask = mask;
      reg->defvalue = defvalue;
      // Starting from the default makes fields that are never programmed read as their default
      // bits.
      reg->value = defvalue;
      reg->state = CFG_UNPROG;
      reg->names = f.size() > 3 ? parse_names(f[3]) : vec_new();
      vec_add(registers, reg);
      hash_insert(by_address, addr_key(address), reg);
      for (uint32_t i = 0; i < vec_size(reg->names); i++) {
        if (by_name == nullptr) by_name = hash_new(23, hash_string, hash_stringCompare);
        hash_insert(by_name, vec_elementAt(reg->names, i), reg);
      }
      // Without this, a CVALUE directly after the new word would join a setting of the previous
      // one.
      setting = nullptr;
    } else if (type == "CSETTING") {
      std::vector<std::string> f = split_fields(rest, 3);
      uint64_t mask;
      // A zero mask is refused because a field needs a lowest set bit to define its shift.
      if (reg == nullptr || f.size() < 3 || !parse_hex(f[0], &mask) || mask == 0) {
        syntax_error(line);
        setting = nullptr;
        continue;
      }
      setting = new cfg_setting{};
      setting->names = parse_names(f[1]);
      setting->description = cache_string(trim(f[2]).c_str());
      setting->mask = mask;
      setting->how = CFG_UNPROG;
      setting->reg = reg;
      // Made with the first setting, so a word without settings keeps both pointers null.
      if (reg->settings == nullptr) {
        reg->settings_tab = hash_new(31, hash_string, hash_stringCompare);
        reg->settings = vec_new();
      }
      for (uint32_t i = 0; i < vec_size(setting->names); i++)
        hash_insert(reg->settings_tab, vec_elementAt(setting->names, i), setting);
      vec_add(reg->settings, setting);
    } else if (type == "CVALUE") {
      std::vector<std::string> f = split_fields(rest, 3);
      uint64_t value;
      if (setting == nullptr || f.size() < 3 || !parse_hex(f[0], &value)) {
        syntax_error(line);
        continue;
      }
      cfg_value *v = new cfg_value{};
      v->names = parse_names(f[1]);
      v->description = cache_string(trim(f[2]).c_str());
      // Kept as bits in their place within the word, not shifted down: under mask 0C, field value
      // 1 is stored as 04. The comparisons when programming rely on this form.
      v->value = value;
      v->setting = setting;
      if (setting->values == nullptr) {
        setting->values_tab = hash_new(7, hash_string, hash_stringCompare);
        setting->values = vec_new();
      }
      for (uint32_t i = 0; i < vec_size(v->names); i++)
        hash_insert(setting->values_tab, vec_elementAt(v->names, i), v);
      vec_add(setting->values, v);
    } else if (type == "CMSG") {
      std::vector<std::string> f = split_fields(rest, 2);
      // A missing number becomes an empty string, which the next test rejects along with anything
      // but decimal digits.
      std::string number = f.size() == 2 ? trim(f[1]) : std::string();
      if (number.empty() || strspn(number.c_str(), "0123456789") != number.size()) {
        syntax_error(line);
        continue;
      }
      add_cmsg(f[0], static_cast<uint32_t>(strtoul(number.c_str(), nullptr, 10)), line);
    } else {
      syntax_error(line);
    }
  }
  // Set even if some lines were in error; the records that could be read are used.
  is_ready = true;
}

// ---------------------------------------------------------------------------
// Queries
// ---------------------------------------------------------------------------

bool cfg_is_ready(void) { return ensure_loaded(); }

uint32_t cfg_register_count(void) { return ensure_loaded() ? vec_size(registers) : 0; }

// Rewinds the position even when there is no data.
void cfg_first_register(void) {
  ensure_loaded();
  register_pos = 0;
}

// Returns null at the end and stays there until cfg_first_register is called.
cfg_register *cfg_next_register(void) {
  if (!ensure_loaded() || register_pos >= vec_size(registers)) return nullptr;
  return static_cast<cfg_register *>(vec_elementAt(registers, register_pos++));
}

static int compare_address(const void *a, const void *b) {
  const cfg_register *ra = *static_cast<cfg_register *const *>(a);
  const cfg_register *rb = *static_cast<cfg_register *const *>(b);
  // Compared rather than subtracted, since a 64-bit difference does not fit the int result.
  return ra->address < rb->address ? -1 : ra->address > rb->address ? 1 : 0;
}

// Changes the order for iteration and also for cfg_find_setting, which takes the first word that
// has the name.
void cfg_sort_registers(void) {
  if (ensure_loaded()) vec_sort(registers, compare_address);
}

cfg_register *cfg_find_register(uint64_t address) {
  if (!ensure_loaded()) return nullptr;
  return static_cast<cfg_register *>(hash_lookup(by_address, addr_key(address)));
}

cfg_register *cfg_find_register_by_name(const char *name) {
  if (!ensure_loaded() || by_name == nullptr || name == nullptr) return nullptr;
  return static_cast<cfg_register *>(hash_lookup(by_name, name));
}

// Setting names are kept per word, so the words are searched one by one in their current order and
// the first match wins.
cfg_setting *cfg_find_setting(const char *name) {
  if (!ensure_loaded() || name == nullptr) return nullptr;
  for (uint32_t i = 0; i < vec_size(registers); i++) {
    cfg_register *r = static_cast<cfg_register *>(vec_elementAt(registers, i));
    if (r->settings_tab != nullptr)
      if (void *s = hash_lookup(r->settings_tab, name)) return static_cast<cfg_setting *>(s);
  }
  return nullptr;
}

cfg_value *cfg_find_value(cfg_setting *setting, const char *name) {
  if (!ensure_loaded() || setting == nullptr || setting->values_tab == nullptr || name == nullptr)
    return nullptr;
  return static_cast<cfg_value *>(hash_lookup(setting->values_tab, name));
}

// Hands out the register's own vector, not a copy; null for a word without settings.
vector *cfg_register_settings(cfg_register *reg) {
  ensure_loaded();
  return reg ? reg->settings : nullptr;
}

uint32_t cfg_setting_count(cfg_register *reg) {
  ensure_loaded();
  return reg ? vec_size(reg->settings) : 0;
}

uint32_t cfg_value_count(cfg_setting *setting) {
  ensure_loaded();
  return setting ? vec_size(setting->values) : 0;
}

// A register's name for messages: words without names show as "".
static const char *reg_label(const cfg_register *reg) {
  const char *name = cfg_get_register_name(reg);
  return name ? name : "";
}

// The spelling last given when programming takes precedence over the first name in the file, so
// messages repeat what the user wrote.
static const char *display_name(const char *name, vector *names) {
  if (name != nullptr && *name != '\0') return name;
  return static_cast<const char *>(vec_elementAt(names, 0));
}

const char *cfg_get_register_name(const cfg_register *reg) {
  return display_name(reg->name, reg->names);
}

const char *cfg_get_setting_name(const cfg_setting *setting) {
  return display_name(setting->name, setting->names);
}

const char *cfg_get_value_name(const cfg_value *value) {
  return display_name(value->name, value->names);
}

static unsigned mask_shift(uint64_t mask) {
  // Mask 30 gives 4. Zero is handled apart because the result of __builtin_ctzll is undefined for
  // it.
  return mask == 0 ? 0 : static_cast<unsigned>(__builtin_ctzll(mask));
}

uint64_t cfg_setting_value(const cfg_setting *setting) {
  // A word value of 2C under mask 0C gives 2C & 0C = 0C, shifted by 2 to 3.
  return (setting->reg->value & setting->mask) >> mask_shift(setting->mask);
}

uint64_t cfg_field_value(const cfg_setting *setting, uint64_t number) {
  // Only shifts, without masking: `number` is expected to hold bits of this field alone, in their
  // place in the word.
  return number >> mask_shift(setting->mask);
}

bool cfg_parse_number(const char *text, uint64_t *result) {
  // An unsigned number: no blanks or sign in front of it.
  if (text == nullptr || !isdigit(static_cast<unsigned char>(text[0]))) return false;
  char *end = nullptr;
  // strtoull sets errno on overflow but does not clear it on success, so an old ERANGE would
  // otherwise reject a good number.
  errno = 0;
  // Base 0 follows the C prefixes: "0x10" is 16, "010" is 8 and "10" is 10.
  unsigned long long v = strtoull(text, &end, 0);
  if (end == text || errno == ERANGE) return false;
  if (result != nullptr) *result = v;
  return true;
}

// ---------------------------------------------------------------------------
// Programming
// ---------------------------------------------------------------------------

vector *lex_pragma_config(vector *tokens) {
  vector *out = vec_new();
  for (uint32_t i = 0; i < vec_size(tokens); i++) {
    const char *t = static_cast<const char *>(vec_elementAt(tokens, i));
    if (t == nullptr) continue;
    const char *start = t;
    for (const char *p = t;; p++) {
      if (*p == '=' || *p == '\0') {
        // Adds nothing for an empty piece, so "A==B" gives A, =, =, B and the parser can report
        // the second sign.
        if (p > start) vec_add(out, cache_stringN(start, static_cast<size_t>(p - start)));
        if (*p == '\0') break;
        vec_add(out, cache_string("="));
        start = p + 1;
      }
    }
  }
  return out;
}

void cfg_parse_pragma(vector *tokens, cfg_pragma_callback callback) {
  // The callback runs once for each complete name, "=", value triple. A token that does not fit
  // the state is reported and dropped without changing the state, so "A = = B" gives one message
  // and still calls back with A and B.
  enum { EXPECT_NAME, EXPECT_EQUALS, EXPECT_VALUE } state = EXPECT_NAME;
  vector *lexed = lex_pragma_config(tokens);
  const char *name = nullptr;
  for (uint32_t i = 0; i < vec_size(lexed); i++) {
    const char *t = static_cast<const char *>(vec_elementAt(lexed, i));
    const bool equals = strcmp(t, "=") == 0;
    switch (state) {
      case EXPECT_NAME:
        if (equals) {
          alert_msg(1361);
          break;
        }
        name = t;
        state = EXPECT_EQUALS;
        break;
      case EXPECT_EQUALS:
        if (!equals) {
          alert_msg(1361);
          break;
        }
        state = EXPECT_VALUE;
        break;
      case EXPECT_VALUE:
        if (equals) {
          alert_msg(1361);
          break;
        }
        // Both texts are interned, so they remain usable after the token vector is destroyed.
        callback(name, t);
        state = EXPECT_NAME;
        break;
    }
  }
  // The tokens ended in the middle of a triple, such as a name without a value.
  if (state != EXPECT_NAME) alert_msg(1361);
  vec_destroy(lexed);
}

static const char *literal_text(uint64_t value) {
  return cache_printf("0x%lX", static_cast<unsigned long>(value));
}

// Whether one pair of a conditional message holds.
static bool pair_holds(const cfg_setting *s, const cfg_value *v) {
  // A setting programmed by name is compared by value record, one programmed by literal by its
  // bits: literal 3 under mask 30 is compared as 30. A setting nobody programmed never matches,
  // even when its default equals the value.
  if (s->how == CFG_BYNAME) return s->cur.value == v;
  if (s->how == CFG_LITERAL) return (s->cur.literal << mask_shift(s->mask)) == v->value;
  return false;
}

static void do_cmsgs(void) {
  // Leaves `issued` untouched, so a message held back here can still appear at the next
  // programming once messages are switched on.
  if (cmsgs_silenced) return;
  for (uint32_t i = 0; i < vec_size(cmsgs); i++) {
    cfg_cmsg *m = static_cast<cfg_cmsg *>(vec_elementAt(cmsgs, i));
    if (m->issued) continue;
    bool holds = true;
    // Stops at the first pair that fails; all pairs must hold together.
    for (uint32_t j = 0; j < vec_size(m->settings) && holds; j++)
      holds = pair_holds(static_cast<cfg_setting *>(vec_elementAt(m->settings, j)),
                         static_cast<cfg_value *>(vec_elementAt(m->values, j)));
    if (holds) {
      alert_msgOnce(static_cast<int>(m->msgno));
      m->issued = 1;
    }
  }
}

// Programs a setting by a value record (value != NULL) or by a literal field
// value.  1 on success, 0 after error 1389.
static int program_setting(cfg_setting *s, cfg_value *value, uint64_t literal) {
  const unsigned shift = mask_shift(s->mask);
  if (s->how == CFG_UNPROG) {
    // A value record already holds bits in their place, while a literal has to be shifted up
    // first.
    const uint64_t bits = value ? value->value : (literal << shift) & s->mask;
    // Replaces only this field: word FF, mask 0C and bits 04 give F3 | 04 = F7.
    s->reg->value = (s->reg->value & ~s->mask) | (bits & s->mask);
    if (value) {
      s->how = CFG_BYNAME;
      s->cur.value = value;
    } else {
      // `how` tells which member of `cur` was set, so the two must change together.
      s->how = CFG_LITERAL;
      s->cur.literal = literal;
    }
  } else if ((value && s->how == CFG_BYNAME && s->cur.value == value) ||
             (!value && s->how == CFG_LITERAL && s->cur.literal == literal)) {
    // programmed again with the same value
  } else {
    // Reached when the field was already programmed differently. A name and a literal count as
    // different even for equal bits, which is why the callers look for a matching value record
    // before falling back to a literal.
    const char *now = value ? cfg_get_value_name(value) : literal_text(literal);
    const char *was =
        s->how == CFG_BYNAME ? cfg_get_value_name(s->cur.value) : literal_text(s->cur.literal);
    alert_msg(1389, "setting", cfg_get_setting_name(s), now, was);
    // The word and the earlier programming are left as they were.
    return 0;
  }
  // Each accepted programming may complete the conditions of a message, so they are tested again
  // here.
  do_cmsgs();
  return 1;
}

int cfg_program_setting_name(cfg_setting *setting, const char *value_name) {
  cfg_value *v = cfg_find_value(setting, value_name);
  if (v == nullptr) return 0;
  // Stored before programming so that a conflict message already shows this spelling.
  v->name = cache_string(value_name);
  return program_setting(setting, v, 0);
}

int cfg_program_setting_literal(cfg_setting *setting, uint64_t field_value) {
  // A number wider than the field is refused rather than cut silently.
  if (field_value & ~(setting->mask >> mask_shift(setting->mask))) return 0;
  // The literal counts from the field's lowest bit: mask 30 allows 0 to 3.
  return program_setting(setting, nullptr, field_value);
}

// Tries the text as a value name first and as a number only after that, so a value whose name is
// made of digits is found by name. Null means an unknown setting or an unreadable value; a refused
// reprogramming is reported but still returns the setting.
cfg_setting *cfg_program(const char *name, const char *value) {
  cfg_setting *s = cfg_find_setting(name);
  if (s == nullptr) {
    alert_msgOnce(1363, name, value);
    return nullptr;
  }
  s->name = cache_string(name);

  if (cfg_value *v = cfg_find_value(s, value)) {
    v->name = cache_string(value);
    program_setting(s, v, 0);
    return s;
  }

  uint64_t number;
  if (!cfg_parse_number(value, &number)) {
    alert_msgOnce(1363, name, value);
    return nullptr;
  }
  const unsigned shift = mask_shift(s->mask);
  const uint64_t fieldMask = s->mask >> shift;
  // Excess bits are cut after message 1388: number 5 under mask 30 has field mask 3 and becomes 1.
  const uint64_t field = number & fieldMask;
  if (field != number)
    alert_msg(1388, cfg_get_setting_name(s), static_cast<unsigned long>(number),
              static_cast<unsigned long>(fieldMask));

  for (uint32_t i = 0; i < vec_size(s->values); i++) {
    cfg_value *v = static_cast<cfg_value *>(vec_elementAt(s->values, i));
    // A number equal to a known value is programmed as that record, so giving the same choice once
    // by name and once by number is no conflict.
    if (v->value == (field << shift)) {
      program_setting(s, v, 0);
      return s;
    }
  }
  // No known value has these bits; they are programmed all the same, and message 1386 follows.
  program_setting(s, nullptr, field);
  alert_msg(1386, cfg_get_setting_name(s), reg_label(s->reg));
  return s;
}

int cfg_program_register(cfg_register *reg, uint64_t number) {
  const char *regName = reg_label(reg);
  if (number & ~reg->mask)
    alert_msg(1388, regName, static_cast<unsigned long>(number),
              static_cast<unsigned long>(reg->mask));
  number &= reg->mask;
  // Only a word without settings is checked as a whole. With settings, each field is checked on
  // its own by program_setting below.
  if (reg->state == CFG_PROGRAMMED && vec_size(reg->settings) == 0 &&
      (reg->value & reg->mask) != number) {
    alert_msg(1389, "register", regName, literal_text(number),
              literal_text(reg->value & reg->mask));
    return 0;
  }
  // Writes the whole number first, which also covers mask bits that belong to no setting; the loop
  // then restores any field whose change is refused.
  reg->value = number;
  reg->state = CFG_PROGRAMMED;

  for (uint32_t i = 0; i < vec_size(reg->settings); i++) {
    cfg_setting *s = static_cast<cfg_setting *>(vec_elementAt(reg->settings, i));
    const uint64_t bits = number & s->mask;
    const uint64_t before = reg->value;
    cfg_value *match = nullptr;
    for (uint32_t j = 0; j < vec_size(s->values) && match == nullptr; j++) {
      cfg_value *v = static_cast<cfg_value *>(vec_elementAt(s->values, j));
      if (v->value == bits) match = v;
    }
    const bool isDefault = bits == (reg->defvalue & s->mask);
    int ok;
    if (match != nullptr) {
      ok = program_setting(s, match, 0);
    } else if (isDefault && s->how == CFG_UNPROG) {
      // Because the field stays unprogrammed, a later directive can still set it without a
      // conflict.
      continue;  // the default: left unprogrammed
    } else {
      // A number that matches no value; the default over a programmed
      // field is a reprogramming like any other.
      if (!isDefault) alert_msg(1386, cfg_get_setting_name(s), regName);
      // The literal form expects the field value, so the bits are shifted back down.
      ok = program_setting(s, nullptr, bits >> mask_shift(s->mask));
    }
    if (!ok) {
      // A refused setting keeps the bits of its earlier programming.
      const uint64_t kept =
          s->how == CFG_BYNAME ? s->cur.value->value : (s->cur.literal << mask_shift(s->mask));
      // If a field under mask 0C was programmed as 04 and the new number has 08 there, the field
      // returns to 04 while the other bits keep the new number. An unprogrammed field is never
      // refused, so `cur` holds a value here.
      reg->value = (before & ~s->mask) | (kept & s->mask);
    }
  }
  // Also returned when single settings were refused; those have been reported with message 1389.
  return 1;
}

int cfg_program_register_text(cfg_register *reg, const char *text) {
  uint64_t number;
  if (!cfg_parse_number(text, &number)) {
    alert_msgOnce(1363, reg_label(reg), text);
    return 0;
  }
  return cfg_program_register(reg, number);
}
