// funcframe: the entry and exit code of functions under the compiled
// stack: the code psect of a function; on entry the bank state, the
// push count and the hardware-stack accounting for the assembler; on exit
// the return (or the restart of _main under "mainexit") with the end of
// that accounting; and the extra frame bytes a result needs when it comes
// back through the parameter area.  Interrupt functions get their vector
// psects, context save and return from kor18_isr.
#include <algorithm>

#include "alert.h"
#include "chipinfo.h"
#include "msgids.h"
#include "vector.h"

#include "cg_emit.h"
#include "cg_func.h"
#include "cg_run.h"
#include "cg_state.h"
#include "cg_symbol.h"
#include "cg_type.h"
#include "cg_varspace.h"
#include "interrupts.h"
#include "kor18.h"
#include "kor18_isr.h"
#include "kor18_md.h"
#include "kor18_storage.h"
#include "mach.h"

namespace {

// Bytes pushed on the software stack so far in the current function.
int32_t pushCount;

// The BSR bits of the machine-state tracker.
constexpr uint64_t BSR_STATE_BITS = 63;

bool restartsMain(const CgSymbol *fn) { return (fn->s_flags & SF_MAINEXIT) != 0; }

void writeErrataNop(void) {
  if (kor18_errataMask() & (ERRATA_4000 | ERRATA_FETCH)) cg_printf("\tdw\t0FFFFh; errata NOP\n");
}

// The free hardware-stack levels when the function runs, for the
// assembler's stack-depth report.
void writeCallstack(CgSymbol *fn) {
  uint32_t depth = cg_run.chip != nullptr ? cg_run.chip->c_stackdepth : 0;
  if (restartsMain(fn) && !cg_run.codeOutputOff && fn->s_stackbelow > depth)
    alert_msgOnce(msg::possible_hardware_stack_overflow_detected_estimated, fn->s_stackbelow);
  int64_t free = static_cast<int64_t>(depth) - fn->s_calldepth - fn->s_stackbelow;
  if (free < 0) {
    cg_printf(";; hardware stack exceeded\n");
    free = 0;
  } else if (free == 0 && (fn->s_track & TR_STRTABLE)) {
    cg_printf(";; using string table level\n");
    free = 1;
  }
  cg_printf("\tcallstack %d\n", static_cast<int>(free));
}

}  // namespace

void mach_selectFuncPsect(CgSymbol *fn) {
  if (!kor18_isrSelectPsect(fn)) mach_selectPsect(fn, kor18_psectOfKind(1), 0);
}

void emitFuncEntry(CgSymbol *fn) {
  bank_forget();
  if (symIsMintvg(fn)) state_forget(BSR_STATE_BITS);
  cg_printf(";incstack = %d\n", static_cast<int>(pushCount));
  writeCallstack(fn);
  if ((fn->s_flags & ABSADDR) && !int_isISR(fn)) {
    const char *name = symCallName(fn);
    cg_printf("\tglobal %s_absaddr\n\t%s_absaddr equ 0x%lX\n", name, name,
              static_cast<unsigned long>(fn->s_absaddr & ~1ull));
  }
  CgSymbol *aarea = funcAutoAreaSym(fn);
  bank_setFuncDefault(fn, aarea->s_space != nullptr ? aarea->s_space->v_bank : BANK_UNKNOWN);
  if ((fn->s_track & T_ADDR) && !cg_run.codeOutputOff) mach_noteFuncPtrTarget(fn);
  pushCount = 0;
  // The frame-done mark that the hardware-stack depths count is 1, except
  // for a _main that restarts.
  if (restartsMain(fn)) {
    fn->s_framedone = 0;
    state_forget(BSR_STATE_BITS);
  } else {
    fn->s_framedone = 1;
  }
  kor18_isrEntry(fn);
}

void mach_emitFuncExit(CgSymbol *fn) {
  mach_selectFuncPsect(fn);
  if (!kor18_isrExit(fn)) {
    if (restartsMain(fn)) {
      cg_printf("\tglobal\tstart\n\tgoto\tstart\n");
    } else {
      cg_printf("\treturn\t;funcret\n");
      writeErrataNop();
    }
  }
  cg_printf("\tcallstack 0\n");
  kor18_advanceText();
}

// The parameter area must hold a result that comes back through it: when
// the result is larger than the function's region below its autos' end,
// the area grows by the difference (for the function and its interrupt-
// level duplicates).  Results of one byte come back in W.
void mach_setParSaveSize(CgSymbol *fn) {
  fn->s_parsavesize = 0;
  fn->s_framedone = 0;
  if (restartsMain(fn)) return;
  vector *copies = fn->s_copies;
  for (uint32_t i = 0; i < vec_size(copies); ++i)
    if (auto *c = static_cast<CgSymbol *>(vec_elementAt(copies, i)))
      fn->s_track |= c->s_track & TR_FRAMEMARK;
  fn->s_framedone = 1;
  if (!(fn->s_track & (TR_REENTRANT | TR_UNREFERENCED)) && !mach_retvalInWreg(fn)) {
    CgType *ft = typeUnqual(fn->s_type);
    CgType *rt = ft != nullptr && ft->t_item == T_FTN ? typeUnqual(ft->t_sub) : nullptr;
    uint32_t result = rt != nullptr && rt != cg_types.t_void ? typeSize(rt) : 0;
    uint32_t inW = 0;
    for (uint32_t i = 0; i < vec_size(fn->s_paramlist); ++i) {
      auto *p = static_cast<CgSymbol *>(vec_elementAt(fn->s_paramlist, i));
      if (mach_paramInWreg(p) != 0) inW += typeSize(p->s_type);
    }
    int64_t below = static_cast<int64_t>(fn->s_parsize) + fn->s_autosize + fn->s_tempsize +
                    fn->s_parsavesize - inW;
    if (static_cast<int64_t>(result) > std::max<int64_t>(below, 0))
      fn->s_parsavesize += static_cast<uint32_t>(result - below);
  }
  for (uint32_t i = 0; i < vec_size(copies); ++i)
    if (auto *c = static_cast<CgSymbol *>(vec_elementAt(copies, i))) {
      c->s_track = (c->s_track & ~TR_FRAMEMARK) | (fn->s_track & TR_FRAMEMARK);
      c->s_parsavesize = fn->s_parsavesize;
      c->s_framedone = fn->s_framedone;
    }
}
