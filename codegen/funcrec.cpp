// funcrec: queries on the record of a function with a body.
#include "cg_funcrec.h"

#include "cg_symbol.h"

uint32_t func_hasIntLevel(CgSymbol *fn, uint32_t mask) {
  if (fn == nullptr || fn->s_funcrec == nullptr) return 0;
  return mask & fn->s_funcrec->f_pragmaLevels;
}
