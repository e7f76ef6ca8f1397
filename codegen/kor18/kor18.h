// kor18: the state of the KOR18 back end that its hooks share.
#ifndef CG_KOR18_H
#define CG_KOR18_H

#include <cstdint>
#include <utility>
#include <vector>

struct Kor18State {
  // The fixed interrupt vectors that interrupt functions use, on devices
  // without a vector table (read by the vector code).
  uint32_t vectorUseMask;
  // The errata text of the target-setting records (the feature summary
  // prints it).
  const char *errataText;
};
extern Kor18State kor18;

struct CgLegacySection;
struct CgSymbol;
struct vector;

// Writes the value-part macros (getbyte and its family) of the header.
void emitByteMacros(void);

// The software-stack frame of a reentrant function: its autos and
// temporaries, with the arguments its caller pushed when asked.
uint32_t funcFrameSize(CgSymbol *fn, bool withArgs);
// Moves the software-stack pointer FSR1 by n bytes (n signed); beyond
// -128..127 the frame is too large (fatal message 1465).
void mach_adjustStackPtr(int32_t n);

// Adds a function whose address is taken to the list of the trailer's
// "fp_" labels (once).
void mach_noteFuncPtrTarget(CgSymbol *fn);
// Error 1506 for each other interrupt function of the level's list on a
// chip without a vector table.
void int_checkOnePerLevel(CgSymbol *fn, uint32_t level, vector *levelFunctions);
// Writes every interrupt vector table of the chip (chips with tables).
void int_writeVectorTables(void);
// Whether the chip's interrupt vector table is enabled by its
// configuration (multi-vector mode); worked out once.
bool mach_ivtEnabled(void);
// The vector entry of an interrupt function: its global and the jump to it
// (a fast call refreshing the shadow registers under the fastints erratum).
void int_emitVectorJump(CgSymbol *fn);
// Forgets every vector table and the cached answers (for tests that run
// several programs in one process).
void int_resetVectorTables(void);
// The identifier that the legacy inline-assembly map holds for a name
// referenced from assembly, or null.
const char *orlo_asmNameFor(const char *name);
// The pairs (identifier, C-level name) of the names referenced from inline
// assembly that orlo_parseInlineAsm bound, in the table's order.
std::vector<std::pair<const char *, const char *>> orlo_boundAsmNames(void);
// Forgets every binding of orlo_parseInlineAsm (for tests).
void orlo_resetInlineAsm(void);

// The legacy-compatible sections (orlo.cpp).  The kind of the section a symbol belongs to ('c', 'i', 'r', 'u'; 0 for
// none), its name and the registered space name of that name.
uint32_t orlo_symSectionKind(CgSymbol *sym);
const char *orlo_symSectionName(CgSymbol *sym);
const char *orlo_symRegisteredSpace(CgSymbol *sym);
CgLegacySection *orlo_findSection(const char *name);
uint32_t orlo_sectionKind(const char *name);
// The bytes of the objects in a section, and the bank of a data section
// (-3 for none).
uint32_t orlo_sectionSize(const char *name);
int32_t orlo_sectionBank(const char *name);
// Adds the section spaces not yet in a list.
void orlo_appendSpaces(vector *list);
// The section names of a space name (null for none).
const std::vector<const char *> *orlo_sectionsOfSpace(const char *space);

#endif
