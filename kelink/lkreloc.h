// lkreloc: relocation of the TEXT data in pass 2 and the evaluator of
// complex expressions shared by RELOC and COND_EXPR records.
//
// Each relocation entry is resolved to a value (a psect's address, a
// symbol's value, a selector or the value of a postfix expression), which is
// added into a field of 1 to 4 bytes (or of up to 15 bits) of the TEXT
// record read just before, and checked for overflow.  With -R the entries
// that stay relative are written to the linked object; with -L and -LM the
// entries of relocatable psects are kept as absolute entries.
#ifndef ZV_LKRELOC_H
#define ZV_LKRELOC_H

#include <cstdint>
#include <string>

#include "lkrecords.h"
#include "objfmt.h"

// The evaluator's bounds: the value stack and the key of a range check.
enum : size_t {
  EVAL_STACK_DEPTH = 41,
  EVAL_KEY_LENGTH = 255,
};

struct LinkReloc {
  // While listing fields are filled, fix-ups report no overflow.
  bool listingMode = false;
};
extern LinkReloc lk_reloc;

// The outcome of an expression.
struct EvalResult {
  bool ok = false;     // a value was computed
  bool apply = false;  // the value is to be added into the field (not a range check)
  uint32_t value = 0;
  LinkSym *lastPsect = nullptr;  // the psect an operand last referred to
};

// The psect value of a psect name for the current module: (link + the
// module's offset in the psect) / delta.
uint32_t reloc_psectValue(LinkSym *psectName);
// The value of a symbol in units: its value / the delta of its psect (a
// symbol without psect keeps its value).
uint32_t reloc_symbolValue(const LinkSym *sym);
// The selector of a psect (its segment marked as referenced).
uint32_t reloc_selector(LinkSym *psectName);

// Evaluates an expression for an entry at `offset` whose relocation type
// byte is `type` (it gives the field mask).  `entry` is false for a
// COND_EXPR.  Reports its own errors (511, 512, 513, 478, 3081).
EvalResult eval_complex(const ObjExpr &expr, uint16_t offset, uint8_t type, bool entry);

// Adds a value into the field at `offset` of the current TEXT data; the
// psect flags decide the 8-bit cut of BASEPAGE and BITSEG fields, and
// `referenced` the overflow suppression and the message's name.
void apply_fixup(uint16_t offset, uint8_t type, uint32_t value, uint32_t psectFlags,
                 const LinkSym *referenced, const char *kindName, const std::string &name);

// Record handlers.
void reloc_pass1();
void reloc_pass2();
void cond_expr_record();

#endif
