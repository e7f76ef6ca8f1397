// Chip information files and their reader.
#include "chipinfo.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <strings.h>

#include "alert.h"
#include "chip.h"
#include "hash.h"
#include "matrix.h"
#include "osdep.h"
#include "registry.h"
#include "stringcache.h"
#include "vector.h"
#include "zvdebug.h"

chipinfo_valueHook_func chipinfo_valueHook = nullptr;
chipinfo_rangeHook_func chipinfo_rangeHook = nullptr;

namespace {

// Lines of the chip information files are read in pieces of this size.
constexpr int LINE_BUFFER = 3072;

// The architecture table.
const chip_arch arch_table[] = {
    {CHIP_ARCH_KOR12, "KOR12"},     {CHIP_ARCH_KOR12E, "KOR12E"}, {CHIP_ARCH_KOR12IE, "KOR12IE"},
    {CHIP_ARCH_KOR14, "KOR14"},     {CHIP_ARCH_KOR14E, "KOR14E"}, {CHIP_ARCH_KOR14EX, "KOR14EX"},
    {CHIP_ARCH_KOR18, "KOR18"},     {CHIP_ARCH_KOR18X, "KOR18X"}, {CHIP_ARCH_KOR18V, "KOR18V"},
    {CHIP_ARCH_KOR18XV, "KOR18XV"}, {CHIP_ARCH_ANY, "ANY"},
};

enum KeyKind { KEY_TEXT, KEY_NUMBER, KEY_RANGES };

struct known_key {
  const char *name;
  KeyKind kind;
  unsigned index;  // position in the numeric or range list
};

// The known keys, in the order of the known-key table.
const known_key key_table[] = {
    {"SFRFILE", KEY_TEXT, 0},
    {"MODULE", KEY_TEXT, 0},
    {"JARS", KEY_TEXT, 0},
    {"MANUFACTURER", KEY_TEXT, 0},
    {"COMPILER", KEY_TEXT, 0},
    {"DEBUGGER", KEY_TEXT, 0},
    {"DEFAULTMEM", KEY_TEXT, 0},
    {"DEFAULTREG", KEY_TEXT, 0},
    {"ARCHCLASS", KEY_TEXT, 0},
    {"MAKE", KEY_TEXT, 0},
    {"ALIAS", KEY_TEXT, 0},
    {"RAMSIZE", KEY_NUMBER, CHIPKEY_RAMSIZE},
    {"ROMSIZE", KEY_NUMBER, CHIPKEY_ROMSIZE},
    {"BANKS", KEY_NUMBER, CHIPKEY_BANKS},
    {"DATABANK", KEY_NUMBER, CHIPKEY_DATABANK},
    {"SPAREBIT", KEY_NUMBER, CHIPKEY_SPAREBIT},
    {"OSCCAL", KEY_NUMBER, CHIPKEY_OSCCAL},
    {"OSCCON", KEY_NUMBER, CHIPKEY_OSCCON},
    {"FLASH_READ", KEY_NUMBER, CHIPKEY_FLASH_READ},
    {"FLASH_WRITE", KEY_NUMBER, CHIPKEY_FLASH_WRITE},
    {"FLASH_ERASE", KEY_NUMBER, CHIPKEY_FLASH_ERASE},
    {"STACKDEPTH", KEY_NUMBER, CHIPKEY_STACKDEPTH},
    {"PAGESIZE", KEY_NUMBER, CHIPKEY_PAGESIZE},
    {"BANKSIZE", KEY_NUMBER, CHIPKEY_BANKSIZE},
    {"LINEARBASE", KEY_NUMBER, CHIPKEY_LINEARBASE},
    {"PCBITS", KEY_NUMBER, CHIPKEY_PCBITS},
    {"EEADRBITS", KEY_NUMBER, CHIPKEY_EEADRBITS},
    {"BANKSELBITS", KEY_NUMBER, CHIPKEY_BANKSELBITS},
    {"BSRBITS", KEY_NUMBER, CHIPKEY_BSRBITS},
    {"RAMBANK", KEY_RANGES, CHIPKEY_RAMBANK},
    {"COMMON", KEY_RANGES, CHIPKEY_COMMON},
    {"PROBA1RAM", KEY_RANGES, CHIPKEY_PROBA1RAM},
    {"PROBA1ROM", KEY_RANGES, CHIPKEY_PROBA1ROM},
    {"PROBA2RAM", KEY_RANGES, CHIPKEY_PROBA2RAM},
    {"PROBA2ROM", KEY_RANGES, CHIPKEY_PROBA2ROM},
    {"PROBA3RAM", KEY_RANGES, CHIPKEY_PROBA3RAM},
    {"PROBA3ROM", KEY_RANGES, CHIPKEY_PROBA3ROM},
    {"VOLTRIXROM", KEY_RANGES, CHIPKEY_VOLTRIXROM},
    {"VOLTRIXRAM", KEY_RANGES, CHIPKEY_VOLTRIXRAM},
    {"FLASHDATA", KEY_RANGES, CHIPKEY_FLASHDATA},
    {"VOLSFRS", KEY_RANGES, CHIPKEY_VOLSFRS},
    {"EEPROM", KEY_RANGES, CHIPKEY_EEPROM},
    {"CONFIG", KEY_RANGES, CHIPKEY_CONFIG},
    {"IDLOC", KEY_RANGES, CHIPKEY_IDLOC},
    {"GPRBANKS", KEY_RANGES, CHIPKEY_GPRBANKS},
    {"SFRBANKS", KEY_RANGES, CHIPKEY_SFRBANKS},
    {"EXTMEM", KEY_RANGES, CHIPKEY_EXTMEM},
    {"CFGMEM", KEY_RANGES, CHIPKEY_CFGMEM},
    {"USERIDMEM", KEY_RANGES, CHIPKEY_USERIDMEM},
    {"DEVIDMEM", KEY_RANGES, CHIPKEY_DEVIDMEM},
    {"SFRCOMMON", KEY_RANGES, CHIPKEY_SFRCOMMON},
    {"PROCID", KEY_TEXT, 0},
    {"START", KEY_TEXT, 0},
    {"LIB", KEY_TEXT, 0},
    {"ERRATA", KEY_TEXT, 0},
    {"FAMILY", KEY_TEXT, 0},
    {"FLASH_EW", KEY_TEXT, 0},
    {"PLIB", KEY_TEXT, 0},
    {"IVTBASE", KEY_TEXT, 0},
    {"INTSTAT", KEY_TEXT, 0},
    {"INTSRC", KEY_TEXT, 0},
    {"IVTENABLE", KEY_TEXT, 0},
    {"SFR", KEY_TEXT, 0},
    {"SFRFLD", KEY_TEXT, 0},
    {"PROGMEM", KEY_TEXT, 0},
    {"FLASHTYPE", KEY_TEXT, 0},
    {"OSCHOW", KEY_TEXT, 0},
    {"EEPROMINT", KEY_TEXT, 0},
};

const known_key *find_key(const char *name) {
  for (const known_key &k : key_table)
    if (strcasecmp(k.name, name) == 0) return &k;
  return nullptr;
}

// The process-wide reader state every message of the device model uses.
const char *g_file = nullptr;
int g_line = 0;

// (key text, line number) pairs already warned about as unknown.
matrix *g_unknownWarned = nullptr;

char *dup_text(const char *text) {
  size_t n = strlen(text);
  char *copy = static_cast<char *>(mem_calloc(n + 1));
  memcpy(copy, text, n);
  return copy;
}

// Key tables: names folded to lower case, h = h * 16 + c over 32 bits;
// compared without regard to case.
uint32_t key_hash(const void *key) {
  uint32_t h = 0;
  for (const unsigned char *p = static_cast<const unsigned char *>(key); *p; ++p)
    h = h * 16 + static_cast<uint32_t>(tolower(*p));
  return h;
}

int key_compare(const void *a, const void *b) {
  return strcasecmp(static_cast<const char *>(a), static_cast<const char *>(b));
}

hash_table *new_key_table() { return hash_new(13, key_hash, key_compare); }

// Appends a value (or only the key, for a key without a value) to a table.
void table_add(hash_table *table, const char *key, const char *value) {
  vector *values = static_cast<vector *>(hash_lookup(table, key));
  if (!values) {
    values = vec_new();
    hash_insert(table, dup_text(key), values);
  }
  if (value) vec_add(values, dup_text(value));
}

int free_entry(void *, void *key, void *value) {
  vector *values = static_cast<vector *>(value);
  for (vec_iterReset(values); vec_iterDone(values, vec_iterHasNext(values));)
    free(vec_iterNext(values));
  vec_destroy(values);
  free(key);
  return 0;
}

void table_empty(hash_table *table) {
  if (!table) return;
  hash_foreach(table, nullptr, free_entry);
  hash_removeAll(table);
}

// Reads a hexadecimal number with an optional "0x"; the characters after
// the digits are ignored.  Returns false when no digit follows.
bool parse_hex(const char *text, uint64_t *out) {
  const char *p = text;
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && isxdigit(static_cast<unsigned char>(p[2])))
    p += 2;
  if (!isxdigit(static_cast<unsigned char>(*p))) return false;
  uint64_t v = 0;
  for (; isxdigit(static_cast<unsigned char>(*p)); ++p) {
    int c = tolower(static_cast<unsigned char>(*p));
    v = v * 16 + static_cast<uint64_t>(c <= '9' ? c - '0' : c - 'a' + 10);
  }
  *out = v;
  return true;
}

