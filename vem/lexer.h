// lexer: the parser's tokens from the preprocessed source.
//
// The source is read line by line into a growing line buffer.  Line markers
// of the preprocessor set the current file and line, "#pragma" lines go to
// the pragma handler and "#asm" blocks to the inline-assembly reader.  The
// parser asks for one token at a time and may hand one token back; the
// value of the last token (symbol, number, string bytes, keyword code,
// qualifier bits) is in the lex_ globals below.
//
// Token codes 63..142 are shared with the operator codes of expression trees
// (tree.h): an operator token is looked up in the operator table directly.
#ifndef VEM_LEXER_H
#define VEM_LEXER_H

#include <cstdint>
#include <cstdio>

#include "tree.h"

struct symbol;

// ---------------------------------------------------------------------------
// Token codes besides the operators of tree.h

enum : int {
  TK_NONE = 0,        // no pushed-back token
  TK_EOF = 1,         // end of input
  TK_SEMI = 2,        // ";"
  TK_RBRACE = 3,      // "}"
  TK_LBRACE = 4,      // "{"
  TK_SCLASS = 5,      // storage class: lex_keyword holds AUTO, EXTERN, REGISTER, STATIC, TYPEDEF
  TK_ELLIPSIS = 13,   // "..."
  TK_QUAL = 16,       // qualifier: lex_qualbits holds its bits, lex_name its name
  TK_PRAGMA_OP = 19,  // _Pragma (handled inside the lexer, never returned)
  TK_ASM = 20,
  TK_BREAK = 22,
  TK_CASE = 23,
  TK_CONTINUE = 25,
  TK_DEFAULT = 26,
  TK_DO = 27,
  TK_ELSE = 29,
  TK_FOR = 33,
  TK_GOTO = 34,
  TK_IF = 35,
  TK_RETURN = 39,
  TK_SWITCH = 45,
  TK_WHILE = 50,
  TK_SBIT = 52,  // only while the qualifier __sfr exists
  TK_SFR = 53,
  TK_SFR16 = 54,
  TK_CONFIG = 55,               // __config, only with legacy configuration
  TK__ASM = 56,                 // _asm
  TK__ENDASM = 57,              // _endasm
  TK_EXTENSION = 58,            // __extension__
  TK_SECTION = 59,              // __section("name"): the name is the current section (sections.h)
  TK_SIZEOF = OP_SIZEOF,        // 82
  TK_IDENT = OP_IDENT,          // 119: lex_symbol, lex_name
  TK_ICONST = OP_ICONST,        // 120: lex_ival, lex_itype
  TK_STRING = OP_STRING,        // 122: lex_str, lex_strlen
  TK_TYPE = OP_TYPE,            // 123: lex_keyword holds a type-specifier code
  TK_AT = 129,                  // "@" and __at
  TK_FCONST = OP_FCONST,        // 131: lex_ftext, lex_ftype
  TK_ITTYPE = 139,              // __builtin_ittype (with -RI)
  TK_UNIQUEID = OP_UNIQUEID,    // 140: __builtin_unique_id
  TK_ENUMLABEL = OP_ENUMLABEL,  // 141: __builtin_enum_label
  TK_ATTRIBUTE = OP_ATTRIBUTE,  // 142: __attribute__((...)), __interrupt(...)
};

// Type-specifier codes (lex_keyword of TK_TYPE).
enum : uint32_t {
  KW_CHAR = 24,
  KW_DOUBLE = 28,
  KW_ENUM = 30,
  KW_FLOAT = 32,
  KW_INT = 36,
  KW_LONG = 37,
  KW_SHORT = 40,
  KW_SIGNED = 41,
  KW_STRUCT = 44,
  KW_UNION = 47,
  KW_UNSIGNED = 48,
  KW_VOID = 49,
  KW_BIT = 51,
  KW_BOOL = 60,
  KW_INT24 = 61,
  KW_UINT24 = 62,
};

// Value returned by read_line at the end of input.
#define LEX_EOF (-1)

// ---------------------------------------------------------------------------
// Lexical value of the last token

extern symbol *lex_symbol;    // TK_IDENT: the symbol looked up or made
extern const char *lex_name;  // TK_IDENT, TK_QUAL: the name as read (interned)
extern int64_t lex_ival;      // TK_ICONST: the value
extern uint32_t lex_itype;    // TK_ICONST: its basic type code
extern char *lex_ftext;       // TK_FCONST: the spelling (heap; the parser may take it over)
extern uint32_t lex_ftype;    // TK_FCONST: TFLOAT or TDOUBLE
extern char
    *lex_str;  // TK_STRING: the bytes, followed by a zero (heap; the parser may take them over)
