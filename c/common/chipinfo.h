// Chip information files and their reader.
//
// Everything the tool chain knows about one device comes from the chip
// information files of the installation's data directory: text files of
// sections, one per device ("[16F84A]"), holding key lines ("ROMSIZE=400").
// Key lines before the first section apply to every device of the file.
// This module finds the file for a device name, reads one device (or every
// device of a file) into a chip_info record, runs the after-reading checks
// of each device family and reports the messages of all of it.
//
// The device fields of the record and the queries over them are in chip.h;
// the special function register tables in sfr.h; the interrupt sources and
// vector-table records in intsrc.h.  Including chip.h gives all of them.
#ifndef ZV_CHIPINFO_H
#define ZV_CHIPINFO_H

#include <cstdint>

#include "lists.h"

struct vector;
struct hash_table;
struct sfr_table;
struct intsrc_table;
struct intstat_rec;
struct ivtbase_rec;
struct ivtenable_rec;

// ---------------------------------------------------------------------------
// Architectures

// One row of the architecture table: ARCH values are matched against the
// names, letter case ignored.
struct chip_arch {
  uint32_t a_mask;
  const char *a_name;
};

// Architecture mask bits.
enum : uint32_t {
  CHIP_ARCH_KOR12 = 1u,     // baseline
  CHIP_ARCH_KOR12E = 2u,    // enhanced baseline
  CHIP_ARCH_KOR12IE = 4u,   // enhanced baseline with interrupts
  CHIP_ARCH_KOR14 = 8u,     // mid-range
  CHIP_ARCH_KOR14E = 16u,   // enhanced mid-range
  CHIP_ARCH_KOR14EX = 32u,  // enhanced mid-range
  CHIP_ARCH_KOR18 = 128u,
  CHIP_ARCH_KOR18X = 256u,      // KOR18 with extended data memory
  CHIP_ARCH_KOR18V = 512u,      // KOR18 with an interrupt vector table
  CHIP_ARCH_KOR18XV = 768u,     // both of the above
  CHIP_ARCH_ANY = 0xFFFFFFFFu,  // no family
};

// The architecture row of a name (letter case ignored), or NULL.
const chip_arch *chip_findArch(const char *name);

// ---------------------------------------------------------------------------
// The device record

// Everything known about one device.  The header fields come from the
// section itself; the device fields (c_procid onwards) are filled by the
// numeric and range keys and by the family checks, and are all zero after
// each section header.  A single range is a mem_range with an empty link; a
// range vector is a vector of mem_range records (each with an empty link,
// owned by the device).
struct chip_info {
  // header
  char *c_name;             // the device name: the section read (owned copy)
  const char *c_alias;      // ALIAS inside the section (string cache), or NULL
  const char *c_file;       // path of the chip information file (string cache)
  const char *c_make;       // MAKE inside the section (string cache), or NULL
  const chip_arch *c_arch;  // the architecture
  hash_table *c_globals;    // key name -> vector of value texts, global lines
  hash_table *c_keys;       // the same for the device's own section

  // device fields
  const char *c_procid;        // first PROCID value (string cache)
  const char *c_errata;        // first ERRATA value (KOR18)
  const char *c_familyName;    // first FAMILY value (KOR18)
  uint32_t c_ramsize;          // RAMSIZE (KOR18)
  uint32_t c_romtop;           // ROMSIZE - 1, 0 for 0 (KOR18)
  mem_range c_extmem;          // EXTMEM (KOR18)
  mem_range c_common;          // COMMON (KOR18)
  mem_range c_sfrcommon;       // SFRCOMMON (KOR18)
  mem_range c_cfgmem;          // CFGMEM (KOR18)
  mem_range c_useridmem;       // USERIDMEM (KOR18)
  mem_range c_devidmem;        // DEVIDMEM (KOR18)
  mem_range c_eeprom;          // EEPROM (both families)
  vector *c_proba2ram;         // PROBA2RAM (KOR18)
  vector *c_proba2rom;         // PROBA2ROM (KOR18)
  vector *c_voltrixram;        // VOLTRIXRAM (KOR18)
  vector *c_voltrixrom;        // VOLTRIXROM (KOR18)
  vector *c_gprbanks;          // GPRBANKS (KOR18)
  vector *c_sfrbanks;          // SFRBANKS (KOR18)
  mem_range *c_volsfrs;        // VOLSFRS, sorted and merged (both)
  uint32_t c_flashRead;        // FLASH_READ (mid-range)
  uint32_t c_flashWrite;       // FLASH_WRITE (mid-range), FLASH_EW write size (KOR18)
  uint32_t c_flashErase;       // FLASH_ERASE (mid-range), FLASH_EW erase size (KOR18)
  uint32_t c_stackdepth;       // STACKDEPTH (31 for KOR18 when absent or 0)
  uint8_t c_plib;              // PLIB flag (KOR18)
  uint32_t c_pcbits;           // PCBITS
  uint32_t c_eeadrbits;        // EEADRBITS
  uint32_t c_bsrbits;          // BSRBITS (KOR18)
  uint32_t c_flashtype;        // CHIP_FLASHTYPE_* (mid-range)
  uint8_t c_banks;             // BANKS (mid-range)
  uint8_t c_rambankCount;      // number of RAMBANK ranges (mid-range)
  uint64_t c_romsize;          // ROMSIZE, a size (mid-range)
  uint64_t c_databank;         // DATABANK (mid-range)
  uint8_t c_sparebit;          // SPAREBIT (mid-range)
  uint64_t c_osccal;           // OSCCAL (mid-range)
  uint64_t c_osccon;           // OSCCON (mid-range)
  uint32_t c_oschow;           // CHIP_OSCHOW_* (mid-range)
  uint64_t c_linearbase;       // LINEARBASE (mid-range)
  uint32_t c_banksize;         // BANKSIZE (mid-range)
  uint32_t c_pagesize;         // PAGESIZE (mid-range)
  uint32_t c_eepromint;        // CHIP_EEPROMINT_* (mid-range)
  uint32_t c_bankselbits;      // BANKSELBITS (mid-range)
  vector *c_rambanks;          // RAMBANK, one range per bank (mid-range)
  vector *c_commons;           // COMMON, one range per bank (mid-range)
  mem_range c_config;          // CONFIG (mid-range)
  mem_range c_idloc;           // IDLOC (mid-range)
  mem_range c_flashdata;       // FLASHDATA (mid-range)
  intsrc_table *c_intsrc;      // interrupt sources (intsrc.h)
  ivtbase_rec *c_ivtbase;      // IVTBASE record
  intstat_rec *c_intstat;      // INTSTAT record
  ivtenable_rec *c_ivtenable;  // IVTENABLE record
  sfr_table *c_sfrtab;         // special function registers, built on first use (sfr.h)
};