// ---------------------------------------------------------------------------
// Line input with one line of push-back, counting lines

struct line_reader {
  FILE *fp = nullptr;
  char buf[LINE_BUFFER];
  bool pushed = false;

  // The next line (or piece of a long line), or NULL at the end.
  char *next() {
    if (pushed) {
      pushed = false;
      ++g_line;
      return buf;
    }
    if (!fgets(buf, sizeof buf, fp)) return nullptr;
    ++g_line;
    return buf;
  }

  // Gives the line just read back: it is read again by the next call and
  // does not count as read until then.
  void push_back() {
    pushed = true;
    --g_line;
  }
};

bool is_blank(int c) { return c == ' ' || (c >= 9 && c <= 13); }

enum LineKind { LINE_SKIP, LINE_HEADER, LINE_KEY };

LineKind classify(char *line) {
  char *p = line;
  while (is_blank(static_cast<unsigned char>(*p))) ++p;
  if (*p == '\0' || *p == '\n' || *p == '#') return LINE_SKIP;
  if (*p == '[') return LINE_HEADER;
  return LINE_KEY;
}

// The section name of a header line (a string in the line's buffer), or NULL
// for a header without a name.  The line end is not part of a name.
char *header_name(char *line) {
  char *p = strchr(line, '[') + 1;
  char *save = nullptr;
  return strtok_r(p, "][\r\n", &save);
}

