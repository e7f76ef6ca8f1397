// funcframe: the entry and exit code of functions: the code psect of a
// function; on entry the bank state, the push count and the hardware-stack
// accounting for the assembler; on exit the return (or the restart of
// _main under "mainexit") with the end of that accounting; the extra
// frame bytes a result needs when it comes back through the parameter
// area, and the bytes of a result that come back in registers.  A reentrant function keeps its frame on the software stack: FSR1
// points just past it, so the entry moves FSR1 over the autos and the exit
// moves it back over the autos and the arguments its caller pushed; its
// locals are addressed at negative offsets from FSR1.  Interrupt functions
// get their vector psects, context save and return from kor18_isr.
#include <set>

#include "alert.h"
#include "chipinfo.h"
#include "msgids.h"
#include "stringcache.h"
#include "zvdebug.h"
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

// The BSR bits of the machine-state tracker.
constexpr uint64_t BSR_STATE_BITS = 63;

bool restartsMain(const CgSymbol *fn) { return (fn->s_flags & SF_MAINEXIT) != 0; }

bool reentrantFn(const CgSymbol *fn) { return fn != nullptr && (fn->s_track & TR_REENTRANT); }

// FSR1-relative addressing reaches -128..127.
constexpr int64_t FRAME_LOW = -128, FRAME_HIGH = 127;

// The frame-size message names the limit the offset crossed.
int frameLimit(int64_t offset) { return offset < 0 ? 128 : 127; }

// The size of a function's result.
uint32_t resultSize(CgSymbol *fn) {
  CgType *ft = typeUnqual(fn->s_type);
  CgType *rt = ft != nullptr && ft->t_item == T_FTN ? typeUnqual(ft->t_sub) : nullptr;
  return rt != nullptr && rt != cg_types.t_void ? typeSize(rt) : 0;
}

// The frame-size messages come once per function.
std::set<const CgSymbol *> frameReported;
bool firstFrameReport(void) { return frameReported.insert(cg_run.curFunc).second; }

const char *curFuncName(void) {
  return cg_run.curFunc != nullptr ? symSourceName(cg_run.curFunc) : "";
}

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

// The exit of a reentrant function: FSR1 moves back over its autos and
// the arguments; a variadic function whose result does not come back
// through the parameter area then drops the bytes its caller pushed,
// whose count the caller pushed last.
void releaseFrame(CgSymbol *fn) {
  cg_printf(
      "; %s: autosize = %d, savesize = %d, parsavesize = %d, tempsize = %d parsize = %d, argsize "
      "= %d, vargsize = %d\n",
      symName(fn), static_cast<int>(fn->s_autosize), static_cast<int>(fn->s_savesize),
      static_cast<int>(fn->s_parsavesize), static_cast<int>(fn->s_tempsize),
      static_cast<int>(fn->s_parsize), static_cast<int>(fn->s_argsize),
      static_cast<int>(fn->s_vargsize));
  mach_adjustStackPtr(-static_cast<int32_t>(funcFrameSize(fn, true)));
  if (fn->s_vastart && retvalParamBytes(fn) == 0)
    cg_printf("\tpopw\n\tsubwf fsr1l,f\n\tmovlw 0\n\tsubwfb fsr1h,f\n");
}

