// kor18_isr: the parts of the function entry and exit that belong to
// interrupt functions on chips without a vector table: the vector psects,
// the stub at the high-priority vector, the context save and restore and
// the return from the interrupt; and the profiling calls of every
// function.
#ifndef CG_KOR18_ISR_H
#define CG_KOR18_ISR_H

struct CgSymbol;

// Selects the vector psect of an interrupt function, or on a chip whose
// vector table is enabled the four-byte aligned code psect; false for any
// other function (or a vector-table chip in legacy mode), which selects
// nothing.
bool kor18_isrSelectPsect(CgSymbol *fn);
// The interrupt entry of every function: the used-register set, and for an
// interrupt function the level flag, the vector stub and the context save.
void kor18_isrEntry(CgSymbol *fn);
// The exit of an interrupt function: the restore and "retfie"; false for
// any other function, which writes its own exit.
bool kor18_isrExit(CgSymbol *fn);
// The call of the profiling routine ___flp_send_entry or ___flp_send_exit
// of a function that is profiled (--runtime=+flp), with the interrupts
// that could enter profiled code off around it.
void flpCall(CgSymbol *fn, bool entry);

#endif