// ---------------------------------------------------------------------------
// Reading

// The state of one read: which part of the file is being read, and the
// global architecture.
struct read_state {
  const chip_arch *globalArch = nullptr;
  bool archSeen = false;  // ARCH already given in the current part
  bool global = true;     // reading the lines before the first section
};

void set_arch(chip_info *ci, read_state &rs, const char *value) {
  if (!value) alert_fatal(1024, g_file, g_line);
  if (rs.archSeen) alert_msg(816, g_file, g_line);
  rs.archSeen = true;
  const chip_arch *arch = chip_findArch(value);
  if (!arch) alert_fatal(1025, g_file, g_line);
  if (rs.global) rs.globalArch = arch;
  ci->c_arch = arch;
}

// Stores the number or the ranges of a key's value into the device fields.
void store_value(chip_info *ci, const known_key *k, const char *value) {
  if (k->kind == KEY_NUMBER) {
    char copy[LINE_BUFFER];
    snprintf(copy, sizeof copy, "%s", value);
    char *save = nullptr;
    char *token = strtok_r(copy, "= \t\n", &save);
    uint64_t number = 0;
    if (!token || !parse_hex(token, &number)) alert_fatal(1021, k->name, g_file, g_line);
    chip_setValue(ci, k->index, number);
    if (chipinfo_valueHook) chipinfo_valueHook(ci, k->index, number);
  } else if (k->kind == KEY_RANGES) {
    char copy[LINE_BUFFER];
    snprintf(copy, sizeof copy, "%s", value);
    char *save = nullptr;
    for (char *lo_text = strtok_r(copy, "= \t\n,-", &save); lo_text;
         lo_text = strtok_r(nullptr, "= \t\n,-", &save)) {
      char *hi_text = strtok_r(nullptr, "= \t\n,-", &save);
      uint64_t lo = 0, hi = 0;
      if (!hi_text || !parse_hex(lo_text, &lo) || !parse_hex(hi_text, &hi) || lo > hi ||
          hi > 0xFFFFFFFFu)
        alert_fatal(1022, k->name, g_file, g_line);
      chip_setRange(ci, k->index, static_cast<uint32_t>(lo), static_cast<uint32_t>(hi));
      if (chipinfo_rangeHook)
        chipinfo_rangeHook(ci, k->index, static_cast<uint32_t>(lo), static_cast<uint32_t>(hi));
    }
  }
}

