// keywords: the keyword tables of the assembler language and their lookup,
// and the check that an instruction exists on the selected chip.
//
// Each assembler has its own tables (mnemonics, directives, operators,
// register words, psect flags, OPT controls, ASMOPT words, LIST options),
// written as arrays of KwEntry.  A table is searched as an open-addressing
// hash table: the hash of the lower-cased word picks the first slot, then
// slots 1, 4, 9, ... further on (wrapping) until an empty slot or a hit.
// The main tables also carry a filter bitmap that lets most words that are
// no keyword fail on their first characters.  The slots and the bitmap are
// made from the entry arrays when the program is compiled (kw_makeTable).
#ifndef ZV_KEYWORDS_H
#define ZV_KEYWORDS_H

#include "kwtable.h"

// What the lexer and the parser learn from the lookups.
struct AsmKeywordState {
  uint16_t tokenValue = 0;  // kw_value of the last hit (the next token's value)
  uint32_t lastArch = 0;    // kw_arch of the last instruction keyword found
  bool psectFlags = false;  // set by the lexer while a PSECT directive's flags are read
};
extern AsmKeywordState asm_keywords;

// Lower-cases the word and searches the table: the token number, or -1.
// A hit sets the token value and remembers a non-zero architecture.
int kw_lookup(std::string_view word, const KwTable &table);
// Error 849 when the selected chip has none of the architecture bits of the
// last instruction keyword; the caller goes on and builds its node.
void instr_arch_check();

#endif
