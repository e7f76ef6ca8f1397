// Device record and device queries.
#include "chip.h"

#include <cstdlib>
#include <cstring>

#include "lists.h"
#include "osdep.h"
#include "skiplist.h"
#include "vector.h"
#include "zvdebug.h"

namespace {

// The family of the process, decided by the first family-dependent
// operation.
int g_family = CHIP_FAMILY_NONE;

// The SFRCOMMON range remembered by chip_inSfrCommonCached.
mem_range g_sfrCommonCache = {0, 0, nullptr};

// A null device or one without an architecture yields 0, which lies outside both family ranges, so
// family tests on a half-built record answer false instead of dereferencing null.
uint32_t arch_mask(const chip_info *ci) { return ci && ci->c_arch ? ci->c_arch->a_mask : 0; }

// 0..0 doubles as "not given", because cleared records are all zero bytes. A range holding just
// address 0 therefore cannot be told from an absent one.
bool is_set(const mem_range &r) { return r.lo != 0 || r.hi != 0; }

// Both ends are inclusive, so an unset range still contains address 0; test is_set first where
// that matters.
bool in_range(const mem_range &r, uint32_t a) { return r.lo <= a && a <= r.hi; }

void set_range(mem_range &r, uint32_t lo, uint32_t hi) {
  r.lo = lo;
  r.hi = hi;
  r.next = nullptr;
}

mem_range *new_range(uint32_t lo, uint32_t hi) {
  mem_range *r = static_cast<mem_range *>(mem_calloc(sizeof(mem_range)));
  r->lo = lo;
  r->hi = hi;
  return r;
}

// The vector is created on the first range, so a key the device never gives leaves a null pointer.
// The vector owns the ranges, which range_vec_free releases.
void range_vec_add(vector **v, uint32_t lo, uint32_t hi) {
  if (!*v) *v = vec_new();
  vec_add(*v, new_range(lo, hi));
}

// Frees the ranges before the vector that holds their pointers. Taking the pointer by reference
// lets it be nulled, so a later range_vec_add starts a new vector.
void range_vec_free(vector *&v) {
  if (!v) return;
  for (vec_iterReset(v); vec_iterDone(v, vec_iterHasNext(v));) free(vec_iterNext(v));
  vec_destroy(v);
  v = nullptr;
}

// The range at the index of a range vector; NULL beyond its end or for a
// key the device does not give (no vector).
const mem_range *range_at(const vector *v, uint32_t index) {
  return v ? static_cast<const mem_range *>(vec_elementAt(v, index)) : nullptr;
}

// A range field that takes one range only.
void set_single(chip_info *ci, mem_range &r, uint32_t lo, uint32_t hi, const char *what) {
  // If the error call returns, the new bounds replace the earlier ones.
  if (is_set(r)) chipinfo_deviceError(ci, "Too many %s ranges defined", what);
  set_range(r, lo, hi);
}

// 48 is 16 + 32, the two architecture masks whose devices use the linear data memory arithmetic
// below.
bool enhanced(const chip_info *ci) { return (arch_mask(ci) & 48u) != 0; }

}  // namespace

// ---------------------------------------------------------------------------
// Families

bool isKOR18(const chip_info *ci) {
  // Compares the mask as a number: 128 to 1024 is this family, 1 to 64 is the KOR family, and 0,
  // the values between and those above 1024 belong to neither.
  uint32_t m = arch_mask(ci);
  return m >= 128 && m <= 1024;
}

bool isKOR(const chip_info *ci) {
  uint32_t m = arch_mask(ci);
  return m >= 1 && m <= 64;
}

int chip_family(const chip_info *ci) {
  // Once decided, the answer no longer depends on the device passed in: later calls return the
  // remembered family even for a record with another architecture or none. While the family is
  // still undecided, each call tries again.
  if (g_family == CHIP_FAMILY_NONE) {
    if (isKOR18(ci))
      g_family = CHIP_FAMILY_KOR18;
    else if (isKOR(ci))
      g_family = CHIP_FAMILY_KOR;
  }
  return g_family;
}