// Codes of the mid-range text keys.
enum : uint32_t {
  CHIP_FLASHTYPE_READ = 0u,
  CHIP_FLASHTYPE_READWRITE_1 = 1u,
  CHIP_FLASHTYPE_READWRITE_A = 2u,
  CHIP_FLASHTYPE_READWRITE_B = 3u,
  CHIP_FLASHTYPE_ABSENT = 240u,
  CHIP_FLASHTYPE_UNKNOWN = 255u,

  CHIP_OSCHOW_NONE = 0u,
  CHIP_OSCHOW_RETLW = 1u,
  CHIP_OSCHOW_CALWORD = 2u,

  CHIP_EEPROMINT_NONE = 0u,
  CHIP_EEPROMINT_EEREG = 1u,
  CHIP_EEPROMINT_NVMREG = 2u,
};

// ---------------------------------------------------------------------------
// Keys

// Index of a numeric key: its position in the list of numeric keys, passed
// to chip_setValue and chipinfo_valueHook.
enum chip_valueKey : unsigned {
  CHIPKEY_RAMSIZE = 0,
  CHIPKEY_ROMSIZE,
  CHIPKEY_BANKS,
  CHIPKEY_DATABANK,
  CHIPKEY_SPAREBIT,
  CHIPKEY_OSCCAL,
  CHIPKEY_OSCCON,
  CHIPKEY_FLASH_READ,
  CHIPKEY_FLASH_WRITE,
  CHIPKEY_FLASH_ERASE,
  CHIPKEY_STACKDEPTH,
  CHIPKEY_PAGESIZE,
  CHIPKEY_BANKSIZE,
  CHIPKEY_LINEARBASE,
  CHIPKEY_PCBITS,
  CHIPKEY_EEADRBITS,
  CHIPKEY_BANKSELBITS,
  CHIPKEY_BSRBITS,
  CHIPKEY_VALUE_COUNT
};

// Index of a range key: its position in the list of range keys, passed to
// chip_setRange and chipinfo_rangeHook.
enum chip_rangeKey : unsigned {
  CHIPKEY_RAMBANK = 0,
  CHIPKEY_COMMON,
  CHIPKEY_PROBA1RAM,
  CHIPKEY_PROBA1ROM,
  CHIPKEY_PROBA2RAM,
  CHIPKEY_PROBA2ROM,
  CHIPKEY_PROBA3RAM,
  CHIPKEY_PROBA3ROM,
  CHIPKEY_VOLTRIXROM,
  CHIPKEY_VOLTRIXRAM,
  CHIPKEY_FLASHDATA,
  CHIPKEY_VOLSFRS,
  CHIPKEY_EEPROM,
  CHIPKEY_CONFIG,
  CHIPKEY_IDLOC,
  CHIPKEY_GPRBANKS,
  CHIPKEY_SFRBANKS,
  CHIPKEY_EXTMEM,
  CHIPKEY_CFGMEM,
  CHIPKEY_USERIDMEM,
  CHIPKEY_DEVIDMEM,
  CHIPKEY_SFRCOMMON,
  CHIPKEY_RANGE_COUNT
};

