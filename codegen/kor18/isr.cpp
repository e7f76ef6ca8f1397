// isr: interrupt functions under the compiled stack on chips without a
// vector table.  Such a chip has two fixed vectors: the high-priority one
// (psect "intcode") and the low-priority one ("intcodelo").  The hardware
// keeps W, STATUS and BSR in shadow registers for the high-priority
// interrupt, which returns with "retfie f"; the low-priority function saves
// them itself and returns with "retfie".  Every other register the
// function uses is saved at entry into its auto area, after its autos and
// temporaries, and restored at exit in the reverse order.  With a software
// stack the interrupted code's stack pointer FSR1 is always saved, the
// bytes of "btemp" it shares with the interrupted code are saved when used,
// and FSR1 is then loaded with the interrupt level's own stack.
#include <cstring>
#include <string>

#include "bitset.h"
#include "chip.h"
#include "vector.h"
#include "zvdebug.h"

#include "cg_block.h"
#include "cg_data.h"
#include "cg_emit.h"
#include "cg_func.h"
#include "cg_funcrec.h"
#include "cg_node.h"
#include "cg_funcmarks.h"
#include "cg_regs.h"
#include "cg_run.h"
#include "cg_symbol.h"
#include "cg_type.h"
#include "interrupts.h"
#include "kor18.h"
#include "kor18_isr.h"
#include "kor18_storage.h"
#include "mach.h"

