// midrange_text: askor's nodes and psect declarations as assembly text,
// for the -A output and the listing (the shared writer of asmtext writes
// the rest of the file).
#ifndef ZV_MIDRANGE_TEXT_H
#define ZV_MIDRANGE_TEXT_H

#include <cstdio>
#include <string>

#include "asmtext.h"

struct AsmNode;

// The text of one node in a mode of the text writer (ASM_TEXT_PLAIN ...):
// no, one or more lines, each ended by a newline.
std::string emasm(const AsmNode *node, int mode);

// What the shared text writer takes from askor; the listing's node hook
// emits each node's code for its line.
extern const AsmTextTarget midrange_textTarget;

#endif
