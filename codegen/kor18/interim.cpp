// interim: provisional forms of KOR18 target operations that the program
// calls and that are not written yet (the bank of an absolute range, the
// return-value rules).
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

// The bank of an absolute byte range: -2 across banks, else the bank.
int32_t bank_ofRange(uint32_t address, uint32_t size) {
  uint32_t last = size != 0 ? address + size - 1 : address;
  if (address / 256 != last / 256) return -2;
  return static_cast<int32_t>(address / 256);
}

// Results of more than four bytes of functions called through pointers
// travel through the parameter area.
uint32_t retvalParamBytes(CgSymbol *fn) {
  if (fn == nullptr || !(fn->s_flags & SF_INDIRECT)) return 0;
  CgType *f = typeUnqual(fn->s_type);
  uint32_t size = f != nullptr && f->t_item == T_FTN ? typeSize(f->t_sub) : 0;
  return size > 4 ? size : 0;
}

// Results of up to three bytes come back in registers, at offset 0.
uint32_t mach_retRegBytes(CgSymbol *fn) {
  CgType *f = typeUnqual(fn->s_type);
  if (f == nullptr || f->t_item != T_FTN) return 0;
  uint32_t size = typeSize(f->t_sub);
  return size <= 3 ? size : 0;
}