// Needed before working with a device of the other family, since chip_clearDevice leaves the
// remembered family alone.
void chip_forgetFamily() { g_family = CHIP_FAMILY_NONE; }

// ---------------------------------------------------------------------------
// Storing

void chip_setValue(chip_info *ci, unsigned keyIndex, uint64_t number) {
  // With no family decided yet neither branch below runs and the number is dropped, so the
  // architecture has to be known before the other values are stored. Keys that do not belong to
  // the family are ignored.
  int family = chip_family(ci);
  // Values before any ARCH line have no device to be checked against.
  if (ci->c_arch) DB_ASSERT(isKOR18(ci) || isKOR(ci));
  uint32_t n32 = static_cast<uint32_t>(number);
  if (family == CHIP_FAMILY_KOR18) {
    switch (keyIndex) {
      case CHIPKEY_RAMSIZE:
        ci->c_ramsize = n32;
        break;
      case CHIPKEY_ROMSIZE:
        // Stored as the last address, not the size: 0x8000 becomes 0x7FFF. The test for 0 keeps
        // the subtraction from wrapping to 0xFFFFFFFF.
        ci->c_romtop = n32 ? n32 - 1 : 0;
        break;
      case CHIPKEY_STACKDEPTH:
        ci->c_stackdepth = n32;
        break;
      case CHIPKEY_PCBITS:
        ci->c_pcbits = n32;
        break;
      case CHIPKEY_EEADRBITS:
        ci->c_eeadrbits = n32;
        break;
      case CHIPKEY_BSRBITS:
        ci->c_bsrbits = n32;
        break;
      default:
        break;
    }
  } else if (family == CHIP_FAMILY_KOR) {
    switch (keyIndex) {
      case CHIPKEY_ROMSIZE:
        ci->c_romsize = number;
        break;
      case CHIPKEY_BANKS:
        ci->c_banks = static_cast<uint8_t>(number);
        break;
      case CHIPKEY_DATABANK:
        ci->c_databank = number;
        break;
      case CHIPKEY_SPAREBIT:
        ci->c_sparebit = static_cast<uint8_t>(number);
        break;
      case CHIPKEY_OSCCAL:
        ci->c_osccal = number;
        break;
      case CHIPKEY_OSCCON:
        ci->c_osccon = number;
        break;
      case CHIPKEY_FLASH_READ:
        ci->c_flashRead = n32;
        break;
      case CHIPKEY_FLASH_WRITE:
        ci->c_flashWrite = n32;
        // The erase size defaults to the write size. An erase size stored earlier is kept, and one
        // that comes later overwrites this default, so the order of the two keys does not matter.
        if (ci->c_flashErase == 0) ci->c_flashErase = n32;
        break;
      case CHIPKEY_FLASH_ERASE:
        ci->c_flashErase = n32;
        break;
      case CHIPKEY_STACKDEPTH:
        ci->c_stackdepth = n32;
        break;
      case CHIPKEY_PAGESIZE:
        ci->c_pagesize = n32;
        break;
      case CHIPKEY_BANKSIZE:
        ci->c_banksize = n32;
        break;
      case CHIPKEY_LINEARBASE:
        ci->c_linearbase = number;
        break;
      case CHIPKEY_PCBITS:
        ci->c_pcbits = n32;
        break;
      case CHIPKEY_EEADRBITS:
        ci->c_eeadrbits = n32;
        break;
      case CHIPKEY_BANKSELBITS:
        ci->c_bankselbits = n32;
        break;
      default:
        break;
    }
  }
}

