// kor18_emit: sizing and encoding of the KOR18 assembler's psects.
//
// Every instruction is one to three 16-bit words, least significant byte
// first; code psects are byte addressed.  Sizing gives every node its byte
// position and decides the form of the instructions that have several (the
// 2, 4 or 6 bytes of a conditional branch, goto and call against bra and
// rcall, movff against movffl); emission encodes each node into the TEXT
// and RELOC records of the object file through the field emitter add_reloc.
// The hooks of the configuration-word module place configuration words and
// ID locations in the psects "config" and "idloc".
#ifndef ZV_KOR18_EMIT_H
#define ZV_KOR18_EMIT_H

#include <cstdint>
#include <cstdio>

#include "asmemit.h"
#include "asmexpr.h"

struct AsmNode;
struct AsmSymbol;

// Errata bits of the device (the driver's --errata= number) that emission
// reads.
enum : uint64_t {
  K18_ERRATA_NO_BRANCH_NOP = 0x20000,  // nop2 must be two nops, not a branch
};

struct Kor18EmitState {
  uint64_t errata = 0;  // --errata=
  // Free sizing passes before the passes in which sizes may only grow.
  unsigned freePasses = 20;
  // The line entries written last in the psect being emitted.
  AsmLinePosition lines;
};
extern Kor18EmitState kor18_emit;

// Installs the configuration-word hooks in asm_target.
void kor18_setEmitHooks();

// Whether the selected device has 14-bit data addresses (movffl, the wide
// lfsr and a 6-bit movlb).
bool kor18_extendedData();

// Sizes a psect: positions, instruction forms, label values, top and
// start bound.  Passes repeat until no position changes; after
// kor18_emit.freePasses passes sizes may only grow, which ends the passes.
void size_psect(AsmSymbol *psect);

// The set-up before output: every psect gets a delta (1 when none was
// given), the conditional-assembly check and its sizing.
void kor18_prepareOutput();

// Writes the whole object file to `out` (closed at the end).
void kor18_writeObject(FILE *out, const char *machine);

// Emits one node into the object file, and all nodes of a psect.
void emobj(AsmNode *node);
void emit_psect(AsmSymbol *psect);

// The field emitter: `bytes` bytes of the word `base` with a field of
// `width` bits that the resolved operand (none for a word without a field)
// fills, directly or through a relocation.
void add_reloc(uint32_t base, const AsmExpr *operand, unsigned bytes, unsigned width);

// The size-marking empty TEXT record of a psect.
void write_psect_size(AsmSymbol *psect);

#endif
