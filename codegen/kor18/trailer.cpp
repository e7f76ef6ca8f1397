// trailer: the end of the KOR18 module.  After the functions, the data and
// the start-up code, the trailer defines what the generated code, the
// run-time library and the linker rely on: the end of the small and medium
// constant psects, the active width of the table pointer, the shared
// structure-return area, the labels of functions called through pointers,
// the parameter area of the compiled stack with its bounds, the names of
// the legacy inline-assembly references, the temporary area "btemp" with
// the names of its parts and the debugger's bytes.  mach_finish writes the
// vector tables of the chip, when it has any, before it.
#include <cstdarg>
#include <cstdio>

#include "bitset.h"
#include "chip.h"
#include "cmode.h"
#include "hash.h"
#include "vector.h"
#include "zvdebug.h"

#include "cg_emit.h"
#include "cg_pass.h"
#include "cg_regs.h"
#include "cg_run.h"
#include "cg_symbol.h"
#include "kor18.h"
#include "kor18_md.h"
#include "kor18_storage.h"
#include "mach.h"
#include "pragma.h"

namespace {

constexpr uint32_t REG_STRUCTRET = 46;  // "structret" of the register model
constexpr uint32_t KIND_TEXT = 1;
constexpr uint32_t KIND_CONST = 18;
constexpr unsigned CMODE_LEGACY = 6;  // the legacy-compatible modes

struct TrailerState {
  vector *fptrTargets;  // functions whose address is taken, in the order met
};
TrailerState trailer;

bool writing(void) { return !cg_run.codeOutputOff && !cg_run.featurePass; }

void put(const char *text) {
  if (writing()) cg_writeDirect(text);
}

void putf(const char *format, ...) __attribute__((format(printf, 1, 2)));
void putf(const char *format, ...) {
  if (!writing()) return;
  va_list ap;
  va_start(ap, format);
  cg_vwriteDirectf(format, ap);
  va_end(ap);
}

// The labels "fp_<name>" of the functions called through pointers, each
// in the code psect of its own.
void writeFptrLabels(void) {
  if (trailer.fptrTargets == nullptr) return;
  for (uint32_t i = 0; i < vec_size(trailer.fptrTargets); ++i) {
    CgSymbol *fn = static_cast<CgSymbol *>(vec_elementAt(trailer.fptrTargets, i));
    put("\tfile \"\"\n\tline\t0\n");
    mach_enterPsect(kor18_psectOfKind(KIND_TEXT));
    mach_setPsect(nullptr, true);
    putf("fp_%s:\n", symName(fn));
  }
  vec_destroy(trailer.fptrTargets);
  trailer.fptrTargets = nullptr;
}

void writeParamArea(void) {
  // the bank the whole-program pass placed the parameter areas in
  int32_t bank = cg_pass.paramBank;
  int rparamUsed = 0, bankValue = bank;
  if (bank == -1 || bank == -2 || bank == -3) {
    put("\tPSECT\trparam,class=COMRAM,space=1,noexec\n\tGLOBAL\t__Lrparam\n\tFNCONF\trparam,??,?"
        "\n");
    rparamUsed = 1;
    bankValue = 0;
  } else {
    putf(
        "\tPSECT\tparam%d,class=BANK%d,space=1,noexec\n\tGLOBAL\t__Lparam%d\n"
        "\tFNCONF\tparam%d,??,?\n",
        bank, bank, bank, bank);
  }
  putf(
      "\tGLOBAL\t___rparam_used\n\t___rparam_used EQU %d\n\tGLOBAL\t___param_bank\n"
      "\t___param_bank EQU %d\n",
      rparamUsed, bankValue);
  if (kor18_storage.debugToolGiven)
    putf("GLOBAL\t___IT\n___IT\tEQU\t%d\n", kor18_storage.debugTool);
  if (bank == -1) {
    put("GLOBAL\t__Lparam, __Hparam\nGLOBAL\t__Lrparam, __Hrparam\n__Lparam\tEQU\t__Lrparam\n"
        "__Hparam\tEQU\t__Hrparam\n");
  } else if (bank >= 0) {
    putf(
        "GLOBAL\t__Lparam, __Hparam\nGLOBAL\t__Lparam%d, __Hparam%d\n__Lparam\tEQU\t__Lparam%d\n"
        "__Hparam\tEQU\t__Hparam%d\n",
        bank, bank, bank, bank);
  }
}

// The equates that give the legacy inline-assembly identifiers their
// objects.
void writeLegacyAsmNames(void) {
  if (!cmode_is(CMODE_LEGACY)) return;
  put(";;\n;; ORLO inline assembly external references\n;;\n");
  auto pairs = orlo_boundAsmNames();
  for (const auto &[id, name] : pairs) putf("%s equ %s\n", id, name);
  if (pairs.empty()) put(";; None.\n");
}

void namePart(const char *prefix, uint32_t number, uint32_t offset) {
  putf("\tglobal\t%stemp%u\n\t%stemp%u set btemp+%u\n", prefix, number, prefix, number, offset);
}

// The temporary area of the compiler, and the names of its parts that the
// templates use.  The interrupt-level flag byte is its last byte: the whole
// area under the compiled stack, behind the temporaries of a software
// stack.  A flag byte that the interrupt levels, known only after the
// area was set up, call for is added here.
void writeBtemp(void) {
  Kor18Storage &k = kor18_storage;
  bool flagByte = int_needsFlagByte();
  if (!k.btempReserved && !flagByte) return;
  if (flagByte && k.btempFlagByte == 0) {
    k.btempFlagByte = 1;
    k.btempSize += 1;
  }
  putf("       psect   temp,common,ovrld,class=COMRAM,space=1\n\tglobal\tbtemp\nbtemp:\n\tds\t%u\n",
       k.btempSize);
  uint32_t registers = kor18_btempRegisterBytes();
  if (flagByte && registers == 0)
    putf("\tglobal\t%s\n\t%s\tset btemp\n", int_flagsSymbol(), int_flagsSymbol());
  else if (flagByte)
    putf("\tglobal\t%s\n\t%s\tset btemp+%u\n", int_flagsSymbol(), int_flagsSymbol(), registers);
  uint32_t s = registers > k.btempLongLong ? registers - k.btempLongLong : 0;
  if (s > 1)
    for (uint32_t i = 0; i < s / 2; ++i) namePart("w", i, 2 * i);
  namePart("w", 8, 1);
  if (s > 2)
    for (uint32_t i = 0; i < s / 3; ++i) namePart("t", i, 3 * i);
  namePart("t", 5, 1);
  namePart("t", 6, 4);
  namePart("t", 7, 8);
  for (uint32_t i = 0; i < s / 4; ++i) namePart("l", i, 4 * i);
  if (registers > 7)
    for (uint32_t i = 0; i < registers / 8; ++i) namePart("ll", i, 8 * i);
}

}  // namespace