// Keys handled with a vector or list collect ranges over repeated calls, set_single reports a
// repeat, and plain set_range lets the last call win. As with chip_setValue, nothing is stored
// while the family is undecided.
void chip_setRange(chip_info *ci, unsigned keyIndex, uint32_t lo, uint32_t hi) {
  int family = chip_family(ci);
  if (ci->c_arch) DB_ASSERT(isKOR18(ci) || isKOR(ci));
  if (family == CHIP_FAMILY_KOR18) {
    switch (keyIndex) {
      case CHIPKEY_COMMON:
        set_single(ci, ci->c_common, lo, hi, "COMMON RAM");
        break;
      case CHIPKEY_PROBA2RAM:
        range_vec_add(&ci->c_proba2ram, lo, hi);
        break;
      case CHIPKEY_PROBA2ROM:
        range_vec_add(&ci->c_proba2rom, lo, hi);
        break;
      case CHIPKEY_VOLTRIXROM:
        range_vec_add(&ci->c_voltrixrom, lo, hi);
        break;
      case CHIPKEY_VOLTRIXRAM:
        range_vec_add(&ci->c_voltrixram, lo, hi);
        break;
      case CHIPKEY_VOLSFRS:
        // This field is a linked list rather than a vector, which is why chip_clearDevice releases
        // it with free_ranges.
        add_discrete_range(&ci->c_volsfrs, lo, hi, 1);
        break;
      case CHIPKEY_EEPROM:
        set_range(ci->c_eeprom, lo, hi);
        break;
      case CHIPKEY_GPRBANKS:
        range_vec_add(&ci->c_gprbanks, lo, hi);
        break;
      case CHIPKEY_SFRBANKS:
        range_vec_add(&ci->c_sfrbanks, lo, hi);
        break;
      case CHIPKEY_EXTMEM:
        set_range(ci->c_extmem, lo, hi);
        break;
      case CHIPKEY_CFGMEM:
        set_range(ci->c_cfgmem, lo, hi);
        break;
      case CHIPKEY_USERIDMEM:
        set_range(ci->c_useridmem, lo, hi);
        break;
      case CHIPKEY_DEVIDMEM:
        set_range(ci->c_devidmem, lo, hi);
        break;
      case CHIPKEY_SFRCOMMON:
        set_single(ci, ci->c_sfrcommon, lo, hi, "SFRCOMMON RAM");
        break;
      default:
        break;
    }
  } else if (family == CHIP_FAMILY_KOR) {
    switch (keyIndex) {
      case CHIPKEY_RAMBANK:
        range_vec_add(&ci->c_rambanks, lo, hi);
        // Recomputed after each addition to keep the count in step with the vector; the field is 8
        // bits wide.
        ci->c_rambankCount = static_cast<uint8_t>(vec_size(ci->c_rambanks));
        break;
      case CHIPKEY_COMMON:
        range_vec_add(&ci->c_commons, lo, hi);
        break;
      case CHIPKEY_FLASHDATA:
        set_range(ci->c_flashdata, lo, hi);
        break;
      case CHIPKEY_VOLSFRS:
        add_discrete_range(&ci->c_volsfrs, lo, hi, 1);
        break;
      case CHIPKEY_EEPROM:
        set_range(ci->c_eeprom, lo, hi);
        break;
      case CHIPKEY_CONFIG:
        set_single(ci, ci->c_config, lo, hi, "CONFIG");
        break;
      case CHIPKEY_IDLOC:
        set_single(ci, ci->c_idloc, lo, hi, "IDLOC");
        break;
      default:
        break;
    }
  }
}

// Empties the record for reuse. Owned ranges must go before the memset, which wipes the pointers
// to them.
void chip_clearDevice(chip_info *ci) {
  if (!ci) return;
  range_vec_free(ci->c_proba2ram);
  range_vec_free(ci->c_proba2rom);
  range_vec_free(ci->c_voltrixram);
  range_vec_free(ci->c_voltrixrom);
  range_vec_free(ci->c_gprbanks);
  range_vec_free(ci->c_sfrbanks);
  range_vec_free(ci->c_rambanks);
  range_vec_free(ci->c_commons);
  free_ranges(ci->c_volsfrs);
  intsrc_free(ci);
  // The register tables are not freed: registers handed out by
  // chip_findSFR stay valid for the whole process.
  char *start = reinterpret_cast<char *>(&ci->c_procid);
  // Zeroes from c_procid to the end of the structure, so members declared before c_procid keep
  // their values. The position of a new member in chip_info thus decides whether it survives
  // clearing.
  memset(start, 0, sizeof(chip_info) - static_cast<size_t>(start - reinterpret_cast<char *>(ci)));
}

// ---------------------------------------------------------------------------
// Architecture tests

