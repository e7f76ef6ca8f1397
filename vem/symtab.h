// symtab: the parser's symbol records, the name table, scope levels, the
// declaring rules with their redeclaration checks, the symbol pool with its
// mark-and-sweep collector, the end-of-scope reports, member tables and the
// p-code names of symbols.
#ifndef VEM_SYMTAB_H
#define VEM_SYMTAB_H

#include <cstdint>
#include <cstdio>

#include "types.h"

struct hash_table;
struct vector;
struct section_entry;

// Storage classes (sy_sclass).
enum : uint32_t {
  SC_NONE = 0,  // made by a lookup, not yet declared
  PARAM = 6,
  LABEL = 7,
  STRTAG = 8,
  UNTAG = 9,
  SUMEM = 10,
  ENTAG = 11,
  ENMEM = 12,
  AUTO = 21,
  EXTERN = 31,
  REGISTER = 38,  // only sets REGVAR; the class stays the default one
  STATIC = 43,
  TYPEDEF = 46,
};

// Flag bits (sy_flags).
enum : uint32_t {
  DEFINED = 0x1,
  USED = 0x2,
  REGVAR = 0x4,
  ARGDECL = 0x8,
  TYPED = 0x10,
  INARGS = 0x20,
  PROTOTYPED = 0x40,
  FAKE = 0x80,
  WRITTEN = 0x100,
  VARARG = 0x200,
  BITFLD = 0x400,
  INITIALISED = 0x800,
  NOWARN = 0x1000,
  PRINTFCHECK = 0x2000,
  INTRINSIC = 0x4000,
  FAKENAME = 0x8000,
  ANONMEM = 0x10000,
  SCLASS = 0x20000,
  INBODY = 0x40000,  // its record went to the body of the file (WRITTEN)
};

struct symbol {
  const char *sy_name;      // as written, interned; nameless symbols share one empty string
  symbol *sy_next;          // name chain; in the free list, the next free slot
  symbol *sy_list;          // members, enumerators, parameters (see the declaring rules)
  symbol *sy_base;          // base of a relative placement
  uint32_t sy_pragma;       // absolute address (with NOWARN) or offset from sy_base
  type_record *sy_lextype;  // lexical type (--lextypes=on); a FAKE symbol: &sy_type
  type_record sy_type;
  uint32_t sy_labno;   // label or struct/union tag number
  symbol *sy_enum;     // enum constant: its enum tag
  uint16_t sy_bits;    // bit-field width
  int64_t sy_value;    // enum constant value
  uint32_t sy_serial;  // one higher for every symbol made, from 1 (never wraps)
  uint16_t sy_index;   // prototype parameter (from 1), member, enumerator (from 0)
  uint32_t sy_flags;
  uint32_t sy_line;  // declaration position
  const char *sy_file;
  uint32_t sy_defline;  // definition position
  const char *sy_deffile;
  uint8_t sy_declared;  // 1 once declared
  uint32_t sy_sclass;
  uint8_t sy_lev;             // scope level
  uint8_t sy_mark;            // collector mark; 1 when made
  uint32_t sy_printf;         // printf feature mask of format-checked calls
  uint64_t sy_printfqual;     // qualifiers the printf_check pragma attached
  hash_table *sy_members;     // struct/union tag: member names (13 buckets)
  uint32_t sy_pos;            // member: position telling members apart
  vector *sy_attrs;           // attribute uses
  section_entry *sy_section;  // named section, NULL for none
  uint8_t sy_inuse;           // pool bookkeeping: 1 while the slot is live
  symbol *sy_samename;        // the next symbol of the same name and name list (see symtab.cpp)
  uint8_t sy_namelist;        // that list: 2 the members', 1 the others', 0 none
};

// The pool grows by chunks of 1024 slots, as many as the unit needs.
#define SYM_CHUNK_SLOTS 1024

// ---------------------------------------------------------------------------
// Globals of the table

extern uint8_t sym_level;          // current scope level (0 = file scope)
extern uint8_t sym_highest_level;  // one above the deepest level declared at
extern bool sym_tag_mode;          // lookup modes
extern bool sym_member_mode;
extern bool sym_label_mode;
// The register-argument flag: on by default, the pragmas regarg and
// noregarg set and clear it.
extern bool sym_regarg;
// The cross-reference file (-C), NULL when it is not open.
extern FILE *sym_xref_file;
// The current source position that lookups, definition notes and new
// shadowing symbols use.  The lexer points these at its own state.
extern const char *const *sym_cur_file;
extern const uint32_t *sym_cur_line;

// Called for EXTERN and STATIC declarations after they are complete, so that
// pragmas that named the symbol before (the pragma function table) apply.
typedef void (*sym_declare_hook_func)(symbol *sy);
extern sym_declare_hook_func sym_declare_hook;

// The empty name of nameless symbols.
extern const char sym_empty_name[];

// ---------------------------------------------------------------------------
// The interned text of a name (made once per name): the parser's names all
// come from here, so that a lookup of the name just read is direct.
const char *sym_intern(const char *text, size_t length);

// Table and pool

void sym_init(void);
symbol *sym_new(const char *name);
symbol *sym_new_fake(void);
// A new FAKE symbol of class TYPEDEF holding (a shallow copy of) *tp: the
// hidden typedef that splits a type over two records.
symbol *sym_fake_typedef(const type_record *tp);
symbol *sym_lookup(const char *name);
symbol *sym_find(const char *name);
// Declares sy; returns the symbol holding the declaration (sy or a new one
// shadowing it), or NULL after an enum-constant conflict.  `tp` may be NULL.
symbol *sym_declare(symbol *sy, uint32_t sclass, const type_record *tp, symbol *parent);
void sym_unlink(symbol *sy);
void sym_set_level(symbol *sy, uint8_t level);

// Scopes: scope_enter writes "{" and raises the level; scope_leave pops the
// level's symbols, runs the collector, lowers the level and writes "}".
void scope_enter(void);
void scope_leave(void);
// Pops the symbols of the current level and above without changing it.
void sym_flush_level(void);
void sym_pop_level(void);
void sym_collect(void);

// Statistics of the pool (tests, debug traces).
uint32_t sym_pool_slots(void);
uint32_t sym_live_count(void);   // slots in use
uint32_t sym_collections(void);  // collections run so far

// ---------------------------------------------------------------------------
// Members

uint32_t name_hash(const void *name);
int name_compare(const void *a, const void *b);
// Enters `member` under `name` into a member table; 261 when it clashes.
void member_insert(hash_table *table, symbol *member, const char *name);
// The member of tag named `name`, or 255 and NULL.
symbol *member_lookup(symbol *tag, const char *name);

// ---------------------------------------------------------------------------
// Notes, names, roots

// The definition note: returns whether sy was defined already.
bool xref_symbol(symbol *sy);
// The p-code name of a symbol (cached).
const char *symbol_name(const symbol *sy);
void write_symbol_name(const symbol *sy, FILE *stream);
bool is_main(const symbol *sy);
bool is_root_function(const symbol *sy);
uint32_t new_label_number(void);
// Writes "[p f _%s %u ]" for every symbol with a printf feature mask.
void emit_function_params(void);
// The fatal 1098 for sy.
void report_conflict(symbol *sy);

#endif