// Handles one key line of the global part or of the selected section.
void handle_key_line(chip_info *ci, read_state &rs, char *line) {
  char *save = nullptr;
  // Before the first section a colon also joins a key to its value.
  char *key = strtok_r(line, rs.global ? "=: \t\n" : "= \t\n", &save);
  if (!key || !*key) return;
  char *value = strtok_r(nullptr, ":= \t\n", &save);

  if (strcasecmp(key, "ARCH") == 0) {
    set_arch(ci, rs, value);
    return;
  }
  const known_key *k = find_key(key);
  if (!k) {
    if (!g_unknownWarned) g_unknownWarned = matrix_new(2);
    const char *cached = cache_string(key);
    uint64_t keyIndex = reinterpret_cast<uintptr_t>(cached);
    if (!matrix_get(g_unknownWarned, keyIndex, static_cast<uint64_t>(g_line))) {
      matrix_set(g_unknownWarned, reinterpret_cast<void *>(1), keyIndex,
                 static_cast<uint64_t>(g_line));
      alert_msg(1020, key, g_file, g_line);
    }
    return;
  }
  if (!rs.global) {
    if (strcmp(k->name, "ALIAS") == 0) {
      ci->c_alias = value ? cache_string(value) : nullptr;
      return;
    }
    if (strcmp(k->name, "MAKE") == 0) ci->c_make = value ? cache_string(value) : nullptr;
  }
  if (value) store_value(ci, k, value);
  table_add(rs.global ? ci->c_globals : ci->c_keys, key, value);
}

chip_info *new_record(const char *path) {
  chip_info *ci = static_cast<chip_info *>(mem_calloc(sizeof(chip_info)));
  ci->c_file = cache_string(path);
  ci->c_globals = new_key_table();
  ci->c_keys = new_key_table();
  return ci;
}

void destroy_record(chip_info *ci) {
  if (!ci) return;
  chip_clearDevice(ci);
  table_empty(ci->c_globals);
  table_empty(ci->c_keys);
  hash_destroy(ci->c_globals);
  hash_destroy(ci->c_keys);
  free(ci->c_name);
  free(ci);
}

// Opens the file and reads its first line; the reader's file and line
// become current.
void open_file(line_reader &in, const char *path) {
  // Messages name the file long after the read (the register tables are
  // built on first use): keep a copy that lives as long as the process.
  g_file = cache_string(path);
  g_line = 1;
  if (!path) alert_fatal(2043);
  in.fp = fopen(path, "r");
  if (!in.fp) alert_fatal(141, "chip info", path);
  g_line = 0;
  if (!in.next()) alert_fatal(920);
  in.push_back();
}

// Hands every key line up to the next header (pushed back) or the end of
// the file to the key handler; returns whether a header follows.
bool read_key_lines(chip_info *ci, read_state &rs, line_reader &in) {
  for (char *line; (line = in.next());) {
    LineKind kind = classify(line);
    if (kind == LINE_HEADER) {
      in.push_back();
      return true;
    }
    if (kind == LINE_KEY) handle_key_line(ci, rs, line);
  }
  return false;
}

// Reads the lines before the first section into the global table.  Stops
// with the first header line pushed back; false at the end of the file.
bool read_globals(chip_info *ci, read_state &rs, line_reader &in) {
  rs.global = true;
  rs.archSeen = false;
  return read_key_lines(ci, rs, in);
}

