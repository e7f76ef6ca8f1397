// asmlang: the assembly language both assemblers read, and what each
// assembler supplies to it.
//
// The lexer (asmlex), the macro machinery (macros) and the statement parser
// (asmparse) are shared.  Each assembler describes its language in one
// AsmLanguage record: the token number of every grammar symbol the shared
// parts use (its node kinds differ between the assemblers), its keyword
// tables, the points where its lexer and grammar differ, and the parser of
// its instruction statements.  The program points asm_target.language at
// its record before it parses.
#ifndef ZV_ASMLANG_H
#define ZV_ASMLANG_H

#include <cstdint>
#include <span>

#include "kwtable.h"

// The grammar symbols the shared parts of the language know.  A token that
// maps to none of them is an instruction keyword of the target.
enum AsmSym : uint8_t {
  S_NONE = 0,  // an instruction keyword, or no token
  S_EOF,
  S_EOL,
  S_COMMENT,
  S_STRING,
  S_IDENT,
  S_INTEGER,
  S_FLOAT,
  S_TLAB_FWD,
  S_TLAB_BACK,
  S_PROCNAME,
  S_COMMA,
  S_COLON,
  S_HASH,
  S_DOLLAR,
  S_EQUALS,
  S_LPAREN,
  S_RPAREN,
  S_LBRACKET,
  S_RBRACKET,
  S_MINUS,
  S_PLUS,
  S_STAR,
  S_AND_CLASS,
  S_OR_CLASS,
  S_COMPLEMENT,
  S_RELATION,
  S_SHIFT,
  S_DIVISION,
  S_INCREMENT,
  S_DECREMENT,
  S_DEFINED,
  S_FUNCTION,
  // Directives.
  S_EQU,
  S_SET,
  S_DB,
  S_DF,
  S_NUL,
  S_DS,
  S_ORG,
  S_ALIGN,
  S_DABS,
  S_DLABS,
  S_IF,
  S_ELSIF,
  S_ELSE,
  S_ENDIF,
  S_PSECT,
  S_LINE,
  S_FILE,
  S_SIGNAT,
  S_FNCALL,
  S_FNBREAK,
  S_FNCONF,
  S_FNALIGN,
  S_FNARG,
  S_FNINDIR,
  S_FNADDR,
  S_FNSIZE,
  S_FNROOT,
  S_PROCESSOR,
  S_OPT,
  S_INCLUDE,
  S_MESSG,
  S_CONFIG,
  S_RADIX,
  S_RADIX_WORD,
  S_ASMOPT,
  S_CALLSTACK,
  S_PAGELENGTH,
  S_PAGEWIDTH,
  S_COND,
  S_EXPAND,
  S_LIST,
  S_TITLE,
  S_SUBTITLE,
  S_MACRO,
  S_ENDM,
  S_LOCAL,
  S_REPT,
  S_IRP,
  S_IRPC,
  S_EXITM,
  S_END,
  S_GLOBAL,
  S_EXTRN,
  S_PUBLIC,
  S_BADRAM,
  S_MAXRAM,
  S_BANKSEL,
  S_PAGESEL,
  // LIST options.
  S_LIST_C,
  S_LIST_T,
  S_LIST_R,
  S_LIST_N,
  S_LIST_P,
  S_LIST_ON,
  S_LIST_OFF,
  // OPT controls of their own, ASMOPT words.
  S_OPT_ASMOPT,
  S_OPT_ASMOPT_PUSH,
  S_ASMOPT_ON,
  S_ASMOPT_OFF,
  S_ASMOPT_PUSH,
  S_ASMOPT_POP,
  // Psect flags.
  S_PSECT_FLAG,  // a flag word with a bit
  S_PF_RELOC,
  S_PF_SIZE,
  S_PF_CLASS,
  S_PF_SPACE,
  S_PF_DELTA,
  S_PF_WITH,
  S_PF_LIMIT,
  S_PF_PAD,
  S_PF_MERGE,
  S_PF_SPLIT,
  S_PF_INLINE,
  S_PF_KEEP,
  S_PF_NOEXEC,
  S_PF_OPTIM,
  S_PF_PA,
  S_PF_JUMP,
  S_PF_PEEP,
  S_PF_REMOVE,
  S_PF_LOWDATA,
  S_PF_GROUP,
  S_PF_MINTVG,
  S_PF_CODECOV,
  // Register, destination and access words.
  S_W,
  S_F,
  S_ACC_B,
  S_ACC_C,
  S_ACC_A,
  S_FSR,
  S_SYM_COUNT
};

// One token of a language and the grammar symbol it stands for.
struct AsmTokenName {
  uint16_t token;
  AsmSym sym;
};

struct AsmParser;

struct AsmLanguage {
  const char *name;
  std::span<const AsmTokenName> tokens;  // every token that is not an instruction
  const KwTable *mainTable;
  const KwTable *psectFlagTable;
  const KwTable *optTable;
  const KwTable *asmoptTable;
  const KwTable *listTable;
  // Lexer.
  bool atIsLocation;              // "@" is "$" (KOR18); otherwise "@" digit is octal
  bool incDecTokens;              // "++" and "--" are tokens of their own
  bool fsrNeedsEnhanced;          // the FSR register words count only on enhanced chips
  bool doubleUnderscoreKeywords;  // a word beginning "__" is looked up
  bool asmoraNumbers;             // H'1F' forms and ".10" in the ASMORA mode
  // Grammar.
  bool flatPrecedence;             // every binary operator binds alike
  bool accessQualifiers;           // "c:" and "b:" before a primary and a declared name
  bool alwaysRecordComments;       // a comment alone is always kept for the next node
  bool includeWithoutEol;          // INCLUDE opens its file as soon as the name is read
  bool honourPositionsOnly;        // -Q makes LINE, FILE and line markers no-ops
  bool pendingCommentsAfterPsect;  // comments gathered so far go into a psect named
  bool stackWarnsAsCallstack;      // the OPT control "stack" is reported as "callstack"
  uint32_t noOptimiseFlag;         // the op_flags bit of ASMOPT off
  // The flag bits of `optim=` words accepted (a bit per word of 8.113).
  uint32_t optimWords;
  // Parses an instruction statement; the current token is its keyword.
  void (*instruction)();
};

#endif