extern uint16_t lex_strlen;    // TK_STRING: number of bytes without the zero
extern uint32_t lex_keyword;   // TK_TYPE, TK_SCLASS: the keyword code
extern uint64_t lex_qualbits;  // TK_QUAL: the qualifier bits

// ---------------------------------------------------------------------------
// Position and line

extern char *lex_line_buf;         // the current line with its newline
extern const char *lex_ptr;        // read position in lex_line_buf
extern const char *lex_tok_start;  // start of the token being read (messages)
extern uint32_t lex_line;          // current line number
extern const char *lex_file;       // current file name (interned)
extern uint32_t lex_echo_line;     // number of the line last read (source echo)

// ---------------------------------------------------------------------------
// State the parser and the pragmas set

// Set by the expression parser while the token after "." or "->" is read:
// identifiers are looked up among the members, and a pushed-back
// identifier is looked up afresh.
extern bool lex_member_lookup;
// When set, a pushed-back identifier is looked up afresh under the current
// lookup modes of the symbol table when it is handed out again.
extern bool lex_lookup_flag;
// The double-byte string mode (pragmas jis / nojis).
extern bool lex_double_byte;
// Qualifier bits that string literals carry (pragma strings, -Gstrings,...).
extern uint64_t lex_string_qualifiers;
// The pushed-back token (TK_NONE when there is none).
extern int lex_pushed;

// ---------------------------------------------------------------------------
// Entry points of the modules that handle directive lines and the source
// echo.  A handler that is not installed leaves the lexer's default: a
// pragma line is skipped without a message (the "strings" pragma
// excepted, see lex_pragma), an "#asm" block is skipped up
// to its "#endasm", and no line is captured for the echo.

// The text of a "#pragma" line (after "pragma" and leading blanks), of a
// -G option and of a _Pragma operand.
extern void (*lex_pragma_handler)(const char *text);
// Called for a "#asm" directive line; reads the block through read_line.
extern void (*lex_asm_handler)(void);
// With -S: called with the line just finished before the next one is read.
extern void (*lex_capture_handler)(const char *line);

// ---------------------------------------------------------------------------
// Operations

// Allocates the line buffer (10240 bytes) and the identifier buffer
// (opt_ident_length + 1) and points the symbol table's position at the
// lexer's.  `input` is the stream to read (standard input in the program).
void lex_init(FILE *input);
// The stream the lexer reads.
FILE *lex_input(void);

// The pushed-back token if there is one, else lex_token().
int next_token(void);
// Reads the next token.
int lex_token(void);
// Hands one token back; the next request returns it again.
void lex_push_back(int token);

// Reads the next line; returns its first character, or LEX_EOF.
int read_line(void);
// Reads the next line of an "#asm" block into the line buffer: false when
// it is the "#endasm" line (blanks before it allowed).  The end of input is
// fatal 298.
bool lex_asm_line(void);

// Prints the current line on standard error (for a message or for -L), at
// most once per line.
void print_source_line(const char *text, const char *file);

// The pre-message routine: points the message system at the current file
// name, line number and line.
void set_message_location(void);
// The output routine of the message system: in layout mode 0 the current
// source line is shown (once) before the first message about it.
void lex_message_output(const char *line);

// Hands a text to the pragma handler.  Without one installed only the
// "strings" pragma is carried out and every other pragma is skipped.
void lex_pragma(const char *text);
// The "strings" pragma: a qualifier name adds its bits to the string
// qualifiers, no name (NULL or empty) clears them, a word that is no
// qualifier is warning 333.
void lex_strings_pragma(const char *word);

// Error recovery.
// Skips to the next ";", "}" or type specifier, which is pushed back and
// returned; the end of input is fatal 300.
int lex_skip_to_sync(void);
// Reads a token; when it is not `token`, error 312 with the token's text,
// the skip above, and false.
bool lex_expect(int token);
// The text of the string token just read, interned; the token's own copy is
// released.
const char *lex_take_string(void);
// Reads the "(" and the string literal that open a built-in form such as
// __section("name") or _Pragma("text"): 317 or 318 when one is missing (the
// offending token is pushed back) and nothing is returned.
const char *lex_paren_string(void);
// The next item of a list in braces (declarations, statements, members):
// false, with the "}" consumed, at the end of the list; otherwise true with
// the item's first token pushed back and stored in *token.  The end of input
// is fatal 300.
bool lex_next_in_block(int *token);
// Skips to the end of a statement (";" or end of input), then pushes back a
// ";".
void lex_skip_statement(void);

// The text of a token for messages ("(", "default", an identifier's name,
// a constant's value ...).  Interned.
const char *token_text(int token);

// The next non-blank character of the current line without consuming it
// (0 at the end of the line).
int lex_peek_char(void);

// Back to the start-up state (tests): forgets the line, the pushed-back
// token and the current position.
void lex_reset(void);

#endif