void mach_noteFuncPtrTarget(CgSymbol *fn) {
  DB_ASSERT(fn != NULL && (fn->s_track & T_ADDR));
  if (trailer.fptrTargets == nullptr) trailer.fptrTargets = vec_new();
  vec_addNotPresent(trailer.fptrTargets, fn);
}

void mach_finish(void) {
  if (cg_run.featurePass) return;
  if (cg_run.chip != nullptr && chip_supportsIVT(cg_run.chip)) int_writeVectorTables();
  mach_writeTrailer();
}

void mach_writeTrailer(void) {
  if (!writing()) return;
  if (kor18_smallConstModel() || kor18_mediumConstModel()) {
    mach_enterPsect(kor18_psectOfKind(KIND_CONST));
    mach_setPsect(nullptr, false);
    put("\tdb 0\t; dummy byte at the end\n");
  }
  if (kor18_smallConstModel()) put("\tglobal\t__smallconst\n");
  if (kor18_mediumConstModel() || kor18_smallConstModel()) put("\tglobal\t__mediumconst\n");
  putf("\tGLOBAL\t__activetblptr\n__activetblptr\tEQU\t%u\n",
       cg_run.mintvg ? 3u : mach_activeTblptrBytes());
  if (cg_regs.referenced != nullptr && bitset_contains(cg_regs.referenced, REG_STRUCTRET)) {
    put("       psect   struct,common,ovrld,class=COMRAM,space=1,noexec\nstructret:\n");
    if (kor18_storage.structRetSize != 0) putf("\tds\t%u\n", kor18_storage.structRetSize);
  }
  put("\tpsect\tintsave_regs,class=BIGRAM,space=1,noexec\n");
  writeFptrLabels();
  writeParamArea();
  writeLegacyAsmNames();
  writeBtemp();
  if (cg_run.runtime & RT_FLP)
    putf("\tDABS\t1,%u,1,___DCDelay\n\tDABS\t1,%u,1,___flp_WREG_temp\n",
         kor18_storage.debugByteAddr, kor18_storage.debugByteAddr + 1);
  put("\tend\n");
}
