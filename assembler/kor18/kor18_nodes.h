// kor18_nodes: what the KOR18 assembler asks of an instruction node: where
// it can transfer control to, and the instruction classes the passes over
// node lists test for.
#ifndef ZV_KOR18_NODES_H
#define ZV_KOR18_NODES_H

#include <cstdint>

struct AsmNode;

// The node a branch, jump, call or skip instruction can transfer control
// to: for bra, the conditional branches, rcall, goto, ljmp, call, fcall,
// push and pop the label node of the symbol operand 1 refers to; for the
// skip instructions the first node after the one they skip (labels passed
// over).  NULL for any other node and when there is none.
AsmNode *kor18_jumpTarget(AsmNode *node);

// Instruction classes.
bool kor18_isSkip(const AsmNode *node);    // btfsc btfss decfsz dcfsnz incfsz infsnz cpfs* tstfsz
bool kor18_isReturn(const AsmNode *node);  // return retfie retlw
bool kor18_isLabel(const AsmNode *node);   // a named or a temporary label
// The instructions with a data-memory operand (file register or bit).
bool kor18_isFileRegisterOp(uint32_t kind);

#endif
