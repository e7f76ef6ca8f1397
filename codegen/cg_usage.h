// cg_usage: a function's use of one auto space of the compiled stack, kept
// per auto space in the function's call node (c_usage), in the order of
// the program's list of auto spaces.  The region is laid out as the
// parameters from u_base, then the temporaries, then the automatic
// variables.
#ifndef CG_USAGE_H
#define CG_USAGE_H

#include <cstdint>

struct CgVarspace;

struct SpaceUsage {
  CgVarspace *u_space;  // the data space
  uint32_t u_base;      // offset of the function's region in the space
  uint32_t u_temps;     // bytes of temporaries
  uint32_t u_params;    // bytes of the parameter area
  uint32_t u_vars;      // bytes of automatic variables placed so far
};

#endif
