// midrange: the state of the mid-range back end (the baseline, mid-range
// and enhanced mid-range cores) that its hooks share, and the operations
// its parts call of one another.
#ifndef CG_MIDRANGE_H
#define CG_MIDRANGE_H

#include <cstdint>
#include <vector>

#include "cg_varspace.h"

struct CgNode;
struct CgPsect;
struct CgSymbol;
struct CgVarspace;
struct vector;

// The cores of the family, by the architecture of the device.
enum class MrCore : uint8_t { NONE, KOR12, KOR12E, KOR12IE, KOR14, KOR14E };

// Bank numbers of an operand: 0 and up a bank; these codes otherwise.
enum : int32_t {
  MR_BANK_NONE = -1,     // no bank needed (common memory, registers)
  MR_BANK_UNKNOWN = -3,  // only the linker knows it
  MR_BANK_LOW = -5,      // the remembered low bank (baseline with BSR)
  MR_BANK_OPERAND = -6,  // the bank of the node's operand
  MR_BANK_ZERO = -7,     // bank 0
  MR_BANK_TEMPS = -8,    // the bank of the current function's temporaries
};

// Psect kinds of the descriptor table.
enum : uint32_t {
  MR_PSECT_TEXT = 1,
  MR_PSECT_MAINTEXT = 4,
  MR_PSECT_MAINTEXT_E = 5,
  MR_PSECT_ABSTEXT = 6,
  MR_PSECT_STRINGS = 7,
  MR_PSECT_INTENTRY = 8,
  MR_PSECT_SWTEXT = 10,
  MR_PSECT_FUNCTAB = 16,
  MR_PSECT_STRINGS_BASELINE = 13,
  MR_PSECT_CONST = 17,
  MR_PSECT_CONST_BASELINE = 18,
  MR_PSECT_CONST_E = 19,
  MR_PSECT_CCOV_HEADER = 21,
  MR_PSECT_CCOV_INFO = 22,
};

// The mode bits of the build (-M).
enum : uint32_t {
  MR_MODE_GLOBOPT = 1u << 3,
  MR_MODE_AUTOSTATIC = 1u << 4,
  MR_MODE_IEEE_DBL = 1u << 5,
  MR_MODE_IEEE_FLT = 1u << 6,
  MR_MODE_KOR12 = 1u << 8,
  MR_MODE_KOR14 = 1u << 9,
  MR_MODE_KOR14E = 1u << 10,
  MR_MODE_KORREGULAR = 1u << 11,
  MR_MODE_KORMID = 1u << 12,
  MR_MODE_SPEEDOPT = 1u << 13,
  MR_MODE_SPACEOPT = 1u << 14,
  MR_MODE_KOR12E = 1u << 15,
  MR_MODE_KOR12IE = 1u << 16,
  MR_MODE_KOR12COM = 1u << 17,
};

// Qualifier bits of the build.
enum : uint64_t {
  MR_QUAL_INLINE = 0x100,
  MR_QUAL_BANK0 = 0x10000,
  MR_QUAL_BANK1 = 0x20000,
  MR_QUAL_BANK2 = 0x40000,
  MR_QUAL_BANK3 = 0x80000,
  MR_QUAL_EEPROM = 0x200000,
  MR_QUAL_CONST = 0x400000,
};

// The tracked machine-state bits of the bank selection.
enum : uint64_t {
  MR_STATE_RP0 = 0x100,         // STATUS bit 5 (KOR14); FSR bit 5 (KOR12)
  MR_STATE_RP1 = 0x200,         // STATUS bit 6; FSR bit 6
  MR_STATE_FSR7 = 0x400,        // FSR bit 7 (KOR12)
  MR_STATE_IRP = 0x800,         // STATUS bit 7 (KOR14)
  MR_STATE_BANKSEL_SHIFT = 20,  // the serial of the symbol of the last "banksel"
};

struct MidrangeState {
  MrCore core = MrCore::NONE;
  uint32_t bankSelMask;  // the device's bank-select bits
  // Chip options.
  int32_t voltrixValue;
  bool voltrixGiven;
  // The btemp area at the top of COMMON.
  uint32_t btempSize;
  uint32_t btempBase;
  bool btempReserved;
  bool btempUsed1;  // a template used btemp+1
  uint32_t maxBankSize;
  CgVarspace *topBankSpace;
  vector *globSpaces;  // the spaces offered for placement
  vector *sfrSpaces;   // the special-function-register spaces
  vector *bigramSpaces;
  // The bank selection: the last bank selected for which symbol, and the
  // bank of the current function's temporaries.
  int32_t selectedBank = MR_BANK_UNKNOWN;
  const void *selectedFor;
  int32_t tempBank = MR_BANK_UNKNOWN;
  // The psect writer.
  CgPsect *current;
  CgSymbol *currentSym;
  uint32_t currentKind;
  CgPsectSwitch psects;  // the directives written, the names declared
  uint32_t textCounter;
  bool advance;
  uint32_t constCounter;
  uint32_t switchTableCounter;  // each switch table has a psect of its own
  bool stringTableUsed;         // a template read through a two-byte pointer
  // The functions whose address is taken, in the order they joined: one
  // slot each of the function table, behind the null pointer's slot.
  std::vector<CgSymbol *> fpFunctions;
  uint32_t constPsectIndex = MR_PSECT_CONST;
  // The start-up writers' routine counters.
  uint32_t clearRoutineCount;
  uint32_t copyRoutineCount;
  bool initStateSet;
  // The btemp symbols "___BTEMP<n>" by number.
  CgSymbol *btempSyms[44];
  bool btempGroupUsed[4];
};
extern MidrangeState midrange;

// The device's core (set up once the device is known).
MrCore mr_core(void);
bool mr_isBaseline(void);
bool mr_isEnhanced(void);
// The device's number of data banks (1 for none).
uint32_t mr_bankCount(void);
uint32_t mr_bankSize(void);

// The descriptor of a psect kind (1 to 22; null for any other kind).
CgPsect *mr_psectOfKind(uint32_t kind);
// After a function's exit: the next function's code starts a new psect.
void mr_advanceText(void);

// Bank selection (banking.cpp): makes the bank a node's operand, or a
// bank code, current.
void bank_select(CgNode *node, int32_t code);
int32_t bank_ofOperand(CgNode *node, const void **owner);
// The bank of a symbol's place (MR_BANK_NONE, MR_BANK_UNKNOWN or a bank).
int32_t bank_ofSymbol(CgSymbol *sym);
// The callee's parameter area that a call's value wider than W is read
// from (null for any other node).
CgSymbol *mr_resultAreaOf(CgNode *call);
// Selects a known bank for the start-up code (no node).
void mr_selectBank(int32_t bank);
// IRP for indirect access of a bank (KOR14).
void kor14_selectIrp(int32_t bank);

// Enters a function whose address is taken in the function table.
void mr_joinFptable(CgSymbol *fn);

// Registers the switch strategies (switches.cpp).
void mr_registerSwitchStrategies(void);

// The number of significant bits of a value (0 for 0).
uint32_t mach_bitCount(uint32_t value);

// Whether text may be written (output on, not the feature pass).
bool mr_writing(void);

#endif
