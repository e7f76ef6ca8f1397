// frame: function entry and exit on the mid-range cores, and the rules of
// where parameters and results travel: the frame and hardware-stack
// comments for the assembler, the code psect of a function, the return
// (the restart of the start-up code after main), and the bookkeeping of
// the parameter area before code is written.  A one-byte first parameter
// and a one-byte result travel in W; everything else in the function's
// parameter area.
#include "alert.h"
#include "bitset.h"
#include "chipinfo.h"
#include "msgids.h"
#include "vector.h"
#include "zvdebug.h"

#include "cg_emit.h"
#include "cg_func.h"
#include "cg_regs.h"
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

// ---------------------------------------------------------------------------
// The context of an interrupt function (KOR14): W goes to saved_w in
// common memory, the other registers to the save area that follows the
// function's autos and temporaries in its auto area, STATUS swapped so
// that its flags stay as they are.

constexpr uint32_t REG_FSRL = 2, REG_FSRH = 3, REG_BTEMP1 = 12;

enum class Saved : uint8_t { STATUS, FSR, PCLATH, BTEMP1 };

struct IsrContext {
  Saved saved[4];
  uint32_t count;  // the bytes of the save area in use
};
IsrContext isrContext;

bool uses(const CgSymbol *fn, uint32_t reg) {
  return fn->s_regs != nullptr && bitset_contains(fn->s_regs, reg);
}

const char *fsrName(void) { return mr_isEnhanced() ? "fsr0" : "fsr"; }

const char *savedName(Saved r) {
  switch (r) {
    case Saved::STATUS:
      return "status";
    case Saved::FSR:
      return fsrName();
    case Saved::PCLATH:
      return "pclath";
    case Saved::BTEMP1:
      return "btemp+1";
  }
  return "";
}

// The save area's byte k: "(area+offset)", with the bank-relative
// suffix when the area lies above bank 0.
void saveSlot(CgSymbol *fn, uint32_t k, char *out, size_t size) {
  CgSymbol *area = funcAutoAreaSym(fn);
  uint32_t offset = fn->s_autosize + fn->s_tempsize + k;
  int32_t bank = midrange.tempBank;
  const char *name = area != nullptr ? symName(area) : "?";
  if (bank < 1)
    snprintf(out, size, "(%s+%u)", name, offset);
  else
    snprintf(out, size, "(%s+%u)^0%Xh", name, offset, static_cast<unsigned>(bank) * mr_bankSize());
}

// Whether the chip has common memory (where btemp lies): bank 0 is then
// selected for btemp+1.
bool hasCommon(void) { return midrange.btempBase != 0; }

void saveRegister(CgSymbol *fn, Saved r) {
  IsrContext &c = isrContext;
  if (r == Saved::STATUS) {
    cg_printf("\tswapf\t%s,w\n", savedName(r));
  } else if (r == Saved::BTEMP1 && hasCommon()) {
    mr_selectBank(0);
    cg_printf("\tmovf\t%s,w\n", savedName(r));
  } else {
    cg_printf("\tmovf\t%s,w\n", savedName(r));
  }
  bank_select(nullptr, MR_BANK_TEMPS);
  char slot[128];
  saveSlot(fn, c.count, slot, sizeof slot);
  cg_printf("\tmovwf\t%s\n", slot);
  c.saved[c.count++] = r;
}

void restoreRegister(CgSymbol *fn, Saved r, uint32_t k) {
  char slot[128];
  saveSlot(fn, k, slot, sizeof slot);
  bank_select(nullptr, MR_BANK_TEMPS);
  if (r == Saved::STATUS) {
    cg_printf("\tswapf\t%s,w\n", slot);
  } else {
    cg_printf("\tmovf\t%s,w\n", slot);
  }
  if (r == Saved::BTEMP1 && hasCommon()) mr_selectBank(0);
  cg_printf("\tmovwf\t%s\n", savedName(r));
}

// The entry of an interrupt function: the context save in the interrupt
// entry psect at the vector, then a jump to the body in the function's
// own psect.
void isrPrologue(CgSymbol *fn) {
  MidrangeState &m = midrange;
  isrContext = {};
  mach_selectPsect(fn, mr_psectOfKind(MR_PSECT_INTENTRY), 0);
  mach_setPsect(nullptr, false);
  cg_printf("global interrupt_function\ninterrupt_function:\n");
  cg_printf("\tglobal saved_w\n\tsaved_w\tset\tbtemp+0\n\tmovwf\tsaved_w\n");
  m.btempReserved = true;
  bank_forget();
  saveRegister(fn, Saved::STATUS);
  if (uses(fn, REG_FSRL) || uses(fn, REG_FSRH)) saveRegister(fn, Saved::FSR);
  saveRegister(fn, Saved::PCLATH);
  if (m.btempUsed1 || uses(fn, REG_BTEMP1)) saveRegister(fn, Saved::BTEMP1);
  cg_printf("\tljmp\t%s\n", symName(fn));
  fn->s_savesize = isrContext.count;
  mach_selectFuncPsect(fn);
  mach_setPsect(nullptr, false);
  bank_forget();
}

void isrExit(CgSymbol *fn) {
  IsrContext &c = isrContext;
  mach_selectFuncPsect(fn);
  for (uint32_t k = c.count; k-- > 0;) restoreRegister(fn, c.saved[k], k);
  cg_printf("\tswapf\tsaved_w,f\n\tswapf\tsaved_w,w\n");
  cg_printf("\tretfie\n");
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

// The result grows the parameter area only by what the whole frame
// (parameters, temporaries and autos) lacks, so it lies over them.
bool mach_resultSharesFrame(void) { return true; }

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
  if ((fn->s_track & T_ADDR) && mr_writing()) mr_joinFptable(fn);
  bool isr = int_isISR(fn) && mr_core() == MrCore::KOR14;
  if (isr) state_forget(~uint64_t{0});
  cg_run.incstack = 0;
  // The main function starts with bank 0 selected (the start-up code
  // leaves it so).
  if (isMain(fn))
    state_setKnown(MR_STATE_RP0 | MR_STATE_RP1 | MR_STATE_IRP | midrange.bankSelMask, 0);
  if (isr) {
    cg_printf("; Regs used in %s: %s\n", symName(fn), reg_setName(fn->s_regs));
    isrPrologue(fn);
  }
}

void mach_emitFuncExit(CgSymbol *fn) {
  if (int_isISR(fn) && mr_core() == MrCore::KOR14) {
    isrExit(fn);
    cg_printf("\tcallstack 0\n");
    mr_advanceText();
    return;
  }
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
