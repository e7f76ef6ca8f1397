// settings: the global settings of the parser and their defaults.
#include "settings.h"

#include "types.h"

// Holds the parser's option variables with their starting values, the table of type sizes and the
// lookups into it. A type code is first turned into a slot number, and the slot then indexes the
// live table, so a changed table row shows up in the next lookup. The option defaults are spelled
// twice, in the initialisers and in settings_reset, and the two must be changed together. The size
// rows are spelled once, in a macro that both arrays expand.
bool opt_lean_pcode = true;
bool opt_shroud = false;
bool opt_lib_build = false;
bool opt_no_string_tails = false;
bool opt_source_echo = false;
bool opt_lex_types = false;
bool opt_printf_features = false;
bool opt_main_exit = false;
bool opt_empty_is_void = true;

bool opt_list_lines = false;
int opt_layout_mode = 0;
int opt_error_limit = 20;

int opt_ident_length = 31;
bool opt_unsigned_char = false;
bool opt_bit_type = false;
bool opt_int24 = false;
bool opt_long_long = false;
bool opt_strict = false;
bool opt_builtins = false;
bool boolEnabled = false;
bool opt_const_static = false;
bool opt_const_auto = false;
bool opt_init_copy = false;
int opt_bitfield_pack = 0;
bool opt_whole_program = true;
bool opt_legacy_config = true;
bool opt_persistent_far = false;

const char *opt_fipath = nullptr;
const char *opt_cfgmap = nullptr;

const char *vem_input_name = "(stdin)";
bool vem_reading_stdin = true;

// The type sizes without -Z: size in bytes and largest value of each slot.
#define DEFAULT_TYPE_SIZES                                                                   \
  {TCHAR, 1, 127}, {TSHORT, 2, 32767}, {TINT, 2, 32767}, {TSHORTLONG, 3, 8388607},           \
      {TLONG, 4, 2147483647}, {TLONGLONG, 8, INT64_MAX}, {TINDEX, 2, 32767}, {TFLOAT, 4, 0}, \
      {TDOUBLE, 8, 0}, {                                                                     \
    TBIT, 1, 1                                                                               \
  }

// The unchanging copy that settings_reset restores from. Rows must stand in the order of the TS_
// slots, because lookups index by slot and do not compare ts_code.
static const type_size_slot default_sizes[TS_SLOTS] = {DEFAULT_TYPE_SIZES};

type_size_slot type_size_table[TS_SLOTS] = {DEFAULT_TYPE_SIZES};

int64_t opt_pointer_size = 0;

int type_size_slot_of(uint32_t code) {
  // Clearing bit 0 folds the two signedness forms of a code into one, so each case label has to be
  // a code with bit 0 clear.
  switch (code & ~1u) {
    case TCHAR:
      return TS_CHAR;
    case TSHORT:
      return TS_SHORT;
    case TINT:
      return TS_INT;
    case TSHORTLONG:
      return TS_SHORTLONG;
    case TLONG:
      return TS_LONG;
    case TLONGLONG:
      return TS_LONGLONG;
    case TINDEX:
      return TS_INDEX;
    case TFLOAT:
      return TS_FLOAT;
    case TDOUBLE:
      return TS_DOUBLE;
    case TBIT:
      return TS_BIT;  // TBIT and T_BOOL share the slot
    default:
      return -1;
  }
}

// With the default table, TINT and its unsigned partner both give 32767, the signed limit. A
// result of 0 also comes from TFLOAT and TDOUBLE, so it does not prove that the code has no slot.
int64_t type_max_value(uint32_t code) {
  int slot = type_size_slot_of(code);
  return slot < 0 ? 0 : type_size_table[slot].ts_max;
}

void settings_reset(void) {
  opt_lean_pcode = true;
  opt_shroud = false;
  opt_lib_build = false;
  opt_no_string_tails = false;
  opt_source_echo = false;
  opt_lex_types = false;
  opt_printf_features = false;
  opt_main_exit = false;
  opt_empty_is_void = true;
  opt_list_lines = false;
  opt_layout_mode = 0;
  opt_error_limit = 20;
  opt_ident_length = 31;
  opt_unsigned_char = false;
  opt_bit_type = false;
  opt_int24 = false;
  opt_long_long = false;
  opt_strict = false;
  opt_builtins = false;
  boolEnabled = false;
  opt_const_static = false;
  opt_const_auto = false;
  opt_init_copy = false;
  opt_bitfield_pack = 0;
  opt_whole_program = true;
  opt_legacy_config = true;
  opt_persistent_far = false;
  opt_fipath = nullptr;
  opt_cfgmap = nullptr;
  vem_input_name = "(stdin)";
  vem_reading_stdin = true;
  for (int i = 0; i < TS_SLOTS; i++) type_size_table[i] = default_sizes[i];
  opt_pointer_size = 0;
}