namespace {

constexpr uint64_t QUAL_LOW_PRIORITY = 0x2000;
constexpr uint32_t KIND_INTCODE = 21, KIND_INTCODE_BODY = 22, KIND_INTCODELO = 23;
constexpr uint32_t MODE_LFSROK = 11;
constexpr uint32_t KIND_VECTORED_TEXT = 31;
constexpr uint32_t REG_STATUS = 56, REG_BSR = 53, REG_TABLAT = 50, CLASS_TBLPTR = 61;
constexpr uint32_t REG_PRODL = 51, REG_PRODH = 52, REG_WREG = 1;
// Interrupt-level masks: the main line, the low-priority and the
// high-priority interrupt code.
constexpr uint32_t LEVEL_MAIN = 1, LEVEL_LOW = 2, LEVEL_HIGH = 4;

// The registers an interrupt function may have to save, in save order;
// the bytes of "btemp" at the end count only with a software stack, whose
// code shares those temporaries with interrupt code.
struct ContextRow {
  const char *name;  // register name of the register model and the assembler
  uint32_t bytes;
};
constexpr ContextRow contextRows[] = {
    {"status", 1},   {"wreg", 1},     {"bsr", 1},      {"pclath", 2},   {"fsr0l", 1},
    {"fsr0h", 1},    {"fsr1l", 1},    {"fsr1h", 1},    {"fsr2l", 1},    {"fsr2h", 1},
    {"prodl", 1},    {"prodh", 1},    {"tblptrl", 1},  {"tblptrh", 1},  {"tblptru", 1},
    {"tablat", 1},   {"btemp", 1},    {"btemp+1", 1},  {"btemp+2", 1},  {"btemp+3", 1},
    {"btemp+4", 1},  {"btemp+5", 1},  {"btemp+6", 1},  {"btemp+7", 1},  {"btemp+8", 1},
    {"btemp+9", 1},  {"btemp+10", 1}, {"btemp+11", 1}, {"btemp+12", 1}, {"btemp+13", 1},
    {"btemp+14", 1}, {"btemp+15", 1}, {"btemp+16", 1}, {"btemp+17", 1}, {"btemp+18", 1},
    {"btemp+19", 1}, {"btemp+20", 1}, {"btemp+21", 1}, {"btemp+22", 1}, {"btemp+23", 1},
    {"btemp+24", 1}, {"btemp+25", 1}, {"btemp+26", 1}, {"btemp+27", 1}, {"btemp+28", 1},
    {"btemp+29", 1}, {"btemp+30", 1}, {"btemp+31", 1},
};
constexpr size_t SHADOWED_ROWS = 3;   // status, wreg and bsr
constexpr size_t COMPILED_ROWS = 16;  // the rows up to tablat
// On a chip with a vector table the hardware saves these rows itself.
constexpr size_t HARDWARE_SAVED_ROWS = 12;  // status to prodh

struct IsrState {
  bitset *used;       // the registers of the function being written
  uint32_t saveSize;  // bytes saved so far
};
IsrState isr;

bool writing(void) { return !cg_run.codeOutputOff && !cg_run.featurePass; }

bool softwareStack(void) {
  return (cg_run.data_stack_model & (STACK_HYBRID | STACK_REENTRANT)) != 0;
}

// The rows of the context table in use: all of them with a software stack.
size_t contextRowCount(void) { return softwareStack() ? std::size(contextRows) : COMPILED_ROWS; }

bool noVectorTable(void) { return cg_run.chip == nullptr || !chip_supportsIVT(cg_run.chip); }

bool isLowPriority(CgSymbol *fn) { return (typeQualBits(fn->s_type) & QUAL_LOW_PRIORITY) != 0; }

bool fastInts(void) { return (kor18_errataMask() & ERRATA_FASTINTS) != 0; }

// A high-priority function jumps from its vector to a body elsewhere when
// the low-priority vector follows its own, or under the fastints erratum.
bool highNeedsStub(CgSymbol *fn) {
  return !isLowPriority(fn) &&
         (kor18_storage.lowIsr != nullptr || fastInts() || fn->s_section != nullptr);
}

// The register number of a register of the model by name; 0 for none.
uint32_t regNumber(const char *name) {
  for (uint32_t n = 1; n < CG_MAXREG; ++n)
    if (strcmp(reg_name(n), name) == 0) return n;
  return 0;
}

bool rowUsed(const ContextRow &row) {
  uint32_t n = regNumber(row.name);
  return n != 0 && isr.used != nullptr && reg_classIntersects(isr.used, n);
}

// Whether a row is saved: the low-priority function alone saves the
// shadowed registers.
bool rowSaved(CgSymbol *fn, size_t index) {
  if (!noVectorTable() && index < HARDWARE_SAVED_ROWS) return false;
  if (index < SHADOWED_ROWS && !isLowPriority(fn)) return false;
  const char *name = contextRows[index].name;
  bool prodh = strcmp(name, "prodh") == 0;
  bool flp = (cg_run.runtime & RT_FLP) != 0;
  // a byte named after btemp that lies beyond its area is no temporary
  // (and may hold the function's own data): it is never saved
  if (index >= COMPILED_ROWS && index - COMPILED_ROWS >= kor18_btempRegisterBytes()) return false;
  if (!noVectorTable()) return rowUsed(contextRows[index]);
  if (softwareStack()) {
    // the interrupted code's stack pointer, which the function replaces
    if (strcmp(name, "fsr1l") == 0 || strcmp(name, "fsr1h") == 0) return true;
    if (prodh && flp && isLowPriority(fn)) return false;
    return rowUsed(contextRows[index]);
  }
  if (prodh && flp && isLowPriority(fn)) return false;
  return rowUsed(contextRows[index]);
}

// The profiled function's first frame byte after its autos and
// temporaries holds the low-priority function's PRODH, which its profiling
// calls use (the save counter starts after it).
bool savesProdh(CgSymbol *fn) {
  return int_isISR(fn) && isLowPriority(fn) && noVectorTable() && (fn->s_flags & SF_PROFILE);
}

// The register that holds INTCON around a profiling call, by the level
// being compiled: the high-priority code runs with every interrupt off
// and needs none.
uint32_t flpHoldingReg(void) {
  switch (cg_run.curIntLevel) {
    case LEVEL_HIGH:
      return 0;
    case LEVEL_LOW:
      return REG_PRODH;
    default:
      return REG_PRODL;
  }
}

// On a chip without vector tables the holding register of a profiled
// function counts among its registers; the save counter of the
// low-priority function starts after its PRODH byte.
void noteProfiling(CgSymbol *fn, bool entry) {
  isr.saveSize = 0;
  if (!noVectorTable() || !funcCheckProfiling(fn, entry)) return;
  if (uint32_t reg = flpHoldingReg()) {
    reg_addExpanded(&fn->s_regs, reg);
    reg_addExpanded(&isr.used, reg);
  }
  if (savesProdh(fn)) isr.saveSize = 1;
}

// FSR1 becomes the interrupt level's own software stack.
void loadStackPointer(CgSymbol *fn) {
  if (!softwareStack() || !writing()) return;
  const char *sp = isLowPriority(fn) ? "___intlo_sp" : "___inthi_sp";
  cg_printf("global %s\n", sp);
  if (cg_run.modeWord & (1u << MODE_LFSROK))
    cg_printf("\tlfsr\t1,%s\n", sp);
  else
    cg_printf("\tmovlw low(%s)\n\tmovwf fsr1l\n\tmovlw high(%s)\n\tmovwf fsr1h\n", sp, sp);
}

// A byte of the saved context.  The auto area symbol's room holds the
// function's temporaries and then its saved context; its autos are
// placed apart (after that room), so the context starts after the
// temporaries.
std::string slot(CgSymbol *fn, uint32_t offset) {
  CgSymbol *area = funcAutoAreaSym(fn);
  return std::string(area != nullptr ? symName(area) : "") + "+" +
         std::to_string(fn->s_tempsize + offset);
}

void flpProdh(CgSymbol *fn, bool save) {
  if (!savesProdh(fn) || !writing()) return;
  if (save)
    cg_printf("movff\tprodh,%s\n", slot(fn, 0).c_str());
  else
    cg_printf("movff\t%s,prodh\n", slot(fn, 0).c_str());
}

void saveIsrContext(CgSymbol *fn) {
  for (size_t r = 0; r < contextRowCount(); ++r) {
    if (!rowSaved(fn, r)) continue;
    for (uint32_t i = 0; i < contextRows[r].bytes; ++i) {
      if (writing())
        cg_printf("\tmovff\t%s+%u,%s\n", contextRows[r].name, i, slot(fn, isr.saveSize).c_str());
      ++isr.saveSize;
    }
  }
}

void restoreIsrContext(CgSymbol *fn) {
  uint32_t offset = fn->s_savesize;
  // the bytes before the context (the low-priority function's PRODH)
  uint32_t restored = isr.saveSize;
  for (size_t r = contextRowCount(); r-- > 0;) {
    if (!rowSaved(fn, r)) continue;
    for (uint32_t i = contextRows[r].bytes; i-- > 0;) {
      DB_ASSERT(offset > 0);
      --offset;
      if (writing())
        cg_printf("\tmovff\t%s,%s+%u\n", slot(fn, offset).c_str(), contextRows[r].name, i);
      ++restored;
    }
  }
  if (cg_run.codeOutputOff) fn->s_savesize = restored;
  DB_ASSERT(cg_run.data_stack_model != STACK_COMPILED || fn->s_savesize == restored);
}

// Whether inline assembly is among the function's statements: it may
// change any register.
bool hasInlineAsm(CgSymbol *fn) {
  CgFuncRec *rec = fn->s_funcrec;
  for (uint32_t i = 0; rec != nullptr && i < vec_size(rec->f_blocks); ++i)
    for (const CgNode *t : static_cast<const CgBlock *>(vec_elementAt(rec->f_blocks, i))->b_trees)
      if (t->t_op == OP_ASM) return true;
  return false;
}

// After a dry pass over an interrupt function's code: the registers that
// its selected code used become its register set, which sizes the context
// that its entry saves and its exit restores from the next pass on.  A
// call counts the registers of what it calls.  W joins them (nearly every
// instruction goes through it); every register counts when inline
// assembly, profiling calls or coverage probes may touch any.
void noteIsrRegs(CgSymbol *fn) {
  const bitset *all = reg_classSet(CG_ALLREG);
  if (hasInlineAsm(fn) || cg_run.codecovRam || funcCheckProfiling(fn, false)) {
    bitset_copy(&fn->s_regs, all);
    return;
  }
  bitset_copy(&fn->s_regs, cg_run.funcUsedRegs);
  if (fn->s_regs == nullptr) fn->s_regs = bitset_new();
  reg_addExpanded(&fn->s_regs, REG_WREG);
}

void enterPsect(uint32_t kind) {
  mach_enterPsect(kor18_psectOfKind(kind));
  if (writing()) mach_setPsect(nullptr, false);
}

}  // namespace

