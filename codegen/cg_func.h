// cg_func: the synthetic symbols every function owns (its parameter area,
// which also receives a return value that does not fit in registers, its
// auto area and its return-value symbol), parameter symbols made from a
// type alone (functions reached only through pointers, functions at
// absolute addresses), the layout of parameters, and the temporaries that
// the lowering of trees and the whole-program pass ask for.
#ifndef CG_FUNC_H
#define CG_FUNC_H

#include <cstdint>
#include <map>

struct bitset;
struct vector;
struct CgNode;
struct CgSymbol;
struct CgType;

struct CgFuncState {
  std::map<uint64_t, CgSymbol *> absFunctions;  // "Absolute function" symbols by address
  bitset *paramRegs;                            // every register some parameter arrives in
  vector *paramSpaceChanged;  // functions whose parameters moved space; null: not collected
};
extern CgFuncState cg_funcs;

// Areas and the return value.
void funcMakeAreaSyms(CgSymbol *fn);
void funcEnsureAreaSyms(CgSymbol *fn);
CgSymbol *funcParamAreaSym(CgSymbol *fn);
CgSymbol *funcAutoAreaSym(CgSymbol *fn);
CgSymbol *funcRetvalSym(CgSymbol *fn);
// The type of the value a function returns as its callers receive it: a
// returned pointer has the size the points-to graph gives the function's
// return-value symbol, not the size of the declared return type.
CgType *funcValueType(CgSymbol *fn);

// Parameters.
void funcMakeParamSyms(CgSymbol *p);
void funcEnsureParamSyms(CgSymbol *p);
void funcMakeAbsParamSyms(CgSymbol *fn);
// Assigns every parameter a register or an offset; the bytes of the
// parameters placed in memory.
uint32_t funcLayoutParams(CgSymbol *fn);

// Objects at constant addresses.
CgSymbol *funcAbsSym(uint64_t address, CgType *type);
CgSymbol *constAddrSym(int64_t value, CgType *target, CgType *pointer, bool isConstant);

// Temporaries.
void initNodeTempVar(CgSymbol *temp, CgSymbol *fn, CgNode *node, bool list);
CgSymbol *newNodeTempVar(CgSymbol *fn, CgNode *node, bool list);
CgSymbol *reuseNodeTempVar(CgSymbol *fn, CgNode *node);

#endif
