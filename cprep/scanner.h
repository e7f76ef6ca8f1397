// scanner: the input stack of cprep and the character-level scanning on it.
//
// Everything the preprocessor reads comes through read_unit from a stack of
// inputs: source files, macro expansions and pushed-back texts.  Characters
// are 32-bit units so that source bytes (0..255) can be mixed with marker
// units of the macro machinery that never occur in a source.  read_unit also
// removes comments, joins continued lines, replaces trigraphs and counts
// source lines.
#ifndef CPREP_SCANNER_H
#define CPREP_SCANNER_H

#include <cstdint>
#include <cstdio>
#include <vector>

typedef int32_t unit;

// Marker units.
enum : unit {
  MARK_STRINGIZE = 32540,  // in a macro body: "#" before a parameter
  MARK_NOEXPAND = 32541,   // the identifier that follows must not expand (a letter)
  MARK_PASTE = 32542,      // token-paste point "##" (counts as a blank)
  MARK_SEPARATOR = 32543,  // end of a macro expansion (counts as a blank)
  MARK_PARAM = 32639,      // MARK_PARAM + k: parameter k of the macro body
};
#define MARK_PARAM_LAST (MARK_PARAM + 32)

// Character classes (shared with the operator codes of the #if evaluator).
enum {
  CL_OTHER = 0,
  CL_DIGIT = 1,
  CL_LETTER = 2,
  CL_NOT = 27,
  CL_OPEN = 28,
  CL_CLOSE = 29,
  CL_QUOTE = 65,
  CL_DOT = 66,
  CL_BLANK = 67,
  CL_BACKSLASH = 68,
  CL_END = 69,
};

int char_class(unit u);
// True for the classes that can start or continue a pasted token.
bool pasteable(int cls);
inline bool is_marker(unit u) { return u >= MARK_NOEXPAND && u <= MARK_SEPARATOR; }

struct macro_entry;

enum input_kind { INPUT_FILE = 0, INPUT_EXPANSION = 1, INPUT_TEXT = 2 };

// One active input.
struct input_record {
  unit *fpos;            // file read position (files)
  unit *tpos;            // text read position (expansions, texts)
  uint32_t saved_line;   // line number, saved while an input above is read
  FILE *stream;          // the open source file, or NULL
  input_record *parent;  // the input below
  unit *name;            // file name, macro name, or empty
  macro_entry *macro;    // the macro whose expansion this is
  unit **args;           // fully replaced argument texts (one per parameter), or NULL
  unit *line_name;       // name set by #line, or NULL
  int32_t depth_adjust;  // expansions that ended while this input was current
  int32_t sep_returned;  // the end separator was returned
  uint32_t bufsize;      // units the buffer holds, terminator included
  uint32_t namecap;      // units the name's storage holds
  unit *buffer;
  input_kind kind;
  bool forced;    // the main input still delivers the forced-include text
  bool isolated;  // a text read on its own: its end is the end of all input
  bool at_end;    // an isolated text returned its end
  bool counted;   // an expansion: its macro's in-use count includes it
};

// A NUL byte of a source line, held apart from the 0 that ends the buffer.
#define UNIT_NUL_BYTE 0x100

// The scanner's state: the input stack and what read_unit keeps.
struct ScannerState {
  input_record *cur_input = nullptr;
  input_record *main_input = nullptr;
  uint32_t line_number = 0;
  int resync_needed = 0;
  int in_quotes = 0;
  // Increases whenever a source file ends (used to notice a comment that
  // leaves its file).
  unsigned file_end_count = 0;
  // The identifier last scanned, terminated by 0.
  unit *token_buffer = nullptr;
  // Cleared whenever a new source line is read: the message echo prints a
  // line at most once.
  bool line_echoed = false;
  // Source files open on the input stack (the main input included).
  int file_depth = 0;
};
extern ScannerState scan;

// Source files nested deeper than this (a file that includes itself) end
// the run.
#define MAX_INCLUDE_DEPTH 200

// The most units an expansion's text may hold (its terminator aside).
#define EXPANSION_TEXT_UNITS 10239

// Allocates the token buffer for the identifier length of the options.
void scanner_init(void);

input_record *push_input(uint32_t size, const unit *name);
input_record *push_text(const unit *text);
input_record *push_text(const std::vector<unit> &text);
// Pushes a source file (an open stream) as the current input.
input_record *push_file(FILE *stream, const unit *name, const unit *prefix);
// Pushes a copy of `text` (n units) that is read on its own: at its end
// read_unit returns 0 until pop_isolated removes it.
input_record *push_isolated(const unit *text, size_t n);
void pop_isolated(input_record *ip);
// Frees every input of the stack (the main input included) and the token
// buffer, and returns the scanner to its start-up state.
void scanner_reset(void);

unit read_unit(void);
void unread_unit(void);
unit skip_blanks(void);
void skip_line(void);
unit read_unit_nosep(void);
void scan_identifier(unit first);

// The output function of copy_number and copy_quoted.
typedef void (*unit_out)(unit u);
void copy_number(unit first, unit_out out);
int copy_quoted(unit quote, unit_out out);

int open_source(const char *name);
// Reads the next line of the file input `ip` into its buffer as units,
// growing the buffer to hold the whole line; false at the end of the file.
bool read_source_line(input_record *ip);

// The innermost file input at or below the current input, or NULL.
input_record *current_file_input(void);

// Units to bytes (low 8 bits; marker units left out) and back.
std::vector<unit> units_from(const char *text);
const char *units_text(const unit *u);

#endif
