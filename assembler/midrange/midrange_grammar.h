// midrange_grammar: the instruction statements of the baseline and
// mid-range assembly language.
//
// Each statement makes one node whose kind and sub-operation are those of
// its keyword, with its operands as expressions of the operand kinds of the
// node record (literal, file register, code address, bit number, indirect
// mode) and a destination.  The operand format of the instruction table
// decides the syntax.  Operand values are checked when the node is encoded.
#ifndef ZV_MIDRANGE_GRAMMAR_H
#define ZV_MIDRANGE_GRAMMAR_H

#include <cstdint>

// The indirect modes of moviw and movwi: the first operand's value in the
// operand kind ASM_OPND_FSR.
enum : uint32_t {
  KM_MODE_PREINC = 0,   // ++FSRn
  KM_MODE_PREDEC = 1,   // --FSRn
  KM_MODE_POSTINC = 2,  // FSRn++
  KM_MODE_POSTDEC = 3,  // FSRn--
};

// Parses an instruction statement; the current token is its keyword.
void midrange_instruction();

#endif