// Reads the header line that comes next and starts a new section in the
// record: the device fields are cleared, the header fields reset.  Returns
// the section name (in the reader's buffer).
char *begin_section(chip_info *ci, read_state &rs, line_reader &in) {
  char *line = in.next();
  chip_clearDevice(ci);
  char *name = header_name(line);
  if (!name) alert_fatal(1024, g_file, g_line);
  return name;
}

// Reads the lines of the selected section into the section table, up to the
// next header (pushed back) or the end of the file.  Returns whether another
// section follows.
bool read_section(chip_info *ci, read_state &rs, line_reader &in, const char *name) {
  free(ci->c_name);
  ci->c_name = dup_text(name);
  ci->c_alias = nullptr;
  ci->c_make = nullptr;
  ci->c_arch = rs.globalArch;
  rs.global = false;
  rs.archSeen = false;
  return read_key_lines(ci, rs, in);
}

// Skips the lines of a section that is not wanted; returns whether another
// section follows (its header pushed back).
bool skip_section(line_reader &in) {
  for (char *line; (line = in.next());) {
    if (classify(line) == LINE_HEADER) {
      in.push_back();
      return true;
    }
  }
  return false;
}

void finish_section(chip_info *ci) {
  if (!ci->c_arch) alert_fatal(1026, g_file, g_line);
  kor1x_chip_post(ci);
}

// Passes every value of a table through the key store again (numbers and
// ranges only; the table itself is not changed).
int restore_entry(void *arg, void *key, void *value) {
  chip_info *ci = static_cast<chip_info *>(arg);
  const known_key *k = find_key(static_cast<const char *>(key));
  if (!k || k->kind == KEY_TEXT) return 0;
  vector *values = static_cast<vector *>(value);
  for (vec_iterReset(values); vec_iterDone(values, vec_iterHasNext(values));)
    store_value(ci, k, static_cast<const char *>(vec_iterNext(values)));
  return 0;
}

// Reads the wanted device; NULL when it is not in the file.
chip_info *read_device(const char *file, const char *name) {
  if (!name) return nullptr;
  const char *path = file ? file : chip_INI_path(name);
  line_reader in;
  open_file(in, path);
  chip_info *ci = new_record(path);
  read_state rs;

  size_t wanted = strlen(name);
  char *candidate = nullptr;
  long candidatePos = 0;
  int candidateLine = 0;
  const char *selected = nullptr;
  bool more = read_globals(ci, rs, in);
  while (more) {
    char *section = begin_section(ci, rs, in);
    size_t len = strlen(section);
    if (wanted == 0 || strcasecmp(section, name) == 0) {
      selected = section;
      break;
    }
    if (len > wanted && strcasecmp(section + len - wanted, name) == 0) {
      if (candidate) {
        // Two sections end with the name: it is ambiguous.
        free(candidate);
        candidate = nullptr;
        more = false;
        break;
      }
      candidate = dup_text(section);
      candidatePos = ftell(in.fp);
      candidateLine = g_line;
    }
    more = skip_section(in);
  }
  if (!selected && candidate) {
    fseek(in.fp, candidatePos, SEEK_SET);
    in.pushed = false;
    g_line = candidateLine;
    chip_clearDevice(ci);
    selected = candidate;
  }
  if (!selected) {
    fclose(in.fp);
    destroy_record(ci);
    return nullptr;
  }
  read_section(ci, rs, in, selected);
  free(candidate);
  finish_section(ci);
  fclose(in.fp);
  return ci;
}

}  // namespace

// ---------------------------------------------------------------------------

const chip_arch *chip_findArch(const char *name) {
  if (!name) return nullptr;
  for (const chip_arch &a : arch_table)
    if (strcasecmp(a.a_name, name) == 0) return &a;
  return nullptr;
}

const char *chipinfo_curFile(void) { return g_file; }

int chipinfo_curLine(void) { return g_line; }

void chipinfo_deviceError(const chip_info *ci, const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  const char *text = cache_vprintf(format, ap);
  va_end(ap);
  if (ci && ci->c_name) text = cache_printf("%s for chip %s", text, ci->c_name);
  alert_fatal(919, text, g_file, g_line);
}

