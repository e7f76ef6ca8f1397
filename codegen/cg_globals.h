// cg_globals: the program's global and static objects once the whole
// program is read: the allocation list in declaration order, its
// classification into const, initialised, cleared and no-load objects with
// their allocation order and byte totals, and the writers of the device's
// configuration settings.
#ifndef CG_GLOBALS_H
#define CG_GLOBALS_H

#include <cstdint>

struct vector;
struct CgNode;
struct CgSymbol;
struct CgType;

// The list a classified object went to (s_classlist).
enum : uint8_t {
  GL_NONE = 0,
  GL_CONST = 1,
  GL_INITIALISED = 2,
  GL_CLEARED = 3,
  GL_NOLOAD = 4,
};

struct CgGlobalsState {
  vector *alloc_list;   // every global and static object, in declaration order
  vector *constList;    // objects whose type is qualified const
  vector *initList;     // non-const objects with an initialiser list
  vector *clearedList;  // non-const objects that start cleared
  vector *noloadList;   // absolute, persistent and "__noload__" objects
  // byte totals for the whole-program pass
  uint32_t stringBytes;
  uint32_t constBytes;
  uint32_t absConstBytes;
  uint32_t initBytes;
  uint32_t clearedBytes;
  uint32_t noloadBytes;
};
extern CgGlobalsState cg_globals;

// Makes the lists (readInputs does it before anything is read).
void globalsInit(void);
void allocAddGlobal(CgSymbol *sym);
void classifyGlobals(void);
// The order of objects within a list (vec_sort form: slots of symbols).
int symAllocCompare(const void *a, const void *b);

// The configuration settings of the device, in the form --pragmaconfig
// chooses (nothing when the configuration data is not loaded).
void cfgWriteSettings(void);
// One setting: its name, its programming kind (CFG_BYNAME with the value's
// name, CFG_LITERAL with a number).
void cfgWriteSymbols(const char *name, uint32_t how, const char *valueName, uint64_t number);
void cfgWriteDirective(const char *name, uint32_t how, const char *valueName, uint64_t number);

// The data converter of the initialised data output: converts one value of
// type `type` (the first tree; the rest come from initNextTree), writing
// data when `emit` is set; the number of bytes.
uint32_t initConvert(CgType *type, CgNode *tree, bool emit, bool nested, CgSymbol *object);
// The next tree of the initialiser list being converted, null at its end.
CgNode *initNextTree(void);

#endif
