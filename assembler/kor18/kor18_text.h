// kor18_text: the KOR18 program written back as assembly text.
//
// After the parse the whole unit (its psects with their node lists and the
// symbol table) can be written as an assembly file that askor18 reads again
// and assembles to the same object: the -A output.  The same node writer
// serves the listing, which lists the text of each node.
#ifndef ZV_KOR18_TEXT_H
#define ZV_KOR18_TEXT_H

#include <cstdio>
#include <string>

#include "asmexpr.h"
#include "asmtext.h"

struct AsmNode;
struct AsmSymbol;

// The node writer of the KOR18 instructions, and what the shared text
// writer takes from this assembler.
extern const AsmTextTarget kor18_textTarget;

// The text of one node in a mode of the text writer (ASM_TEXT_PLAIN ...):
// no, one or more lines, each ended by a newline.
std::string kor18_emasm(const AsmNode *node, int mode);
// Writes the whole unit as assembly text to `out`.
void kor18_writeText(FILE *out);

#endif
