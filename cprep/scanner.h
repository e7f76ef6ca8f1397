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
  unit *fpos;              // file read position (files)
  unit *tpos;              // text read position (expansions, texts)
  uint32_t saved_line;     // line number, saved while an input above is read
  FILE *stream;            // the open source file, or NULL
  input_record *parent;    // the input below
  unit *name;              // file name, macro name, or empty
  macro_entry *macro;      // the macro whose expansion this is
  unit **args;             // argument texts (one per parameter), or NULL
  unit *line_name;         // name set by #line, or NULL
  int32_t depth_adjust;    // expansions that ended while this input was current
  int32_t sep_returned;    // the end separator was returned
  uint32_t bufsize;        // units
  macro_entry *arg_owner;  // a pushed argument text: the macro it belongs to
  unit *buffer;
  input_kind kind;
  bool forced;  // the main input still delivers the forced-include text
};

extern input_record *cur_input;
extern input_record *main_input;
extern uint32_t line_number;
extern int resync_needed;
extern int in_quotes;
// Increases whenever a source file ends (used to notice a comment that
// leaves its file).
extern unsigned file_end_count;
// The identifier last scanned, terminated by 0.
extern unit *token_buffer;
// Cleared whenever a new source line is read: the message echo prints a
// line at most once.
extern bool line_echoed;

#define INPUT_BUFFER_UNITS 10240

// Allocates the token buffer for the identifier length of the options.
void scanner_init(void);

input_record *push_input(uint32_t size, const unit *name);
input_record *push_text(const unit *text);
input_record *push_text(const std::vector<unit> &text);
// Pushes a source file (an open stream) as the current input.
input_record *push_file(FILE *stream, const unit *name, const unit *prefix);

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
// Reads the next line of `stream` into `buffer` as units (size: the
// buffer's units, at least 3); false at the end of the file.
bool read_source_line(unit *buffer, uint32_t size, FILE *stream);

// The innermost file input at or below the current input, or NULL.
input_record *current_file_input(void);

// Units to bytes (low 8 bits; marker units left out) and back.
std::vector<unit> units_from(const char *text);
const char *units_text(const unit *u);

#endif
