// pragma: the "#pragma" lines of the source, the -G texts and the operands
// of _Pragma.
//
// A pragma line is cut into words; the first word names the pragma.  Most
// pragmas change a setting of the parser (message states, the string
// qualifiers, the register-argument and whole-program flags) and many write
// a pragma record ("[p ... ]") that the code generators read.  Several
// pragmas may share one line ("#pragma regarg jis"): after a pragma that
// lets the line go on, the next word is the next pragma's name.
//
// Pragmas that name a function before it is declared are kept in the
// pragma function table and applied when the function's declaration is
// read (apply_pragma_function, called by the declaration code).
#ifndef VEM_PRAGMA_H
#define VEM_PRAGMA_H

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct symbol;
struct type_record;

// ---------------------------------------------------------------------------
// Pragma function table

// Flags of an entry.
enum : uint32_t {
  PF_FASTCALL = 0x01,     // __fastcall16
  PF_IOPORT = 0x02,       // __ioport at the address
  PF_INTHANDLER = 0x04,   // interrupt, at the address when not 0
  PF_INTERRUPT = 0x08,    // interrupt (compatibility-mode interrupt pragma)
  PF_LOWPRIORITY = 0x10,  // with PF_INTERRUPT: low_priority too
  PF_INLINE = 0x20,       // inline
};

struct pragma_function {
  const char *pf_name;  // the function's C name (interned)
  uint32_t pf_flags;    // PF_*
  uint64_t pf_address;  // absolute address (ioport, interrupt handler)
};

// The entry of a function name, or NULL.
pragma_function *pragma_function_find(const char *name);

// Called by the declaration code for a function declaration, before the
// symbol is declared with the type `tp`: when the pragma function table
// has the function's name, the qualifiers its entry asks for are added to
// tp and the address it gives becomes the symbol's absolute address.
void apply_pragma_function(symbol *sy, type_record *tp);

// ---------------------------------------------------------------------------
// Pragma token list (section and interrupt pragmas of the compatibility
// modes)

enum : int {
  PT_END = 0,
  PT_DOTWORD = 1,  // a word beginning with "."
  PT_WORD = 2,
  PT_LPAREN = 3,
  PT_RPAREN = 4,
  PT_EQUALS = 5,
  PT_QUOTE = 6,
  PT_COMMA = 7,
};

enum : int {
  PW_SAVE = 0,
  PW_NOSAVE = 1,
  PW_SECTION = 2,
  PW_ACCESS = 3,
  PW_OVERLAY = 4,
  PW_OTHER = 5,
};

struct pragma_token {
  int pt_kind;          // PT_*
  int pt_wkind;         // PW_* (words only)
  std::string pt_text;  // the word or punctuation
  size_t pt_offset;     // offset of the token in the cut text
};

// Cuts `text` into tokens; the list always ends with a PT_END token.  A
// character that belongs to no token is the error "lexical error in
// pragma" and ends the list there; the result is then false.
bool pragma_tokens(const char *text, std::vector<pragma_token> *tokens);

// ---------------------------------------------------------------------------
// Handling pragma lines

// Handles one pragma line (the text after "pragma").
void parse_pragma(const char *text);

// The function-list pragmas (regsused, callname, callsizes): the next word
// of the line being handled names a function, the other words of the line
// are appended to its record ("<letter> _<name> <items>") with `separator`
// between them.
void pragma_function_list(const char *letter, const char *separator, const char *pragma_name);

// True for a non-empty text that begins with a letter or "_" and goes on
// with letters, digits and "_"; a text beginning with "_" always passes.
bool is_identifier(const char *text);

// A pragma record to `stream` (pcode_out or pcode_body).  Before the p-code
// files exist (pragmas given with -G) the record is kept and written to
// the output part by pragma_start_unit.
void pragma_emit(FILE *stream, const char *format, ...) __attribute__((format(printf, 2, 3)));

// Installs the pragma handler of the lexer.  Called before the options are read, so that -G texts are
// handled by this module.
void pragma_install(void);

// Called once the header line is written and the symbol table is ready:
// writes the records of -G pragmas and runs the -G pragmas that need the
// symbol table.
void pragma_start_unit(void);

// Back to the start-up state: the function table, the flags of the
// whole-program pragmas and the kept -G work are forgotten (tests).
void pragma_reset(void);

#endif
