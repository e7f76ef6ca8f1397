// mach: the contract between the generic code generator and a back end.
//
// The generic code (program model, tree transformations, points-to
// analysis, code selection, whole-program pass, debug symbols) never tests
// the target: it calls the target operations below, which every back end
// (codegen/kor18, codegen/midrange) defines as plain functions (those every
// back end answers alike are defined once, in codegen/machshared.cpp and
// codegen/regsave.cpp), and it reads
// the build's constants in cg_target.  The vocabularies of the build (basic
// types, qualifiers, pointer flags) are the back end's tables declared in
// cg_type.h and ptrflags.h.
#ifndef CG_MACH_H
#define CG_MACH_H

#include <cstdint>

struct mem_class;
struct vector;
struct CgBlock;
struct CgNode;
struct CgPoint;
struct CgPsect;
struct CgSymbol;
struct CgType;
struct CgVarspace;
struct CgLegacySection;
struct CgSection;
struct PcodeInput;

// Constants of the build.
struct CgTargetConstants {
  uint32_t spacePsectKind;  // kind of a space's compiled-stack psect (the next four follow)
  uint64_t constQual;       // the const qualifier bit
  uint32_t autostaticMode;  // the AUTOSTATIC bit of modeWord
  uint32_t speedOptMode;    // SPEEDOPT
  uint32_t spaceOptMode;    // SPACEOPT
  bool pairedBankFlags;     // one pointer flag per pair of banks ("BANK%d/%d")
  bool plainPtrSizes;       // data pointers are made 2 bytes, 1 once the graph is complete
  const char *const *librarySources;  // run-time sources whose declarations are library code
  uint32_t allRegsClass;              // the register class of every register
  const char *promptName;             // the program's prompt for arguments read from a terminal
  const char *const *modeNames;       // the -M names by bit (null: not selectable by name)
  uint32_t modeCount;                 // the number of -M bits
  uint32_t globOptMode;               // GLOBOPT
};
extern const CgTargetConstants cg_target;

// The device's number of data banks (the pointer flags' bank vocabulary).
uint32_t mach_numBanks(void);

// Legacy-compatible section events (orlo_sectionEvent).
enum : int {
  PE_FILESTART = 0,
  PE_DEFINE = 1,
  PE_DECLARE = 2,
  PE_INITIALISE = 3,
};

// ---------------------------------------------------------------------------
// Set-up, options and feature summary

void mach_chipSetup(void);
void mach_chipOptions(vector *options);
void mach_emitAsmMacros(void);
bool mach_isVarMemory(mem_class *cls);
bool mach_setupVarspace(CgVarspace *vs, mem_class *cls);
bool mach_hasBitSpace(mem_class *cls);
void mach_initTarget(void);
// Whether the device has a software stack for the frames of reentrant
// functions; without one a function qualified reentrant keeps the compiled
// stack.
bool mach_hasSoftwareStack(void);
void mach_readTargetSetting(PcodeInput *in);
void mach_printFeatures(void);
void mach_noteSetjmp(CgSymbol *fn);
void mach_finish(void);
bool mach_isLegacyLib(const char *fileName);

// ---------------------------------------------------------------------------
// Types, pointers and the points-to graph

uint32_t mach_codePtrSize(void);
uint32_t mach_defaultCodePtrSize(void);
uint32_t pointSize(CgPoint *point);
uint32_t pointPtrId(CgPoint *point);
CgSymbol *mach_constPtrTarget(CgType *target, CgType *ptrType, int64_t value, bool isConst);
bool mach_constAddrToObjectOk(CgNode *constant);
void mach_fixConstAddrObject(CgSymbol *object, CgNode *constant);
void mach_checkPtrQualTargets(CgPoint *point);
CgSymbol *nullTargetSym(void);
void mach_enumSize(CgType *type, int64_t lowest, int64_t highest);
bool mach_reassocOk(CgNode *node);
bool mach_isConstAddr(CgNode *tree);
uint32_t mach_nodeWeight(CgNode *tree);
bool mach_incDecInPlace(CgNode *node);
bool mach_incDecViaTemp(CgNode *node);
// Whether x = a op b is worth splitting into x = a; x op= b (the value
// expression a op b is given).
bool mach_worthTemp(CgNode *value);
// A rewrite the target never wants (the offset type of an address plus an
// offset): always 0 on targets that name none.
CgType *mach_false(void);
bool mach_evalPredicate(uint32_t predicate, CgNode *node);