// The level trampolines of a function whose address is taken and which
// runs at several interrupt levels: a call through a pointer enters the
// copy for the lowest level, whose entry tests the compiler interrupt flag
// of every higher level, highest first, and jumps on to that level's copy.
// The btfss skips the goto when the level's flag is set, so the ljmp then
// enters that level's copy; otherwise the goto jumps over the ljmp to the
// next test.  A level that the interrupt-level pragma lets the function
// itself serve has no copy; it is tested too when it lies above a level
// with a copy: that level's flag stays set while the higher level
// interrupts it, so the higher level's call, tested first, goes straight
// to the function's own body instead of into the interrupted level's copy.
void writeLevelTrampolines(CgSymbol *fn) {
  if (cg_run.codeOutputOff || !mach_int_hasLevelFlags() || !(fn->s_track & T_ADDR)) return;
  if (!int_isMultiBit(fn->s_ointlevel) || fn->s_copies == nullptr || vec_size(fn->s_copies) == 0)
    return;
  uint32_t low = int_lowestLevel(fn);
  if (low != cg_run.curIntLevel) return;
  // The levels served by a copy, read from the copies themselves: when the
  // levels are propagated again after a level the function serves itself
  // called it, its own level set no longer holds the copies' levels.
  uint32_t copies = 0;
  for (uint32_t n = 1; n < vec_size(fn->s_copies) && n <= mach_int_numLevels(); ++n) {
    CgSymbol *copy = static_cast<CgSymbol *>(vec_elementAt(fn->s_copies, n));
    if (copy != nullptr && copy != fn && (1u << n) > low) copies |= 1u << n;
  }
  if (copies == 0) return;
  uint32_t served = fn->s_ointlevel | copies;
  uint32_t high = 1u << mach_int_numLevels();
  while (!(served & high)) high >>= 1;
  uint32_t lowestCopy = copies & (~copies + 1);
  // the levels the function serves itself above a level with a copy
  uint32_t own = served & ~copies & ~((lowestCopy << 1) - 1);
  uint32_t levels = low | copies | own;
  const char *name = symCallName(fn);
  const char *body = cache_printf("%s$intlevel%u", name, int_levelNumber(low));
  uint32_t skipped = 0;  // the level whose flag the last test read
  for (uint32_t m = high; m >= 1; m >>= 1) {
    if (!(levels & m)) continue;
    if (skipped != 0) {
      const char *label = cache_printf("%s$intlevel%u", name, int_levelNumber(m));
      cg_printf("global %s\n\tgoto %s\n\tljmp %s%s\n%s:\n", label, label, int_levelSuffix(skipped),
                name, label);
      skipped = 0;
    }
    if (m == low) break;
    DB_ASSERT(int_getLevelMask() > 1);
    DB_ASSERT(!int_isMultiBit(m));
    if (own & m) {
      cg_printf(";Level %u runs this function itself: skip the trampolines\n\t%s\n\tgoto %s\n",
                int_levelNumber(m), mach_intFlagInsn(FLAG_SKIP_IF_CLEAR, int_levelFlagBit(m)),
                body);
      continue;
    }
    cg_printf(";Skip over the trampoline to the duplicate function for level %u\n\t%s\n",
              int_levelNumber(m), mach_intFlagInsn(FLAG_SKIP_IF_SET, int_levelFlagBit(m)));
    skipped = m;
  }
}

}  // namespace

uint32_t funcFrameSize(CgSymbol *fn, bool withArgs) {
  uint32_t size = fn->s_autosize + fn->s_tempsize;
  // a result left on the stack keeps the arguments below it there too
  if (kor18_retvalOnStack(fn) != 0) return size;
  uint32_t r = retvalParamBytes(fn);
  if (r > 4) {
    if (fn->s_vastart) return size;
    if (withArgs && static_cast<uint32_t>(fn->s_parmin) <= r)
      size += static_cast<uint32_t>(fn->s_parmin) - r;
    return size;
  }
  if (withArgs && !fn->s_vastart) size += fn->s_argsize;
  return size;
}

void mach_adjustStackPtr(int32_t n) {
  if (n == 0) return;
  if (n < FRAME_LOW || n > FRAME_HIGH) {
    if (firstFrameReport()) {
      alert_msg(msg::the_stack_frame_size_for_function_1465, curFuncName(),
                static_cast<long long>(n < 0 ? -static_cast<int64_t>(n) : n), frameLimit(n));
    }
  }
  if (cg_run.codeOutputOff) return;
  int32_t magnitude = n < 0 ? -n : n;
  if (magnitude <= 4) {
    for (int32_t i = 0; i < magnitude; ++i) cg_printf("\tmovf post%s1,f\n", n > 0 ? "inc" : "dec");
    return;
  }
  cg_printf("\tmovlw low(%d)\n\taddwf fsr1l,f\n\tmovlw high(%d)\n\taddwfc fsr1h,f\n",
            static_cast<int>(n), static_cast<int>(n));
}

int32_t mach_checkFrameOffset(int32_t offset, bool fatal) {
  if (offset < FRAME_LOW || offset > FRAME_HIGH) {
    if (firstFrameReport()) {
      if (fatal)
        alert_msg(msg::the_stack_frame_size_for_function_1465, curFuncName(),
                  static_cast<long long>(offset < 0 ? -static_cast<int64_t>(offset) : offset),
                  frameLimit(offset));
      else
        alert_msg(msg::the_stack_frame_size_for_function_1488, curFuncName(), frameLimit(offset));
    }
  }
  return offset + 128;
}

// A reentrant variadic function's result lies just below its frame unless
// it comes back through the parameter area.
int32_t mach_retvalOffset(CgSymbol *fn) {
  if (!reentrantFn(fn) || !fn->s_vastart) return 0;
  return retvalParamBytes(fn) == 0 ? -1 : 0;
}

void mach_selectFuncPsect(CgSymbol *fn) {
  if (!kor18_isrSelectPsect(fn)) mach_selectPsect(fn, kor18_psectOfKind(1), 0);
}

