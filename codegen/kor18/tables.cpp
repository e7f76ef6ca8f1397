// tables: the vocabularies and constants of the KOR18 build: basic types,
// qualifier spellings, pointer flags and the run-time sources whose
// declarations count as library code.
#include "cg_type.h"
#include "mach.h"
#include "ptrflags.h"

// Supplies the constant data that describes the KOR18 target to the rest of the code generator;
// nothing here runs beyond initialisation. The type, qualifier and pointer-flag tables each stand
// alone, while the library source list and the mode names are gathered into cg_target. Several
// values are written in two places and must agree: the bits of the const qualifier, and the mode
// bits, which depend on positions in the mode name list. A change to one side has to be carried to
// the other by hand. ALL sets all 32 bits, so a qualifier row that has it in a mask column is
// limited to no particular architecture or mode.
constexpr uint32_t ALL = 0xFFFFFFFFu;

// Sizes are in bytes. The 3 given for f and d equals what mach_initTarget sets while the IEEE mode
// bits are clear; with MODE_IEEE_FLT or MODE_IEEE_DBL set, it stores 4 in the size of the matching
// type instead, so 3 is not final for floating point. The b row has size 0, so a size taken from
// this table cannot be used as a divisor unchecked.
const CgBasicType BasicTypeTable[] = {
    {.bt_name = "i", .bt_size = 2, .bt_align = 0, .bt_arith = ARITH_SIGNED},
    {.bt_name = "s", .bt_size = 2, .bt_align = 0, .bt_arith = ARITH_SIGNED},
    {.bt_name = "c", .bt_size = 1, .bt_align = 0, .bt_arith = ARITH_SIGNED},
    {.bt_name = "l", .bt_size = 4, .bt_align = 0, .bt_arith = ARITH_SIGNED},
    {.bt_name = "o", .bt_size = 8, .bt_align = 0, .bt_arith = ARITH_SIGNED},
    {.bt_name = "ui", .bt_size = 2, .bt_align = 0, .bt_arith = ARITH_UNSIGNED},
    {.bt_name = "us", .bt_size = 2, .bt_align = 0, .bt_arith = ARITH_UNSIGNED},
    {.bt_name = "uc", .bt_size = 1, .bt_align = 0, .bt_arith = ARITH_UNSIGNED},
    {.bt_name = "ul", .bt_size = 4, .bt_align = 0, .bt_arith = ARITH_UNSIGNED},
    {.bt_name = "uo", .bt_size = 8, .bt_align = 0, .bt_arith = ARITH_UNSIGNED},
    {.bt_name = "f", .bt_size = 3, .bt_align = 0, .bt_arith = ARITH_FLOAT},
    {.bt_name = "d", .bt_size = 3, .bt_align = 0, .bt_arith = ARITH_FLOAT},
    {.bt_name = "tx", .bt_size = 3, .bt_align = 0, .bt_arith = ARITH_SIGNED},
    {.bt_name = "utx", .bt_size = 3, .bt_align = 0, .bt_arith = ARITH_UNSIGNED},
    {.bt_name = "x", .bt_size = 2, .bt_align = 0, .bt_arith = ARITH_SIGNED},
    {.bt_name = "ux", .bt_size = 2, .bt_align = 0, .bt_arith = ARITH_UNSIGNED},
    {.bt_name = "nx", .bt_size = 1, .bt_align = 0, .bt_arith = ARITH_SIGNED},
    {.bt_name = "unx", .bt_size = 1, .bt_align = 0, .bt_arith = ARITH_UNSIGNED},
    {.bt_name = "a", .bt_size = 1, .bt_align = 0, .bt_arith = ARITH_BIT},
    {.bt_name = "b", .bt_size = 0, .bt_align = 0, .bt_arith = ARITH_BIT},
    {.bt_name = "v", .bt_size = 1, .bt_align = 0, .bt_arith = ARITH_VOID},
    {.bt_name = "m", .bt_size = 3, .bt_align = 0, .bt_arith = ARITH_SIGNED},
    {.bt_name = "um", .bt_size = 3, .bt_align = 0, .bt_arith = ARITH_UNSIGNED},
};
// The type table has no closing null row, unlike the qualifier and pointer-flag tables, so a loop
// over it needs this count. It follows the array by itself: the 23 rows above give 23.
const uint32_t BasicTypeCount = sizeof BasicTypeTable / sizeof BasicTypeTable[0];

