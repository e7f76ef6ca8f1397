// frame: function entry and exit on the mid-range cores, and the rules of
// where parameters and results travel: the frame and hardware-stack
// comments for the assembler, the code psect of a function, the return
// (the restart of the start-up code after main), and the bookkeeping of
// the parameter area before code is written.  A one-byte first parameter
// and a one-byte result travel in W; everything else in the function's
// parameter area.
#include "alert.h"
#include "chipinfo.h"
#include "msgids.h"
#include "vector.h"
#include "zvdebug.h"

#include "cg_emit.h"
#include "cg_func.h"
#include "cg_run.h"
#include "cg_state.h"
#include "cg_symbol.h"
#include "cg_type.h"
#include "cg_varspace.h"
#include "interrupts.h"
#include "mach.h"
#include "midrange.h"

namespace {

constexpr uint32_t WREG = 1;
constexpr uint64_t STATE_KEPT = 0xff000;  // the bits a forgetting of the bank state keeps
constexpr uint64_t TR_STACKCALL = 0x8000000;

bool reentrantFn(const CgSymbol *fn) { return fn != nullptr && (fn->s_track & TR_REENTRANT); }

bool isMain(const CgSymbol *fn) { return (fn->s_flags & SF_MAINEXIT) || symNameIs(fn, "_main"); }

uint32_t paramIndex(CgSymbol *param) {
  CgSymbol *owner = param->s_owner;
  if (owner == nullptr || owner->s_paramlist == nullptr) return 0;
  uint32_t i = vec_indexOf(owner->s_paramlist, param);
  return i == VEC_NO_INDEX ? 0 : i;
}

uint32_t resultSize(CgSymbol *fn) {
  CgType *ft = typeUnqual(fn->s_type);
  CgType *rt = ft != nullptr && ft->t_item == T_FTN ? typeUnqual(ft->t_sub) : nullptr;
  return rt != nullptr && rt != cg_types.t_void ? typeSize(rt) : 0;
}

uint32_t stackDepth(void) { return cg_run.chip != nullptr ? cg_run.chip->c_stackdepth : 8; }

// The free hardware-stack levels when the function runs, for the
// assembler's stack-depth report.
void writeCallstack(CgSymbol *fn) {
  uint32_t depth = stackDepth();
  if (isMain(fn) && !cg_run.codeOutputOff && fn->s_calldepth > depth)
    alert_msgOnce(msg::possible_hardware_stack_overflow_detected_estimated, fn->s_calldepth);
  int64_t free = static_cast<int64_t>(depth) - fn->s_stackbelow - fn->s_calldepth;
  if (free == 0 && (fn->s_track & TR_STRTABLE)) {
    cg_printf(";; using string table level\n");
    free = 1;
  } else if (free < 0) {
    cg_printf(";; hardware stack exceeded\n");
    free = 0;
  }
  cg_printf("\tcallstack %d\n", static_cast<int>(free));
}

}  // namespace

// ---------------------------------------------------------------------------
// Parameters and results

uint32_t mach_paramInWreg(CgSymbol *param) {
  CgSymbol *owner = param->s_owner;
  if (owner == nullptr || !symIsFunction(owner)) return 0;
  if ((owner->s_track & T_ADDR) || (owner->s_track & TR_STACKCALL)) return 0;
  if (reentrantFn(owner)) {
    if (owner->s_flags & SF_EXTERN) return 0;
    if (paramIndex(param) != 0 || typeSize(param->s_type) != 1) return 0;
    return WREG;
  }
  return paramIndex(param) == 0 && typeSize(param->s_type) == 1 ? WREG : 0;
}

bool mach_retvalInWreg(CgSymbol *fn) {
  if ((cg_run.modeWord & MR_MODE_KOR12) || (fn->s_track & TR_STACKCALL)) return false;
  if (reentrantFn(fn) && fn->s_vastart) return false;
  return resultSize(fn) == 1;
}

bool mach_retvalInMemory(CgType *type, CgSymbol *fn) {
  uint32_t size = typeSize(type);
  if (mr_isEnhanced() && reentrantFn(fn)) return size > 4;
  if ((cg_run.modeWord & MR_MODE_KOR12) || (fn != nullptr && (fn->s_track & TR_STACKCALL)))
    return size != 0;
  return size > 1;
}

