// inlineasm: assembly blocks in the C source and the source echo.
//
// "#asm" ... "#endasm" blocks and, in the orlo modes, "_asm" ... "_endasm"
// blocks reach the p-code as assembly records, one per non-empty line,
// with the line's position; the writers of the records are the p-code
// writer's (emit_asm_text).  With -S every source line that produced code
// is copied into the p-code as an assembly comment ahead of its records,
// so that the generated assembly shows the C source it came from.
#ifndef VEM_INLINEASM_H
#define VEM_INLINEASM_H

#include <cstdint>
#include <cstdio>

// Set while an assembly block is read: its lines are never echoed.
extern bool asm_in_block;

// A "#asm" block: called by the lexer after the directive line; reads the
// lines up to the one that begins with "#endasm".  End of input inside the
// block is fatal 298.
void asm_block(void);

// An "_asm" block (orlo modes): called after the _asm token; reads up to
// the word "_endasm".  End of input inside the block is fatal 298.
void orlo_asm_block(void);

// With -S: the line just finished, before the next one is read.
void capture_source_line(const char *line);

// Writes the pending echo records up to the current line to `stream`.
void emit_source_lines(FILE *stream);

// Number of echo entries still pending (tests).
uint32_t echo_pending_count(void);

// Installs the block readers and the echo hooks of the lexer, the
// statement parser and the p-code writer.
void inlineasm_install(void);

// Back to the start-up state: the pending echo entries and the flags are
// dropped (tests).
void inlineasm_reset(void);

#endif
