// midrange_keywords: the vocabulary of the baseline and mid-range assembly
// language.
//
// The instruction table is the one description of every instruction:
// mnemonic, token (the node kind), sub-operation, the architectures that
// have it, its operand format and the index of its word in the opcode
// tables of the code emitter.  The grammar, the code emitter and the text
// writer dispatch on the format.  The main keyword table is built from it
// when the program is compiled and holds, in this order, `nul`, the
// operators and functions, the radix words, the instructions, the register
// words, `banksel` and `pagesel`, and the other directives; the reverse
// lookup from a node to its mnemonic depends on that order.
#ifndef ZV_MIDRANGE_KEYWORDS_H
#define ZV_MIDRANGE_KEYWORDS_H

#include <cstdint>
#include <span>

#include "kwtable.h"
#include "midrange_tokens.h"

// Architecture masks of the instruction entries.
enum : uint32_t {
  KM_ARCH_ALL = 0xFFFFFFFF,
  KM_ARCH_BASELINE = 1 | 2 | 4,    // KOR12, KOR12E, KOR12IE
  KM_ARCH_MIDRANGE = 8 | 16 | 32,  // KOR14, KOR14E, KOR14EX
  KM_ARCH_ENHANCED = 16 | 32,      // KOR14E, KOR14EX
};

// Operand formats: the operand syntax of a statement, the rule that encodes
// its words and the rule that writes it back as text.
enum class MidrangeFormat : uint8_t {
  FileDest,     // f [, d]: the byte operations
  FileDestEnh,  // f [, d]: subwfb and addwfc, with words of their own on the enhanced family
  FileShift,    // f [, d]: asrf lslf lsrf
  SkipDest,     // f [, d]: decfsz incfsz, which skip
  Movwf,        // f [, d]: movwf, which becomes movf with the destination w
  Clrf,         // f [, d]: the destination must be f
  Tris,         // f
  Bit,          // f, b: bcf bsf
  BitSkip,      // f, b: btfsc btfss, which skip
  Literal,      // k: the literal operations and retlw
  Movlb,        // k: the bank register
  Movlp,        // k: the page register
  Setcnt,       // k
  ProbaIrq,     // k
  Jump,         // code address: goto bra ljmp
  Call,         // code address: call
  FarCall,      // code address: fcall lcall, with page selection
  Word,         // no operand, node kind KM_NOP: clrw clrwdt nop nop2 option sleep reset
  Return,       // no operand: retfie return
  Computed,     // no operand: brw callw
  Debug,        // no operand, the word is the sub-operation: trap proba_ret proba_push proba_pop
  Addfsr,       // n, k
  Moviw,        // the indirect forms of moviw and movwi
  MoviOp,       // b, x, y: movi_op
  MoviOff,      // b, x, y: movi_off
  Banksel,      // f: the bank-select directive
  Pagesel,      // code address: the page-select directive
};

// One instruction (or selection directive) of the language.
struct MidrangeOp {
  const char *name;
  uint16_t token;  // parser token and node kind
  uint16_t subop;  // the keyword's value: the node's sub-operation
  uint32_t arch;   // the architectures that have it
  MidrangeFormat format;
  int8_t opcode;  // its row of the opcode tables; -1: the word is built from the sub-operation
};

extern const KwTable midrange_mainTable;
extern const KwTable midrange_psectFlagTable;
extern const KwTable midrange_optTable;
extern const KwTable midrange_asmoptTable;
extern const KwTable midrange_listTable;

std::span<const KwEntry> midrange_mainEntries();
std::span<const KwEntry> midrange_psectFlagEntries();
// The instructions, then banksel and pagesel, in the main table's order.
std::span<const MidrangeOp> midrange_ops();

// The first entry of a node kind and sub-operation in the main table's
// order (rlf before rlcf, rrf before rrcf), or NULL.
const MidrangeOp *midrange_findOp(uint32_t kind, uint32_t subop);

#endif
