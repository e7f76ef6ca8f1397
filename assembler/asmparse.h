// asmparse: the statement parser of the assembly language.
//
// A hand-written recursive-descent parser for the LALR(1) language of the
// assemblers: a program is a sequence of statements, each ended by the end
// of its line or a comment.  The parser appends one node per instruction,
// label and most directives to the current psect, defines symbols and
// psects, and sets the listing, radix and function-information settings.
// The lexer mode is always switched before the token that needs it is
// read.  A syntax error (876) abandons the statement up to the next end of
// line or comment; as with a yacc parser, no further syntax error is
// reported until three tokens have been accepted after it.
//
// The instruction statements belong to each assembler: its AsmLanguage
// record names a parser for them, which uses the operations below.
#ifndef ZV_ASMPARSE_H
#define ZV_ASMPARSE_H

#include <cstdint>
#include <string>
#include <vector>

#include "asmexpr.h"
#include "asmlex.h"

struct AsmNode;
struct AsmSymbol;

// One setting of a CONFIG directive: name = value name, or name = number.
struct AsmConfigSetting {
  const char *name = "";
  const char *valueName = nullptr;  // NULL when a number was given
  int64_t value = 0;
};

struct AsmParseState {
  // The current token.
  int token = 0;
  AsmSym sym = S_NONE;
  AsmLexValue value;
  std::string text;  // the characters of a word token
  // Kept from statement to statement.
  uint32_t pendingFlags = 0;  // given to every new node (ASM_OP_SWITCH, no-optimise bit)
  std::vector<uint32_t> asmoptStack;
  AsmNode *currentNode = nullptr;  // the node made last
  uint32_t callStack = 0;          // CALLSTACK
  const char *processorName = nullptr;
  bool afterEnd = false;  // an END statement was read
  int errorShifts = 0;    // tokens to accept before a syntax error is reported again
  int result = 0;
  std::vector<AsmConfigSetting> config;  // CONFIG settings, in order
};
extern AsmParseState asm_parse;

// Parses the whole input: 0 on success.
int yyparse();

// The operations an instruction parser uses.  parse_error reports a syntax
// error and abandons the statement (it does not return).
void parse_advance();
bool parse_accept(AsmSym sym);
void parse_expect(AsmSym sym);
[[noreturn]] void parse_error();
// An expression.
AsmExpr parse_expression();
// A string operand: "text" or ( "text" ); the current token is left on its
// last token.
const char *parse_stringOperand();
// A node appended to the current psect with the pending flags and the
// call-stack value; it becomes the current node.
AsmNode *parse_newNode(uint32_t kind, uint16_t subop);
// Whether a folded value is a plain number.
bool parse_isConstant(AsmExpr &value);
// Reports a message at the position of a syntax error (the C source
// position on ";#" lines and in preprocessed C files).
void parse_reportAtSyntaxPosition(int number);

#endif