// Optional hooks, called after each number and each range has been stored
// into a record; a program that wants the raw values sets them before it
// loads a device.
typedef void (*chipinfo_valueHook_func)(chip_info *ci, unsigned keyIndex, uint64_t number);
typedef void (*chipinfo_rangeHook_func)(chip_info *ci, unsigned keyIndex, uint32_t lo, uint32_t hi);
extern chipinfo_valueHook_func chipinfo_valueHook;
extern chipinfo_rangeHook_func chipinfo_rangeHook;

// ---------------------------------------------------------------------------
// Finding and reading devices

// Path (string cache) of the file that describes the device, or NULL: in the
// data directory, the first of "ini/<name>.ini", "<name>.ini" (the name in
// lower case) that exists, else the family file korc-18.ini for names that
// start with "18" (after an optional "kor"), else korc.ini.
const char *chip_INI_path(const char *name);

// The file of the device named by c_alias, or NULL.
const char *chip_alias_INI_path(const chip_info *ci);

// Reads the device from `file`, or from chip_INI_path(name) when file is
// NULL.  Returns the record, or NULL when the device is not in the file.
chip_info *chipinfo_load(const char *file, const char *name);

// The same; a device that is not found is fatal message 922.
chip_info *chipinfo_load_chip(const char *file, const char *name);

// Reads every section of `file` in turn as a device and calls
// callback(arg, record) for each; a non-zero result stops the visit and is
// returned.  The record is reused for the next section: a callback that
// keeps anything copies it.
typedef int (*chipinfo_foreach_func)(void *arg, chip_info *ci);
int chipinfo_foreach(const char *file, void *arg, chipinfo_foreach_func callback);

// First value text of the key from the device's section, else from the
// global lines; NULL when the key is absent or has no value (a key present
// in the section without a value hides a global value).
const char *chipinfo_value(const chip_info *ci, const char *key);

// The vector of value texts of the key from the section, else from the
// global lines, else NULL.  The vector belongs to the record.
vector *chipinfo_values(const chip_info *ci, const char *key);

// True when the architecture mask has any bit of the mask.
bool chip_isArch(const chip_info *ci, uint32_t mask);

// True when the MAKE value is "test" in any letter case.
bool chip_isTest(const chip_info *ci);

// Parses a list of range adjustments "+lo-hi,-lo-hi,lo-hi ..." (hexadecimal
// numbers, optional "0x"); calls add or remove for each item by its sign (an
// item without a sign takes the sign of the item before it, "+" for the
// first).  1 after the last item; 0 at the first syntax error or when low
// exceeds high (the items before it have been passed on).
typedef void (*chipinfo_range_func)(void *arg, uint32_t lo, uint32_t hi);
int chipinfo_parse_ranges(const char *text, void *arg, chipinfo_range_func add,
                          chipinfo_range_func remove);

// Numbers and ranges of the drivers' address options.  A number is
// hexadecimal: its digits, optionally marked as the linker marks
// hexadecimal numbers, by a "0x" prefix or an "H" suffix (either case, not
// both); it must fit in 32 bits.  A range is a number, "-" and a number, the
// first not above the second.

// Reads the number at *cursor: true and *cursor past it, with *out set;
// false (nothing changed) when no number stands there.
bool chipinfo_read_hex(const char **cursor, uint32_t *out);

// True when the whole text is one number; *out receives its value.
bool chipinfo_parse_hex(const char *text, uint32_t *out);

// Reads the range at *cursor and the "," that follows it, if any: true and
// *cursor past them, with *lo and *hi set; false (nothing changed) when no
// range stands there or it is not followed by "," or the end of the text.
// A list is read by calling it until the cursor reaches the end.
bool chipinfo_next_range(const char **cursor, uint32_t *lo, uint32_t *hi);

// ---------------------------------------------------------------------------
// Reader state and device-level errors, shared with chip.h, sfr.h, intsrc.h

// The chip information file being read (or read last) and the current line
// (while a key line is handled its number; after a section the number of the
// last line read).
const char *chipinfo_curFile(void);
int chipinfo_curLine(void);

// Device-level error: formats the text, appends " for chip <name>" when the
// device name is known and reports fatal 919 with the file and line.
[[noreturn]] void chipinfo_deviceError(const chip_info *ci, const char *format, ...)
    __attribute__((format(printf, 2, 3)));

// The count check of the family checks: `keys` are key names joined by "/";
// `required` makes a missing key fatal 1015; `expected` is the number of
// values wanted, CHIPINFO_ANY_COUNT for any.  Wrong counts are fatal 1016 to
// 1019.
enum : int { CHIPINFO_ANY_COUNT = -1 };
void chipinfo_checkCount(const chip_info *ci, const char *keys, bool required, int expected);

// The family checks of the decided family (the first part of the
// after-reading step, kor1x_chip_post): required and optional keys with
// their counts, and the text keys that fill device fields.
void chipinfo_familyChecks(chip_info *ci);

#endif
