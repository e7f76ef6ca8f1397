// types: the parser's type records and the operations on them.
//
// A type is a small fixed record: one basic type, at most one modifier
// (array or function), a word of pointer levels and a word of qualifier
// bits.  What one record cannot say at once (a pointer to an array, an array
// of pointers to functions, a qualified pointer inside a pointer) goes
// through a typedef link: the inner part becomes a nameless FAKE typedef
// symbol and the outer record refers to it with the basic type TLINK.
//
// Records are values: declarations copy them into symbols, expression nodes
// carry their own copies.  type_copy copies the dimension tree and the
// parameter list deeply; a plain struct assignment shares them.  Dimension
// trees and parameter lists are never released behind a record's back, so a
// shared copy stays valid.
#ifndef VEM_TYPES_H
#define VEM_TYPES_H

#include <cstdint>

struct symbol;
struct tree_node;
struct param_list;

// Basic type codes.  An even code is the plain or signed type, the code plus
// one its unsigned form.
enum : uint32_t {
  T_NONE = 0,  // no type (incomplete or erroneous)
  TBIT = 2,    // the bit type
  T_BOOL = 3,  // _Bool (only while it is enabled)
  TCHAR = 4,
  TSHORT = 6,
  TINT = 8,
  TSHORTLONG = 10,  // the 24-bit integer
  TLONG = 12,
  TLONGLONG = 14,
  TINDEX = 16,  // the size and index type
  TFLOAT = 18,
  TDOUBLE = 20,
  TENUM = 22,  // enum tag in ty_link
  TVOID = 24,
  TLINK = 26,      // continue with ty_link's type
  TELLIPSIS = 28,  // "..." as the last parameter entry
  TSTRUCT = 30,    // tag in ty_tag
  TUNION = 32,     // tag in ty_tag
  TPOINTER = 33,   // never in ty_basic: the key of the pointer size
};

// The unsigned form of a basic code.
inline uint32_t tounsign(uint32_t code) { return code | 1u; }
inline bool is_unsigned_code(uint32_t code) { return (code & 1u) != 0; }

// Modifiers.
enum : uint32_t { MNORM = 0, MARRAY = 1, MFUNC = 2 };

// ty_ftnflags: the function was declared with parentheses.
enum : uint16_t { FTN_PARENS = 0x1 };

// The two qualifier bits every run has (rows 0 and 1 of the qualifier table).
enum : uint64_t { QUAL_CONST = 1, QUAL_VOLATILE = 2 };

// Parameter lists above this count are taken as no list.
#define PARAM_LIST_MAX 32000

struct type_record {
  symbol *ty_tag;         // struct/union tag; empty for other types (enums too)
  symbol *ty_link;        // TLINK: the typedef continuing the type; TENUM: the enum tag
  tree_node *ty_dimexpr;  // array: the dimension as parsed ("[]": constant 0)
  int64_t ty_dim;         // array: the evaluated dimension, 0 when unknown
  param_list *ty_params;  // function: the parameter list, or none
  uint16_t ty_ref;        // pointer levels: one 1-bit per level, added at the bottom
  uint64_t ty_qualif;     // qualifier bits of the basic type (reached through all levels)
  uint32_t ty_basic;      // basic type code
  uint32_t ty_modif;      // MNORM, MARRAY or MFUNC
  uint16_t ty_ftnflags;   // function: FTN_PARENS
};

// A function's parameter list: a count and that many type records.
struct param_list {
  uint16_t pl_count;
  type_record *pl_types;
};

// Names of the basic types, indexed by code / 2 (17 entries).
extern const char *const tytab[];
// The tytab name of a basic code ("????" for codes out of range).
const char *type_code_name(uint32_t code);

// ---------------------------------------------------------------------------
// Making records

// An underived record of the given code (no qualifiers, no links).
type_record type_of_basic(uint32_t code);
// Clears a record to the given underived code.
void type_set_basic(type_record *tp, uint32_t code);

// Number of pointer levels of a ty_ref word (its bit length).
int ref_levels(uint16_t ref);

// The type of a TLINK record's typedef (assertion "tp->ty_link != NULL").
type_record *linked_type(const type_record *tp);

// ---------------------------------------------------------------------------
// Sizes

// Size in bytes of one value of a basic code, from the type-size table
// (-Z option).  TBIT reports 211 "taking sizeof bit is illegal" and gives 0.
int64_t basic_type_size(uint32_t code);

// Byte count of a type: pointers have the pointer size, arrays multiply by
// their dimension (0 counts as 1), links continue with the linked type,
// structs add their members, unions take the largest member.
int64_t type_size(const type_record *tp);

// ---------------------------------------------------------------------------
// Copies

void type_copy(const type_record *src, type_record *dst);
// Frees what a record owns, its dimension tree and its parameter list (the
// parts type_copy copies), and clears them.
void type_free_parts(type_record *tp);
param_list *copy_param_list(const param_list *src);
void free_param_list(param_list *pl);
// A new list of `count` cleared entries.
param_list *new_param_list(uint16_t count);

// Removes typedef links where nothing is lost.
void type_resolve(type_record *tp);

// ---------------------------------------------------------------------------
// Comparisons

bool type_identical(const type_record *a, const type_record *b, bool loose);
bool qualifiers_equal(const type_record *a, const type_record *b);
bool qualifiers_compatible(uint64_t dst, uint64_t src);
bool pointer_compatible(const type_record *dst, const type_record *src);

bool type_complete(const type_record *tp);

// ---------------------------------------------------------------------------
// Derivation

// Removes one level: a function gives its return type, a pointer the
// pointed-to type; anything else is 981 "pointer required".
void type_deref(type_record *tp);
// Adds one pointer level (assertion: MNORM); past 16 levels 256.
void type_add_pointer(type_record *tp);

// ---------------------------------------------------------------------------
// Predicates (they follow typedef links that add no pointer level)

bool is_basic(const type_record *tp, uint32_t code);
bool is_array(const type_record *tp);
bool is_function(const type_record *tp);
bool is_pointer(const type_record *tp);
bool is_void_pointer(const type_record *tp);
// One pointer level to a function: that function type, else NULL.
const type_record *pointed_function(const type_record *tp);
bool is_scalar(const type_record *tp);
bool is_arith_or_enum(const type_record *tp);
bool is_integral(const type_record *tp);
bool is_floating(const type_record *tp);
bool same_near_far(const type_record *a, const type_record *b);

// The record that carries the array modifier (through qualified links);
// assertion "isaray(tp)".
tree_node *array_dimension(const type_record *tp);
// The record that carries the function modifier, or NULL.
const type_record *function_type(const type_record *tp);
param_list *function_params(const type_record *tp);
void set_function_params(type_record *tp, param_list *pl);
uint16_t function_flags(const type_record *tp);

// The record at the end of a chain of qualified links (MNORM, no pointer
// level, TLINK): the first record that is no qualified link.  Qualifiers of
// the links passed are added to *qualif when it is given.
const type_record *type_through_links(const type_record *tp, uint64_t *qualif);

// A qualified link: MNORM, no pointer level, some qualifier bits, TLINK.
bool is_qualified_link(const type_record *tp);

// The type of a pointer value as an operand of a conversion or comparison:
// the record of its outermost pointer level.  Qualifiers of the links above
// that level (the "const" of "char *const") qualify the object the value
// was read from, not the value.  Any other type is returned as it is.
const type_record *pointer_value_type(const type_record *tp);

#endif
