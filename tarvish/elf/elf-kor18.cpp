// elf-kor18: the ELF output extension and the machine descriptor of the
// KOR18 family.
#include "elf.h"
#include "elf_ext.h"
#include "machine.h"
#include "machine_types.h"
#include "zvdebug.h"

namespace {

// Calling this is a programming error: the asserted condition is a negated string literal, which
// is false.
unsigned kor18_sp() {
  DB_ASSERT(!"There is no SP register index for KOR18");
  return 0;
}

// Positions differ from those of the KOR table: index 5 is fsr2l here and prodl there, so an index
// means something only together with its own table. The 17 rows go with the literal registerLimit
// of 18 below.
const MachRegister registers[] = {
    {"wreg", 1},  {"fsr0l", 1},   {"fsr0h", 1},   {"fsr1l", 1},   {"fsr1h", 1}, {"fsr2l", 1},
    {"fsr2h", 1}, {"tblptrl", 1}, {"tblptrh", 1}, {"tblptru", 1}, {"prodl", 1}, {"prodh", 1},
    {"fsr0", 2},  {"fsr1", 2},    {"fsr2", 2},    {"tblptr", 3},  {"prod", 2},
};

const char *const prefixes[] = {
    "AVOCET",   "NOTREGPAR", "HARDFLOAT",   "GLOBOPT",     "AUTOSTATIC", "FAST_DBL",
    "IEEE_DBL", "IEEE_FLT",  "SMALL_MODEL", "LARGE_MODEL", "SMALL_DATA", "LARGE_DATA",
    "LFSROK",   "EMI_BYTE",  "EMI_WORD",    "SPEEDOPT",    "SPACEOPT",   "",
};

// Fragments of the KOR18 part numbers, upper case.
const char *const fragments[] = {"18F", "18LF", "18C", "18K", nullptr};

// Bit values belong to the family: const is 0x200000 here but 0x400000 in the KOR table, and here
// 0x400000 is rom. Spellings such as rom and __rom share letter and bit, so neither tells which of
// the two was written.
const MachQualifier qualifiers[] = {
    {"__big_endian", '0', 0},   {"const", 'C', 0x200000},      {"volatile", 'V', 0x2},
    {"near", 'N', 0x8},         {"interrupt", 'I', 0x10},      {"__irq", 'I', 0x10},
    {"__fiq", 'K', 0x200},      {"persistent", 'S', 0x20},     {"__no_init", 'S', 0x20},
    {"inline", 'T', 0x100},     {"__pack", 'Q', 0x2000000},    {"reentrant", 'R', 0x40},
    {"software", 'R', 0x40},    {"nonreentrant", 'J', 0x400},  {"compiled", 'J', 0x400},
    {"__discrete", 'U', 0x800}, {"__mintvg", 'A', 0x1000},     {"eeprom", 'E', 0},
    {"eeprom", 'E', 0x4000002}, {"low_priority", 'L', 0x2000}, {"high_priority", 'H', 0x4000},
    {"__invariant", '0', 0},    {"__stable", '0', 0},          {"restrict", '0', 0},
    {"bank0", 'W', 0x8000},     {"bank1", 'X', 0x10000},       {"bank2", 'Y', 0x20000},
    {"bank3", 'Z', 0x40000},    {"bdata", 'B', 0x100000},      {"far", 'F', 0x4},
    {"rom", 'P', 0x400000},     {"ram", 'M', 0x800000},        {"__rom", 'P', 0x400000},
    {"__ram", 'M', 0x800000},   {"overlay", 'O', 0x1000000},   {"", 0, 0},
};

// Every KOR18 pointer is two bytes.
uint64_t pointer_size(const MachTypeElem *) { return 2; }

}  // namespace

const ElfExtension elf_ext_kor18 = elf_family_extension(
    "KOR18", [](uint32_t osabi) { return (osabi & 0x82) != 0; }, kor18_sp);

// Unlike the KOR descriptor, this one accepts a part by its fragments alone, without an exact
// name. Its pointer_size ignores what lies below, so a pointer counts two bytes whatever it points
// to. Instruction width and units are 2 here against 1 there.
const MachineDescriptor machine_kor18 = {
    .name = "KOR18",
    .check = [] { return 1; },
    .registers = registers,
    .registerCount = sizeof registers / sizeof registers[0],
    .registerLimit = 18,
    .prefixes = prefixes,
    .processorNames = nullptr,
    .accepts_processor = [](const char *p) { return machine_name_has_fragment(p, fragments); },
    .basicTypes = machine_basic_types<0>,
    .type_size =
        [](const std::vector<MachTypeElem> &t) { return machine_type_size(t, pointer_size); },
    .qualifiers = qualifiers,
    .minInstWidth = 2,
    .instructionUnits = 2,
};
