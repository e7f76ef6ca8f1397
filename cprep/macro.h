// macro: the macro table of cprep, #define and #undef, and expansion.
//
// An expanded macro becomes a new input whose text the same reading loop
// reads again, so rescanning, nested calls and pasting work on the character
// stream.  Marker units carry what the text cannot: parameter places,
// stringizing, paste points and names that must not expand.
#ifndef CPREP_MACRO_H
#define CPREP_MACRO_H

#include "scanner.h"

#include <cstdint>

#define MACRO_BUCKETS 8192

// Parameter counts of the dynamic macros.
enum { MACRO_OBJECT = -1, MACRO_LINE = -2, MACRO_FILE = -3 };

struct macro_entry {
  macro_entry *next;
  unit *value;  // the stored body; NULL for a dynamic macro
  uint32_t hash;
  int32_t nparams;       // -1 object-like, 0..31 function-like, -2 __LINE__, -3 __FILE__
  int32_t in_use;        // expansions of this macro being read
  const char *def_file;  // file of the first definition (interned)
  uint32_t def_line;
  unit *name;
};

extern macro_entry *macro_table[MACRO_BUCKETS];
extern uint32_t expansion_depth;

uint32_t macro_hash(const unit *name);
// Removes the entry of `name` (delete), or replaces it by a new empty one.
// Returns the new entry, or for delete whether an entry existed (non-NULL).
macro_entry *define_or_delete(const unit *name, bool del);
// The entry of `name`, whatever its in-use count.
macro_entry *lookup_macro(const unit *name);
// Reads an identifier starting with `first` and returns its entry when it
// is defined and may expand now.
macro_entry *find_macro(unit first);
void handle_define(void);
unit check_macro_call(unit c);
int start_expansion(macro_entry *entry);
void push_argument(int k);
int paste_tokens(unit c);

// Defines an object-like macro whose value is taken unprocessed (-D and the
// predefined macros).
macro_entry *define_text_macro(const char *name, const char *value);
macro_entry *define_dynamic_macro(const char *name, int kind);

#endif
