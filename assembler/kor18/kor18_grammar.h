// kor18_grammar: the KOR18 assembly language: its AsmLanguage record (token
// numbers, keyword tables, lexer and grammar differences) and its
// instruction statements, with the RAM access operand that every
// data-memory instruction carries (banked or access bank), and the reverse
// lookups from an instruction node to its keyword.
#ifndef ZV_KOR18_GRAMMAR_H
#define ZV_KOR18_GRAMMAR_H

#include <cstdint>

#include "asmexpr.h"
#include "asmlang.h"

struct AsmNode;

extern const AsmLanguage kor18_language;

// Fills asm_target with the KOR18 assembler's label token, line-marker
// flags, leave-alone mask and language.
void kor18_setTarget();

// The access of a data operand (K18_ACCESS_BANKED or K18_ACCESS_ACCESS)
// from the access word written (K18_ACC_B, K18_ACC_C, K18_ACC_A, or
// K18_ACC_NONE when none was) and the operand.
uint32_t access_mode(uint32_t written, const AsmExpr &operand);

// The mnemonic of an instruction node, and the STATUS bits it writes and
// reads; without an entry the plain line "Can't find op ..." is written and
// the answer is NULL (0).
const char *op_name(const AsmNode *node);
uint32_t op_status_written(const AsmNode *node);
uint32_t op_status_read(const AsmNode *node);

#endif
