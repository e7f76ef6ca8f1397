// Configuration data: the device's configuration words (cfg_register), their
// named fields (cfg_setting) and the named values of each field (cfg_value),
// read from the device's configuration data file, and their programming
// from #pragma config lines, value names, numbers and whole words.
//
// The model is process-wide: one configuration data file per process.  Every
// query loads the file first when it is not loaded and loading is on.
#ifndef ZV_CFGDATA_H
#define ZV_CFGDATA_H

#include <cstdint>
#include <cstdio>

struct vector;
struct hash_table;
struct cfg_register;
struct cfg_setting;
struct cfg_value;

// Programming states.  A setting is CFG_BYNAME, CFG_LITERAL or CFG_UNPROG;
// a register is CFG_PROGRAMMED or CFG_UNPROG (the assembler also uses 0 for
// a register programmed through its settings).
enum : uint32_t {
  CFG_BYNAME = 0,
  CFG_LITERAL = 1,
  CFG_PROGRAMMED = 1,
  CFG_UNPROG = 2,
};

// One configuration word (CWORD record).
struct cfg_register {
  uint64_t address;
  uint64_t mask;             // implemented bits
  uint64_t defvalue;         // default (erased) value
  uint64_t value;            // current value; the default after reading
  hash_table *settings_tab;  // every name of every setting (31 buckets)
  vector *settings;          // cfg_setting records in file order
  uint32_t state;            // CFG_UNPROG, CFG_PROGRAMMED
  vector *names;             // the CWORD names (may be empty)
  const char *name;          // display name set by the programs, or NULL
  uint32_t written;          // the parser's mark: its record has been written
};

// One field of a configuration word (CSETTING record).
struct cfg_setting {
  vector *names;
  const char *name;  // display name: the name last programmed with
  const char *description;
  uint64_t mask;           // bits within the word (never 0)
  hash_table *values_tab;  // every name of every value (7 buckets)
  vector *values;          // cfg_value records in file order
  uint8_t flag;            // left to the programs (the parser's "written" mark)
  uint32_t how;            // CFG_BYNAME, CFG_LITERAL, CFG_UNPROG
  cfg_register *reg;       // owning register
  union {
    cfg_value *value;  // how == CFG_BYNAME
    uint64_t literal;  // how == CFG_LITERAL: the field value (at bit 0)
  } cur;
};

// One named value of a setting (CVALUE record), in the word's bit positions.
struct cfg_value {
  vector *names;
  const char *name;  // display name: the name last used
  const char *description;
  uint64_t value;
  uint8_t flag;          // left to the programs
  cfg_setting *setting;  // owning setting
};

// A conditional message (CMSG record).
struct cfg_cmsg {
  uint32_t msgno;
  vector *settings;  // cfg_setting, one per pair
  vector *values;    // cfg_value, one per setting
  uint32_t issued;
};

// The configuration data file in use (string cache), or NULL.
extern const char *cfg_filename;

// Setting up.
void cfg_init(const char *path);
void cfg_disable_load(void);
bool cfg_load_enabled(void);
void cfg_ignore_cmsgs(int flag);

// Reads an open configuration data file into the model (the loading step of
// the queries; cfg_filename names it in messages).
void cfg_read_file(FILE *fp);

// Queries.
bool cfg_is_ready(void);
uint32_t cfg_register_count(void);
void cfg_first_register(void);
cfg_register *cfg_next_register(void);
void cfg_sort_registers(void);
cfg_register *cfg_find_register(uint64_t address);
cfg_register *cfg_find_register_by_name(const char *name);
cfg_setting *cfg_find_setting(const char *name);
cfg_value *cfg_find_value(cfg_setting *setting, const char *name);
vector *cfg_register_settings(cfg_register *reg);
uint32_t cfg_setting_count(cfg_register *reg);
uint32_t cfg_value_count(cfg_setting *setting);
const char *cfg_get_register_name(const cfg_register *reg);
const char *cfg_get_setting_name(const cfg_setting *setting);
const char *cfg_get_value_name(const cfg_value *value);
// (register value AND mask) shifted down to bit 0.
uint64_t cfg_setting_value(const cfg_setting *setting);
// The number shifted right by the trailing zero bits of the setting's mask.
uint64_t cfg_field_value(const cfg_setting *setting, uint64_t number);
// Decimal, "0x" hexadecimal or leading "0" octal; true when at least one
// character was used and the number did not overflow.
bool cfg_parse_number(const char *text, uint64_t *result);

// Programming.

// Receives (setting name, value text) for each complete pair of a pragma.
typedef void (*cfg_pragma_callback)(const char *name, const char *value);

// The tokens of a pragma line cut at every "=" (a new vector of string-cache
// texts; "=" signs are tokens of their own, empty pieces are dropped).
vector *lex_pragma_config(vector *tokens);
// Parses the tokens of one pragma line into name = value pairs.
void cfg_parse_pragma(vector *tokens, cfg_pragma_callback callback);
// Programs a setting by value name or number; the setting, or NULL when no
// setting has that name or the value is neither a value name nor a number.
cfg_setting *cfg_program(const char *name, const char *value);
// 1 on success, 0 when the setting has no value of that name or the value
// conflicts with earlier programming.
int cfg_program_setting_name(cfg_setting *setting, const char *value_name);
// Programs a setting by a field value given at bit 0; 1 on success, 0 on
// failure.
int cfg_program_setting_literal(cfg_setting *setting, uint64_t field_value);
// Programs a whole word and, through it, each of its settings; 1 when the
// word was programmed, 0 when it was refused.
int cfg_program_register(cfg_register *reg, uint64_t number);
// The same from a text (decimal, "0x" hexadecimal, leading "0" octal).
int cfg_program_register_text(cfg_register *reg, const char *text);

#endif
