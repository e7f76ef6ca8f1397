// Device record and device queries.
//
// A loaded device is one chip_info record (chipinfo.h).  This module stores
// the numeric and range keys of the chip information file into the device
// fields, decides the device family of the process and answers the queries
// that the code generators, assemblers and drivers ask of a device:
// architecture tests, memory ranges, the bank arithmetic of the mid-range
// cores, and the widening of a device to its architecture's limits.
//
// The device family (KOR18, or mid-range and baseline) is decided by the
// first family-dependent operation, from the record it is given, and stays
// fixed for the process: a process works with devices of one family.
//
// Including this header also gives the reader (chipinfo.h), the special
// function registers (sfr.h) and the interrupt sources (intsrc.h).
#ifndef ZV_CHIP_H
#define ZV_CHIP_H

#include <cstdint>

#include "chipinfo.h"
#include "intsrc.h"
#include "sfr.h"

struct vector;

// ---------------------------------------------------------------------------
// Families

enum : int {
  CHIP_FAMILY_NONE = 0,  // undecided (no device yet, or architecture ANY)
  CHIP_FAMILY_KOR = 1,   // mid-range and baseline
  CHIP_FAMILY_KOR18 = 2,
};

// The device's own family, from its architecture mask.
bool isKOR18(const chip_info *ci);  // mask in 128 .. 1024
bool isKOR(const chip_info *ci);    // mask in 1 .. 64

// The family of the process; decided from `ci` when still undecided (a NULL
// record or architecture ANY leaves it undecided).
int chip_family(const chip_info *ci);
// Leaves the family of the process undecided again, so that a program that
// reads the chip information of both families (the generator of the
// installation's device files) can read the other family's file next.  The
// devices read before keep their fields.
void chip_forgetFamily();

// ---------------------------------------------------------------------------
// Storing (called by the reader for every number and range, in file order)

void chip_setValue(chip_info *ci, unsigned keyIndex, uint64_t number);
void chip_setRange(chip_info *ci, unsigned keyIndex, uint32_t lo, uint32_t hi);

// Frees and zeroes every device field (c_procid onwards).
void chip_clearDevice(chip_info *ci);

// ---------------------------------------------------------------------------
// Architecture tests: the mask has any of the bits

bool isKOR12(const chip_info *ci);         // 1
bool isKOR12E(const chip_info *ci);        // 2
bool isKOR12IE(const chip_info *ci);       // 4
bool isKOR14(const chip_info *ci);         // 8
bool isKOR14E(const chip_info *ci);        // 16
bool isKOR12Family(const chip_info *ci);   // 7: any baseline core
bool isKOR12EFamily(const chip_info *ci);  // 6: enhanced baseline
bool isKOR14Family(const chip_info *ci);   // 56: any mid-range core
bool isKOR14EFamily(const chip_info *ci);  // 48: enhanced mid-range
bool chip_hasReset(const chip_info *ci);   // KOR18, or enhanced mid-range
bool chip_hasSwbp(const chip_info *ci);    // KOR18, or enhanced mid-range
bool chip_isJ(const chip_info *ci);        // KOR18 with an upper-case "J" in the name

// ---------------------------------------------------------------------------
// Memory queries (addresses are 32-bit; "in" is lo <= a <= hi)

bool chip_hasEEPROM(const chip_info *ci);
uint32_t chip_eepromSize(const chip_info *ci);
bool chip_hasCommon(const chip_info *ci);
bool chip_hasExtMem(const chip_info *ci);
bool chip_hasUserID(const chip_info *ci);
bool chip_inUserID(const chip_info *ci, uint32_t a);
bool chip_hasConfigMem(const chip_info *ci);
bool chip_inConfigMem(const chip_info *ci, uint32_t a);
bool chip_inCommon(const chip_info *ci, uint32_t a);
bool chip_inSfrCommon(const chip_info *ci, uint32_t a);
bool chip_inAccessBank(const chip_info *ci, uint32_t a);
// As chip_inSfrCommon; a given record's SFRCOMMON range is remembered for
// the process, and a NULL record tests the remembered range.
bool chip_inSfrCommonCached(const chip_info *ci, uint32_t a);
uint32_t chip_commonBankNo(const chip_info *ci);
uint32_t chip_sfrCommonBankNo(const chip_info *ci);

// ---------------------------------------------------------------------------
// Mid-range bank arithmetic (B = BANKSIZE, L = LINEARBASE)

uint32_t chip_bankOf(const chip_info *ci, uint32_t a);
uint32_t chip_bankBase(const chip_info *ci, uint32_t n);
uint32_t chip_bankFloor(const chip_info *ci, uint32_t a);
uint32_t chip_commonBank(const chip_info *ci);
uint32_t chip_bankSelMask(const chip_info *ci);
uint32_t chip_gprBase(const chip_info *ci);
uint32_t chip_gprBankSize(const chip_info *ci);
uint32_t chip_linearToBanked(const chip_info *ci, uint32_t a);
uint32_t chip_bankedToLinear(const chip_info *ci, uint32_t a);
// A new vector of mem_range records (owned by the caller, each with an
// empty link) covering the block of `length` bytes at `start` in banked
// addresses; a linear start address is converted first.
vector *chip_linearRanges(const chip_info *ci, uint32_t start, int64_t length);

// ---------------------------------------------------------------------------
// Widening

// Appends to a range vector one range per bank not yet described, up to
// `bankCount` banks of `bankSize` addresses.
void chip_fillBanks(vector *ranges, uint32_t bankCount, uint32_t bankSize);

// Widens a loaded device to its architecture's limits (option maxikor).
void chip_maximise(chip_info *ci);

#endif
