// cg_reports: the state of the call-graph and memory reports that other
// output reads: the hardware-stack levels the reports' walk computes for
// each function (the information block of a function prints them).
#ifndef CG_REPORTS_H
#define CG_REPORTS_H

#include <cstdint>
#include <map>

struct CgSymbol;

// Hardware-stack levels of one function.
struct HwLevels {
  uint32_t own;         // the levels its own code uses
  uint32_t below;       // the levels its callees need below it
  uint32_t whenCalled;  // the levels in use when it is called
  uint32_t inside;      // the levels in use inside it
  uint32_t callDepth;   // its deepest call depth from its root
};

struct CgReportState {
  std::map<CgSymbol *, HwLevels> levels;  // by function instance
  uint32_t base;                          // the running base of the walk
};
extern CgReportState cg_reports;

// A parameter's or auto's name as the source gives it: the p-code name
// without its leading underscore.
const char *reportLocalName(const CgSymbol *s);

// Whether a function counts as removed in the reports.  Every function
// with a body carries the output's not-yet-written mark (s_track 0x20)
// while the output is written, so a function with a body counts as
// removed when it is not being compiled; one without a body when it was
// never reached.
bool reportRemoved(CgSymbol *fn);
// Whether the reports pass over a function: one that may not be made
// reentrant, or one that was removed.
bool reportSkips(CgSymbol *fn);

// The levels a function's callees need below it, as the reports' walk
// last computed them.
uint32_t reportLevelsBelow(CgSymbol *fn);

#endif