bool isKOR12(const chip_info *ci) { return chip_isArch(ci, 1); }
bool isKOR12E(const chip_info *ci) { return chip_isArch(ci, 2); }
bool isKOR12IE(const chip_info *ci) { return chip_isArch(ci, 4); }
bool isKOR14(const chip_info *ci) { return chip_isArch(ci, 8); }
bool isKOR14E(const chip_info *ci) { return chip_isArch(ci, 16); }
// The family masks are sums of the single masks above: 7 is 1 + 2 + 4, 6 is 2 + 4, 56 is 8 + 16 +
// 32 and 48 is 16 + 32.
bool isKOR12Family(const chip_info *ci) { return chip_isArch(ci, 7); }
bool isKOR12EFamily(const chip_info *ci) { return chip_isArch(ci, 6); }
bool isKOR14Family(const chip_info *ci) { return chip_isArch(ci, 56); }
bool isKOR14EFamily(const chip_info *ci) { return chip_isArch(ci, 48); }

bool chip_hasReset(const chip_info *ci) { return isKOR18(ci) || chip_isArch(ci, 48); }

bool chip_hasSwbp(const chip_info *ci) { return isKOR18(ci) || chip_isArch(ci, 48); }

bool chip_isJ(const chip_info *ci) {
  // The name may be null, so it is tested before the search, which finds a capital J at any
  // position.
  return isKOR18(ci) && ci->c_name && strchr(ci->c_name, 'J') != nullptr;
}

// ---------------------------------------------------------------------------
// Memory queries

bool chip_hasEEPROM(const chip_info *ci) { return ci->c_eeprom.lo != 0 && ci->c_eeprom.hi != 0; }

uint32_t chip_eepromSize(const chip_info *ci) {
  // The upper bound is inclusive, hence the + 1: 0xF000 to 0xF0FF gives 256. A range with either
  // bound 0 counts as no EEPROM.
  return chip_hasEEPROM(ci) ? ci->c_eeprom.hi + 1 - ci->c_eeprom.lo : 0;
}

bool chip_hasCommon(const chip_info *ci) {
  switch (chip_family(ci)) {
    case CHIP_FAMILY_KOR18:
      return is_set(ci->c_common);
    case CHIP_FAMILY_KOR:
      return vec_size(ci->c_commons) != 0;
    default:
      return false;
  }
}

bool chip_hasExtMem(const chip_info *ci) {
  // The strict comparison makes an unset range, and one of a single address, count as no external
  // memory.
  return chip_family(ci) == CHIP_FAMILY_KOR18 && ci->c_extmem.lo < ci->c_extmem.hi;
}

// The range of a kind that each family keeps in a field of its own: the
// KOR18 one or the mid-range one; none for a device of neither family.
static const mem_range *family_range(const chip_info *ci, const mem_range &kor18,
                                     const mem_range &kor) {
  switch (chip_family(ci)) {
    case CHIP_FAMILY_KOR18:
      return &kor18;
    case CHIP_FAMILY_KOR:
      return &kor;
    default:
      return nullptr;
  }
}

static bool in_family_range(const mem_range *r, uint32_t a) {
  // Without the is_set test, address 0 would be found inside an absent 0..0 range.
  return r && is_set(*r) && in_range(*r, a);
}

bool chip_hasUserID(const chip_info *ci) {
  const mem_range *r = family_range(ci, ci->c_useridmem, ci->c_idloc);
  return r && is_set(*r);
}

bool chip_inUserID(const chip_info *ci, uint32_t a) {
  return in_family_range(family_range(ci, ci->c_useridmem, ci->c_idloc), a);
}

bool chip_hasConfigMem(const chip_info *ci) {
  switch (chip_family(ci)) {
    case CHIP_FAMILY_KOR18:
      // Here a single address does not count, while the other family accepts a lone configuration
      // word with lo equal to hi.
      return ci->c_cfgmem.lo < ci->c_cfgmem.hi;
    case CHIP_FAMILY_KOR:
      return is_set(ci->c_config);
    default:
      return false;
  }
}

