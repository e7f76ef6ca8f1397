// cg_passsteps: the steps of the whole-program pass that the allocation,
// optimisation and output modules provide: the compiled stack and the
// global allocation, the per-function optimiser and its dry emissions, the
// frame layouts, the data, the stack layout, the reports, the functions'
// code and the coverage tables.
#ifndef CG_PASSSTEPS_H
#define CG_PASSSTEPS_H

#include <cstdint>

struct vector;
struct CgSymbol;

// The compiled stack: places every call graph's frames.
void allocateStacks(void);
// Clears the compiled-stack use of every auto space and forgets the
// previous root's usage.
void resetStackUse(void);
// Allocates the global objects (stage 1 or 2); moved symbols join the list.
void symAllocateObjects(vector *moved, int stage);
// The per-function optimiser (blocks, dry emission) of one function.
void funcOptimise(CgSymbol *fn);
// The leading plain assignments of the function's trees keep chains of at
// most five assignments (a = b = c = ...): the inner ones of a deeper
// chain become statements of their own, run before it.
void splitAssignChains(CgSymbol *fn);
// The dry emission and the bank-state fixpoint of one function (walks).
void funcDryEmit(CgSymbol *fn, uint32_t depth);
void funcBankFixpoint(CgSymbol *fn, uint32_t depth);
// The frame layout of a reentrant function (walk).
void dumpauto(CgSymbol *fn, uint32_t depth);
// The initialised data and the configuration settings.
void outputData(void);
// The compiled-stack layout of the gathered frame objects.
void writeStackLayout(vector *frameObjects);
// The reports before and after the line on _main's frame.
void writeReportsBeforeMain(void);
void writeReportsAfterMain(void);
// The code of one function (walk).
void funcOutput(CgSymbol *fn, uint32_t depth);
// The information comment block before a function's code.
void funcWriteInfoBlock(CgSymbol *fn);
// The function-information table of the information page (walk).
void reportFunctionInfo(CgSymbol *fn, uint32_t depth);
// Code coverage: the blocks, and the tables when there are blocks.
void ccovPrepare(void);
void ccovWriteTables(void);
// The header of the debug file.
void sdb_writeHeader(void);

#endif