const char *chip_INI_path(const char *name) {
  if (!name) return nullptr;
  const char *lower = cache_lower(name);
  const char *candidates[] = {
      reg_mkpath(REG_DAT, cache_printf("ini/%s.ini", lower)),
      reg_mkpath(REG_DAT, cache_printf("%s.ini", lower)),
      nullptr,
  };
  const char *rest = strncasecmp(name, "kor", 3) == 0 ? name + 3 : name;
  candidates[2] = reg_mkpath(REG_DAT, strncmp(rest, "18", 2) == 0 ? "korc-18.ini" : "korc.ini");
  for (const char *path : candidates)
    if (path && osdep_exists(path) && !osdep_isDir(path)) return path;
  return nullptr;
}

const char *chip_alias_INI_path(const chip_info *ci) {
  if (!ci || !ci->c_alias) return nullptr;
  if (const char *path = chip_INI_path(ci->c_alias)) return path;
  const char *name = cache_printf("%s.ini", cache_lower(ci->c_alias));
  const char *path = cache_joinPath(cache_dirname(ci->c_file), name);
  if (path && osdep_exists(path) && !osdep_isDir(path)) return path;
  return nullptr;
}

chip_info *chipinfo_load(const char *file, const char *name) { return read_device(file, name); }

chip_info *chipinfo_load_chip(const char *file, const char *name) {
  chip_info *ci = read_device(file, name);
  if (!ci && name) alert_fatal(922, name, file ? file : g_file);
  return ci;
}

int chipinfo_foreach(const char *file, void *arg, chipinfo_foreach_func callback) {
  line_reader in;
  open_file(in, file);
  chip_info *ci = new_record(file);
  read_state rs;
  int result = 0;
  bool more = read_globals(ci, rs, in);
  while (more && result == 0) {
    char *section = begin_section(ci, rs, in);
    more = read_section(ci, rs, in, section);
    finish_section(ci);
    // Store the numbers and ranges again, those of the global lines
    // first, so that every device sees the global values too.
    chip_clearDevice(ci);
    hash_foreach(ci->c_globals, ci, restore_entry);
    hash_foreach(ci->c_keys, ci, restore_entry);
    kor1x_chip_post(ci);
    result = callback ? callback(arg, ci) : 0;
    table_empty(ci->c_keys);
  }
  fclose(in.fp);
  destroy_record(ci);
  return result;
}

const char *chipinfo_value(const chip_info *ci, const char *key) {
  vector *values = chipinfo_values(ci, key);
  return values ? static_cast<const char *>(vec_elementAt(values, 0)) : nullptr;
}

vector *chipinfo_values(const chip_info *ci, const char *key) {
  if (!ci || !key) return nullptr;
  if (ci->c_keys && hash_haskey(ci->c_keys, key))
    return static_cast<vector *>(hash_lookup(ci->c_keys, key));
  if (ci->c_globals && hash_haskey(ci->c_globals, key))
    return static_cast<vector *>(hash_lookup(ci->c_globals, key));
  return nullptr;
}

bool chip_isArch(const chip_info *ci, uint32_t mask) {
  return ci && ci->c_arch && (ci->c_arch->a_mask & mask) != 0;
}

bool chip_isTest(const chip_info *ci) {
  return ci && ci->c_make && strcasecmp(ci->c_make, "test") == 0;
}

namespace {

// One hexadecimal number at *p, with an optional "0x"; with `suffix` an "H"
// may follow digits that have no prefix.  Advances *p past it.
bool read_hex(const char **p, uint32_t *out, bool suffix) {
  const char *s = *p;
  bool prefix = s[0] == '0' && (s[1] == 'x' || s[1] == 'X');
  if (prefix) s += 2;
  if (!isxdigit(static_cast<unsigned char>(*s))) return false;
  uint64_t v = 0;
  for (; isxdigit(static_cast<unsigned char>(*s)); ++s) {
    int c = tolower(static_cast<unsigned char>(*s));
    v = v * 16 + static_cast<uint64_t>(c <= '9' ? c - '0' : c - 'a' + 10);
    if (v > 0xFFFFFFFFu) return false;
  }
  if (suffix && !prefix && (*s == 'h' || *s == 'H')) ++s;
  *out = static_cast<uint32_t>(v);
  *p = s;
  return true;
}

// One number of a range adjustment: hexadecimal digits with an optional
// "0x".
bool parse_adjust_number(const char **p, uint32_t *out) { return read_hex(p, out, false); }

}  // namespace