bool chip_inConfigMem(const chip_info *ci, uint32_t a) {
  return in_family_range(family_range(ci, ci->c_cfgmem, ci->c_config), a);
}

bool chip_inCommon(const chip_info *ci, uint32_t a) {
  return chip_family(ci) == CHIP_FAMILY_KOR18 && is_set(ci->c_common) && in_range(ci->c_common, a);
}

bool chip_inSfrCommon(const chip_info *ci, uint32_t a) {
  return chip_family(ci) == CHIP_FAMILY_KOR18 && is_set(ci->c_sfrcommon) &&
         in_range(ci->c_sfrcommon, a);
}

bool chip_inAccessBank(const chip_info *ci, uint32_t a) {
  return chip_inCommon(ci, a) || chip_inSfrCommon(ci, a);
}

// A call with a device refreshes the remembered range; a call with null tests against the range
// from the last such call. Before the first one the range is unset and the answer is false. The
// copy also outlives chip_clearDevice.
bool chip_inSfrCommonCached(const chip_info *ci, uint32_t a) {
  if (ci) {
    if (chip_family(ci) == CHIP_FAMILY_KOR18)
      g_sfrCommonCache = ci->c_sfrcommon;
    else
      g_sfrCommonCache = mem_range{0, 0, nullptr};
    // The copy must not keep a link into a list owned by the device.
    g_sfrCommonCache.next = nullptr;
  }
  return is_set(g_sfrCommonCache) && in_range(g_sfrCommonCache, a);
}

uint32_t chip_commonBankNo(const chip_info *ci) {
  DB_ASSERT(isKOR18(ci));
  // Banks of this family are 256 addresses long, so the bits above the low eight are the bank
  // number: 0xF60 is in bank 15.
  return ci->c_common.lo >> 8;
}

uint32_t chip_sfrCommonBankNo(const chip_info *ci) {
  DB_ASSERT(isKOR18(ci));
  return ci->c_sfrcommon.lo >> 8;
}

// ---------------------------------------------------------------------------
// Mid-range bank arithmetic.  A device without a bank size has every
// address in bank 0.

uint32_t chip_bankOf(const chip_info *ci, uint32_t a) {
  DB_ASSERT(!isKOR18(ci));
  if (a == 0 || ci->c_banksize == 0) return 0;
  // With a bank size of 128, address 0x1A0 (416) is in bank 3.
  return a / ci->c_banksize;
}

uint32_t chip_bankBase(const chip_info *ci, uint32_t n) {
  DB_ASSERT(!isKOR18(ci));
  return n * ci->c_banksize;
}

uint32_t chip_bankFloor(const chip_info *ci, uint32_t a) {
  // Rounds down to the start of the bank: 0x1A0 becomes 0x180 with banks of 128.
  return chip_bankOf(ci, a) * ci->c_banksize;
}

// Finds the bank holding the highest common RAM address, whatever the order of the ranges. With
// tops 0x7F and 0xFF and a bank size of 128 the result is 1.
uint32_t chip_commonBank(const chip_info *ci) {
  DB_ASSERT(!isKOR18(ci));
  uint32_t top = 0;
  for (uint32_t i = 0; i < vec_size(ci->c_commons); ++i)
    if (range_at(ci->c_commons, i)->hi > top) top = range_at(ci->c_commons, i)->hi;
  if (top == 0 || ci->c_banksize == 0) return 0;
  return top / ci->c_banksize;
}

uint32_t chip_bankSelMask(const chip_info *ci) {
  DB_ASSERT(!isKOR18(ci));
  if ((arch_mask(ci) & (48u | 6u)) == 0) return 0;
  uint32_t mask = 0;
  // Or-ing all bank numbers gives every bit a bank number can use, even when the count is not a
  // power of two: 32 banks give 31, and 5 banks give 7. One bank or none gives 0.
  for (uint32_t n = 0; n < ci->c_banks; ++n) mask |= n;
  return mask;
}

uint32_t chip_gprBase(const chip_info *ci) {
  DB_ASSERT(!isKOR18(ci));
  if (!enhanced(ci) || vec_size(ci->c_rambanks) == 0) return 0;
  return range_at(ci->c_rambanks, 0)->lo;
}

