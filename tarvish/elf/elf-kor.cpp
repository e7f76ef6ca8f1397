// elf-kor: the ELF output extension and the machine descriptor of the
// mid-range and baseline family.
#include <cstring>

#include "elf.h"
#include "elf_ext.h"
#include "machine.h"
#include "machine_types.h"
#include "zvdebug.h"

namespace {

// The negated string literal is false, so the assertion fails on any call; the 0 only satisfies
// the return type and is no register index.
unsigned kor_sp() {
  DB_ASSERT(!"There is no SP register index for KOR");
  return 0;
}

// Byte halves such as fsr0l and fsr0h, with 1 each, also appear joined as fsr0 with 2. A new row
// changes registerCount by itself, but registerLimit below is a literal: 22 beside 21 rows.
const MachRegister registers[] = {
    {"wreg", 1},    {"fsr0l", 1},   {"fsr0h", 1},   {"fsr1l", 1},   {"fsr1h", 1},   {"prodl", 1},
    {"prodh", 1},   {"tblptrl", 1}, {"tblptrh", 1}, {"btemp+0", 1}, {"btemp+1", 1}, {"btemp+2", 1},
    {"btemp+3", 1}, {"fsr0", 2},    {"fsr1", 2},    {"tablreg", 2}, {"prod", 2},    {"wtemp0", 2},
    {"wtemp1", 2},  {"ttemp0", 3},  {"ltemp0", 4},
};

const char *const prefixes[] = {
    "AVOCET",   "NOTREGPAR",   "HARDFLOAT", "GLOBOPT",  "AUTOSTATIC", "KOR12",      "KOR14",
    "KOR17",    "IEEE_DBL",    "IEEE_FLT",  "KORMIDHI", "KORLOMID",   "KOR42A",     "PAGED",
    "NONPAGED", "CANREADCODE", "SPACEOPT",  "SPEEDOPT", "KOR14E",     "KORREGULAR", "KORMID",
    "KOR12E",   "KOR12IE",     "KOR12COM",  "",
};

// Fragments of the part numbers of the mid-range and baseline devices and
// of the device lines built on their cores, upper case.
const char *const fragments[] = {"10F",  "10LF", "12F",  "12LF",  "12C", "12CE",
                                 "12CR", "12HV", "16F",  "16LF",  "16C", "16LC",
                                 "16CE", "16CR", "16HV", "14000", "RF6", nullptr};
// The one part that no fragment names.
const char *const complete_part = "MCV14A";

// pointer_size tests two of these bits as literals, 0x400000 of const and 0x4 of far, so a value
// changed here must be changed there too. Some names have two rows: const has the letters D and C
// with the same bit, eeprom one letter with 0 and with 0x200002.
const MachQualifier qualifiers[] = {
    {"const", 'D', 0x400000},
    {"volatile", 'V', 0x2},
    {"far", 'F', 0x4},
    {"near", 'N', 0x8},
    {"interrupt", 'I', 0x10},
    {"__irq", 'I', 0x10},
    {"__fiq", 'K', 0x200},
    {"persistent", 'S', 0x20},
    {"__no_init", 'S', 0x20},
    {"inline", 'T', 0x100},
    {"__pack", 'Q', 0x800000},
    {"__big_endian", '0', 0},
    {"nonreentrant", 'J', 0x400},
    {"compiled", 'J', 0x400},
    {"__discrete", 'U', 0x800},
    {"eeprom", 'E', 0},
    {"eeprom", 'E', 0x200002},
    {"low_priority", 'L', 0x2000},
    {"high_priority", 'H', 0x4000},
    {"__mintvg", 'A', 0x1000},
    {"__invariant", '0', 0},
    {"__stable", '0', 0},
    {"restrict", '0', 0},
    {"control", 'W', 0x8000},
    {"bank0", 'P', 0x10000},
    {"bank1", 'X', 0x20000},
    {"bank2", 'Y', 0x40000},
    {"bank3", 'Z', 0x80000},
    {"fastcall", 'T', 0x100000},
    {"const", 'C', 0x400000},
    {"reentrant", 'R', 0x40},
    {"reentrant", 'R', 0},
    {"__rom", 'B', 0x1000000},
    {"__ram", 'M', 0x2000000},
    {"", 0, 0},
};

// A pointer to a const or far object is two bytes, any other one byte.
uint64_t pointer_size(const MachTypeElem *below) {
  // Only the element directly below is looked at. A const there has 0x400000, which meets the
  // combined mask 0x400004 and gives 2; volatile with 0x2 misses it and gives 1, as does a null
  // element.
  return below && below->cls == TY_QUALIFIER && (below->value & (0x400000 | 0x4)) ? 2 : 1;
}

bool accepts(const char *processor) {
  // The exact name is compared only when no fragment fits, and strcmp must not get a null pointer,
  // hence the test before it.
  return machine_name_has_fragment(processor, fragments) ||
         (processor && std::strcmp(processor, complete_part) == 0);
}

}  // namespace

const ElfExtension elf_ext_kor = elf_family_extension(
    "KOR", [](uint32_t osabi) { return (osabi & 0x60) != 0; }, kor_sp);

// The lambda in type_size hands this file's pointer_size to the shared machine_type_size, which is
// how the family's pointer widths enter the common calculation.
const MachineDescriptor machine_kor = {
    .name = "KOR",
    .check = [] { return 1; },
    .registers = registers,
    .registerCount = sizeof registers / sizeof registers[0],
    .registerLimit = 22,
    .prefixes = prefixes,
    .processorNames = nullptr,
    .accepts_processor = accepts,
    .basicTypes = machine_basic_types<2>,
    .type_size =
        [](const std::vector<MachTypeElem> &t) { return machine_type_size(t, pointer_size); },
    .qualifiers = qualifiers,
    .minInstWidth = 1,
    .instructionUnits = 1,
};
