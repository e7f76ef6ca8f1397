// macro: the macro table of cprep, #define and #undef, and expansion.
//
// An expanded macro becomes a new input whose text the same reading loop
// reads again, so rescanning, nested calls and pasting work on the character
// stream.  Marker units carry what the text cannot: parameter places,
// stringizing, paste points and names that must not expand.  The arguments
// of a call are fully macro-replaced on their own before they take their
// parameters' places (except as operands of "#" and "##").
#ifndef CPREP_MACRO_H
#define CPREP_MACRO_H

#include "scanner.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <unordered_map>
#include <vector>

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
  macro_entry *prev;    // the entry before this one in its chain
  uint32_t index_hash;  // hash of the name in the lookup index
  bool removed;         // taken out of the table while it was being expanded
  bool variadic;        // C99: the last parameter is "..." (__VA_ARGS__ in the body)
};

// Orders unit strings unit by unit (the order of names within a chain).
struct unit_string_less {
  bool operator()(const unit *a, const unit *b) const;
};

// The most units the expansions started from one token of a source file may
// produce together (texts and replaced arguments): a bound on macros whose
// text doubles at each level.
#define MAX_EXPANSION_TOTAL (size_t(1) << 24)

// The macro module's state.
struct MacroState {
  // The chains in listing order (-dM, the HTML report): 8192 buckets by the
  // sum of a name's units plus its length; within a chain, entries of the
  // same hash stand in ascending order of their names.
  macro_entry *table[MACRO_BUCKETS] = {};
  macro_entry *tail[MACRO_BUCKETS] = {};
  // Entries of each full hash by name: where a new entry goes in its chain.
  std::unordered_map<uint32_t, std::map<const unit *, macro_entry *, unit_string_less>> by_hash;
  // Lookup by name: open addressing over a well-mixed hash.
  std::vector<macro_entry *> index;
  size_t index_used = 0;  // live entries and deleted slots
  size_t count = 0;

  uint32_t depth = 0;                // nested expansions
  macro_entry *outermost = nullptr;  // of the current nest (message 115)
  size_t produced = 0;               // units produced since the last file token
};
extern MacroState macros;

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

// Where expand_tokens puts what it reads.
struct token_writer {
  void (*gap)(unit kind);  // between tokens: ' ' for blanks, MARK_SEPARATOR
                           // where an expansion ended
  void (*put)(unit u);     // each unit of a token
  bool paint;              // names that may not expand get MARK_NOEXPAND
};
// Reads the tokens of the input with their macros expanded, up to the end of
// the input or, with `newline_ends`, a newline (a newline is otherwise a
// blank); returns the unit that ended it (0 or the newline).
unit expand_tokens(const token_writer &w, bool newline_ends);
int paste_tokens(unit c);

// Defines an object-like macro whose value is taken unprocessed (-D and the
// predefined macros).
macro_entry *define_text_macro(const char *name, const char *value);
macro_entry *define_dynamic_macro(const char *name, int kind);

// Frees an entry that was removed while being expanded, once its last
// expansion has ended.
void macro_release(macro_entry *e);

// Removes every macro and returns the module to its start-up state.
void macro_reset(void);

#endif
