// funcframe: the entry and exit code of functions under the compiled
// stack: the code psect of a function, nothing to do on entry, and the
// return with the end of the hardware-stack accounting on exit.  Interrupt
// functions get their vector psects, context save and return from
// kor18_isr.
#include "cg_emit.h"
#include "cg_run.h"
#include "cg_symbol.h"
#include "kor18.h"
#include "kor18_isr.h"
#include "kor18_storage.h"
#include "mach.h"

void mach_selectFuncPsect(CgSymbol *fn) {
  if (!kor18_isrSelectPsect(fn)) mach_selectPsect(fn, kor18_psectOfKind(1), 0);
}

// A function of the compiled stack finds its parameters and autos at fixed
// addresses: its entry needs no code.
void emitFuncEntry(CgSymbol *fn) {
  if ((fn->s_track & T_ADDR) && !cg_run.codeOutputOff) mach_noteFuncPtrTarget(fn);
  kor18_isrEntry(fn);
}

void mach_emitFuncExit(CgSymbol *fn) {
  mach_selectFuncPsect(fn);
  if (!kor18_isrExit(fn)) {
    cg_printf("\treturn\t;funcret\n");
    if (kor18_errataMask() & (ERRATA_4000 | ERRATA_FETCH)) cg_printf("\tdw\t0FFFFh; errata NOP\n");
  }
  cg_printf("\tcallstack 0\n");
  kor18_advanceText();
}
