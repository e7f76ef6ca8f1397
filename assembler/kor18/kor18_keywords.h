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