// ---------------------------------------------------------------------------
// Variable spaces and placement

vector *mach_allVarspaces(void);
vector *mach_sfrVarspaces(void);
// Adds a space to the placement list when the reference space is on it.
void mach_addVarspace(CgVarspace *reference, CgVarspace *vs);
void mach_removeVarspace(CgVarspace *vs);
bool mach_mayEnclose(CgVarspace *inner, CgVarspace *outer);
bool mach_qualAllowsSpace(CgVarspace *vs, CgSymbol *sym);
bool mach_spaceFits(CgVarspace *vs, CgSymbol *sym);
bool mach_isNotLegacySpace(CgVarspace *vs, CgSymbol *sym);
bool mach_bigramTooBig(CgSymbol *sym, CgVarspace *vs);
// Whether a space of the compiled stack takes a frame request of that many
// bytes (an auto, or the autos of a function together).
bool mach_stackSpaceTakes(CgVarspace *vs, uint32_t bytes);
// Completes the psects of a storage section's new space by the section's
// kind bits (program-memory images, far sections).
void mach_psectClassFlags(CgSection *section);
// The target's part of the declaration checks (after the generic ones).
void mach_checkDecl(CgSymbol *sym);
void orlo_sectionEvent(int event, CgSymbol *sym);
CgVarspace *orlo_symSectionSpace(CgSymbol *sym);
bool orlo_isSection(const char *name);
// A pragma record word the generic reader does not know: whether the
// legacy-compatible sections took it (the letter is the word's first byte).
bool orlo_pragma(int letter, PcodeInput *in);
// The order of two objects by their legacy-compatible sections (0 equal).
int orlo_cmpBySection(CgSymbol *a, CgSymbol *b);
// An object's space from its legacy-compatible section; whether it set one.
bool orlo_setSymSpace(CgSymbol *sym);
// The legacy-compatible section an object is declared in (null for none),
// and whether that section lies at an absolute address.
CgLegacySection *orlo_symSection(CgSymbol *sym);
bool orlo_sectionIsAbsolute(const CgLegacySection *section);
// Makes the section tables (once the chip is loaded).
void orlo_init(void);
// A section of the chip option "sec=": a section name and the space name it
// goes to.
void orlo_registerSection(const char *section, const char *space);
// The space of a legacy-compatible section class joins the section spaces.
void orlo_addSpace(CgVarspace *vs);
// The objects the sections place at absolute addresses (null for none).
vector *orlo_absSectionSyms(void);
void mach_emitLegacyAsmExterns(void);

// ---------------------------------------------------------------------------
// Functions, calls and frames

// The register a parameter arrives in, 0 for memory.
uint32_t mach_paramInWreg(CgSymbol *param);
bool mach_retvalInWreg(CgSymbol *fn);
bool mach_retvalInMemory(CgType *type, CgSymbol *fn);
uint32_t mach_retRegBytes(CgSymbol *fn);
int32_t mach_retvalOffset(CgSymbol *fn);
void mach_setParSaveSize(CgSymbol *fn);
// Whether a result that comes back through the parameter area may lie over
// the function's own autos and temporaries (the area grows only by what
// the whole frame lacks), so that storing it overwrites them.
bool mach_resultSharesFrame(void);
uint32_t mach_callRetPad(CgNode *call);
uint32_t mach_pickRegister(CgSymbol *value, CgBlock *block);
void emitFuncEntry(CgSymbol *fn);
void mach_emitFuncExit(CgSymbol *fn);
void mach_funcLabelHook(CgNode *node);
uint32_t mach_int_numLevels(void);
// The level mask of an interrupt function (or of a function that heads a
// level's call graph for another reason).
uint32_t int_levelOfFunc(CgSymbol *fn);
// The target's part of entering a function in the list of its level
// (vector use, one interrupt function per level where the device needs it).
void int_noteLevelFunction(CgSymbol *fn, uint32_t level, vector *levelFunctions);
void int_buildVectorTables(void);
// Makes an interrupt function's qualifiers and interrupt specifier
// consistent with the device and with each other.
void int_checkQualifiers(CgSymbol *fn);
void int_selectStartupIvt(void);
bool longLongEnabled(void);
uint32_t framePtrAddr(void);
void absInitError(CgSymbol *sym);