uint32_t chip_gprBankSize(const chip_info *ci) {
  DB_ASSERT(!isKOR18(ci));
  if (!enhanced(ci) || vec_size(ci->c_rambanks) == 0 || vec_size(ci->c_commons) == 0) return 0;
  // General RAM of a bank runs from its start up to the common RAM: 0x20 and 0x70 give 80 bytes.
  // Both vectors must start with the entry of the same bank.
  return range_at(ci->c_commons, 0)->lo - range_at(ci->c_rambanks, 0)->lo;
}

uint32_t chip_linearToBanked(const chip_info *ci, uint32_t a) {
  DB_ASSERT(!isKOR18(ci));
  uint32_t g = chip_gprBankSize(ci);
  // A size of 0 would divide by zero below, so such a device gets its address back unchanged.
  if (!enhanced(ci) || g == 0) return a;
  uint32_t d = a - static_cast<uint32_t>(ci->c_linearbase);
  // The quotient picks the bank and the remainder the place in its general RAM. With linear base
  // 0x2000, banks of 128, general RAM at 0x20 and 80 bytes per bank, 0x2055 gives d = 85, so bank
  // 1, offset 5, address 0xA5.
  return (d / g) * ci->c_banksize + (d % g) + chip_gprBase(ci);
}

uint32_t chip_bankedToLinear(const chip_info *ci, uint32_t a) {
  DB_ASSERT(!isKOR18(ci));
  if (!enhanced(ci)) return a;
  uint32_t n = chip_bankOf(ci, a);
  // The inverse of chip_linearToBanked: 0xA5 in bank 1 gives 0x2000 + 165 + 80 - 32 - 128 =
  // 0x2055. Unsigned arithmetic wraps, so the order of the terms does not affect the result.
  return a + static_cast<uint32_t>(ci->c_linearbase) + chip_gprBankSize(ci) * n - chip_gprBase(ci) -
         n * ci->c_banksize;
}

// Cuts a block into the banked pieces it occupies, skipping common RAM. From 0x20, 100 bytes
// become 0x20 to 0x6F and then, with bank 1 RAM at 0xA0, 0xA0 to 0xB3. A length below 1 gives an
// empty vector.
vector *chip_linearRanges(const chip_info *ci, uint32_t start, int64_t length) {
  DB_ASSERT(!isKOR18(ci));
  vector *out = vec_new();
  if (enhanced(ci) && start >= ci->c_linearbase) start = chip_linearToBanked(ci, start);
  while (length >= 1) {
    uint32_t n = chip_bankOf(ci, start);
    // Entry n of c_commons and entry n + 1 of c_rambanks are taken as those of banks n and n + 1,
    // so both vectors must be in bank order without gaps.
    const mem_range *common = range_at(ci->c_commons, n);
    // The piece ends just below the bank's common RAM; without common
    // RAM above the start the rest of the block is taken in one piece.
    int64_t piece = length;
    if (common && common->lo > start && static_cast<int64_t>(common->lo - start) < length)
      piece = common->lo - start;
    vec_add(out, new_range(start, static_cast<uint32_t>(start + piece - 1)));
    length -= piece;
    const mem_range *next = range_at(ci->c_rambanks, n + 1);
    start = next ? next->lo : 0;
  }
  return out;
}

// ---------------------------------------------------------------------------
// Widening

void chip_fillBanks(vector *ranges, uint32_t bankCount, uint32_t bankSize) {
  // The count is taken before anything is appended, so the scan covers just the ranges the device
  // gave. With none there is no pattern to repeat.
  uint32_t len = vec_size(ranges);
  if (len == 0 || bankSize == 0) return;
  uint32_t described = len;
  uint32_t lowest = 0xFFFFFFFFu, highest = 0;
  for (uint32_t i = 0; i < len; ++i) {
    const mem_range *r = range_at(ranges, i);
    uint32_t bank = r->lo / bankSize;
    // Filling starts above both the highest bank seen and the number of entries, so existing
    // ranges are never repeated; gaps below that point stay.
    if (bank + 1 > described) described = bank + 1;
    uint32_t base = bank * bankSize;
    if (r->lo - base < lowest) lowest = r->lo - base;
    if (r->hi - base > highest) highest = r->hi - base;
  }
  // With banks of 128, a count of 4 and ranges 0x20 to 0x6F and 0xA0 to 0xEF, this adds 0x120 to
  // 0x16F and 0x1A0 to 0x1EF.
  for (uint32_t k = described; k < bankCount; ++k)
    vec_add(ranges, new_range(k * bankSize + lowest, k * bankSize + highest));
}

