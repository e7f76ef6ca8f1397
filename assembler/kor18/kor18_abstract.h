// kor18_abstract: askor18's part of procedural abstraction (procabs.h):
// the KOR18 answers to the shared core's questions, its node makers and
// costs, and the runs over the code psects with the optimisation for
// space.
#ifndef ZV_KOR18_ABSTRACT_H
#define ZV_KOR18_ABSTRACT_H

#include <cstdint>
#include <vector>

struct AsmSymbol;

enum : uint32_t {
  K18_CALL_COST = 6,  // bytes of a call with the procedure's return
  K18_JUMP_COST = 4,  // bytes of a goto
  // The smallest run worth a procedure: a call and the return, and two
  // bytes more, so that three copies of it save.
  K18_PA_THRESHOLD = 8,
};

// Errata bits under which no abstraction runs.
enum : uint64_t { K18_ERRATA_NO_PA = 0x11 };

// A code psect whose nodes may move into a procedure or be copied by
// inline expansion: class CODE, "text" in the name but not "swtext" at its
// start, neither abs, ovrld nor note, and pa in its optim list when it has
// one.
bool kor18_paCodePsect(const AsmSymbol *psect);

// Fills the shared core's target record (asm_pa.target).
void kor18_setPaTarget();

// One run of abstraction over a list of code psects (psects whose names
// begin with "int" stay out), with the optimisation for space only.
void abstract_psect_group(const std::vector<AsmSymbol *> &list);

// The runs of the optimisation stage: over the code psects without the
// mintvg flag, then over each group of mintvg code psects.
void kor18_abstract();

#endif
