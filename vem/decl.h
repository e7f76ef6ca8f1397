// decl: declaration specifiers, declarators, parameter lists and block-scope
// declarations.
//
// The specifiers give a storage class, a base type (and the lexical type as
// spelled), flags and an attribute list; each declarator adds pointer
// levels, arrays and functions to that base and declares the symbol.  Parts
// that one type record cannot hold at once go through nameless FAKE typedef
// symbols.
#ifndef VEM_DECL_H
#define VEM_DECL_H

#include <cstdint>
#include <vector>

#include "types.h"

struct symbol;
struct vector;
struct section_entry;

// Declaration contexts besides the storage classes of symtab.h.
enum : uint32_t {
  CTX_PROTO = 14,      // parameter of a prototype that cannot become a definition
  CTX_PROTO_DEF = 15,  // parameter of a file-level list right after the declared name
  CTX_TYPENAME = 83,   // a type name (cast or sizeof operand)
};

// The default storage class of the block being read (AUTO in blocks, PARAM
// for old-style parameter declarations, 15 inside parameter lists).
extern uint32_t decl_default_class;
// Set by declaration_specifiers when no basic type word was given.
extern bool decl_implicit_int;
// The first parameter of an old-style identifier list of the function
// declarator just read (NULL when there is none).
extern symbol *decl_oldstyle_head;
// The first parameter of the chain of the last function declarator that may
// become a definition (parameters linked through sy_list); NULL for none.
extern symbol *decl_param_head;
// Set when the last declarator read had a function suffix anywhere (its
// parameter names are then to be dropped unless a body follows).
extern bool decl_was_function;
// Above 0 while struct or union members are declared.
extern int decl_member_depth;
// While not NULL, the statements that give array compound literals their
// values are collected here instead of being written at once: a loop writes
// them wherever it evaluates the expression the literals stand in (its
// condition, each time it is tested).  The collector owns the trees.
extern std::vector<tree_node *> *decl_literal_copies;

// Reads the declaration specifiers.  `sclass` NULL: a storage class is 266.
// `lextype` may be NULL (lexical types off).  `attrs` receives the attribute
// uses.  `section` (may be NULL) is the specifiers' section slot.
// `position` is the member position for nested struct specifiers (NULL
// outside member declarations).  Returns DEFINED, REGVAR and SCLASS flags.
uint32_t declaration_specifiers(uint32_t *sclass, type_record *type, type_record *lextype,
                                vector *attrs, section_entry **section, uint32_t context,
                                uint32_t *position);

// The base type the specifiers give may hold copies of a typedef's parts;
// every declarator's type is a copy of it, so the parts go when the
// declaration ends.
struct decl_base_release {
  type_record &base;
  ~decl_base_release() { type_free_parts(&base); }
};

// Reads one declarator, joins it with the base type, checks and declares
// the symbol.  Returns the symbol, or NULL for a nameless declarator outside
// the contexts that allow one.  `section` receives the declarator's section.
symbol *declarator_declare(uint32_t context, const type_record *base, const type_record *lexbase,
                           uint32_t flags, symbol *parent, vector *attrs, bool report_implicit,
                           uint32_t *position, section_entry **section);

// Reads the parameters after "(" up to and including ")".  Returns the list
// (NULL for an empty list).
param_list *parameter_list(bool definition_allowed);

// One block-scope declaration with its init-declarator list up to ";".
void declaration(uint32_t default_class);
// Declarations as long as the next token starts one.
void declaration_list(uint32_t default_class);

// True when `token` (with the lexer's current value) starts a declaration:
// a storage-class keyword, a type keyword, a qualifier, an attribute, or an
// identifier naming a typedef.
bool starts_declaration(int token);

// A C99 compound literal of `type` after its type name, the "{" next:
// the tree of its object.
tree_node *decl_compound_literal(const type_record *type);

#endif
