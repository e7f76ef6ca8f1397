// kor18_keywords: the one vocabulary of the KOR18 assembly language.
//
// The KOR18 assembler's lexer and the code generator's reader of inline
// assembly both search these tables.  The main table holds, in this order,
// `nul`, the operators and functions, the radix words, the instructions,
// the destination and access words and the directives; the reverse lookups
// from a node kind and sub-operation to an instruction depend on that order.
// This library needs only the keyword-table search (zv_kwtable).
#ifndef ZV_KOR18_KEYWORDS_H
#define ZV_KOR18_KEYWORDS_H

#include <cstdint>
#include <span>

#include "kor18_tokens.h"
#include "kwtable.h"

// Architecture masks of the instruction entries.
enum : uint32_t {
  K18_ARCH_ALL = 0x380,  // every KOR18 architecture
  K18_ARCH_KOR18X = 0x100,
};

// The operand formats of the instructions (kw_format): the operands a
// statement takes, the words its node is encoded into and how the node is
// written back as text.  The grammar, the sizing, the emitter and the text
// writer dispatch on the format, so that an instruction of a known format
// is one row of the table.  Every row of one token has the same format.
// The sizes, skips and transfers of control of each format are the facts
// of kor18_formatInfo.
enum Kor18Format : uint8_t {
  K18F_NONE = 0,            // no instruction
  K18F_FILE_DEST,           // f [, d [, a]]; [k] [, d]: f folded, computed-jump check
  K18F_FILE_DEST_SKIP,      // f [, d [, a]]; [k] [, d]: f as written
  K18F_FILE_MOVE,           // f [, d [, a]]; [k]: movwf, or movf when d is W
  K18F_FILE_ACCESS,         // f [, a]; [k]: f folded
  K18F_FILE_COMPARE,        // f [, a]; [k]: f folded; destination F
  K18F_FILE_CLEAR,          // f [, a]; [k]: f as written
  K18F_BIT,                 // f, b [, a]; f, a, b; [k], b
  K18F_BIT_TEST,            // f, b [, a]; f, a, b; [k], b
  K18F_MOVE_FF,             // f, f [, a]; f, c, f [, a]: as movffl where 12 bits do not reach
  K18F_MOVE_FF_LONG,        // f, f [, a]
  K18F_BRANCH,              // code address: an 11-bit word offset
  K18F_COND_BRANCH,         // code address: an 8-bit word offset, or inverted around a jump
  K18F_JUMP,                // code address: a goto, or a bra
  K18F_CALL,                // code address [, s]: a call, or an rcall
  K18F_RETURN,              // [s]
  K18F_LITERAL,             // k: 8 bits
  K18F_BANK,                // k: a bank number of 4 bits, 6 with extended data memory
  K18F_BANK_SELECT,         // f: the bank of an address, as movlb
  K18F_PAGE_SELECT,         // k: accepted; no node
  K18F_COUNT,               // k: 6 bits
  K18F_STACK_OFFSET,        // k: 6 bits, unsigned; extended instruction set
  K18F_STACK_LITERAL,       // k: 8 bits, unsigned; extended instruction set
  K18F_LOAD_FSR,            // n, k
  K18F_ADD_FSR,             // n, k: k of 6 bits, unsigned
  K18F_STACK_TO_FILE,       // [k], f: extended instruction set
  K18F_STACK_TO_FILE_LONG,  // [k], f: extended instruction set
  K18F_STACK_TO_STACK,      // [k], [k]: extended instruction set
  K18F_TABLE,               // [* or *+ or *- or +*]: the mode in the low two bits
  K18F_TABLE_MODE,          // none: the mode in the opcode; a node of the table token
  K18F_CONTROL,             // none: clrw, nop and their kin (nop2 may be two nops)
  K18F_CONTROL_EXTENDED,    // none: no processor check with the extended instruction set
  K18F_STACK,               // none: push and pop
  K18F_PLAIN,               // none: the opcode word
  K18F_TRAP,                // none: the word of the device's architecture
};

// What the passes over node lists ask of a format.
struct Kor18FormatInfo {
  Kor18Format fi_format = K18F_NONE;
  uint8_t fi_words = 0;      // instruction words; 0: sizing chooses the form, or no instruction
  bool fi_data = false;      // operand 1 is a data-memory address (file register or bit)
  bool fi_skip = false;      // skips the next instruction
  bool fi_transfer = false;  // may transfer control to the label operand 1 names
};

// The format of the instructions of a token (a node's kind); K18F_NONE
// for any other token.
Kor18Format kor18_format(uint32_t kind);
// The facts of the format of a token's instructions.
const Kor18FormatInfo &kor18_formatInfo(uint32_t kind);

// The searchable tables.  The main table refuses `config` while psect
// flags are read, so that a psect may be called "config".
extern const KwTable kor18_mainTable;
extern const KwTable kor18_psectFlagTable;
extern const KwTable kor18_optTable;
extern const KwTable kor18_asmoptTable;
extern const KwTable kor18_listTable;

// The main table's entries in their fixed order.
std::span<const KwEntry> kor18_mainEntries();
// The entries of the other tables (for tests and listings).
std::span<const KwEntry> kor18_psectFlagEntries();
std::span<const KwEntry> kor18_optEntries();
std::span<const KwEntry> kor18_asmoptEntries();
std::span<const KwEntry> kor18_listEntries();

// The main-table entry of a word in any letter case, or NULL.
const KwEntry *kor18_findKeyword(const char *word);

// The first main-table entry whose token is `kind` and whose value is
// `subop` with the merged operand bits masked out (the fast flag of retfie
// and return, the FSR number of lfsr, the table mode of tblrd and tblwt),
// or NULL.
const KwEntry *kor18_findOp(uint32_t kind, uint32_t subop);

#endif
