// attributes: attribute definitions (-T and the built-in __interrupt),
// attribute uses read from __attribute__((...)) and __interrupt(...), their
// lists on symbols, the interrupt specifiers they carry, and the attribute
// form records of the p-code.
//
// No attribute is built in apart from __interrupt: each is declared by a
// specification string, "name" followed by comma-separated parameter
// words: a kind letter ("i" integer, "s" string, "d" identifier, "v" none,
// "k" any token), optionally preceded by "." for a list; "p" name letter
// for a named parameter; "Q" followed by a qualifier name for an attribute
// that stands for that qualifier.
#ifndef VEM_ATTRIBUTES_H
#define VEM_ATTRIBUTES_H

#include <cstdint>
#include <cstdio>

struct hash_table;
struct isp;
struct symbol;
struct vector;

// Parameter kinds.
enum : uint32_t {
  ATTR_INT = 1,     // "i"
  ATTR_STRING = 2,  // "s"
  ATTR_IDENT = 3,   // "d"
  ATTR_VOID = 4,    // "v"
  ATTR_TOKEN = 5,   // "k"
};

struct attr_param {
  const char *ap_letter;  // the kind letter as text
  uint32_t ap_kind;
  uint8_t ap_list;  // 1: a list of values
};

struct attr_def {
  const char *ad_name;     // interned
  vector *ad_params;       // attr_param*, positional; NULL when none
  uint64_t ad_qualifiers;  // the qualifier the attribute stands for
  uint8_t ad_form_written;
  hash_table *ad_named;  // name -> attr_param*, 5 buckets; NULL when none
};

// One value of a parameter: an integer, or an interned text.
struct attr_node {
  int64_t an_value;
  attr_node *an_next;
};

struct attr_value {
  const char *av_letter;
  uint32_t av_kind;
  uint8_t av_list;
  attr_node *av_first;
};

struct attr_use {
  const char *au_name;  // "__name__" for a definition name without "_"
  vector *au_values;    // attr_value*, positional
  uint64_t au_qualifiers;
  uint32_t au_serial;    // from 0 per run
  hash_table *au_named;  // name -> attr_value*, 5 buckets
  isp *au_isp;           // __interrupt: the interrupt specifier
};

// The text of a value node (ATTR_STRING, ATTR_IDENT, ATTR_TOKEN).
inline const char *attr_text(const attr_node *n) {
  return reinterpret_cast<const char *>(static_cast<intptr_t>(n->an_value));
}

// The attribute mode of the lexer: set while __attribute__((...)) is read.
extern bool attr_mode;
// The current list: the uses read for the declaration being parsed.
extern vector *attr_current;

// Declares an attribute from a specification string.
void attr_define(const char *spec);
// Called by the lexer for a name inside __attribute__((...)) and for
// __interrupt(: 1 when the name was taken (the use, with its arguments, is
// in the current list; an unknown name is warned about and skipped).
int attr_parseUse(const char *name);
// ORs the qualifier bits of the current list into *qualifiers (when given),
// moves the uses to dest (when given), merges its interrupt specifiers and
// empties the current list.
void attr_takeList(vector *dest, uint64_t *qualifiers);
// Empties the current list (creating it on first use), freeing the uses.
void attr_resetList(void);
// Appends copies of the uses of src to dest (values copied, the interrupt
// specifier shared).
void attr_copyList(vector *dest, vector *src);
// Frees a list that attr_takeList filled for one declaration, the uses in it
// included (the symbols declared hold copies).
void attr_freeList(vector *list);
bool attr_has(const symbol *sy, const char *name);
attr_use *attr_find(const symbol *sy, const char *name);
// Removes a use from the symbol's list and frees it.
void attr_remove(symbol *sy, attr_use *use);
// Positional value k of a use, or NULL when there are fewer.
struct attr_value *attr_value(const attr_use *use, uint32_t k);
// The __interrupt uses of a declared symbol: removed with 2012 when it is
// no function, merged when it is one.
void attr_checkInterrupts(symbol *sy);
// A list attached where attributes do nothing: 1316 per use, 2012 for
// __interrupt; the list is emptied.
void attr_ignoreList(vector *list);
// Removes the __interrupt uses of a list, with 1316.
void attr_dropInterrupts(vector *list);
// The attribute form record of the use's definition, once.
void attr_writeForm(const attr_use *use, FILE *stream);

// Whether a use has any value (positional or named).
bool attr_hasValues(const attr_use *use);
// Whether a use stands for a qualifier.
bool attr_isQualifier(const attr_use *use);

// The definition of a name, or NULL.
attr_def *attr_lookupDef(const char *name);
// Forgets every definition and use (tests).
void attr_reset(void);

#endif
