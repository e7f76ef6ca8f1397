// tables: the vocabularies and constants of the mid-range build: basic
// types, qualifier spellings with this build's bits, pointer flags and the
// figures the generic code reads of the build.
#include "cg_type.h"
#include "mach.h"
#include "midrange.h"
#include "ptrflags.h"

namespace {

constexpr uint32_t ALL = 0xFFFFFFFFu;

}  // namespace

// The KOR18 table without the 24-bit types.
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
const uint32_t BasicTypeCount = sizeof BasicTypeTable / sizeof BasicTypeTable[0];

// Columns: spelling, type-string letter, qualifier bits, architecture mask,
// compatibility-mode mask, debug text.  The letters are those the driver
// defines for the parser; control (a control register of the baseline
// cores) and fastcall have letters of their own.
const CgQualifier QualifierTable[] = {
    {"const", 'C', MR_QUAL_CONST, ALL, ALL, "u"},          // 1
    {"volatile", 'V', 0x2, ALL, ALL, ""},                  // 2
    {"near", 'N', 0x8, ALL, ALL, "_"},                     // 3
    {"interrupt", 'I', 0x10, ALL, ALL, "_"},               // 4
    {"persistent", 'S', 0x20, ALL, ALL, "_"},              // 5
    {"inline", 'T', MR_QUAL_INLINE, ALL, ALL, "_"},        // 6
    {"reentrant", 'R', 0x40, ALL, ALL, "_"},               // 7
    {"software", 'R', 0x40, ALL, ALL, "_"},                // 8
    {"nonreentrant", 'J', 0x400, ALL, ALL, "_"},           // 9
    {"compiled", 'J', 0x400, ALL, ALL, "_"},               // 10
    {"__mintvg", 'A', 0x1000, ALL, ALL, "x"},              // 11
    {"eeprom", 'E', MR_QUAL_EEPROM | 0x2, ALL, ALL, "_"},  // 12
    {"__invariant", '0', 0, ALL, ALL, "0"},                // 13
    {"__stable", '0', 0, ALL, ALL, "0"},                   // 14
    {"bank0", 'W', MR_QUAL_BANK0, ALL, ALL, "_s"},         // 15
    {"bank1", 'X', MR_QUAL_BANK1, ALL, ALL, "_s"},         // 16
    {"bank2", 'Y', MR_QUAL_BANK2, ALL, ALL, "_s"},         // 17
    {"bank3", 'Z', MR_QUAL_BANK3, ALL, ALL, "_s"},         // 18
    {"far", 'F', 0x4, ALL, ALL, "u_"},                     // 19
    {"__rom", 'P', 0x1000000, ALL, 0x41, "u"},             // 20
    {"__ram", 'M', 0x2000000, ALL, 0x41, "u"},             // 21
    {"control", 'D', 0x8000, ALL, ALL, "_"},               // 22
    {"fastcall", 'G', 0x800, ALL, ALL, "_"},               // 23
    {nullptr, 0, 0, 0, 0, nullptr},                        // end of the table
};

// The fixed flags; the bank flags follow from 16, one per pair of banks.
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
    {12, "COMMON"},
    {13, "LINEAR"},
    {14, "ROMTARGET"},
    {15, "RAMTARGET"},
    {0, nullptr},
};

namespace {

const char *const midrangeLibrarySources[] = {
    "common/doprnt.c",
    nullptr,
};

// The -M mode names by bit; bits 0 to 2 have none.
const char *const midrangeModeNames[] = {
    nullptr,    nullptr,     nullptr,    "GLOBOPT", "AUTOSTATIC", "IEEE_DBL",
    "IEEE_FLT", "FORCEBANK", "KOR12",    "KOR14",   "KOR14E",     "KORREGULAR",
    "KORMID",   "SPEEDOPT",  "SPACEOPT", "KOR12E",  "KOR12IE",    "KOR12COM",
};

}  // namespace

const CgTargetConstants cg_target = {
    .spacePsectKind = 23,
    .constQual = MR_QUAL_CONST,
    .autostaticMode = MR_MODE_AUTOSTATIC,
    .speedOptMode = MR_MODE_SPEEDOPT,
    .spaceOptMode = MR_MODE_SPACEOPT,
    .pairedBankFlags = true,
    .plainPtrSizes = true,
    .librarySources = midrangeLibrarySources,
    .allRegsClass = 87,
    .promptName = "CGKOR",
    .modeNames = midrangeModeNames,
    .modeCount = sizeof midrangeModeNames / sizeof midrangeModeNames[0],
    .globOptMode = MR_MODE_GLOBOPT,
};
