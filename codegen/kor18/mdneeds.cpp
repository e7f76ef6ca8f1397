// mdneeds: provisional answers to what the machine description asks of the
// target set-up and the storage hooks (the errata mask, the table-pointer
// width and needs, the constant models, the parameter bank, results
// returned through the parameter area): the answers of a program without
// errata, with one table-pointer byte, no small or medium constants and
// the parameter area in the access bank.  Each goes when the module that
// owns the answer is written.
#include "cg_run.h"
#include "chipinfo.h"
#include "kor18_md.h"

uint64_t kor18_errataMask(void) { return 0; }

uint32_t mach_activeTblptrBytes(void) { return 1; }

uint32_t retvalParamBytes(CgSymbol *fn) {
  (void)fn;
  return 0;
}

int32_t kor18_paramBank(void) { return BANK_ACCESS; }

bool kor18_smallConstModel(void) { return false; }

bool kor18_mediumConstModel(void) { return false; }

uint64_t kor18_romSize(void) {
  return cg_run.chip != nullptr ? static_cast<uint64_t>(cg_run.chip->c_romtop) + 1 : 0;
}

void kor18_noteCodePtrReads(void) {}

void kor18_noteTblptrBytes(uint32_t bytes) { (void)bytes; }