int chipinfo_parse_ranges(const char *text, void *arg, chipinfo_range_func add,
                          chipinfo_range_func remove) {
  if (!text || !*text) return 0;
  char sign = '+';
  const char *p = text;
  for (;;) {
    if (*p == '+' || *p == '-') sign = *p++;
    uint32_t lo = 0, hi = 0;
    if (!parse_adjust_number(&p, &lo)) return 0;
    if (*p != '-') return 0;
    ++p;
    if (!parse_adjust_number(&p, &hi)) return 0;
    if (lo > hi) return 0;
    if (*p != ',' && *p != '\0') return 0;
    if (sign == '+') {
      if (add) add(arg, lo, hi);
    } else if (remove) {
      remove(arg, lo, hi);
    }
    if (*p == '\0') return 1;
    ++p;
  }
}

bool chipinfo_read_hex(const char **cursor, uint32_t *out) { return read_hex(cursor, out, true); }

bool chipinfo_parse_hex(const char *text, uint32_t *out) {
  if (!text) return false;
  const char *p = text;
  uint32_t v = 0;
  if (!chipinfo_read_hex(&p, &v) || *p != '\0') return false;
  *out = v;
  return true;
}

bool chipinfo_next_range(const char **cursor, uint32_t *lo, uint32_t *hi) {
  if (!cursor || !*cursor) return false;
  const char *p = *cursor;
  uint32_t a = 0, b = 0;
  if (!chipinfo_read_hex(&p, &a) || *p != '-') return false;
  ++p;
  if (!chipinfo_read_hex(&p, &b) || a > b) return false;
  if (*p == ',')
    ++p;
  else if (*p != '\0')
    return false;
  *lo = a;
  *hi = b;
  *cursor = p;
  return true;
}

// ---------------------------------------------------------------------------
// Count check and family checks

void chipinfo_checkCount(const chip_info *ci, const char *keys, bool required, int expected) {
  bool present = false;
  unsigned found = 0;
  vector *names = cache_split(keys, "/");
  for (vec_iterReset(names); vec_iterDone(names, vec_iterHasNext(names));) {
    const char *key = static_cast<const char *>(vec_iterNext(names));
    vector *values = nullptr;
    if (ci->c_keys && hash_haskey(ci->c_keys, key))
      values = static_cast<vector *>(hash_lookup(ci->c_keys, key));
    else if (ci->c_globals && hash_haskey(ci->c_globals, key))
      values = static_cast<vector *>(hash_lookup(ci->c_globals, key));
    else
      continue;
    present = true;
    found += vec_size(values);
  }
  vec_destroy(names);

  if (required && !present) alert_fatal(1015, keys, g_file, g_line);
  if (!present || expected == CHIPINFO_ANY_COUNT || found == static_cast<unsigned>(expected))
    return;
  if (found == 0) alert_fatal(1016, expected == 1 ? "" : "s", keys, g_file, g_line);
  if (expected == 0) alert_fatal(1017, found == 1 ? "" : "s", keys, g_file, g_line);
  if (expected == 1 && found == 2) alert_fatal(1019, keys, g_file, g_line);
  alert_fatal(1018, keys, found == 1 ? "" : "s", found, static_cast<unsigned>(expected), g_file,
              g_line);
}

