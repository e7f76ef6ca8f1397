// qualifiers: the qualifier table of the parser.
//
// Besides const and volatile the parser knows no qualifier by itself: the
// driver defines every target qualifier with -Q options (code letter,
// properties, optional message).  Each qualifier is one row of a table of
// 32 rows and one bit of a type's ty_qualif word; rows with the same letter
// share a bit.
#ifndef VEM_QUALIFIERS_H
#define VEM_QUALIFIERS_H

#include <cstdint>

struct symbol;
struct type_record;

#define QUAL_ROWS 32

// Property flags of a row (the -Q letter in parentheses).
enum : uint8_t {
  QUAL_MATCH = 0x01,       // (i) must match between pointed-to types
  QUAL_UNIVERSAL = 0x02,   // (u) in a destination it admits missing QUAL_MATCH bits
  QUAL_READONLY = 0x04,    // (m) objects may not be modified
  QUAL_WRITEONLY = 0x08,   // (r) objects are write-only
  QUAL_UNDERSCORE = 0x10,  // (_) the name may also be written with "__"
  QUAL_NOSTRING = 0x20,    // (0) not written in type strings
  QUAL_NODESC = 0x40,      // (x) not shown in type descriptions
};

struct qual_row {
  const char *q_name;  // as written in the source; NULL ends the table
  char q_letter;       // code letter in type strings and string records
  uint8_t q_flags;     // QUAL_*
  uint8_t q_size;      // the number given with the definition (far: pointer size)
  uint64_t q_bits;     // the bit(s) it sets in ty_qualif
  uint32_t q_message;  // reported at every use; 0 for none
};

extern qual_row qual_table[QUAL_ROWS];
// Rows in use (2 at start: const and volatile).
int qualifier_count(void);

// Lists: qualifiers permitted on auto locals (-A, letter a of -Q), on static
// locals (-H, letter s), and given to the hidden initial-value objects (-I).
extern uint64_t qual_auto_list;
extern uint64_t qual_static_list;
extern uint64_t qual_init_list;

// Role words: the bits of the row that carries each name.
extern uint64_t qual_interrupt_bits;   // "interrupt"
extern uint64_t qual_reentrant_bits;   // "reentrant"
extern uint64_t qual_compact_bits;     // "compact"
extern uint64_t qual_large_bits;       // "large"
extern uint64_t qual_small_bits;       // "small"
extern uint64_t qual_using_bits;       // "using"
extern uint64_t qual_far_bits;         // "far"
extern uint64_t qual_near_bits;        // "near"
extern uint64_t qual_persistent_bits;  // "persistent"
extern uint64_t qual_bank_bits[4];     // "bank1".."bank3" at index 1..3
extern uint64_t qual_sfr_bits;         // "__sfr"
extern uint64_t qual_rom_bits;         // "rom", "__rom"
extern uint64_t qual_ram_bits;         // "__ram"
extern uint64_t qual_mintvg_bits;      // "__mintvg": the whole-program bit
extern uint64_t qual_pack_bits;        // "__pack"
extern int qual_far_size;              // the far row's size byte (0 without far)

// Set when a qualifier named "__fastcall16" is defined (the pragma parser
// reads it).
extern bool qual_fastcall16_defined;

// Back to the start-up table (const and volatile only; lists and roles
// cleared).
void qualifier_reset(void);

// -Q: defines `name` from the definition text "<letter><flags>,<message>".
void qualifier_define(const char *name, const char *definition);

// The bits of a qualifier name, 0 when it is none.  Reports the row's
// message at every use (once per source position).
uint64_t qualifier_lookup(const char *name);

// The row whose bits equal `bits` (const first), or NULL.
const qual_row *qualifier_row(uint64_t bits);

// The largest size byte of the rows (the widest memory-space pointer).
int qualifier_max_size(void);

uint64_t mintvg_bits(void);
uint64_t without_mintvg(uint64_t word);

// -A, -H, -I: `which` is the option letter ('A', 'H' or 'I'), `list` the
// comma-separated names after it (after the "=" of "-I=").
void qualifier_list_option(char which, const char *list);

// Adds qualifier bits to a type: bits already present are 258 "duplicate
// qualifier"; far and near together 259.
void add_qualifiers(type_record *tp, uint64_t bits);

// Local objects: removes from sy's type and from *tp the qualifiers not
// permitted on an auto (or static, below file level) object.
void check_local_qualifiers(symbol *sy, type_record *tp, bool is_static);

// The __ram/__rom rule on a word of qualifiers; followed_by_star tells
// whether they qualify a pointed-to type.
void check_ram_rom(uint64_t *word, bool followed_by_star);

// Whole-program wrapping of a file-scope (or block static) object's type.
void wrap_mintvg(type_record *tp);

#endif
