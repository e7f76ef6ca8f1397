// settings: the global settings of the parser.
//
// Every setting is a global that the options write once, before the first
// token is read (the pragmas change a few of them later: the whole-program
// flag, the string qualifiers of the lexer).  The defaults below are those
// of a run without options.  The qualifier lists of -A, -H and -I live with
// the qualifier table (qualifiers.h), the register-argument flag with the
// symbol table (symtab.h), the cross-reference stream in sym_xref_file
// (symtab.h) and the prototype listing in protos_file (protos.h).
#ifndef VEM_SETTINGS_H
#define VEM_SETTINGS_H

#include <cstdint>

// ---------------------------------------------------------------------------
// What the p-code holds

extern bool
    opt_lean_pcode;      // on: declaration records only for defined symbols (--leanvem / --richvem)
extern bool opt_shroud;  // off: --shroud
extern bool opt_lib_build;        // off: --lib, installation-relative positions
extern bool opt_no_string_tails;  // off: -V, string records never share tails
extern bool opt_source_echo;      // off: -S, -s...: source lines as assembly comments
extern bool opt_lex_types;        // off: --lextypes=on, lexical types in declaration records
extern bool opt_printf_features;  // off: -fp, "[p f _%s %u ]" records at the end of the unit
extern bool opt_main_exit;        // off: -M, "[p mainexit ]" for main
extern bool opt_empty_is_void;    // on: --no-prototype-is-void=, "()" means "(void)"

// ---------------------------------------------------------------------------
// Listing and messages

extern bool opt_list_lines;  // off: -L, every source line on standard error
extern int opt_layout_mode;  // 0: -E, -E<digit>: message layout mode
extern int opt_error_limit;  // 20: --emax=

// ---------------------------------------------------------------------------
// Language

extern int opt_ident_length;     // 31: -N, held within 31..255 after the options
extern bool opt_unsigned_char;   // off: -U, plain char is unsigned
extern bool opt_bit_type;        // off: -B, the bit type and its syntax
extern bool opt_int24;           // off: -J, the 24-bit integer types
extern bool opt_long_long;       // off: -O, --longlong=: long long twice as wide as long
extern bool opt_strict;          // off: -strict, strict ANSI mode
extern bool opt_builtins;        // off: -RI, __builtin_ittype, _unique_id, _enum_label
extern bool boolEnabled;         // off: --bool=, the _Bool type
extern bool opt_const_static;    // off: -R, const autos become static (with --constauto)
extern bool opt_const_auto;      // off: --constauto
extern bool opt_init_copy;       // off: -I=, hidden initial-value objects copied with ":="
extern int opt_bitfield_pack;    // 0: one more per -Y
extern bool opt_whole_program;   // on: --mintvg clears it (the pragmas tvg and
                                 // mintvg_subsets set and clear it)
extern bool opt_legacy_config;   // on: --legacy_config=
extern bool opt_persistent_far;  // off: -F (any form but -fp): persistent carries far

// ---------------------------------------------------------------------------
// Files and data

extern const char *opt_fipath;  // NULL: --fipath=, the function-information file
extern const char *opt_cfgmap;  // NULL: --cfgmap=, the configuration macro map

// The input name that messages and records use: the input argument, or
// "(stdin)" (interned).
extern const char *vem_input_name;
// True while the input is standard input (no file argument).
extern bool vem_reading_stdin;

// ---------------------------------------------------------------------------
// Type sizes (-Z)

// Slots of the type-size table, in the order of the -Z list.
enum : int {
  TS_CHAR = 0,
  TS_SHORT = 1,
  TS_INT = 2,
  TS_SHORTLONG = 3,
  TS_LONG = 4,
  TS_LONGLONG = 5,
  TS_INDEX = 6,  // the size and index type
  TS_FLOAT = 7,
  TS_DOUBLE = 8,
  TS_BIT = 9,  // bit or _Bool
  TS_SLOTS = 10,
};

struct type_size_slot {
  uint32_t ts_code;  // basic type code (signed form)
  int64_t ts_size;   // bytes
  int64_t ts_max;    // largest value of the signed type (0 for float and double)
};

// char 1, short 2, int 2, short long 3, long 4, long long 8, index 2,
// float 4, double 8, bit 1.
extern type_size_slot type_size_table[TS_SLOTS];
// The pointer size; 0 means the size of the index type.
extern int64_t opt_pointer_size;

// The slot of a basic type code (either signedness), or -1 for codes
// without one (enum, void, struct ...).
int type_size_slot_of(uint32_t code);
// The largest value of the signed type of a code, from the table; 0 for
// codes without a slot.
int64_t type_max_value(uint32_t code);

// Back to the defaults of a run without options (tests).
void settings_reset(void);

#endif