void chipinfo_familyChecks(chip_info *ci) {
  // A device of neither family (architecture ANY) has no checks.
  if (!isKOR18(ci) && !isKOR(ci)) return;
  int family = chip_family(ci);
  if (family == CHIP_FAMILY_KOR18) {
    ci->c_procid = cache_string(chipinfo_value(ci, "PROCID"));
    ci->c_errata = cache_string(chipinfo_value(ci, "ERRATA"));
    ci->c_familyName = cache_string(chipinfo_value(ci, "FAMILY"));
    const char *plib = chipinfo_value(ci, "PLIB");
    ci->c_plib = plib && strtol(plib, nullptr, 10) != 0;
    ci->c_flashErase = 0;
    ci->c_flashWrite = 0;
    if (const char *ew = chipinfo_value(ci, "FLASH_EW")) {
      unsigned erase = 0, write = 0;
      if (sscanf(ew, "%x,%x", &erase, &write) != 2)
        alert_fatal(1016, "", "FLASH_EW", g_file, g_line);
      ci->c_flashErase = erase;
      ci->c_flashWrite = write;
    }
    static const char *const required[] = {"RAMSIZE",  "ROMSIZE", "COMMON", "SFRCOMMON", "GPRBANKS",
                                           "SFRBANKS", "CFGMEM",  "PCBITS", "BSRBITS"};
    for (const char *key : required) chipinfo_checkCount(ci, key, true, 1);
    for (const char *key : {"USERIDMEM", "DEVIDMEM", "EEPROM"})
      chipinfo_checkCount(ci, key, false, 1);
    chipinfo_checkCount(ci, "EEADRBITS", ci->c_eeprom.lo != 0 && ci->c_eeprom.hi != 0, 1);
    chipinfo_checkCount(ci, "EXTMEM", false, 1);
    if (ci->c_stackdepth == 0) ci->c_stackdepth = 31;
  } else if (family == CHIP_FAMILY_KOR) {
    ci->c_procid = cache_string(chipinfo_value(ci, "PROCID"));

    const char *flashtype = chipinfo_value(ci, "FLASHTYPE");
    if (!flashtype || !*flashtype)
      ci->c_flashtype = CHIP_FLASHTYPE_ABSENT;
    else if (strcmp(flashtype, "READ") == 0)
      ci->c_flashtype = CHIP_FLASHTYPE_READ;
    else if (strcmp(flashtype, "READWRITE_1") == 0)
      ci->c_flashtype = CHIP_FLASHTYPE_READWRITE_1;
    else if (strcmp(flashtype, "READWRITE_A") == 0)
      ci->c_flashtype = CHIP_FLASHTYPE_READWRITE_A;
    else if (strcmp(flashtype, "READWRITE_B") == 0)
      ci->c_flashtype = CHIP_FLASHTYPE_READWRITE_B;
    else {
      ci->c_flashtype = CHIP_FLASHTYPE_UNKNOWN;
      chipinfo_deviceError(ci, "Unknown FLASHTYPE");
    }

    const char *oschow = chipinfo_value(ci, "OSCHOW");
    if (!oschow)
      ci->c_oschow = CHIP_OSCHOW_NONE;
    else if (strcmp(oschow, "RETLW") == 0)
      ci->c_oschow = CHIP_OSCHOW_RETLW;
    else if (strcmp(oschow, "CALWORD") == 0)
      ci->c_oschow = CHIP_OSCHOW_CALWORD;
    else
      chipinfo_deviceError(ci, "Unknown OSCHOW");

    const char *eepromint = chipinfo_value(ci, "EEPROMINT");
    if (!eepromint)
      ci->c_eepromint = CHIP_EEPROMINT_NONE;
    else if (strcmp(eepromint, "EEREG_INT") == 0)
      ci->c_eepromint = CHIP_EEPROMINT_EEREG;
    else if (strcmp(eepromint, "NVMREG_INT") == 0)
      ci->c_eepromint = CHIP_EEPROMINT_NVMREG;
    else
      chipinfo_deviceError(ci, "Unknown register interface");

    static const char *const required[] = {"ROMSIZE",    "BANKS",  "BANKSIZE",   "PAGESIZE",
                                           "STACKDEPTH", "PCBITS", "BANKSELBITS"};
    for (const char *key : required) chipinfo_checkCount(ci, key, true, 1);
    chipinfo_checkCount(ci, "RAMBANK", true, CHIPINFO_ANY_COUNT);
    static const char *const optional[] = {"COMMON",      "EEPROM",      "DATABANK",  "SPAREBIT",
                                           "OSCCAL",      "OSCCON",      "EEADRBITS", "FLASH_READ",
                                           "FLASH_WRITE", "FLASH_ERASE", "FLASHDATA"};
    for (const char *key : optional) chipinfo_checkCount(ci, key, false, 1);
    if (isKOR14EFamily(ci))
      chipinfo_checkCount(ci, "LINEARBASE", true, 1);
    else
      chipinfo_checkCount(ci, "LINEARBASE", false, 0);
  }
}
