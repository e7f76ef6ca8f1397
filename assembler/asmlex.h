// asmlex: the lexer of the assembly language.
//
// yylex turns the characters of the source input into tokens: it skips
// blanks, reads strings, comments, numbers and punctuation, looks words up
// in the keyword tables of the current mode, enters every other word in the
// symbol table, and starts a macro expansion when a word names a macro.
// The token numbers and the dialect come from asm_target.language.
#ifndef ZV_ASMLEX_H
#define ZV_ASMLEX_H

#include <cstdint>
#include <string>

#include "asmlang.h"

struct AsmSymbol;

// Lexer modes, set by the parser around the statements that need them.
enum : int {
  LEX_NORMAL = 0,
  LEX_OPT = 3,        // OPT controls
  LEX_LIST = 4,       // LIST options
  LEX_PROCESSOR = 5,  // a processor name
  LEX_FNCONF = 6,     // words are strings
  LEX_CONFIG = 10,    // words are strings
  LEX_ASMOPT = 11,    // ASMOPT words
};

// The value that travels with a token.
struct AsmLexValue {
  int64_t integer = 0;       // integer, temporary-label number, keyword value
  double real = 0;           // float
  AsmSymbol *sym = nullptr;  // identifier
  const char *text = "";     // string, comment, processor name (interned)
};

struct AsmLexerState {
  int mode = LEX_NORMAL;
  uint64_t symbolKind = 0;  // 0, SYM_PSECT or SYM_CLASS: how words are entered
  AsmLexValue value;        // the value of the last token
  bool pushed = false;      // a token was pushed back
  int pushedToken = 0;
  AsmLexValue pushedValue;
  std::string text;  // the characters of the current word, number or string
  // The token numbers of the language, by grammar symbol, and back.
  uint16_t tokenOf[S_SYM_COUNT] = {};
  AsmSym symOf[1024] = {};
};
extern AsmLexerState asm_lexer;

// Makes the token maps of the language in asm_target.language.
void lex_init();
// The next token number; -1 at the end of all input.
int yylex();
// Keeps a token and the current value; the next yylex returns them.
void push_back_token(int token);
// The grammar symbol of a token number (S_NONE for an instruction), and the
// token number of a grammar symbol.
AsmSym lex_sym(int token);
int lex_token(AsmSym sym);
// Sets the lexer mode and the symbol kind back to 0 (after a syntax error).
void lex_resetMode();

// The keyword table searches of the language.
int lookup_keyword(const char *word);

#endif
