// kor18_md: the KOR18 machine description's code: the machine predicates
// that guard the rules, the template escapes with the comparison and
// switch sequences, bank selection for the operands the templates write,
// and the small hooks of the code writer (register names, byte prefixes,
// mnemonics).
#ifndef CG_KOR18_MD_H
#define CG_KOR18_MD_H

#include <cstdint>
#include <map>
#include <vector>

#include "kor18_storage.h"
#include "md_predicates.h"  // KP_<name>: the predicate numbers, generated from predicates.txt

struct CgNode;
struct CgSymbol;

// Whether a byte address lies in the access bank (COMMON, else SFRCOMMON).
bool mach_inAccessBank(uint32_t address);
// Whether an ID names an object in data memory.
bool mach_isRamObject(CgNode *id);
// The byte size both operands of a two-operand node share (0: none).
uint32_t mach_ptrOpSize(CgNode *node);

// The pointer kinds of the target, by the pointer flags of a node's value.
bool kor18_isBank0Ptr8(CgNode *node);
bool kor18_isCodePtr(CgNode *node, uint32_t size);  // CODE-8 and CODE-16
bool kor18_isData16Ptr(CgNode *node);
bool kor18_isMixed16Ptr(CgNode *node);
bool kor18_isCode24Ptr(CgNode *node);
bool kor18_isMixed24Ptr(CgNode *node);
bool kor18_isNotNullMixedPtr(CgNode *node);

// The bank of the current function's temporaries (its auto area, "??_f"):
// a numbered bank when the compiled stack placed them in banked RAM, else
// the access bank.
int32_t kor18_tempBank(void);

// Bank selection for the operands the templates write.
struct CgBankState {
  const void *owner;  // the area marker or the symbol of the last selection
  int32_t trackedBank;
  int32_t defaultBank;
};
extern CgBankState cg_bank;
enum : int32_t {
  BANK_ACCESS = -1,
  BANK_MULTI = -2,
  BANK_UNKNOWN = -3,
  BANK_FAR = -4,
  BANK_NONE = -5,
};
// The bank of the object a tree designates, with the owner the selection
// records (a symbol, or null).
int32_t bank_ofObject(CgNode *node, const void **owner);
int32_t bank_ofNode(CgNode *node, uint32_t level, bool whole);
int32_t bank_current(void);
void bank_setFuncDefault(CgSymbol *fn, int32_t bank);
int bank_select(int32_t bank, CgNode *node, uint32_t level);
void bank_operandSuffix(CgNode *node, uint32_t level);

// The comparison sequences of the template escapes.
void compareEqConst(CgNode *node, bool constOnRight, uint32_t size, uint32_t cls);
void compareRelConst(CgNode *node, uint32_t size, uint32_t cls);
// The end of every comparison: the test of the status bit (when given) and
// the jumps to the node's labels 1 (holds) and 0.
void kor18_compareEnd(CgNode *node, const char *test);
// The access class of an operand (1 direct, 2 frame-indexed, 3 through a
// pointer, 4 program memory; 0 unknown) from the goal its rule serves.
uint32_t kor18_accessClass(CgNode *node, bool right);
// The code-writer state the escapes keep.
struct Kor18LabelBank {
  const void *owner;  // the bank knowledge at the jump to the label
  int32_t trackedBank;
  bool bsrKnown;
  uint64_t bsr;
};
struct Kor18CodeState {
  bool bankSuppressed;                           // escapes 5 and 6
  bool wFree;                                    // escapes 50, 51 and 8
  uint32_t lowestPush = ~0u;                     // the lowest push depth of the function
  std::map<int64_t, Kor18LabelBank> labelBanks;  // by label number
  std::vector<uint32_t> bits;                    // the set bits iterated by escapes 72 to 74
  uint32_t bitIndex;
};
extern Kor18CodeState kor18_code;
void kor18_codeReset(void);

// Pointer assignments that rebuild the upper bytes of a wider destination
// from the kind of the source (escapes 100 to 103).  The source class:
// 1, 2 a null 2- or 3-byte pointer; 3 BANK0-8; 4 CODE-8; 5 DATA-16;
// 6 CODE-16; 7 MIXED-16; 8 CODE-24; 9 MIXED-24; 10, 11 a 2- or 3-byte
// function pointer; 12 to 14 an integer of 1 to 3 bytes; 0 anything else.
uint32_t ptrSourceClass(CgNode *node);
// An assignment to directly addressed memory ("=", destination L, source
// R) or an initialiser ("@", destination the node, source L: "db" lines).
void ptrAssign(CgNode *node, bool fromConst, uint32_t level);
// An assignment to a destination reached through FSR plus W ("=") or the
// conversion into the node's allocated register (")" over the source).
void ptrAssignIndexed(CgNode *node, bool fromConst, uint32_t level);

// Registers the "simple_byte" switch strategy.
void kor18_registerSwitchStrategies(void);

#endif
