// kor18_errata: the workaround for devices that can fetch a corrupted word
// after a change of flow.  The first word executed after a return and at
// the target of every goto and call becomes the no-operation word 0xFFFF
// (an "errata NOP"), and a symbol tells the linked program how many such
// words it holds.
#ifndef ZV_KOR18_ERRATA_H
#define ZV_KOR18_ERRATA_H

#include <cstdint>
#include <vector>

struct AsmNode;
struct AsmSymbol;

// The errata bits that ask for the pass ("4000" and "fetch").
enum : uint64_t { K18_ERRATA_NOPS = 0x4001 };

struct Kor18ErrataState {
  uint64_t count = 0;                                    // errata NOP words of the program
  uint64_t insertedOutside = 0;                          // inserted at targets outside them
  const std::vector<AsmSymbol *> *codePsects = nullptr;  // the psects the pass walks
};
extern Kor18ErrataState kor18_errata;

// Whether a node is an errata NOP: a dw whose first item is 0xFFFF.
bool is_errata_nop(const AsmNode *node);

// Inserts the errata NOPs of one psect (a psect of the code-psect list).
void errata_nops(AsmSymbol *psect);

// Runs the pass over the code psects and defines the count symbol
// "__cntErrataNOP_<output name>".
void errata_pass(const std::vector<AsmSymbol *> &codePsects, const char *outputName);

#endif
