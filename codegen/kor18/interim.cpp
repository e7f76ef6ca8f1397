// interim: provisional forms of KOR18 target operations that the program
// calls and that are not written yet (the return-value rules).
// Each does the least its caller relies on and goes when its part is
// written.
#include <cstdio>

#include "cg_run.h"
#include "cg_type.h"
#include "kor18.h"
#include "mach.h"
#include "pcode.h"
#include "cg_storage.h"
#include "cg_symbol.h"
#include "cg_varspace.h"
#include "kor18_storage.h"

// Results of more than four bytes of functions called through pointers
// travel through the parameter area; so do the results that a reentrant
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