// ---------------------------------------------------------------------------
// Code selection and emission

uint32_t mach_templateEscape(CgNode *node, uint32_t escape, uint32_t zero, uint32_t level);
// The run-time routine letter of the node's arithmetic class (template
// letter A).
char mach_arithLetter(CgNode *node);
const char *mach_regName(uint32_t reg);
const char *mach_bytePrefix(CgNode *node, uint32_t byteIndex, uint32_t size);
const char *mach_opMnemonic(uint32_t op, CgNode *node, uint32_t size);
char putwsize(uint32_t size, const char *what);
void mach_pushReg(uint32_t reg);
void mach_popReg(uint32_t reg);
uint32_t mach_maskByteIndex(CgNode *constant);
int32_t mach_frameBaseOffset(CgSymbol *sym);
int32_t mach_checkFrameOffset(int32_t offset, bool fatal);
void mach_forgetState(void);
void mach_forgetAll(CgNode *asmTree);
void bank_forget(void);
void bank_forgetTail(void);
bool mach_ccovIsrSpecial(CgSymbol *fn);
uint32_t mach_delayBaseCycle(void);
bool mach_delayNeedsBank(void);
bool mach_needsErrataNop(void);
void mach_emitErrataNop(void);
void mach_initRegSets(void);

// ---------------------------------------------------------------------------
// Assembly output, data and start-up

void mach_setPsect(const void *ignored, bool force);
void mach_selectPsect(CgSymbol *sym, CgPsect *psect, int ignored);
// The same resolution without a symbol (start-up code, trailer).
void mach_enterPsect(CgPsect *psect);
// The C-level names that an inline assembly statement written for the
// older compiler names by their plain names (a new vector the caller
// destroys); each is bound for the trailer's equates.
vector *orlo_parseInlineAsm(const char *text);
// The note psect of the code-coverage header (header true) or of the
// coverage records.
CgPsect *mach_ccovPsect(bool header);
// The code psect of the current function made current.
void mach_selectFuncPsect(CgSymbol *fn);
void mach_emitLabel(CgSymbol *sym);
void mach_emitAbsSymbol(CgSymbol *sym);
void mach_emitSpace(uint32_t bytes);
// The size in bytes of the largest constant object the program memory
// holds; 0 when the target sets no bound.
uint64_t mach_maxConstSize(void);
void mach_emitVariable(CgSymbol *sym);
void mach_emitStringBytes(const uint8_t *bytes, uint32_t count);
void mach_emitFloatConst(uint32_t label, const char *text);
void mach_beginInitialization(void);
void mach_endInitialization(void);
// The module trailer (the last lines of the assembly source).
void mach_writeTrailer(void);
void mach_clearObjects(const char *description, const char *psectName, int32_t bank, uint32_t size,
                       bool isBit);
// Copies size bytes from the start of a ROM psect to the start of a RAM
// psect (the initial values of a space).
void copyInitData(const char *description, const char *romPsect, const char *dataPsect,
                  uint32_t size);
void emitInitFromRom(vector *spaces);
// The clear loops of the spaces' cleared objects, largest space first.
void mach_clearSpaces(vector *spaces);
// The psect of constant objects and string literals (resolved by the
// constant model when it is entered).
CgPsect *mach_constPsect(void);

#endif