bool kor18_isrSelectPsect(CgSymbol *fn) {
  if (!int_isISR(fn)) return false;
  if (!noVectorTable()) {
    // The table's entries hold the function's address shifted right: its
    // code must start on a boundary of four bytes.
    if (!mach_ivtEnabled()) return false;
    mach_selectPsect(fn, kor18_psectOfKind(KIND_VECTORED_TEXT), 0);
    return true;
  }
  mach_selectPsect(fn, kor18_psectOfKind(isLowPriority(fn) ? KIND_INTCODELO : KIND_INTCODE), 0);
  return true;
}

bool mach_ccovIsrSpecial(CgSymbol *fn) {
  DB_ASSERT(fn != NULL);
  if (fn == nullptr || !cg_run.codecovRam || fn->s_section != nullptr || !int_isISR(fn) ||
      isLowPriority(fn) || fn != kor18_storage.highIsr)
    return false;
  return kor18_storage.lowIsr != nullptr || fastInts();
}

void flpCall(CgSymbol *fn, bool entry) {
  if (!funcCheckProfiling(fn, entry) || !writing()) return;
  // INTCON is kept in the holding register and the interrupts that could
  // enter profiled code are off during the call.
  uint32_t reg = flpHoldingReg();
  const char *holder = reg == REG_PRODH ? "prodh" : "prodl";
  cg_printf("asmopt push\nasmopt off\n");
  if (reg != 0) {
    cg_printf("movff\tintcon, %s\nbcf\tintcon & 0xff, 7, c\n", holder);
    if (cg_run.curIntLevel != LEVEL_LOW) cg_printf("bcf\tintcon & 0xff, 6, c\n");
  }
  const char *what = entry ? "entry" : "exit";
  cg_printf("global ___flp_send_%s\ncall ___flp_send_%s\n", what, what);
  if (reg != 0) cg_printf("movff\t%s, intcon\n", holder);
  cg_printf("asmopt pop\n");
}