// Columns: spelling, type-string letter, qualifier bits, architecture mask,
// compatibility-mode mask, debug text.
const CgQualifier QualifierTable[] = {
    {"__big_endian", '0', 0, ALL, 0x80, "0"},       // 1
    {"const", 'C', 0x200000, ALL, ALL, "u"},        // 2
    {"volatile", 'V', 0x2, ALL, ALL, ""},           // 3
    {"near", 'N', 0x8, ALL, ALL, "_"},              // 4
    {"interrupt", 'I', 0x10, ALL, ALL, "_"},        // 5
    {"__irq", 'I', 0x10, ALL, 0x80, ""},            // 6
    {"__fiq", 'K', 0x200, ALL, 0x80, ""},           // 7
    {"persistent", 'S', 0x20, ALL, ALL, "_"},       // 8
    {"__no_init", 'S', 0x20, ALL, 0x80, ""},        // 9
    {"inline", 'T', 0x100, ALL, ALL, "_"},          // 10
    {"__pack", 'Q', 0x2000000, ALL, 0x41, ""},      // 11
    {"reentrant", 'R', 0x40, ALL, ALL, "_"},        // 12
    {"software", 'R', 0x40, ALL, ALL, "_"},         // 13
    {"nonreentrant", 'J', 0x400, ALL, ALL, "_"},    // 14
    {"compiled", 'J', 0x400, ALL, ALL, "_"},        // 15
    {"__discrete", 'U', 0x800, ALL, ALL, ""},       // 16
    {"__mintvg", 'A', 0x1000, ALL, ALL, "x"},       // 17
    {"eeprom", 'E', 0, ALL, ALL, "_0"},             // 18
    {"eeprom", 'E', 0x4000002, ALL, ALL, "_"},      // 19
    {"low_priority", 'L', 0x2000, ALL, ALL, "_"},   // 20
    {"high_priority", 'H', 0x4000, ALL, ALL, "_"},  // 21
    {"__invariant", '0', 0, ALL, ALL, "0"},         // 22
    {"__stable", '0', 0, ALL, ALL, "0"},            // 23
    {"restrict", '0', 0, ALL, 0x41, "0"},           // 24
    {"bank0", 'W', 0x8000, ALL, ALL, "_s"},         // 25
    {"bank1", 'X', 0x10000, ALL, ALL, "_s"},        // 26
    {"bank2", 'Y', 0x20000, ALL, ALL, "_s"},        // 27
    {"bank3", 'Z', 0x40000, ALL, ALL, "_s"},        // 28
    {"bdata", 'B', 0x100000, ALL, 0x1, "_"},        // 29
    {"far", 'F', 0x4, ALL, ALL, "u_"},              // 30
    {"rom", 'P', 0x400000, ALL, 0x6, "u"},          // 31
    {"ram", 'M', 0x800000, ALL, 0x6, "u"},          // 32
    {"__rom", 'P', 0x400000, ALL, 0x41, "u"},       // 33
    {"__ram", 'M', 0x800000, ALL, 0x41, "u"},       // 34
    {"overlay", 'O', 0x1000000, ALL, 0x6, ""},      // 35
    {nullptr, 0, 0, 0, 0, nullptr},                 // end of the table
};

// Pairs each pointer flag with its name as text. The row with flag 0 and a null name marks the
// end, so new flags go before it.
const CgPtrFlagDef PtrFlagTable[] = {
    {PF_ANYBANK, "ANYBANK"},
    {PF_CODEM, "CODEM"},
    {PF_EEPROM, "EEPROM"},
    {PF_WARNED, "WARNED"},
    {PF_NULL, "NULL"},
    {PF_ABSCONST, "ABSCONST"},
    {PF_SECCONST, "SECCONST"},
    {PF_STACKVAR, "STACKVAR"},
    {PF_INSTRINVAR, "INSTRINVAR"},
    {PF_FUNC, "FUNC"},
    {PF_FAR, "FAR"},
    {PF_ACCESS, "ACCESS"},
    {PF_ROMTARGET, "ROMTARGET"},
    {PF_RAMTARGET, "RAMTARGET"},
    {0, nullptr},
};

namespace {
// The list carries no count, so the closing null pointer is its only end mark and must stay last.
// The array is local to this file; other code reaches it through cg_target.librarySources.
const char *const kor18LibrarySources[] = {
    "common/doprnt.c",
    "kor18/profile/__flp_kor18_data.c",
    "kor18/profile/__flp_kor18_send_entry.as",
    "kor18/profile/__flp_kor18_send_exit.as",
    "kor18/voltrix/__mvaintpri.as",
    "kor18/voltrix/__mvdata.c",
    "kor18/voltrix/__mvdc18.c",
    "kor18/__setjmp.c",
    nullptr,
};
}  // namespace

// The -M mode names by bit; bits 0 to 2 are reserved.
const char *const kor18ModeNames[] = {
    nullptr,     nullptr,     nullptr,          "AVOCET",         "NOTREGPAR",
    "HARDFLOAT", "GLOBOPT",   "AUTOSTATIC",     "FAST_DBL",       "IEEE_FLT",
    "IEEE_DBL",  "LFSROK",    "ERRATA_TAJ3_B3", "ERRATA_TAJ7_B4", "ERRATA_4000_BOUNDARY",
    "FAST_INTS", "FORCEBANK", "SPEEDOPT",       "SPACEOPT",       "EMI_BYTE",
    "EMI_WORD",
};

// Each mode mask is 1 shifted left by the index of its name in kor18ModeNames: GLOBOPT is entry 6,
// giving 0x40, AUTOSTATIC entry 7, giving 0x80, and SPEEDOPT entry 17, giving 0x20000. Inserting a
// name in the middle of that list would shift the later ones off their masks. modeCount is 21 and
// includes the three null entries at the start, so a reader has to skip nulls. constQual must
// equal the bits of the const row in QualifierTable, as mach_initTarget uses it to build the
// constant char type and the qualifiers of the code space.
const CgTargetConstants cg_target = {
    .spacePsectKind = 34,
    .constQual = 0x200000,
    .autostaticMode = 0x80,
    .speedOptMode = 0x20000,
    .spaceOptMode = 0x40000,
    .pairedBankFlags = false,
    .plainPtrSizes = false,
    .librarySources = kor18LibrarySources,
    .allRegsClass = 89,
    .promptName = "CGKOR18",
    .modeNames = kor18ModeNames,
    .modeCount = sizeof kor18ModeNames / sizeof kor18ModeNames[0],
    .globOptMode = 0x40,
};
