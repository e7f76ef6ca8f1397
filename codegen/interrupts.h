// interrupts: the interrupt-level model.  Level 0 is the main line, level n
// (1 .. mach_int_numLevels) an interrupt level; a level mask has bit n set
// for level n.  Functions entered here head the call graph of their level;
// a function running at several levels gets one instance per level, named
// with the level's prefix ("i%u"), which the operations below map calls to.
#ifndef CG_INTERRUPTS_H
#define CG_INTERRUPTS_H

#include <cstdint>

struct vector;
struct CgSymbol;

struct CgIntLevel {
  vector *functions;   // function symbols in the order they were entered
  uint32_t i_level;    // the level number
  const char *prefix;  // "" for level 0, else "i%u"
};

// --undefints= handling codes.
enum : uint32_t {
  UNDEFINT_UNKNOWN = 0,
  UNDEFINT_IGNORE = 1,
  UNDEFINT_RESET = 2,
  UNDEFINT_SWBP = 3,
  UNDEFINT_SELFJMP = 4,
};

struct CgIntState {
  vector *int_levels;        // CgIntLevel by level number, made on first use
  uint32_t intlevel_mask;    // levels of every interrupt function seen, and --interrupts=
  bool indirCalls;           // --indir_calls, or a call through a pointer was built
  uint32_t undefint_idx;     // index into the --undefints= table
  int32_t ivtbaseInit = -3;  // --ivtinit=: -2 none, -1 default, address, -3 not given
  vector *suffixes;          // symLevelSuffix texts by level number
};
extern CgIntState cg_int;

// Returns the module to its start-up state.
void int_reset(void);

bool int_isMultiBit(uint32_t mask);
uint32_t int_levelNumber(uint32_t mask);
const char *int_levelSuffix(uint32_t mask);
const char *int_currentSuffix(void);
const char *symLevelSuffix(CgSymbol *fn);

bool int_isISR(CgSymbol *sym);
bool int_isMain(CgSymbol *sym);
uint32_t int_levelOf(CgSymbol *fn);
uint32_t int_lowestLevel(CgSymbol *fn);
uint32_t int_highestLevel(CgSymbol *fn);

void int_addFunction(CgSymbol *fn);
CgIntLevel *int_getLevelInfo(uint32_t level);
vector *int_getLevelFuncs(uint32_t level);
vector *int_getAllISRs(void);
void int_addLevelMask(uint32_t mask);
uint32_t int_getLevelMask(void);
void int_setIndirCalls(void);
bool int_getIndirCalls(void);

// Options.
void int_setInterruptsOption(const char *text);   // --interrupts=
uint32_t int_setUndefHandling(const char *word);  // --undefints=
void int_setIvtInit(const char *text);            // --ivtinit=
int32_t int_getIvtInit(void);
uint32_t int_getUndefHandling(void);
const char *int_getUndefName(void);
const char *int_getUndefDesc(void);

// Instances.
bool funcNeedsLevelCopy(CgSymbol *fn, uint32_t mask);
uint32_t funcEffectiveLevel(CgSymbol *fn, uint32_t mask);
CgSymbol *funcInstanceForLevel(CgSymbol *fn, uint32_t mask);

#endif