// Widens the device's memories to what its address and bank select widths can reach. Those widths
// must already be stored, and the record is changed in place.
void chip_maximise(chip_info *ci) {
  int family = chip_family(ci);
  if (family == CHIP_FAMILY_KOR18) {
    if (ci->c_extmem.lo < ci->c_extmem.hi)
      ci->c_romtop = ci->c_extmem.hi;
    else
      ci->c_romtop = 1u << (ci->c_pcbits + 1);
    if (ci->c_eeprom.lo != 0 && ci->c_eeprom.hi != 0)
      ci->c_eeprom.hi = ci->c_eeprom.lo + (1u << ci->c_eeadrbits) - 1;
    // Four bank select bits give 16 banks of 256, or 4096 bytes.
    ci->c_ramsize = 256u << ci->c_bsrbits;

    // General RAM is worked out by subtraction: list every bank, list what common RAM and special
    // registers occupy, and keep the difference.
    mem_range *all = nullptr;
    uint32_t banks = 1u << ci->c_bsrbits;
    for (uint32_t n = 0; n < banks; ++n) add_discrete_range(&all, n * 256, n * 256 + 255, 0);
    mem_range *taken = nullptr;
    if (is_set(ci->c_common)) add_split_range(&taken, ci->c_common.lo, ci->c_common.hi, 256, 0);
    if (is_set(ci->c_sfrcommon))
      add_split_range(&taken, ci->c_sfrcommon.lo, ci->c_sfrcommon.hi, 256, 0);
    for (uint32_t i = 0; i < vec_size(ci->c_sfrbanks); ++i) {
      const mem_range *r = range_at(ci->c_sfrbanks, i);
      add_split_range(&taken, r->lo, r->hi, 256, 0);
    }
    mem_range *freeBanks = range_difference(all, taken);
    uint32_t i = 0;
    for (const mem_range *r = freeBanks; r; r = r->next, ++i) {
      // Existing entries are overwritten in order and further ones appended. Bounds are copied
      // rather than list nodes, because the three temporary lists are released below.
      mem_range *slot = static_cast<mem_range *>(vec_elementAt(ci->c_gprbanks, i));
      if (slot) {
        slot->lo = r->lo;
        slot->hi = r->hi;
      } else {
        range_vec_add(&ci->c_gprbanks, r->lo, r->hi);
      }
    }
    free_ranges(all);
    free_ranges(taken);
    free_ranges(freeBanks);
  } else if (family == CHIP_FAMILY_KOR) {
    // A 64-bit shift, so a program counter of 32 bits or more does not overflow the one being
    // shifted.
    uint64_t top = 1ull << ci->c_pcbits;
    ci->c_romsize = top;
    // Baseline program memory ends below the configuration word.
    if (isKOR12Family(ci) && is_set(ci->c_config) && ci->c_config.lo <= top)
      ci->c_romsize = ci->c_config.lo - 1;
    if (ci->c_eeprom.lo != 0 && ci->c_eeprom.hi != 0)
      ci->c_eeprom.hi = ci->c_eeprom.lo + (1u << ci->c_eeadrbits) - 1;
    uint32_t banks = 1u << ci->c_bankselbits;
    // For masks 2 and 4 the common ranges stay as described; the other architectures get the
    // common RAM pattern repeated in each added bank.
    if (!chip_isArch(ci, 6)) chip_fillBanks(ci->c_commons, banks, ci->c_banksize);
    chip_fillBanks(ci->c_rambanks, banks, ci->c_banksize);
    ci->c_banks = static_cast<uint8_t>(banks);
  }
}
