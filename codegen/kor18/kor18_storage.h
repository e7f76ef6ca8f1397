// kor18_storage: where the KOR18 target puts things and how wide its
// pointers are: the chip options and target settings, the facts the
// variable-space set-up records, the pointer-size state, the placement
// lists, the facts of the declaration checks and the interrupt-level flag
// bits, with the KOR18 operations built on them that other parts of the
// back end call.
#ifndef CG_KOR18_STORAGE_H
#define CG_KOR18_STORAGE_H

#include <cstdint>

struct bitset;
struct mem_class;
struct vector;
struct CgPoint;
struct CgPsect;
struct CgSymbol;
struct CgVarspace;

// The legacy-compatible modes of the older KOR18 compiler (cmode orlo and
// orloe).
constexpr unsigned CMODE_LEGACY = 2u | 4u;

// Errata mask bits the back end tests.
enum : uint64_t {
  ERRATA_4000 = 0x1,
  ERRATA_FASTINTS = 0x2,
  ERRATA_BSR15 = 0x20,
  ERRATA_FETCH = 0x4000,
  ERRATA_NVMREG = 0x40000,
  ERRATA_BSR63 = 0x80000,
};

// Constant models (the constant psect kinds of the descriptor table).
enum : uint32_t {
  CONST_SMALL = 16,   // "smallconst"
  CONST_MEDIUM = 17,  // "mediumconst"
  CONST_LARGE = 18,   // "const"
};

struct Kor18Storage {
  // Settings of the chip options and the intermediate code.
  uint32_t cpSize;          // "cp=": 2 or 3; 0 when not given
  uint64_t errata;          // "errata="
  int32_t debugTool;        // "VOLTRIX="
  bool debugToolGiven;      // "VOLTRIX=" was given
  bool noSmallPointers;     // "ptr": data pointers are never 1 byte
  const char *errataText;   // "errata=" of the last target-setting record
  const char *sectionName;  // a "sec=" word without its space name: the next word is it
  bool setjmpCalled;        // _setjmp or _longjmp is called
  bool setjmpDefined;       // one of them is defined in the program
  int32_t commonBank;       // the access bank's number
  uint32_t commonBankFlag;  // its pointer flag

  // Facts of the variable-space set-up.
  uint32_t constBottom = 0xFFFFFFFF;  // lowest address of the constant classes (B)
  uint64_t highestData;               // highest data address
  uint32_t largestBank;               // largest bank size
  vector *sfrSpaces;                  // special-function-register spaces
  vector *bigramSpaces;               // spaces that span banks, largest first
  mem_class *bigramClass;             // the class of the first of them
  CgVarspace *farSpace;               // the FARRAM space
  vector *legacySpaces;               // spaces of the legacy-compatible section classes
  uint32_t btempSize;                 // bytes of the temporary area "btemp"
  uint32_t btempLongLong;             // the part of btemp for 64-bit temporaries (0 or 20)
  uint32_t btempFlagByte;             // 1 when btemp's last byte holds the interrupt-level flags
  bool btempReserved;                 // btemp was taken from the access bank
  uint32_t debugByteAddr;             // address of ___DCDelay and ___flp_WREG_temp

  // Pointer sizes and the table pointer.
  uint32_t constMax;     // running maximum of the constant-data total (M)
  bool codePtrsRead;     // a template reads through a code pointer
  bool farCodePtrSeen;   // a far function pointer was sized
  bool tblReads3;        // three-byte table reads are written
  bool tblReads2;        // two-byte table reads are written
  bool farVariables;     // an object was placed in the far space
  bool absConsts;        // an absolute const object exists
  uint64_t absConstTop;  // the highest address of one
  bool largeObject;      // an object larger than the largest bank exists
  bool constPsectFixed;  // the CODE space's constant psect follows the constant model
  CgSymbol *pseudoDefault, *pseudoRom, *pseudoRam, *pseudoNull;  // pseudo-objects

  // Placement.
  vector *placement;  // the placement list

