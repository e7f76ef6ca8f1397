// interim: provisional forms of KOR18 target operations that the program
// calls and that are not written yet (the bank of an absolute range, the
// return-value rules, section psect flags, and the legacy-compatible
// sections with their pragmas, order and libraries).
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

// No legacy-compatible section pragma is taken; symbols keep their order
// and their spaces.
bool orlo_pragma(int letter, PcodeInput *in) {
  (void)letter;
  (void)in;
  return false;
}

int orlo_cmpBySection(CgSymbol *a, CgSymbol *b) {
  (void)a;
  (void)b;
  return 0;
}

bool orlo_setSymSpace(CgSymbol *sym) {
  (void)sym;
  return false;
}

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

// A section psect's flags text completed by its class: the text given.
const char *mach_psectClassFlags(CgPsect *psect) { return psect->pd_flags; }

// The legacy-compatible sections: none are registered.
CgVarspace *orlo_symSectionSpace(CgSymbol *sym) {
  (void)sym;
  return nullptr;
}

bool orlo_isSection(const char *name) {
  (void)name;
  return false;
}

void orlo_init(void) {}

void orlo_addSpace(CgVarspace *vs) { (void)vs; }

vector *orlo_absSectionSyms(void) { return nullptr; }

CgLegacySection *orlo_symSection(CgSymbol *sym) {
  (void)sym;
  return nullptr;
}

bool orlo_sectionIsAbsolute(const CgLegacySection *section) {
  (void)section;
  return false;
}

// Results of up to three bytes come back in registers, at offset 0.
uint32_t mach_retRegBytes(CgSymbol *fn) {
  CgType *f = typeUnqual(fn->s_type);
  if (f == nullptr || f->t_item != T_FTN) return 0;
  uint32_t size = typeSize(f->t_sub);
  return size <= 3 ? size : 0;
}

// No library is of the legacy-compatible mode.
bool mach_isLegacyLib(const char *fileName) {
  (void)fileName;
  return false;
}