void kor18_isrEntry(CgSymbol *fn) {
  bitset_copy(&isr.used, fn->s_regs);
  if (isr.used == nullptr) isr.used = bitset_new();
  if (reg_classIntersects(isr.used, CLASS_TBLPTR)) reg_addExpanded(&isr.used, REG_TABLAT);
  noteProfiling(fn, true);
  if (!int_isISR(fn)) {
    flpCall(fn, true);
    return;
  }
  reg_addExpanded(&isr.used, REG_BSR);
  // The register model does not count STATUS among a function's registers,
  // but nearly every instruction changes it: the low-priority function,
  // which has no shadow registers, always saves it.
  if (isLowPriority(fn) && noVectorTable()) reg_addExpanded(&isr.used, REG_STATUS);
  uint32_t level = fn->s_intlevel;
  if (int_needsFlagByte() && writing() && level > 1 && !int_isMultiBit(level))
    int_emitLevelFlag(level, true);
  if (noVectorTable() && highNeedsStub(fn) && fn->s_section == nullptr) {
    if (writing()) {
      if (fastInts())
        cg_printf("\tglobal\tint_func\n\tcall\tint_func,f\t;refresh shadow registers\n");
      else
        cg_printf("\tglobal\tint_func\n\tgoto\tint_func\n");
    }
    enterPsect(KIND_INTCODE_BODY);
    // The body's coverage probes need the function's position in the
    // psect the body moved to.
    if (mach_ccovIsrSpecial(fn) && writing()) outFileLine(fn->s_line, fn->s_filename, true);
    if (writing()) {
      cg_printf("int_func:\n");
      if (kor18_errataMask() & (ERRATA_4000 | ERRATA_FETCH))
        cg_printf("\tdw\t0FFFFh; errata NOP\n");
      if (fastInts()) cg_printf("\n\tpop\t; remove dummy address from shadow register refresh\n");
    }
  }
  flpProdh(fn, true);
  flpCall(fn, true);
  saveIsrContext(fn);
  loadStackPointer(fn);
  fn->s_savesize = isr.saveSize;
}

bool kor18_isrExit(CgSymbol *fn) {
  if (!int_isISR(fn)) return false;
  // The output selects the same code as the last dry pass did: the
  // context saved at entry covers what the code used.
  DB_ASSERT(cg_run.codeOutputOff || bitset_querySubset(isr.used, cg_run.funcUsedRegs));
  if (cg_run.codeOutputOff) noteIsrRegs(fn);
  noteProfiling(fn, false);
  if (noVectorTable() && highNeedsStub(fn)) enterPsect(KIND_INTCODE_BODY);
  restoreIsrContext(fn);
  flpCall(fn, false);
  flpProdh(fn, false);
  int_clearIsrFlag(fn);
  if (writing()) {
    cg_printf(isLowPriority(fn) && noVectorTable() ? "\tretfie\n" : "\tretfie f\n");
    if (kor18_errataMask() & (ERRATA_4000 | ERRATA_FETCH)) cg_printf("\tdw\t0FFFFh; errata NOP\n");
  }
  return true;
}