  // Interrupt functions of a chip without a vector table.
  CgSymbol *highIsr;
  CgSymbol *lowIsr;

  // The interrupt-status equate has been written.
  bool intStatWritten;

  // The largest structure returned through "structret" (the trailer
  // reserves it).
  uint32_t structRetSize;
};
extern Kor18Storage kor18_storage;

// ---------------------------------------------------------------------------
// Chip options and target settings

// Applies one word of the -P option (not the chip name); message 680 for a
// word of no form.
void mach_chipOption(const char *word);
// The constant model from the running maximum of the constant data
// (updated first): CONST_SMALL, CONST_MEDIUM or CONST_LARGE.
uint32_t kor18_constModel(void);
bool kor18_smallConstModel(void);
bool kor18_mediumConstModel(void);
// The descriptor of a psect kind of the target's table (1 to 33; null for
// any other kind).
CgPsect *kor18_psectOfKind(uint32_t kind);
// Whether a psect holds code (kinds 1 to 4, 12 and 99).
bool kor18_isCodePsect(const CgPsect *psect);
// The kind (low 12 bits) of the current psect, 0 when none is current.
uint32_t kor18_currentPsectKind(void);
// After a function's exit: the next function's code starts a new text
// psect (not while output is suppressed).
void kor18_advanceText(void);
// The errata mask of the chip options (ERRATA_* bits).
uint64_t kor18_errataMask(void);
// The chip's ROM size in bytes (its ROM top plus one).
uint64_t kor18_romSize(void);
// The bank of an absolute byte range (the bank selection): -2 across
// banks, -1 in the access bank, else the bank number.
int32_t bank_ofRange(uint32_t address, uint32_t size);
// The bytes of a function's result that travel through its parameter area
// (the function-entry code).
uint32_t retvalParamBytes(CgSymbol *fn);
// The size of the result a reentrant function leaves on the software
// stack (0: none).
uint32_t kor18_retvalOnStack(CgSymbol *fn);

// ---------------------------------------------------------------------------
// Temporary registers

// The registers whose bytes lie in "btemp" beyond the reserved area: they
// are not available to the code selector.
bitset *kor18_unreservedTempRegs(void);
// The bytes at the start of btemp that hold temporaries: all of it but the
// interrupt-level flag byte, which lies behind them.
uint32_t kor18_btempRegisterBytes(void);

// ---------------------------------------------------------------------------
// Pointers and the table pointer

// The number of table-pointer bytes the program loads (1 to 3).
uint32_t mach_activeTblptrBytes(void);
// What the templates and switches record of program-memory reads: code
// pointers are read; reads that load two, or three, table-pointer bytes
// are written.
void kor18_noteCodePtrReads(void);
void kor18_noteTblptrBytes(uint32_t bytes);

// ---------------------------------------------------------------------------
// Interrupt levels and their flag bits

bool mach_int_hasLevelFlags(void);
bool mach_hasIntStat(void);
const char *mach_intStatName(void);
uint32_t mach_intStatBit(uint32_t levelMask);
const char *int_flagsSymbol(void);
// Flag instructions: 0 "btfss", 1 "btfsc", 2 "bcf", 3 "bsf".
enum : uint32_t {
  FLAG_SKIP_IF_SET = 0,
  FLAG_SKIP_IF_CLEAR = 1,
  FLAG_CLEAR = 2,
  FLAG_SET = 3,
};
const char *int_flagInsnText(uint32_t operation, uint32_t bit);
const char *mach_intFlagInsn(uint32_t operation, uint32_t bit);
// The flag bit of a level (mask 2 or 4).
uint32_t int_levelFlagBit(uint32_t levelMask);
bool int_needsFlagByte(void);
void int_emitLevelFlag(uint32_t levelMask, bool set);
void int_clearIsrFlag(CgSymbol *fn);
void int_clearAllFlags(void);
// The interrupt-qualifier checks for a device of that many interrupt levels
// (int_checkQualifiers uses the target's two).
void int_checkQualifiersAt(CgSymbol *fn, uint32_t levels);

#endif
