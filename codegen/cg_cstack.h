// cg_cstack: the compiled stack.  Every non-reentrant function keeps its
// parameters, temporaries and autos at fixed offsets in the auto spaces (the
// data spaces holding a compiled-stack psect).  A function's region in each
// space lies above the regions of every function it calls, so that
// functions that can never be active together share addresses; each
// interrupt level's call graphs get a region of their own, with _main's
// graph on top.  The module places the regions, computes the stack depths
// the reports print and writes the layout into the assembly.
#ifndef CG_CSTACK_H
#define CG_CSTACK_H

#include <cstdint>
#include <map>

struct CgSymbol;
struct CgType;
struct CgVarspace;

// One function's region in one auto space: parameters from u_base, then
// temporaries, then autos.  A function's records stand in its call node's
// c_usage vector in the order of the auto spaces (cg_spaces.cstackSpaces).
struct SpaceUsage {
  CgVarspace *u_space;
  uint32_t u_base;    // offset of the region in the space
  uint32_t u_temps;   // bytes of temporaries
  uint32_t u_params;  // bytes of the parameter area
  uint32_t u_vars;    // bytes of autos placed so far
};

// The end of a region: the first offset above it.
inline uint32_t usageEnd(const SpaceUsage *u) {
  return u->u_base + u->u_params + u->u_temps + u->u_vars;
}

// The largest depths of one interrupt level's call graphs.
struct CgLevelDepth {
  uint32_t software;  // bytes of software stack
  uint32_t hardware;  // hardware-stack levels
};

// The module's state.
struct CgStackState {
  uint32_t swBase;                          // software depth of the levels placed so far
  uint32_t hwBase;                          // hardware depth of the levels placed so far
  struct vector *prevUsage;                 // usage records of the root placed last
  std::map<uint32_t, CgLevelDepth> levels;  // interrupt level number to its depths
};
extern CgStackState cg_stack;

// The function's usage record for a space; none for external functions,
// placeholders and functions not placed yet.
SpaceUsage *usageFor(CgSymbol *fn, CgVarspace *vs);
// An auto space that can take `bytes` more in the function's region (the
// size of `type` when given; a bit type asks for a bit space), whose flags
// hold every bit of `kindMask`, trying `preferred` first; null when none.
CgVarspace *findUsageSpace(CgSymbol *fn, uint32_t bytes, CgType *type, uint32_t kindMask,
                           CgVarspace *preferred, CgSymbol *object);
// The bank of the compiled stack's parameter areas once every frame is
// placed: the numbered bank that holds all of them, else -1 (the access
// bank: some lie there, they lie in several banks, or no function has
// one).
int32_t stackParamBank(void);

#endif