void emitFuncEntry(CgSymbol *fn) {
  bank_forget();
  if (symIsMintvg(fn)) state_forget(BSR_STATE_BITS);
  writeLevelTrampolines(fn);
  if (reentrantFn(fn)) {
    state_forget(BSR_STATE_BITS);
    uint32_t frame = funcFrameSize(fn, false);
    uint32_t retsize = (fn->s_flags & SF_INDIRECT) && resultSize(fn) > 4 ? resultSize(fn) : 0;
    cg_printf(
        "; autosize = %d, savesize = %d, parsavesize = %d, tempsize = %d parsize = %d, argsize = "
        "%d vargsize = %d, retsize = %d argfudge = %d\n",
        static_cast<int>(fn->s_autosize), static_cast<int>(fn->s_savesize),
        static_cast<int>(fn->s_parsavesize), static_cast<int>(fn->s_tempsize),
        static_cast<int>(fn->s_parsize), static_cast<int>(fn->s_argsize),
        static_cast<int>(fn->s_vargsize), static_cast<int>(retsize), 0);
    mach_adjustStackPtr(static_cast<int32_t>(frame));
  }
  cg_printf(";incstack = %d\n", static_cast<int>(static_cast<int32_t>(cg_run.incstack)));
  writeCallstack(fn);
  if ((fn->s_flags & ABSADDR) && !int_isISR(fn)) {
    const char *name = symCallName(fn);
    cg_printf("\tglobal %s_absaddr\n\t%s_absaddr equ 0x%lX\n", name, name,
              static_cast<unsigned long>(fn->s_absaddr & ~1ull));
  }
  CgSymbol *aarea = funcAutoAreaSym(fn);
  bank_setFuncDefault(fn, aarea->s_space != nullptr ? aarea->s_space->v_bank : BANK_UNKNOWN);
  if ((fn->s_track & T_ADDR) && !cg_run.codeOutputOff) mach_noteFuncPtrTarget(fn);
  cg_run.incstack = 0;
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
      flpCall(fn, false);
      cg_printf("\tglobal\tstart\n\tgoto\tstart\n");
    } else {
      if (reentrantFn(fn)) releaseFrame(fn);
      flpCall(fn, false);
      cg_printf("\treturn\t;funcret\n");
      writeErrataNop();
    }
  }
  cg_printf("\tcallstack 0\n");
  kor18_advanceText();
}

// The parameter area must hold a result that comes back through it: when
// the result is larger than the area, the area grows by the difference
// (for the function and its interrupt-level duplicates).  The function's
// temporaries and autos lie above the area, and the code builds a result
// in place (sum = a + b + c adds into the result's bytes while a temporary
// holds the next term), so the result may not reach into them.  Results of
// one byte come back in W.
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
    uint32_t area = fn->s_parsize + fn->s_parsavesize;
    if (result > area) fn->s_parsavesize += result - area;
  }
  for (uint32_t i = 0; i < vec_size(copies); ++i)
    if (auto *c = static_cast<CgSymbol *>(vec_elementAt(copies, i))) {
      c->s_track = (c->s_track & ~TR_FRAMEMARK) | (fn->s_track & TR_FRAMEMARK);
      c->s_parsavesize = fn->s_parsavesize;
      c->s_framedone = fn->s_framedone;
    }
}

// The parameter area grows to hold the whole result: it never lies over
// the autos.
bool mach_resultSharesFrame(void) { return false; }

// Results of more than four bytes of functions called through pointers
// travel through the parameter area (the size of the return value, which
// its return-value symbol has too); so do the results that a reentrant
// function returns in memory (kor18_retvalOnStack).
uint32_t retvalParamBytes(CgSymbol *fn) {
  if (fn == nullptr) return 0;
  if (uint32_t r = kor18_retvalOnStack(fn)) return r;
  if (!(fn->s_flags & SF_INDIRECT)) return 0;
  CgType *f = typeUnqual(fn->s_type);
  uint32_t size = f != nullptr && f->t_item == T_FTN ? typeSize(f->t_sub) : 0;
  return size > 4 ? size : 0;
}

// A reentrant function that returns its value in memory (a structure of
// five bytes or more, not eight) leaves it on the software stack: its
// caller pushes that many bytes of room first, below the arguments; the
// function stores the value there and releases its autos and temporaries
// only, so that the value lies below the stack pointer, where an interrupt
// leaves it alone, until the caller has copied it and popped the room and
// the arguments together.  The value's size, or 0 for other functions.
uint32_t kor18_retvalOnStack(CgSymbol *fn) {
  if (fn == nullptr || !(fn->s_track & TR_REENTRANT) || fn->s_vastart) return 0;
  CgType *f = typeUnqual(fn->s_type);
  if (f == nullptr || f->t_item != T_FTN || f->t_sub == nullptr) return 0;
  return mach_retvalInMemory(f->t_sub, fn) ? typeSize(f->t_sub) : 0;
}

// Results of up to three bytes come back in registers, at offset 0.
uint32_t mach_retRegBytes(CgSymbol *fn) {
  CgType *f = typeUnqual(fn->s_type);
  if (f == nullptr || f->t_item != T_FTN) return 0;
  uint32_t size = typeSize(f->t_sub);
  return size <= 3 ? size : 0;
}