uint32_t mach_retRegBytes(CgSymbol *fn) { return resultSize(fn) == 1 ? 1 : 0; }

int32_t mach_retvalOffset(CgSymbol *fn) {
  (void)fn;
  return 0;
}

uint32_t mach_callRetPad(CgNode *call) {
  (void)call;
  return 0;
}

uint32_t mach_pickRegister(CgSymbol *value, CgBlock *block) {
  (void)value;
  (void)block;
  return 0;
}

// The parameter area must hold a result that comes back through it: when
// the result is larger than the function's frame, the area grows by the
// difference.
void mach_setParSaveSize(CgSymbol *fn) {
  fn->s_parsavesize = 0;
  fn->s_framedone = 0;
  if (isMain(fn)) return;
  // the return address on the hardware stack
  fn->s_framedone = 1;
  if (!(fn->s_track & (TR_REENTRANT | TR_UNREFERENCED)) && !mach_retvalInWreg(fn)) {
    uint32_t inW = 0;
    if (fn->s_paramlist != nullptr)
      for (uint32_t i = 0; i < vec_size(fn->s_paramlist); ++i) {
        CgSymbol *p = static_cast<CgSymbol *>(vec_elementAt(fn->s_paramlist, i));
        if (p != nullptr && mach_paramInWreg(p) != 0) inW += typeSize(p->s_type);
      }
    int64_t room = static_cast<int64_t>(fn->s_parsize) + fn->s_tempsize + fn->s_autosize - inW;
    if (room < 0) room = 0;
    uint32_t v = resultSize(fn);
    if (room < v) fn->s_parsavesize += static_cast<uint32_t>(v - room);
  }
  vector *copies = fn->s_copies;
  for (uint32_t i = 0; i < vec_size(copies); ++i)
    if (auto *c = static_cast<CgSymbol *>(vec_elementAt(copies, i))) {
      c->s_parsavesize = fn->s_parsavesize;
      c->s_framedone = fn->s_framedone;
    }
}

int32_t mach_checkFrameOffset(int32_t offset, bool fatal) {
  (void)fatal;
  return offset;
}

// ---------------------------------------------------------------------------
// Entry and exit

void emitFuncEntry(CgSymbol *fn) {
  bank_forget();
  if ((cg_run.mintvg & 1) || symIsMintvg(fn)) state_forget(~STATE_KEPT);
  if (cg_run.optLevel <= 1 && !(cg_run.data_stack_model & STACK_REENTRANT))
    state_forget(~STATE_KEPT);
  cg_printf(";incstack = %d\n", static_cast<int>(static_cast<int32_t>(cg_run.incstack)));
  writeCallstack(fn);
  if ((fn->s_flags & ABSADDR) && !int_isISR(fn)) {
    const char *name = symCallName(fn);
    cg_printf("\tglobal %s_absaddr\n\t%s_absaddr equ 0x%lX\n", name, name,
              static_cast<unsigned long>(fn->s_absaddr));
  }
  CgSymbol *aarea = funcAutoAreaSym(fn);
  midrange.tempBank =
      aarea != nullptr && aarea->s_space != nullptr ? aarea->s_space->v_bank : MR_BANK_UNKNOWN;
  cg_run.incstack = 0;
  // The main function starts with bank 0 selected (the start-up code
  // leaves it so).
  if (isMain(fn))
    state_setKnown(MR_STATE_RP0 | MR_STATE_RP1 | MR_STATE_IRP | midrange.bankSelMask, 0);
}

void mach_emitFuncExit(CgSymbol *fn) {
  mach_selectFuncPsect(fn);
  if (isMain(fn)) {
    cg_printf("\tglobal\tstart\n\tljmp\tstart\n");
  } else if (cg_run.modeWord & MR_MODE_KOR12) {
    cg_printf("\tretlw 0\n");
  } else {
    cg_printf("\treturn\n");
  }
  mr_advanceText();
}

void mach_funcLabelHook(CgNode *node) { (void)node; }
